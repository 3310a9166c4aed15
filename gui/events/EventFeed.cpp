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

std::atomic<std::uint64_t> gFeeds{0};

// The calling thread's stream (an EventFeed::Stream) and the feed it belongs to, as plain
// values, so a line finds them without the guard of a thread-local object.
thread_local std::uint64_t tFeed = 0;
thread_local void* tStream = nullptr;

}  // namespace

// One thread's lines: its writer appends at the end, the GUI thread reads from the front. The
// bytes up to written are whole lines, which the writer no longer touches.
struct EventFeed::Stream {
  struct Node {
    explicit Node(Block block) : bytes(std::move(block)) {}
    Block bytes;
    // Set by the writer before written covers a byte of the next block.
    std::atomic<Node*> next{nullptr};
  };

  explicit Stream(Block first) : head(new Node(std::move(first))), tail(head) {}
  ~Stream() {
    while (head) delete std::exchange(head, head->next.load(std::memory_order_relaxed));
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Writer: size bytes at the end, in room made before.
  void Put(const char* bytes, std::size_t size) {
    while (size > 0) {
      if (tailUsed == kChunkBytes) {
        tail = tail->next.load(std::memory_order_relaxed);
        tailUsed = 0;
      }
      const std::size_t n = std::min(size, kChunkBytes - tailUsed);
      std::memcpy(tail->bytes.get() + tailUsed, bytes, n);
      tailUsed += n;
      bytes += n;
      size -= n;
    }
  }

  // GUI thread: size bytes from the front; the blocks read past go to freed.
  void Get(char* to, std::size_t size, std::vector<Block>* freed) {
    read += size;
    while (size > 0) {
      if (headAt == kChunkBytes) {
        Node* next = head->next.load(std::memory_order_relaxed);
        freed->push_back(std::move(head->bytes));
        delete std::exchange(head, next);
        headAt = 0;
      }
      const std::size_t n = std::min(size, kChunkBytes - headAt);
      std::memcpy(to, head->bytes.get() + headAt, n);
      headAt += n;
      to += n;
      size -= n;
    }
  }

  // GUI thread: the place of the next line, its header read; false when none is written whole.
  bool Next(std::uint64_t* place, std::vector<Block>* freed) {
    if (!pending) {
      if (read == avail) avail = written.load(std::memory_order_acquire);
      if (read == avail) return false;
      std::uint64_t header[2];
      Get(reinterpret_cast<char*>(header), sizeof header, freed);
      pendingPlace = header[0];
      pendingSize = header[1];
      pending = true;
    }
    *place = pendingPlace;
    return true;
  }

  // GUI thread: the line whose place Next gave.
  std::string Take(std::vector<Block>* freed) {
    std::string line(pendingSize, '\0');
    Get(line.data(), line.size(), freed);
    pending = false;
    return line;
  }

  // GUI thread: every line read and its writer gone.
  bool Done() {
    if (!ended.load(std::memory_order_acquire) || pending) return false;
    return read == written.load(std::memory_order_acquire);
  }

  // GUI thread, once Done: the blocks left go to freed.
  void GiveBack(std::vector<Block>* freed) {
    while (head) {
      freed->push_back(std::move(head->bytes));
      delete std::exchange(head, head->next.load(std::memory_order_relaxed));
    }
  }

  // The GUI thread's.
  Node* head;
  std::size_t headAt = 0;   // read of head's bytes
  std::uint64_t read = 0;   // bytes read in all
  std::uint64_t avail = 0;  // written, as last loaded
  bool pending = false;     // a line's header is read, its bytes not yet
  std::uint64_t pendingPlace = 0, pendingSize = 0;
  // The writer's.
  bool guiThread = false;  // the writer is the GUI thread
  Node* tail;
  std::size_t tailUsed = 0;  // bytes written into tail
  std::uint64_t total = 0;   // bytes written in all
  // Both.
  std::atomic<std::uint64_t> written{0};
  std::atomic<bool> ended{false};  // the writer writes no more
};

EventFeed::EventFeed(EventList* list, QObject* parent)
    : QObject(parent),
      list_(list),
      timer_(new QTimer(this)),
      id_(gFeeds.fetch_add(1, std::memory_order_relaxed) + 1),
      guiThread_(std::this_thread::get_id()) {
  timer_->setSingleShot(true);
  timer_->setInterval(kBatchMs);
  connect(timer_, &QTimer::timeout, this, &EventFeed::Flush);
  // Ready before the first run, so its first lines cost the worker no fresh memory either.
  Restock();
}

EventFeed::~EventFeed() = default;

void EventFeed::Unmap::operator()(char* bytes) const { munmap(bytes, kChunkBytes); }

EventFeed::Block EventFeed::MapChunk() {
  // Every block is filled before the next is begun, so its pages are wanted at once.
  void* pages = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return {};
  return Block(static_cast<char*>(pages));
}

EventFeed::Block EventFeed::TakeSpare() {
  if (!spare_.empty()) {
    Block block = std::move(spare_.back());
    spare_.pop_back();
    return block;
  }
  // The GUI thread has not kept up with the spares (or has not begun yet).
  Block block = MapChunk();
  if (!block) throw std::bad_alloc();
  return block;
}

EventFeed::Stream& EventFeed::OwnStream(bool* restock) {
  // The calling thread's share of its stream; at the thread's end the stream is marked so,
  // and the GUI thread lets it go once it has shown all of it.
  struct Own {
    std::shared_ptr<Stream> stream;
    void Leave() {
      tFeed = 0;
      if (stream) stream->ended.store(true, std::memory_order_release);
      stream.reset();
    }
    ~Own() { Leave(); }
  };
  thread_local Own own;
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard lock(mutex_);
    stream = std::make_shared<Stream>(TakeSpare());
    stream->guiThread = std::this_thread::get_id() == guiThread_;
    streams_.push_back(stream);
    *restock = NeedsRestock();
  }
  own.Leave();  // a thread that wrote to another window before
  own.stream = std::move(stream);
  tFeed = id_;
  tStream = own.stream.get();
  return *own.stream;
}

