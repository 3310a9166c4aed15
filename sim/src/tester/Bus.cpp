#include "kbench/Bus.h"

#include <algorithm>

namespace kbench {

using wire::BusWord;
using wire::Tick;

namespace {
bool EndsBefore(Tick end, const BusWord& w) { return end < w.end; }

// A word copied field by field: the word just built was stored field by field, and a copy of
// the whole struct would wait for those narrow stores to complete.
void CopyWord(BusWord& to, const BusWord& from) {
  to.value = from.value;
  to.sync = from.sync;
  to.error = from.error;
  to.channel = from.channel;
  to.start = from.start;
  to.end = from.end;
  to.source = from.source;
  to.previousEnd = from.previousEnd;
}
}  // namespace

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
  // Only words that end after this one starts can overlap it.
  const auto live = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  for (auto it = std::upper_bound(live, flight_.end(), w.start, EndsBefore); it != flight_.end();
       ++it) {
    if (it->channel == w.channel && it->start < w.end) {
      it->error = wire::WordError::Collision;
      w.error = wire::WordError::Collision;
    }
  }
  busy_[w.channel] = std::max(busy_[w.channel], w.end);
  // After every word that ends no later, so equal ends keep their sending order.
  const auto from = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  CopyWord(*flight_.emplace(std::upper_bound(from, flight_.end(), w.end, EndsBefore)), w);
  ++words_;
  return w;
}

void Bus::DeliverFirst() {
  const BusWord w = flight_[head_++];
  // Delivered words are dropped when none is left, or once they outnumber those in flight.
  if (head_ == flight_.size() || (head_ >= 64 && 2 * head_ >= flight_.size())) {
    flight_.erase(flight_.begin(), flight_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  if (observer_) observer_(w);
  for (BusStation* t : terminals_) {
    answers_.clear();
    t->OnWord(w, answers_);
    Tick next = 0;
    for (const wire::Outgoing& o : answers_) {
      const BusWord sent = Transmit(t->Source(), o, o.followsPrevious ? next : o.start);
      next = sent.end;
    }
  }
}

void Bus::RemoveStation(BusStation* station) {
  terminals_.erase(std::remove(terminals_.begin(), terminals_.end(), station), terminals_.end());
}

void Bus::DeliverUntil(Tick t) {
  while (head_ < flight_.size() && flight_[head_].end <= t) DeliverFirst();
}

bool Bus::DeliverOneStartingBefore(Tick t) {
  const bool any = std::any_of(flight_.begin() + static_cast<std::ptrdiff_t>(head_),
                               flight_.end(), [t](const BusWord& w) { return w.start < t; });
  if (any) DeliverFirst();
  return any;
}

void Bus::Drain() {
  while (head_ < flight_.size()) DeliverFirst();
}

void Bus::Clear() {
  flight_.clear();
  head_ = 0;
  busy_[0] = busy_[1] = 0;
  words_ = 0;
}

}  // namespace kbench
