#include "kbench/TerminalConfig.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "kbench/WireWord.h"
#include "kshared/ModeCodes.h"

namespace kbench {

namespace {

constexpr std::uint64_t kAllCounts = 0x1FFFFFFFEull;  // 1..32
// The mode codes whose carrying-out a knob can spoil.
namespace mode = kshared::mode_code;
constexpr std::uint32_t kFaultyModeCodes =
    1u << mode::kInitiateSelfTest | 1u << mode::kTransmitterShutdown |
    1u << mode::kOverrideShutdown | 1u << mode::kReset | 1u << mode::kTransmitVector |
    1u << mode::kSynchronizeWithData | 1u << mode::kTransmitLastCommand |
    1u << mode::kSelectedShutdown | 1u << mode::kSelectedOverride;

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
    const std::string item =
        Trim(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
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
    const auto high =
        dash == std::string::npos ? low : ParseBenchNumber(Trim(item.substr(dash + 1)));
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

}  // namespace

// Reads a value into its field, or reports why it cannot.
class TerminalKeyReader {
 public:
  explicit TerminalKeyReader(std::vector<BenchProblem>* problems) : problems_(problems) {}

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
  void Data(const BenchEntry& e, std::array<std::array<std::uint16_t, 32>, 32>& data,
            int subaddress) {
    const auto items = SplitCommas(e.value);
    bool ok = items.size() <= 32;
    std::array<std::uint16_t, 32> words = data[subaddress < 0 ? 0 : subaddress];
    for (std::size_t i = 0; ok && i < items.size(); ++i) {
      const auto v = ParseBenchNumber(items[i]);
      ok = v && *v <= 0xFFFF;
      if (ok) words[i] = static_cast<std::uint16_t>(*v);
    }
    if (subaddress < 0)
      Bad(e, "нужен номер подадреса: data.N");
    else if (!ok)
      BadValue(e, "не до 32 слов данных через запятую");
    else
      data[subaddress] = words;
  }
  void Signed(const BenchEntry& e, int* out) {
    const auto v = ParseSigned(e.value);
    if (!v)
      BadValue(e, "не число от -32 до 32");
    else
      *out = *v;
  }
  void ModeCodes(const BenchEntry& e, std::uint32_t* out) {
    const auto v = ParseSet(e.value, 31);
    if (!v || (*v & ~std::uint64_t{kFaultyModeCodes}) != 0)
      BadValue(e, "не список из кодов режима 3, 4, 5, 8, 16, 17, 18, 20, 21");
    else
      *out = static_cast<std::uint32_t>(*v);
  }