bool EventFeed::NeedsRestock() {
  if (spare_.size() >= kRestockBelow || restockDue_) return false;
  restockDue_ = true;
  return true;
}

bool EventFeed::MakeRoom(Stream& stream, std::size_t size) {
  // Room left in the block being written and in any linked after it.
  std::size_t room = kChunkBytes - stream.tailUsed;
  Stream::Node* last = stream.tail;
  for (Stream::Node* next; (next = last->next.load(std::memory_order_relaxed)) != nullptr;) {
    last = next;
    room += kChunkBytes;
  }
  if (size <= room) return false;
  const std::size_t count = (size - room + kChunkBytes - 1) / kChunkBytes;
  std::vector<Block> blocks;
  blocks.reserve(count);
  bool restock = false;
  {
    std::lock_guard lock(mutex_);
    while (blocks.size() < count) blocks.push_back(TakeSpare());
    restock = NeedsRestock();
  }
  // Linked before the line has its place, so nothing can fail once it has.
  for (Block& block : blocks) {
    auto* node = new Stream::Node(std::move(block));
    last->next.store(node, std::memory_order_relaxed);
    last = node;
  }
  return restock;
}

std::uint64_t EventFeed::TakePlace() {
  // The line's place, and a batch due: one step whichever other threads take theirs.
  std::uint64_t order = order_.load(std::memory_order_relaxed);
  while (!order_.compare_exchange_weak(order, (order + 2) | 1, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
  }
  return order;
}

void EventFeed::Append(const std::string& line) {
  const std::size_t size = kRecordHeader + line.size();
  auto* stream = tFeed == id_ ? static_cast<Stream*>(tStream) : nullptr;
  if (!stream || stream->guiThread || kChunkBytes - stream->tailUsed < size) [[unlikely]] {
    AppendAny(line);
    return;
  }
  // The usual case: a worker's line that fits in the block being written.
  const std::uint64_t order = TakePlace();
  const std::uint64_t header[2] = {order >> 1, line.size()};
  char* to = stream->tail->bytes.get() + stream->tailUsed;
  std::memcpy(to, header, sizeof header);
  std::copy_n(line.data(), line.size(), to + sizeof header);
  stream->tailUsed += size;
  stream->total += size;
  stream->written.store(stream->total, std::memory_order_release);
  if ((order & 1) == 0) [[unlikely]]
    Announce(false, true, nullptr);
}

void EventFeed::AppendAny(const std::string& line) {
  bool restock = false;
  Stream& stream = tFeed == id_ ? *static_cast<Stream*>(tStream) : OwnStream(&restock);
  const std::uint64_t length = line.size();
  const std::size_t size = kRecordHeader + line.size();
  if (kChunkBytes - stream.tailUsed < size) restock = MakeRoom(stream, size) || restock;
  const std::uint64_t order = TakePlace();
  const std::uint64_t place = order >> 1;
  stream.Put(reinterpret_cast<const char*>(&place), sizeof place);
  stream.Put(reinterpret_cast<const char*>(&length), sizeof length);
  stream.Put(line.data(), line.size());
  stream.total += size;
  stream.written.store(stream.total, std::memory_order_release);
  const bool batchDue = (order & 1) == 0;
  if (restock || batchDue || stream.guiThread)
    Announce(restock, batchDue, stream.guiThread ? &place : nullptr);
}

void EventFeed::Announce(bool restock, bool batchDue, const std::uint64_t* place) {
  // Both calls are dropped with this object if it goes first; the lines then go with it.
  if (restock) QMetaObject::invokeMethod(this, &EventFeed::Restock, Qt::QueuedConnection);
  if (place) {
    Show(place);
    return;
  }
  if (batchDue) QMetaObject::invokeMethod(this, &EventFeed::StartTimer, Qt::QueuedConnection);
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
    // Mapped outside the lock, so a writer goes on meanwhile.
    Block block = MapChunk();
    if (!block) return;  // a writer maps its own then and reports what fails
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(block));
  }
}

