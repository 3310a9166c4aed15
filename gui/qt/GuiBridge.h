// The one way from a run or worker thread into the widgets: on the GUI thread a direct call,
// from any other thread a call queued to the GUI thread that the caller waits for, so modal
// answers come back as if the call were direct. Once the main window is closing, a call from
// another thread answers its default at once, so no worker hangs at exit.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace kgui {

class GuiBridge {
 public:
  // Runs fn on the GUI thread and waits for it. False when it did not run (closing, or the
  // GUI thread gave up on it at closing time).
  static bool Call(const std::function<void()>& fn);

  // Runs fn on the GUI thread and answers its result, or fallback when it did not run.
  template <typename T, typename Fn>
  static T Invoke(Fn&& fn, T fallback) {
    std::optional<T> result;
    Call([&] { result = fn(); });
    return result ? std::move(*result) : std::move(fallback);
  }

  static bool OnGuiThread();

  // From now on calls from other threads answer their defaults, and those waiting are released.
  static void SetClosing(bool closing);
  static bool Closing();

  // How many calls from other threads are queued or running now; a test hands over to a
  // waiting worker by this instead of by sleeping.
  static std::size_t Waiting();
};

}  // namespace kgui
