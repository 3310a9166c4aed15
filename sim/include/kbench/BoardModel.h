// The simulated adapter board: registers, adapter RAM, alternate RAM, protocol-tester memory
// and bank-1 bridge registers, reached by the host through the board's mapped windows.
//
// What the host writes goes through WriteRegister (read-only bits are kept); what the board
// itself changes (busy bits, results of a tester run) goes through SetRegister. A write of the
// command register (3) calls the command hook synchronously, after the value is stored and
// outside the board's lock, so the hook may read and write the board freely.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kshared/BoardRegisters.h"

namespace kbench {

struct BoardIdentity {
  std::uint16_t ids[4] = {0x5A17, 0x0152, 0x5A17, 0x0010};  // vendor, device, subsystem ids
  std::uint32_t driverWord = 0;
  std::uint8_t kind = 3;  // 0..4; 4 is a multi-channel board
};

struct BoardGeometry {
  std::uint32_t ramWords = 0x10000;     // all banks together on a multi-channel board
  std::uint32_t altRamWords = 0x10000;  // 0 when the board has none
  std::uint32_t testerWords = 0x10000;  // 0 when the board has no protocol tester
};

// The five windows the driver maps for a board, in the order of its resource list.
enum class Window : int { Bank = 0, Main = 1, AltRam = 2, Unused = 3, Extra = 4 };

class BoardModel {
 public:
  using CommandHook = std::function<void(BoardModel& board, std::uint16_t value)>;

  static constexpr unsigned kRegisterCount = 96;  // 0-31 main window, 32-95 extra window
  static constexpr unsigned kBankRegisterCount = 64;
  static constexpr unsigned kCommandRegister = kshared::board_register::kCommand;

  // Byte offsets in the main window by board kind.
  static std::uint32_t RamOffset(std::uint8_t kind) { return kind == 4 ? 0x100000u : 0x40000u; }
  static std::uint32_t TesterOffset(std::uint8_t kind) {
    return (kind == 2 || kind == 3) ? 0x60000u : 0u;
  }

  BoardModel(int index, const BoardIdentity& identity, const BoardGeometry& geometry);
  ~BoardModel();
  BoardModel(const BoardModel&) = delete;
  BoardModel& operator=(const BoardModel&) = delete;

  int Index() const { return index_; }  // the board's device index at the driver
  const BoardIdentity& Identity() const { return identity_; }
  std::uint8_t Kind() const { return identity_.kind; }
  std::uint16_t Id(int i) const { return identity_.ids[i & 3]; }
  const BoardGeometry& Geometry() const { return geometry_; }

  // Registers. Numbers at or above kRegisterCount read 0 and ignore writes.
  std::uint16_t ReadRegister(unsigned reg) const;
  void WriteRegister(unsigned reg, std::uint16_t value);  // host side: read-only bits kept
  void SetRegister(unsigned reg, std::uint16_t value);    // board side: every bit
  std::uint16_t ReadOnlyMask(unsigned reg) const;
  void SetReadOnlyMask(unsigned reg, std::uint16_t mask);

  // Memories, in 16-bit words; out-of-range reads answer 0, writes are dropped.
  std::uint16_t ReadRam(std::uint32_t address) const;
  void WriteRam(std::uint32_t address, std::uint16_t value);
  std::uint16_t ReadAltRam(std::uint32_t address) const;
  void WriteAltRam(std::uint32_t address, std::uint16_t value);
  std::uint16_t ReadTester(std::uint32_t address) const;
  void WriteTester(std::uint32_t address, std::uint16_t value);
  std::uint32_t ReadTester32(std::uint32_t address) const;  // word at address low, next high
  // Block access for the board's own units (the protocol tester reads its program and stores
  // its results in one go); words outside the memory read 0 and are not written.
  void ReadTesterBlock(std::uint32_t address, std::uint16_t* words, std::uint32_t count) const;
  // Scattered tester words written in order under one lock, as that many WriteTester calls would.
  struct TesterWrite {
    std::uint32_t address;
    std::uint16_t value;
  };
  void WriteTesterWords(const TesterWrite* writes, std::size_t count);
  void WriteRamBlock(std::uint32_t address, const std::uint16_t* words, std::uint32_t count);

