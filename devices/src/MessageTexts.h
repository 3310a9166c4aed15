// Readable texts of bus messages and their words, for the protocol log and failure reports.
#pragma once

#include <cstdint>
#include <string>

namespace devices {

// The kind of a message by its format ("КШ-ОУ", "ОУ-КШ", ...).
std::string CommandWordTypeText(std::uint16_t format);
// A command word as address-T/R-subaddress-count with the mode command's name, or a status
// word as address-flags with the flags' names; injected marks a word with an injected error.
std::string ModeCodeText(std::uint16_t word, bool commandForm, bool injected);

}  // namespace devices
