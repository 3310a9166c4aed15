// The way lines reach the event window during a run: any thread appends without waiting for
// the GUI thread; the GUI thread shows what has come in batches, at most about thirty times a
// second, each with one scroll and one repaint. A line from the GUI thread itself is shown at
// once, behind everything that came before it.
#pragma once

#include <QObject>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTimer;

namespace kgui {

class EventList;

class EventFeed : public QObject {
  Q_OBJECT
 public:
  // Milliseconds between a line's arrival from another thread and its batch being shown.
  static constexpr int kBatchMs = 33;
  // Arriving lines are kept in blocks of this size, each line as its length and its bytes; a
  // line runs on into the next block where one is full. A block is never moved or copied as
  // more lines come, and comes back empty after its batch for the next lines.
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  // Empty blocks kept ready for the next lines; more are given back to the system. When a
  // worker leaves fewer than kRestockBelow, the GUI thread maps new ones, so the cost of
  // fresh memory falls on it and not on the worker, which maps its own only when none is left.
  static constexpr std::size_t kSpareChunks = 16;
  static constexpr std::size_t kRestockBelow = 8;

  // Made on the GUI thread, the one that owns list.
  EventFeed(EventList* list, QObject* parent);

  // One line (Windows-1251). From any thread; never waits for the GUI thread. The GUI thread
  // cuts it into rows and converts them, so a worker only copies the line's bytes over.
  void Append(const std::string& line);
  // GUI thread: every row that has come moves into the list, which scrolls to its end.
  void Flush();

 private:
  // A block's pages, mapped apart from the heap: a block comes with its pages present, and
  // the worker's own allocations are not mixed with blocks another thread frees.
  struct Unmap {
    void operator()(char* bytes) const;
  };
  struct Chunk {
    std::unique_ptr<char, Unmap> bytes;
    std::size_t used = 0;
  };
  using Chunks = std::vector<Chunk>;

  // A new block, or one without bytes when the system has no memory for it.
  static Chunk MapChunk();

  // Under mutex_: room for size more bytes, with nothing written yet if that fails.
  void Reserve(std::size_t size);
  // Under mutex_: size bytes onto the end of waiting_, in the room Reserve made.
  void Put(const char* bytes, std::size_t size);
  // GUI thread: spares up to kSpareChunks.
  void Restock();
  // GUI thread: the batch timer runs (it may already).
  void StartTimer();

  EventList* list_;
  QTimer* timer_;
  // Compared with the caller's id, so a worker's line reads nothing the GUI thread keeps
  // writing (as Qt's own record of the thread would be).
  const std::thread::id guiThread_;
  std::mutex mutex_;
  Chunks waiting_;  // under mutex_: the lines not yet taken, in order
  Chunks spare_;    // under mutex_: empty blocks for the next lines
  // Under mutex_: a batch is due (the timer runs or its start is on its way); a Restock is
  // on its way.
  bool scheduled_ = false;
  bool restockDue_ = false;
  Chunks taken_;  // the GUI thread's batch, emptied after it is shown
};

}  // namespace kgui
