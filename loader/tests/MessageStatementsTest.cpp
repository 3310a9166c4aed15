// The bus message statements: the packed words of each record, the keyword forms, the records
// of fields given by variables, the handle selection and the attribute errors.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "core/AnaliserRT.h"

namespace quillor {
namespace {

using test::Brief;
using test::Err;
using test::Lines;
using test::RecordCase;
using test::WalkXml;

// One record in the form of Brief, words given in any base.
std::string Rec(unsigned number, char destination, const std::string& name,
                std::initializer_list<unsigned> words, const std::string& dop = "") {
  // The words are joined in decimal, so a case may write 0x1A and still match the text 26. An
  // empty list leaves nothing after "w=". The closing v=0/0/0 is fixed, so a record that carries a
  // real value has to be spelled out as a literal string instead.
  std::string w;
  for (unsigned word : words) w += (w.empty() ? "" : ",") + std::to_string(word);
  return std::to_string(number) + "@" + destination + " name=" + name + " dop=" + dop + " w=" + w +
         " v=0/0/0";
}

// The records of each case; a message element's end record (27, or 62 for a direct message)
// follows what the case lists, refused or not.
void ExpectCases(std::initializer_list<RecordCase> cases) {
  // The element is recognised by the start of the case's text, so only the outermost element
  // decides which end record is added. These cases are walked without an analyser, which is why
  // the added records have the destination T.
  for (const RecordCase& c : cases) {
    Lines expected = c.records;
    // The space after MESSAGE is part of the test: without it the prefix would also match
    // MESSAGE_DIRECT, whose end is record 62 and not 27. A MESSAGE case must therefore have a
    // space right after the element name.
    if (c.xml.starts_with("<MESSAGE ") || c.xml.starts_with("<MESSAGE_AUTO ")) {
      expected.push_back(Rec(27, 'T', "", {}));
    } else if (c.xml.starts_with("<MESSAGE_DIRECT")) {
      expected.push_back(Rec(62, 'T', "", {}));
    }
    // The whole list is compared, so a surplus record, a missing one or a changed order fails the
    // case. The XML is printed because the loop gives no other hint of which case failed.
    EXPECT_EQ(Brief(WalkXml(c.xml)), expected) << c.xml;
  }
}

// A MESSAGE with the four required attributes and the extra ones given.
std::string Msg(const std::string& extra) {
  // The fixed part ends in a space, so the extra text can be put straight behind it, and an empty
  // extra still gives well-formed XML. The extra text must not name one of the four attributes
  // again, since XML forbids a repeated attribute.
  return R"(<MESSAGE name_mess="M1" type_mess="BCtoRT" adress1="TM" role="BC" )" + extra + "/>";
}
// The words of Msg("") with word i replaced.
const std::vector<unsigned> kPlain = {0,      0,      0,      0x00AA, 0xACAF, 0x00AC,
                                      0x00AC, 0x00AC, 0x4006, 1,      0,      0};
// Each pair is a word index and the full new value of that word, not bits to be added. Indexes
// must lie within 0 to 11, and when an index is repeated the last pair wins. The base vector is
// copied, so cases don't affect one another.
std::vector<unsigned> PlainWith(std::initializer_list<std::pair<int, unsigned>> changes) {
  std::vector<unsigned> w = kPlain;
  for (auto [i, v] : changes) w[static_cast<std::size_t>(i)] = v;
  return w;
}
// Number 25 is the message's own record and 26 the record of one variable; both carry the same
// twelve words, so one helper serves both. The words are joined by hand here because Rec takes an
// initializer list and can't be given a vector.
std::string MsgRec(std::initializer_list<std::pair<int, unsigned>> changes, unsigned number = 25,
                   const std::string& name = "M1") {
  const std::vector<unsigned> w = PlainWith(changes);
  std::string text;
  for (unsigned word : w) text += (text.empty() ? "" : ",") + std::to_string(word);
  return std::to_string(number) + "@T name=" + name + " dop= w=" + text + " v=0/0/0";
}

// The codes are checked through whole packed words, so a field that spills into its neighbour
// shows up as well as a wrong code.
TEST(MessageStatementsTest, MessageRecordAndItsPlaceholderCodes) {
  const RecordList list = WalkXml(Msg(""));
  // An assertion that stops the test is needed here, because the lines below index both records.
  ASSERT_EQ(list.size(), 2u);
  // The top byte of the command is the record number that Brief prints: 0x19 is 25, and 0x1B in
  // the end record is 27. The lower three bytes are the same in both.
  EXPECT_EQ(list[0].command, 0x19140101u);
  EXPECT_EQ(list[0].buff.Count(), 12);
  EXPECT_EQ(list[0].tag, "MESSAGE");
  EXPECT_EQ(list[1].command, 0x1B140101u);
  EXPECT_EQ(list[1].tag, "/MESSAGE");
  EXPECT_EQ(Brief(list), (Lines{MsgRec({}), Rec(27, 'T', "", {})}));

  // Word 3 holds the type above adress1, word 4 sa1 above data_count, word 5 adress2 above sa2. So
  // sa1="7" with MIN gives 0x07A0, and adress2="3" with sa2="30" gives 0x031E. A code takes the
  // place of the count: RESOLVED gives 0xACFE although data_count is 5. Word 8 has the role in its
  // high byte, 1 for the other channel, and 2 and 4 for automatic stat1 and stat2. Giving stat1 a
  // number therefore turns 0x4006 into 0x4004.
  ExpectCases({
      {Msg(R"(stat1="0x0800")"), {MsgRec({{6, 0x0800}, {8, 0x4004}})}},
      {Msg(R"(stat1="AUTO" stat2="12")"), {MsgRec({{7, 12}, {8, 0x4002}})}},
      {Msg(R"(code="RESOLVED" data_count="5")"), {MsgRec({{4, 0xACFE}})}},
      {Msg(R"(code="SYNCHRO_DATA")"), {MsgRec({{4, 0xAC11}})}},
      {Msg(R"(data_count="MIN" sa1="7")"), {MsgRec({{4, 0x07A0}})}},
      {Msg(R"(data_count="0")"), {MsgRec({{4, 0xAC00}})}},
      {Msg(R"(channel="ANOTHER")"), {MsgRec({{8, 0x4007}})}},
      {Msg(R"(channel="CURRENT")"), {MsgRec({})}},
      {Msg(R"(adress2="NOTM" sa2="AUTO")"), {MsgRec({{5, 0xBBAC}})}},
      {Msg(R"(adress2="3" sa2="30")"), {MsgRec({{5, 0x031E}})}},
      {Msg(R"(config="VALID|LEGAL")"), {MsgRec({{11, 5}})}},
      {Msg(R"(config="PROHIBITED")"), {MsgRec({{11, 512}})}},
      {Msg(R"(config="ALL")"), {MsgRec({{11, 511}})}},
      {Msg(R"(config="0x0203")"), {MsgRec({{11, 0x203}})}},
      {Msg(R"(config="whatever")"), {Err("MESSAGE", "config", "whatever")}},
      {R"(<MESSAGE name_mess="M1" type_mess="RTtoRT" adress1="BROAD" role="BC|RT2" />)",
       {MsgRec({{3, 0x021F}, {8, 0x5006}})}},
      {R"(<MESSAGE name_mess="M1" type_mess="EXTENDED" adress1="0x1F" role="32" />)",
       {MsgRec({{3, 0x0A1F}, {8, 0x2006}})}},
      {R"(<MESSAGE name_mess="M1" type_mess="MODECODE" adress1="NOTM" role="RT" legal="x" t_r="1" />)",
       {MsgRec({{3, 0x05BB}, {8, 0x2006}})}},
  });
}

// In a MESSAGE the variables' records come after the message's own record and before its end,
// whereas the other statements of this file put them in front.
TEST(MessageStatementsTest, FieldsGivenByVariablesFollowAsOneRecordEach) {
  const RecordList list =
      WalkXml(R"(<MESSAGE name_mess="M1" type_mess="BCtoRT" adress1="A" role="BC" stat2="S" />)");
  // Word 0 of the message is the union of its variables' bits: 2 for adress1 and 0x200 for stat2
  // make 0x202. Each following record repeats the words but keeps just its own bit and takes the
  // variable's name. Word 8 falls to 0x4002 because stat2 is no longer automatic once a variable
  // gives it.
  EXPECT_EQ(Brief(list), (Lines{MsgRec({{0, 0x0202}, {3, 0}, {7, 0}, {8, 0x4002}}),
                                MsgRec({{0, 0x0002}, {3, 0}, {7, 0}, {8, 0x4002}}, 26, "A"),
                                MsgRec({{0, 0x0200}, {3, 0}, {7, 0}, {8, 0x4002}}, 26, "S"),
                                Rec(27, 'T', "", {})}));

  // Every field a variable can give, in the order of its bit; the attribute text as written.
  const RecordList all = WalkXml(
      R"(<MESSAGE name_mess="M" type_mess="RTtoRT" adress1="a1" sa1="s1" data_count="n"
          channel="ch" adress2="a2" sa2="s2" stat1="t1" stat2="t2" role="r" code="c" />)");
  // Ten attributes are given by variables, so the list is the message, ten variable records and
  // the end.
  ASSERT_EQ(all.size(), 12u);
  // Bits 1 to 10 are set and bit 0 is not: 2 + 4 + ... + 1024 is 0x07FE.
  EXPECT_EQ(all[0].buff.Peek(0), 0x07FE);
  // The names stand in bit order, which differs from the order of the attributes in the XML:
  // adress2 and sa2 come before data_count and channel, and code comes last.
  const char* names[] = {"a1", "s1", "a2", "s2", "n", "ch", "r", "t1", "t2", "c"};
  // The bit is 2 shifted by the index, so a1 at index 0 has 2 and c at index 9 has 1024. The
  // variable records start at list position 1, hence the i + 1.
  for (std::size_t i = 0; i < 10; ++i) {
    const auto& r = all[i + 1];
    EXPECT_EQ(r.command, 0x1A140101u);
    EXPECT_EQ(r.name, names[i]);
    EXPECT_EQ(r.buff.Peek(0), 2u << i) << names[i];
    EXPECT_EQ(r.buff.Peek(1), 0);
    EXPECT_EQ(r.buff.Count(), 12);
  }
  // No automatic status and no fields of the variables' words.
  EXPECT_EQ(all[0].buff.Peek(3), 0x0200);
  // Word 4 is shared by sa1, data_count and code. With all three given by variables, neither the
  // automatic 0xAC nor the placeholder 0xAF may remain in it.
  EXPECT_EQ(all[0].buff.Peek(4), 0);
  // Zero here covers several fields at once: no role in the high byte, no channel bit, and neither
  // of the two automatic status bits.
  EXPECT_EQ(all[0].buff.Peek(8), 0);
}

// A refused message writes no record 25 at all, not even with the fields read before the error.
// ExpectCases adds the end record to each case, so the lists below show just the error.
TEST(MessageStatementsTest, MessageRefusalsLeaveOnlyTheErrorAndTheEnd) {
  // A missing attribute is reported with an empty text, a bad one with its text as written. Fields
  // that take one keyword refuse a list even when its parts are equal, as in AUTO|AUTO, and text
  // made of separators alone is refused too. The keyword fields type_mess and channel don't accept
  // a number in place of the word.
  ExpectCases({
      {R"(<MESSAGE type_mess="BCtoRT" adress1="TM" role="BC"/>)",
       {Err("MESSAGE", "name_mess", "")}},
      {R"(<MESSAGE name_mess="M" adress1="TM" role="BC"/>)", {Err("MESSAGE", "type_mess", "")}},
      {R"(<MESSAGE name_mess="M" type_mess="BCtoRT|RTtoBC" adress1="TM" role="BC"/>)",
       {Err("MESSAGE", "type_mess", "BCtoRT|RTtoBC")}},
      {R"(<MESSAGE name_mess="M" type_mess="0" adress1="TM" role="BC"/>)",
       {Err("MESSAGE", "type_mess", "0")}},
      {R"(<MESSAGE name_mess="M" type_mess="BCtoRT" role="BC"/>)", {Err("MESSAGE", "adress1", "")}},
      {R"(<MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM"/>)", {Err("MESSAGE", "role", "")}},
      {Msg(R"(channel="1")"), {Err("MESSAGE", "channel", "1")}},
      {Msg(R"(adress2="TM|BROAD")"), {Err("MESSAGE", "adress2", "TM|BROAD")}},
      {Msg(R"(sa1="AUTO|AUTO")"), {Err("MESSAGE", "sa1", "AUTO|AUTO")}},
      {Msg(R"(data_count="|")"), {Err("MESSAGE", "data_count", "|")}},
      {Msg(R"(sa2="| |")"), {Err("MESSAGE", "sa2", "| |")}},
      {Msg(R"(stat1="AUTO|X")"), {Err("MESSAGE", "stat1", "AUTO|X")}},
      {Msg(R"(stat2="|")"), {Err("MESSAGE", "stat2", "|")}},
      {Msg(R"(code="SYNCHRO|RESET_RT")"), {Err("MESSAGE", "code", "SYNCHRO|RESET_RT")}},
      {Msg(R"(config="VALID|other")"), {Err("MESSAGE", "config", "VALID|other")}},
      {R"(<MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" role="BC|x"/>)",
       {Err("MESSAGE", "role", "BC|x")}},
  });
  // The end still follows a refused message, after its children.
  const RecordList list = WalkXml(R"(<MESSAGE type_mess="BCtoRT"><DATA>1 2</DATA></MESSAGE>)");
  // This message also lacks adress1 and role, yet only the name is reported, since the first error
  // ends the reading of its attributes. Its DATA child is still walked and writes its words.
  EXPECT_EQ(Brief(list), (Lines{Err("MESSAGE", "name_mess", ""),
                                Rec(28, 'T', "", {0xFFFF, 0, 1, 2}), Rec(27, 'T', "", {})}));
  EXPECT_EQ(list.back().tag, "/MESSAGE");
}

// The second word of a DATA record is a set of flags: 1 for autofill, 2 for repeat, 8 for a repeat
// variable and 0x10 for register. Autofill with register gives 0x11, while a repeat variable gives
// a plain 8 in place of the autofill or repeat flag.
TEST(MessageStatementsTest, DataWordsAndSources) {
  // Fifty words are written but 43 are expected in the record, which makes 45 with the two leading
  // words; the rest are dropped without an error.
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += std::to_string(i) + " ";
  std::vector<unsigned> first43{0xFFFF, 0};
  // Data words are read as hexadecimal even without 0x, so the decimal text of the counter has to
  // be converted in base 16: "10" is expected as 16 and "42" as 66.
  for (int i = 0; i < 43; ++i)
    first43.push_back(static_cast<unsigned>(std::stoi(std::to_string(i), nullptr, 16)));
  std::string first43Text;
  for (unsigned w : first43) first43Text += (first43Text.empty() ? "" : ",") + std::to_string(w);

  // Spaces, line breaks, commas and bars all separate words, and a run of them adds no empty word.
  // A value too wide for a word ends as 0xFFFF and unreadable text as 0. With repeat="YES" and no
  // text one zero word is added, which an empty DATA without repeat does not get.
  ExpectCases({
      {"<DATA>1 2,3|4</DATA>", {Rec(28, 'T', "", {0xFFFF, 0, 1, 2, 3, 4})}},
      {"<DATA>0x1A ff -1 ffffffff zz</DATA>",
       {Rec(28, 'T', "", {0xFFFF, 0, 0x1A, 0xFF, 0xFFFF, 0xFFFF, 0})}},
      {"<DATA>12\n   34</DATA>", {Rec(28, 'T', "", {0xFFFF, 0, 0x12, 0x34})}},
      {"<DATA> ,| 5 ,, |6|</DATA>", {Rec(28, 'T', "", {0xFFFF, 0, 5, 6})}},
      {"<DATA>" + fifty + "</DATA>", {"28@T name= dop= w=" + first43Text + " v=0/0/0"}},
      {"<DATA/>", {Rec(28, 'T', "", {0xFFFF, 0})}},
      {R"(<DATA autofill="YES" repeat_var="V"/>)", {Rec(28, 'T', "V", {0xFFFF, 8})}},
      {R"(<DATA autofill="YES" register="YES" set_file="f.txt"/>)",
       {Rec(28, 'T', "", {0xFFFF, 0x11}, "f.txt")}},
      {R"(<DATA autofill="NO" register="NO"/>)", {Rec(28, 'T', "", {0xFFFF, 0})}},
      {R"(<DATA repeat="YES">0x5 0x6</DATA>)", {Rec(28, 'T', "", {0xFFFF, 2, 5, 6})}},
      {R"(<DATA repeat="YES"/>)", {Rec(28, 'T', "", {0xFFFF, 2, 0})}},
      {R"(<DATA repeat="YES" repeat_var="V"/>)", {Rec(28, 'T', "V", {0xFFFF, 8, 0})}},
      {R"(<DATA autofill="yes"/>)", {Err("DATA", "autofill", "yes")}},
      {R"(<DATA repeat="YES|NO"/>)", {Err("DATA", "repeat", "YES|NO")}},
      {R"(<DATA register="1"/>)", {Err("DATA", "register", "1")}},
  });
}

// The selection is a record 68 sent to the processor with the handle's name. It is repeated before
// each record, including the variable's and the end, so no record relies on an earlier selection.
TEST(MessageStatementsTest, InsideAHandleEveryRecordIsSelectedFirst) {
  AnaliserRT analyser;
  analyser.deviceType = "HANDLE";
  analyser.handleName = "h";
  const std::string select = Rec(68, 'P', "h", {});
  // The mask is 2 in both message records because adress1 is the sole variable. 256 is 0x0100,
  // type RTtoBC with the address left empty, and 8198 is 0x2006, role RT with both statuses
  // automatic.
  EXPECT_EQ(
      Brief(WalkXml(
          R"(<MESSAGE name_mess="M" type_mess="RTtoBC" adress1="A" role="RT"><DATA>7</DATA></MESSAGE>)",
          &analyser)),
      (Lines{select, "25@H name=M dop= w=2,0,0,256,44207,172,172,172,8198,1,0,0 v=0/0/0", select,
             "26@H name=A dop= w=2,0,0,256,44207,172,172,172,8198,1,0,0 v=0/0/0", select,
             Rec(28, 'H', "", {0xFFFF, 0, 7}), select, Rec(27, 'H', "", {})}));
  // DATA selects before it looks at its attributes.
  EXPECT_EQ(Brief(WalkXml(R"(<DATA register="maybe"/>)", &analyser)),
            (Lines{select, Err("DATA", "register", "maybe")}));
  // None of these elements uses an insert variable, so the second record is the statement's own.
  // Only the first two records are looked at, which lets elements with and without an end record
  // share the loop.
  for (const char* xml :
       {R"(<MESSAGE_AUTO name="M" address="1" sa="2" t_r="0" wc_code="3" role="BC"/>)",
        R"(<LINE_CONFIGURATION var_enable="v" address="1" sa="2" t_r="0" wc_code="3"/>)",
        R"(<MESSAGE_DIRECT name="D"/>)", R"(<MD_INSERT type_word="CMD1" addr="1"/>)",
        R"(<MD_MAP/>)", R"(<MESS_MAX_DATA enable="e" type_mess="BCtoRT"/>)"}) {
    const Lines lines = Brief(WalkXml(xml, &analyser));
    // Guards the two index reads below; a list that is too short stops the test, so later elements
    // aren't tried.
    ASSERT_GE(lines.size(), 2u) << xml;
    EXPECT_EQ(lines[0], select) << xml;
    // Position 2 is right behind a two-digit record number, so this checks that the record itself
    // goes to the handle, not merely that "@H " occurs somewhere.
    EXPECT_EQ(lines[1].find("@H "), 2u) << xml;
  }
}

// The words are the variable mask, address, sa, t_r, wc_code, channel, config and role. The mask
// bits are 1 for address, 2 for sa, 4 for t_r, 8 for wc_code and 16 for role.
TEST(MessageStatementsTest, AutomaticMessageAndLineConfiguration) {
  const RecordList list =
      WalkXml(R"(<MESSAGE_AUTO name="M" address="5" sa="3" t_r="0" wc_code="4" role="RT"/>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].command, 0x3A140101u);
  EXPECT_EQ(Brief(list),
            (Lines{Rec(58, 'T', "M", {0, 5, 3, 0, 4, 0, 0, 32}), Rec(27, 'T', "", {})}));

  const char* kAuto = "MESSAGE_AUTO";
  const char* kLine = "LINE_CONFIGURATION";
  // When a variable gives the role, the role word is left out and the record has seven words
  // instead of eight. BC|RT2 gives 64 + 16 = 80. BROAD is a keyword in LINE_CONFIGURATION, giving
  // 31, but in MESSAGE_AUTO it names a variable. A variable met before an error keeps its record,
  // as "V T 4" does ahead of the missing role. A LINE_CONFIGURATION without config gets 511, and
  // it takes neither a number nor PROHIBITED there.
  ExpectCases({
      {R"(<MESSAGE_AUTO name="M" address="5" sa="S" t_r="0" wc_code="4" role="R"/>)",
       {"V S 2", "V R 16", Rec(58, 'T', "M", {0x12, 5, 0, 0, 4, 0, 0})}},
      {R"(<MESSAGE_AUTO name="M" address="A" sa="1" t_r="T" wc_code="W" role="BC|RT2" channel="ANOTHER" config="AUTO"/>)",
       {"V A 1", "V T 4", "V W 8", Rec(58, 'T', "M", {0x0D, 0, 1, 0, 0, 1, 175, 80})}},
      {R"(<MESSAGE_AUTO name="M" address="TM" sa="1" t_r="1" wc_code="0x1F" role="64" channel="CURRENT"/>)",
       {Rec(58, 'T', "M", {0, 170, 1, 1, 31, 0, 0, 64})}},
      {R"(<MESSAGE_AUTO name="M" address="TM" sa="1" t_r="1" wc_code="2" role="BC" channel="1"/>)",
       {Err(kAuto, "channel", "1")}},
      {R"(<MESSAGE_AUTO name="M" address="TM" sa="1" t_r="1" wc_code="2" role="BC" config="x"/>)",
       {Err(kAuto, "config", "x")}},
      {R"(<MESSAGE_AUTO name="M" address="BROAD" sa="1" t_r="1" wc_code="2" role="BC"/>)",
       {"V BROAD 1", Rec(58, 'T', "M", {1, 0, 1, 1, 2, 0, 0, 64})}},
      {R"(<MESSAGE_AUTO address="1" sa="1" t_r="1" wc_code="2" role="BC"/>)",
       {Err(kAuto, "name", "")}},
      {R"(<MESSAGE_AUTO name="M" sa="1" t_r="1" wc_code="2" role="BC"/>)",
       {Err(kAuto, "address", "")}},
      {R"(<MESSAGE_AUTO name="M" address="1" sa="NOTM" t_r="1" wc_code="2" role="BC"/>)",
       {Err(kAuto, "sa", "NOTM")}},
      {R"(<MESSAGE_AUTO name="M" address="1" sa="1" wc_code="2" role="BC"/>)",
       {Err(kAuto, "t_r", "")}},
      {R"(<MESSAGE_AUTO name="M" address="1" sa="1" t_r="1" role="BC"/>)",
       {Err(kAuto, "wc_code", "")}},
      {R"(<MESSAGE_AUTO name="M" address="1" sa="1" t_r="T" wc_code="2"/>)",
       {"V T 4", Err(kAuto, "role", "")}},
      {R"(<MESSAGE_AUTO name="M" address="1" sa="1" t_r="0" wc_code="2" role="|"/>)",
       {Err(kAuto, "role", "|")}},

      {R"(<LINE_CONFIGURATION var_enable="v" address="A" sa="1" t_r="0" wc_code="W"/>)",
       {"V A 1", "V W 8", Rec(59, 'T', "v", {9, 0, 1, 0, 0, 511})}},
      {R"(<LINE_CONFIGURATION var_enable="v" address="BROAD" sa="1" t_r="0" wc_code="2" config="VALID|LEGAL"/>)",
       {Rec(59, 'T', "v", {0, 31, 1, 0, 2, 5})}},
      {R"(<LINE_CONFIGURATION var_enable="v" address="1" sa="1" t_r="0" wc_code="2" config="5"/>)",
       {Err(kLine, "config", "5")}},
      {R"(<LINE_CONFIGURATION var_enable="v" address="1" sa="1" t_r="0" wc_code="2" config="PROHIBITED"/>)",
       {Err(kLine, "config", "PROHIBITED")}},
      {R"(<LINE_CONFIGURATION var_enable="v" address="1" sa="1" t_r="0" wc_code="2" config="MODECODE"/>)",
       {Rec(59, 'T', "v", {0, 1, 1, 0, 2, 16})}},
      {R"(<LINE_CONFIGURATION address="1" sa="1" t_r="0" wc_code="2"/>)",
       {Err(kLine, "var_enable", "")}},
      {R"(<LINE_CONFIGURATION var_enable="v" address="1" sa="TM" t_r="0" wc_code="2"/>)",
       {Err(kLine, "sa", "TM")}},
      {R"(<LINE_CONFIGURATION var_enable="v" address="A" sa="1" t_r="|" wc_code="2"/>)",
       {"V A 1", Err(kLine, "t_r", "|")}},
  });
  // The end of an automatic message is the end of a message.
  const RecordList ended = WalkXml(R"(<MESSAGE_AUTO name="M"/>)");
  // The record number is the same as for MESSAGE, so the tag is what tells the two ends apart.
  EXPECT_EQ(Brief(ended), (Lines{Err(kAuto, "address", ""), Rec(27, 'T', "", {})}));
  EXPECT_EQ(ended.back().tag, "/MESSAGE_AUTO");
}

TEST(MessageStatementsTest, DirectMessageWords) {
  const char* kIns = "MD_INSERT";
  std::string thirtyTwo, thirtyThree;
  // These are the eight leading words of an MD_INSERT: mask, word type, addr, t_r, sa, wc_code,
  // status bits and count. Here the type is DATA, 8, and the count is 32, taken from the text that
  // follows.
  std::vector<unsigned> words{0, 8, 0, 0, 0, 0, 0, 32};
  // The text is decimal but is read as hexadecimal, so the last word, "32", is expected as 50.
  for (int i = 1; i <= 32; ++i) {
    thirtyTwo += " " + std::to_string(i);
    words.push_back(static_cast<unsigned>(std::stoi(std::to_string(i), nullptr, 16)));
  }
  // One word more than the 32 that fit. This case expects an error that quotes the text without
  // its leading space, which is why substr(1) is used there.
  thirtyThree = thirtyTwo + " 21";
  std::string wordsText;
  for (unsigned w : words) wordsText += (wordsText.empty() ? "" : ",") + std::to_string(w);

  // The type words are single bits: CMD1 1, CMD2 2, STAT1 4, DATA 8, STAT2 16, so MD_MAP turns
  // CMD1|DATA into 9. The keyword DATA needs no addr, but the number 8 does. A count that is given
  // stays as written even if the text has more words: count 2 is kept with three words behind it.
  // Text inside a CMD1 insert adds no words.
  ExpectCases({
      {R"(<MESSAGE_DIRECT name="D" channel="ANOTHER"/>)", {Rec(61, 'T', "D", {1})}},
      {R"(<MESSAGE_DIRECT name="D" channel="3"/>)", {Rec(61, 'T', "D", {1})}},
      {R"(<MESSAGE_DIRECT name="D" channel="2"/>)", {Rec(61, 'T', "D", {0})}},
      {R"(<MESSAGE_DIRECT name="D" channel="other"/>)",
       {Err("MESSAGE_DIRECT", "channel", "other")}},
      {R"(<MESSAGE_DIRECT name="D"/>)", {Rec(61, 'T', "D", {0})}},
      {R"(<MESSAGE_DIRECT channel="ANOTHER"/>)", {Err("MESSAGE_DIRECT", "name", "")}},

      {R"(<MD_INSERT type_word="CMD1" addr="TM" t_r="1" sa="2" wc_code="3"/>)",
       {Rec(63, 'T', "", {0, 1, 170, 1, 2, 3, 0, 0})}},
      {R"(<MD_INSERT type_word="STAT2" addr="BROAD" status_bits="0x10"/>)",
       {Rec(63, 'T', "", {0, 16, 31, 0, 0, 0, 16, 0})}},
      {R"(<MD_INSERT type_word="DATA" count="4"/>)", {Rec(63, 'T', "", {0, 8, 0, 0, 0, 0, 0, 4})}},
      {R"(<MD_INSERT type_word="CMD2" addr="1" sa="S" count="C"/>)",
       {"V S 4", "V C 32", Rec(63, 'T', "", {0x24, 2, 1, 0, 0, 0, 0, 0})}},
      {R"(<MD_INSERT type_word="CMD1" addr="A" t_r="|"/>)",
       {"V A 1", Rec(63, 'T', "", {1, 1, 0, 0, 0, 0, 0, 0})}},
      // A variable is named by the attribute's whole text.
      {R"(<MD_INSERT type_word="CMD1" addr="A B" wc_code="W|X" count="C 2"/>)",
       {"V A B 1", "V W|X 8", "V C 2 32", Rec(63, 'T', "", {0x29, 1, 0, 0, 0, 0, 0, 0})}},
      {R"(<MD_INSERT type_word="8" count="4"/>)", {Err(kIns, "addr", "")}},
      {R"(<MD_INSERT type_word="CMD1|CMD2" addr="1"/>)", {Err(kIns, "type_word", "CMD1|CMD2")}},
      {R"(<MD_INSERT addr="1"/>)", {Err(kIns, "type_word", "")}},
      {R"(<MD_INSERT type_word="K" addr="1"/>)", {Err(kIns, "type_word", "K")}},
      {R"(<MD_INSERT type_word="CMD1" addr="TM|NOTM"/>)", {Err(kIns, "addr", "TM|NOTM")}},

      // Data words of a DATA insert: all of them, the count from them when not given.
      {R"(<MD_INSERT type_word="DATA">1 2 3 4 5 6 7 8 9</MD_INSERT>)",
       {Rec(63, 'T', "", {0, 8, 0, 0, 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9})}},
      {R"(<MD_INSERT type_word="DATA" count="2">a,b|c</MD_INSERT>)",
       {Rec(63, 'T', "", {0, 8, 0, 0, 0, 0, 0, 2, 0xA, 0xB, 0xC})}},
      {R"(<MD_INSERT type_word="DATA">)" + thirtyTwo + "</MD_INSERT>",
       {"63@T name= dop= w=" + wordsText + " v=0/0/0"}},
      {R"(<MD_INSERT type_word="DATA">)" + thirtyThree + "</MD_INSERT>",
       {"E Тэг <MD_INSERT>, текст \"" + thirtyThree.substr(1) + "\".   "}},
      {R"(<MD_INSERT type_word="CMD1" addr="1">1 2</MD_INSERT>)",
       {Rec(63, 'T', "", {0, 1, 1, 0, 0, 0, 0, 0})}},

      {R"(<MD_MAP transmite="CMD1|DATA" receive="STAT1"/>)", {Rec(64, 'T', "", {9, 4})}},
      {R"(<MD_MAP transmite="9" receive="STAT1"/>)", {Err("MD_MAP", "transmite", "9")}},
      {R"(<MD_MAP transmite="CMD1" receive="STAT1|x"/>)", {Err("MD_MAP", "receive", "STAT1|x")}},
      {R"(<MD_MAP/>)", {Rec(64, 'T', "", {0, 0})}},
  });
  // The child's record stands between the start, 0x3D or 61, and the end, 0x3E or 62. The end
  // carries no words.
  const RecordList list =
      WalkXml(R"(<MESSAGE_DIRECT name="D" channel="ANOTHER"><MD_MAP/></MESSAGE_DIRECT>)");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].command, 0x3D140101u);
  EXPECT_EQ(list[0].buff.Count(), 1);
  EXPECT_EQ(list[2].command, 0x3E140101u);
  EXPECT_EQ(list[2].buff.Count(), 0);
  EXPECT_EQ(list[2].tag, "/MESSAGE_DIRECT");
  // As with MESSAGE, a refused start stops neither the children nor the end record.
  EXPECT_EQ(
      Brief(WalkXml(R"(<MESSAGE_DIRECT><MD_MAP/></MESSAGE_DIRECT>)")),
      (Lines{Err("MESSAGE_DIRECT", "name", ""), Rec(64, 'T', "", {0, 0}), Rec(62, 'T', "", {})}));
}

