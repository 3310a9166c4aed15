/*
 * Routes 32-bit addresses to WindowTarget objects: the top byte picks one of 256 slots and the low
 * bits give the offset passed to the target. MapWindow fills a free slot and returns its base
 * address as the token; the Window functions resolve an address under a shared lock, then call the
 * target with the lock released. Accesses that do not resolve read as 0 and write nothing.
 * WindowHold records chosen windows ahead of time and tries them first, falling back to the Window
 * functions on a miss.
 */
#include "kplatform/MemoryWindow.h"

#include <array>
#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct Slot {
  std::shared_ptr<WindowTarget> target;
  std::uint32_t size = 0;
};

std::shared_mutex gMutex;
std::array<Slot, 256> gSlots;  // slot 0 stays empty so that token 0 never resolves

struct Resolved {
  std::shared_ptr<WindowTarget> target;
  std::uint32_t offset = 0;
};

// A copy of the target is taken so that an unmap on another thread cannot pull it away mid-call.
Resolved Resolve(std::uint32_t address, std::uint32_t width) {
  const std::uint32_t slot = address >> 24;
  const std::uint32_t offset = address & (kWindowSpan - 1);
  std::shared_lock lock(gMutex);
  const Slot& s = gSlots[slot];
  // The offset test comes first so that the subtraction cannot wrap below zero. With size 8, a
  // 4-byte access passes at offset 4 (4 bytes left) and fails at offset 6 (2 left).
  if (!s.target || offset >= s.size || s.size - offset < width) return {};
  return {s.target, offset};
}

// The target and how many of count words from address it can take at once: words that stay
// in the window's slot and below its size. 0 words when the first does not resolve.
struct Run {
  std::shared_ptr<WindowTarget> target;
  std::uint32_t offset = 0;
  std::uint32_t words = 0;
};

Run ResolveRun(std::uint32_t address, std::uint32_t count) {
  const std::uint32_t slot = address >> 24;
  const std::uint32_t offset = address & (kWindowSpan - 1);
  std::shared_lock lock(gMutex);
  const Slot& s = gSlots[slot];
  // A lone last byte holds no word. Past this test fit is at least 1, so ForEachRun, which asks
  // for one word or more, gets 0 words only when the address does not resolve.
  if (!s.target || offset >= s.size || s.size - offset < 2) return {};
  // Word k lies at offset + 2k; it fits while offset + 2k + 2 <= size (size <= kWindowSpan).
  const std::uint32_t fit = (s.size - offset) / 2;
  return {s.target, offset, count < fit ? count : fit};
}

// Splits count words into runs that one target serves, and single words that resolve nowhere.
template <typename Block, typename Word>
void ForEachRun(std::uint32_t address, std::uint32_t count, Block block, Word word) {
  std::uint32_t done = 0;
  // Each pass advances done by at least one, so the loop ends. For 4 words from offset 4 of an
  // 8-byte window, block gets words 0 and 1 together, then word gets 2 and 3 singly.
  while (done < count) {
    const std::uint32_t a = address + 2u * done;  // wraps as the word-by-word addresses do
    Run r = ResolveRun(a, count - done);
    if (r.words == 0) {
      word(done);
      ++done;
      continue;
    }
    block(*r.target, r.offset, done, r.words);
    done += r.words;
  }
}

}  // namespace

void WindowTarget::ReadBlock16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) words[k] = Read16(offset + 2u * k);
}

void WindowTarget::WriteBlock16(std::uint32_t offset, const std::uint16_t* words,
                                std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) Write16(offset + 2u * k, words[k]);
}

// The offset stays fixed, so a target whose Read16 has side effects sees count separate reads of
// the same place.
void WindowTarget::ReadRepeated16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) words[k] = Read16(offset);
}

// The lower offset supplies the low half: 0x5678 at offset and 0x1234 at offset + 2 give
// 0x12345678. The cast widens before the shift, which would otherwise be done in signed int.
std::uint32_t WindowTarget::Read32(std::uint32_t offset) {
  return Read16(offset) | (static_cast<std::uint32_t>(Read16(offset + 2)) << 16);
}

