#include "kbench/Bus.h"

#include <algorithm>

namespace kbench {

using wire::BusWord;
using wire::Tick;

namespace {
bool EndsBefore(Tick end, const BusWord& w) { return end < w.end; }
}  // namespace

Tick Bus::TransmitAmong(int source, const wire::Outgoing& o, Tick start, Tick answerStart) {
  // The word is kept in scalars and written once into its place.
  const int channel = o.channel & 1;
  std::uint16_t value = o.value;
  wire::Sync sync = o.sync;
  wire::WordError error = wire::WordError::None;
  Tick end = start + wire::kTicksPerWord;
  if (o.injection != 0) {  // a clean word is received as sent, in a word's time
    const wire::Sent sent = wire::Send(o.value, o.sync, o.injection);
    value = sent.decoded.value;
    sync = sent.decoded.sync;
    error = sent.decoded.error;
    end = start + sent.durationTicks;
  }
  if (answersInFlight_ != 0) WithdrawAnswersAfter(channel, start, source);  // most words meet none
  if (start < busy_[channel]) error = wire::WordError::Collision;
  // Only words that end after this one starts can overlap it: they lie at the back.
  const auto live = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  for (auto it = flight_.end(); it != live && (it - 1)->end > start;) {
    --it;
    if (it->channel == channel && it->start < end) {
      it->error = wire::WordError::Collision;
      error = wire::WordError::Collision;
    }
  }
  // After every word that ends no later, so equal ends keep their sending order; most words
  // end last and go to the back.
  if (First() == FlightEnd() || flight_.back().end <= end) {
    Append(value, sync, error, channel, start, end, source, answerStart);
    return end;
  }
  const auto from = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  flight_.emplace(std::upper_bound(from, flight_.end(), end, EndsBefore), value, sync, error,
                  channel, start, end, source, Tick{0}, answerStart);
  Joined(channel, end, answerStart);
  return end;
}

void Bus::WithdrawAnswersAfter(int channel, Tick start, int source) {
  // Only words that end after it starts, at the back, can be answers not yet begun by then.
  const auto live = flight_.begin() + static_cast<std::ptrdiff_t>(head_);
  auto from = flight_.end();
  while (from != live && (from - 1)->end > start) --from;
  const auto kept = std::remove_if(from, flight_.end(), [&](const BusWord& a) {
    return a.channel == channel && a.source != source && a.answerStart > start;
  });
  if (kept == flight_.end()) return;
  words_ -= static_cast<std::size_t>(flight_.end() - kept);
  answersInFlight_ -= static_cast<std::size_t>(flight_.end() - kept);
  flight_.erase(kept, flight_.end());
  // The channel is busy until the words still on it end.
  Tick busy = deliveredEnd_[channel];
  for (auto it = flight_.begin() + static_cast<std::ptrdiff_t>(head_); it != flight_.end(); ++it)
    if (it->channel == channel) busy = std::max(busy, it->end);
  busy_[channel] = busy;
}

void Bus::DeliverFirst() {
  // The word is delivered from its place in flight_, and copied only before an answer joins
  // the words in flight (which may move them): most words are answered by no one.
  const BusWord* w = &flight_[head_++];
  if (w->answerStart >= 0) --answersInFlight_;
  deliveredEnd_[w->channel] = std::max(deliveredEnd_[w->channel], w->end);
  if (observer_) observer_(*w);
  // answers_ is empty between words.
  for (const Station& s : stations_) {
    if (s.source == w->source) continue;  // a station does not hear its own words
    if (s.model)
      s.model->OnWord(*w, answers_);
    else
      s.station->OnWord(*w, answers_);
    if (answers_.empty()) continue;
    if (w != &delivering_) {
      delivering_ = *w;
      w = &delivering_;
    }
    SendAnswers(s.source);
  }
  // Delivered words are dropped when none is left, or once they outnumber those in flight.
  if (First() == FlightEnd()) {
    flight_.clear();
    head_ = 0;
  } else if (head_ >= 64 && 2 * head_ >= flight_.size()) {
    flight_.erase(flight_.begin(), flight_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void Bus::SendAnswers(int source) {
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
    next = Transmit(source, o, start, answerStart);
  }
  answers_.clear();
}

void Bus::RemoveStation(BusStation* station) {
  stations_.erase(std::remove_if(stations_.begin(), stations_.end(),
                                 [station](const Station& s) { return s.station == station; }),
                  stations_.end());
}

bool Bus::SomeLaterWordStartsBefore(Tick t) const {
  return std::any_of(flight_.begin() + static_cast<std::ptrdiff_t>(head_) + 1, flight_.end(),
                     [t](const BusWord& w) { return w.start < t; });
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
  for (const Station& s : stations_) s.station->OnClockRestart();
}

}  // namespace kbench
