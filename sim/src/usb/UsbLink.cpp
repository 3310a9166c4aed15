#include "kbench/UsbLink.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include <pthread.h>
#include <sched.h>

#include "MessageUpdates.h"
#include "kbench/Bench.h"
#include "kplatform/NamedEvent.h"
#include "kshared/BoardRegisters.h"

namespace kbench {

namespace {

constexpr std::uint8_t kSync = 0xA5;
constexpr std::uint8_t kRead = 0x00;
constexpr std::uint8_t kWrite = 0x80;
constexpr std::uint8_t kUpdate = 0x40;
constexpr std::uint8_t kUpdateBatchStart = 0xC0;
constexpr std::uint32_t kRamBase = 0x1000;
constexpr std::uint32_t kRamEnd = 0x2000;
constexpr unsigned kStreamControl = 38;
constexpr std::uint32_t kMaxWords = 62;
constexpr std::size_t kCaptureLimit = 1u << 20;
// About a megabyte a second: what a full-speed bridge carries in practice, one microsecond a byte.
constexpr double kByteMicroseconds = 1.0;
// While the update stream runs the adapter looks for RAM changes of its own this often.
constexpr auto kStreamScan = std::chrono::milliseconds(5);
constexpr auto kTimerSlack = std::chrono::microseconds(200);

// A host request is four bytes, a write request with its words behind them.
std::uint32_t RequestLength(std::uint8_t byte1) {
  return (byte1 & 0xC0) == kWrite ? 4u + 2u * (byte1 & 0x3Fu) : 4u;
}

void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t w) {
  bytes.push_back(static_cast<std::uint8_t>(w));
  bytes.push_back(static_cast<std::uint8_t>(w >> 8));
}

}  // namespace

UsbLink::UsbLink(BoardModel& board, std::string serial, std::uint32_t linkPercent)
    : board_(board), serial_(std::move(serial)), linkPercent_(linkPercent) {}

UsbLink::~UsbLink() { Close(); }

std::uint32_t UsbLink::Open() {
  std::lock_guard lock(mutex_);
  if (faults_.disconnected) return kDeviceNotFound;
  if (open_) return kDeviceNotFound;  // one opener at a time, as the bridge allows
  open_ = true;
  stopping_ = false;
  fromHost_.clear();
  toHost_.clear();
  pending_.clear();
  linkFree_ = Clock::now();
  delivery_ = std::thread([this] { DeliveryLoop(); });
  // The adapter's clock is its own: a reply is due when the link has carried it, however busy
  // the host is. Where the system allows, the delivery runs ahead of ordinary threads.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_setschedparam(delivery_.native_handle(), SCHED_FIFO, &param);
  return kOk;
}

std::uint32_t UsbLink::Close() {
  std::thread delivery;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return kInvalidHandle;
    open_ = false;
    stopping_ = true;
    event_ = nullptr;
    delivery = std::move(delivery_);
  }
  wake_.notify_all();
  if (delivery.joinable()) delivery.join();
  std::lock_guard lock(mutex_);
  toHost_.clear();
  pending_.clear();
  return kOk;
}

bool UsbLink::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::uint32_t UsbLink::Write(const std::uint8_t* bytes, std::uint32_t length,
                             std::uint32_t* written) {
  std::lock_guard lock(mutex_);
  if (written) *written = 0;
  if (!open_) return kInvalidHandle;
  if (faults_.disconnected) return kIoError;
  const std::size_t keep = std::min<std::size_t>(length, kCaptureLimit - captured_.size());
  captured_.insert(captured_.end(), bytes, bytes + keep);
  fromHost_.insert(fromHost_.end(), bytes, bytes + length);
  std::size_t pos = 0;
  for (;;) {
    while (pos < fromHost_.size() && fromHost_[pos] != kSync) ++pos;
    if (fromHost_.size() - pos < 2) break;
    const std::uint32_t n = RequestLength(fromHost_[pos + 1]);
    if (fromHost_.size() - pos < n) break;
    Serve(fromHost_.data() + pos, n);
    pos += n;
  }
  fromHost_.erase(fromHost_.begin(), fromHost_.begin() + static_cast<std::ptrdiff_t>(pos));
  if (written) *written = length;
  return kOk;
}

