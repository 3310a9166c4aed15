// The way lines reach the event window during a run: any thread appends without waiting for
// the GUI thread; the GUI thread takes what has come in batches, at most about thirty times a
// second, and shows each batch with one scroll and one repaint. A line from the GUI thread
// itself is shown at once, behind everything that came before it.
#pragma once

#include <QObject>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

namespace kgui {

class EventList;

class EventFeed : public QObject {
  Q_OBJECT
 public:
  // Milliseconds between a line's arrival from another thread and its batch being shown.
  static constexpr int kBatchMs = 33;

  EventFeed(EventList* list, QObject* parent);

  // One line (Windows-1251). From any thread; never waits. The GUI thread cuts it into rows
  // and converts them, so a worker only copies the line's bytes over.
  void Append(const std::string& line);
  // GUI thread: every row that has come moves into the list, which scrolls to its end.
  void Flush();

 private:
  // GUI thread: the batch timer runs (it may already).
  void StartTimer();

  EventList* list_;
  QTimer* timer_;
  std::mutex mutex_;
  // Lines back to back and where each ends: the two sides trade these buffers and keep their
  // room, so passing a line allocates nothing once they have grown.
  struct Lines {
    std::string text;
    std::vector<std::size_t> ends;
  };
  Lines waiting_;  // under mutex_
  Lines taken_;    // the GUI thread's, emptied after each batch
  bool scheduled_ = false;  // a batch is due: the timer runs or its start is on its way
};

}  // namespace kgui
