#include "kbench/TerminalConfig.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "kbench/WireWord.h"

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
  explicit Reader(std::vector<BenchProblem>* problems) : problems_(problems) {}

  void Bad(const BenchEntry& e, const std::string& what) {
    if (problems_) problems_->push_back({e.line, e.key, what});
  }
  void BadValue(const BenchEntry& e, const std::string& what) {
    Bad(e, "значение " + QuotedValue(e.value) + " " + what);
  }

  template <typename T>
  void Number(const BenchEntry& e, std::uint32_t limit, T* out) {
    const auto v = ParseBenchNumber(e.value);
    if (!v || *v > limit) return Bad(e, NumberProblem(e.value, limit));
    *out = static_cast<T>(*v);
  }
  void Microseconds(const BenchEntry& e, double* out) {
    const auto v = ParseReal(e.value);
    if (!v) return BadValue(e, "не время в микросекундах от 0 до 1000");
    *out = *v;
  }
  void Flag(const BenchEntry& e, bool* out) {
    const auto v = ParseBenchNumber(e.value);
    if (!v || *v > 1) return BadValue(e, "не 0 и не 1");
    *out = *v == 1;
  }
  void Set32(const BenchEntry& e, std::uint32_t limit, std::uint32_t* out) {
    const auto v = ParseSet(e.value, limit);
    if (!v) return BadValue(e, "не список чисел и диапазонов от 0 до " + std::to_string(limit));
    *out = static_cast<std::uint32_t>(*v);
  }
  void Counts(const BenchEntry& e, std::array<std::uint64_t, 32>& table, int subaddress) {
    const auto v = ParseSet(e.value, 32);
    if (!v) return BadValue(e, "не список чисел слов от 1 до 32");
    if (subaddress < 0)
      table.fill(*v);
    else
      table[subaddress] = *v;
  }

 private:
  std::vector<BenchProblem>* problems_;
};

// A limit given with a knob that acts regardless of it: the knob's line and the limit's.
void RefuseUnlimitable(const BenchSection& section, const TerminalConfig& c,
                       std::vector<BenchProblem>* problems) {
  if (!problems) return;
  const BenchEntry* subaddress =
      c.faultSubaddress >= 0 ? section.FindEntry("fault_subaddress") : nullptr;
  const BenchEntry* channel = c.faultChannel >= 0 ? section.FindEntry("fault_channel") : nullptr;
  auto limits = [&](const BenchEntry* a, const BenchEntry* b) {
    std::string text;
    for (const BenchEntry* limit : {a, b}) {
      if (!limit) continue;
      if (!text.empty()) text += " и ";
      text += limit->key + " (строка " + std::to_string(limit->line) + ")";
    }
    return text;
  };
  const BenchEntry* response = section.FindEntry("response_us");
  if (response && (subaddress || channel) && !ResponseTimeCompliant(c.responseUs)) {
    problems->push_back({response->line, response->key,
                         "время ответа вне 4-12 мкс действует на все ответы, ограничение " +
                             limits(subaddress, channel) + " к нему не применимо"});
  }
  const BenchEntry* modes = section.FindEntry("mode_faults");
  if (modes && c.modeFaults != 0 && subaddress && c.faultSubaddress != 0) {
    problems->push_back({modes->line, modes->key,
                         "коды режима считаются подадресом 0, ограничение " +
                             limits(subaddress, nullptr) + " выключило бы этот ключ"});
  }
}

}  // namespace

TerminalConfig::TerminalConfig() {
  rxCounts.fill(kAllCounts);
  txCounts.fill(kAllCounts);
  for (int sa = 0; sa < 32; ++sa)
    for (int i = 0; i < 32; ++i) data[sa][i] = static_cast<std::uint16_t>(sa << 8 | i);
}

