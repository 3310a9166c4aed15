// The way lines reach the event window during a run: any thread appends without waiting for
// the GUI thread; the GUI thread shows what has come in batches, at most about thirty times a
// second, each with one scroll and one repaint. A line from the GUI thread itself is shown at
// once, behind everything that came before it.
#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <cstdint>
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
  // Each thread that appends has its own stream of lines, kept in blocks of this size; a line
  // is its place in the order of all lines and its length (kRecordHeader bytes), then its
  // bytes, and runs on into the next block where one is full. A block is never moved or
  // copied as more lines come, and comes back empty once the GUI thread has read it.
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  static constexpr std::size_t kRecordHeader = 2 * sizeof(std::uint64_t);
  // Empty blocks kept ready for the next lines; more are given back to the system. When a
  // writer leaves fewer than kRestockBelow, the GUI thread maps new ones, so the cost of
  // fresh memory falls on it and not on the writer, which maps its own only when none is left.
  static constexpr std::size_t kSpareChunks = 16;
  static constexpr std::size_t kRestockBelow = 8;

  // Made on the GUI thread, the one that owns list.
  EventFeed(EventList* list, QObject* parent);
  ~EventFeed() override;

  // One line (Windows-1251). From any thread; never waits for the GUI thread and takes no
  // lock but when a block is begun. The GUI thread cuts it into rows and converts them, so a
  // writer only copies the line's bytes over.
  void Append(const std::string& line);
  // GUI thread: every line that has come moves into the list, which scrolls to its end; a
  // line that has its place but is still being copied over, and those behind it, come with
  // the next batch.
  void Flush();

 private:
  // A block's pages, mapped apart from the heap: a block comes with its pages present, and
  // the writer's own allocations are not mixed with blocks another thread frees.
  struct Unmap {
    void operator()(char* bytes) const;
  };
  using Block = std::unique_ptr<char, Unmap>;
  struct Stream;

  // A new block, or one without bytes when the system has no memory for it.
  static Block MapChunk();

  // Under mutex_: a spare block, else a new one; throws std::bad_alloc without memory.
  Block TakeSpare();
  // Under mutex_: true when the spares run short and no Restock is on its way yet (one is
  // then).
  bool NeedsRestock();
  // The calling thread's stream, made the first time it writes here (*restock as above); a
  // line looks for it in the thread's own record first.
  Stream& OwnStream(bool* restock);
  // The place of a line about to be written, twice over, with the lowest bit set when a batch
  // was due already (else its writer asks for one).
  std::uint64_t TakePlace();
  // Append's every case: a thread's first line, a line that runs on into new blocks, a line
  // of the GUI thread. Append itself takes the usual one, a worker's line that fits.
  void AppendAny(const std::string& line);
  // After a line: the spares restocked, and the line shown at once (place, from the GUI thread)
  // or a batch asked for (batchDue).
  void Announce(bool restock, bool batchDue, const std::uint64_t* place);
  // Room for size more bytes at the end of stream, from spare blocks (the writer's own when
  // none is left), made before the line takes its place in the order. True when a Restock is
  // due.
  bool MakeRoom(Stream& stream, std::size_t size);
  // GUI thread: the lines of every stream in their order, up to the last one written whole;
  // with upTo, waits for every line before that place (a line from the GUI thread itself).
  void Show(const std::uint64_t* upTo);
  // GUI thread: spares up to kSpareChunks.
  void Restock();
  // GUI thread: the batch timer runs (it may already).
  void StartTimer();

  EventList* list_;
  QTimer* timer_;
  // This feed among all made, so a thread's record of its stream here is never taken for one
  // of another feed made later at the same address.
  const std::uint64_t id_;
  const std::thread::id guiThread_;
  // The places given out so far, twice over; the lowest bit is set while a batch is due (the
  // timer runs or its start is on its way). One atomic step gives a line its place and tells
  // its writer whether to ask for a batch.
  std::atomic<std::uint64_t> order_{0};
  std::uint64_t shown_ = 0;  // GUI thread: the place of the next line to show
  std::mutex mutex_;
  std::vector<std::shared_ptr<Stream>> streams_;  // under mutex_
  std::vector<Block> spare_;                      // under mutex_: empty blocks for the next lines
  bool restockDue_ = false;                       // under mutex_: a Restock is on its way
};

}  // namespace kgui
