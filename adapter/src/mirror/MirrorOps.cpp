// The device operations of a mirrored handle: reads answered from the copy (or passed through
// while the mirror is suspended), writes queued for the next flush.
#include <algorithm>
#include <new>
#include <vector>

#include "core/LibraryRegisters.h"
#include "mirror/MirrorInternal.h"
#include "zevl2/Errors.h"

namespace zevl2 {

using namespace mirror;

namespace {

namespace lib = library_register;

// With auto-sync the copy is made current before every read: pending writes first.
void SyncBeforeRead(AdapterHandle* h, HostMirror* m, std::uint16_t address, std::uint32_t count) {
  if (!m->autoSync) return;
  // Were the read flushed first, the device's old words would overwrite queued values in the copy.
  // A write leaves state 2, so the next read flushes writes, then reads, and leaves 1; a second
  // read in a row skips the write flush.
  if (m->syncState == 2) FlushMirrorWrites(h);
  QueueMirrorRead(h, address, count);
  // The flushes of the update sources take the mirror lock themselves, so callers run this before
  // they take it.
  FlushMirrorReads(h);
  m->syncState = 1;
}

// Set for writes that go straight to the adapter too, before it is known which way they go.
// Without auto-sync the state stays as it is.
void MarkWritten(HostMirror* m) {
  if (m->autoSync) m->syncState = 2;
}

bool InCopy(const HostMirror* m, std::uint32_t address, std::uint32_t count) {
  // The sum is taken in 64 bits so that it cannot wrap. With ramWords at 4096, address 4095 passes
  // for one word and fails for two; a count of 0 passes even at 4096.
  return static_cast<std::uint64_t>(address) + count <= m->ramWords;
}

std::uint16_t MirrorReadRegister(AdapterHandle* h, std::uint8_t reg) {
  // These two live in the handle, so they are answered before the mirror is looked up and need
  // neither lock nor sync.
  if (reg == lib::kHandleWord) return h->register254;
  if (reg == lib::kHandleFlags) return h->register255;
  HostMirror* m = MirrorOf(h);
  // Records the error and yields 0 in one expression. As 0 is also a valid register value, only
  // the recorded error tells the two apart.
  if (!m) return static_cast<std::uint16_t>(Record(kErrNoMirror) & 0);
  const RegisterAttribute* attr = AttributeOf(m, reg);
  // A register the attribute table does not describe is not kept in the copy: ask the adapter.
  if (!attr) return m->savedOps->ReadRegister(h, reg);
  SyncBeforeRead(h, m, 0, 1);
  MirrorLockGuard guard(m->lock);
  if (m->active) {
    // The copy may hold bits the register does not show, so the mask is applied on the way out.
    // Registers 16 to 31 have all-zero entries in the USB and PCI tables and therefore read as 0.
    const auto v = static_cast<std::uint16_t>(m->registerCache[reg] & attr->readMask);
    Record(kOk);
    return v;
  }
  // The lock is not held across the device access, which may be slow; it is taken again just to
  // store the value.
  guard.Leave();
  const auto v = static_cast<std::uint16_t>(m->savedOps->ReadRegister(h, reg) & attr->readMask);
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard again(m->lock);
    m->registerCache[reg] = v;
  }
  return v;
}

std::int32_t MirrorWriteRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value) {
  if (reg == lib::kHandleWord || reg == lib::kHandleFlags) {
    (reg == lib::kHandleWord ? h->register254 : h->register255) = value;
    return kOk;
  }
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  MarkWritten(m);
  const RegisterAttribute* attr = AttributeOf(m, reg);
  if (!attr) return m->savedOps->WriteRegister(h, reg, value);
  if (m->active) {
    // kOk here means queued. A failure on the device shows up only in the flush that sends the
    // entry.
    QueueRegister(m, &m->writeQueue, reg, value);
    return Record(kOk);
  }
  return m->savedOps->WriteRegister(h, reg, value) & attr->writeMask;
}

std::uint16_t MirrorReadRam(AdapterHandle* h, std::uint16_t address) {
  HostMirror* m = MirrorOf(h);
  if (!m) return static_cast<std::uint16_t>(Record(kErrNoMirror) & 0);
  // Checked before the sync and before any indexing: past this line, address is a valid index into
  // the copy.
  if (!InCopy(m, address, 1)) return m->savedOps->ReadRam(h, address);
  SyncBeforeRead(h, m, address, 1);
  MirrorLockGuard guard(m->lock);
  if (m->active) {
    Record(kOk);
    return m->cache[address];
  }
  guard.Leave();
  const std::uint16_t v = m->savedOps->ReadRam(h, address);
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard again(m->lock);
    m->cache[address] = v;
  }
  return v;
}

