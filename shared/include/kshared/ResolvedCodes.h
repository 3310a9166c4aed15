// Codes a test writes where the terminal's configuration supplies the value when the command
// runs: the loader writes them for the address keywords TM and NOTM and the mode-code keyword
// RESOLVED, the engine puts the project's address or an implemented mode code in their place.
#pragma once

namespace kshared::resolved {

inline constexpr int kOwnAddress = 170;        // the address of the terminal under test
inline constexpr int kOtherTerminal = 187;     // the second terminal's address
inline constexpr int kResolvedModeCode = 254;  // an implemented mode code of the message's kind

}  // namespace kshared::resolved
