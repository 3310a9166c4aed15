// The message updates a USB adapter sends while its update stream runs: one per stack entry
// its work on the bus completed, carrying the entry and the message words the host cannot
// know. What a packet carries is listed so that the RAM updates behind it leave those words out.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kbench/BoardModel.h"

namespace kbench::usb {

inline constexpr std::uint32_t kNoPointerWord = 0xFFFFFFFFu;

struct MessageUpdate {
  std::vector<std::uint8_t> bytes;  // the whole packet, sync byte first
  // RAM words it carries, with the values it carries (the board may have moved on since).
  std::vector<std::pair<std::uint32_t, std::uint16_t>> carried;
};

// The entries from the stack pointer the host last heard of to the one the board holds now,
// for a board in bus-controller or remote-terminal mode (none in other modes). pointerWord
// receives the RAM address of the stack pointer word the updates move (kNoPointerWord in other
// modes), pointer the value they bring it to. Only message updates move that word: were it
// sent as RAM, the host would hear of a pointer the messages before it have not reached.
std::vector<MessageUpdate> MessageUpdatesSince(const BoardModel& board, std::uint16_t heardPointer,
                                               std::uint32_t* pointerWord, std::uint16_t* pointer);

}  // namespace kbench::usb
