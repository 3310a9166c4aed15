// The configuration request and device statements: their records, insert variables and
// attribute errors, and the tester requests' handle selection.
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

// Every item is asked with is="FALSE", which CHANNEL and MODECODE take too and which gives state
// 0, so the second word, the item's code, is the only word that differs from row to row.
TEST(RequestStatementsTest, EveryConfigurationItem) {
  const struct {
    const char* item;
    unsigned code;
  } items[] = {{"ICDI", 1},         {"BROAD", 2},
               {"DWA", 3},          {"COUP_TRANSF", 4},
               {"ISB_ME", 5},       {"ISB_SRB", 6},
               {"ISB_BCR", 7},      {"ISB_BUSY", 8},
               {"ISB_SF", 9},       {"ISB_DBA", 10},
               {"ISB_TF", 11},      {"MODECODE", 12},
               {"CHANNEL", 13},     {"BROAD_TRM_VALID", 14},
               {"DWA_SA_REC", 101}, {"ADDR", 102},
               {"DWA_SA_TRM", 103}};
  for (const auto& i : items) {
    const RecordList list =
        WalkXml(std::string(R"(<REQUEST var="v" is="FALSE" config=")") + i.item + "\"/>");
    // The code decides the record number as well: DWA_SA_REC (101) gives record 23, CHANNEL (13)
    // gives record 22. The same code then stands in the second word, so a new item needs its code
    // on the right side of this split.
    const std::string number = i.code > 100 ? "23" : "22";
    EXPECT_EQ(Brief(list),
              Lines{number + "@P name=v dop= w=0," + std::to_string(i.code) + ",0,0 v=0/0/0"})
        << i.item;
  }
}

// The third word is the state: 1 for TRUE, 3 for A, 4 for B, and for MODECODE a number per mode
// command, such as 19 for TRANSMIT_BIT_WORD. ADDR needs no state and leaves 0 there, while ICDI
// without one is an error. REQUEST takes exactly one item by its keyword, so both a list and a
// bare number are refused; GET's synonym takes a list, giving one combined word (191 for
// NOTM|BROAD), and a plain number as it is.
TEST(RequestStatementsTest, RequestStatesAndErrors) {
  ExpectRecords({
      {R"(<REQUEST var="v" config="ADDR"/>)", {"23@P name=v dop= w=0,102,0,0 v=0/0/0"}},
      {R"(<REQUEST var="v" config="CHANNEL" is="B"/>)", {"22@P name=v dop= w=0,13,4,0 v=0/0/0"}},
      {R"(<REQUEST var="v" config="CHANNEL" is="A"/>)", {"22@P name=v dop= w=0,13,3,0 v=0/0/0"}},
      {R"(<REQUEST var="v" config="ICDI" is="TRUE"/>)", {"22@P name=v dop= w=0,1,1,0 v=0/0/0"}},
      {R"(<REQUEST var="v" config="MODECODE" is="TRANSMIT_BIT_WORD"/>)",
       {"22@P name=v dop= w=0,12,19,0 v=0/0/0"}},
      {R"(<REQUEST var="v" config="MODECODE" is="RESET_RT"/>)",
       {"22@P name=v dop= w=0,12,8,0 v=0/0/0"}},
      {R"(<REQUEST config="ADDR"/>)", {Err("REQUEST", "var", "")}},
      {R"(<REQUEST var="v" config="ICDI"/>)", {Err("REQUEST", "is", "")}},
      {R"(<REQUEST var="v" config="ICDI" is="1"/>)", {Err("REQUEST", "is", "1")}},
      {R"(<REQUEST var="v" config="ICDI|BROAD" is="TRUE"/>)",
       {Err("REQUEST", "config", "ICDI|BROAD")}},
      {R"(<REQUEST var="v" config="5" is="TRUE"/>)", {Err("REQUEST", "config", "5")}},
      {R"(<GET var="a" synonym="TM"/>)", {"61@P name=a dop= w=170 v=0/0/0"}},
      {R"(<GET var="a" synonym="NOTM|BROAD"/>)", {"61@P name=a dop= w=191 v=0/0/0"}},
      {R"(<GET var="a" synonym="5"/>)", {"61@P name=a dop= w=5 v=0/0/0"}},
      {R"(<GET synonym="TM"/>)", {Err("GET", "var", "")}},
      {R"(<GET var="a"/>)", {Err("GET", "synonym", "")}},
      {R"(<GET var="a" synonym="HOME"/>)", {Err("GET", "synonym", "HOME")}},
  });
}