TerminalConfig ParseTerminalSection(const BenchSection& section,
                                    std::vector<BenchProblem>* problems) {
  TerminalConfig c;
  Reader r(problems);
  for (const BenchEntry& e : section.entries) {
    const std::string& key = e.key;
    const std::string& value = e.value;
    const std::size_t dot = key.find('.');
    const std::string base = key.substr(0, dot);
    int index = -1;
    if (dot != std::string::npos) {
      const auto n = ParseBenchNumber(key.substr(dot + 1));
      if (!n || *n > 31) {
        r.Bad(e, "номер подадреса после точки не от 0 до 31");
        continue;
      }
      index = static_cast<int>(*n);
      if (base != "rx_counts" && base != "tx_counts" && base != "data") {
        r.Bad(e, "у ключа " + base + " не бывает номера подадреса");
        continue;
      }
    }
    if (base == "present") r.Flag(e, &c.present);
    else if (base == "address") r.Number(e, 31, &c.address);
    else if (base == "rx") r.Set32(e, 31, &c.rxSubaddresses);
    else if (base == "tx") r.Set32(e, 31, &c.txSubaddresses);
    else if (base == "broadcast") r.Set32(e, 31, &c.broadcastSubaddresses);
    else if (base == "rx_counts") r.Counts(e, c.rxCounts, index);
    else if (base == "tx_counts") r.Counts(e, c.txCounts, index);
    else if (base == "mode_codes") r.Set32(e, 31, &c.modeCodes);
    else if (base == "broadcast_mode_codes") r.Set32(e, 31, &c.broadcastModeCodes);
    else if (base == "status_flags") r.Number(e, 0x07FF, &c.statusFlags);
    else if (base == "vector") r.Number(e, 0xFFFF, &c.vectorWord);
    else if (base == "bit_word") r.Number(e, 0xFFFF, &c.bitWord);
    else if (base == "response_us") r.Microseconds(e, &c.responseUs);
    else if (base == "max_data_gap_us") r.Microseconds(e, &c.maxDataGapUs);
    else if (base == "min_gap_us") r.Microseconds(e, &c.minGapUs);
    else if (base == "data") {
      const auto items = SplitCommas(value);
      bool ok = items.size() <= 32;
      std::array<std::uint16_t, 32> words = c.data[index < 0 ? 0 : index];
      for (std::size_t i = 0; ok && i < items.size(); ++i) {
        const auto v = ParseBenchNumber(items[i]);
        ok = v && *v <= 0xFFFF;
        if (ok) words[i] = static_cast<std::uint16_t>(*v);
      }
      if (index < 0) r.Bad(e, "нужен номер подадреса: data.N");
      else if (!ok) r.BadValue(e, "не до 32 слов данных через запятую");
      else c.data[index] = words;
    }
    else if (base == "no_response") r.Flag(e, &c.noResponse);
    else if (base == "wrong_address") r.Number(e, 31, &c.wrongAddress);
    else if (base == "word_count_delta") {
      const auto v = ParseSigned(value);
      if (!v) r.BadValue(e, "не число от -32 до 32");
      else c.wordCountDelta = *v;
    }
    else if (base == "parity_error") r.Flag(e, &c.parityError);
    else if (base == "manchester_error") r.Flag(e, &c.manchesterError);
    else if (base == "busy") r.Flag(e, &c.busy);
    else if (base == "stuck_set") r.Number(e, 0xFFFF, &c.stuckSet);
    else if (base == "stuck_clear") r.Number(e, 0xFFFF, &c.stuckClear);
    else if (base == "other_channel") r.Flag(e, &c.otherChannel);
    else if (base == "illegal_no_me") r.Flag(e, &c.illegalNoMe);
    else if (base == "no_bcr") r.Flag(e, &c.noBcr);
    else if (base == "answer_broadcast") r.Flag(e, &c.answerBroadcast);
    else if (base == "ignore_supersede") r.Flag(e, &c.ignoreSupersede);
    else if (base == "answer_invalid_command") r.Flag(e, &c.answerInvalidCommand);
    else if (base == "keep_error_data") r.Flag(e, &c.keepErrorData);
    else if (base == "accept_extra_words") r.Flag(e, &c.acceptExtraWords);
    else if (base == "mode_faults") {
      const auto v = ParseSet(value, 31);
      if (!v || (*v & ~std::uint64_t{kFaultyModeCodes}) != 0)
        r.BadValue(e, "не список из кодов режима 3, 4, 5, 8, 16, 17, 18, 20, 21");
      else
        c.modeFaults = static_cast<std::uint32_t>(*v);
    }
    // Mode codes count as subaddress 0, so 31 would limit a knob to nothing.
    else if (base == "fault_subaddress") r.Number(e, 30, &c.faultSubaddress);
    else if (base == "fault_channel") r.Number(e, 1, &c.faultChannel);
    else r.Bad(e, "неизвестный ключ");
  }
  RefuseUnlimitable(section, c, problems);
  return c;
}

bool ResponseTimeCompliant(double responseUs) {
  const long ticks = std::lround(responseUs * wire::kTicksPerMicrosecond);
  return ticks >= wire::kResponseMinTicks && ticks <= wire::kResponseMaxTicks;
}

std::vector<TerminalConfig> TerminalsOf(const BoardConfig& board,
                                        std::vector<BenchProblem>* problems) {
  std::vector<TerminalConfig> terminals;
  bool named = false;
  for (const BenchSection& s : board.attached) {
    if (!s.IsTerminal()) continue;
    named = true;
    if (terminals.size() == kMaxTerminals) {
      if (problems) {
        problems->push_back({s.line, "", "раздел [" + s.name +
                                             "] и терминалы после него не учтены: на шине не "
                                             "более " + std::to_string(kMaxTerminals) +
                                             " терминалов"});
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
