// A DIZ test that checks the terminal's answers by criteria, from the plan to the project file:
// translated by the loader, run by the engine through the device library on the simulated
// bench, its results brought into the test node by the final report and saved. A compliant
// terminal passes; a terminal that does not answer fails, with the failed message in the node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFolder.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/Result.h"
#include "kengine/TotalManager.h"
#include "kplatform/MessageBox.h"

extern "C" int KestrinBenchReload(const char* benchFile);

namespace {

namespace fs = std::filesystem;
using kengine::Register;

// The plan: criteria for two messages, the frame of both, its report and the final report.
const char kPlan[] = R"(<?xml version="1.0" encoding="windows-1251"?>
<DIZ>
<TESTGROUP name="Критерии">
<TESTPARAGRAPH>
<TESTSUBGROUP>
<TEST>
<SUBTEST>
<UNDERTEST name="Ответы оконечного устройства" GUID="CRIT-1" fileout="trace.txt" errors="errors.txt">
  <STEP GUID="CRIT-1S" name="Приём и передача">
    <CONFIG type="Tester" command="RESET_FRAME" param_config="GSW"/>
    <CRIT type="Tester">
      <CONFIG_CRIT command="ALL">
        <AUTHO name_mess="priem" type_param="STAT2" value="CS" equivalent="Приём данных"/>
        <AUTHO name_mess="peredacha" type_param="STAT1" value="CS"/>
      </CONFIG_CRIT>
    </CRIT>
    <MESSAGE name_mess="priem" type_mess="BCtoRT" adress1="TM" sa1="2" data_count="2" role="BC" config="ALL"/>
    <MESSAGE name_mess="peredacha" type_mess="RTtoBC" adress1="TM" sa1="3" data_count="3" role="BC" config="ALL"/>
    <START type="Tester"/>
    <WAIT type="Tester" param_wait="EOW"/>
    <ADD_REPORT type="Tester"/>
    <FINAL_REPORT type="Tester" hollow_description="Нет результатов"/>
  </STEP>
</UNDERTEST>
</SUBTEST>
</TEST>
</TESTSUBGROUP>
</TESTPARAGRAPH>
</TESTGROUP>
</DIZ>
)";

const char kTree[] = R"(<TREE_TESTS>
        <NODE type="undertest" GUID="CRIT-1" name="Ответы оконечного устройства" filename="criteria.diz" type_of_test="PROTOCOL" type_of_tm="RT" execution="yes">
            <RESULT chA="?" chB="?" str_A="" str_B="" begin_chA="?" begin_chB="?" begin_str_A="" begin_str_B="" />
        </NODE>
    </TREE_TESTS>)";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The demo's working folder with the criteria plan and a project of its one test, over a bench