// The first word adds up the numbers of the insert variables in front of the record: e (2) and s
// (4) give 6, and a wc_min named by a variable adds 1 to make 7. The last word is wc_min: 32 when
// it is left out, the number when written, 65535 when a variable supplies it.
TEST(RequestStatementsTest, MessageExistence) {
  const RecordList list = WalkXml(R"(<RME type_mess="BCtoRT" var_enable="e" var_sa="s"/>)");
  EXPECT_EQ(Brief(list), (Lines{"V e 2", "V s 4", "57@P name= dop= w=6,0,0,32 v=0/0/0"}));
  // A shorter list must end the test here, since the next check indexes the third record.
  ASSERT_EQ(list.size(), 3u);
  // The record's tag keeps the spelling the statement was written with.
  EXPECT_EQ(list[2].tag, "RME");

  // Errors carry the long element name even when the statement was written as RME, unlike the tag
  // above. The rows also fix the order of checks: type_mess is reported first when var_enable is
  // missing too, and a bad var_sa is found after var_enable has already made its insert variable,
  // so "V e 2" stays in front of the error.
  constexpr const char* kLong = "REQUEST_MESSAGE_EXISTANCE";
  ExpectRecords({
      {R"(<REQUEST_MESSAGE_EXISTANCE type_mess="RTtoBC" wc_min="n" var_enable="e" var_sa="s"/>)",
       {"V n 1", "V e 2", "V s 4", "57@P name= dop= w=7,1,1,65535 v=0/0/0"}},
      {R"(<RME type_mess="3" wc_min="0" var_enable="e" var_sa="s"/>)",
       {"V e 2", "V s 4", "57@P name= dop= w=6,3,0,0 v=0/0/0"}},
      {R"(<RME type_mess="BCtoRT" wc_min="33" var_enable="e" var_sa="s"/>)",
       {Err(kLong, "wc_min", "33")}},
      {R"(<RME type_mess="BCtoRT" wc_min="|" var_enable="e" var_sa="s"/>)",
       {Err(kLong, "wc_min", "|")}},
      {R"(<RME type_mess="RTtoRT" var_enable="e" var_sa="s"/>)",
       {Err(kLong, "type_mess", "RTtoRT")}},
      {R"(<RME type_mess="10" var_enable="e" var_sa="s"/>)", {Err(kLong, "type_mess", "10")}},
      {R"(<RME type_mess="x" var_enable="e" var_sa="s"/>)", {Err(kLong, "type_mess", "x")}},
      {R"(<RME var_sa="s"/>)", {Err(kLong, "type_mess", "")}},
      {R"(<RME type_mess="BCtoRT" var_sa="s"/>)", {Err(kLong, "var_enable", "")}},
      {R"(<RME type_mess="BCtoRT" var_enable="e"/>)", {Err(kLong, "var_sa", "")}},
      {R"(<RME type_mess="BCtoRT" var_enable="e" var_sa="4"/>)",
       {"V e 2", Err(kLong, "var_sa", "4")}},
      {R"(<RME type_mess="BCtoRT" var_enable="1" var_sa="s"/>)", {Err(kLong, "var_enable", "1")}},
  });
}