// Both limits share record 65, and its last word tells them apart: 0 for the maximum, 1 for the
// minimum. Before it come the mask, the message type and the legalize word, which is 1 when the
// attribute is absent.
TEST(MessageStatementsTest, DataCountLimits) {
  const RecordList list =
      WalkXml(R"(<MESS_MAX_DATA enable="E" type_mess="RTtoBC" wc_max="W" sa="S"/>)");
  EXPECT_EQ(Brief(list), (Lines{"V W 1", "V S 2", Rec(65, 'T', "E", {3, 1, 1, 0})}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].command, 0x41140101u);

  const char* kMax = "MESS_MAX_DATA";
  const char* kMin = "MESS_MIN_DATA";
  // The count limit is always taken as a variable's name, so wc_max="5" asks for a variable called
  // 5. MESS_MIN_DATA reads wc_min and passes over wc_max, leaving the mask at 0. RTtoRT is refused
  // here although MESSAGE accepts it.
  ExpectCases({
      {R"(<MESS_MIN_DATA enable="E" type_mess="RTtoBC" wc_min="W" sa="S"/>)",
       {"V W 1", "V S 2", Rec(65, 'T', "E", {3, 1, 1, 1})}},
      {R"(<MESS_MIN_DATA enable="E" type_mess="BCtoRT" wc_max="W"/>)",
       {Rec(65, 'T', "E", {0, 0, 1, 1})}},
      {R"(<MESS_MAX_DATA enable="E" type_mess="BCtoRT_BROAD" legalize="ILLEGAL"/>)",
       {Rec(65, 'T', "E", {0, 3, 0, 0})}},
      {R"(<MESS_MAX_DATA enable="E" type_mess="BCtoRT" legalize="0"/>)",
       {Rec(65, 'T', "E", {0, 0, 0, 0})}},
      {R"(<MESS_MAX_DATA enable="E" type_mess="BCtoRT" legalize="maybe"/>)",
       {Err("MESS_MAX_DATA", "legalize", "maybe")}},
      {R"(<MESS_MAX_DATA enable="E" type_mess="BCtoRT" wc_max="5"/>)",
       {"V 5 1", Rec(65, 'T', "E", {1, 0, 1, 0})}},
      {R"(<MESS_MAX_DATA enable="E" type_mess="RTtoRT" wc_max="W"/>)",
       {Err(kMax, "type_mess", "RTtoRT")}},
      {R"(<MESS_MAX_DATA enable="E" type_mess="1"/>)", {Err(kMax, "type_mess", "1")}},
      {R"(<MESS_MAX_DATA enable="E"/>)", {Err(kMax, "type_mess", "")}},
      {R"(<MESS_MIN_DATA type_mess="BCtoRT" wc_min="W"/>)", {Err(kMin, "enable", "")}},
  });
}

}  // namespace
}  // namespace quillor