std::uint32_t MirrorReadRam32(AdapterHandle* h, std::uint16_t address) {
  HostMirror* m = MirrorOf(h);
  if (!m) return static_cast<std::uint32_t>(Record(kErrNoMirror) & 0);
  // Both words must lie in the copy; a pair that starts at its last word goes to the adapter
  // whole.
  if (!InCopy(m, address, 2)) return m->savedOps->ReadRam32(h, address);
  SyncBeforeRead(h, m, address, 2);
  MirrorLockGuard guard(m->lock);
  if (m->active) {
    Record(kOk);
    // The low word is at the lower address: 0x5678 followed by 0x1234 reads as 0x12345678. Both
    // are fetched under one hold of the lock, so an update made under it cannot fall between them.
    return m->cache[address] | (static_cast<std::uint32_t>(m->cache[address + 1]) << 16);
  }
  guard.Leave();
  const std::uint32_t v = m->savedOps->ReadRam32(h, address);
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard again(m->lock);
    m->cache[address] = static_cast<std::uint16_t>(v);
    m->cache[address + 1] = static_cast<std::uint16_t>(v >> 16);
  }
  return v;
}

std::int32_t MirrorReadRamBlock(AdapterHandle* h, std::uint16_t address, std::uint16_t* buffer,
                                std::uint16_t count) {
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  if (!InCopy(m, address, count)) return m->savedOps->ReadRamBlock(h, address, buffer, count);
  SyncBeforeRead(h, m, address, count);
  MirrorLockGuard guard(m->lock);
  if (m->active) {
    // Copied under the lock so that the block is not a mix of words from before and after an
    // update.
    std::copy_n(m->cache + address, count, buffer);
    return Record(kOk);
  }
  guard.Leave();
  const std::int32_t e = m->savedOps->ReadRamBlock(h, address, buffer, count);
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard again(m->lock);
    std::copy_n(buffer, count, m->cache + address);
  }
  return e;
}

std::int32_t MirrorWriteRam(AdapterHandle* h, std::uint16_t address, std::uint16_t value) {
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  MarkWritten(m);
  if (!InCopy(m, address, 1)) return m->savedOps->WriteRam(h, address, value);
  if (m->active) {
    // QueueRange copies the word, so the address of a parameter will do, and reads from the copy
    // see the new value before it is flushed.
    QueueRange(m, &m->writeQueue, address, 1, &value);
    return Record(kOk);
  }
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard guard(m->lock);
    m->cache[address] = value;
  }
  return m->savedOps->WriteRam(h, address, value);
}

std::int32_t MirrorWriteRam32(AdapterHandle* h, std::uint16_t address, std::uint32_t value) {
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  MarkWritten(m);
  if (!InCopy(m, address, 2)) return m->savedOps->WriteRam32(h, address, value);
  // Split as MirrorReadRam32 joins them: 0x12345678 becomes 0x5678 at address and 0x1234 at
  // address + 1.
  const std::uint16_t words[2] = {static_cast<std::uint16_t>(value),
                                  static_cast<std::uint16_t>(value >> 16)};
  if (m->active) {
    QueueRange(m, &m->writeQueue, address, 2, words);
    return Record(kOk);
  }
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard guard(m->lock);
    m->cache[address] = words[0];
    m->cache[address + 1] = words[1];
  }
  return m->savedOps->WriteRam32(h, address, value);
}

std::int32_t MirrorWriteRamBlock(AdapterHandle* h, std::uint16_t address,
                                 const std::uint16_t* buffer, std::uint16_t count) {
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  MarkWritten(m);
  if (!InCopy(m, address, count)) return m->savedOps->WriteRamBlock(h, address, buffer, count);
  if (m->active) {
    QueueRange(m, &m->writeQueue, address, count, buffer);
    return Record(kOk);
  }
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard guard(m->lock);
    std::copy_n(buffer, count, m->cache + address);
    // Flushes send queued ranges from the write buffer. If a range queued before the mirror was
    // suspended overlaps this block, its flush sends these words and not the older ones.
    std::copy_n(buffer, count, m->writeBuffer + address);
  }
  return m->savedOps->WriteRamBlock(h, address, buffer, count);
}

