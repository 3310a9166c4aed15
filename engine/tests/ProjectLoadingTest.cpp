// Project start-up and a whole run: project file and DIZ file from the fixtures, the real loader
// library, the fake tester library.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunTestSupport.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace kengine {

using namespace runtest;

namespace {

using ProjectLoadingTest = BenchFixture;

// Checks one node from run to reload in a single pass: the tester's record log, the states in
// memory, the saved project and the saved journal each have to tell the same story.
TEST_F(ProjectLoadingTest, RunsANodeOnChannelAThenBAndKeepsTheVerdictsInTheFile) {
  ASSERT_EQ(Load(), LoadCode::kLoaded);
  EXPECT_TRUE(JournalHas(mark, "Поиск библиотеки для Тестер (простой) "));
  EXPECT_TRUE(JournalHas(mark, "... Найдена библиотека : TOTAL\\DEVLIB\\FakeTester.dll"));
  EXPECT_TRUE(JournalHas(mark, "... Описание : Тестовая библиотека устройств"));
  EXPECT_TRUE(JournalHas(mark, "Тестер и консоль вывода подключены ... "));

  NodeTree* node = Node("T1");
  ASSERT_NE(node, nullptr);
  // Precondition for the checks below: T1 starts as Failed, so finding NotRun on channel A
  // afterwards can only come from this run.
  ASSERT_EQ(node->result.stateA, ResultState::Failed);  // from an earlier run
  // The channel has to be chosen before each run, since RunNode takes only the node. A then B is
  // also what puts record 18 ahead of 19 in the log.
  SetChannel(true);
  EXPECT_EQ(manager->RunNode(node), RunAnswer::kDone);
  SetChannel(false);
  EXPECT_EQ(manager->RunNode(node), RunAnswer::kDone);
  EXPECT_EQ(manager->GetCurrentName(), "Проверка обмена");
  EXPECT_EQ(manager->GetStatus(), RunState::kIdle);

  // Channel select first, then the test's tester records, once per channel.
  const std::vector<unsigned> pass = {13, 15, 67, 10, 11, 10, 11, 14, 16, 68};
  // The whole log is 22 records: 18 at index 0, the first pass at 1 to 10, 19 at index 11, the
  // second pass at 12 to 21. That is why the channel names are looked up at 0 and 11, and why
  // index 4 is the first 10 of the channel A pass.
  std::vector<unsigned> expected = {18};
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.push_back(19);
  expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(fake->Numbers(), expected);
  EXPECT_EQ(fake->records[0].name, "текущий канал А");
  EXPECT_EQ(fake->records[11].name, "текущий канал Б");
  EXPECT_EQ(fake->records[4].buff.Peek(0), 5);  // the step's class mask VALID|LEGAL

  // Each pass framed the node on its own channel: the earlier failure is gone on both.
  EXPECT_EQ(node->result.stateA, ResultState::NotRun);
  EXPECT_EQ(node->result.stateB, ResultState::NotRun);
  EXPECT_EQ(node->result.textA, "-");
  EXPECT_TRUE(JournalHas(mark, "Канал А : Проверка обмена"));
  EXPECT_TRUE(JournalHas(mark, "Канал Б : Проверка обмена"));
  EXPECT_TRUE(JournalHas(mark, "Результат : " + Result::TextOfState(ResultState::NotRun)));

  const std::string saved = folder.Path() + "/saved.xprj";
  ASSERT_TRUE(manager->SaveProject(saved));
  // A separate Project reads the copy back, so the states compared come from the file and not from
  // the manager's memory.
  Project reread;
  ASSERT_TRUE(reread.Load(saved));
  NodeTree* again = reread.tree.FindById("T1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->result.stateA, ResultState::NotRun);
  EXPECT_EQ(again->result.stateB, ResultState::NotRun);
  // LOOPS keeps its Failed state through the save, which shows that running T1 cleared only its
  // own results.
  EXPECT_EQ(reread.tree.FindById("LOOPS")->result.stateA, ResultState::Failed);  // not run

  const std::string logger = platform::JoinBackslash({folder.Path(), "Logger.txt"});
  Register::Instance().journal.Save(logger, true);
  std::string text;
  ASSERT_TRUE(platform::ReadFile(platform::NativePath(logger), &text));
  EXPECT_NE(text.find(" - Канал Б : Проверка обмена \n"), std::string::npos);
  EXPECT_NE(text.find(" - ... Найдена библиотека : TOTAL\\DEVLIB\\FakeTester.dll \n"),
            std::string::npos);
}

TEST_F(ProjectLoadingTest, MissingProjectFileAnswersOneAndDropsTheLoadedProject) {
  ASSERT_EQ(Load(), LoadCode::kLoaded);
  // The path is the only thing wrong here, and the project loaded before is still given up: the
  // register ends up empty and the manager reports itself not loaded.
  EXPECT_EQ(manager->LoadProject(folder.Path() + "/absent.xprj"), LoadCode::kProjectFailed);
  EXPECT_EQ(Register::Instance().GetProject(), nullptr);
  EXPECT_FALSE(manager->IsLoaded());
  EXPECT_EQ(manager->RunNode(nullptr), RunAnswer::kNotRunnable);
}

TEST_F(ProjectLoadingTest, LoadProjectAloneKeepsTheCurrentProjectOnFailure) {
  ASSERT_TRUE(Register::Instance().LoadProject(ProjectPath()));
  // The pointer is kept to prove identity: after the failed load the register must hold this same
  // object, not an equal one read again.
  Project* current = Register::Instance().GetProject();
  const std::size_t before = Register::Instance().journal.Size();
  EXPECT_FALSE(Register::Instance().LoadProject(folder.Path() + "/absent.xprj"));
  EXPECT_EQ(Register::Instance().GetProject(), current);
  const auto entries = Register::Instance().journal.Entries();
  // Exactly one entry may be added, so a failure is journalled once, and that entry must say where
  // it arose.
  ASSERT_EQ(entries.size(), before + 1);
  EXPECT_FALSE(entries.back().where.empty());
}

TEST_F(ProjectLoadingTest, MissingLoaderLibraryAnswersFourAfterClosingTheOldDevices) {
  ASSERT_EQ(Load(), LoadCode::kLoaded);
  // Device 0 must be open first, otherwise finding it closed after the second load would prove
  // nothing.
  EXPECT_TRUE(fake->open[0]);
  std::filesystem::remove(folder.Path() + "/TOTAL/LOADER/Quillor.so");
  EXPECT_EQ(Load(), LoadCode::kLoaderFailed);
  EXPECT_FALSE(fake->open[0]);
  EXPECT_EQ(Register::Instance().GetProject(), nullptr);
  EXPECT_TRUE(JournalHas(mark, "Библиотека загрузчика тестов не найдена или некорректна"));
}

TEST_F(ProjectLoadingTest, NoLibraryServingTheTesterAnswersThree) {
  fakeLibrary.reset();  // let go of the tester library, so the file name can load another one
  fake = nullptr;
  std::filesystem::remove(folder.Path() + "/TOTAL/DEVLIB/FakeTester.so");
  // The other library takes over the tester's file name, so a file is found under the expected
  // name but does not serve the tester. The old file is removed first to free that name.
  folder.LinkDeviceLibrary("FakeMonitor.so", "FakeTester.so");
  EXPECT_EQ(Load(), LoadCode::kDevicesFailed);
  EXPECT_EQ(Register::Instance().GetProject(), nullptr);
  EXPECT_TRUE(JournalHas(mark, "Нет библиотек для данного устройства"));
  EXPECT_EQ(manager->RunNode(nullptr), RunAnswer::kNotRunnable);
}

}  // namespace

}  // namespace kengine