void EventFeed::Flush() { Show(nullptr); }

void EventFeed::Show(const std::uint64_t* upTo) {
  timer_->stop();
  // With the taking, or a line could come between and wait for a timer nobody starts: a
  // writer that takes its place after this asks for the next batch itself.
  const std::uint64_t given = order_.fetch_and(~std::uint64_t{1}, std::memory_order_acq_rel) >> 1;
  std::vector<Stream*> streams;
  auto listStreams = [&] {
    std::lock_guard lock(mutex_);
    streams.clear();
    for (const auto& stream : streams_) streams.push_back(stream.get());
  };
  listStreams();
  std::vector<QString> rows;
  std::vector<Block> freed;
  for (;;) {
    bool took = false;
    for (Stream* stream : streams) {
      std::uint64_t place = 0;
      while (stream->Next(&place, &freed) && place == shown_) {
        for (const std::string& row : WrapEventText(stream->Take(&freed)))
          rows.push_back(ToQt(row));
        ++shown_;
        took = true;
      }
    }
    if (took) continue;
    // A line before the GUI thread's own has its place and is being copied over by its writer
    // (a few bytes' work): the GUI thread's line waits for it, to keep the order.
    if (upTo && shown_ <= *upTo) {
      std::this_thread::yield();
      listStreams();
      continue;
    }
    break;
  }
  if (shown_ < given) {
    // Such a line, and no line of the GUI thread's behind it: it comes with the next batch.
    order_.fetch_or(1, std::memory_order_acq_rel);
    timer_->start();
  }
  {
    std::lock_guard lock(mutex_);
    std::erase_if(streams_, [&](const std::shared_ptr<Stream>& stream) {
      if (!stream->Done()) return false;
      stream->GiveBack(&freed);
      return true;
    });
    for (Block& block : freed) {
      if (spare_.size() >= kSpareChunks) break;
      spare_.push_back(std::move(block));
    }
  }
  freed.clear();  // what is over the spares goes back to the system, outside the lock
  if (rows.empty()) return;
  list_->AddRows(rows);
  list_->ScrollToBottom();
}

}  // namespace kgui