void UsbLink::Serve(const std::uint8_t* packet, std::uint32_t length) {
  const std::uint8_t kind = packet[1] & 0xC0;
  const std::uint32_t n = packet[1] & 0x3Fu;
  const std::uint32_t address = packet[2] | (packet[3] << 8);
  std::vector<std::uint8_t> reply(packet, packet + 4);
  ++served_;
  if (kind == kRead) {
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t a = address + k;
      std::uint16_t w = 0;
      if (a < kRamBase)
        w = board_.ReadRegister(a & 0xFFu);
      else if (a < kRamEnd)
        w = board_.ReadRam(a - kRamBase);
      PutWord(reply, w);
    }
  } else if (kind == kWrite && length >= 4 + 2 * n) {
    bool ram = false;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t a = address + k;
      const auto w = static_cast<std::uint16_t>(packet[4 + 2 * k] | (packet[5 + 2 * k] << 8));
      if (a < kRamBase) {
        board_.WriteRegister(a & 0xFFu, w);
        if ((a & 0xFFu) == kStreamControl && (w == 2 || w == 3)) {
          const bool start = w == 2 && !streaming_;
          streaming_ = w == 2;
          if (start) {
            shadowRam_.resize(board_.Geometry().ramWords);
            for (std::uint32_t r = 0; r < shadowRam_.size(); ++r) shadowRam_[r] = board_.ReadRam(r);
            wake_.notify_all();  // the delivery thread starts looking for changes
          }
        }
      } else if (a < kRamEnd) {
        board_.WriteRam(a - kRamBase, w);
        ram = true;
      }
    }
    Send(std::move(reply), true);
    if (ram && streaming_) SendRamUpdatesLocked();
    return;
  } else {
    return;  // the adapter does not answer packets that are no request
  }
  Send(std::move(reply), true);
}

void UsbLink::Send(std::vector<std::uint8_t> bytes, bool isReply) {
  if (faults_.disconnected) return;
  auto delay = std::chrono::microseconds(0);
  if (isReply) {
    if (faults_.dropReplies > 0) {
      --faults_.dropReplies;
      return;
    }
    if (faults_.corruptHeaders > 0) {
      --faults_.corruptHeaders;
      bytes[2] ^= 0x5A;
      bytes[3] ^= 0xC3;
    }
    if (faults_.lateReplies > 0) {
      --faults_.lateReplies;
      delay = std::chrono::milliseconds(faults_.lateMs);
    }
  }
  const auto now = Clock::now();
  if (isReply && linkPercent_ > 0 && now > linkFree_ && pending_.empty()) {
    ++idle_.gaps;
    idle_.total += std::chrono::duration_cast<std::chrono::microseconds>(now - linkFree_);
  }
  const auto transfer = std::chrono::microseconds(static_cast<std::int64_t>(
      static_cast<double>(bytes.size()) * kByteMicroseconds * linkPercent_ / 100.0));
  // Bytes follow each other on the link; a late reply is held back on its own and the replies
  // after it pass it.
  linkFree_ = std::max(now, linkFree_) + transfer;
  const Clock::time_point due = linkFree_ + delay;
  if (due <= now && pending_.empty()) {
    DeliverLocked(std::move(bytes));
    return;
  }
  auto at = pending_.end();
  while (at != pending_.begin() && std::prev(at)->due > due) --at;
  pending_.insert(at, Pending{due, std::move(bytes)});
  wake_.notify_all();
}

void UsbLink::DeliverLocked(std::vector<std::uint8_t> bytes) {
  toHost_.insert(toHost_.end(), bytes.begin(), bytes.end());
  if (event_) platform::SetEvent(event_);
}

