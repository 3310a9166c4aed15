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
//   [terminal]                 what stands on the bus of the board or adapter before it
//                              (keys in kbench/TerminalConfig.h)
//
// Every section and key is kept as written, so modules that model what stands on a board's
// bus read their own keys (and their own sections) from the same file. What none of them
// takes (an unknown key or section, a value out of range, a line without "=") is a
// BenchProblem, told to the operator with its file, line and key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kbench {

struct BenchEntry {
  std::string key;    // lower-cased
  std::string value;  // trimmed, without a trailing comment
  int line = 0;       // where the file gives it
};

struct BenchSection {
  std::string name;  // as written between the brackets, trimmed
  int line = 0;      // line of the header, 0 for keys before any header
  std::vector<BenchEntry> entries;

  // The last value given for the key (lower-case), or null.
  const std::string* Find(const std::string& key) const;
  // The last entry of the key (lower-case), or null.
  const BenchEntry* FindEntry(const std::string& key) const;
  bool IsBoard() const;
  bool IsUsbAdapter() const;
  bool IsTerminal() const;  // a remote terminal on the bus of the board or adapter before it
};

// Something of the bench file the simulator could not take, told to the operator in Russian.
struct BenchProblem {
  int line = 0;      // 0: the file as a whole
  std::string key;   // empty: the line (or the section it heads) as a whole
  std::string what;  // what is wrong
  bool operator==(const BenchProblem&) const = default;
};

// The operator's text of a problem of the named file (empty: a bench not read from a file):
//   Файл стенда bench.ini, строка 12, ключ respnse_us: неизвестный ключ
//   Файл стенда bench.ini, строка 7: нет знака "=" в "..."
//   Файл стенда benches/x.ini не открыт: нет такого файла        (line 0, no key)
std::string BenchProblemText(const std::string& file, const BenchProblem& problem);
// A value as a problem quotes it: in double quotes, a long one cut.
std::string QuotedValue(const std::string& value);
// What is wrong with a value that should be a number from 0 to limit: "значение "3x" не число".
std::string NumberProblem(const std::string& value, std::uint32_t limit);

struct BenchFile {
  std::string path;                    // empty when parsed from text
  std::vector<BenchSection> sections;  // in file order; keys before any header form section ""
  std::vector<BenchProblem> problems;  // lines that are not understood
};

BenchFile ParseBenchText(const std::string& text);
// Nothing when the file does not read (a special file or one over the size bound among them),
// the reason then in *why.
std::optional<BenchFile> ReadBenchFile(const std::string& path, std::string* why = nullptr);

// Numbers as the bench file writes them: decimal, or hexadecimal with 0x. Nothing when the text
// is no number or does not fit.
std::optional<std::uint32_t> ParseBenchNumber(const std::string& text);

}  // namespace kbench
