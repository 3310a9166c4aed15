// The message updates a USB adapter sends while its update stream runs: one per stack entry
// its work on the bus completed, carrying the entry and the message words the host cannot
// know. What a packet carries is listed so that the RAM updates behind it leave those words out.
#pragma once

#include <cstdint>
#include <vector>

#include "kbench/BoardModel.h"

namespace kbench::usb {

struct MessageUpdate {
  std::vector<std::uint8_t> bytes;     // the whole packet, sync byte first
  std::vector<std::uint32_t> carried;  // RAM addresses whose words it carries
};

// The entries from the stack pointer the host last heard of to the one the board holds now,
// for a board in bus-controller or remote-terminal mode (none in other modes). pointerWord
// receives the RAM address of the stack pointer word in use.
std::vector<MessageUpdate> MessageUpdatesSince(const BoardModel& board, std::uint16_t heardPointer,
                                               std::uint32_t* pointerWord);

}  // namespace kbench::usb
