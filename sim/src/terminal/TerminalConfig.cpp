#include "kbench/TerminalConfig.h"

#include <cstdlib>
#include <optional>

namespace kbench {

namespace {

constexpr std::uint64_t kAllCounts = 0x1FFFFFFFEull;  // 1..32
// The mode codes whose carrying-out a knob can spoil.
constexpr std::uint32_t kFaultyModeCodes = 1u << 3 | 1u << 4 | 1u << 5 | 1u << 8 | 1u << 16 |
                                           1u << 17 | 1u << 18 | 1u << 20 | 1u << 21;

std::string Trim(const std::string& s) {
  const auto from = s.find_first_not_of(" \t");
  if (from == std::string::npos) return {};
  const auto to = s.find_last_not_of(" \t");
  return s.substr(from, to - from + 1);
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::string item = Trim(text.substr(pos, comma == std::string::npos ? std::string::npos
                                                                              : comma - pos));
    if (!item.empty()) items.push_back(item);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return items;
}

// "1-30, 31": a bit set of numbers up to limit (at most 63).
std::optional<std::uint64_t> ParseSet(const std::string& text, std::uint32_t limit) {
  std::uint64_t set = 0;
  for (const std::string& item : SplitCommas(text)) {
    const std::size_t dash = item.find('-', 1);
    const auto low = ParseBenchNumber(Trim(item.substr(0, dash)));
    const auto high = dash == std::string::npos ? low : ParseBenchNumber(Trim(item.substr(dash + 1)));
    if (!low || !high || *low > *high || *high > limit) return std::nullopt;
    for (std::uint32_t n = *low; n <= *high; ++n) set |= 1ull << n;
  }
  return set;
}

std::optional<double> ParseReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == nullptr || *end != '\0' || !(v >= 0.0 && v <= 1000.0)) return std::nullopt;
  return v;
}

std::optional<int> ParseSigned(const std::string& text) {
  if (!text.empty() && text[0] == '-') {
    const auto v = ParseBenchNumber(text.substr(1));
    if (!v || *v > 32) return std::nullopt;
    return -static_cast<int>(*v);
  }
  const auto v = ParseBenchNumber(text);
  if (!v || *v > 32) return std::nullopt;
  return static_cast<int>(*v);
}

class Reader {
 public:
  Reader(const BenchSection& s, std::vector<std::string>* problems) : s_(s), problems_(problems) {}

  void Bad(const std::string& key, const std::string& value, const char* what) {
    if (problems_)
      problems_->push_back("[" + s_.name + "] " + key + " = \"" + value + "\": " + what);
  }

  template <typename T>
  void Number(const std::string& key, const std::string& value, std::uint32_t limit, T* out) {
    const auto v = ParseBenchNumber(value);
    if (!v || *v > limit) return Bad(key, value, "not a number in range");
    *out = static_cast<T>(*v);
  }
  void Microseconds(const std::string& key, const std::string& value, double* out) {
    const auto v = ParseReal(value);
    if (!v) return Bad(key, value, "not a time in microseconds");
    *out = *v;
  }
  void Flag(const std::string& key, const std::string& value, bool* out) {
    const auto v = ParseBenchNumber(value);
    if (!v || *v > 1) return Bad(key, value, "not 0 or 1");
    *out = *v == 1;
  }
  void Set32(const std::string& key, const std::string& value, std::uint32_t limit,
             std::uint32_t* out) {
    const auto v = ParseSet(value, limit);
    if (!v) return Bad(key, value, "not a list of numbers and ranges");
    *out = static_cast<std::uint32_t>(*v);
  }
  void Counts(const std::string& key, const std::string& value, std::array<std::uint64_t, 32>& table,
              int subaddress) {
    const auto v = ParseSet(value, 32);
    if (!v) return Bad(key, value, "not a list of word counts 1 to 32");
    if (subaddress < 0)
      table.fill(*v);
    else
      table[subaddress] = *v;
  }

 private:
  const BenchSection& s_;
  std::vector<std::string>* problems_;
};

bool IsTerminalSection(const BenchSection& s) {
  return s.name == "terminal" || s.name.rfind("terminal ", 0) == 0;
}

}  // namespace

TerminalConfig::TerminalConfig() {
  rxCounts.fill(kAllCounts);
  txCounts.fill(kAllCounts);
  for (int sa = 0; sa < 32; ++sa)
    for (int i = 0; i < 32; ++i) data[sa][i] = static_cast<std::uint16_t>(sa << 8 | i);
}

