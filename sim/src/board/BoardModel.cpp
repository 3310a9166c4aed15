#include "kbench/BoardModel.h"

#include <algorithm>
#include <memory>

#include "kplatform/MemoryWindow.h"
#include "kplatform/NamedEvent.h"
#include "kplatform/Text.h"
#include "kshared/BoardRegisters.h"

namespace kbench {

namespace {

namespace reg = kshared::board_register;
constexpr std::uint32_t kExtraWindowBytes = (BoardModel::kRegisterCount - 32) * 2;
constexpr std::uint32_t kBankWindowBytes = BoardModel::kBankRegisterCount * 4;
// Register space ahead of RAM in the main window: word r for any register number the host uses.
constexpr std::uint32_t kMainRegisterBytes = 32 * 2;

// A run of count words at byte offset, offset + 2, ... against a memory of size words from
// byte start (word i at start + 2i, an odd offset rounding down as a single access does).
bool RunTouches(std::uint32_t offset, std::uint32_t count, std::uint32_t start, std::size_t size) {
  const std::uint64_t last = offset + 2ull * (count - 1);
  return size > 0 && offset < start + 2ull * size && last >= start;
}

bool RunInside(std::uint32_t offset, std::uint32_t count, std::uint32_t start, std::size_t size,
               std::size_t* index) {
  if (offset < start || (offset - start) / 2 + static_cast<std::uint64_t>(count) > size)
    return false;
  *index = (offset - start) / 2;
  return true;
}

// One word of a register file or memory under the board's lock; past its end a read gives 0
// and a write does nothing.
template <typename Lock, typename Word>
Word ReadWord(Lock& memoryLock, const std::vector<Word>& words, std::uint32_t i) {
  std::lock_guard lock(memoryLock);
  return i < words.size() ? words[i] : Word{0};
}
template <typename Lock, typename Word>
void WriteWord(Lock& memoryLock, std::vector<Word>& words, std::uint32_t i, Word value) {
  std::lock_guard lock(memoryLock);
  if (i < words.size()) words[i] = value;
}

}  // namespace

class BoardWindow : public platform::WindowTarget {
 public:
  BoardWindow(BoardModel& board, Window window) : board_(board), window_(window) {}
  std::uint16_t Read16(std::uint32_t offset) override { return board_.HostRead16(window_, offset); }
  void Write16(std::uint32_t offset, std::uint16_t value) override {
    board_.HostWrite16(window_, offset, value);
  }
  void ReadBlock16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count) override {
    board_.HostReadBlock16(window_, offset, words, count);
  }
  void WriteBlock16(std::uint32_t offset, const std::uint16_t* words,
                    std::uint32_t count) override {
    board_.HostWriteBlock16(window_, offset, words, count);
  }
  void ReadRepeated16(std::uint32_t offset, std::uint16_t* words, std::uint32_t count) override {
    board_.HostReadRepeated16(window_, offset, words, count);
  }
  std::uint32_t Read32(std::uint32_t offset) override { return board_.HostRead32(window_, offset); }
  void Write32(std::uint32_t offset, std::uint32_t value) override {
    board_.HostWrite32(window_, offset, value);
  }

 private:
  BoardModel& board_;
  const Window window_;
};

BoardModel::BoardModel(int index, const BoardIdentity& identity, const BoardGeometry& geometry)
    : index_(index),
      identity_(identity),
      geometry_(geometry),
      registers_(kRegisterCount, 0),
      readOnly_(kRegisterCount, 0),
      ram_(geometry.ramWords, 0),
      altRam_(geometry.altRamWords, 0),
      tester_(geometry.testerWords, 0),
      bank_(kBankRegisterCount, 0),
      bankReads_(kBankRegisterCount, 0) {
  // Busy bits of the configuration register are the board's own.
  readOnly_[reg::kConfiguration] = reg::kBusyBits;
  // The board kind sits in the high byte of register 33.
  registers_[33] = static_cast<std::uint16_t>(identity.kind << 8);
  readOnly_[33] = 0xFF00;

  const std::uint32_t mainBytes =
      std::max<std::uint32_t>(RamOffset(identity.kind) + geometry.ramWords * 2,
                              TesterOffset(identity.kind) + geometry.testerWords * 2);
  tokens_[0] =
      platform::MapWindow(std::make_shared<BoardWindow>(*this, Window::Bank), kBankWindowBytes);
  tokens_[1] = platform::MapWindow(std::make_shared<BoardWindow>(*this, Window::Main),
                                   std::min(mainBytes, platform::kWindowSpan));
  // The alternate window is mapped wider than its RAM, as some window choices reach past it.
  tokens_[2] = platform::MapWindow(std::make_shared<BoardWindow>(*this, Window::AltRam),
                                   std::max<std::uint32_t>(geometry.altRamWords * 2, 0x40000));
  tokens_[4] =
      platform::MapWindow(std::make_shared<BoardWindow>(*this, Window::Extra), kExtraWindowBytes);
  interruptEvent_ = platform::CreateEventA(nullptr, false, false, InterruptEventName().c_str());
}

