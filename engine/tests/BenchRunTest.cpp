// A test of the language run the whole way: translated by the loader library, interpreted by
// the engine, built into a frame by the device library and carried on the simulated bench to a
// compliant terminal, which takes the data of one message and answers another with its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "RunTestSupport.h"
#include "kbench/ProtocolTester.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

namespace fs = std::filesystem;

class BenchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    // The default bench: one protocol tester with a compliant terminal at address 1. The
    // device library keeps its logs in the current folder, the working folder of the run.
    ::unsetenv("KESTRIN_BENCH");
    previous_ = fs::current_path();
    fs::current_path(folder.Path());
    folder.LinkDeviceLibrary("veskdevices.so");
    folder.LinkLoader();
    Project& project = InstallProject(folder, {"veskdevices.dll"});
    NodeTree child;
    child.name = "Обмен";
    child.guid = "T1";
    child.enabled = true;
    project.tree.children.push_back(child);
    node = &project.tree.children.back();
    Register& reg = Register::Instance();
    ASSERT_TRUE(reg.devices.AddDevice(TypeDevice(kTester)));
    reg.GetConsole().SetOutput([this](kshared::CommandRecord* r) { return op(r); });
    ASSERT_TRUE(reg.processor.Initial());
    ASSERT_TRUE(reg.builder.Initial());
  }
  void TearDown() override {
    ResetEngine();
    fs::current_path(previous_);
  }

  void RunDiz(const std::string& body) {
    folder.WriteFile("TOTAL/TESTPLANS/bench.diz",
                     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                     "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>\n"
                     "<UNDERTEST name=\"Обмен\" GUID=\"T1\">\n" +
                         body +
                         "\n</UNDERTEST>\n"
                         "</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>\n");
    Register& reg = Register::Instance();
    Order scratch;
    ASSERT_TRUE(reg.builder.CreateTest(2, 2, "bench.diz", "T1", scratch));
    Processor& p = reg.processor;
    ASSERT_TRUE(p.GetOrder().Build(reg.builder.Loaded()));
    for (int clocks = 0; !p.IsStopped() && clocks < 10000; ++clocks) p.Clock();
    ASSERT_TRUE(p.IsStopped());
    p.Reset();
  }

  WorkFolder folder;
  ScriptedOperator op;
  platform::ScriptedPresenter boxes;
  NodeTree* node = nullptr;

 private:
  fs::path previous_;
};

TEST_F(BenchRunTest, ReceiveAndTransmitMessagesReachACompliantTerminal) {
  RunDiz(R"(<STEP GUID="S1" name="Обмен" config="ALL">
      <CONFIG type="Tester" param_config="GSW"/>
      <MESSAGE name_mess="Приём" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2" role="BC">
        <DATA>1111 2222</DATA>
      </MESSAGE>
      <MESSAGE name_mess="Передача" type_mess="RTtoBC" adress1="TM" sa1="5" data_count="3" role="BC"/>
      <START type="Tester"/>
      <WAIT type="Tester" param_wait="EOW"/>
    </STEP>)");
  for (const auto& box : boxes.Shown()) ADD_FAILURE() << "box: " << box.text;
  const auto tester = kbench::TesterOfBoard(0);
  ASSERT_NE(tester, nullptr);
  ASSERT_FALSE(tester->Terminals().empty());
  const kbench::RemoteTerminal& terminal = *tester->Terminals()[0];
  EXPECT_TRUE(tester->LastRun().ended) << "the frame ran to its end";
  EXPECT_EQ(terminal.Data(3)[0], 0x1111);
  EXPECT_EQ(terminal.Data(3)[1], 0x2222);
  // The transmit command came last: terminal 1, transmit, subaddress 5, three words; it
  // answered with a clear status word.
  EXPECT_EQ(terminal.LastCommand(), (1u << 11) | (1u << 10) | (5u << 5) | 3u);
  EXPECT_EQ(terminal.LastStatus(), 1u << 11);
}

// A record the tester refuses for its value: the tester's own box says why, and the engine's
// question names the same reason in its "-Ошибка:" field. The operator goes on each time.
TEST_F(BenchRunTest, TheEnginesQuestionNamesTheTestersReason) {
  const struct {
    const char* statement;
    const char* tag;
    const char* reason;
  } cases[] = {
      {R"(<MESSAGE_TERM type="PAUSE" time="T"/>)", "MESSAGE_TERM",
       "Пауза не добавлена: длительность -1 меньше нуля."},
      {R"(<MESSAGE_TERM type="LOOP" time="Long"/>)", "MESSAGE_TERM",
       "Элемент кадра не добавлен: время 70000 вне пределов 0..65535."},
      {R"(<WORD_INJ_ERROR obj="CMD1" type="SYNCHRO_SHIFT_LEFT" duration="501"/>)", "WORD_INJ_ERROR",
       "Ошибка не впрыснута: искажение 501 нс длиннее полубита (500 нс)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    boxes.Clear();
    boxes.Answer(platform::IDOK);
    boxes.Answer(platform::IDNO);
    RunDiz(std::string(R"(<STEP GUID="S1" name="Отказ" config="ALL">
        <VARIABLE_DECL type="INT" var="T" value="1"/>
        <VARIABLE_OP op1="T" code="MINUS" value="2"/>
        <VARIABLE_DECL type="INT" var="Long" value="70000"/>
        )") +
           c.statement + R"(
        <CONFIG type="Tester" command="RESET_FRAME" param_config="GSW"/>
      </STEP>)");
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, c.reason);
    EXPECT_EQ(shown[1].text, std::string("Ошибка возврата из тестера: \n-Тег : ") + c.tag +
                                 "\n - Команда : \n-Ошибка: " + c.reason +
                                 "\n\nЗавершить текущий тест?\n\n(Для продолжения выполнения "
                                 "теста нажмите)");
  }
}

}  // namespace

}  // namespace kengine
