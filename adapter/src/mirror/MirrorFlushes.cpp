// The update sources of the backends that can carry a mirror, their register attribute tables,
// and the flushes that send a queue to the adapter: one access at a time through the saved
// operations (PCI and external driver) or one chain of requests (USB).
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "mirror/MirrorInternal.h"
#include "zevl2/Errors.h"
#include "zevl2/UsbBackend.h"

namespace zevl2 {

using namespace mirror;

namespace {

enum class Table { Usb, Pci, External };

constexpr std::array<RegisterAttribute, 37> BuildAttributes(Table t) {
  std::array<RegisterAttribute, 37> a{};
  for (std::uint32_t r = 0; r < a.size(); ++r) {
    RegisterAttribute& x = a[r];
    if (r == 0)
      x = {1, 0xFFFF, 1, 0x7FFF};
    else if (r == 5)
      x = {1, 0xFFFF, 0, 0x0000};
    else if (r == 6 || r == 11 || r == 12 || r == 14 || r == 15)
      x = {1, 0xFFFF, 0, 0xFFFF};
    else if (r < 16)
      x = {1, 0xFFFF, 1, 0xFFFF};
    else if (r < 32)
      x = t == Table::External ? RegisterAttribute{1, 0, 1, 0} : RegisterAttribute{0, 0, 0, 0};
    else if (r < 35)
      x = {1, 0xFFFF, 1, 0xFFFF};
    else if (r == 35)
      x = {1, 0x00FF, static_cast<std::uint16_t>(t == Table::External), 0xFFFF};
    else
      x = {1, 0x0001, 1, 0xFFFF};
  }
  return a;
}

constexpr auto kUsbAttributes = BuildAttributes(Table::Usb);
constexpr auto kPciAttributes = BuildAttributes(Table::Pci);  // 36 entries of it are in force
constexpr auto kExternalAttributes = BuildAttributes(Table::External);

// ---------------------------------------------------------------------------------------------
// PCI and external driver

// Ranges longer than one block operation carries (a merged range may cover all of a 64K-word
// RAM) go in pieces.
constexpr std::uint32_t kLongestBlock = 0xFFFF;

// A failure keeps the queue whole so that the next flush sends it again from the first entry.
// The error is stored once, when it first appears; the next flush that gets through clears it.
std::int32_t FlushFailed(HostMirror* m, std::int32_t e) {
  if (m->flushError == kOk)
    SetErrorCode(e);
  else
    StoreLastError(e);
  m->flushError = e;
  return e;
}

std::int32_t FlushSucceeded(HostMirror* m, MirrorQueue* q) {
  q->registerCount = q->rangeCount = 0;
  m->flushError = kOk;
  ClearLastError();
  return kOk;
}

// Each queued range in blocks the board's block access takes, through `block` (at, count);
// the first failure ends the flush.
template <typename Block>
std::int32_t FlushRanges(HostMirror* m, MirrorQueue* q, const Block& block) {
  for (std::uint32_t i = 0; i < q->rangeCount; ++i) {
    const MirrorRangeEntry& e = q->rangeEntries[i];
    for (std::uint32_t done = 0; done < e.count;) {
      const std::uint32_t n = std::min<std::uint32_t>(e.count - done, kLongestBlock);
      const std::int32_t r =
          block(static_cast<std::uint16_t>(e.start + done), static_cast<std::uint16_t>(n));
      if (r != kOk) return FlushFailed(m, r);
      done += n;
    }
  }
  return FlushSucceeded(m, q);
}

std::int32_t PciFlushMirrorWrites(HostMirror* m) {
  MirrorLockGuard guard(m->lock);
  AdapterHandle* h = m->handle;
  MirrorQueue* q = &m->writeQueue;
  for (std::uint32_t i = 0; i < q->registerCount; ++i) {
    const MirrorRegisterEntry& e = q->registerEntries[i];
    const std::int32_t r = m->savedOps->WriteRegister(h, static_cast<std::uint8_t>(e.reg), e.value);
    if (r != kOk) return FlushFailed(m, r);
  }
  return FlushRanges(m, q, [m, h](std::uint16_t at, std::uint16_t n) {
    return m->savedOps->WriteRamBlock(h, at, m->writeBuffer + at, n);
  });
}

std::int32_t PciFlushMirrorReads(HostMirror* m) {
  MirrorLockGuard guard(m->lock);
  AdapterHandle* h = m->handle;
  MirrorQueue* q = &m->readQueue;
  for (std::uint32_t i = 0; i < q->registerCount; ++i) {
    const std::uint16_t reg = q->registerEntries[i].reg;
    SetLastErrorCode(kOk);
    const std::uint16_t v = m->savedOps->ReadRegister(h, static_cast<std::uint8_t>(reg));
    if (v == 0 && GetLastErrorCode() != kOk) return FlushFailed(m, GetLastErrorCode());
    if (reg < kMirrorRegisters) m->registerCache[reg] = v;
  }
  return FlushRanges(m, q, [m, h](std::uint16_t at, std::uint16_t n) {
    return m->savedOps->ReadRamBlock(h, at, m->cache + at, n);
  });
}

// ---------------------------------------------------------------------------------------------
// USB

struct FlushPacket {
  UsbRequest request;
  std::uint8_t send[kUsbMaxPacket];
  std::uint8_t reply[kUsbMaxPacket];
};

std::int32_t UsbFlush(HostMirror* m, bool writes) {
  AdapterHandle* h = m->handle;
  const std::uint8_t kind = writes ? kUsbWrite : kUsbRead;
  std::vector<std::unique_ptr<FlushPacket>> chain;
  std::uint32_t timeout = 0;
  const auto add = [&](std::uint16_t address, std::uint8_t n, const std::uint16_t* words) {
    std::unique_ptr<FlushPacket> p(new (std::nothrow) FlushPacket);
    if (!p) return false;
    UsbBuildRequest(&p->request, kind, address, n, words, p->reply, p->send);
    try {
      chain.push_back(std::move(p));
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (chain.size() > 1) chain[chain.size() - 2]->request.next = &chain.back()->request;
    timeout += kUsbPacketTimeoutMs;
    return true;
  };
  {
    MirrorLockGuard guard(m->lock);
    MirrorQueue* q = writes ? &m->writeQueue : &m->readQueue;
    bool built = true;
    for (std::uint32_t i = 0; built && i < q->registerCount; ++i) {
      const MirrorRegisterEntry& e = q->registerEntries[i];
      built = add(e.reg, 1, &e.value);
    }
    for (std::uint32_t i = 0; built && i < q->rangeCount; ++i) {
      std::uint32_t start = q->rangeEntries[i].start;
      std::uint32_t count = q->rangeEntries[i].count;
      while (built && count > 0) {
        const auto n = static_cast<std::uint8_t>(std::min<std::uint32_t>(count, kUsbMaxWords));
        built = add(static_cast<std::uint16_t>(kUsbRamBase + start), n, m->writeBuffer + start);
        start += n;
        count -= n;
      }
    }
    if (!built) return SetErrorCode(kErrNoMemory);
    q->registerCount = q->rangeCount = 0;
  }
  if (chain.empty()) {
    SetLastErrorCode(kOk);
    return kOk;
  }
  if (const std::int32_t e = UsbTransact(h, &chain.front()->request, timeout); e != kOk) {
    return SetErrorCode(e);
  }
  std::int32_t answer = kOk;
  std::int32_t status = 0;
  {
    MirrorLockGuard guard(m->lock);
    for (const auto& p : chain) {
      const UsbRequest& r = p->request;
      if (r.result != kOk) {
        if (answer == kOk) {
          answer = r.result;
          if (r.result == kErrUsbDriver) status = r.driverStatus;
        }
        continue;
      }
      if (writes) continue;
      std::uint16_t words[kUsbMaxWords];
      UsbCopyReplyWords(&r, words);
      const std::uint32_t address = p->send[2] | (p->send[3] << 8);
      for (std::uint32_t k = 0; k < r.wordCount; ++k) {
        if (address < kUsbRamBase) {
          if (address + k < kMirrorRegisters) m->registerCache[address + k] = words[k];
        } else {
          const std::uint32_t a = ((address & 0x0FFF) + k);
          if (a < m->ramWords) m->cache[a] = words[k];
        }
      }
    }
  }
  SetDriverStatus(status);
  if (answer == kOk) {
    SetLastErrorCode(kOk);
    return kOk;
  }
  return SetErrorCode(answer);
}

std::int32_t UsbFlushMirrorWrites(HostMirror* m) { return UsbFlush(m, true); }
std::int32_t UsbFlushMirrorReads(HostMirror* m) { return UsbFlush(m, false); }

std::int32_t Spare(HostMirror*) { return kOk; }

// The sources' word that nothing reads, as each has always carried it.
constexpr std::uint32_t kUsbUnusedWord = 450;
constexpr std::uint32_t kDriverUnusedWord = 65535;
// Bits 0 and 1 of the driver sources' flags, which nothing reads either.
constexpr std::uint32_t kDriverUnusedFlags = 3;
constexpr std::uint32_t kMergesBoth = kSourceMergesReads | kSourceMergesWrites;

constexpr UpdateSource kUsbSource = {
    .id = 0,
    .flushWrites = UsbFlushMirrorWrites,
    .flushReads = UsbFlushMirrorReads,
    .spare = Spare,
    .poll = UsbPollUpdates,
    .unused = kUsbUnusedWord,
    .flags = kMergesBoth,
    .registerCount = 37,
    .registerAttributes = kUsbAttributes.data(),
};

// The NT PCI and the external-driver backends flush alike, one access at a time, and poll
// nothing; registerCount entries of attributes are in force.
constexpr UpdateSource DriverSource(std::uint32_t id, std::uint32_t registerCount,
                                    const RegisterAttribute* attributes) {
  return {
      .id = id,
      .flushWrites = PciFlushMirrorWrites,
      .flushReads = PciFlushMirrorReads,
      .spare = Spare,
      .poll = nullptr,
      .unused = kDriverUnusedWord,
      .flags = kMergesBoth | kDriverUnusedFlags,
      .registerCount = registerCount,
      .registerAttributes = attributes,
  };
}
constexpr UpdateSource kPciSource = DriverSource(2, 36, kPciAttributes.data());
constexpr UpdateSource kExternalSource = DriverSource(3, 37, kExternalAttributes.data());

}  // namespace

const UpdateSource* GetUsbUpdateSource() { return &kUsbSource; }
const UpdateSource* GetPciUpdateSource() { return &kPciSource; }
const UpdateSource* GetExternalUpdateSource() { return &kExternalSource; }

}  // namespace zevl2
