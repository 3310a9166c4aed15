#include "EventFeed.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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
      parts_.push_back({chunk->bytes, chunk->used});
      left_ += chunk->used;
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
}

void EventFeed::Put(const char* bytes, std::size_t size) {
  while (size > 0) {
    if (waiting_.empty() || waiting_.back()->used == kChunkBytes) {
      if (spare_.empty()) {
        // Left uninitialised: every byte read is written first.
        waiting_.push_back(std::make_unique_for_overwrite<Chunk>());
        waiting_.back()->used = 0;
      } else {
        waiting_.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
    }
    Chunk& last = *waiting_.back();
    const std::size_t n = std::min(size, kChunkBytes - last.used);
    std::memcpy(last.bytes + last.used, bytes, n);
    last.used += n;
    bytes += n;
    size -= n;
  }
}

void EventFeed::Append(const std::string& line) {
  const bool onGuiThread = std::this_thread::get_id() == guiThread_;
  bool startTimer = false;
  {
    std::lock_guard lock(mutex_);
    const std::size_t size = line.size();
    Put(reinterpret_cast<const char*>(&size), sizeof size);
    Put(line.data(), size);
    if (!onGuiThread && !scheduled_) scheduled_ = startTimer = true;
  }
  if (onGuiThread) {
    Flush();
  } else if (startTimer) {
    // Dropped with this object if it goes first; the lines then go with it.
    QMetaObject::invokeMethod(this, &EventFeed::StartTimer, Qt::QueuedConnection);
  }
}

void EventFeed::StartTimer() {
  if (!timer_->isActive()) timer_->start();
}

void EventFeed::Flush() {
  {
    std::lock_guard lock(mutex_);
    std::swap(waiting_, taken_);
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
    for (std::unique_ptr<Chunk>& chunk : taken_) {
      if (spare_.size() == kSpareChunks) break;
      chunk->used = 0;
      spare_.push_back(std::move(chunk));
    }
  }
  taken_.clear();
  list_->AddRows(rows);
  list_->ScrollToBottom();
}

}  // namespace kgui