std::int32_t MirrorFillRam(AdapterHandle* h, std::uint16_t address, std::uint16_t value,
                           std::uint16_t count) {
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  MarkWritten(m);
  // Only a fill that reaches beyond the copy uses the adapter's own fill; the others are expanded
  // into a block of equal words.
  if (!InCopy(m, address, count)) return m->savedOps->FillRam(h, address, value, count);
  std::vector<std::uint16_t> block;
  try {
    // The allocation is caught here so that no exception leaves through the operations table;
    // nothing has been queued or copied yet.
    block.assign(count, value);
  } catch (const std::bad_alloc&) {
    return Record(kErrNoMemory);
  }
  if (TheOptions().copyOnPassThrough.load()) {
    MirrorLockGuard guard(m->lock);
    std::fill_n(m->cache + address, count, value);
  }
  if (m->active) {
    // The block dies on return, which is fine because QueueRange keeps its own copy of the words.
    QueueRange(m, &m->writeQueue, address, count, block.data());
    return Record(kOk);
  }
  return m->savedOps->WriteRamBlock(h, address, block.data(), count);
}

// Bank registers are refused whatever the arguments, with a bad-argument error where tester memory
// answers not supported.
std::uint32_t MirrorReadBankRegister(AdapterHandle*, std::int32_t, std::uint8_t) {
  Record(kErrBadArgument);
  return 0;
}

std::int32_t MirrorWriteBankRegister(AdapterHandle*, std::int32_t, std::uint8_t, std::uint32_t) {
  return Record(kErrBadArgument);
}

// The copy holds no tester memory; an access to it through a mirrored handle is refused
// instead of going through an empty slot.
std::uint16_t RefuseTesterRead(AdapterHandle*, std::uint32_t) {
  Record(kErrNotSupported);
  return 0;
}
std::int32_t RefuseTesterWrite(AdapterHandle*, std::uint32_t, std::uint16_t) {
  return Record(kErrNotSupported);
}
std::uint32_t RefuseTesterRead32(AdapterHandle*, std::uint32_t) {
  Record(kErrNotSupported);
  return 0;
}
std::int32_t RefuseTesterWrite32(AdapterHandle*, std::uint32_t, std::uint32_t) {
  return Record(kErrNotSupported);
}
// The caller's buffer is left untouched, so its contents mean nothing after this error.
std::int32_t RefuseTesterReadBlock(AdapterHandle*, std::uint32_t, std::uint16_t*, std::uint32_t) {
  return Record(kErrNotSupported);
}
std::int32_t RefuseTesterWriteBlock(AdapterHandle*, std::uint32_t, const std::uint16_t*,
                                    std::uint32_t) {
  return Record(kErrNotSupported);
}
std::int32_t RefuseTesterFill(AdapterHandle*, std::uint32_t, std::uint16_t, std::uint32_t) {
  return Record(kErrNotSupported);
}

// The adapter's own operations stay reachable through savedOps, which the functions above use to
// pass an access on. A slot added to DeviceOps needs an entry here, or a call through it on a
// mirrored handle finds it empty.
constexpr DeviceOps kMirrorOps = {
    .ReadRegister = MirrorReadRegister,
    .WriteRegister = MirrorWriteRegister,
    .ReadRam = MirrorReadRam,
    .WriteRam = MirrorWriteRam,
    .ReadRam32 = MirrorReadRam32,
    .WriteRam32 = MirrorWriteRam32,
    .ReadRamBlock = MirrorReadRamBlock,
    .WriteRamBlock = MirrorWriteRamBlock,
    .FillRam = MirrorFillRam,
    .ReadBankRegister = MirrorReadBankRegister,
    .WriteBankRegister = MirrorWriteBankRegister,
    .ReadTesterRam = RefuseTesterRead,
    .WriteTesterRam = RefuseTesterWrite,
    .ReadTesterRam32 = RefuseTesterRead32,
    .WriteTesterRam32 = RefuseTesterWrite32,
    .ReadTesterRamBlock = RefuseTesterReadBlock,
    .WriteTesterRamBlock = RefuseTesterWriteBlock,
    .FillTesterRam = RefuseTesterFill,
};

}  // namespace

// One constant table serves all mirrored handles, since each function finds its state from the
// handle it is given.
const DeviceOps* GetMirrorOps() { return &kMirrorOps; }

}  // namespace zevl2
