// The frame's check against the recorded criteria after a run: each message's response words
// judged by the flags, data and exclusions of its criteria, counted into result entries, and a
// failure report for the error log when no alternative set holds.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ResultCompute.h"
#include "WordDigits.h"
#include "kplatform/Text.h"
#include "kshared/BusCommandWord.h"
#include "kshared/CriteriaBits.h"
#include "zevl2/Frames.h"

namespace devices {

namespace bus = kshared::bus;
using namespace kshared::criteria;

namespace {

const std::string kAsterisks69(69, '*');

// A message's name and configuration: what its results are counted under.
struct CountedKey {
  std::string_view name;
  std::uint16_t configuration;
  bool operator==(const CountedKey&) const = default;
};

struct CountedKeyHash {
  std::size_t operator()(const CountedKey& k) const {
    return std::hash<std::string_view>{}(k.name) ^ (std::size_t{k.configuration} << 1);
  }
};

// A received status word whose address is not the one the message expects: the word of some
// other terminal, whatever flags it shows.
bool ForeignStatus(std::uint16_t code, std::uint16_t received, std::uint16_t reference) {
  if (code == zevl2::kCodeBadForm || code == zevl2::kCodeBrokenGap ||
      code == zevl2::kCodeOtherChannel || code == zevl2::kCodeMissing ||
      code == zevl2::kCodeNotJudged) {
    return false;
  }
  return bus::StatusAddressOf(received) != bus::StatusAddressOf(reference);
}

// Address, T or R, subaddress and count field: "%d-%s-%d-%d", written in place as each checked
// message's result keeps it.
void AppendCommandWordId(std::string* text, std::uint16_t w) {
  char id[16];
  char* at = PutField(id, bus::AddressOf(w));
  *at++ = '-';
  *at++ = bus::TransmitBit(w) ? 'T' : 'R';
  *at++ = '-';
  at = PutField(at, bus::SubaddressOf(w));
  *at++ = '-';
  at = PutField(at, bus::CountFieldOf(w));
  text->append(id, static_cast<std::size_t>(at - id));
}

// "-" not evaluated, "ОО" no answer, "ОФПП" bad form, else address and flags ("%d-%3.3X").
std::string StatusWordId(std::uint16_t code, std::uint16_t w, bool* formatted) {
  *formatted = false;
  if (code == zevl2::kCodeNotJudged) return "-";
  if (code == zevl2::kCodeMissing) return "ОО";
  if (code == zevl2::kCodeBadForm) return "ОФПП";
  *formatted = true;
  char id[8];
  char* at = PutField(id, bus::StatusAddressOf(w));
  *at++ = '-';
  at = PutStatusFlags(at, bus::StatusFlagsOf(w));
  return std::string(id, static_cast<std::size_t>(at - id));
}

// Each group's first entry of a name: a long frame is looked up, not searched. The names
// stand in the criteria and the message table, neither of which changes during the check: the
// maps look them up in place.
void IndexGroups(const CriteriaSet& set, CriteriaIndex& index) {
  index.resize(set.groups.size());
  for (std::size_t g = 0; g < set.groups.size(); ++g) {
    index[g].clear();
    index[g].reserve(set.groups[g].entries.size());
    for (const CriteriaEntry& e : set.groups[g].entries) index[g].emplace(e.messageName, &e);
  }
}

// The message's entry in the first group that takes its configuration and names it.
const CriteriaEntry* FindCriteria(const CriteriaSet& set, const CriteriaIndex& index,
                                  const MessageEntry& m) {
  for (std::size_t g = 0; g < set.groups.size(); ++g) {
    if (!ResultCompute::MatchFlags(set.groups[g].configuration, m.configuration)) continue;
    const auto found = index[g].find(m.name);
    if (found != index[g].end()) return found->second;
  }
  return nullptr;
}

// A further message of a name and configuration counted before: into the same entry.
void CountAgain(ResultEntry& merged, std::int32_t result, bool busy) {
  merged.checks += 1;
  if (result == 0) merged.errors += 1;
  if (busy) merged.busyReplies += 1;
  merged.resultCode = (result != 0 && merged.resultCode != 0) ? result : 0;
}

}  // namespace

const ResultCompute::ReadBack& ResultCompute::ReadBackOf(std::int32_t i, std::uint8_t addressOnly) {
  std::vector<ReadBack>& byElement = readBack_[addressOnly != 0 ? 1 : 0];
  // A frame holds a few hundred elements at most; one beyond any frame is not kept.
  constexpr std::int32_t kMostKept = 1 << 16;
  const bool keep = readBackKept_ && i >= 0 && i < kMostKept;
  if (keep && static_cast<std::size_t>(i) >= byElement.size()) {
    const std::int32_t size = frame != nullptr ? zevl2::GetFrameSize(frame) : 0;
    byElement.resize(static_cast<std::size_t>(std::clamp(size, i + 1, kMostKept)));
  }
  // What is kept is the frame's as it ran: another frame has other elements under its indices.
  assert((!readBackKept_ || frame == keptFrame_) && "read-backs kept across a change of frame");
  ReadBack& kept = keep ? byElement[static_cast<std::size_t>(i)] : unkept_;
  if (!keep || kept.element != i) {
    kept.status = kept.received = kept.reference = zevl2::MessageDescription{};
    kept.result = zevl2::GetMessageResult(frame, i, &kept.status, &kept.received, &kept.reference,
                                          addressOnly);
    kept.element = keep ? i : -1;
  }
  return kept;
}

std::int32_t ResultCompute::ReadMessageResult(std::int32_t i, zevl2::MessageDescription& s,
                                              zevl2::MessageDescription& r,
                                              zevl2::MessageDescription& x,
                                              std::uint8_t addressOnly) {
  const ReadBack& kept = ReadBackOf(i, addressOnly);
  s = kept.status;
  r = kept.received;
  x = kept.reference;
  return kept.result;
}

const std::string& ResultCompute::DisplayName(const std::string& messageName) {
  if (!readBackKept_) aliasesKept_.clear();
  auto at = aliasesKept_.find(messageName);
  if (at == aliasesKept_.end()) {
    at = aliasesKept_.emplace(messageName, CriteriaSetsAlias(criteriaSets, messageName)).first;
  }
  return at->second;
}

ResultCompute::KeepReadBacks::KeepReadBacks(ResultCompute* slot) : slot_(slot) {
  if (slot_->keepDepth_++ > 0) return;
  slot_->readBackKept_ = true;
  slot_->keptFrame_ = slot_->frame;
  // The room stays for the next frame; only what it held is forgotten.
  for (std::vector<ReadBack>& kept : slot_->readBack_) {
    for (ReadBack& r : kept) r.element = -1;
  }
  slot_->aliasesKept_.clear();
}

ResultCompute::KeepReadBacks::~KeepReadBacks() {
  assert(slot_->keepDepth_ > 0 && "a keep of read-backs ended that never began");
  if (--slot_->keepDepth_ > 0) return;
  slot_->readBackKept_ = false;
  slot_->aliasesKept_.clear();
}

bool ResultCompute::CheckCriteria(bool write) {
  // The frame stays as it ran for the whole check: its read-backs may be kept meanwhile.
  const KeepReadBacks keep(this);
  scratchLog.Reopen();
  ResultIteration builder;
  builder.SetDescriber([this](std::int32_t element, std::size_t position, ResultIteration& into) {
    DescribeMessage(element, into, position);
  });
  std::int32_t errors = 0;
  std::vector<ResultEntry> local;
  CriteriaIndex index;
  bool justEmptied = true;
  for (const CriteriaSet& set : criteriaSets) {
    // The first set finds the scratch file emptied just above.
    if (!justEmptied) scratchLog.Reopen();
    justEmptied = false;
    local.clear();
    builder.Reserve(messageTable.Size(), 0);
    if (!CheckCriteriaSet(set, builder, index, local)) return false;
    errors = 0;
    for (const ResultEntry& e : local) errors += e.errors;
    if (errors == 0) break;
    builder.NextAlternative();
  }
  builder.BuildFailureReport();
  if (errors != 0 && write) builder.WriteTo(errorLog);
  std::vector<ResultEntry>& into = write ? keptResults : checkResults;
  into.insert(into.end(), local.begin(), local.end());
  return true;
}

bool ResultCompute::CheckCriteriaSet(const CriteriaSet& set, ResultIteration& builder,
                                     CriteriaIndex& index, std::vector<ResultEntry>& local) {
  IndexGroups(set, index);
  // Where each name and configuration is counted.
  std::unordered_map<CountedKey, std::size_t, CountedKeyHash> counted;
  counted.reserve(messageTable.Size());
  for (std::size_t j = 0; j < messageTable.Size(); ++j) {
    const MessageEntry& m = messageTable[j];
    const CriteriaEntry* entry = FindCriteria(set, index, m);
    if (entry == nullptr) {
      lastErrorText = "Не найдено критериев для сообщения ";
      lastErrorText +=
          platform::Format(" \"%s\" (конфиг.=%4.4X)\n ", m.name.c_str(), m.configuration);
      return false;
    }

    builder.DescribeLater(m.number, j);
    const Criterion* tried = nullptr;
    const std::int32_t result = CheckMessage(m, *entry, builder, tried);
    builder.AddMessage(m.name);
    const std::int32_t kinds = tried != nullptr ? tried->wordKinds : 0;
    const bool busy = ReadReplyStatus(m.number, kinds);

    const auto [at, fresh] = counted.try_emplace(CountedKey{m.name, m.configuration}, local.size());
    if (fresh) {
      local.push_back(NewResultEntry(m, set, *entry, tried, result, busy));
    } else {
      CountAgain(local[at->second], result, busy);
    }
  }
  return true;
}

std::int32_t ResultCompute::CheckMessage(const MessageEntry& m, const CriteriaEntry& entry,
                                         ResultIteration& builder, const Criterion*& tried) {
  std::int32_t result = 0;
  tried = nullptr;
  for (const Criterion& c : entry.criteria) {
    tried = &c;
    result = CheckDataWords(m.number, c.expectedFlags, c.wordKinds, builder, c.dataValue,
                            c.excludedBits);
    builder.AddCriterionResult(result == 1, c);
    if (result == 1) break;
  }
  return result;
}

ResultEntry ResultCompute::NewResultEntry(const MessageEntry& m, const CriteriaSet& set,
                                          const CriteriaEntry& entry, const Criterion* tried,
                                          std::int32_t result, bool busy) {
  ResultEntry e;
  e.name = m.name;
  e.setName = set.name;
  e.configuration = m.configuration;
  e.alias = entry.alias;
  e.checks = 1;
  e.errors = result == 0 ? 1 : 0;
  e.busyReplies = busy ? 1 : 0;
  e.resultCode = result;
  e.expectedFlags = tried != nullptr ? tried->expectedFlags : 0;
  // The words' codes these texts tell (missing, bad form, not evaluated) are the same in
  // both forms: the judged read-back serves.
  const ReadBack& back = ReadBackOf(m.number, 0);
  e.commandText = MessageIdText(back.reference, back.status, back.received, true);
  e.replyText = MessageIdText(back.reference, back.status, back.received, false);
  return e;
}

std::int32_t ResultCompute::CheckDataWords(std::int32_t number, std::int32_t flags,
                                           std::int32_t kinds, ResultIteration& builder,
                                           std::int32_t value, std::int32_t excluded) {
  if (flags & kFlagNone) return 1;
  // A message that cannot be read back (no frame any more) has no response to pass anything.
  const bool readable = frame != nullptr && zevl2::GetFrameElement(frame, number) != nullptr;
  static const ReadBack kNothing{};
  const ReadBack& back = readable ? ReadBackOf(number, 0) : kNothing;
  const zevl2::MessageDescription& s = back.status;
  const zevl2::MessageDescription& r = back.received;
  const zevl2::MessageDescription& x = back.reference;
  const std::int32_t answer = readable ? back.result : 0;

  std::int32_t wordsOk = 1;
  bool hit = false;
  struct Word {
    std::int32_t kind;
    std::uint16_t code;
    std::uint16_t value;
    std::uint16_t reference;
    bool status;
    bool sent;  // the tester transmits it: nothing of it is read back
  };
  const Word words[] = {
      {zevl2::kWordCw1, s.commandWord1, r.commandWord1, x.commandWord1, false,
       (x.transmittedWords & zevl2::kWordCw1) != 0},
      {zevl2::kWordCw2, s.commandWord2, r.commandWord2, x.commandWord2, false,
       (x.transmittedWords & zevl2::kWordCw2) != 0},
      {zevl2::kWordSw1, s.statusWord1, r.statusWord1, x.statusWord1, true, false},
      {zevl2::kWordSw2, s.statusWord2, r.statusWord2, x.statusWord2, true, false},
  };
  for (const Word& w : words) {
    if ((kinds & w.kind) == 0) continue;
    if (!readable) {
      wordsOk = 0;
      continue;
    }
    // A command word the tester sent went out as built: it is there and right, and it carries
    // no status bits to compare with flags or exclusions. Only a demand that it be missing
    // fails.
    if (w.sent) {
      if (flags & kFlagNr) wordsOk = 0;
      continue;
    }
    // An excluded bit seen only in the second status word fails the check but is not
    // reported as the reason.
    bool wordHit = hit;
    std::int32_t ok = CheckWordFlags(w.code, w.value, flags, wordHit, excluded);
    if (w.kind != zevl2::kWordSw2) hit = wordHit;
    if (w.status && ForeignStatus(w.code, w.value, w.reference)) ok = 0;
    wordsOk = wordsOk && ok ? 1 : 0;
  }

  bool dataOk = true;
  if (kinds & zevl2::kWordData) {
    if (!readable) {
      dataOk = false;
    } else if (value != -1) {
      dataOk = r.dataWords[0] == static_cast<std::uint16_t>(value & 0xFFFF);
    } else {
      // The expected words' codes, and the first word's even when none is expected: all are
      // looked at, which is cheaper than stopping at the first bad one.
      const unsigned n = x.dataCount == 0 ? 1 : std::min<unsigned>(x.dataCount, bus::kMaxDataWords);
      bool bad = false;
      for (unsigned i = 0; i < n; ++i) {
        bad |= s.dataWords[i] != 0 && s.dataWords[i] != zevl2::kCodeNotJudged;
      }
      dataOk = !bad;
    }
    // A word beyond the expected answer leaves every word's own code clean: the count of the
    // data words is wrong all the same, whatever value the first one has.
    if (answer == zevl2::kResultWordFollows) dataOk = false;
  }
  if (wordsOk && dataOk) return 1;

  builder.AppendLine(kAsterisks69);
  if (!wordsOk) {
    if (hit) {
      builder.AppendLine("Ошибка в " + WordKindsText(kinds) + ": не ожидались флаги - " +
                         platform::Format("0x%x", static_cast<unsigned>(excluded)) + " (" +
                         StatusBitsText(excluded) + " )");
    } else {
      builder.AppendLine("Ошибка в " + WordKindsText(kinds) + ": ожидалось - " +
                         ErrorFlagsText(flags));
    }
  }
  if (!dataOk) builder.AppendLine("Ошибка в СД ");
  if (value != -1) builder.AppendLine(platform::Format("Альтернативное СД : 0x%4.4X", value));
  builder.AppendLine(kAsterisks69);
  return 0;
}

std::int32_t ResultCompute::CheckWordFlags(std::uint16_t code, std::uint16_t word,
                                           std::int32_t flags, bool& hit, std::int32_t excluded) {
  if (flags & kFlagNone) return 1;
  auto w = static_cast<std::uint16_t>(bus::StatusFlagsOf(word));
  const std::uint16_t raw = w;
  std::uint16_t mask = 0;
  if (flags & kFlagBcr) mask |= bus::kStatusBroadcastReceived;
  if (flags & kFlagBusy) mask |= bus::kStatusBusy;
  if (flags & kFlagCs) mask |= bus::kStatusBusy | bus::kStatusServiceRequest;
  if (flags & kFlagDba) mask |= bus::kStatusDynamicBusAcceptance;
  if (flags & kFlagSrb) mask |= bus::kStatusServiceRequest;
  if (flags & kFlagMe) mask |= bus::kStatusMessageError;
  if (flags & kFlagSf) mask |= bus::kStatusSubsystemFlag;
  if (flags & kFlagTf) mask |= bus::kStatusTerminalFlag;
  // A normal status allows busy and service request unless they are demanded outright.
  if (flags & kFlagCs) {
    if ((flags & kFlagSrb) == 0) w |= bus::kStatusServiceRequest;
    if ((flags & kFlagBusy) == 0) w |= bus::kStatusBusy;
  }
  std::int32_t answer;
  switch (code) {
    case zevl2::kCodeBadForm:
    case zevl2::kCodeOtherChannel:
    case zevl2::kCodeNotJudged: answer = 0; break;
    case zevl2::kCodeBrokenGap: answer = (flags & kFlagNoGap) ? 1 : 0; break;
    case zevl2::kCodeMissing: answer = (flags & kFlagNr) ? 1 : 0; break;
    default:
      answer =
          (flags & (kFlagNr | kFlagNone)) ? 0 : ((w & mask) == mask && (w & ~mask) == 0 ? 1 : 0);
      break;
  }
  if (raw & excluded) {
    hit = true;
    answer = 0;
  }
  return answer;
}

bool ResultCompute::ReadReplyStatus(std::int32_t number, std::int32_t kinds) {
  if (frame == nullptr || zevl2::GetFrameElement(frame, number) == nullptr) return false;
  const ReadBack& back = ReadBackOf(number, 0);
  if (back.result == zevl2::kResultNoResponse) return false;
  const zevl2::MessageDescription& s = back.status;
  const zevl2::MessageDescription& r = back.received;
  std::uint16_t code, word;
  if (kinds & zevl2::kWordSw1) {
    code = s.statusWord1;
    word = r.statusWord1;
  } else if (kinds & zevl2::kWordSw2) {
    code = s.statusWord2;
    word = r.statusWord2;
  } else {
    return false;
  }
  if (code == zevl2::kCodeMissing || code == zevl2::kCodeBadForm || code == zevl2::kCodeNotJudged) {
    return false;
  }
  return (word & bus::kStatusBusy) != 0;
}

std::string ResultCompute::MessageIdText(const zevl2::MessageDescription& x,
                                         const zevl2::MessageDescription& s,
                                         const zevl2::MessageDescription& r, bool commandForm) {
  std::string text;
  if (commandForm) {
    if (x.transmittedWords & zevl2::kWordCw1) AppendCommandWordId(&text, x.commandWord1);
    if (x.transmittedWords & zevl2::kWordCw2) {
      if (!text.empty()) text += "  ";
      AppendCommandWordId(&text, x.commandWord2);
    }
    return text;
  }
  bool formatted = false;
  if (x.expectedWords & zevl2::kWordSw1)
    text = StatusWordId(s.statusWord1, r.statusWord1, &formatted);
  if (x.expectedWords & zevl2::kWordSw2) {
    const std::string second = StatusWordId(s.statusWord2, r.statusWord2, &formatted);
    if (!formatted) {
      text = second;
    } else {
      if (!text.empty()) text += ' ';
      text += second;
    }
  }
  return text;
}

}  // namespace devices