void UsbLink::SendRamUpdatesLocked() {
  bool first = true;
  const auto size = static_cast<std::uint32_t>(shadowRam_.size());
  // The stack entries the board completed go first, one message update each; the words they
  // carry are known to the host from then on. The RAM updates bring whatever else changed.
  std::uint32_t pointerWord = 0;
  std::uint16_t pointer = 0;
  const std::uint32_t heardWord = (board_.ReadRegister(kshared::board_register::kConfiguration) &
                                   kshared::board_register::kAreaB)
                                      ? 0x104
                                      : 0x100;
  const std::uint16_t heard = heardWord < size ? shadowRam_[heardWord] : 0;
  std::vector<usb::MessageUpdate> updates =
      usb::MessageUpdatesSince(board_, heard, &pointerWord, &pointer);
  if (pointerWord < size) shadowRam_[pointerWord] = pointer;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    if (faults_.swapMessageUpdates > 0 && i + 1 < updates.size()) {
      --faults_.swapMessageUpdates;
      std::swap(updates[i], updates[i + 1]);
      ++i;
    }
  }
  for (usb::MessageUpdate& u : updates) {
    for (const auto& [a, w] : u.carried) {
      if (a < size) shadowRam_[a] = w;
    }
    if (faults_.dropMessageUpdates > 0) {
      --faults_.dropMessageUpdates;
      continue;
    }
    if (first) u.bytes[1] |= kUpdateBatchStart;
    first = false;
    Send(std::move(u.bytes), false);
  }
  for (std::uint32_t a = 0; a < size;) {
    if (a == pointerWord || board_.ReadRam(a) == shadowRam_[a]) {
      ++a;
      continue;
    }
    std::vector<std::uint8_t> packet = {kSync, 0, 0, 0};
    std::uint32_t n = 0;
    const std::uint32_t start = a;
    while (a < size && n < kMaxWords) {
      const std::uint16_t w = board_.ReadRam(a);
      if (a == pointerWord || w == shadowRam_[a]) break;
      shadowRam_[a] = w;
      PutWord(packet, w);
      ++a;
      ++n;
    }
    packet[1] = static_cast<std::uint8_t>((first ? kUpdateBatchStart : kUpdate) | n);
    packet[2] = static_cast<std::uint8_t>(kRamBase + start);
    packet[3] = static_cast<std::uint8_t>((kRamBase + start) >> 8);
    first = false;
    Send(std::move(packet), false);
  }
}

void UsbLink::DeliveryLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!pending_.empty()) {
      const Clock::time_point due = pending_.front().due;
      if (due - Clock::now() > kTimerSlack) {
        wake_.wait_until(lock, due - kTimerSlack);
      } else {
        // The last stretch is waited out on the clock: a timed wait overshoots by about as much
        // as a reply takes on the link, which would slow the simulated link down.
        lock.unlock();
        while (Clock::now() < due) std::this_thread::yield();
        lock.lock();
      }
    } else if (streaming_) {
      wake_.wait_for(lock, kStreamScan);
    } else {
      wake_.wait(lock);
    }
    if (stopping_) break;
    const auto now = Clock::now();
    bool arrived = false;
    while (!pending_.empty() && pending_.front().due <= now) {
      toHost_.insert(toHost_.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
      pending_.pop_front();
      arrived = true;
    }
    // The host is woken with the lock left: its reader takes the same lock at once to look at
    // the queue, and would otherwise have to be woken a second time when it is released.
    if (void* event = event_; arrived && event) {
      lock.unlock();
      platform::SetEvent(event);
      lock.lock();
      if (stopping_) break;
    }
    if (streaming_ && !faults_.disconnected) SendRamUpdatesLocked();
  }
}

