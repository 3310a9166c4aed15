#include "GuiBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace kgui {
namespace {

// One queued call: the caller waits on it until the GUI thread has run it or it is abandoned.
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool running = false;  // the GUI thread has begun fn: the caller must wait for its end
  bool finished = false;
  bool abandoned = false;
};

std::atomic<bool> gClosing{false};
std::mutex gWaitersMutex;
std::set<std::shared_ptr<Pending>> gWaiters;

}  // namespace

bool GuiBridge::OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool GuiBridge::Call(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    // No GUI exists (a tool or a test without Qt): there is no widget to protect.
    fn();
    return true;
  }
  if (OnGuiThread()) {
    fn();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  {
    // Checked under the waiters' lock: a SetClosing that has already released the waiters
    // is seen here, so no caller can start waiting after it and hang at exit.
    std::lock_guard lock(gWaitersMutex);
    if (gClosing.load()) return false;
    gWaiters.insert(pending);
  }
  // The functor runs only when the caller still waits, so fn's captured references are alive.
  QMetaObject::invokeMethod(
      app,
      [pending, &fn] {
        {
          std::lock_guard lock(pending->mutex);
          if (pending->abandoned) return;
          pending->running = true;
        }
        fn();
        std::lock_guard lock(pending->mutex);
        pending->finished = true;
        pending->done.notify_all();
      },
      Qt::QueuedConnection);

  bool ran = false;
  {
    std::unique_lock lock(pending->mutex);
    pending->done.wait(lock, [&] { return pending->finished || pending->abandoned; });
    ran = pending->finished;
    // Closing released us while the call waited in the queue: it must not run later.
    pending->abandoned = !ran;
  }
  std::lock_guard lock(gWaitersMutex);
  gWaiters.erase(pending);
  return ran;
}

void GuiBridge::SetClosing(bool closing) {
  gClosing.store(closing);
  if (!closing) return;
  std::lock_guard lock(gWaitersMutex);
  for (const auto& pending : gWaiters) {
    std::lock_guard inner(pending->mutex);
    // A call the GUI thread is running right now finishes normally; only queued ones go.
    if (!pending->running) {
      pending->abandoned = true;
      pending->done.notify_all();
    }
  }
}

bool GuiBridge::Closing() { return gClosing.load(); }

std::size_t GuiBridge::Waiting() {
  std::lock_guard lock(gWaitersMutex);
  return gWaiters.size();
}

}  // namespace kgui
