// The message-word statements: their words, variable masks and insert variables, every
// keyword of their sets, their attribute errors and their addressing through a handle.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::ExpectRecords;
using test::Lines;
using test::WalkXml;

// Where each insert variable record of the list delivers its value (T, H or P), in order.
std::string VariableDestinations(const RecordList& list) {
  // Brief shows an insert variable as "V", its name and its bit, without a destination. This
  // helper makes that visible by adding one letter for each such record.
  std::string out;
  for (const kshared::CommandRecord& r : list) {
    // The record number is the top byte of the command; 40 is the insert variable record, and
    // other records are passed over.
    if ((r.command >> 24) != 40) continue;
    // Word 1 of the record holds the device the value is delivered to, which is a different thing
    // from the destination of the record itself.
    const unsigned to = r.buff.Peek(1);
    // An unexpected device becomes a question mark instead of being skipped, so the comparison
    // fails and the letters still line up with the variable records.
    out += to == kshared::Tester      ? 'T'
           : to == kshared::HANDLE    ? 'H'
           : to == kshared::PROCESSOR ? 'P'
                                      : '?';
  }
  return out;
}

// The words are the variable mask, the word selector with the offset added, the kind, the bit and
// the duration. The mask bits are 1, 2, 4, 8 and 16 in the order obj, offset, type, bit, duration.
TEST(MessageWordStatementsTest, WordInjErrorWords) {
  // DATA is 4, so with offset 3 the second word is 7. When obj is a variable, the word holds the
  // offset alone, as in the case with k and 2. An offset of -1 isn't taken as a number but as the
  // name of a variable. A variable setting all five fields gives the mask 31 and leaves the other
  // words at zero.
  ExpectRecords({
      {R"(<WORD_INJ_ERROR obj="DATA" offset="3"/>)", {"60@T name= dop= w=0,7,0,0,0 v=0/0/0"}},
      {R"(<WORD_INJ_ERROR obj="STAT2"/>)", {"60@T name= dop= w=0,36,0,0,0 v=0/0/0"}},
      {R"(<WORD_INJ_ERROR obj="5" type="30" bit="0x10" duration="2"/>)",
       {"60@T name= dop= w=0,5,30,16,2 v=0/0/0"}},
      {R"(<WORD_INJ_ERROR obj="k" offset="2"/>)", {"V k 1", "60@T name= dop= w=1,2,0,0,0 v=0/0/0"}},
      {R"(<WORD_INJ_ERROR obj="CMD1" offset="-1"/>)",
       {"V -1 2", "60@T name= dop= w=2,1,0,0,0 v=0/0/0"}},
      {R"(<WORD_INJ_ERROR obj="o" offset="f" type="t" bit="b" duration="d"/>)",
       {"V o 1", "V f 2", "V t 4", "V b 8", "V d 16", "60@T name= dop= w=31,0,0,0,0 v=0/0/0"}},
      // Attribute errors in their order; a variable met before the error keeps its record.
      {R"(<WORD_INJ_ERROR/>)", {Err("WORD_INJ_ERROR", "obj", "")}},
      {R"(<WORD_INJ_ERROR obj="CMD1|DATA"/>)", {Err("WORD_INJ_ERROR", "obj", "CMD1|DATA")}},
      {R"(<WORD_INJ_ERROR obj="CMD1 x"/>)", {Err("WORD_INJ_ERROR", "obj", "CMD1 x")}},
      {R"(<WORD_INJ_ERROR obj="x" offset="| "/>)",
       {"V x 1", Err("WORD_INJ_ERROR", "offset", "| ")}},
      {R"(<WORD_INJ_ERROR obj="DATA" type="SYNCHRO_SHIFT_LEFT|SKIP_BIT"/>)",
       {Err("WORD_INJ_ERROR", "type", "SYNCHRO_SHIFT_LEFT|SKIP_BIT")}},
      {R"(<WORD_INJ_ERROR obj="DATA" bit="|"/>)", {Err("WORD_INJ_ERROR", "bit", "|")}},
      {R"(<WORD_INJ_ERROR obj="DATA" duration="|"/>)", {Err("WORD_INJ_ERROR", "duration", "|")}},
  });
}

