// Names of files the program writes are taken below the working folder, never above it.
#include <gtest/gtest.h>

#include <string>

#include "kplatform/WorkFolder.h"

namespace {

TEST(WorkFolderTest, RelativeNamesStayBelowTheFolder) {
  const std::string work = platform::WorkFolderPath();
  ASSERT_FALSE(work.empty());
  ASSERT_EQ(work.front(), '/');
  struct Case {
    std::string name;
    bool ok;
    const char* relative;
  };
  // Dots are resolved before the name is judged, so "a/b/../../c" may touch the folder itself on
  // its way to "c". An absolute name passes only below the folder: the folder with "x" added
  // begins with the same text but is a neighbour, so the match must end at a separator. A name
  // that resolves to the folder itself is refused because it leaves no file name.
  const Case cases[] = {
      {"log.txt", true, "log.txt"},
      {"LOGS\\a.log", true, "LOGS/a.log"},
      {"./LOGS//a.log", true, "LOGS/a.log"},
      {"LOGS/../b.log", true, "b.log"},
      {"a/b/../../c", true, "c"},
      {work + "/LOGS/a.log", true, "LOGS/a.log"},
      {work + "\\x.log", true, "x.log"},
      {"", false, ""},
      {".", false, ""},
      {"..", false, ""},
      {"../x.log", false, ""},
      {"LOGS/../../x.log", false, ""},
      {"C:\\x.log", false, ""},
      {"c:x.log", false, ""},
      {work, false, ""},
      {work + "/", false, ""},
      {work + "/..", false, ""},
      {work + "x/a.log", false, ""},
      {"/", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string relative = "untouched", why;
    // A wrong verdict ends the whole test here, so later rows are not tried.
    ASSERT_EQ(platform::WorkFolderRelative(c.name, &relative, &why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(relative, c.relative);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

}  // namespace