 private:
  std::vector<BenchProblem>* problems_;
};

namespace {

using R = TerminalKeyReader;
using C = TerminalConfig;

// The readers of the table below, one per kind of value, each given its field (and limit).
template <auto Field>
void Flag(R& r, const BenchEntry& e, int, C& c) {
  r.Flag(e, &(c.*Field));
}
template <auto Field, std::uint32_t Limit>
void Number(R& r, const BenchEntry& e, int, C& c) {
  r.Number(e, Limit, &(c.*Field));
}
template <auto Field>
void Microseconds(R& r, const BenchEntry& e, int, C& c) {
  r.Microseconds(e, &(c.*Field));
}
template <auto Field, std::uint32_t Limit>
void Set(R& r, const BenchEntry& e, int, C& c) {
  r.Set32(e, Limit, &(c.*Field));
}
template <auto Field>
void Counts(R& r, const BenchEntry& e, int sa, C& c) {
  r.Counts(e, c.*Field, sa);
}
void Data(R& r, const BenchEntry& e, int sa, C& c) { r.Data(e, c.data, sa); }
void Delta(R& r, const BenchEntry& e, int, C& c) { r.Signed(e, &c.wordCountDelta); }
void ModeCodes(R& r, const BenchEntry& e, int, C& c) { r.ModeCodes(e, &c.modeFaults); }

bool LateOrEarly(const C& c) { return !ResponseTimeCompliant(c.responseUs); }
bool AnyModeFault(const C& c) { return c.modeFaults != 0; }

constexpr auto kOwn = KnobLimits::kNotAKnob;
constexpr auto kBoth = KnobLimits::kBoth;
constexpr bool kBySubaddress = true;

// ============================================================================================
// Every key of a [terminal] section is one row here, with its documentation beside it.
// Columns: the key; its reader (the field and the values it takes); the limits a fault knob
// keeps to; an example value (for a knob, one that turns it on); whether key.N names subaddress
// N; and for a knob that keeps to fewer limits than both, when it acts and, if it acts on every
// answer, what does. Refused limits are reported in the order of the rows.
// ============================================================================================
constexpr TerminalKey kTerminalKeys[] = {
    // The compliant terminal.
    {"present", Flag<&C::present>, kOwn, "1"},  // 0: nothing answers on this bus
    {"address", Number<&C::address, 31>, kOwn, "1"},
    {"rx", Set<&C::rxSubaddresses, 31>, kOwn, "1-30"},  // subaddresses that accept data
    {"tx", Set<&C::txSubaddresses, 31>, kOwn, "1-30"},  // subaddresses that transmit
    // Subaddresses that accept broadcast data; empty: no broadcast.
    {"broadcast", Set<&C::broadcastSubaddresses, 31>, kOwn, "1-30"},
    // Legal word counts, for every subaddress or (rx_counts.5) for one.
    {"rx_counts", Counts<&C::rxCounts>, kOwn, "1-4", kBySubaddress},
    {"tx_counts", Counts<&C::txCounts>, kOwn, "1-32", kBySubaddress},
    // Mode codes it carries out; others answer with ME.
    {"mode_codes", Set<&C::modeCodes, 31>, kOwn, "1-8, 16-21"},
    {"broadcast_mode_codes", Set<&C::broadcastModeCodes, 31>, kOwn, "1, 3-8, 17, 20, 21"},
    // Status bits it reports (0x200 instrumentation, 0x100 service request, 0x4 subsystem,
    // 0x2 bus control accepted, 0x1 terminal).
    {"status_flags", Number<&C::statusFlags, 0x07FF>, kOwn, "0x100"},
    // The data words of "transmit vector word" and of "transmit built-in-test word".
    {"vector", Number<&C::vectorWord, 0xFFFF>, kOwn, "0x00F0"},
    {"bit_word", Number<&C::bitWord, 0xFFFF>, kOwn, "0x1234"},
    // Response time, mid-parity to mid-sync; the answer starts on the nearest tick of 1/24 us.
    // 4 to 12 is compliant; outside (12.1 late, 3.9 early) it is a knob that times every
    // answer, so no limit can take it.
    {"response_us", Microseconds<&C::responseUs>, KnobLimits::kNeither, "12.1", false, LateOrEarly,
     "время ответа вне 4-12 мкс"},
    // A longer gap between data words is a message error.
    {"max_data_gap_us", Microseconds<&C::maxDataGapUs>, kOwn, "2"},
    // The data it transmits from subaddress N (received data replaces it).
    {"data", Data, kOwn, "0x1111, 0x2222", kBySubaddress},

    // Fault knobs, each making it wrong in one way.
    {"no_response", Flag<&C::noResponse>, kBoth, "1"},
    {"wrong_address", Number<&C::wrongAddress, 31>, kBoth, "7"},
    {"word_count_delta", Delta, kBoth, "-1"},  // -32 to 32 words more
    {"parity_error", Flag<&C::parityError>, kBoth, "1"},
    {"manchester_error", Flag<&C::manchesterError>, kBoth, "1"},  // in its status word
    {"busy", Flag<&C::busy>, kBoth, "1"},
    {"stuck_set", Number<&C::stuckSet, 0xFFFF>, kBoth, "0x1"},        // status bits always set
    {"stuck_clear", Number<&C::stuckClear, 0xFFFF>, kBoth, "0x400"},  // ... always clear
    // Answers on the channel the command did not come on (the limits judge the answered
    // message: it moves the answers to commands on the limited channel).
    {"other_channel", Flag<&C::otherChannel>, kBoth, "1"},

    // Protocol fault knobs, each breaking one rule a protocol test checks.
    // An illegal command is answered without ME (still no data).
    {"illegal_no_me", Flag<&C::illegalNoMe>, kBoth, "1"},
    // A broadcast is taken but BCR is not reported after it.
    {"no_bcr", Flag<&C::noBcr>, kBoth, "1"},
    // A broadcast command is answered with a status word (the limits judge the message,
    // broadcast or not).
    {"answer_broadcast", Flag<&C::answerBroadcast>, kBoth, "1"},
    // A new command to it while a message is unfinished ends that message (ME) but is itself
    // not carried out nor answered (the limits judge the message left unfinished).
    {"ignore_supersede", Flag<&C::ignoreSupersede>, kBoth, "1"},
    // A command word received with an error (parity, Manchester, bit count; any whose sync
    // still reads as a command's) is carried out and answered as a valid one (the limits judge
    // the command word that comes).
    {"answer_invalid_command", Flag<&C::answerInvalidCommand>, kBoth, "1"},
    // The words of a receive message in error replace the data (the limits judge the message
    // in error).
    {"keep_error_data", Flag<&C::keepErrorData>, kBoth, "1"},
    // Data words past the commanded count are ignored: the message is taken and answered (the
    // answer meets the extra word), no ME (the limits judge the message the extra word follows).
    {"accept_extra_words", Flag<&C::acceptExtraWords>, kBoth, "1"},
    // It takes no command sooner than this after the last word on its bus (mid-parity to
    // mid-sync), where a controller may leave 4.
    {"min_gap_us", Microseconds<&C::minGapUs>, kBoth, "8"},
    // Mode codes carried out wrongly: 3 initiate self-test, 17 synchronize with data, 20 and 21
    // selected transmitter shutdown and override are rejected (answered with ME, as if not
    // implemented), 4 transmitter shutdown leaves the other transmitter on, 5 override leaves
    // it shut down, 8 reset leaves a shut-down transmitter off, 16 sends the vector word
    // inverted, 18 sends the command word of the current message instead of the last one.
    {"mode_faults", ModeCodes, KnobLimits::kModeCodes, "3, 4, 5, 8, 16, 17, 18, 20, 21", false,
     AnyModeFault},

    // The limits: the fault knobs act only on the messages they let through.
    // 0-30 (default: every subaddress; mode codes count as subaddress 0, so 31 would limit a
    // knob to nothing).
    {"fault_subaddress", Number<&C::faultSubaddress, 30>, kOwn, "2"},
    // 0: channel A, 1: channel B, the channel the command came on (default: both).
    {"fault_channel", Number<&C::faultChannel, 1>, kOwn, "1"},
};
// ============================================================================================

const TerminalKey* FindTerminalKey(const std::string& name) {
  for (const TerminalKey& key : kTerminalKeys)
    if (name == key.name) return &key;
  return nullptr;
}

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
  for (const TerminalKey& key : kTerminalKeys) {
    if (key.limits != KnobLimits::kNeither && key.limits != KnobLimits::kModeCodes) continue;
    const BenchEntry* knob = section.FindEntry(key.name);
    if (!knob || !key.acts(c)) continue;
    if (key.limits == KnobLimits::kNeither && (subaddress || channel)) {
      problems->push_back({knob->line, knob->key,
                           std::string(key.acting) + " действует на все ответы, ограничение " +
                               limits(subaddress, channel) + " к нему не применимо"});
    }
    if (key.limits == KnobLimits::kModeCodes && subaddress && c.faultSubaddress != 0) {
      problems->push_back({knob->line, knob->key,
                           "коды режима считаются подадресом 0, ограничение " +
                               limits(subaddress, nullptr) + " выключило бы этот ключ"});
    }
  }
}

// The parser takes the first row of a name: a second would never be read.
constexpr bool EachKeyOnce() {
  for (std::size_t i = 0; i < std::size(kTerminalKeys); ++i)
    for (std::size_t j = i + 1; j < std::size(kTerminalKeys); ++j)
      if (std::string_view(kTerminalKeys[i].name) == kTerminalKeys[j].name) return false;
  return true;
}
static_assert(EachKeyOnce(), "a key given two rows");

}  // namespace

std::span<const TerminalKey> TerminalKeys() { return kTerminalKeys; }

TerminalConfig::TerminalConfig() {
  rxCounts.fill(kAllCounts);
  txCounts.fill(kAllCounts);
  for (int sa = 0; sa < 32; ++sa)
    for (int i = 0; i < 32; ++i) data[sa][i] = static_cast<std::uint16_t>(sa << 8 | i);
}

TerminalConfig ParseTerminalSection(const BenchSection& section,
                                    std::vector<BenchProblem>* problems) {
  TerminalConfig c;
  TerminalKeyReader r(problems);
  for (const BenchEntry& e : section.entries) {
    const std::size_t dot = e.key.find('.');
    const std::string base = e.key.substr(0, dot);
    const TerminalKey* key = FindTerminalKey(base);
    int index = -1;
    if (dot != std::string::npos) {
      const auto n = ParseBenchNumber(e.key.substr(dot + 1));
      if (!n || *n > 31) {
        r.Bad(e, "номер подадреса после точки не от 0 до 31");
        continue;
      }
      index = static_cast<int>(*n);
      if (!key || !key->bySubaddress) {
        r.Bad(e, "у ключа " + base + " не бывает номера подадреса");
        continue;
      }
    }
    if (key)
      key->read(r, e, index, c);
    else
      r.Bad(e, "неизвестный ключ");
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
        problems->push_back({s.line, "",
                             "раздел [" + s.name +
                                 "] и терминалы после него не учтены: на шине не "
                                 "более " +
                                 std::to_string(kMaxTerminals) + " терминалов"});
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