TEST(MessageWordStatementsTest, EveryDistortionKind) {
  // The position in this list is the expected code, so the order matters: SKIP_BIT, the third, is
  // 3 and SYNCHRO_111100, the seventeenth, is 17. A new kind must go where its code puts it.
  const char* kinds[] = {
      "SYNCHRO_SHIFT_LEFT", "SYNCHRO_SHIFT_RIGHT", "SKIP_BIT",          "SIGN_LEFT",
      "SIGN_RIGHT",         "SIGN_INVERT",         "RECTIFY",           "PARITY_LEFT",
      "PARITY_RIGHT",       "PARITY_INVERT",       "SHORTING_1_BIT",    "SHORTING_2_BIT",
      "SHORTING_3_BIT",     "LENGTHENING_1_BIT",   "LENGTHENING_2_BIT", "LENGTHENING_3_BIT",
      "SYNCHRO_111100",     "SYNCHRO_110000",      "SYNCHRO_111001",    "SYNCHRO_011000",
      "SYNCHRO_000011",     "SYNCHRO_001111",      "SYNCHRO_000110",    "SYNCHRO_100111"};
  // Codes start at 1 because 0 is what the record holds when no type is given.
  unsigned code = 1;
  for (const char* kind : kinds) {
    const std::string xml = std::string(R"(<WORD_INJ_ERROR obj="CMD2" type=")") + kind + "\"/>";
    EXPECT_EQ(Brief(WalkXml(xml)),
              Lines{"60@T name= dop= w=0,2," + std::to_string(code) + ",0,0 v=0/0/0"})
        << kind;
    // Kept outside the expectation so that the count moves on after a mismatch too, and one wrong
    // kind doesn't shift the codes expected for the later ones.
    ++code;
  }
}

// The words are the mask, the selector with its offset, the kind of change and the value. The mask
// bit is 2 for an offset variable and 4 for a value variable.
TEST(MessageWordStatementsTest, WordChange) {
  // Codes are paired with their names here because they have gaps, such as 3 to 7 and 12 to 20,
  // and a running counter would not do.
  const struct {
    const char* param;
    unsigned code;
  } kinds[] = {{"CD_CHANGE", 1},      {"SYNCHRO_CHANGE", 3}, {"CH_ANOTHER", 7},   {"ONLY_GAP", 10},
               {"ONLY_GAP_TICK", 11}, {"VALUE", 12},         {"VALUE_ADDR", 20},  {"VALUE_T_R", 21},
               {"VALUE_SA", 22},      {"VALUE_WC", 23},      {"VALUE_BITSET", 24}};
  for (const auto& k : kinds) {
    const std::string xml =
        std::string(R"(<WORD_CHANGE obj="STAT1" value="9" param=")") + k.param + "\"/>";
    // The value appears twice: as the integer in the last word and as the real in the middle of v.
    EXPECT_EQ(Brief(WalkXml(xml)),
              Lines{"52@T name= dop= w=0,3," + std::to_string(k.code) + ",9 v=0/9/0"})
        << k.param;
  }
  // With 2.5 the integer word is cut to 2 while the real keeps the fraction. DATA with offset 2
  // gives 4 + 2 = 6. The param must be one keyword: the number 12 is refused although it is the
  // code of VALUE.
  ExpectRecords({
      {R"(<WORD_CHANGE obj="CMD1" param="VALUE" offset="n" value="m"/>)",
       {"V n 2", "V m 4", "52@T name= dop= w=6,1,12,0 v=0/0/0"}},
      {R"(<WORD_CHANGE obj="DATA" offset="2" param="VALUE" value="2.5"/>)",
       {"52@T name= dop= w=0,6,12,2 v=0/2.5/0"}},
      // A hexadecimal value carries its own reading as the real, not a value left from before.
      {R"(<WORD_CHANGE obj="DATA" param="VALUE" value="0x1F"/>)",
       {"52@T name= dop= w=0,4,12,31 v=0/31/0"}},
      {R"(<WORD_CHANGE obj="STAT2" param="ONLY_GAP"/>)", {"52@T name= dop= w=0,36,10,0 v=0/0/0"}},
      {R"(<WORD_CHANGE obj="DATA"/>)", {Err("WORD_CHANGE", "param", "")}},
      {R"(<WORD_CHANGE obj="DATA" param="VALUE|CD_CHANGE"/>)",
       {Err("WORD_CHANGE", "param", "VALUE|CD_CHANGE")}},
      {R"(<WORD_CHANGE obj="DATA" param="12"/>)", {Err("WORD_CHANGE", "param", "12")}},
      {R"(<WORD_CHANGE param="VALUE"/>)", {Err("WORD_CHANGE", "obj", "")}},
      {R"(<WORD_CHANGE obj="DATA" offset="|" param="VALUE"/>)",
       {Err("WORD_CHANGE", "offset", "|")}},
      {R"(<WORD_CHANGE obj="DATA" param="VALUE" value="|"/>)", {Err("WORD_CHANGE", "value", "|")}},
  });
}