std::uint32_t UsbLink::Read(std::uint8_t* buffer, std::uint32_t room, std::uint32_t* got) {
  std::lock_guard lock(mutex_);
  if (got) *got = 0;
  if (!open_) return kInvalidHandle;
  if (faults_.disconnected) return kIoError;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(room, toHost_.size()));
  std::copy_n(toHost_.begin(), n, buffer);
  toHost_.erase(toHost_.begin(), toHost_.begin() + n);
  if (got) *got = n;
  return kOk;
}

std::uint32_t UsbLink::QueueStatus(std::uint32_t* queued) {
  std::lock_guard lock(mutex_);
  if (queued) *queued = 0;
  if (!open_) return kInvalidHandle;
  if (faults_.disconnected) return kIoError;
  if (queued) *queued = static_cast<std::uint32_t>(toHost_.size());
  return kOk;
}

std::uint32_t UsbLink::SetNotification(std::uint32_t mask, void* event) {
  std::lock_guard lock(mutex_);
  if (!open_) return kInvalidHandle;
  event_ = (mask & 1) ? event : nullptr;
  if (event_ && !toHost_.empty()) platform::SetEvent(event_);
  return kOk;
}

void UsbLink::SetFaults(const UsbFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // A disconnected adapter loses whatever was still on its way.
  if (faults_.disconnected) pending_.clear();
}

UsbFaults UsbLink::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void UsbLink::SetLinkPercent(std::uint32_t percent) {
  std::lock_guard lock(mutex_);
  linkPercent_ = percent;
}

std::vector<std::uint8_t> UsbLink::Captured() const {
  std::lock_guard lock(mutex_);
  return captured_;
}

void UsbLink::ClearCapture() {
  std::lock_guard lock(mutex_);
  captured_.clear();
}

bool UsbLink::UpdateStreamRunning() const {
  std::lock_guard lock(mutex_);
  return streaming_;
}

UsbLink::IdleTime UsbLink::LinkIdle() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void UsbLink::ClearLinkIdle() {
  std::lock_guard lock(mutex_);
  idle_ = IdleTime{};
}

std::uint64_t UsbLink::RequestsServed() const {
  std::lock_guard lock(mutex_);
  return served_;
}

void UsbLink::Inject(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  pending_.push_back(Pending{std::max(Clock::now(), linkFree_), bytes});
  wake_.notify_all();
}

namespace {

struct Links {
  std::mutex mutex;
  bool built = false;
  std::vector<std::unique_ptr<UsbLink>> links;
};

// Never destroyed: the adapter library may close its adapters from static destructors.
Links& TheLinks() {
  static Links& links = *new Links;
  return links;
}

void EnsureLinks(Links& l) {
  if (l.built) return;
  Bench& bench = Bench::Instance();
  bench.EnsureBuilt();
  for (int i = 0; i < bench.UsbAdapterCount(); ++i) {
    const UsbAdapterConfig* c = bench.UsbConfig(i);
    l.links.push_back(std::make_unique<UsbLink>(*bench.UsbBoard(i), c->serial, c->linkPercent));
  }
  l.built = true;
}

}  // namespace

UsbLink* UsbLinkOf(int index) {
  Links& l = TheLinks();
  std::lock_guard lock(l.mutex);
  EnsureLinks(l);
  return index >= 0 && index < static_cast<int>(l.links.size()) ? l.links[index].get() : nullptr;
}

int UsbLinkCount() {
  Links& l = TheLinks();
  std::lock_guard lock(l.mutex);
  EnsureLinks(l);
  return static_cast<int>(l.links.size());
}

bool SimulatedUsbInUse() {
  Links& l = TheLinks();
  std::lock_guard lock(l.mutex);
  for (const auto& link : l.links) {
    if (link->IsOpen()) return true;
  }
  return false;
}

void ResetSimulatedUsb() {
  Links& l = TheLinks();
  std::lock_guard lock(l.mutex);
  l.links.clear();
  l.built = false;
}

}  // namespace kbench