// The handle variable goes into name and the enable variable into dop. The last two words identify
// the device: 257 and 20 for Tester, 778 and 20 for Display. HANDLE is a valid device context
// elsewhere but no type that can be opened.
TEST(RequestStatementsTest, OpenAndCloseDevice) {
  ExpectRecords({
      {R"(<OPEN_DEVICE type="Tester" enable="e" handle="h"/>)",
       {"66@P name=h dop=e w=0,257,20 v=0/0/0"}},
      {R"(<OPEN_DEVICE type="Display" enable="e" handle="h"/>)",
       {"66@P name=h dop=e w=0,778,20 v=0/0/0"}},
      {R"(<OPEN_DEVICE type="HANDLE" enable="e" handle="h"/>)",
       {Err("OPEN_DEVICE", "type", "HANDLE")}},
      {R"(<OPEN_DEVICE type="Tester" handle="h"/>)", {Err("OPEN_DEVICE", "enable", "")}},
      {R"(<OPEN_DEVICE type="Tester" enable="e"/>)", {Err("OPEN_DEVICE", "handle", "")}},
      {R"(<CLOSE_DEVICE handle="h"/>)", {"67@P name=h dop= w= v=0/0/0"}},
      {R"(<CLOSE_DEVICE/>)", {Err("CLOSE_DEVICE", "handle", "")}},
  });
}

// With no device context both requests go to the tester (@T). A literal time is stored twice, in
// the word and in the middle value, whereas a time named by a variable leaves both 0 and puts the
// variable in name.
TEST(RequestStatementsTest, TesterRequestsFollowTheDeviceContext) {
  ExpectRecords({
      {R"(<MESSAGE_REQUEST param="DATA_COUNT" var="v"/>)", {"57@T name=v dop= w=56 v=0/0/0"}},
      {R"(<MESSAGE_REQUEST param="CHANNEL" var="v"/>)", {"57@T name=v dop= w=57 v=0/0/0"}},
      {R"(<MESSAGE_REQUEST param="CHANNEL"/>)", {Err("MESSAGE_REQUEST", "var", "")}},
      {R"(<MESSAGE_REQUEST param="ROLE" var="v"/>)", {Err("MESSAGE_REQUEST", "param", "ROLE")}},
      {R"(<IMPOSE_MESSAGE time="250"/>)", {"54@T name= dop= w=250 v=0/250/0"}},
      {R"(<IMPOSE_MESSAGE time="d"/>)", {"54@T name=d dop= w=0 v=0/0/0"}},
      {R"(<IMPOSE_MESSAGE/>)", {Err("IMPOSE_MESSAGE", "time", "")}},
      {R"(<IMPOSE_MESSAGE time="|"/>)", {Err("IMPOSE_MESSAGE", "time", "|")}},
  });
  const Lines select{"68@P name=h dop= w= v=0/0/0"};
  for (const char* xml :
       {R"(<MESSAGE_REQUEST param="DATA_COUNT" var="v"/>)", R"(<IMPOSE_MESSAGE time="250"/>)"}) {
    // Each statement gets its own analyser with the context set by hand, as an enclosing DEVICE
    // statement would leave it.
    AnaliserRT analyser;
    analyser.deviceType = "HANDLE";
    analyser.handleName = "h";
    const Lines lines = Brief(WalkXml(xml, &analyser));
    // Both records must exist before they are indexed below.
    ASSERT_EQ(lines.size(), 2u) << xml;
    EXPECT_EQ(lines[0], select[0]) << xml;
    // Skips the two digits of the record number to compare the destination alone: "57@H" and
    // "54@H" both give "@H". A record number of another length would need another offset.
    EXPECT_EQ(lines[1].substr(2, 2), "@H") << xml;
  }
  // A failed check comes before the handle selection: only the error is left.
  AnaliserRT analyser;
  // The handle context matters here: without it no selection would be made in any case, and the
  // check would prove nothing.
  analyser.deviceType = "HANDLE";
  analyser.handleName = "h";
  EXPECT_EQ(Brief(WalkXml(R"(<MESSAGE_REQUEST param="DATA_COUNT"/>)", &analyser)),
            Lines{Err("MESSAGE_REQUEST", "var", "")});
}

}  // namespace
}  // namespace quillor