// No keyword is left loaded when the value is read: a value spelled like one of the change
// kinds, or like a word selector, names a variable of that name, never the kind's number.
TEST(MessageWordStatementsTest, AWordChangeValueSpelledLikeAKeywordIsAVariable) {
  // In the first case the kind is read as 22 from param, while the same text in value leaves the
  // last word at 0 and sets bit 4. A value with a bar in it is taken whole as one name, not split
  // into two keywords.
  ExpectRecords({
      {R"(<WORD_CHANGE obj="CMD1" param="VALUE_SA" value="VALUE_SA"/>)",
       {"V VALUE_SA 4", "52@T name= dop= w=4,1,22,0 v=0/0/0"}},
      {R"(<WORD_CHANGE obj="DATA" param="VALUE" value="VALUE"/>)",
       {"V VALUE 4", "52@T name= dop= w=4,4,12,0 v=0/0/0"}},
      {R"(<WORD_CHANGE obj="DATA" param="CD_CHANGE" value="VALUE_WC|VALUE_SA"/>)",
       {"V VALUE_WC|VALUE_SA 4", "52@T name= dop= w=4,4,1,0 v=0/0/0"}},
      {R"(<WORD_CHANGE obj="STAT1" param="VALUE" value="DATA"/>)",
       {"V DATA 4", "52@T name= dop= w=4,3,12,0 v=0/0/0"}},
  });
}

// FLAGS selects its word by single bits, STAT1 4, DATA 8 and STAT2 16, unlike the numbers 3, 4 and
// 36 that WORD_CHANGE and COPY use for the same names. The two sets must not be mixed up.
TEST(MessageWordStatementsTest, FlagsCopyAndGetMessage) {
  // COPY adds its offset to the field's number, so SA2 with 2 gives 55 + 2 = 57, and it takes no
  // variable there: "x" is an error. GET_MESSAGE puts the message in the name and the receiving
  // variable in dop; its one word is the mask, 1 for massive and 2 for obj. Fixed values don't
  // show in that word, which is 0 for both DATA and 7.
  ExpectRecords({
      {R"(<FLAGS obj="STAT1" flag="SET_CHECK"/>)", {"31@T name= dop= w=0,4,1 v=0/0/0"}},
      {R"(<FLAGS obj="STAT2" flag="RESET_CHECK"/>)", {"31@T name= dop= w=0,16,2 v=0/0/0"}},
      {R"(<FLAGS obj="DATA" flag="SET_TRANSMIT"/>)", {"31@T name= dop= w=0,8,4 v=0/0/0"}},
      {R"(<FLAGS obj="CMD2" flag="RESET_TRANSMIT"/>)", {"31@T name= dop= w=0,2,8 v=0/0/0"}},
      {R"(<FLAGS obj="w" flag="f"/>)", {"V w 1", "V f 2", "31@T name= dop= w=3,0,0 v=0/0/0"}},
      {R"(<FLAGS obj="CMD1|STAT1" flag="SET_CHECK"/>)", {Err("FLAGS", "obj", "CMD1|STAT1")}},
      {R"(<FLAGS obj="CMD1" flag="1"/>)", {Err("FLAGS", "flag", "1")}},
      {R"(<FLAGS obj="CMD1"/>)", {Err("FLAGS", "flag", "")}},
      {R"(<FLAGS obj="CMD1" flag="SET_CHECK|RESET_CHECK"/>)",
       {Err("FLAGS", "flag", "SET_CHECK|RESET_CHECK")}},
      {R"(<COPY var="v" obj="SA2" offset="2"/>)", {"24@T name=v dop= w=57 v=0/0/0"}},
      {R"(<COPY var="v" obj="T_R" offset="x"/>)", {Err("COPY", "offset", "x")}},
      {R"(<COPY/>)", {Err("COPY", "var", "")}},
      {R"(<COPY var="v"/>)", {Err("COPY", "obj", "")}},
      {R"(<COPY var="v" obj="52"/>)", {Err("COPY", "obj", "52")}},
      {R"(<COPY var="v" obj="SA1|SA2"/>)", {Err("COPY", "obj", "SA1|SA2")}},
      {R"(<GET_MESSAGE name_mess="M" var="r" obj="DATA"/>)", {"46@T name=M dop=r w=0 v=0/0/0"}},
      {R"(<GET_MESSAGE name_mess="M" var="r" massive="a" obj="b"/>)",
       {"V a 1", "V b 2", "46@T name=M dop=r w=3 v=0/0/0"}},
      {R"(<GET_MESSAGE name_mess="M" var="r" massive="YES" obj="7"/>)",
       {"46@T name=M dop=r w=0 v=0/0/0"}},
      {R"(<GET_MESSAGE var="r" obj="DATA"/>)", {Err("GET_MESSAGE", "name_mess", "")}},
      {R"(<GET_MESSAGE name_mess="M" obj="DATA"/>)", {Err("GET_MESSAGE", "var", "")}},
      {R"(<GET_MESSAGE name_mess="M" var="r" massive="2" obj="DATA"/>)",
       {Err("GET_MESSAGE", "massive", "2")}},
      {R"(<GET_MESSAGE name_mess="M" var="r" massive="YES|NO" obj="DATA"/>)",
       {Err("GET_MESSAGE", "massive", "YES|NO")}},
      {R"(<GET_MESSAGE name_mess="M" var="r"/>)", {Err("GET_MESSAGE", "obj", "")}},
  });
  // STAT2 is 36 and so falls outside the run of 1 to 4, while the message's own fields run from 51
  // to 61. The pairs keep each name tied to its number whatever the order of the table.
  const struct {
    const char* field;
    unsigned code;
  } fields[] = {{"CMD1", 1},     {"CMD2", 2},       {"STAT1", 3},       {"STAT2", 36},
                {"DATA", 4},     {"TYPE_MESS", 51}, {"ADRESS1", 52},    {"SA1", 53},
                {"ADRESS2", 54}, {"SA2", 55},       {"DATA_COUNT", 56}, {"CHANNEL", 57},
                {"ROLE", 58},    {"CODE", 59},      {"LEGAL", 60},      {"T_R", 61}};
  for (const auto& f : fields) {
    const std::string xml = std::string(R"(<COPY var="v" obj=")") + f.field + "\"/>";
    EXPECT_EQ(Brief(WalkXml(xml)),
              Lines{"24@T name=v dop= w=" + std::to_string(f.code) + " v=0/0/0"})
        << f.field;
  }
}

