// The one accessor through which mapped board windows are read and written.
//
// The driver hands out window addresses as 32-bit values inside byte-exact records. Here such
// an address is a token: its high byte names a mapped window, its low 24 bits are the byte
// offset in it. So nothing depends on where memory lies in a 64-bit process. On real hardware
// the target would be a volatile access; in simulation it is a synchronous call into the board
// model, so a write that starts work on the board has finished it when the call returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class WindowTarget {
 public:
  virtual ~WindowTarget() = default;
  // Offsets are bytes from the window's start, below the size it was mapped with.
  virtual std::uint16_t Read16(std::uint32_t offset) = 0;
  virtual void Write16(std::uint32_t offset, std::uint16_t value) = 0;
  // Little-endian word pairs unless a target knows better (32-bit registers).
  virtual std::uint32_t Read32(std::uint32_t offset);
  virtual void Write32(std::uint32_t offset, std::uint32_t value);
  virtual std::uint8_t Read8(std::uint32_t offset);
  // count words at offset, offset + 2, ...; the window has checked that all of them lie below
  // its size. A word-by-word loop unless a target can serve a run at once (one lock, a copy).
  virtual void ReadBlock16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count);
  virtual void WriteBlock16(std::uint32_t offset, const std::uint16_t* words, std::uint32_t count);
  // count successive reads of the one word at offset (a status poll), each as Read16 makes it.
  // A loop of Read16 unless a target can answer them all at once.
  virtual void ReadRepeated16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count);
};

inline constexpr std::uint32_t kWindowSpan = 0x01000000u;  // bytes one token can reach

// Maps the target over sizeBytes (at most kWindowSpan) and answers its token, 0 when no slot
// is free. Accesses at or beyond the size read 0 and write nothing.
std::uint32_t MapWindow(std::shared_ptr<WindowTarget> target, std::uint32_t sizeBytes);
void UnmapWindow(std::uint32_t token);

// Accesses through an address that no window covers read 0 and write nothing.
std::uint8_t WindowRead8(std::uint32_t address);
std::uint16_t WindowRead16(std::uint32_t address);
void WindowWrite16(std::uint32_t address, std::uint16_t value);
std::uint32_t WindowRead32(std::uint32_t address);
void WindowWrite32(std::uint32_t address, std::uint32_t value);
// count words at address, address + 2, ...: each word exactly as WindowRead16/WindowWrite16
// would read or write it (0 and nothing beyond a window), with one window look-up per window.
void WindowReadBlock16(std::uint32_t address, std::uint16_t* words, std::uint32_t count);
void WindowWriteBlock16(std::uint32_t address, const std::uint16_t* words, std::uint32_t count);
// Copies bytes out of a window (records that a driver keeps in a shared table).
void WindowReadBytes(std::uint32_t address, void* destination, std::uint32_t count);

// An open handle's hold on the windows it works through: each is resolved once, when the
// handle opens, and then read and written without the accessor's lock or a reference count
// per word (a frame's compile and read-back make hundreds of thousands of accesses). A held
// window's target stays alive until the hold is cleared, as a driver keeps a mapping while a
// handle is open. Addresses outside every held window take the accessor's own path, so each
// access answers exactly what the free functions above would.
class WindowHold {
 public:
  // Holds the window that token's slot names; 0, an unmapped slot or a slot already held add
  // nothing. At most kMaxWindows windows are held.
  void Add(std::uint32_t token);
  void Clear();
  std::size_t Count() const { return count_; }

  std::uint16_t Read16(std::uint32_t address) const;
  void Write16(std::uint32_t address, std::uint16_t value) const;
  std::uint32_t Read32(std::uint32_t address) const;
  void Write32(std::uint32_t address, std::uint32_t value) const;
  void ReadBlock16(std::uint32_t address, std::uint16_t* words, std::uint32_t count) const;
  void WriteBlock16(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) const;
  // count reads of the word at address, each answering what Read16(address) would.
  void ReadRepeated16(std::uint32_t address, std::uint16_t* words, std::uint32_t count) const;

  static constexpr std::size_t kMaxWindows = 8;

 private:
  struct View {
    std::uint32_t size = 0;
    std::shared_ptr<WindowTarget> target;
  };
  // The held target that serves width bytes at address, with the offset in it; null when the
  // address lies in no held window or runs past its size. Here, so that every access inlines it.
  WindowTarget* Find(std::uint32_t address, std::uint32_t width, std::uint32_t* offset) const {
    const std::uint8_t index = viewOfSlot_[address >> 24];
    if (index == 0) return nullptr;
    const View& v = views_[index - 1u];
    const std::uint32_t o = address & (kWindowSpan - 1);
    if (o >= v.size || v.size - o < width) return nullptr;
    *offset = o;
    return v.target.get();
  }

  std::array<View, kMaxWindows> views_{};
  std::size_t count_ = 0;
  // Per slot (an address's high byte) the held view's index + 1, 0 for none: every access
  // looks its window up, and a scan of the views costs more than the access around it.
  std::array<std::uint8_t, 256> viewOfSlot_{};
};

}  // namespace platform