  std::uint32_t ReadBankRegister(unsigned reg) const;
  void WriteBankRegister(unsigned reg, std::uint32_t value);

  // Called on every host write of register 3 (the protocol tester runs its program on 2 and
  // resets on 1). One hook per board; a later call replaces it, an empty one removes it.
  void SetCommandHook(CommandHook hook);
  // Called instead while register 1 says bus-controller mode (bits 15 and 14 clear), when set:
  // in that mode the board runs its active command stack on 2 and stops on 1.
  void SetBusControllerHook(CommandHook hook);

  // Signals the board's interrupt: sets its named event and wakes a blocked interrupt wait.
  void RaiseInterrupt();
  std::string InterruptEventName() const;
  std::uint64_t InterruptCount() const;
  // The driver's wake-up for a blocked interrupt wait; called by RaiseInterrupt.
  void SetInterruptListener(std::function<void()> listener);
  // A system error number with which the older driver refuses every interrupt wait on this
  // board; 0 (the default) lets the waits through.
  void SetInterruptWaitRefusal(std::uint32_t systemError);
  std::uint32_t InterruptWaitRefusal() const;

  // Window tokens for the driver's records (0 for the unused window).
  std::uint32_t WindowToken(Window w) const { return tokens_[static_cast<int>(w)]; }

  // Host accesses seen so far, for tests that count reads (bus-lock mode, flushes).
  std::uint64_t HostReads() const;
  std::uint64_t BankReads(unsigned reg) const;

 private:
  friend class BoardWindow;
  std::uint16_t HostRead16(Window w, std::uint32_t offset);
  void HostWrite16(Window w, std::uint32_t offset, std::uint16_t value);
  // Runs of words at offset, offset + 2, ...: what as many single accesses would do, under one
  // lock where no register (and so no command hook) is reached.
  void HostReadBlock16(Window w, std::uint32_t offset, std::uint16_t* words, std::uint32_t count);
  void HostWriteBlock16(Window w, std::uint32_t offset, const std::uint16_t* words,
                        std::uint32_t count);
  // count reads of one word (a status poll) under one lock: reads change nothing on the board.
  void HostReadRepeated16(Window w, std::uint32_t offset, std::uint16_t* words,
                          std::uint32_t count);
  std::uint16_t HostRead16Locked(Window w, std::uint32_t offset) const;
  void HostWriteMemoryLocked(Window w, std::uint32_t offset, std::uint16_t value);
  bool ReachesRegisters(Window w, std::uint32_t offset) const;
  std::uint16_t* MainRun(Window w, std::uint32_t offset, std::uint32_t count);
  std::uint32_t HostRead32(Window w, std::uint32_t offset);
  void HostWrite32(Window w, std::uint32_t offset, std::uint32_t value);

  // The lock of the board's memories. Held for a few word accesses or one copy and never
  // across a hook, so a waiter spins (yielding) rather than sleeps; a host that polls and reads
  // the board word by word takes it tens of thousands of times a frame run, and a mutex's lock
  // and unlock cost more than the access they guard.
  class MemoryLock {
   public:
    void lock() noexcept {
      while (held_.exchange(true, std::memory_order_acquire)) {
        while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
      }
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> held_{false};
  };

  const int index_;
  const BoardIdentity identity_;
  const BoardGeometry geometry_;
  mutable MemoryLock memoryLock_;
  std::vector<std::uint16_t> registers_;
  std::vector<std::uint16_t> readOnly_;
  std::vector<std::uint16_t> ram_;
  std::vector<std::uint16_t> altRam_;
  std::vector<std::uint16_t> tester_;
  std::vector<std::uint32_t> bank_;
  std::vector<std::uint64_t> bankReads_;
  std::uint64_t hostReads_ = 0;
  std::uint64_t interrupts_ = 0;
  std::atomic<std::uint32_t> waitRefusal_{0};  // read by the driver under its own lock
  CommandHook hook_;
  CommandHook busControllerHook_;
  std::function<void()> interruptListener_;
  std::mutex hookMutex_;
  void* interruptEvent_ = nullptr;
  std::uint32_t tokens_[5] = {};
};

}  // namespace kbench
