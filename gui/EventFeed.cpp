#include "EventFeed.h"

#include <QMetaObject>
#include <QTimer>
#include <utility>
#include <vector>

#include "Cp1251.h"
#include "EventList.h"
#include "EventText.h"
#include "GuiBridge.h"

namespace kgui {

EventFeed::EventFeed(EventList* list, QObject* parent)
    : QObject(parent), list_(list), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(kBatchMs);
  connect(timer_, &QTimer::timeout, this, &EventFeed::Flush);
}

void EventFeed::Append(const std::string& line) {
  const bool onGuiThread = GuiBridge::OnGuiThread();
  bool startTimer = false;
  {
    std::lock_guard lock(mutex_);
    waiting_.text += line;
    waiting_.ends.push_back(waiting_.text.size());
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
  if (taken_.ends.empty()) return;
  std::vector<QString> rows;
  rows.reserve(taken_.ends.size());
  std::size_t from = 0;
  for (const std::size_t end : taken_.ends) {
    for (const std::string& row : WrapEventText(taken_.text.substr(from, end - from))) {
      rows.push_back(ToQt(row));
    }
    from = end;
  }
  taken_.text.clear();
  taken_.ends.clear();
  list_->AddRows(rows);
  list_->ScrollToBottom();
}

}  // namespace kgui
