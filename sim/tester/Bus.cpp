#include "tester/Bus.h"

#include <algorithm>

namespace kbench {

using wire::BusWord;
using wire::Tick;

BusWord Bus::Transmit(int source, const wire::Outgoing& o, Tick start) {
  const wire::Sent sent = wire::Send(o.value, o.sync, o.injection);
  BusWord w;
  w.value = sent.decoded.value;
  w.sync = sent.decoded.sync;
  w.error = sent.decoded.error;
  w.channel = o.channel & 1;
  w.start = start;
  w.end = start + sent.durationTicks;
  w.source = source;
  if (start < busy_[w.channel]) w.error = wire::WordError::Collision;
  for (BusWord& other : flight_) {
    if (other.channel == w.channel && other.start < w.end && w.start < other.end) {
      other.error = wire::WordError::Collision;
      w.error = wire::WordError::Collision;
    }
  }
  busy_[w.channel] = std::max(busy_[w.channel], w.end);
  flight_.push_back(w);
  ++words_;
  return w;
}

void Bus::DeliverFirst() {
  auto first = std::min_element(flight_.begin(), flight_.end(),
                                [](const BusWord& a, const BusWord& b) { return a.end < b.end; });
  const BusWord w = *first;
  flight_.erase(first);
  if (observer_) observer_(w);
  for (RemoteTerminal* t : terminals_) {
    answers_.clear();
    t->OnWord(w, answers_);
    Tick next = 0;
    for (const wire::Outgoing& o : answers_) {
      const BusWord sent = Transmit(t->Source(), o, o.followsPrevious ? next : o.start);
      next = sent.end;
    }
  }
}

void Bus::DeliverUntil(Tick t) {
  for (;;) {
    auto first = std::min_element(flight_.begin(), flight_.end(),
                                  [](const BusWord& a, const BusWord& b) { return a.end < b.end; });
    if (first == flight_.end() || first->end > t) return;
    DeliverFirst();
  }
}

bool Bus::DeliverOneStartingBefore(Tick t) {
  const bool any = std::any_of(flight_.begin(), flight_.end(),
                               [t](const BusWord& w) { return w.start < t; });
  if (any) DeliverFirst();
  return any;
}

void Bus::Drain() {
  while (!flight_.empty()) DeliverFirst();
}

void Bus::Clear() {
  flight_.clear();
  busy_[0] = busy_[1] = 0;
  words_ = 0;
}

}  // namespace kbench
