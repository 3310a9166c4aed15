/*
 * Keeps two tables of what a terminal supports, one for mode codes and one for data word counts,
 * and answers questions about commands from them. The constructor sets the starting state,
 * SetModeCode and SetWordCount change single entries, and lookups go through GetModeCode and
 * GetWordCount, which check ranges and index the arrays. On top of these, the Find methods search
 * for a subaddress, count or code that carries a given mark. MessageKindOf and ClassifyMessage
 * combine the tables with the terminal's address and broadcast setting into a word of class bits.
 * MatchesClass then tests such a word against a mask and needs no configuration.
 */
#include "kengine/Configuration.h"

#include <cstring>

#include "kshared/BusCommandWord.h"
#include "kshared/ModeCodes.h"

namespace kengine {

namespace bus = kshared::bus;
namespace mode = kshared::mode_code;

namespace {

constexpr bool ValidCode(int code) { return code >= 0 && code <= 31; }
// Subaddresses 0 and 31 are left out because they announce a mode code, so they have no row in the
// word count table.
constexpr bool DataSubaddress(int subaddress) { return subaddress >= 1 && subaddress <= 30; }
// Index of the mode code table's third dimension: 0 for subaddress 0, 1 for subaddress 31.
constexpr int Form(bool subaddressZero) { return subaddressZero ? 0 : 1; }
// Index of a word count table: 0 receive, 1 broadcast receive, 2 transmit, 3 broadcast transmit.
constexpr int Table(bool transmit, bool broadcast) {
  return (transmit ? 2 : 0) + (broadcast ? 1 : 0);
}

// The two choices that Table turns into an index; a value-initialized one means receive, not
// broadcast.
struct TableChoice {
  bool transmit;
  bool broadcast;
};

}  // namespace

// The bit is 0 just for the codes whose data word goes to the terminal; codes without a data word
// count as transmit.
bool Configuration::StandardTransmitBit(int code) { return !mode::ReceivesData(code); }

Configuration::Configuration() {
  for (std::size_t i = 0; i < dataWords.size(); ++i) dataWords[i] = static_cast<std::uint16_t>(i);
  std::memset(wordCounts_, 0, sizeof wordCounts_);
  // A byte fill is enough because each entry is a single byte; whatever the loop below does not
  // set stays kNotApplicable.
  std::memset(modeCodes_, kNotApplicable, sizeof modeCodes_);
  for (int code = 0; code < 32; ++code) {
    int nonBroadcast = kNotApplicable;
    int broadcast = kNotApplicable;
    // Codes that may not be broadcast get the non-broadcast entry alone. Codes matching neither
    // branch keep kNotApplicable in both, and SetModeCode will refuse to switch them on.
    if (mode::BroadcastForbidden(code)) {
      nonBroadcast = kImplemented;
    } else if ((code >= mode::kSynchronize && code <= mode::kReset) || mode::ReceivesData(code)) {
      nonBroadcast = kImplemented;
      broadcast = kImplemented;
    }
    // Only the entry with the code's standard transmit bit is filled. The opposite bit stays
    // kNotApplicable, which is how ModeCodeKind comes to report a command with the wrong bit as
    // UNDEFINED.
    const int tr = StandardTransmitBit(code) ? 1 : 0;
    for (int form = 0; form < 2; ++form) {
      modeCodes_[code][0][form][tr] = static_cast<std::uint8_t>(nonBroadcast);
      modeCodes_[code][1][form][tr] = static_cast<std::uint8_t>(broadcast);
    }
  }
}

// Returns false when the code is out of range or the combination does not exist. True does not
// prove a change: for a mandatory code the request is accepted and the entry stays as it was.
bool Configuration::SetModeCode(int code, bool broadcast, bool subaddressZero, bool implemented) {
  if (!ValidCode(code)) return false;
  // Codes that every terminal implements: the setters leave them alone.
  if (mode::Mandatory(code)) return true;
  std::uint8_t& entry =
      modeCodes_[code][broadcast][Form(subaddressZero)][StandardTransmitBit(code) ? 1 : 0];
  // kNotApplicable is a fixed property of the code, not a setting, so it can't be overwritten;
  // only implemented and not implemented replace each other.
  if (entry == kNotApplicable) return false;
  entry = implemented ? kImplemented : kNotImplemented;
  return true;
}

// Takes the transmit bit as it stood in the command, while IsModeCodeAllowed supplies the standard
// one. The answer is one of three states, so compare it with kImplemented rather than test it as a
// boolean.
int Configuration::GetModeCode(int code, bool broadcast, bool subaddressZero,
                               bool transmitBit) const {
  if (!ValidCode(code)) return kNotApplicable;
  return modeCodes_[code][broadcast][Form(subaddressZero)][transmitBit ? 1 : 0];
}

int Configuration::IsModeCodeAllowed(int code, bool broadcast, bool subaddressZero) const {
  if (!ValidCode(code)) return kNotApplicable;
  return GetModeCode(code, broadcast, subaddressZero, StandardTransmitBit(code));
}

// A code that may be broadcast is judged by its broadcast entries, any other by its non-broadcast
// ones. One of the two subaddress forms is enough.
bool Configuration::ModeCodeUsable(int code) const {
  if (!ValidCode(code)) return false;
  const bool broadcast = !mode::BroadcastForbidden(code);
  return IsModeCodeAllowed(code, broadcast, true) == kImplemented ||
         IsModeCodeAllowed(code, broadcast, false) == kImplemented;
}

// Returns the first implemented code from a list chosen by the message kind, or -1 with
// *subaddress untouched. The order within each list is the order of preference, and the closing -1
// ends the search loop, so it must stay last.
int Configuration::FindImplementedModeCode(int kind, int* subaddress) const {
  static constexpr int kNone[] = {-1};
  static constexpr int kModeCode[] = {mode::kDynamicBusControl, mode::kTransmitStatus, -1};
  static constexpr int kDataTx[] = {mode::kTransmitVector, mode::kTransmitLastCommand,
                                    mode::kTransmitBitWord, -1};
  static constexpr int kDataRx[] = {mode::kSynchronizeWithData, mode::kSelectedShutdown,
                                    mode::kSelectedOverride, -1};
  static constexpr int kBroad[] = {mode::kSynchronize,
                                   mode::kInitiateSelfTest,
                                   mode::kTransmitterShutdown,
                                   mode::kOverrideShutdown,
                                   mode::kInhibitTerminalFlag,
                                   mode::kOverrideInhibit,
                                   mode::kReset,
                                   -1};
  const int* candidates = kNone;
  bool broadcast = false;
  switch (kind) {
    case MessageKind::MODECODE: candidates = kModeCode; break;
    case MessageKind::MODECODE_DATA_TX: candidates = kDataTx; break;
    case MessageKind::MODECODE_DATA_RX: candidates = kDataRx; break;
    case MessageKind::MODECODE_BROAD:
      candidates = kBroad;
      broadcast = true;
      break;
    case MessageKind::MODECODE_DATA_BROAD:
      // The data-receiving codes serve both kinds; only the broadcast flag, and so the table entry
      // consulted, differs.
      candidates = kDataRx;
      broadcast = true;
      break;
    default: return -1;
  }
  for (const int* code = candidates; *code >= 0; ++code) {
    // Subaddress 31 is tried before 0 for the same code, so a code implemented in both forms is
    // reported with 31.
    if (IsModeCodeAllowed(*code, broadcast, false) == kImplemented) {
      if (subaddress) *subaddress = 31;
      return *code;
    }
    if (IsModeCodeAllowed(*code, broadcast, true) == kImplemented) {
      if (subaddress) *subaddress = 0;
      return *code;
    }
  }
  return -1;
}

// Arguments out of range are ignored without notice.
void Configuration::SetWordCount(bool transmit, bool broadcast, int subaddress, int wordCount,
                                 std::uint8_t value) {
  if (!DataSubaddress(subaddress) || wordCount < 0 || wordCount > bus::kMaxDataWords) return;
  // The five-bit count field of a command word writes 32 words as 0, so both spellings must reach
  // the same entry: count 0 and count 32 both land at index 31.
  const int wc = wordCount == 0 ? bus::kMaxDataWords : wordCount;
  wordCounts_[Table(transmit, broadcast)][subaddress - 1][wc - 1] = value;
}

// A result of 0 can mean an unmarked entry or arguments out of range.
std::uint8_t Configuration::GetWordCount(bool transmit, bool broadcast, int subaddress,
                                         int wordCount) const {
  if (!DataSubaddress(subaddress) || wordCount < 0 || wordCount > bus::kMaxDataWords) return 0;
  const int wc = wordCount == 0 ? bus::kMaxDataWords : wordCount;
  return wordCounts_[Table(transmit, broadcast)][subaddress - 1][wc - 1];
}

// Tests for equality with the mark, so a mark of 0 finds the first count that is not set. Returns
// -1 when nothing fits.
int Configuration::FindFirstWordCount(int subaddress, bool transmit, bool broadcast,
                                      int mark) const {
  if (!DataSubaddress(subaddress)) return -1;
  for (int wc = 1; wc <= bus::kMaxDataWords; ++wc) {
    if (GetWordCount(transmit, broadcast, subaddress, wc) == mark) return wc;
  }
  return -1;
}

int Configuration::FindLastWordCount(int subaddress, bool transmit, bool broadcast,
                                     int mark) const {
  if (!DataSubaddress(subaddress)) return -1;
  for (int wc = bus::kMaxDataWords; wc >= 1; --wc) {
    if (GetWordCount(transmit, broadcast, subaddress, wc) == mark) return wc;
  }
  return -1;
}

// Returns a word count, not a subaddress, and 0 when none is found. On entry *subaddress is either
// a fixed subaddress to search or 255 for any; in the second case the one found is written back,
// and 255 remains if there is none. A null pointer also means any, but then only the count is
// reported.
int Configuration::FindSubaddress(int* subaddress, int codeValue, int kind, bool last,
                                  int mark) const {
  int any = 255;
  if (!subaddress) subaddress = &any;
  TableChoice table{true, false};
  switch (kind) {
    case MessageKind::BCtoRT:
    case MessageKind::MODECODE_DATA_RX: table = {false, false}; break;
    case MessageKind::RTtoRT:
    case MessageKind::BCtoRT_BROAD: table = {false, true}; break;
    // The mode code kinds here answer at once, without touching *subaddress or the word count
    // tables.
    case MessageKind::MODECODE: return codeValue <= 15 ? 1 : 0;
    case MessageKind::MODECODE_BROAD: return 0;
    case MessageKind::MODECODE_DATA_BROAD: return 1;
    default: break;  // transmit non-broadcast
  }
  int answer = 0;
  if (*subaddress != 255) {
    answer = last ? FindLastWordCount(*subaddress, table.transmit, table.broadcast, mark)
                  : FindFirstWordCount(*subaddress, table.transmit, table.broadcast, mark);
  } else if (last) {
    int best = 0;
    // The strict comparison below keeps the lowest subaddress on a tie and rejects the -1 of an
    // empty one. Nothing can beat 32, so the search stops there.
    for (int sa = 1; sa <= 30 && best != bus::kMaxDataWords; ++sa) {
      const int wc = FindLastWordCount(sa, table.transmit, table.broadcast, mark);
      if (wc > best) {
        best = wc;
        *subaddress = sa;
      }
    }
    answer = best;
  } else {
    // The first subaddress with a marked word count is taken even when that count is 32, so
    // the answer always names a subaddress when one exists.
    int best = bus::kMaxDataWords;
    bool found = false;
    for (int sa = 1; sa <= 30 && best != 1; ++sa) {
      const int wc = FindFirstWordCount(sa, table.transmit, table.broadcast, mark);
      // Without this skip, the -1 of an empty subaddress would pass as the smallest count.
      if (wc < 0) continue;
      // If subaddress 3 starts at 32 and subaddress 5 at 4, the first is taken through found, then
      // replaced, giving subaddress 5 and count 4.
      if (!found || wc < best) {
        best = wc;
        *subaddress = sa;
        found = true;
      }
    }
    answer = found ? best : 0;
  }
  return answer < 0 ? 0 : answer;
}

namespace {
// Knows just the three plain data transfers; for other kinds it returns false, and the two
// searches below then answer -1.
bool WordCountTable(int kind, TableChoice* table) {
  switch (kind) {
    case MessageKind::BCtoRT: *table = {false, false}; return true;
    case MessageKind::RTtoBC: *table = {true, false}; return true;
    case MessageKind::BCtoRT_BROAD: *table = {false, true}; return true;
    default: return false;
  }
}
}  // namespace

// Returns the subaddress and puts the count in *wordCount, which keeps its old value on failure.
// Counts form the outer loop, so a larger count wins over a lower subaddress: with 10 words marked
// at subaddress 2 and 20 at subaddress 7, a minimum of 5 gives 7 and 20, and a minimum of 21 gives
// -1.
int Configuration::FindLargestWordCount(int kind, int smallestWordCount, int* wordCount,
                                        int mark) const {
  TableChoice table{};
  if (!WordCountTable(kind, &table) || smallestWordCount > 32) return -1;
  // The loop must not reach 0, which GetWordCount would read as 32.
  const int bound = smallestWordCount < 1 ? 1 : smallestWordCount;
  for (int wc = 32; wc >= bound; --wc) {
    for (int sa = 1; sa <= 30; ++sa) {
      if (GetWordCount(table.transmit, table.broadcast, sa, wc) == mark) {
        if (wordCount) *wordCount = wc;
        return sa;
      }
    }
  }
  return -1;
}

// The mirror of FindLargestWordCount: the smallest marked count wins, then the lowest subaddress.
int Configuration::FindSmallestWordCount(int kind, int largestWordCount, int* wordCount,
                                         int mark) const {
  TableChoice table{};
  if (!WordCountTable(kind, &table) || largestWordCount < 1) return -1;
  // Beyond 32 GetWordCount answers 0, which a search for mark 0 would take as a hit.
  const int bound = largestWordCount > 32 ? 32 : largestWordCount;
  for (int wc = 1; wc <= bound; ++wc) {
    for (int sa = 1; sa <= 30; ++sa) {
      if (GetWordCount(table.transmit, table.broadcast, sa, wc) == mark) {
        if (wordCount) *wordCount = wc;
        return sa;
      }
    }
  }
  return -1;
}

// The broadcast address counts as the terminal's own only while broadcast reception is on.
bool Configuration::IsOwnAddress(int a) const {
  return a == address || (a == bus::kBroadcastAddress && broadcastReception);
}

// Looks only at the tables: whether the address is the terminal's own is a separate question,
// answered by Own. The last argument is a word count for data subaddresses and a mode code for the
// mode subaddresses.
bool Configuration::IsCommandLegal(int a, int subaddress, bool transmitBit,
                                   int wordCountOrCode) const {
  const bool broadcast = a == bus::kBroadcastAddress;
  if (DataSubaddress(subaddress)) {
    if (wordCountOrCode < 0 || wordCountOrCode > 32) return false;
    return GetWordCount(transmitBit, broadcast, subaddress, wordCountOrCode) != 0;
  }
  if (bus::IsModeSubaddress(subaddress)) {
    return GetModeCode(wordCountOrCode, broadcast, subaddress == 0, transmitBit) == kImplemented;
  }
  return false;
}

unsigned Configuration::Own(int a) const {
  return IsOwnAddress(a) ? MessageClass::VALID : MessageClass::INVALID;
}

// Works out two independent answers: the kind follows from the code, transmit bit and address, the
// legality bits from the table. Kind is EXTENDED when these fit no standard format, as for a
// synchronize command with transmit bit 0, whose class is UNDEFINED.
int Configuration::ModeCodeKind(int a, int subaddress, bool transmitBit, int code,
                                unsigned* classWord) const {
  using namespace MessageClass;
  const bool broadcast = a == bus::kBroadcastAddress;
  unsigned c = MODECODE | Own(a) | (broadcast ? BROADCAST : NONBROADCAST);
  int kind = MessageKind::EXTENDED;
  if (code >= mode::kDynamicBusControl && code <= mode::kReset) {
    if (!transmitBit)
      kind = MessageKind::EXTENDED;
    else if (broadcast)
      kind = mode::BroadcastForbidden(code) ? MessageKind::EXTENDED : MessageKind::MODECODE_BROAD;
    else
      kind = MessageKind::MODECODE;
  } else if (mode::TransmitsData(code)) {
    kind = (!transmitBit || broadcast) ? MessageKind::EXTENDED : MessageKind::MODECODE_DATA_TX;
  } else if (mode::ReceivesData(code)) {
    if (transmitBit)
      kind = MessageKind::EXTENDED;
    else
      kind = broadcast ? MessageKind::MODECODE_DATA_BROAD : MessageKind::MODECODE_DATA_RX;
  }
  c &= ~(LEGAL | ILLEGAL | UNDEFINED);
  switch (GetModeCode(code, broadcast, subaddress == 0, transmitBit)) {
    case kImplemented: c |= LEGAL; break;
    case kNotImplemented: c |= ILLEGAL; break;
    default: c |= UNDEFINED; break;
  }
  if (classWord) *classWord = c;
  return kind;
}

// Judges a single command word, which cannot show a terminal-to-terminal transfer, so those kinds
// are not returned.
int Configuration::MessageKindOf(int a, int subaddress, bool transmitBit, int wordCountOrCode,
                                 unsigned* classWord) const {
  using namespace MessageClass;
  if (bus::IsModeSubaddress(subaddress)) {
    return ModeCodeKind(a, subaddress, transmitBit, wordCountOrCode, classWord);
  }
  unsigned c = 0;
  int kind = 0;
  if (a == bus::kBroadcastAddress) {
    c = BROADCAST | NONMODECODE;
    if (transmitBit) {
      // A broadcast transmit command has no legal form.
      if (classWord) *classWord = c | ILLEGAL | VALID;
      return MessageKind::EXTENDED;
    }
    kind = MessageKind::BCtoRT_BROAD;
  } else {
    c = NONBROADCAST | NONMODECODE;
    kind = transmitBit ? MessageKind::RTtoBC : MessageKind::BCtoRT;
  }
  c |= Own(a);
  c |= IsCommandLegal(a, subaddress, transmitBit, wordCountOrCode) ? LEGAL : ILLEGAL;
  if (classWord) *classWord = c;
  return kind;
}

// Unlike MessageKindOf, starts from a known kind and needs roles to decide which of two terminals
// the class describes.
unsigned Configuration::ClassifyMessage(int kind, int firstAddress, int secondAddress,
                                        int subfirstAddress, int subsecondAddress,
                                        int wordCountOrCode, int roles) const {
  using namespace MessageClass;
  const int s1 = subfirstAddress & 0x1F;
  const int s2 = subsecondAddress & 0x1F;
  // A count of 32 becomes 0 here, which GetWordCount reads as 32 again.
  const int w = wordCountOrCode & 0x1F;
  auto legal = [&](int a, int s, bool t) { return IsCommandLegal(a, s, t, w) ? LEGAL : ILLEGAL; };
  auto mc = [&](bool broadcast) {
    switch (IsModeCodeAllowed(w, broadcast, s1 == 0)) {
      case kImplemented: return LEGAL;
      case kNotImplemented: return ILLEGAL;
      default: return UNDEFINED;
    }
  };
  unsigned c = 0;
  switch (kind) {
    case MessageKind::BCtoRT:
      c = Own(firstAddress) | legal(firstAddress, s1, false) | NONBROADCAST | NONMODECODE;
      break;
    case MessageKind::RTtoBC:
      c = Own(firstAddress) | legal(firstAddress, s1, true) | NONBROADCAST | NONMODECODE;
      break;
    case MessageKind::RTtoRT:
      // In the RT2 role the terminal is the transmitter, judged by the second address; otherwise
      // it is the receiver, judged by the first.
      if (roles & MessageRole::RT2) {
        c = Own(secondAddress) | legal(secondAddress, s2, true) | NONBROADCAST | NONMODECODE;
      } else {
        c = Own(firstAddress) | legal(firstAddress, s1, false) | NONBROADCAST | NONMODECODE;
      }
      break;
    case MessageKind::BCtoRT_BROAD:
      // The fixed 31 makes IsCommandLegal use the broadcast table whatever firstAddress holds.
      c = Own(firstAddress) | legal(31, s1, false) | BROADCAST | NONMODECODE;
      break;
    case MessageKind::RTtoRT_BROAD:
      if (roles & MessageRole::RT) {
        c = Own(firstAddress) | legal(firstAddress, s1, false) | BROADCAST | NONMODECODE;
      } else {
        // The transmitting side is given LEGAL without consulting the word count table.
        c = Own(secondAddress) | LEGAL | BROADCAST | NONMODECODE;
      }
      break;
    case MessageKind::MODECODE:
    case MessageKind::MODECODE_DATA_TX:
    case MessageKind::MODECODE_DATA_RX:
      c = Own(firstAddress) | mc(false) | NONBROADCAST | MODECODE;
      break;
    case MessageKind::MODECODE_BROAD:
    case MessageKind::MODECODE_DATA_BROAD:
      c = Own(firstAddress) | mc(true) | BROADCAST | MODECODE;
      break;
    case MessageKind::EXTENDED: return EXTENDED;
    default: return 0;
  }
  // For an address that is not the terminal's own, the other bits are dropped, so INVALID stands
  // alone.
  return (c & INVALID) ? INVALID : c;
}

// Passes a class whose bits all lie in the mask, and so a class of 0 passes any mask. The rules
// after that first test let through a few classes with a bit the mask lacks.
bool Configuration::MatchesClass(unsigned mask, unsigned classWord) {
  using namespace MessageClass;
  const unsigned c = classWord & 0xFFFF;
  if ((c & ~mask) == 0) return true;
  auto has = [](unsigned set, unsigned bits) { return (set & bits) == bits; };
  constexpr unsigned kKnown = VALID | INVALID | LEGAL | ILLEGAL | MODECODE | NONMODECODE |
                              BROADCAST | NONBROADCAST | UNDEFINED;
  // Bits that no rule below speaks for must be in the mask.
  if ((c & ~kKnown & ~mask) != 0) return false;
  if ((c & UNDEFINED) && !(has(mask, VALID | MODECODE) && !(mask & LEGAL))) return false;
  // A class without a legality bit, such as a lone INVALID or EXTENDED, can't get past this point;
  // it matches only through the subset test above.
  if (!(mask & c & (LEGAL | ILLEGAL | UNDEFINED))) return false;
  if ((c & NONBROADCAST) && !(mask & NONBROADCAST)) return false;
  // BROADCAST may be missing from the mask if the mask has VALID and lacks NONBROADCAST. So VALID,
  // LEGAL and NONMODECODE in the mask accept a class of those three plus BROADCAST.
  if ((c & BROADCAST) && !((mask & VALID) && !(mask & NONBROADCAST))) return false;
  if ((c & NONMODECODE) && !(mask & NONMODECODE)) return false;
  if ((c & MODECODE) && !(mask & MODECODE)) return false;
  if ((c & ILLEGAL) && !has(mask, VALID | ILLEGAL)) return false;
  if ((c & LEGAL) && !has(mask, VALID | LEGAL)) return false;
  if ((c & INVALID) && !(mask & INVALID)) return false;
  if ((c & VALID) && !(mask & VALID)) return false;
  return true;
}

}  // namespace kengine
