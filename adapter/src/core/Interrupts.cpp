// The interrupt thread of a handle. It stops cooperatively: a stop is requested, the backend's
// wait is released, and the thread is joined; nothing is terminated from outside.
#include <new>
#include <utility>

#include "core/Internal.h"
#include "kplatform/Thread.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"

namespace zevl2 {

namespace detail {

void StopInterruptThread(AdapterHandle* h, bool onlyIfEnded) {
  platform::Thread* thread = h->interruptThread;
  if (!thread) return;
  if (onlyIfEnded && (thread->Running() || thread->ExitCode() == 0)) return;
  const std::uint32_t type = h->backend->type;
  thread->RequestStop();
  if (type == kBackendPci9x && h->backend->enableInterrupt) {
    // The older driver's wait returns only when the board's interrupt is switched off; the
    // switch-off is repeated in case it came before the thread entered its wait.
    do {
      h->backend->enableInterrupt(h, 0);
    } while (!thread->Join(50));
  }
  thread->Join();
  if (type == kBackendPciNt && h->backend->enableInterrupt) h->backend->enableInterrupt(h, 0);
  delete thread;
  h->interruptThread = nullptr;
}

}  // namespace detail

std::int32_t SetInterruptHandler(AdapterHandle* h, InterruptHandler handler) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  h->interruptHandler = handler;
  if (h->parentLink) return kOk;
  const std::uint32_t type = h->backend->type;
  const bool usbLike = type == kBackendUsbLike || type == kBackendUsb;
  if (!handler) {
    if (usbLike && h->backend->enableInterrupt) h->backend->enableInterrupt(h, 0);
    detail::StopInterruptThread(h, false);
    return kOk;
  }
  detail::StopInterruptThread(h, true);
  if (h->interruptThread) return kOk;  // the running thread calls the new handler from now on
  if (!h->backend->interruptRoutine) return SetErrorCode(kErrNotSupported);
  if (usbLike && h->backend->enableInterrupt) h->backend->enableInterrupt(h, 1);
  auto* thread = new (std::nothrow) platform::Thread;
  if (!thread) return SetErrorCode(kErrDriver);
  auto routine = h->backend->interruptRoutine;
  if (!thread->Start([routine, h](std::stop_token stop) { return routine(h, std::move(stop)); })) {
    delete thread;
    return SetErrorCode(kErrDriver);
  }
  h->interruptThread = thread;
  // The handler must answer the board within microseconds; where the system refuses the
  // raise the thread runs on at normal priority.
  thread->SetTimeCritical();
  // A routine that could not start (no event, refused wait) and has already ended gives its
  // error; one that ends later is cleaned up by the next installation.
  if (thread->Join(0)) {
    const std::uint32_t code = thread->ExitCode();
    if (code != 0) {
      delete thread;
      h->interruptThread = nullptr;
      return SetErrorCode(static_cast<std::int32_t>(code));
    }
  }
  return kOk;
}

}  // namespace zevl2
