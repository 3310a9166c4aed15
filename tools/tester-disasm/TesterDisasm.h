// Disassembly of a protocol-tester program: one line per entry, as the tester reads it.
//
//   0000 word 0218 A cmd  gap 8 value 2840            a word (gap in quarter microseconds)
//   0002 word 0012 A data gap 0 value 0001 param 4626  with an injection parameter word
//   0004 wait 0007 window 136 result 0006              a wait and its result word
//   0007 wait 0001 result 0008                         a wait with the default window
//   0009 ctrl 0013 value 0005                          a control entry without bus activity
//   000B stop FFD0 value 0000
//   000D end
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::tools {

// Stops after the end mark, or when the words run out ("... truncated" ends the listing).
std::vector<std::string> DisassembleTester(const std::vector<std::uint16_t>& words,
                                           std::uint32_t start = 0);

}  // namespace kestrin::tools
