// The message descriptions that a checked frame leaves in the protocol log, through the
// library's ExecuteCommand: long data blocks, injected-error marks, a terminal command entry,
// numbering over frames, and a closed log.
#include <filesystem>

#include "CriteriaSlot.h"

namespace devices::testing {
namespace {

class MessageTexts : public CriteriaSlot {
 protected:
  void Criteria(const std::string& longName = "Длинное") {
    ASSERT_TRUE(Execute(55));
    ASSERT_TRUE(Config(1));
    ASSERT_TRUE(Autho("long", {kStat1, kCs, -1, 0, longName}));
    ASSERT_TRUE(Autho("injected", {0, 0}));
    ASSERT_TRUE(Execute(42));
    ASSERT_TRUE(Execute(56));
  }
  void Frame() {
    MessageFields longOne("long", 1, 1, 3, 20);
    std::vector<std::uint16_t> data;
    for (std::uint16_t i = 0; i < 20; ++i) data.push_back(static_cast<std::uint16_t>(0x0300 + i));
    data[0] = 0x1111;  // what terminal 1 transmits from subaddress 3
    data[1] = 0x2222;
    data[2] = 0x3333;
    longOne.Data(data).Status(0x0800, 0xFFFF);
    longOne.configuration = 1;
    ASSERT_TRUE(Add(longOne));
    CommandRecord pause = Command(6);  // a control entry between the messages: no text
    pause.buff.At(1) = 7;
    pause.VALUE.Int = 100;
    ASSERT_TRUE(Execute(pause));
    ASSERT_TRUE(Queue(60, {0, 1, 10, 0, 0}));  // PARITY_INVERT in the command word
    MessageFields injected("injected", 0, 1, 2, 1);
    injected.Data({0x1234}).Status(0xFFFF, 0x0800);
    injected.configuration = 1;
    ASSERT_TRUE(Add(injected));
    ASSERT_TRUE(Run());
  }
  // The frame's descriptions, its messages numbered a and b.
  static std::string Described(int a, int b, const std::string& longName = "Длинное") {
    std::string text =
        "** № %d (ОУ-КШ) **   .%s.\n"
        "к  ТМ (->)   КС1:  0C74   (1-1-3-20)  \n"
        "от ТМ (<-)   ОС1:  0800   (1-000) НС. \n"
        "от ТМ (<-)  СД-х: (ожидалось 20 СД) :  \n"
        " 1111  2222  3333  0303  0304  0305  0306  0307 \n"
        " 0308  0309  030A  030B  030C  030D  030E  030F \n"
        " 0310  0311  0312  0313 \n"
        "** № %d (КШ-ОУ) **   ..\n"  // no alias: an empty display name
        "к  ТМ (->)   КС1:  0841   (1-0-2-1)  - введена ошибка! \n"
        "к  ТМ (->)  СД-х: (1 СД) :  \n"
        "1234 \n"
        "от ТМ (<-)   ОС2:  - отсутствует (ОО)\n"
        "\n";
    text.replace(text.find("%d"), 2, std::to_string(a));
    text.replace(text.find("%s"), 2, longName);
    text.replace(text.find("%d"), 2, std::to_string(b));
    return text;
  }
};

TEST_F(MessageTexts, DescriptionsOfACheckedFrame) {
  OpenLogs("texts");
  Criteria();
  Frame();
  ASSERT_TRUE(Execute(30));
  Frame();  // the same criteria apply to the next frame; its messages are numbered on
  ASSERT_TRUE(Execute(30));
  std::string protocol, errors;
  CloseLogs(&protocol, &errors);
  EXPECT_EQ(protocol.substr(protocol.find("__________________ КАДР #0")),
            "__________________ КАДР #0 __________________\n" + Described(1, 2) +
                "__________________ КАДР #1 __________________\n" + Described(3, 4));
}

TEST_F(MessageTexts, ANameLongerThanTheLinesRoomIsWrittenWhole) {
  OpenLogs("texts");
  std::string name;  // longer than the 4 KB a message's lines are composed in
  for (int i = 0; i < 5000; ++i) name += "Я";
  Criteria(name);
  Frame();
  ASSERT_TRUE(Execute(30));
  std::string protocol, errors;
  CloseLogs(&protocol, &errors);
  EXPECT_EQ(protocol.substr(protocol.find("__________________ КАДР #0")),
            "__________________ КАДР #0 __________________\n" + Described(1, 2, name));
}

TEST_F(MessageTexts, AClosedLogGetsNoDescriptions) {
  Criteria();
  Frame();
  ASSERT_TRUE(Execute(30));
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 2u) << "the check ran all the same";
  EXPECT_FALSE(std::filesystem::exists(workFolder + "/protocol.txt"));
}

}  // namespace
}  // namespace devices::testing
