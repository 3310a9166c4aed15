// Queries of the terminal configuration, as tables of cases.
#include <gtest/gtest.h>

#include "kengine/Configuration.h"

namespace kengine {

namespace {

using namespace MessageClass;
namespace K = MessageKind;

// Terminal at address 5: receives 1..32 words at subaddress 1, 4 words at 2 and 32 words at
// 3; transmits 2 or 3 words at 10; receives 5 broadcast words at 7.
Configuration Terminal() {
  // The entries are chosen so that searches can be told apart: subaddress 10 has two counts, so
  // first and last differ, and 32 words are received at both 1 and 3, so a tie has to be settled.
  Configuration c;
  c.address = 5;
  for (int wc = 1; wc <= 32; ++wc) c.SetWordCount(false, false, 1, wc, 1);
  c.SetWordCount(false, false, 2, 4, 1);
  c.SetWordCount(false, false, 3, 0, 1);  // 0 stands for 32
  c.SetWordCount(true, false, 10, 2, 1);
  c.SetWordCount(true, false, 10, 3, 1);
  c.SetWordCount(false, true, 7, 5, 1);
  return c;
}

// An answer of 0 means implemented, 1 not implemented and 2 not applicable, so the result must not
// be read as a boolean.
TEST(Configuration, DefaultModeCodeTable) {
  const Configuration c;
  // Codes, and the entry at their standard T/R bit without and with broadcast.
  struct Row {
    int first, last, nonBroadcast, broadcast;
    bool transmit;
  };
  // The rows cover codes 0 to 31 once each. Code 17, for example, is a receive code implemented
  // with and without broadcast, while code 16 transmits and is not applicable in broadcast.
  const Row rows[] = {{0, 0, 0, 2, true},   {2, 2, 0, 2, true},    {1, 1, 0, 0, true},
                      {3, 8, 0, 0, true},   {9, 15, 2, 2, true},   {16, 16, 0, 2, true},
                      {18, 19, 0, 2, true}, {17, 17, 0, 0, false}, {20, 21, 0, 0, false},
                      {22, 31, 2, 2, true}};
  for (const Row& r : rows) {
    for (int code = r.first; code <= r.last; ++code) {
      EXPECT_EQ(Configuration::StandardTransmitBit(code), r.transmit) << code;
      for (bool zero : {true, false}) {
        EXPECT_EQ(c.IsModeCodeAllowed(code, false, zero), r.nonBroadcast) << code;
        EXPECT_EQ(c.IsModeCodeAllowed(code, true, zero), r.broadcast) << code;
        // With the T/R bit opposite to the standard one, the entry is 2 for each code and form,
        // even where the code itself is implemented.
        for (bool broadcast : {true, false}) {
          EXPECT_EQ(c.GetModeCode(code, broadcast, zero, !r.transmit), 2) << code;
        }
      }
    }
  }
  // Codes outside 0 to 31 are answered as not applicable, so callers may pass them unchecked.
  EXPECT_EQ(c.IsModeCodeAllowed(32, false, true), 2);
  EXPECT_EQ(c.GetModeCode(-1, false, true, true), 2);
}

TEST(Configuration, SetModeCodeRules) {
  struct Case {
    // The answer tells whether the code is applicable in that form, not whether the entry changed:
    // clearing code 4 answers true and leaves it implemented, while code 9 is refused with false.
    int code;
    bool broadcast, zero, implemented;
    bool answer;
    int after;  // IsModeCodeAllowed afterwards
  };
  const Case cases[] = {
      {4, false, true, false, true, 0},  // always implemented: unchanged
      {2, true, true, true, true, 2},    // and broadcast 2 stays not applicable
      {0, true, false, true, false, 2},  // not applicable: refused
      {1, false, false, false, true, 1}, {17, true, true, false, true, 1},
      {9, false, true, true, false, 2},  {32, false, true, true, false, 2},
      {-3, false, true, true, false, 2},
  };
  for (const Case& t : cases) {
    // A new configuration for each case keeps the entry set by one row, such as code 1 turned off,
    // from affecting the next.
    Configuration c;
    EXPECT_EQ(c.SetModeCode(t.code, t.broadcast, t.zero, t.implemented), t.answer) << t.code;
    EXPECT_EQ(c.IsModeCodeAllowed(t.code, t.broadcast, t.zero), t.after) << t.code;
  }
  // Each code has separate entries for its two subaddress forms; turning one off and on again must
  // leave the other alone.
  Configuration c;
  c.SetModeCode(1, false, false, false);
  EXPECT_EQ(c.IsModeCodeAllowed(1, false, true), 0) << "the other form is not touched";
  c.SetModeCode(1, false, false, true);
  EXPECT_EQ(c.IsModeCodeAllowed(1, false, false), 0);
}

TEST(Configuration, WordCountTablesAndAddresses) {
  Configuration c = Terminal();
  // Counts 0 and 32 share one entry. Terminal() wrote it with 0 and it is read back here with
  // both.
  EXPECT_EQ(c.GetWordCount(false, false, 3, 0), 1) << "0 reads the entry of 32";
  EXPECT_EQ(c.GetWordCount(false, false, 3, 32), 1);
  // Reads outside subaddresses 1 to 30 or above 32 words answer 0, the same as an entry that is
  // not set.
  EXPECT_EQ(c.GetWordCount(false, false, 0, 4), 0);
  EXPECT_EQ(c.GetWordCount(false, false, 31, 4), 0);
  EXPECT_EQ(c.GetWordCount(false, false, 1, 33), 0);
  c.SetWordCount(false, false, 31, 4, 1);  // ignored
  c.SetWordCount(false, false, 2, 33, 1);  // ignored
  EXPECT_EQ(c.GetWordCount(false, false, 2, 33), 0);
  // The argument order changes here: the searches take the subaddress first, whereas GetWordCount
  // takes it after the two flags.
  EXPECT_EQ(c.FindFirstWordCount(2, false, false, 1), 4);
  EXPECT_EQ(c.FindLastWordCount(10, true, false, 1), 3);
  // Searching for mark 0 finds the first count that is not set: subaddress 10 has 2 and 3, so the
  // answer is 1.
  EXPECT_EQ(c.FindFirstWordCount(10, true, false, 0), 1);
  EXPECT_EQ(c.FindFirstWordCount(4, false, false, 1), -1);
  // Subaddress 0 has no table, so even a search for 0 answers -1, although GetWordCount reads 0
  // there.
  EXPECT_EQ(c.FindLastWordCount(0, false, false, 0), -1);

  EXPECT_TRUE(c.IsOwnAddress(5));
  EXPECT_FALSE(c.IsOwnAddress(6));
  // Address 31 is the broadcast address, and it counts as the terminal's own only once broadcast
  // reception is switched on.
  EXPECT_FALSE(c.IsOwnAddress(31));
  c.broadcastReception = true;
  EXPECT_TRUE(c.IsOwnAddress(31));
}

TEST(Configuration, IsCommandLegal) {
  const Configuration c = Terminal();
  struct Case {
    int a, s;
    bool t;
    int w;
    bool legal;
  };
  // A count of 0 is legal at subaddress 1 because it means 32, but 33 and -1 are not. At
  // subaddresses 0 and 31 the last number is a mode code: 2 is legal with the transmit bit,
  // illegal without it, and illegal at address 31, where it is not applicable. Address 31 with
  // subaddress 7 is legal although broadcast reception is off.
  const Case cases[] = {
      {5, 1, false, 0, true},   {5, 1, false, 33, false}, {5, 2, false, 4, true},
      {5, 2, false, 5, false},  {5, 10, true, 3, true},   {5, 10, false, 3, false},
      {31, 7, false, 5, true},  {31, 7, true, 5, false},  {31, 1, false, 1, false},
      {5, 0, true, 2, true},    {5, 0, false, 2, false},  {31, 0, true, 2, false},
      {31, 31, true, 1, true},  {5, 31, false, 17, true}, {5, 0, true, 40, false},
      {5, 32, false, 1, false}, {5, -1, false, 1, false}, {5, 1, false, -1, false},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(c.IsCommandLegal(t.a, t.s, t.t, t.w), t.legal)
        << t.a << "/" << t.s << "/" << t.t << "/" << t.w;
  }
}

TEST(Configuration, MessageKindOfOneCommandWord) {
  const Configuration c = Terminal();
  struct Case {
    int a, s;
    bool t;
    int w;
    int kind;
    unsigned cls;
  };
  // Validity and legality are judged apart: address 6 is not the terminal's, yet 4 words at
  // subaddress 1 give INVALID with LEGAL. A mode code that is reserved, out of range or sent with
  // the wrong T/R bit becomes EXTENDED and UNDEFINED, whereas a bad word count at a data
  // subaddress keeps its kind and is just ILLEGAL.
  const Case cases[] = {
      {5, 1, false, 4, K::BCtoRT, VALID | LEGAL | NONBROADCAST | NONMODECODE},
      {5, 2, false, 5, K::BCtoRT, VALID | ILLEGAL | NONBROADCAST | NONMODECODE},
      {6, 1, false, 4, K::BCtoRT, INVALID | LEGAL | NONBROADCAST | NONMODECODE},
      {5, 10, true, 3, K::RTtoBC, VALID | LEGAL | NONBROADCAST | NONMODECODE},
      {31, 7, false, 5, K::BCtoRT_BROAD, INVALID | LEGAL | BROADCAST | NONMODECODE},
      {31, 5, true, 0, K::EXTENDED, VALID | ILLEGAL | BROADCAST | NONMODECODE},
      {5, 0, true, 2, K::MODECODE, VALID | LEGAL | NONBROADCAST | MODECODE},
      {5, 31, false, 2, K::EXTENDED, VALID | UNDEFINED | NONBROADCAST | MODECODE},
      {31, 0, true, 2, K::EXTENDED, INVALID | UNDEFINED | BROADCAST | MODECODE},
      {31, 31, true, 1, K::MODECODE_BROAD, INVALID | LEGAL | BROADCAST | MODECODE},
      {5, 0, true, 16, K::MODECODE_DATA_TX, VALID | LEGAL | NONBROADCAST | MODECODE},
      {31, 0, true, 16, K::EXTENDED, INVALID | UNDEFINED | BROADCAST | MODECODE},
      {5, 0, false, 17, K::MODECODE_DATA_RX, VALID | LEGAL | NONBROADCAST | MODECODE},
      {31, 0, false, 17, K::MODECODE_DATA_BROAD, INVALID | LEGAL | BROADCAST | MODECODE},
      {5, 0, true, 17, K::EXTENDED, VALID | UNDEFINED | NONBROADCAST | MODECODE},
      {5, 0, true, 9, K::EXTENDED, VALID | UNDEFINED | NONBROADCAST | MODECODE},
      {5, 0, true, 40, K::EXTENDED, VALID | UNDEFINED | NONBROADCAST | MODECODE},
      {5, 15, false, 33, K::BCtoRT, VALID | ILLEGAL | NONBROADCAST | NONMODECODE},
  };
  for (const Case& t : cases) {
    // The starting value matches none of the expected classes, so a call that left the class
    // unwritten would fail the second check.
    unsigned cls = 0xDEAD;
    EXPECT_EQ(c.MessageKindOf(t.a, t.s, t.t, t.w, &cls), t.kind)
        << t.a << "/" << t.s << "/" << t.t << "/" << t.w;
    EXPECT_EQ(cls, t.cls) << t.a << "/" << t.s << "/" << t.t << "/" << t.w;
  }
  // The same broadcast command was INVALID in the table above; switching reception on changes that
  // bit and leaves LEGAL as it was.
  Configuration ownBroadcast = Terminal();
  ownBroadcast.broadcastReception = true;
  unsigned cls = 0;
  EXPECT_EQ(ownBroadcast.MessageKindOf(31, 7, false, 5, &cls), K::BCtoRT_BROAD);
  EXPECT_EQ(cls, VALID | LEGAL | BROADCAST | NONMODECODE);
}

TEST(Configuration, ClassifyMessage) {
  Configuration c = Terminal();
  // Turns off code 1 in its subaddress 31 form without broadcast. That makes the MODECODE row with
  // code 1 ILLEGAL, while the MODECODE_BROAD row with the same code stays LEGAL.
  c.SetModeCode(1, false, false, false);
  struct Case {
    int kind, a1, a2, s1, s2, w, roles;
    unsigned cls;
  };
  // For RTtoRT the role picks the half that is judged. With RT2 the second pair counts, address 5
  // transmitting 3 words at subaddress 10, which is legal; with no role the first address, 6, is
  // not the terminal's and the result is INVALID. In the modulo row 33 becomes subaddress 1 and 36
  // becomes 4 words. Kinds 11, 12 and -1 yield an empty class.
  const Case cases[] = {
      {K::BCtoRT, 5, 0, 1, 0, 4, 0, VALID | LEGAL | NONBROADCAST | NONMODECODE},
      {K::BCtoRT, 6, 0, 1, 0, 4, 0, INVALID},  // not addressed to the terminal: INVALID alone
      {K::BCtoRT, 5, 0, 2, 0, 5, 0, VALID | ILLEGAL | NONBROADCAST | NONMODECODE},
      {K::BCtoRT, 5, 0, 33, 0, 36, 0, VALID | LEGAL | NONBROADCAST | NONMODECODE},  // modulo 32
      {K::RTtoBC, 5, 0, 10, 0, 3, 0, VALID | LEGAL | NONBROADCAST | NONMODECODE},
      {K::RTtoRT, 6, 5, 1, 10, 3, MessageRole::RT2, VALID | LEGAL | NONBROADCAST | NONMODECODE},
      {K::RTtoRT, 6, 5, 1, 10, 3, 0, INVALID},
      {K::RTtoRT, 5, 6, 1, 10, 4, MessageRole::BC, VALID | LEGAL | NONBROADCAST | NONMODECODE},
      {K::BCtoRT_BROAD, 5, 0, 7, 0, 5, 0, VALID | LEGAL | BROADCAST | NONMODECODE},
      {K::BCtoRT_BROAD, 5, 0, 1, 0, 5, 0, VALID | ILLEGAL | BROADCAST | NONMODECODE},
      {K::RTtoRT_BROAD, 5, 6, 1, 10, 4, MessageRole::RT, VALID | LEGAL | BROADCAST | NONMODECODE},
      {K::RTtoRT_BROAD, 6, 5, 1, 10, 30, 0, VALID | LEGAL | BROADCAST | NONMODECODE},
      {K::MODECODE, 5, 0, 0, 0, 2, 0, VALID | LEGAL | NONBROADCAST | MODECODE},
      {K::MODECODE, 5, 0, 31, 0, 1, 0, VALID | ILLEGAL | NONBROADCAST | MODECODE},
      {K::MODECODE_DATA_RX, 5, 0, 31, 0, 9, 0, VALID | UNDEFINED | NONBROADCAST | MODECODE},
      // Mode-code classes use the code's standard T/R bit: 17 is found although it receives.
      {K::MODECODE_DATA_TX, 5, 0, 0, 0, 17, 0, VALID | LEGAL | NONBROADCAST | MODECODE},
      {K::MODECODE_BROAD, 5, 0, 31, 0, 1, 0, VALID | LEGAL | BROADCAST | MODECODE},
      {K::MODECODE_DATA_BROAD, 5, 0, 0, 0, 0, 0, VALID | UNDEFINED | BROADCAST | MODECODE},
      {K::EXTENDED, 5, 0, 1, 0, 4, 0, 0x8000},
      {11, 5, 0, 1, 0, 4, 0, 0},
      {12, 5, 0, 1, 0, 4, 0, 0},
      {-1, 5, 0, 1, 0, 4, 0, 0},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(c.ClassifyMessage(t.kind, t.a1, t.a2, t.s1, t.s2, t.w, t.roles), t.cls)
        << "kind " << t.kind << " a1 " << t.a1 << " s1 " << t.s1 << " w " << t.w;
  }
}

TEST(Configuration, MatchesClass) {
  struct Case {
    unsigned mask, cls;
    bool match;
  };
  // EXTENDED is left out of this mask on purpose for the cases: a class of EXTENDED does not match
  // it but does match 0xFFFF.
  const unsigned all = VALID | INVALID | LEGAL | ILLEGAL | MODECODE | NONMODECODE | BROADCAST |
                       NONBROADCAST | UNDEFINED;
  // A class whose bits all lie within the mask matches, so the empty class matches any mask.
  // Otherwise the further rules apply: a mask naming neither broadcast bit takes a broadcast class
  // but not a non-broadcast one. The last row shows that a shared bit above the low sixteen does
  // not disturb the result.
  const Case cases[] = {
      {VALID | LEGAL | NONBROADCAST | NONMODECODE, VALID | LEGAL | NONBROADCAST | NONMODECODE,
       true},
      {0xFFFF, VALID | LEGAL | NONBROADCAST | NONMODECODE, true},  // subset
      {VALID, 0, true},
      {all, EXTENDED, false},
      {0xFFFF, EXTENDED, true},
      // A broadcast class is accepted by a mask that is not restricted to non-broadcast.
      {VALID | LEGAL | NONMODECODE, VALID | LEGAL | BROADCAST | NONMODECODE, true},
      {VALID | LEGAL | NONMODECODE | NONBROADCAST, VALID | LEGAL | BROADCAST | NONMODECODE, false},
      {VALID | LEGAL | NONMODECODE, VALID | LEGAL | NONBROADCAST | NONMODECODE, false},
      // An undefined mode-code class: rule a.
      {VALID | MODECODE | UNDEFINED, VALID | UNDEFINED | BROADCAST | MODECODE, true},
      {VALID | MODECODE | UNDEFINED | LEGAL, VALID | UNDEFINED | BROADCAST | MODECODE, false},
      {VALID | MODECODE | ILLEGAL | NONBROADCAST, VALID | UNDEFINED | NONBROADCAST | MODECODE,
       false},
      // Legality must be shared (rule b) and go with VALID (rules g, h).
      {VALID | ILLEGAL | MODECODE, VALID | LEGAL | BROADCAST | MODECODE, false},
      {ILLEGAL | MODECODE, ILLEGAL | BROADCAST | MODECODE, false},
      {INVALID, INVALID, true},
      {VALID, INVALID, false},
      {VALID | LEGAL | NONMODECODE | 0x10000, VALID | LEGAL | BROADCAST | NONMODECODE | 0x10000,
       true},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(Configuration::MatchesClass(t.mask, t.cls), t.match)
        << std::hex << "mask " << t.mask << " class " << t.cls;
  }
}

TEST(Configuration, FindSubaddressWhenTheTestLeavesItOpen) {
  const Configuration c = Terminal();
  struct Case {
    int subaddress, value, kind;
    bool last;
    int mark;
    int answer, subaddressAfter;
  };
  // A subaddress of 255 is replaced by the one found, while a given one is kept and only its own
  // counts are searched: 2 yields 4 words. With last set the largest count wins, otherwise the
  // smallest, so RTtoBC gives 3 or 2 at subaddress 10. The mode-code rows leave the subaddress
  // alone, and their 1 does not mean implemented: code 15 gets it although the default table has
  // it as not applicable.
  const Case cases[] = {
      {255, 160, K::BCtoRT, true, 1, 32, 1},
      {255, 160, K::BCtoRT, false, 1, 1, 1},
      {2, 160, K::BCtoRT, true, 1, 4, 2},
      {4, 160, K::BCtoRT, false, 1, 0, 4},  // none: -1 answered as 0
      {255, 160, K::RTtoBC, true, 1, 3, 10},
      {255, 160, K::RTtoBC, false, 1, 2, 10},
      {255, 160, K::MODECODE_DATA_TX, false, 1, 2, 10},
      {255, 160, 12, true, 1, 3, 10},
      {255, 160, K::BCtoRT_BROAD, false, 1, 5, 7},
      {255, 160, K::RTtoRT, false, 1, 5, 7},
      {255, 160, K::MODECODE_DATA_RX, false, 1, 1, 1},
      {255, 160, K::RTtoBC, true, 0, 32, 1},  // mark 0: not implemented counts
      {3, 15, K::MODECODE, true, 1, 1, 3},
      {3, 16, K::MODECODE, true, 1, 0, 3},
      {3, 0, K::MODECODE_BROAD, true, 1, 0, 3},
      {3, 0, K::MODECODE_DATA_BROAD, true, 1, 1, 3},
  };
  for (const Case& t : cases) {
    int s = t.subaddress;
    EXPECT_EQ(c.FindSubaddress(&s, t.value, t.kind, t.last, t.mark), t.answer)
        << "kind " << t.kind << " from " << t.subaddress << " last " << t.last;
    EXPECT_EQ(s, t.subaddressAfter) << "kind " << t.kind << " from " << t.subaddress;
  }

  // With no count marked the answer is 0 and the subaddress keeps its 255, so a caller can tell
  // that nothing was found.
  const Configuration empty;
  for (bool last : {true, false}) {
    int s = 255;
    EXPECT_EQ(empty.FindSubaddress(&s, 160, K::BCtoRT, last, 1), 0);
    EXPECT_EQ(s, 255);
  }
  // The smallest count is 32, at subaddress 3 only: the answer names that subaddress.
  Configuration only32;
  // 32 is the top of the range, so a smallest-count search that started from 32 and accepted
  // strictly smaller values would miss this entry.
  only32.SetWordCount(false, false, 3, 32, 1);
  int s = 255;
  EXPECT_EQ(only32.FindSubaddress(&s, 160, K::BCtoRT, false, 1), 32);
  EXPECT_EQ(s, 3);
}

TEST(Configuration, LargestAndSmallestDataMessages) {
  const Configuration c = Terminal();
  struct Case {
    bool largest;
    // The bound is a minimum for the largest search and a maximum for the smallest one: RTtoBC has
    // 2 and 3 words, so a minimum of 4 and a maximum of 1 both find nothing.
    int kind, bound, mark;
    int subaddress, wordCount;
  };
  // Subaddresses 1 and 3 both receive 32 words and the lower one is answered. Of the kinds tried,
  // MODECODE and RTtoRT find nothing whatever the table holds, and mark 0 looks for counts that
  // are not set.
  const Case cases[] = {
      {true, K::BCtoRT, 1, 1, 1, 32},         {true, K::BCtoRT, 33, 1, -1, -7},
      {true, K::RTtoBC, 1, 1, 10, 3},         {true, K::RTtoBC, 4, 1, -1, -7},
      {true, K::BCtoRT_BROAD, 1, 1, 7, 5},    {true, K::MODECODE, 1, 1, -1, -7},
      {true, K::RTtoRT, 1, 1, -1, -7},        {true, K::BCtoRT, 0, 1, 1, 32},
      {false, K::BCtoRT, 32, 1, 1, 1},        {false, K::RTtoBC, 32, 1, 10, 2},
      {false, K::RTtoBC, 1, 1, -1, -7},       {false, K::BCtoRT, 0, 1, -1, -7},
      {false, K::BCtoRT_BROAD, 4, 1, -1, -7}, {false, K::RTtoBC, 1, 0, 1, 1},
      {false, K::BCtoRT, 40, 1, 1, 1},
  };
  for (const Case& t : cases) {
    // A failed search must leave the caller's count untouched; -7 is no possible count, so a stray
    // write would show.
    int wc = -7;
    const int sa = t.largest ? c.FindLargestWordCount(t.kind, t.bound, &wc, t.mark)
                             : c.FindSmallestWordCount(t.kind, t.bound, &wc, t.mark);
    EXPECT_EQ(sa, t.subaddress) << t.largest << " kind " << t.kind << " bound " << t.bound;
    EXPECT_EQ(wc, t.wordCount) << t.largest << " kind " << t.kind << " bound " << t.bound;
  }
  // 32 words, the largest count there is, at one subaddress alone: every search reaching it
  // finds it.
  Configuration only32;
  only32.SetWordCount(false, false, 3, 32, 1);
  for (const int bound : {32, 40}) {
    int wc = -7;
    EXPECT_EQ(only32.FindSmallestWordCount(K::BCtoRT, bound, &wc, 1), 3) << bound;
    EXPECT_EQ(wc, 32) << bound;
  }
  int wc = -7;
  EXPECT_EQ(only32.FindLargestWordCount(K::BCtoRT, 32, &wc, 1), 3);
  EXPECT_EQ(wc, 32);
  // One below the sole count: the upper bound of 31 excludes 32.
  EXPECT_EQ(only32.FindSmallestWordCount(K::BCtoRT, 31, &wc, 1), -1);
}

TEST(Configuration, ImplementedAndUsableModeCodes) {
  Configuration c;
  struct Case {
    int kind, code, subaddress;
  };
  // Codes of -1 leave the subaddress at its starting 99. In the other rows both forms are
  // implemented and 31 is reported.
  const Case defaults[] = {
      {K::MODECODE, 0, 31},       {K::MODECODE_DATA_TX, 16, 31},    {K::MODECODE_DATA_RX, 17, 31},
      {K::MODECODE_BROAD, 1, 31}, {K::MODECODE_DATA_BROAD, 17, 31}, {K::EXTENDED, -1, 99},
      {K::BCtoRT, -1, 99}};
  for (const Case& t : defaults) {
    int s = 99;
    EXPECT_EQ(c.FindImplementedModeCode(t.kind, &s), t.code) << t.kind;
    EXPECT_EQ(s, t.subaddress) << t.kind;
  }
  c.SetModeCode(0, false, false, false);
  int s = 99;
  EXPECT_EQ(c.FindImplementedModeCode(K::MODECODE, &s), 0);
  EXPECT_EQ(s, 0) << "subaddress 31 first, then 0";
  // With both forms of code 0 off the search goes on to code 2. Code 1 is passed over, although
  // the default table has it implemented.
  c.SetModeCode(0, false, true, false);
  EXPECT_EQ(c.FindImplementedModeCode(K::MODECODE, &s), 2);
  EXPECT_EQ(s, 31);
  // These are the data codes that the default table implements in broadcast, so clearing both
  // forms of each leaves the broadcast search with no answer.
  for (int code : {17, 20, 21}) {
    c.SetModeCode(code, true, true, false);
    c.SetModeCode(code, true, false, false);
  }
  EXPECT_EQ(c.FindImplementedModeCode(K::MODECODE_DATA_BROAD, &s), -1);
  EXPECT_EQ(c.FindImplementedModeCode(K::MODECODE_DATA_RX, &s), 17) << "non-broadcast untouched";

  // Starts again from the defaults, because codes were turned off in the configuration above.
  Configuration u;
  EXPECT_TRUE(u.ModeCodeUsable(0));
  EXPECT_TRUE(u.ModeCodeUsable(1));
  EXPECT_FALSE(u.ModeCodeUsable(9));
  EXPECT_FALSE(u.ModeCodeUsable(32));
  u.SetModeCode(1, true, true, false);
  EXPECT_TRUE(u.ModeCodeUsable(1)) << "one broadcast form is enough";
  u.SetModeCode(1, true, false, false);
  EXPECT_FALSE(u.ModeCodeUsable(1)) << "broadcast permitted: the broadcast forms decide";
  // Code 16 is not applicable in broadcast, so here the non-broadcast forms decide, and both have
  // to be off before it is unusable.
  u.SetModeCode(16, false, true, false);
  u.SetModeCode(16, false, false, false);
  EXPECT_FALSE(u.ModeCodeUsable(16));
}

TEST(Configuration, CopiesAreIndependentValues) {
  Configuration a = Terminal();
  Configuration b = a;
  EXPECT_TRUE(a == b);
  // Changes one table entry and one folder name in the copy; the original must keep its entry, and
  // the comparison must notice the difference.
  b.SetWordCount(false, false, 1, 1, 0);
  b.folders[Configuration::kTotal] = "X";
  EXPECT_EQ(a.GetWordCount(false, false, 1, 1), 1);
  EXPECT_FALSE(a == b);
  // The default data words are checked at both ends of the array, where each holds its own index.
  const Configuration d;
  EXPECT_EQ(d.address, 1);
  EXPECT_TRUE(d.currentChannel);
  EXPECT_EQ(d.dataWords[0], 0);
  EXPECT_EQ(d.dataWords[31], 31);
  EXPECT_EQ(d.address2, 2);
  EXPECT_EQ(d.rtrtSubaddress, 1);
  EXPECT_EQ(d.rtrtSubaddress2, 1);
}

}  // namespace

}  // namespace kengine