// Under a handle every statement selects it just before its own record; the values of its
// variables reach the handle's device too (GET_MESSAGE's go to the program's variables).
TEST(MessageWordStatementsTest, ThroughAHandle) {
  // Both fields are set for the walks below, and the one analyser is used for the whole table, so
  // each case must write its own selections again.
  AnaliserRT analyser;
  analyser.deviceType = "HANDLE";
  analyser.handleName = "h";
  // For the first four statements a selection also stands before each variable record. GET_MESSAGE
  // writes its variable first with no selection, because that value goes to the processor and not
  // to the handle. The last column has one letter for each "V" record, so COPY, which has none,
  // expects an empty string.
  const struct {
    const char* xml;
    Lines records;
    const char* variables;
  } cases[] = {
      {R"(<WORD_INJ_ERROR obj="k" duration="d"/>)",
       {"68@P name=h dop= w= v=0/0/0", "V k 1", "68@P name=h dop= w= v=0/0/0", "V d 16",
        "68@P name=h dop= w= v=0/0/0", "60@H name= dop= w=17,0,0,0,0 v=0/0/0"},
       "HH"},
      {R"(<WORD_CHANGE obj="DATA" param="VALUE" value="m"/>)",
       {"68@P name=h dop= w= v=0/0/0", "V m 4", "68@P name=h dop= w= v=0/0/0",
        "52@H name= dop= w=4,4,12,0 v=0/0/0"},
       "H"},
      {R"(<FLAGS obj="DATA" flag="f"/>)",
       {"68@P name=h dop= w= v=0/0/0", "V f 2", "68@P name=h dop= w= v=0/0/0",
        "31@H name= dop= w=2,8,0 v=0/0/0"},
       "H"},
      {R"(<COPY var="v" obj="CODE"/>)",
       {"68@P name=h dop= w= v=0/0/0", "24@H name=v dop= w=59 v=0/0/0"},
       ""},
      {R"(<GET_MESSAGE name_mess="M" var="r" obj="o"/>)",
       {"V o 2", "68@P name=h dop= w= v=0/0/0", "46@H name=M dop=r w=2 v=0/0/0"},
       "P"},
  };
  for (const auto& c : cases) {
    const RecordList list = WalkXml(c.xml, &analyser);
    EXPECT_EQ(Brief(list), c.records) << c.xml;
    // The record texts alone would not reveal a value sent to the wrong device, so the
    // destinations are compared separately.
    EXPECT_EQ(VariableDestinations(list), c.variables) << c.xml;
  }
  // Without a handle name the records and the values go to Tester, with no selection.
  analyser.handleName.clear();
  const RecordList list = WalkXml(R"(<WORD_INJ_ERROR obj="k"/>)", &analyser);
  EXPECT_EQ(Brief(list), (Lines{"V k 1", "60@T name= dop= w=1,0,0,0,0 v=0/0/0"}));
  EXPECT_EQ(VariableDestinations(list), "T");
}

}  // namespace
}  // namespace quillor
