/*
 * Turns the control codes of its sessions into opener bookkeeping, device records and interrupt
 * waits over the boards of the Bench. Opening either device file makes a Session, whose Control
 * call picks the action by code and works on the one shared Driver; the Driver's mutex guards the
 * state per board and its condition variable carries the wakeups. A board reports interrupts
 * through a listener set when it is opened, which latches a flag that a waiting session uses up. A
 * session must hold a board before it can wait on it, and closing the session gives up its boards
 * and ends its wait.
 */
#include "driver/SimDriver.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "kbench/Bench.h"
#include "kplatform/LastError.h"
#include "kplatform/MemoryWindow.h"

namespace kbench {

namespace {

// Windows error numbers, handed back unchanged as the result of a control call, so the values
// matter to callers and not just the names.
constexpr std::uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr std::uint32_t ERROR_OPERATION_ABORTED = 995;
constexpr std::uint32_t ERROR_CANCELLED = 1223;

// Low byte first, written byte by byte, so the buffer needs no alignment and the host's byte order
// does not matter: 0x1234 is stored as 34 12.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The top byte is widened to unsigned before the shift, because shifting a value of 0x80 or more
// by 24 would not fit a signed int.
std::uint32_t Get32(const void* in) {
  const auto* p = static_cast<const std::uint8_t*>(in);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class Session;

// Opener state of one board over all sessions.
struct BoardState {
  // Compared by address to tell whether the caller is the holder. Session::Close clears it before
  // the session's memory goes away.
  const Session* exclusive = nullptr;
  std::set<const Session*> shared;
  // A latch, not a count: interrupts that arrive before the next wait merge into one, and that
  // wait returns at once.
  bool interruptPending = false;
  // Counts the switch-offs. A wait compares it with the value it started from, so no flag has to
  // be reset after the sleepers have seen it.
  std::uint64_t interruptOffGeneration = 0;
};

class Driver {
 public:
  // Never destroyed: like a kernel driver it outlives the program, whose own teardown may still
  // close handles that reach it.
  static Driver& Instance() {
    static Driver& driver = *new Driver;
    return driver;
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::map<int, BoardState> states;
  std::uint64_t closeGeneration = 0;
  std::uint32_t tableToken = 0;

  // Makes an empty state the first time a board is named. It takes no lock itself, so the mutex
  // must already be held.
  BoardState& State(int index) { return states[index]; }

  // Openers the driver reports: this bench's sessions plus the other programs of the bench file.
  std::uint32_t Openers(int index) {
    // With 2 foreign openers, a board held elsewhere, one exclusive session and one shared session
    // here, the answer is 2 + 1 + 1 + 1 = 5.
    const BoardConfig* config = Bench::Instance().Config(index);
    std::uint32_t n = config ? config->foreignOpeners + (config->heldElsewhere ? 1 : 0) : 0;
    const BoardState& s = State(index);
    return n + (s.exclusive ? 1 : 0) + static_cast<std::uint32_t>(s.shared.size());
  }

  // Builds one device record from scratch, with the mutex held because it counts openers. An index
  // without a board leaves the record all zero.
  void FillRecord(int index, std::uint8_t* record, bool withWindows) {
    std::memset(record, 0, driver::kRecordBytes);
    BoardModel* board = Bench::Instance().Board(index);
    if (!board) return;
    const BoardIdentity& id = board->Identity();
    for (int i = 0; i < 4; ++i) Put16(record + driver::kOffIds + 2 * i, id.ids[i]);
    Put32(record + driver::kOffDriverWord, id.driverWord);
    Put32(record + driver::kOffOpeners, Openers(index));
    Put32(record + driver::kOffBoardKind, id.kind);
    Put16(record + driver::kOffResourceCount, driver::kMaxResources);
    for (std::uint32_t w = 0; w < driver::kMaxResources; ++w) {
      // Bus addresses and sizes of the five resources, as a PCI scan would list them.
      Put32(record + driver::kOffResourceA + 4 * w,
            0xE0000000u + static_cast<std::uint32_t>(index) * 0x01000000u + w * 0x00200000u);
      // The shared table of the older driver carries the window tokens. The NT list leaves them
      // zero, since an NT program receives them from its open call.
      if (withWindows) {
        Put32(record + driver::kOffMapped + 4 * w, board->WindowToken(static_cast<Window>(w)));
      }
      Put32(record + driver::kOffResourceC + 4 * w, 0x00200000u);
    }
  }

  // The cap keeps the records within the fixed size of both the NT list buffer and the older
  // table. Boards past it cannot be opened either, because ValidIndex uses the same count.
  int ListedCount() {
    const int n = Bench::Instance().BoardCount();
    return n > static_cast<int>(driver::kMaxListedDevices)
               ? static_cast<int>(driver::kMaxListedDevices)
               : n;
  }

  bool ValidIndex(std::uint32_t index) { return index < static_cast<std::uint32_t>(ListedCount()); }

  // Goes through every board, since one session may hold several, some exclusively and some
  // shared.
  void Release(const Session* session) {
    for (auto& [index, s] : states) {
      if (s.exclusive == session) s.exclusive = nullptr;
      s.shared.erase(session);
    }
  }

  // Looks at this bench's sessions alone. Openers that come from the board configuration have no
  // entry in the states and do not count here.
  bool InUse() {
    for (const auto& [index, s] : states) {
      if (s.exclusive || !s.shared.empty()) return true;
    }
    return false;
  }
};

// The older driver's device table, readable by every program at the address it answers.
class TableWindow : public platform::WindowTarget {
 public:
  std::uint16_t Read16(std::uint32_t offset) override {
    std::uint8_t bytes[2] = {Byte(offset), Byte(offset + 1)};
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  void Write16(std::uint32_t, std::uint16_t) override {}  // read-only to programs
  std::uint8_t Read8(std::uint32_t offset) override { return Byte(offset); }

 private:
  // Computes the byte at the moment it is read, so the table follows opener counts without being
  // rewritten. Bytes 0 to 3 hold the board count, then the records follow: offset 4 + kRecordBytes
  // is byte 0 of record 1. Offsets past the last listed board read as 0.
  std::uint8_t Byte(std::uint32_t offset) {
    Driver& d = Driver::Instance();
    std::lock_guard lock(d.mutex);
    const int count = d.ListedCount();
    if (offset < 4) {
      return offset == 0   ? static_cast<std::uint8_t>(count)
             : offset == 1 ? static_cast<std::uint8_t>(count >> 8)
                           : 0;
    }
    const std::uint32_t index = (offset - 4) / driver::kRecordBytes;
    if (index >= static_cast<std::uint32_t>(count)) return 0;
    std::uint8_t record[driver::kRecordBytes];
    d.FillRecord(static_cast<int>(index), record, true);
    return record[(offset - 4) % driver::kRecordBytes];
  }
};

class Session : public platform::DeviceSession {
 public:
  explicit Session(bool nt) : nt_(nt) {}
  ~Session() override { Close(); }

  // May be called more than once: the destructor calls it again and the closed_ test makes that a
  // no-op. The wakeup lets a wait blocked in this session see closed_ and return
  // ERROR_OPERATION_ABORTED.
  void Close() override {
    Driver& d = Driver::Instance();
    {
      std::lock_guard lock(d.mutex);
      if (closed_) return;
      closed_ = true;
      d.Release(this);
      ++d.closeGeneration;
    }
    d.wake.notify_all();
  }

  // Runs under the driver's mutex from the closed_ test on, so a session cannot close halfway
  // through a request. WaitInterrupt is the exception, as it gives the mutex up while it sleeps.
  // The byte count starts at 0, so failing calls report no output.
  std::uint32_t Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                        std::uint32_t outSize, std::uint32_t* returned) override {
    *returned = 0;
    Driver& d = Driver::Instance();
    std::unique_lock lock(d.mutex);
    if (closed_) return platform::ERROR_INVALID_HANDLE;
    switch (code) {
      case driver::kIoctlDeviceList: {
        if (nt_) {
          if (outSize < driver::kDeviceListBytes) return ERROR_INSUFFICIENT_BUFFER;
          auto* p = static_cast<std::uint8_t*>(out);
          std::memset(p, 0, driver::kDeviceListBytes);
          const int count = d.ListedCount();
          // Same layout as the older table: the count in the first bytes, records from byte 4.
          // Slots after the last board stay zero from the memset.
          Put16(p, static_cast<std::uint16_t>(count));
          for (int i = 0; i < count; ++i) d.FillRecord(i, p + 4 + i * driver::kRecordBytes, false);
          *returned = driver::kDeviceListBytes;
          return 0;
        }
        if (outSize < 4) return ERROR_INSUFFICIENT_BUFFER;
        // The table is mapped at the first request and its token kept in the Driver, so later
        // callers in other sessions get the same one.
        if (!d.tableToken) {
          d.tableToken = platform::MapWindow(std::make_shared<TableWindow>(),
                                             4 + driver::kMaxListedDevices * driver::kRecordBytes);
        }
        Put32(static_cast<std::uint8_t*>(out), d.tableToken);
        *returned = 4;
        return 0;
      }
      case driver::kIoctlOpenerCount: {
        if (!nt_) return ERROR_INVALID_FUNCTION;
        if (inSize < 4 || outSize < 4) return platform::ERROR_INVALID_PARAMETER;
        const std::uint32_t index = Get32(in);
        if (!d.ValidIndex(index)) return platform::ERROR_INVALID_PARAMETER;
        Put32(static_cast<std::uint8_t*>(out), d.Openers(static_cast<int>(index)));
        *returned = 4;
        return 0;
      }
      case driver::kIoctlOpen: return Open(d, in, inSize, out, outSize, returned);
      case driver::kIoctlClose: {
        if (inSize < 4) return platform::ERROR_INVALID_PARAMETER;
        const std::uint32_t index = Get32(in);
        if (!d.ValidIndex(index)) return platform::ERROR_INVALID_PARAMETER;
        BoardState& s = d.State(static_cast<int>(index));
        // Open refuses a second open by the same session, so it holds the board in one way at most
        // and one of the two branches suffices. Closing a board it does not hold is an error.
        if (s.exclusive == this)
          s.exclusive = nullptr;
        else if (!s.shared.erase(this))
          return platform::ERROR_INVALID_PARAMETER;
        return 0;
      }
      case driver::kIoctlWaitInterrupt:
        if (nt_) return ERROR_INVALID_FUNCTION;
        return WaitInterrupt(d, lock, in, inSize);
      case driver::kIoctlInterruptOff: {
        if (nt_) return ERROR_INVALID_FUNCTION;
        if (inSize < 4) return platform::ERROR_INVALID_PARAMETER;
        const std::uint32_t index = Get32(in);
        if (!d.ValidIndex(index)) return platform::ERROR_INVALID_PARAMETER;
        BoardState& s = d.State(static_cast<int>(index));
        // Drops an interrupt nobody has fetched, then moves the generation on so that a sleeping
        // wait ends with ERROR_CANCELLED. The mutex is released before the wakeup so the sleeper
        // can take it straight away.
        s.interruptPending = false;
        ++s.interruptOffGeneration;
        lock.unlock();
        d.wake.notify_all();
        return 0;
      }
      default: return ERROR_INVALID_FUNCTION;
    }
  }

 private:
  std::uint32_t Open(Driver& d, const void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize, std::uint32_t* returned) {
    if (inSize < 4) return platform::ERROR_INVALID_PARAMETER;
    const std::uint32_t word = Get32(in);
    const bool shared = nt_ && (word & driver::kSharedOpenerBit);
    const std::uint32_t index = nt_ ? (word & ~driver::kSharedOpenerBit) : word;
    if (!d.ValidIndex(index)) return platform::ERROR_INVALID_PARAMETER;
    // Checked before any opener is recorded; otherwise a caller with a short buffer would be told
    // of a failure and still hold the board.
    if (nt_ && outSize < 20) return ERROR_INSUFFICIENT_BUFFER;
    BoardState& s = d.State(static_cast<int>(index));
    const BoardConfig* config = Bench::Instance().Config(static_cast<int>(index));
    const bool heldElsewhere = config && config->heldElsewhere;
    if (s.exclusive == this || s.shared.count(this)) return platform::ERROR_BUSY;
    // Exclusive holders, here or elsewhere, stop another exclusive open only. A shared open goes
    // through beside them, and shared openers do not stop an exclusive one.
    if (!shared && (heldElsewhere || s.exclusive)) return platform::ERROR_BUSY;
    if (shared)
      s.shared.insert(this);
    else
      s.exclusive = this;
    BoardModel* board = Bench::Instance().Board(static_cast<int>(index));
    if (board) {
      // The board tells its interrupts to the driver, which wakes a blocked wait.
      const int i = static_cast<int>(index);
      // Captures the index and no session, so the listener stays usable after the opener has gone.
      // It locks the driver's mutex, which is not recursive: a board that raised an interrupt from
      // a call made under that mutex would deadlock.
      board->SetInterruptListener([i] {
        Driver& drv = Driver::Instance();
        {
          std::lock_guard l(drv.mutex);
          drv.State(i).interruptPending = true;
        }
        drv.wake.notify_all();
      });
    }
    if (nt_) {
      auto* p = static_cast<std::uint8_t*>(out);
      for (int w = 0; w < 5; ++w) {
        Put32(p + 4 * w, board ? board->WindowToken(static_cast<Window>(w)) : 0);
      }
      *returned = 20;
    }
    return 0;
  }

  // Blocks the caller until the board interrupts, the interrupt is switched off or the session
  // closes. Only the exclusive holder may wait, and a nonzero refusal from the board is returned
  // instead of sleeping.
  std::uint32_t WaitInterrupt(Driver& d, std::unique_lock<std::mutex>& lock, const void* in,
                              std::uint32_t inSize) {
    if (inSize < 4) return platform::ERROR_INVALID_PARAMETER;
    const std::uint32_t index = Get32(in);
    if (!d.ValidIndex(index)) return platform::ERROR_INVALID_PARAMETER;
    BoardState& s = d.State(static_cast<int>(index));
    if (s.exclusive != this) return platform::ERROR_ACCESS_DENIED;
    if (BoardModel* board = Bench::Instance().Board(static_cast<int>(index))) {
      if (const std::uint32_t refusal = board->InterruptWaitRefusal()) return refusal;
    }
    const std::uint64_t offGeneration = s.interruptOffGeneration;
    d.wake.wait(lock, [&] {
      return closed_ || s.interruptPending || s.interruptOffGeneration != offGeneration;
    });
    // The order ranks the causes: closing beats a switch-off, which beats an interrupt. An
    // interrupt that arrives together with a switch-off stays pending for the next wait, because
    // the flag is cleared only on the success path.
    if (closed_) return ERROR_OPERATION_ABORTED;
    if (s.interruptOffGeneration != offGeneration) return ERROR_CANCELLED;
    s.interruptPending = false;
    return 0;
  }

  const bool nt_;
  bool closed_ = false;
};

class DriverEntry : public platform::DeviceDriver {
 public:
  explicit DriverEntry(bool nt) : nt_(nt) {}
  std::shared_ptr<platform::DeviceSession> Open(const std::string&, std::uint32_t access,
                                                std::uint32_t* error) override {
    // Both rights are required together; asking for GENERIC_READ alone is denied.
    if ((access & (platform::GENERIC_READ | platform::GENERIC_WRITE)) !=
        (platform::GENERIC_READ | platform::GENERIC_WRITE)) {
      *error = platform::ERROR_ACCESS_DENIED;
      return nullptr;
    }
    // The boards must exist before a session can list or open them.
    Bench::Instance().EnsureBuilt();
    return std::make_shared<Session>(nt_);
  }

 private:
  const bool nt_;
};

}  // namespace

void RegisterSimulatedDriver() {
  // The two entries differ in the flag alone, which each Session copies and which decides the
  // codes and layouts it accepts.
  platform::RegisterDeviceDriver(driver::kNtDeviceFile, std::make_shared<DriverEntry>(true));
  platform::RegisterDeviceDriver(driver::kOlderDeviceFile, std::make_shared<DriverEntry>(false));
}

bool SimulatedDriverInUse() {
  Driver& d = Driver::Instance();
  std::lock_guard lock(d.mutex);
  return d.InUse();
}

void ResetSimulatedDriver() {
  Driver& d = Driver::Instance();
  {
    std::lock_guard lock(d.mutex);
    // Sessions stay open but no longer hold a board, so they must open it again before using it.
    // The table token is kept, and with it the address older programs already have.
    d.states.clear();
  }
  d.wake.notify_all();
}

}  // namespace kbench