TerminalConfig ParseTerminalSection(const BenchSection& section, std::vector<std::string>* problems) {
  TerminalConfig c;
  Reader r(section, problems);
  for (const auto& [key, value] : section.entries) {
    const std::size_t dot = key.find('.');
    const std::string base = key.substr(0, dot);
    int index = -1;
    if (dot != std::string::npos) {
      const auto n = ParseBenchNumber(key.substr(dot + 1));
      if (!n || *n > 31) {
        r.Bad(key, value, "subaddress index out of 0..31");
        continue;
      }
      index = static_cast<int>(*n);
      if (base != "rx_counts" && base != "tx_counts" && base != "data") {
        r.Bad(key, value, "key takes no index");
        continue;
      }
    }
    if (base == "present") r.Flag(key, value, &c.present);
    else if (base == "address") r.Number(key, value, 31, &c.address);
    else if (base == "rx") r.Set32(key, value, 31, &c.rxSubaddresses);
    else if (base == "tx") r.Set32(key, value, 31, &c.txSubaddresses);
    else if (base == "broadcast") r.Set32(key, value, 31, &c.broadcastSubaddresses);
    else if (base == "rx_counts") r.Counts(key, value, c.rxCounts, index);
    else if (base == "tx_counts") r.Counts(key, value, c.txCounts, index);
    else if (base == "mode_codes") r.Set32(key, value, 31, &c.modeCodes);
    else if (base == "broadcast_mode_codes") r.Set32(key, value, 31, &c.broadcastModeCodes);
    else if (base == "status_flags") r.Number(key, value, 0x07FF, &c.statusFlags);
    else if (base == "vector") r.Number(key, value, 0xFFFF, &c.vectorWord);
    else if (base == "bit_word") r.Number(key, value, 0xFFFF, &c.bitWord);
    else if (base == "response_us") r.Microseconds(key, value, &c.responseUs);
    else if (base == "max_data_gap_us") r.Microseconds(key, value, &c.maxDataGapUs);
    else if (base == "min_gap_us") r.Microseconds(key, value, &c.minGapUs);
    else if (base == "data") {
      const auto items = SplitCommas(value);
      bool ok = items.size() <= 32;
      std::array<std::uint16_t, 32> words = c.data[index < 0 ? 0 : index];
      for (std::size_t i = 0; ok && i < items.size(); ++i) {
        const auto v = ParseBenchNumber(items[i]);
        ok = v && *v <= 0xFFFF;
        if (ok) words[i] = static_cast<std::uint16_t>(*v);
      }
      if (!ok || index < 0) r.Bad(key, value, "not data.N = up to 32 words");
      else c.data[index] = words;
    }
    else if (base == "no_response") r.Flag(key, value, &c.noResponse);
    else if (base == "wrong_address") r.Number(key, value, 31, &c.wrongAddress);
    else if (base == "word_count_delta") {
      const auto v = ParseSigned(value);
      if (!v) r.Bad(key, value, "not a count from -32 to 32");
      else c.wordCountDelta = *v;
    }
    else if (base == "parity_error") r.Flag(key, value, &c.parityError);
    else if (base == "manchester_error") r.Flag(key, value, &c.manchesterError);
    else if (base == "busy") r.Flag(key, value, &c.busy);
    else if (base == "stuck_set") r.Number(key, value, 0xFFFF, &c.stuckSet);
    else if (base == "stuck_clear") r.Number(key, value, 0xFFFF, &c.stuckClear);
    else if (base == "other_channel") r.Flag(key, value, &c.otherChannel);
    else if (base == "illegal_no_me") r.Flag(key, value, &c.illegalNoMe);
    else if (base == "no_bcr") r.Flag(key, value, &c.noBcr);
    else if (base == "answer_broadcast") r.Flag(key, value, &c.answerBroadcast);
    else if (base == "ignore_supersede") r.Flag(key, value, &c.ignoreSupersede);
    else if (base == "answer_invalid_command") r.Flag(key, value, &c.answerInvalidCommand);
    else if (base == "keep_error_data") r.Flag(key, value, &c.keepErrorData);
    else if (base == "accept_extra_words") r.Flag(key, value, &c.acceptExtraWords);
    else if (base == "mode_faults") {
      std::uint32_t set = 0;
      r.Set32(key, value, 31, &set);
      if ((set & ~kFaultyModeCodes) != 0) r.Bad(key, value, "only 3, 4, 5, 8, 16, 17, 18, 20, 21 can be faulty");
      else c.modeFaults = set;
    }
    else if (base == "fault_subaddress") r.Number(key, value, 31, &c.faultSubaddress);
    else if (base == "fault_channel") r.Number(key, value, 1, &c.faultChannel);
    else r.Bad(key, value, "unknown key");
  }
  return c;
}

std::vector<TerminalConfig> TerminalsOf(const BoardConfig& board, std::vector<std::string>* problems) {
  std::vector<TerminalConfig> terminals;
  bool named = false;
  for (const BenchSection& s : board.attached) {
    if (!IsTerminalSection(s)) continue;
    named = true;
    if (terminals.size() == kMaxTerminals) {
      if (problems) {
        problems->push_back("line " + std::to_string(s.line) + ": [" + s.name +
                            "] and the terminals after it are left out: a bus carries at most " +
                            std::to_string(kMaxTerminals) + " terminals");
      }
      break;
    }
    TerminalConfig c = ParseTerminalSection(s, problems);
    if (c.present) terminals.push_back(c);
  }
  if (!named) terminals.emplace_back();
  return terminals;
}

}  // namespace kbench
