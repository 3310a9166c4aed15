// Application of the update packets a USB adapter sends while its update stream runs: register
// and RAM contents, and the stack entries (with the words of their messages) that its work on
// the bus produced. Packets only ever write into the copy, and never beyond it. The caller holds
// the mirror lock.
#include <algorithm>
#include <bit>
#include <cstring>

#include "kshared/BusCommandWord.h"
#include "mirror/MirrorInternal.h"

namespace zevl2 {

using namespace mirror;
namespace bus = kshared::bus;

namespace {

// Packets are sorted by address into registers, RAM words or one of three stack handlers, which
// parse the packet again and return unless the handle's mode matches. A handler stores the
// message's data first, then the stack entry just below the packet's stack pointer, then the
// pointer word of the active area, and finally checks the sequence. Stack sizes and the active
// area come from the register copy, so earlier register packets decide how later messages are
// placed.
constexpr std::uint32_t kHeader = 4;

// A view into the caller's buffer, which must outlive it. Word does not check i against n, so
// handlers test n before reading fixed positions. StackPointer drops the bits that select the
// handler: 0x8104 gives 0x0104.
struct Packet {
  const std::uint8_t* bytes;
  std::uint32_t n;  // words
  std::uint16_t address;
  std::uint16_t Word(std::uint32_t i) const {
    return static_cast<std::uint16_t>(bytes[kHeader + 2 * i] | (bytes[kHeader + 2 * i + 1] << 8));
  }
  std::uint16_t StackPointer() const { return static_cast<std::uint16_t>(address & 0x1FFF); }
};

// False for a packet that is no update or is shorter than its header announces.
bool Parse(const std::uint8_t* bytes, std::uint32_t length, Packet* p) {
  if (!bytes || length < kHeader || bytes[0] != 0xA5 || !(bytes[1] & 0x40)) return false;
  p->bytes = bytes;
  p->n = bytes[1] & 0x3Fu;
  p->address = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
  // Extra bytes are accepted and ignored; the largest n, 63, needs 130 bytes.
  return length >= kHeader + 2 * p->n;
}

bool AreaB(const HostMirror* m) { return (m->registerCache[1] & 0x2000) != 0; }

std::uint16_t CommandStackSize(const HostMirror* m) {
  // Bits 13 and 14 of register 7 double the size from 256 up to 2048 words.
  return static_cast<std::uint16_t>(256u << ((m->registerCache[7] >> 13) & 3));
}

std::uint16_t MonitorStackSize(const HostMirror* m) {
  static constexpr std::uint16_t kSizes[] = {256, 1024, 4096, 16384};
  return kSizes[(m->registerCache[7] >> 11) & 3];
}

std::uint16_t MonitorDataSize(const HostMirror* m) {
  switch (m->registerCache[7] & 0x0700) {
    case 0x0500: return 2048;
    case 0x0600: return 1024;
    case 0x0700: return 512;
    // Without bit 0x0400, or with that bit alone, the area is 4096 words.
    default: return 4096;
  }
}

bool InCopy(const HostMirror* m, std::uint32_t address) { return address < m->ramWords; }

void SetWord(HostMirror* m, std::uint32_t address, std::uint16_t value) {
  if (InCopy(m, address)) m->cache[address] = value;
}

// Every message moves its stack on by one entry: a message update that does not continue where
// the previous one left the stack means one was lost or overtaken on the way.
void CheckSequence(HostMirror* m, int stack, std::uint16_t sp, std::uint16_t size) {
  const std::uint16_t previous = m->lastMessagePointer[stack];
  // Either a wrapped or a plain step counts as continuous: after 0x00FC in a 256-word stack, both
  // 0x0000 and 0x0100 pass. With no previous pointer there is nothing to compare.
  if (previous != kNoPointer && sp != StepInArea(previous, 4, size) &&
      sp != static_cast<std::uint16_t>(previous + 4)) {
    ++m->sequenceBreaks;
  }
  // The pointer is taken over even after a break, so one gap is not counted again by the next
  // packet.
  m->lastMessagePointer[stack] = sp;
}

}  // namespace

std::uint16_t StepInArea(std::uint16_t position, std::int32_t delta, std::uint16_t size) {
  if (size == 0) return position;
  const std::int32_t offset = position % size;
  const std::int32_t base = position - offset;
  // Adding size before the second remainder corrects C++'s negative remainders: position 0x0100,
  // delta -4 and size 256 give 0x01FC. Areas are taken to start at multiples of size.
  const std::int32_t moved = ((offset + delta) % size + size) % size;
  return static_cast<std::uint16_t>(base + moved);
}

void UsbApplyUpdate(HostMirror* m, const std::uint8_t* bytes, std::uint32_t length) {
  Packet p{};
  if (!m || !Parse(bytes, length, &p)) return;
  const std::uint16_t a = p.address;
  if (a <= 0x25) {
    for (std::uint32_t i = 0; i < p.n && a + i < kMirrorRegisters; ++i) {
      m->registerCache[a + i] = p.Word(i);
    }
  } else if (a >= 0x1000 && a <= 0x1FFF) {
    const std::uint32_t start = a - 0x1000u;
    // Testing start first keeps the subtraction from wrapping; a packet running past the copy is
    // cut short.
    const std::uint32_t n = start < m->ramWords ? std::min(p.n, m->ramWords - start) : 0;
    if constexpr (std::endian::native == std::endian::little) {
      // The packet's words are little-endian like the copy: they go over as they stand.
      std::memcpy(m->cache + start, bytes + kHeader, 2 * n);
    } else {
      for (std::uint32_t i = 0; i < n; ++i) m->cache[start + i] = p.Word(i);
    }
  } else if (a >= 0x2000 && a <= 0x3FFF) {
    ApplyBcUpdate(m, bytes, length);
  } else if ((a >= 0x4000 && a <= 0x5FFF) || (a >= 0x8000 && a <= 0x9FFF)) {
    ApplyRtUpdate(m, bytes, length);
  } else if (a >= 0x6000 && a <= 0x7FFF) {
    ApplyMonitorUpdate(m, bytes, length);
  }
}

void ApplyBcUpdate(HostMirror* m, const std::uint8_t* bytes, std::uint32_t length) {
  Packet p{};
  if (!m || !Parse(bytes, length, &p) || m->handle->mode != 1 || p.n < 2) return;
  const std::uint16_t sp = p.StackPointer();
  // A smaller pointer would make the unsigned subtraction below wrap; unlike the other two
  // handlers, this one does not step back around the stack.
  if (sp < 4) return;
  const std::uint32_t e = sp - 4u;
  if (!InCopy(m, e + 3)) return;
  // The block address comes from the copy, not the packet, which brings only the entry's first two
  // words and then data. The entry and its message block must therefore already be in the copy.
  const std::uint32_t b = m->cache[e + 3];
  if (!InCopy(m, b + 1)) return;
  const std::uint16_t ctrl = m->cache[b];
  const std::uint16_t cw = m->cache[b + 1];
  const auto k = static_cast<std::uint32_t>(bus::CountOf(cw));
  std::uint32_t c = 0;
  std::uint32_t o = 0;
  if (ctrl & 1) {
    c = (ctrl & 2) ? k + 1 : k + 2;
    o = 4;
  } else if (!(ctrl & 2)) {
    // Mode or not, transmit or not, and (for a mode code) with a data word or not.
    const std::uint32_t t = ((ctrl & 4) ? 4 : 0) + (bus::TransmitBit(cw) ? 2 : 0) +
                            (bus::ModeCodeHasData(bus::ModeCodeOf(cw)) ? 1 : 0);
    // c is the number of words to store and o their offset in the block. For k = 4, a receive
    // stores one word at b + 7, a transmit five words from b + 3. Without a mode code the data bit
    // has no meaning, so the cases come in pairs.
    switch (t) {
      case 0:
      case 1:
        c = 1;
        o = k + 3;
        break;
      case 2:
      case 3:
        c = k + 1;
        o = 3;
        break;
      case 5:
        c = 1;
        o = 4;
        break;
      case 6:
        c = 1;
        o = 3;
        break;
      case 7:
        c = 2;
        o = 3;
        break;
      default: break;
    }
  }
  // The packet may carry fewer words than the command implies; n is at least 2 here, so this
  // cannot wrap.
  c = std::min(c, p.n - 2);
  // Checking the last address up front means a block that does not fit leaves the copy untouched.
  if (c > 0 && !InCopy(m, b + o + c - 1)) return;
  for (std::uint32_t i = 0; i < c; ++i) m->cache[b + o + i] = p.Word(2 + i);
  m->cache[e] = p.Word(0);
  m->cache[e + 1] = p.Word(1);
  SetWord(m, AreaB(m) ? 0x104 : 0x100, sp);
  CheckSequence(m, 0, sp, CommandStackSize(m));
}

void ApplyRtUpdate(HostMirror* m, const std::uint8_t* bytes, std::uint32_t length) {
  Packet p{};
  if (!m || !Parse(bytes, length, &p) || m->handle->mode != 2) return;
  // This form carries a lookup word as word 4, so its data start at word 5 instead of 4.
  const bool lookupForm = p.address >= 0x8000;
  if (p.n < (lookupForm ? 5u : 4u)) return;
  const std::uint16_t sp = p.StackPointer();
  const std::uint16_t size = CommandStackSize(m);
  // The entry lies before the pointer and may be at the stack's end when the pointer has wrapped
  // to its start.
  const std::uint32_t e = StepInArea(sp, -4, size);
  const std::uint16_t cmd = p.Word(3);
  const auto sa = static_cast<std::uint32_t>(bus::SubaddressOf(cmd));
  const std::uint32_t base = AreaB(m) ? 0x1C0 : 0x140;
  const std::uint16_t r2 = m->registerCache[2];
  const bool broadcast = (r2 & 1) && bus::IsBroadcast(cmd);
  const bool transmit = bus::TransmitBit(cmd);
  const bool subaddress = !bus::IsModeCommand(cmd);
  std::uint32_t lookupWord = 0;
  bool haveLookup = false;
  bool alternates = false;
  std::uint32_t ring = 0;  // size of the circular buffer the data wrap in, 0 for none
  if (lookupForm) {
    if ((r2 & 2) && subaddress && InCopy(m, base + 0x60 + sa)) {
      const std::uint16_t ctl = m->cache[base + 0x60 + sa];
      std::uint32_t code = 0;
      if (transmit) {
        code = (ctl >> 10) & 7;
        lookupWord = base + 0x20 + sa;
      } else if (broadcast) {
        code = ctl & 7;
        lookupWord = base + 0x40 + sa;
      } else {
        code = (ctl >> 5) & 7;
        lookupWord = base + sa;
      }
      haveLookup = true;
      // Code 1 gives 128 words, code 3 gives 512 and code 7 gives 8192; code 0 leaves the data
      // linear.
      if (code) ring = 128u << (code - 1);
    }
  } else if (!transmit && (r2 & 0x1000) && subaddress) {
    if (!(r2 & 2)) {
      alternates = true;
    } else if (InCopy(m, base + 0x60 + sa)) {
      const std::uint16_t ctl = m->cache[base + 0x60 + sa];
      const std::uint32_t code = broadcast ? (ctl & 7) : ((ctl >> 5) & 7);
      // With both register bits set, alternation also needs the control word's top bit and no
      // circular buffer.
      alternates = (ctl & 0x8000) && code == 0;
    }
    lookupWord = broadcast ? base + 0x40 + sa : base + sa;
  }
  std::uint32_t at = p.Word(2);
  for (std::uint32_t i = lookupForm ? 5 : 4; i < p.n; ++i) {
    if (!InCopy(m, at)) return;
    m->cache[at] = p.Word(i);
    // In a 128-word ring, 0x0FFF is followed by 0x0F80.
    at = ring ? StepInArea(static_cast<std::uint16_t>(at), 1, static_cast<std::uint16_t>(ring))
              : at + 1;
  }
  if (lookupForm) {
    m->registerCache[10] = p.Word(4);
    if (haveLookup) SetWord(m, lookupWord, p.Word(4));
  } else {
    // Without a lookup word the end address is worked out: data at 0x0200 in a packet of 7 words
    // give 0x0203.
    m->registerCache[10] = static_cast<std::uint16_t>(p.Word(2) + (p.n - 4));
    // Flipping this bit switches between two blocks 32 words apart: 0x0400 becomes 0x0420, and the
    // next message switches back.
    if (alternates) SetWord(m, lookupWord, static_cast<std::uint16_t>(p.Word(2) ^ 0x20));
  }
  // The entry and pointer follow the data, so a reader of the stack pointer word does not find an
  // entry whose data were rejected.
  if (!InCopy(m, e + 3)) return;
  for (std::uint32_t i = 0; i < 4; ++i) m->cache[e + i] = p.Word(i);
  SetWord(m, AreaB(m) ? 0x104 : 0x100, sp);
  CheckSequence(m, 0, sp, size);
}

void ApplyMonitorUpdate(HostMirror* m, const std::uint8_t* bytes, std::uint32_t length) {
  Packet p{};
  if (!m || !Parse(bytes, length, &p) || m->handle->mode != 4 || p.n < 4) return;
  const std::uint16_t sp = p.StackPointer();
  const std::uint16_t size = MonitorStackSize(m);
  const std::uint16_t dataSize = MonitorDataSize(m);
  const std::uint32_t e = StepInArea(sp, -4, size);
  std::uint16_t at = p.Word(2);
  for (std::uint32_t i = 4; i < p.n; ++i) {
    if (!InCopy(m, at)) return;
    m->cache[at] = p.Word(i);
    // Data wrap in the monitor's data area, whose size is separate from that of its stack.
    at = StepInArea(at, 1, dataSize);
  }
  if (!InCopy(m, e + 3)) return;
  for (std::uint32_t i = 0; i < 4; ++i) m->cache[e + i] = p.Word(i);
  SetWord(m, AreaB(m) ? 0x106 : 0x102, sp);
  // The monitor stack has its own sequence slot, 1; the other two handlers share slot 0.
  CheckSequence(m, 1, sp, size);
}

}  // namespace zevl2