BoardModel::~BoardModel() {
  for (std::uint32_t token : tokens_) platform::UnmapWindow(token);
  if (interruptEvent_) platform::CloseHandle(interruptEvent_);
}

std::string BoardModel::InterruptEventName() const {
  return platform::Format("DURORIR%d_IRQ_EVENT", index_);
}

std::uint16_t BoardModel::ReadRegister(unsigned reg) const {
  return ReadWord(memoryLock_, registers_, reg);
}

void BoardModel::WriteRegister(unsigned reg, std::uint16_t value) {
  if (reg >= kRegisterCount) return;
  {
    std::lock_guard lock(memoryLock_);
    const std::uint16_t keep = readOnly_[reg];
    registers_[reg] = static_cast<std::uint16_t>((registers_[reg] & keep) | (value & ~keep));
  }
  if (reg == kCommandRegister) {
    const bool busController =
        (ReadRegister(reg::kConfiguration) & reg::kModeBits) == reg::kModeBusController;
    CommandHook hook;
    {
      std::lock_guard lock(hookMutex_);
      hook = busController && busControllerHook_ ? busControllerHook_ : hook_;
    }
    if (hook) hook(*this, value);
  }
}

void BoardModel::SetRegister(unsigned reg, std::uint16_t value) {
  WriteWord(memoryLock_, registers_, reg, value);
}

std::uint16_t BoardModel::ReadOnlyMask(unsigned reg) const {
  return ReadWord(memoryLock_, readOnly_, reg);
}

void BoardModel::SetReadOnlyMask(unsigned reg, std::uint16_t mask) {
  WriteWord(memoryLock_, readOnly_, reg, mask);
}

std::uint16_t BoardModel::ReadRam(std::uint32_t address) const {
  return ReadWord(memoryLock_, ram_, address);
}

void BoardModel::WriteRam(std::uint32_t address, std::uint16_t value) {
  WriteWord(memoryLock_, ram_, address, value);
}

std::uint16_t BoardModel::ReadAltRam(std::uint32_t address) const {
  return ReadWord(memoryLock_, altRam_, address);
}

void BoardModel::WriteAltRam(std::uint32_t address, std::uint16_t value) {
  WriteWord(memoryLock_, altRam_, address, value);
}

std::uint16_t BoardModel::ReadTester(std::uint32_t address) const {
  return ReadWord(memoryLock_, tester_, address);
}

void BoardModel::WriteTester(std::uint32_t address, std::uint16_t value) {
  WriteWord(memoryLock_, tester_, address, value);
}

void BoardModel::ReadTesterBlock(std::uint32_t address, std::uint16_t* words,
                                 std::uint32_t count) const {
  std::lock_guard lock(memoryLock_);
  if (static_cast<std::uint64_t>(address) + count <= tester_.size()) {
    std::copy_n(tester_.begin() + address, count, words);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t a = static_cast<std::uint64_t>(address) + i;
    words[i] = a < tester_.size() ? tester_[a] : 0;
  }
}

void BoardModel::WriteTesterWords(const TesterWrite* writes, std::size_t count) {
  std::lock_guard lock(memoryLock_);
  for (std::size_t i = 0; i < count; ++i)
    if (writes[i].address < tester_.size()) tester_[writes[i].address] = writes[i].value;
}

