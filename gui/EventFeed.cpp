#include "EventFeed.h"

#include <sys/mman.h>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Cp1251.h"
#include "EventList.h"
#include "EventText.h"

namespace kgui {
namespace {

// Reads a batch's blocks from the front as one stream of bytes.
class ChunkReader {
 public:
  template <typename Chunks>
  explicit ChunkReader(const Chunks& chunks) {
    for (const auto& chunk : chunks) {
      parts_.push_back({chunk.bytes.get(), chunk.used});
      left_ += chunk.used;
    }
  }

  std::size_t Left() const { return left_; }

  // False, reading nothing, when fewer than size bytes are left.
  bool Read(char* to, std::size_t size) {
    if (size > left_) return false;
    left_ -= size;
    while (size > 0) {
      Part& part = parts_[next_];
      const std::size_t n = std::min(size, part.size - at_);
      std::memcpy(to, part.bytes + at_, n);
      to += n;
      size -= n;
      at_ += n;
      if (at_ == part.size) {
        ++next_;
        at_ = 0;
      }
    }
    return true;
  }

 private:
  struct Part {
    const char* bytes;
    std::size_t size;
  };
  std::vector<Part> parts_;
  std::size_t next_ = 0;  // the part being read
  std::size_t at_ = 0;    // read so far of it
  std::size_t left_ = 0;
};

}  // namespace

EventFeed::EventFeed(EventList* list, QObject* parent)
    : QObject(parent),
      list_(list),
      timer_(new QTimer(this)),
      guiThread_(std::this_thread::get_id()) {
  timer_->setSingleShot(true);
  timer_->setInterval(kBatchMs);
  connect(timer_, &QTimer::timeout, this, &EventFeed::Flush);
  // Ready before the first run, so its first lines cost the worker no fresh memory either.
  Restock();
}

void EventFeed::Unmap::operator()(char* bytes) const { munmap(bytes, kChunkBytes); }

EventFeed::Chunk EventFeed::MapChunk() {
  // Every block is filled before the next is begun, so its pages are wanted at once.
  void* pages = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return {};
  return {std::unique_ptr<char, Unmap>(static_cast<char*>(pages)), 0};
}

void EventFeed::Reserve(std::size_t size) {
  const std::size_t room = waiting_.empty() ? 0 : kChunkBytes - waiting_.back().used;
  if (size <= room) return;
  const std::size_t blocks = (size - room + kChunkBytes - 1) / kChunkBytes;
  waiting_.reserve(waiting_.size() + blocks);
  while (spare_.size() < blocks) {
    // The GUI thread has not kept up with the spares (or has not begun yet).
    Chunk chunk = MapChunk();
    if (!chunk.bytes) throw std::bad_alloc();
    spare_.push_back(std::move(chunk));
  }
}

void EventFeed::Put(const char* bytes, std::size_t size) {
  while (size > 0) {
    if (waiting_.empty() || waiting_.back().used == kChunkBytes) {
      waiting_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    Chunk& last = waiting_.back();
    const std::size_t n = std::min(size, kChunkBytes - last.used);
    std::memcpy(last.bytes.get() + last.used, bytes, n);
    last.used += n;
    bytes += n;
    size -= n;
  }
}

void EventFeed::Append(const std::string& line) {
  const bool onGuiThread = std::this_thread::get_id() == guiThread_;
  bool startTimer = false, restock = false;
  {
    std::lock_guard lock(mutex_);
    const std::size_t size = line.size();
    if (!waiting_.empty() && kChunkBytes - waiting_.back().used >= sizeof size + size) {
      // The usual case, the line fits in the last block.
      Chunk& last = waiting_.back();
      std::memcpy(last.bytes.get() + last.used, &size, sizeof size);
      std::memcpy(last.bytes.get() + last.used + sizeof size, line.data(), size);
      last.used += sizeof size + size;
    } else {
      Reserve(sizeof size + size);
      Put(reinterpret_cast<const char*>(&size), sizeof size);
      Put(line.data(), size);
    }
    if (!onGuiThread) {
      if (!scheduled_) scheduled_ = startTimer = true;
      if (spare_.size() < kRestockBelow && !restockDue_) restockDue_ = restock = true;
    }
  }
  if (onGuiThread) {
    Flush();
    return;
  }
  // Both are dropped with this object if it goes first; the lines then go with it.
  if (startTimer) QMetaObject::invokeMethod(this, &EventFeed::StartTimer, Qt::QueuedConnection);
  if (restock) QMetaObject::invokeMethod(this, &EventFeed::Restock, Qt::QueuedConnection);
}

void EventFeed::StartTimer() {
  if (!timer_->isActive()) timer_->start();
}

void EventFeed::Restock() {
  {
    std::lock_guard lock(mutex_);
    restockDue_ = false;
  }
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (spare_.size() >= kSpareChunks) return;
    }
    // Mapped outside the lock, so the worker goes on writing meanwhile.
    Chunk chunk = MapChunk();
    if (!chunk.bytes) return;  // the worker maps its own then and reports what fails
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(chunk));
  }
}

void EventFeed::Flush() {
  {
    std::lock_guard lock(mutex_);
    std::swap(waiting_, taken_);
    // With the taking, or a line could come between and wait for a timer nobody starts.
    scheduled_ = false;
  }
  timer_->stop();
  if (taken_.empty()) return;
  std::vector<QString> rows;
  ChunkReader reader(taken_);
  std::size_t size = 0;
  while (reader.Read(reinterpret_cast<char*>(&size), sizeof size) && size <= reader.Left()) {
    std::string line(size, '\0');
    reader.Read(line.data(), size);
    for (const std::string& row : WrapEventText(std::move(line))) rows.push_back(ToQt(row));
  }
  {
    std::lock_guard lock(mutex_);
    for (Chunk& chunk : taken_) {
      if (spare_.size() >= kSpareChunks) break;
      chunk.used = 0;
      spare_.push_back(std::move(chunk));
    }
  }
  taken_.clear();
  list_->AddRows(rows);
  list_->ScrollToBottom();
}

}  // namespace kgui
