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
  to.answerStart = from.answerStart;
}
}  // namespace

BusWord Bus::Transmit(int source, const wire::Outgoing& o, Tick start, Tick answerStart) {
  BusWord w;
  w.channel = o.channel & 1;
  w.start = start;
  w.source = source;
  w.answerStart = answerStart;
  if (o.injection == 0) {  // a clean word: as sent, in a word's time
    w.value = o.value;
    w.sync = o.sync;
    w.end = start + wire::kTicksPerWord;
  } else {
    const wire::Sent sent = wire::Send(o.value, o.sync, o.injection);
    w.value = sent.decoded.value;
    w.sync = sent.decoded.sync;
    w.error = sent.decoded.error;
    w.end = start + sent.durationTicks;
  }
  WithdrawAnswersAfter(w);
  if (start < busy_[w.channel]) w.error = wire::WordError::Collision;
  // Only words that end after this one starts can overlap it: they lie at the back.
  const auto live = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  for (auto it = flight_.end(); it != live && (it - 1)->end > w.start;) {
    --it;
    if (it->channel == w.channel && it->start < w.end) {
      it->error = wire::WordError::Collision;
      w.error = wire::WordError::Collision;
    }
  }
  busy_[w.channel] = std::max(busy_[w.channel], w.end);
  // After every word that ends no later, so equal ends keep their sending order; most words
  // end last and go to the back.
  if (flight_.size() == head_ || flight_.back().end <= w.end) {
    CopyWord(flight_.emplace_back(), w);
  } else {
    const auto from = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
    CopyWord(*flight_.emplace(std::upper_bound(from, flight_.end(), w.end, EndsBefore)), w);
  }
  ++words_;
  if (w.answerStart >= 0) ++answersInFlight_;
  return w;
}

void Bus::WithdrawAnswersAfter(const BusWord& w) {
  if (answersInFlight_ == 0) return;  // most words meet none: nothing to look for
  // Only words that end after it starts, at the back, can be answers not yet begun by then.
  const auto live = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  auto from = flight_.end();
  while (from != live && (from - 1)->end > w.start) --from;
  const auto kept = std::remove_if(from, flight_.end(), [&w](const BusWord& a) {
    return a.channel == w.channel && a.source != w.source && a.answerStart > w.start;
  });
  if (kept == flight_.end()) return;
  words_ -= static_cast<std::size_t>(flight_.end() - kept);
  answersInFlight_ -= static_cast<std::size_t>(flight_.end() - kept);
  flight_.erase(kept, flight_.end());
  // The channel is busy until the words still on it end.
  Tick busy = deliveredEnd_[w.channel];
  for (auto it = flight_.begin() + static_cast<std::ptrdiff_t>(head_); it != flight_.end(); ++it)
    if (it->channel == w.channel) busy = std::max(busy, it->end);
  busy_[w.channel] = busy;
}

void Bus::DeliverFirst() {
  const BusWord w = flight_[head_++];
  if (w.answerStart >= 0) --answersInFlight_;
  deliveredEnd_[w.channel] = std::max(deliveredEnd_[w.channel], w.end);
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
    Tick answerStart = -1;
    bool heldBack = false;
    for (const wire::Outgoing& o : answers_) {
      const Tick start = o.followsPrevious ? next : o.start;
      if (!o.followsPrevious) {
        answerStart = o.yields ? start : -1;
        heldBack = o.yields && start < busy_[o.channel & 1];
      }
      if (heldBack) continue;
      const BusWord sent = Transmit(t->Source(), o, start, answerStart);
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
  deliveredEnd_[0] = deliveredEnd_[1] = 0;
  words_ = 0;
  answersInFlight_ = 0;
  for (BusStation* t : terminals_) t->OnClockRestart();
}

}  // namespace kbench
