// Codes a test writes where the terminal's configuration supplies the value when the command
// runs: the loader writes them for the address keywords TM and NOTM, the mode-code keyword
// RESOLVED, the word counts MIN and MAX and the subaddress AUTO; the engine puts the project's
// address, an implemented mode code, a permitted word count or subaddress in their place.
#pragma once

namespace kshared::resolved {

inline constexpr int kOwnAddress = 170;        // the address of the terminal under test
inline constexpr int kOtherTerminal = 187;     // the second terminal's address
inline constexpr int kResolvedModeCode = 254;  // an implemented mode code of the message's kind
inline constexpr int kWordCountMin = 160;      // the least word count the subaddress permits
inline constexpr int kAutoSubaddress = 172;  // the configuration's terminal-to-terminal subaddress
inline constexpr int kWordCountMax = 175;    // the largest word count the subaddress permits

}  // namespace kshared::resolved
