// The dual-redundant bus of one board: channels A and B, the words in flight, and delivery of
// each word, once complete and in the order words end, to the observer (the board's tester
// and monitor) and to the terminals, whose answers join the words in flight. Two words that
// overlap on one channel spoil each other.
#pragma once

#include <functional>
#include <vector>

#include "kbench/BusStation.h"
#include "kbench/BusWord.h"
#include "kbench/RemoteTerminal.h"

namespace kbench {

class Bus {
 public:
  static constexpr int kTesterSource = 0;

  using Observer = std::function<void(const wire::BusWord&)>;

  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  void AddTerminal(BusStation* terminal) {
    stations_.push_back({terminal, dynamic_cast<RemoteTerminal*>(terminal), terminal->Source()});
  }
  void RemoveStation(BusStation* station);

  // Puts a word on the bus at start; answers when it ends. Answers of other stations on its
  // channel that have not begun by then are withdrawn: they give way.
  // Inline for a clean word sent while nothing is in flight, most of the tester's words: it
  // meets no answer to withdraw and no word to overlap.
  wire::Tick Transmit(int source, const wire::Outgoing& word, wire::Tick start,
                      wire::Tick answerStart = -1) {
    if (word.injection != 0 || First() != FlightEnd())
      return TransmitAmong(source, word, start, answerStart);
    const int channel = word.channel & 1;
    const wire::Tick end = start + wire::kTicksPerWord;
    Append(word.value, word.sync,
           start < busy_[channel] ? wire::WordError::Collision : wire::WordError::None, channel,
           start, end, source, answerStart);
    return end;
  }
  // Delivers every word in flight that ends by t (inline: the tester calls it for each word).
  void DeliverUntil(wire::Tick t) {
    for (const wire::BusWord* first = First(); first != FlightEnd() && first->end <= t;
         first = First())
      DeliverFirst();
  }
  // Delivers the word that ends first, if some word in flight starts before t (inline: a wait
  // calls it for each word). The word that ends first mostly starts first too: the others are
  // looked at only when not.
  bool DeliverOneStartingBefore(wire::Tick t) {
    const wire::BusWord* first = First();
    if (first == FlightEnd()) return false;
    if (first->start >= t && !SomeLaterWordStartsBefore(t)) return false;
    DeliverFirst();
    return true;
  }
  // Delivers everything in flight.
  void Drain();

  wire::Tick BusyUntil(int channel) const { return busy_[channel & 1]; }
  wire::Tick LastEnd() const { return busy_[0] > busy_[1] ? busy_[0] : busy_[1]; }
  std::size_t WordCount() const { return words_; }
  // Empties the bus; times start again from 0, as the stations are told.
  void Clear();

 private:
  void DeliverFirst();
  // Transmit for a word that may meet others in flight, or one with a parameter word.
  wire::Tick TransmitAmong(int source, const wire::Outgoing& word, wire::Tick start,
                           wire::Tick answerStart);
  // Puts the word last in flight, made in its place, each field written once (a word stored
  // field by field and read back whole at once waits for those narrow stores to complete).
  void Append(std::uint16_t value, wire::Sync sync, wire::WordError error, int channel,
              wire::Tick start, wire::Tick end, int source, wire::Tick answerStart) {
    flight_.emplace_back(value, sync, error, channel, start, end, source, wire::Tick{0},
                         answerStart);
    Joined(channel, end, answerStart);
  }
  // What the bus keeps of the words in flight, for one that has joined them.
  void Joined(int channel, wire::Tick end, wire::Tick answerStart) {
    if (end > busy_[channel]) busy_[channel] = end;
    ++words_;
    if (answerStart >= 0) ++answersInFlight_;
  }
  // The first word in flight not yet delivered, and the end of the words in flight: compared
  // as places, which spares dividing by the size of a word to count them.
  const wire::BusWord* First() const { return flight_.data() + head_; }
  const wire::BusWord* FlightEnd() const { return flight_.data() + flight_.size(); }
  // Whether a word in flight after the first starts before t.
  bool SomeLaterWordStartsBefore(wire::Tick t) const;
  // Puts the answer a station left in answers_ on the bus and empties answers_.
  void SendAnswers(int source);
  // Withdraws the answers on channel not yet begun at start, but those of source (some answer
  // is in flight).
  void WithdrawAnswersAfter(int channel, wire::Tick start, int source);

  Observer observer_;
  // The stations in the order they were added, with what delivery needs of each: the terminal
  // models, most stations, are called directly, without a virtual call.
  struct Station {
    BusStation* station;
    RemoteTerminal* model;  // null: another kind of station
    int source;
  };
  std::vector<Station> stations_;
  // Words in flight from head_ on, by end and, among equal ends, in the order they were sent:
  // delivery takes the front instead of searching, and a new word meets only those that end
  // after it starts.
  std::vector<wire::BusWord> flight_;
  std::size_t head_ = 0;
  std::vector<wire::Outgoing> answers_;
  wire::BusWord delivering_;  // the word being delivered, once an answer may move flight_
  wire::Tick busy_[2] = {0, 0};
  wire::Tick deliveredEnd_[2] = {0, 0};
  std::size_t words_ = 0;
  std::size_t answersInFlight_ = 0;  // words in flight that may still give way
};

}  // namespace kbench