// whose terminal has the given extra lines.
class EndToEnd : public ::testing::Test {
 protected:
  void Prepare(const std::string& terminalExtra) {
    folder_ = integration::FreshEngineFolder("veskdevices-e2e", E2E_BIN_DIR);
    Write(folder_ / "TOTAL/TESTPLANS/criteria.diz", kPlan);
    std::string project = Read(fs::path(E2E_DEMO_DIR) / "demo.xprj");
    const std::size_t from = project.find("<TREE_TESTS>");
    const std::size_t to = project.find("</TREE_TESTS>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    project.replace(from, to + 13 - from, kTree);
    Write(folder_ / "criteria.xprj", project);
    Write(folder_ / "bench.ini",
          "[board]\nkind = 3\nids = 0x5A17, 0x0152, 0x5A17, 0x10\n"
          "[terminal]\naddress = 1\n" +
              terminalExtra + "\n");
    ASSERT_GE(KestrinBenchReload((folder_ / "bench.ini").c_str()), 1);
    ASSERT_NO_FATAL_FAILURE(integration::StartEngine(folder_, manager_));
    ASSERT_EQ(manager_->LoadProject((folder_ / "criteria.xprj").string()),
              kengine::LoadCode::kLoaded);
  }
  void TearDown() override { integration::ResetEngine(manager_, folder_); }
  // Runs the test on channel A and saves the project; the saved file.
  std::string RunAndSave(kengine::NodeTree** node) {
    *node = Register::Instance().GetProject()->tree.FindById("CRIT-1");
    EXPECT_NE(*node, nullptr);
    if (*node == nullptr) return {};
    manager_->BeginRun();
    EXPECT_EQ(manager_->RunNode(*node), kengine::RunAnswer::kDone);
    EXPECT_TRUE(manager_->SaveProject((folder_ / "criteria.xprj").string()));
    EXPECT_EQ(boxes_.Count(), 0u) << (boxes_.Count() ? boxes_.Shown()[0].text : "");
    return Read(folder_ / "criteria.xprj");
  }

  // The test's error log after its header (time stamp and name).
  std::string ErrorLog() {
    const std::string log = Read(folder_ / "TOTAL/REPORTS/A/errors.txt");
    const std::string header =
        "------------------\nОтветы оконечного устройства\n------------------\n";
    const std::size_t at = log.find(header);
    EXPECT_NE(at, std::string::npos) << log;
    return at == std::string::npos ? log : log.substr(at + header.size());
  }

  fs::path folder_;
  std::unique_ptr<kengine::TotalManager> manager_;
  platform::ScriptedPresenter boxes_;
};

TEST_F(EndToEnd, CompliantTerminalPasses) {
  Prepare("");
  kengine::NodeTree* node = nullptr;
  const std::string saved = RunAndSave(&node);
  ASSERT_NE(node, nullptr);
  const auto& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].messageName, "Приём данных") << "the criterion's display name";
  EXPECT_EQ(items[0].messageText, "1-R-2-2");
  EXPECT_EQ(items[0].extraText, "1-000");
  EXPECT_EQ(items[1].messageName, "peredacha");
  EXPECT_EQ(items[1].messageText, "1-T-3-3");
  for (const auto& item : items) {
    EXPECT_EQ(kengine::ResultMarkText(item.result), "Норма") << item.messageName;
    EXPECT_EQ(item.total, 1);
    EXPECT_EQ(item.errors, 0);
  }
  EXPECT_EQ(ErrorLog(), "") << "nothing failed";
  EXPECT_NE(saved.find("chA=\"OK\""), std::string::npos);
  EXPECT_EQ(saved.find("chA=\"ERROR\""), std::string::npos);
}

TEST_F(EndToEnd, SilentTerminalFails) {
  Prepare("no_response = 1\n");
  kengine::NodeTree* node = nullptr;
  const std::string saved = RunAndSave(&node);
  ASSERT_NE(node, nullptr);
  const auto& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_EQ(kengine::ResultMarkText(item.result), "Сбой") << item.messageName;
    EXPECT_EQ(item.extraText, "ОО") << "no answer";
    EXPECT_EQ(item.errors, 1);
  }
  const std::string stars(69, '*');
  EXPECT_EQ(ErrorLog(),
            "** № 1 (КШ-ОУ) **   .Приём данных.\n"
            "к  ТМ (->)   КС1:  0842   (1-0-2-2)  \n"
            "к  ТМ (->)  СД-х: (2 СД) :  \n"
            "0000 0001 \n"
            "от ТМ (<-)   ОС2:  - отсутствует (ОО)\n" +
                stars + "\nОшибка в  ОС2: ожидалось -  НС\n" + stars + "\n\n" +
                "** № 2 (ОУ-КШ) **   ..\n"
                "к  ТМ (->)   КС1:  0C63   (1-1-3-3)  \n"
                "от ТМ (<-)   ОС1:  - отсутствует (ОО)\n"
                "от ТМ (<-)  СД-х: (ожидалось 3 СД) : получено 0 СД\n" +
                stars + "\nОшибка в  ОС1: ожидалось -  НС\n" + stars + "\n\n\n");
  EXPECT_NE(saved.find("chA=\"ERROR\""), std::string::npos) << "the test failed on channel A";
  EXPECT_NE(saved.find("name_mess=\"Приём данных\" view_mess=\"1-R-2-2\" result=\"1\""),
            std::string::npos);
}

}  // namespace
