// The way lines reach the event window during a run: any thread appends without waiting for
// the GUI thread; the GUI thread takes what has come in batches, at most about thirty times a
// second, and shows each batch with one scroll and one repaint. A line from the GUI thread
// itself is shown at once, behind everything that came before it.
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
  // more lines come, so a long batch costs the worker no regrowth of one big buffer.
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  // Emptied blocks the GUI thread keeps for the next lines; more are freed.
  static constexpr std::size_t kSpareChunks = 32;

  // Made on the GUI thread, the one that owns list.
  EventFeed(EventList* list, QObject* parent);

  // One line (Windows-1251). From any thread; never waits. The GUI thread cuts it into rows
  // and converts them, so a worker only copies the line's bytes over.
  void Append(const std::string& line);
  // GUI thread: every row that has come moves into the list, which scrolls to its end.
  void Flush();

 private:
  struct Chunk {
    std::size_t used = 0;
    char bytes[kChunkBytes];
  };
  using Chunks = std::vector<std::unique_ptr<Chunk>>;

  // Under mutex_: size bytes onto the end of waiting_, taking a spare block or a new one when
  // the last is full.
  void Put(const char* bytes, std::size_t size);
  // GUI thread: the batch timer runs (it may already).
  void StartTimer();

  EventList* list_;
  QTimer* timer_;
  // Compared with the caller's id, so a worker's line reads nothing the GUI thread keeps
  // writing (as Qt's own record of the thread would be).
  const std::thread::id guiThread_;
  std::mutex mutex_;
  Chunks waiting_;  // under mutex_: the lines not yet taken, in order
  Chunks spare_;    // under mutex_: emptied blocks for the next lines
  Chunks taken_;    // the GUI thread's batch, emptied after it is shown
  bool scheduled_ = false;  // under mutex_: a batch is due, the timer runs or its start is on its way
};

}  // namespace kgui
