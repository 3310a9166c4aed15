// Register and RAM accesses of USB adapters as requests: single transfers of up to 62 words,
// block transfers as chains of such packets, and the USB table of device operations.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/UsbBackend.h"

namespace zevl2 {

namespace {

// Only the low 12 bits of the word address survive, so 0x1005 yields the same request address as
// 0x0005. Nothing is refused here: an address beyond 0x0FFF folds back instead of giving an error.
std::uint16_t RamAddress(std::uint16_t wordAddress) {
  return static_cast<std::uint16_t>(kUsbRamBase | (wordAddress & 0x0FFF));
}

// One packet of a block chain with its own buffers.
struct ChainPacket {
  // UsbBuildRequest is handed pointers to this packet's own buffers, and the packet before it
  // points at this request through next. A packet must therefore stay at one address from the
  // moment it is built, which is why the chain holds each one in its own heap allocation.
  UsbRequest request;
  std::uint8_t send[kUsbMaxPacket];
  std::uint8_t reply[kUsbMaxPacket];
};

}  // namespace

// Failure can show at two levels: UsbTransact's return value speaks for the exchange as a whole,
// and the request's own result for the packet. Both must be kOk before a reply is used.
std::int32_t UsbSingleTransfer(AdapterHandle* h, std::uint8_t kind, std::uint16_t address,
                               std::uint8_t n, std::uint16_t* words) {
  if (!h) return SetErrorCode(kErrBadHandle);
  // A count of 0 is an error here, while UsbBlockTransfer answers kOk for it.
  if (n == 0 || n > kUsbMaxWords) return SetErrorCode(kErrBadArgument);
  std::uint8_t send[kUsbMaxPacket];
  std::uint8_t reply[kUsbMaxPacket];
  UsbRequest r;
  UsbBuildRequest(&r, kind, address, n, words, reply, send);
  if (const std::int32_t e = UsbTransact(h->localIndex, &r, kUsbPacketTimeoutMs); e != kOk) {
    return SetErrorCode(e);
  }
  if (r.result != kOk) {
    // The driver status is recorded just for kErrUsbDriver; other results leave the stored status
    // as it was.
    if (r.result == kErrUsbDriver) SetDriverStatus(r.driverStatus);
    return SetErrorCode(r.result);
  }
  if (kind == kUsbRead) UsbCopyReplyWords(&r, words);
  ClearLastError();
  return kOk;
}

// Splits n words into packets, links them through next and hands the whole chain to one
// UsbTransact call. With 62 words a packet, 150 words become packets of 62, 62 and 26 at word
// offsets 0, 62 and 124.
std::int32_t UsbBlockTransfer(AdapterHandle* h, std::uint8_t kind, std::uint16_t address,
                              std::uint32_t n, std::uint16_t* words) {
  if (!h) return SetErrorCode(kErrBadHandle);
  const std::int32_t adapter = h->localIndex;  // the handle may be closed while we wait
  std::vector<std::unique_ptr<ChainPacket>> packets;
  std::uint32_t timeout = 0;
  std::uint32_t at = address;
  for (std::uint32_t done = 0; done < n;) {
    const auto count = static_cast<std::uint8_t>(std::min<std::uint32_t>(kUsbMaxWords, n - done));
    std::unique_ptr<ChainPacket> p(new (std::nothrow) ChainPacket);
    // Nothing has been sent yet at this point, so returning simply frees the packets built so far
    // through their unique_ptrs.
    if (!p) return SetErrorCode(kErrNoMemory);
    UsbBuildRequest(&p->request, kind, static_cast<std::uint16_t>(at), count, words + done,
                    p->reply, p->send);
    // The link has to be made before the move below, which leaves p empty. The raw pointer stays
    // valid afterwards, because the move passes on ownership and not the packet itself.
    if (!packets.empty()) packets.back()->request.next = &p->request;
    try {
      packets.push_back(std::move(p));
    } catch (const std::bad_alloc&) {
      return SetErrorCode(kErrNoMemory);
    }
    // The chain is waited for as one, so its time limit grows with its length: three packets get
    // three times kUsbPacketTimeoutMs.
    timeout += kUsbPacketTimeoutMs;
    at += count;
    done += count;
  }
  if (packets.empty()) {
    ClearLastError();
    return kOk;
  }
  // Just the head is passed on; the other packets are reached through their next links.
  if (const std::int32_t e = UsbTransact(adapter, &packets.front()->request, timeout); e != kOk) {
    return SetErrorCode(e);
  }
  std::int32_t answer = kOk;
  std::int32_t status = 0;
  std::uint32_t position = 0;
  // Packets are judged in chain order and the first failure ends the walk. A read that fails in
  // its third packet has already stored the first 124 words in the caller's buffer.
  for (const auto& p : packets) {
    const UsbRequest& r = p->request;
    if (r.result != kOk) {
      answer = r.result;
      if (r.result == kErrUsbDriver) status = r.driverStatus;
      break;
    }
    if (kind == kUsbRead) UsbCopyReplyWords(&r, words + position);
    position += r.wordCount;
  }
  // This also runs on success and then stores 0, unlike the single transfer, which leaves the
  // status alone unless the driver failed.
  SetDriverStatus(status);
  if (answer == kOk) {
    ClearLastError();
    return kOk;
  }
  return SetErrorCode(answer);
}

// A failed read answers 0, which is also a valid register value; the last error code tells the two
// apart.
std::uint16_t UsbReadWord(AdapterHandle* h, std::uint8_t reg) {
  std::uint16_t v = 0;
  return UsbSingleTransfer(h, kUsbRead, reg, 1, &v) == kOk ? v : 0;
}

std::int32_t UsbWriteWord(AdapterHandle* h, std::uint8_t reg, std::uint16_t value) {
  return UsbSingleTransfer(h, kUsbWrite, reg, 1, &value);
}

// Up to 62 words go as a single transfer, so the cast to 8 bits loses nothing. A count of 0 takes
// that way too and is refused there with kErrBadArgument.
std::int32_t UsbReadRam(AdapterHandle* h, std::uint16_t address, std::uint32_t count,
                        std::uint16_t* words) {
  if (count > kUsbMaxWords) return UsbBlockTransfer(h, kUsbRead, RamAddress(address), count, words);
  return UsbSingleTransfer(h, kUsbRead, RamAddress(address), static_cast<std::uint8_t>(count),
                           words);
}

std::int32_t UsbWriteRam(AdapterHandle* h, std::uint16_t address, std::uint32_t count,
                         const std::uint16_t* words) {
  // Writes only read from the buffer; the transfers share one signature for both directions.
  auto* data = const_cast<std::uint16_t*>(words);
  if (count > kUsbMaxWords) return UsbBlockTransfer(h, kUsbWrite, RamAddress(address), count, data);
  return UsbSingleTransfer(h, kUsbWrite, RamAddress(address), static_cast<std::uint8_t>(count),
                           data);
}

namespace {

std::uint16_t OpReadRegister(AdapterHandle* h, std::uint8_t r) { return UsbReadWord(h, r); }
std::int32_t OpWriteRegister(AdapterHandle* h, std::uint8_t r, std::uint16_t v) {
  return UsbWriteWord(h, r, v);
}
std::uint16_t OpReadRam(AdapterHandle* h, std::uint16_t a) {
  std::uint16_t v = 0;
  return UsbReadRam(h, a, 1, &v) == kOk ? v : 0;
}
std::int32_t OpWriteRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v) {
  return UsbWriteRam(h, a, 1, &v);
}
// Both halves travel in one transfer, low word first: 0xBABE at a and 0xCAFE at a + 1 give
// 0xCAFEBABE.
std::uint32_t OpReadRam32(AdapterHandle* h, std::uint16_t a) {
  std::uint16_t w[2] = {};
  if (UsbReadRam(h, a, 2, w) != kOk) return 0;
  return w[0] | (static_cast<std::uint32_t>(w[1]) << 16);
}
std::int32_t OpWriteRam32(AdapterHandle* h, std::uint16_t a, std::uint32_t v) {
  const std::uint16_t w[2] = {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
  return UsbWriteRam(h, a, 2, w);
}
std::int32_t OpReadRamBlock(AdapterHandle* h, std::uint16_t a, std::uint16_t* b, std::uint16_t n) {
  return UsbReadRam(h, a, n, b);
}
std::int32_t OpWriteRamBlock(AdapterHandle* h, std::uint16_t a, const std::uint16_t* b,
                             std::uint16_t n) {
  return UsbWriteRam(h, a, n, b);
}
// The fill is expanded on the host into n copies of the value and sent as an ordinary RAM write.
// For n = 0 one word is still allocated, but UsbWriteRam gets the count 0 and refuses it.
std::int32_t OpFillRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v, std::uint16_t n) {
  std::unique_ptr<std::uint16_t[]> words(new (std::nothrow) std::uint16_t[n ? n : 1]);
  if (!words) return SetErrorCode(kErrNoMemory);
  for (std::uint32_t k = 0; k < n; ++k) words[k] = v;
  return UsbWriteRam(h, a, n, words.get());
}

}  // namespace

// The table starts as a copy of NotSupportedOps, so an operation not replaced below keeps that
// table's entry. It is built once, on the first call, and the returned pointer stays valid because
// the table is static.
const DeviceOps* GetUsbDeviceOps() {
  // Bank registers and tester memory do not exist on a USB adapter.
  static const DeviceOps ops = [] {
    DeviceOps t = *NotSupportedOps();
    t.ReadRegister = OpReadRegister;
    t.WriteRegister = OpWriteRegister;
    t.ReadRam = OpReadRam;
    t.WriteRam = OpWriteRam;
    t.ReadRam32 = OpReadRam32;
    t.WriteRam32 = OpWriteRam32;
    t.ReadRamBlock = OpReadRamBlock;
    t.WriteRamBlock = OpWriteRamBlock;
    t.FillRam = OpFillRam;
    return t;
  }();
  return &ops;
}

}  // namespace zevl2
