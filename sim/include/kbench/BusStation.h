// A station on the bus: it hears every word the bus finished carrying and may answer. The
// remote-terminal model is one; a board playing a remote terminal is another.
#pragma once

#include <vector>

#include "kbench/BusWord.h"

namespace kbench {

class BusStation {
 public:
  virtual ~BusStation() = default;
  // A word the bus has finished carrying; appends what the station puts on the bus in answer.
  virtual void OnWord(const wire::BusWord& word, std::vector<wire::Outgoing>& out) = 0;
  // The station's source number on the bus, fixed while it is on the bus; it does not hear its
  // own words (the bus does not deliver them to it).
  virtual int Source() const = 0;
  // The bus's times start again from 0 (a new run): times kept from before mean nothing now.
  virtual void OnClockRestart() {}
};

}  // namespace kbench