void BoardModel::WriteRamBlock(std::uint32_t address, const std::uint16_t* words,
                               std::uint32_t count) {
  std::lock_guard lock(memoryLock_);
  if (static_cast<std::uint64_t>(address) + count <= ram_.size()) {
    std::copy_n(words, count, ram_.begin() + address);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t a = static_cast<std::uint64_t>(address) + i;
    if (a < ram_.size()) ram_[a] = words[i];
  }
}

std::uint32_t BoardModel::ReadTester32(std::uint32_t address) const {
  return ReadTester(address) | (static_cast<std::uint32_t>(ReadTester(address + 1)) << 16);
}

std::uint32_t BoardModel::ReadBankRegister(unsigned reg) const {
  return ReadWord(memoryLock_, bank_, reg);
}

void BoardModel::WriteBankRegister(unsigned reg, std::uint32_t value) {
  WriteWord(memoryLock_, bank_, reg, value);
}

void BoardModel::SetInterruptWaitRefusal(std::uint32_t systemError) { waitRefusal_ = systemError; }

std::uint32_t BoardModel::InterruptWaitRefusal() const { return waitRefusal_; }

void BoardModel::SetCommandHook(CommandHook hook) {
  std::lock_guard lock(hookMutex_);
  hook_ = std::move(hook);
}

void BoardModel::SetBusControllerHook(CommandHook hook) {
  std::lock_guard lock(hookMutex_);
  busControllerHook_ = std::move(hook);
}

void BoardModel::SetInterruptListener(std::function<void()> listener) {
  std::lock_guard lock(hookMutex_);
  interruptListener_ = std::move(listener);
}

void BoardModel::RaiseInterrupt() {
  std::function<void()> listener;
  {
    std::lock_guard lock(hookMutex_);
    listener = interruptListener_;
  }
  {
    std::lock_guard lock(memoryLock_);
    ++interrupts_;
  }
  if (interruptEvent_) platform::SetEvent(interruptEvent_);
  if (listener) listener();
}

std::uint64_t BoardModel::InterruptCount() const {
  std::lock_guard lock(memoryLock_);
  return interrupts_;
}

std::uint64_t BoardModel::HostReads() const {
  std::lock_guard lock(memoryLock_);
  return hostReads_;
}

std::uint64_t BoardModel::BankReads(unsigned reg) const {
  std::lock_guard lock(memoryLock_);
  return reg < kBankRegisterCount ? bankReads_[reg] : 0;
}

std::uint16_t BoardModel::HostRead16(Window w, std::uint32_t offset) {
  std::lock_guard lock(memoryLock_);
  ++hostReads_;
  return HostRead16Locked(w, offset);
}

std::uint16_t BoardModel::HostRead16Locked(Window w, std::uint32_t offset) const {
  const std::uint32_t word = offset / 2;
  switch (w) {
    case Window::Main: {
      if (offset < kMainRegisterBytes) return registers_[word];
      const std::uint32_t ramStart = RamOffset(identity_.kind);
      if (offset >= ramStart && (offset - ramStart) / 2 < ram_.size()) {
        return ram_[(offset - ramStart) / 2];
      }
      const std::uint32_t testerStart = TesterOffset(identity_.kind);
      if (!tester_.empty() && testerStart && offset >= testerStart &&
          (offset - testerStart) / 2 < tester_.size()) {
        return tester_[(offset - testerStart) / 2];
      }
      return 0;
    }
    case Window::AltRam: return word < altRam_.size() ? altRam_[word] : 0;
    case Window::Extra: return 32 + word < kRegisterCount ? registers_[32 + word] : 0;
    case Window::Bank: return static_cast<std::uint16_t>(bank_[word / 2] >> ((word & 1) ? 16 : 0));
    case Window::Unused: break;
  }
  return 0;
}

// The run's words when all of them lie in adapter RAM or all in tester memory, else null.
std::uint16_t* BoardModel::MainRun(Window w, std::uint32_t offset, std::uint32_t count) {
  if (w != Window::Main || count == 0 || offset < kMainRegisterBytes) return nullptr;
  std::size_t i = 0;
  const std::uint32_t ramStart = RamOffset(identity_.kind);
  if (RunInside(offset, count, ramStart, ram_.size(), &i)) return ram_.data() + i;
  // RAM comes first where the two overlap.
  const std::uint32_t testerStart = TesterOffset(identity_.kind);
  if (testerStart != 0 && !RunTouches(offset, count, ramStart, ram_.size()) &&
      RunInside(offset, count, testerStart, tester_.size(), &i))
    return tester_.data() + i;
  return nullptr;
}

