// The bench file: our own INI format naming the simulated boards and what stands on their bus.
//
//   ; comment (also "#")
//   [board]                    one section per board, in device order; "[board 2]" etc. too
//   kind = 3                   board kind 0..4
//   ids = 0x5A17, 0x0152, 0x5A17, 0x10   vendor, device, subsystem vendor, subsystem
//   driver_word = 0
//   ram_words = 0x10000        sizes default to what the board with these ids carries
//   alt_ram_words = 0x10000
//   tester_words = 0x10000
//   openers = 0                shared openers held by other programs
//   held_elsewhere = 0         1: another program holds the board exclusively (busy)
//   bus = cable                boards naming the same bus share one cable (one in bus-controller
//                              mode talks to another in remote-terminal mode); default: its own
//   rt_address = 1             the board's terminal address in remote-terminal mode (0..30)
//
//   [usb]                      one section per USB adapter, in the bridge library's order
//   serial = A1                its serial number (up to 16 characters)
//   link_percent = 100         reply timing in per cent of a full-speed link; 0 answers at once
//   ram_words = 0x1000         as for a board
//
// Every section and key is kept as written, so modules that model what stands on a board's
// bus read their own keys (and their own sections) from the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kbench {

struct BenchSection {
  std::string name;  // as written between the brackets, trimmed
  int line = 0;      // line of the header, 0 for keys before any header
  std::vector<std::pair<std::string, std::string>> entries;  // keys lower-cased, values trimmed

  // The last value given for the key (lower-case), or null.
  const std::string* Find(const std::string& key) const;
  bool IsBoard() const;
  bool IsUsbAdapter() const;
};

struct BenchFile {
  std::string path;                   // empty when parsed from text
  std::vector<BenchSection> sections; // in file order; keys before any header form section ""
  std::vector<std::string> problems;  // "line N: ..." for lines that are not understood
};

BenchFile ParseBenchText(const std::string& text);
// Nothing when the file does not read (a special file or one over the size bound among them),
// the reason then in *why.
std::optional<BenchFile> ReadBenchFile(const std::string& path, std::string* why = nullptr);

// Numbers as the bench file writes them: decimal, or hexadecimal with 0x. Nothing when the text
// is no number or does not fit.
std::optional<std::uint32_t> ParseBenchNumber(const std::string& text);

}  // namespace kbench