// Two separate 16-bit writes, low half first, so the target passes through a half-updated state.
void WindowTarget::Write32(std::uint32_t offset, std::uint32_t value) {
  Write16(offset, static_cast<std::uint16_t>(value));
  Write16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// A byte comes out of the even-aligned word that holds it, low byte first: with 0xABCD at offset
// 4, offset 4 gives 0xCD and offset 5 gives 0xAB.
std::uint8_t WindowTarget::Read8(std::uint32_t offset) {
  const std::uint16_t word = Read16(offset & ~1u);
  return static_cast<std::uint8_t>((offset & 1u) ? word >> 8 : word);
}

// Takes the lowest free slot and returns it in the top byte, so slot 3 gives 0x03000000. A result
// of 0 means failure: a null target, a size of 0 or above kWindowSpan, or no free slot. Slots
// freed by UnmapWindow are handed out again, so an old token may come to name another window.
std::uint32_t MapWindow(std::shared_ptr<WindowTarget> target, std::uint32_t sizeBytes) {
  if (!target || sizeBytes == 0 || sizeBytes > kWindowSpan) return 0;
  std::unique_lock lock(gMutex);
  for (std::uint32_t slot = 1; slot < gSlots.size(); ++slot) {
    if (!gSlots[slot].target) {
      gSlots[slot] = {std::move(target), sizeBytes};
      return slot << 24;
    }
  }
  return 0;
}

// Looks at the top byte alone, so any address inside the window unmaps it. Token 0, the failure
// value of MapWindow, is ignored.
void UnmapWindow(std::uint32_t token) {
  const std::uint32_t slot = token >> 24;
  if (slot == 0) return;
  std::unique_lock lock(gMutex);
  gSlots[slot] = {};
}

std::uint8_t WindowRead8(std::uint32_t address) {
  Resolved r = Resolve(address, 1);
  return r.target ? r.target->Read8(r.offset) : 0;
}

std::uint16_t WindowRead16(std::uint32_t address) {
  Resolved r = Resolve(address, 2);
  return r.target ? r.target->Read16(r.offset) : 0;
}

void WindowWrite16(std::uint32_t address, std::uint16_t value) {
  Resolved r = Resolve(address, 2);
  if (r.target) r.target->Write16(r.offset, value);
}

// All four bytes must lie in the window: a read straddling its end gives 0 as a whole, not the
// half that exists.
std::uint32_t WindowRead32(std::uint32_t address) {
  Resolved r = Resolve(address, 4);
  return r.target ? r.target->Read32(r.offset) : 0;
}

void WindowWrite32(std::uint32_t address, std::uint32_t value) {
  Resolved r = Resolve(address, 4);
  if (r.target) r.target->Write32(r.offset, value);
}

void WindowReadBlock16(std::uint32_t address, std::uint16_t* words, std::uint32_t count) {
  ForEachRun(
      address, count,
      [words](WindowTarget& t, std::uint32_t offset, std::uint32_t at, std::uint32_t n) {
        t.ReadBlock16(offset, words + at, n);
      },
      [words](std::uint32_t at) { words[at] = 0; });
}

void WindowWriteBlock16(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) {
  ForEachRun(
      address, count,
      [words](WindowTarget& t, std::uint32_t offset, std::uint32_t at, std::uint32_t n) {
        t.WriteBlock16(offset, words + at, n);
      },
      [](std::uint32_t) {});
}

// Every byte resolves on its own, so those past a window's end come out as 0 while the earlier
// ones are still read.
void WindowReadBytes(std::uint32_t address, void* destination, std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t i = 0; i < count; ++i) out[i] = WindowRead8(address + i);
}

void WindowHold::Add(std::uint32_t token) {
  const std::uint32_t slot = token >> 24;
  if (slot == 0 || count_ == views_.size() || viewOfSlot_[slot] != 0) return;
  std::shared_lock lock(gMutex);
  const Slot& s = gSlots[slot];
  if (!s.target) return;
  views_[count_++] = {s.size, s.target};
  // Stores the index plus one, since 0 marks a slot that is not held: count_ is already raised
  // here, so views_[0] is recorded as 1.
  viewOfSlot_[slot] = static_cast<std::uint8_t>(count_);
}

// The views and the slot map must be reset together; an entry left in viewOfSlot_ would make Add
// skip that slot.
void WindowHold::Clear() {
  for (std::size_t i = 0; i < count_; ++i) views_[i] = {};
  viewOfSlot_.fill(0);
  count_ = 0;
}

std::uint16_t WindowHold::Read16(std::uint32_t address) const {
  std::uint32_t offset = 0;
  if (WindowTarget* t = Find(address, 2, &offset)) return t->Read16(offset);
  return WindowRead16(address);
}

void WindowHold::Write16(std::uint32_t address, std::uint16_t value) const {
  std::uint32_t offset = 0;
  if (WindowTarget* t = Find(address, 2, &offset)) {
    t->Write16(offset, value);
    return;
  }
  WindowWrite16(address, value);
}

std::uint32_t WindowHold::Read32(std::uint32_t address) const {
  std::uint32_t offset = 0;
  if (WindowTarget* t = Find(address, 4, &offset)) return t->Read32(offset);
  return WindowRead32(address);
}

void WindowHold::Write32(std::uint32_t address, std::uint32_t value) const {
  std::uint32_t offset = 0;
  if (WindowTarget* t = Find(address, 4, &offset)) {
    t->Write32(offset, value);
    return;
  }
  WindowWrite32(address, value);
}

// A run that one held window serves whole goes to it at once; any other run (crossing the
// window's end, or in no held window) takes the accessor's word-exact path.
void WindowHold::ReadBlock16(std::uint32_t address, std::uint16_t* words,
                             std::uint32_t count) const {
  std::uint32_t offset = 0;
  // Computed in 64 bits: a count of 0x80000000 doubles to 0x100000000, which would wrap to 0 in 32
  // bits and pass the span test.
  const std::uint64_t bytes = 2ull * count;
  if (count != 0 && bytes <= kWindowSpan) {
    if (WindowTarget* t = Find(address, static_cast<std::uint32_t>(bytes), &offset)) {
      t->ReadBlock16(offset, words, count);
      return;
    }
  }
  WindowReadBlock16(address, words, count);
}

// One Find serves the whole repeat, as the address does not move. On a miss each word resolves
// again, so a window mapped or unmapped midway shows in the later words.
void WindowHold::ReadRepeated16(std::uint32_t address, std::uint16_t* words,
                                std::uint32_t count) const {
  if (count == 0) return;
  std::uint32_t offset = 0;
  if (WindowTarget* t = Find(address, 2, &offset)) {
    t->ReadRepeated16(offset, words, count);
    return;
  }
  for (std::uint32_t k = 0; k < count; ++k) words[k] = WindowRead16(address);
}

void WindowHold::WriteBlock16(std::uint32_t address, const std::uint16_t* words,
                              std::uint32_t count) const {
  std::uint32_t offset = 0;
  const std::uint64_t bytes = 2ull * count;
  if (count != 0 && bytes <= kWindowSpan) {
    if (WindowTarget* t = Find(address, static_cast<std::uint32_t>(bytes), &offset)) {
      t->WriteBlock16(offset, words, count);
      return;
    }
  }
  WindowWriteBlock16(address, words, count);
}

}  // namespace platform