void BoardModel::HostReadBlock16(Window w, std::uint32_t offset, std::uint16_t* words,
                                 std::uint32_t count) {
  std::lock_guard lock(memoryLock_);
  hostReads_ += count;
  if (const std::uint16_t* run = MainRun(w, offset, count)) {
    std::copy(run, run + count, words);
    return;
  }
  for (std::uint32_t k = 0; k < count; ++k) words[k] = HostRead16Locked(w, offset + 2u * k);
}

void BoardModel::HostReadRepeated16(Window w, std::uint32_t offset, std::uint16_t* words,
                                    std::uint32_t count) {
  std::lock_guard lock(memoryLock_);
  hostReads_ += count;
  std::fill_n(words, count, HostRead16Locked(w, offset));
}

// Register writes keep read-only bits and may start the tester, so they go one by one.
bool BoardModel::ReachesRegisters(Window w, std::uint32_t offset) const {
  return w == Window::Extra || (w == Window::Main && offset < kMainRegisterBytes);
}

void BoardModel::HostWriteBlock16(Window w, std::uint32_t offset, const std::uint16_t* words,
                                  std::uint32_t count) {
  if (count == 0) return;
  // Offsets only grow along the run, so its first word tells whether any reaches a register.
  if (ReachesRegisters(w, offset)) {
    for (std::uint32_t k = 0; k < count; ++k) HostWrite16(w, offset + 2u * k, words[k]);
    return;
  }
  std::lock_guard lock(memoryLock_);
  if (std::uint16_t* run = MainRun(w, offset, count)) {
    std::copy(words, words + count, run);
    return;
  }
  for (std::uint32_t k = 0; k < count; ++k) HostWriteMemoryLocked(w, offset + 2u * k, words[k]);
}

void BoardModel::HostWriteMemoryLocked(Window w, std::uint32_t offset, std::uint16_t value) {
  const std::uint32_t word = offset / 2;
  switch (w) {
    case Window::Main: {
      const std::uint32_t ramStart = RamOffset(identity_.kind);
      if (offset >= ramStart && (offset - ramStart) / 2 < ram_.size()) {
        ram_[(offset - ramStart) / 2] = value;
        return;
      }
      const std::uint32_t testerStart = TesterOffset(identity_.kind);
      if (!tester_.empty() && testerStart && offset >= testerStart &&
          (offset - testerStart) / 2 < tester_.size()) {
        tester_[(offset - testerStart) / 2] = value;
      }
      return;
    }
    case Window::AltRam:
      if (word < altRam_.size()) altRam_[word] = value;
      return;
    case Window::Bank: {
      std::uint32_t& r = bank_[word / 2];
      r = (word & 1) ? ((r & 0xFFFFu) | (static_cast<std::uint32_t>(value) << 16))
                     : ((r & 0xFFFF0000u) | value);
      return;
    }
    case Window::Extra:
    case Window::Unused: return;
  }
}

void BoardModel::HostWrite16(Window w, std::uint32_t offset, std::uint16_t value) {
  if (ReachesRegisters(w, offset)) {
    WriteRegister(w == Window::Extra ? 32 + offset / 2 : offset / 2, value);
    return;
  }
  std::lock_guard lock(memoryLock_);
  HostWriteMemoryLocked(w, offset, value);
}

std::uint32_t BoardModel::HostRead32(Window w, std::uint32_t offset) {
  if (w != Window::Bank) {
    return HostRead16(w, offset) | (static_cast<std::uint32_t>(HostRead16(w, offset + 2)) << 16);
  }
  std::lock_guard lock(memoryLock_);
  ++hostReads_;
  ++bankReads_[offset / 4];
  return bank_[offset / 4];
}

void BoardModel::HostWrite32(Window w, std::uint32_t offset, std::uint32_t value) {
  if (w != Window::Bank) {
    HostWrite16(w, offset, static_cast<std::uint16_t>(value));
    HostWrite16(w, offset + 2, static_cast<std::uint16_t>(value >> 16));
    return;
  }
  std::lock_guard lock(memoryLock_);
  bank_[offset / 4] = value;
}

}  // namespace kbench
