// The simulated USB adapter behind the simulated bridge library: it speaks the adapter's packet
// protocol over one of the bench's USB board models. Requests are carried out when the host
// writes them; their replies reach the host's receive queue as a full-speed link would deliver
// them (scaled by the adapter's link percentage; 0 delivers at once). While the adapter's
// update stream runs (register 38: 2 starts it, 3 stops it) every change of its RAM is sent as
// update packets. Fault knobs damage the next replies: dropped, late, with a corrupt header,
// or the whole adapter disconnected.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kbench/BoardModel.h"

namespace kbench {

struct UsbFaults {
  int dropReplies = 0;  // the next n replies are never sent
  int lateReplies = 0;  // the next n replies come lateMs later than they would
  std::uint32_t lateMs = 0;
  int corruptHeaders = 0;      // the next n replies carry a damaged address field
  int dropMessageUpdates = 0;  // the next n message updates of the update stream are lost
  int swapMessageUpdates = 0;  // the next n pairs of message updates leave in reverse order
  bool disconnected = false;
};

class UsbLink {
 public:
  // Status answers of the bridge library (the same numbers the adapter library reads).
  static constexpr std::uint32_t kOk = 0;
  static constexpr std::uint32_t kInvalidHandle = 1;
  static constexpr std::uint32_t kDeviceNotFound = 2;
  static constexpr std::uint32_t kIoError = 4;

  UsbLink(BoardModel& board, std::string serial, std::uint32_t linkPercent);
  ~UsbLink();
  UsbLink(const UsbLink&) = delete;
  UsbLink& operator=(const UsbLink&) = delete;

  const std::string& Serial() const { return serial_; }
  BoardModel& Board() { return board_; }

  // The bridge library's calls.
  std::uint32_t Open();
  std::uint32_t Close();
  bool IsOpen() const;
  std::uint32_t Write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t* written);
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t room, std::uint32_t* got);
  std::uint32_t QueueStatus(std::uint32_t* queued);
  std::uint32_t SetNotification(std::uint32_t mask, void* event);

  // Knobs and what the tests look at.
  void SetFaults(const UsbFaults& faults);
  UsbFaults Faults() const;
  void SetLinkPercent(std::uint32_t percent);
  // Every byte the host wrote since the last clear (at most 1 MiB are kept).
  std::vector<std::uint8_t> Captured() const;
  void ClearCapture();
  bool UpdateStreamRunning() const;
  std::uint64_t RequestsServed() const;
  // How often the link fell idle before the host's next request and for how long in all: what
  // the host's round trips cost beyond the bytes themselves (at link speeds above 0).
  struct IdleTime {
    std::uint64_t gaps = 0;
    std::chrono::microseconds total{0};
  };
  IdleTime LinkIdle() const;
  void ClearLinkIdle();
  // Bytes put straight into the host's receive queue, as the adapter would send them on its
  // own (for tests of the reader's framing).
  void Inject(const std::vector<std::uint8_t>& bytes);

 private:
  using Clock = std::chrono::steady_clock;
  struct Pending {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };

  void Serve(const std::uint8_t* packet, std::uint32_t length);
  void Send(std::vector<std::uint8_t> bytes, bool isReply);
  void DeliverLocked(std::vector<std::uint8_t> bytes);
  void SendRamUpdatesLocked();
  void DeliveryLoop();

  BoardModel& board_;
  const std::string serial_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool open_ = false;
  bool stopping_ = false;
  std::thread delivery_;
  std::uint32_t linkPercent_;
  UsbFaults faults_;
  std::vector<std::uint8_t> fromHost_;  // an incomplete request waits here for its rest
  std::vector<std::uint8_t> captured_;
  std::deque<std::uint8_t> toHost_;
  std::deque<Pending> pending_;
  Clock::time_point linkFree_{};
  void* event_ = nullptr;
  bool streaming_ = false;
  std::vector<std::uint16_t> shadowRam_;
  std::uint64_t served_ = 0;
  IdleTime idle_;
};

// The bench's USB adapters, built over its USB boards on first use and again after the bench
// is rebuilt. Null outside.
UsbLink* UsbLinkOf(int index);
int UsbLinkCount();
// True while some adapter is open (the bench must not be rebuilt then).
bool SimulatedUsbInUse();
// Forgets the links; the bench calls it after building new boards.
void ResetSimulatedUsb();

}  // namespace kbench
