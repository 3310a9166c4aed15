// A run's files that could not be written: the operator is shown the first of each run, and
// the journal lists each file once a run.
#include "kplatform/UnwrittenFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kplatform/MessageBox.h"

namespace platform {
namespace {

TEST(UnwrittenFilesTest, TheFirstOfARunIsShownAndEachFileJournaledOnceARun) {
  std::vector<std::string> journal;
  SetUnwrittenFileListener([&](const std::string& line) { journal.push_back(line); });
  ScriptedPresenter boxes;
  BeginRunFiles();
  TellUnwrittenFile("Файл a.txt не записан: нет места на диске");
  TellUnwrittenFile("Файл a.txt не записан: нет места на диске");
  TellUnwrittenFile("Файл b.txt не записан: нет места на диске");
  ASSERT_EQ(boxes.Count(), 1u);
  const MessageBoxRequest box = boxes.Shown()[0];
  EXPECT_EQ(box.text.rfind("Файл a.txt не записан: нет места на диске\n\n", 0), 0u) << box.text;
  EXPECT_EQ(box.caption, "Внимание!");
  EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(journal, (std::vector<std::string>{"(!) Файл a.txt не записан: нет места на диске",
                                               "(!) Файл b.txt не записан: нет места на диске"}));

  // The next run shows its first again and journals each of its files once again, so its own
  // lines name what it lost.
  BeginRunFiles();
  TellUnwrittenFile("Файл b.txt не записан: нет места на диске");
  TellUnwrittenFile("Файл c.txt не записан: нет места на диске");
  TellUnwrittenFile("Файл b.txt не записан: нет места на диске");
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text.rfind("Файл b.txt", 0), 0u) << boxes.Shown()[1].text;
  EXPECT_EQ(journal, (std::vector<std::string>{"(!) Файл a.txt не записан: нет места на диске",
                                               "(!) Файл b.txt не записан: нет места на диске",
                                               "(!) Файл b.txt не записан: нет места на диске",
                                               "(!) Файл c.txt не записан: нет места на диске"}));
  SetUnwrittenFileListener(nullptr);
}

}  // namespace
}  // namespace platform
