// The test-program builder over the loader library's exports.
#include <gtest/gtest.h>

#include "RunTestSupport.h"
#include "kengine/ConfigurationManager.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    folder.LinkLoader();
    folder.LinkDeviceLibrary("FakeTester.so");
    folder.CopyTestPlan("run.diz", "run.diz");
    project = &InstallProject(folder, {});
    project->configuration.folders[Configuration::kLoaderLibrary] = "LOADER";
    mark = Register::Instance().journal.Size();
  }
  void TearDown() override { ResetEngine(); }
  WorkFolder folder;
  Project* project = nullptr;
  std::size_t mark = 0;
  ConfigurationManager builder;
};

TEST_F(BuilderTest, TranslatesTheTestAndFramesItsRecords) {
  ASSERT_TRUE(builder.Initial());
  Order order;
  ASSERT_TRUE(builder.CreateTest(2, 2, "run.diz", "T1", order));
  ASSERT_EQ(order.Count(), builder.Loaded().size() + 2);
  EXPECT_EQ(order.Records()[1].name, "T1");
  EXPECT_EQ(order.Records()[1].command, 0x0114010Au);
  EXPECT_EQ(order.Records().back().command, kshared::kStopRecordWord);

  // A test the file does not hold: false, and the records of the last translation stay.
  const auto before = builder.Loaded().size();
  Order other;
  EXPECT_FALSE(builder.CreateTest(2, 2, "run.diz", "GHOST", other));
  EXPECT_EQ(builder.Loaded().size(), before);
  EXPECT_FALSE(other.IsBuilt());
}

// A translation whose blocks do not pair (a BREAK outside every loop is one a test can write)
// is not built: the journal names the test and the record. A BREAK inside a loop the loader
// refused is dropped with it, so that test builds and stops at the loop's error.
TEST_F(BuilderTest, ATranslationWhoseBlocksDoNotPairIsNotBuilt) {
  folder.WriteFile("TOTAL/TESTPLANS/blocks.diz", R"(<?xml version="1.0" encoding="windows-1251"?>
<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>
<UNDERTEST name="outside" GUID="OUTSIDE"><STEP GUID="S" name="s"/><BREAK/></UNDERTEST>
<UNDERTEST name="refused" GUID="REFUSED"><WHILE var=""><BREAK/></WHILE></UNDERTEST>
<UNDERTEST name="macro" GUID="MACRO"><WHILE var=""><LOAD_MACRO file="m.xml" name="B"/></WHILE></UNDERTEST>
</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>
)");
  folder.WriteFile("TOTAL/TESTPLANS/m.xml", R"(<LIB><MACRO name="B"><BREAK/></MACRO></LIB>)");
  ASSERT_TRUE(builder.Initial());
  Order order;
  EXPECT_FALSE(builder.CreateTest(2, 2, "blocks.diz", "OUTSIDE", order));
  EXPECT_FALSE(order.IsBuilt());
  EXPECT_EQ(order.Current(), nullptr);
  const auto entries = Register::Instance().journal.Entries();
  ASSERT_EQ(entries.size(), mark + 1);
  EXPECT_EQ(entries.back().where, "Программа теста : неверная структура блоков");
  EXPECT_EQ(entries.back().code, 11);
  // Record 9: after the channel select, the test's four opening records and the step's four.
  EXPECT_EQ(entries.back().text,
            "Ошибка при создании теста протокольного теста :  оконечного устройства : файл "
            "blocks.diz, тест OUTSIDE (BREAK вне цикла: запись 9 программы)");

  Order refused;
  EXPECT_TRUE(builder.CreateTest(2, 2, "blocks.diz", "REFUSED", refused));
  EXPECT_EQ(Register::Instance().journal.Size(), mark + 1);
  // So is one a macro loaded there brings in: the loop's error, not the blocks, stops the test.
  Order macro;
  EXPECT_TRUE(builder.CreateTest(2, 2, "blocks.diz", "MACRO", macro));
  EXPECT_EQ(Register::Instance().journal.Size(), mark + 1);
}

TEST_F(BuilderTest, UnboundLoaderAndMissingExportsRefuse) {
  Order order;
  EXPECT_FALSE(builder.CreateTest(2, 2, "run.diz", "T1", order));  // not bound: no line
  EXPECT_EQ(Register::Instance().journal.Size(), mark);

  project->configuration.folders[Configuration::kLoaderLibrary] = "DEVLIB";
  project->configuration.files[Configuration::kLoaderFile] = "FakeTester.dll";
  ASSERT_TRUE(builder.Initial());  // GetPassword is the loader's only test
  EXPECT_FALSE(builder.CreateTest(1, 1, "run.diz", "T1", order));
  const auto entries = Register::Instance().journal.Entries();
  EXPECT_EQ(entries.back().where, "Интерфейс загрузки, отсутствует функция : FindCommandsSet");
  EXPECT_EQ(
      entries.back().text,
      "Ошибка при создании теста электрического теста :  контроллера шины : файл run.diz, тест T1");

  project->configuration.files[Configuration::kLoaderFile] = "absent.dll";
  EXPECT_FALSE(builder.Initial());
  EXPECT_EQ(Register::Instance().journal.Entries().back().text,
            "Библиотека загрузчика тестов не найдена или некорректна");
}

// Where the configuration puts the loader library and the test files, as the builder binds and
// reads them (the tools look there too): the library below the working folder with "\\", the
// test files with "//".
TEST(BuilderPaths, TheLoaderAndTheTestFilesBelowTheWorkingFolder) {
  Configuration c;
  c.folders[Configuration::kTotal] = "TOTAL";
  c.folders[Configuration::kLoaderLibrary] = "LOADER";
  c.folders[Configuration::kTestPlans] = "PLANS";
  c.files[Configuration::kLoaderFile] = "Quillor.dll";
  EXPECT_EQ(ConfigurationManager::LoaderLibraryFile(c), "TOTAL\\LOADER\\Quillor.dll");
  EXPECT_EQ(DllConnector::PathOf(ConfigurationManager::LoaderLibraryFile(c), "/w"),
            "/w\\TOTAL\\LOADER\\Quillor.dll");
  EXPECT_EQ(DllConnector::PathOf("x.dll", ""), "x.dll") << "no folder: the file alone";
  EXPECT_EQ(ConfigurationManager::TestPlansFolder(c, "/w"), "/w//TOTAL//PLANS");
  EXPECT_EQ(ConfigurationManager::TestFilePath(c, "/w", "a.diz"), "/w//TOTAL//PLANS//a.diz");
}

TEST(BuilderTexts, KindPhrasesOfTheErrorText) {
  EXPECT_EQ(ConfigurationManager::ErrorText(3, 3), "Ошибка при создании теста монитора шины :  ");
  EXPECT_EQ(ConfigurationManager::ErrorText(9, 2),
            "Ошибка при создании теста Неправильный параметр типа теста :  оконечного устройства");
  EXPECT_EQ(ConfigurationManager::ErrorText(2, 0),
            "Ошибка при создании теста Неправильный параметр типа тестируемого модуля :  ");
}

}  // namespace

}  // namespace kengine
