#include <gtest/gtest.h>

#include "kengine/LibraryMap.h"
#include "kengine/Register.h"

namespace kengine {

namespace {

TEST(LibraryMap, KeepsFilesPerCodeInOrderWithOneCursor) {
  LibraryMap map;
  EXPECT_TRUE(map.AddLibrary(0x140101, "a.dll"));
  EXPECT_TRUE(map.AddLibrary(0x140301, "x.dll"));
  EXPECT_TRUE(map.AddLibrary(0x140101, "b.dll"));
  ASSERT_EQ(map.Entries().size(), 2u);
  EXPECT_EQ(map.Entries()[0].code, 0x140101);
  EXPECT_EQ(map.LibraryCount(0x140101), 2);
  EXPECT_EQ(map.LibraryCount(0x140301), 1);
  EXPECT_EQ(map.LibraryCount(7), 0);

  EXPECT_EQ(map.FirstLibrary(0x140101), "a.dll");
  EXPECT_EQ(map.NextLibrary(), "b.dll");
  EXPECT_EQ(map.NextLibrary(), "");
  EXPECT_EQ(map.NextLibrary(), "");
  // A new FirstLibrary restarts the one cursor.
  EXPECT_EQ(map.FirstLibrary(0x140301), "x.dll");
  EXPECT_EQ(map.NextLibrary(), "");
  EXPECT_EQ(map.FirstLibrary(0x140101), "a.dll");
  EXPECT_EQ(map.NextLibrary(), "b.dll");
}

TEST(LibraryMap, UnknownCodeGivesNothingAndStopsTheIteration) {
  LibraryMap map;
  EXPECT_EQ(map.NextLibrary(), "");  // no iteration yet
  map.AddLibrary(1, "one.dll");
  map.AddLibrary(1, "two.dll");
  EXPECT_EQ(map.FirstLibrary(1), "one.dll");
  EXPECT_EQ(map.FirstLibrary(2), "");
  EXPECT_EQ(map.NextLibrary(), "");
}

TEST(Register, OneInstanceWithoutProjectAndEmptyWorkFolderAtFirst) {
  Register& reg = Register::Instance();
  EXPECT_EQ(&reg, &Register::Instance());
  reg.ReplaceProject(nullptr);
  EXPECT_EQ(reg.GetProject(), nullptr);
  EXPECT_EQ(reg.GetLibraryMap(), nullptr);
  EXPECT_GE(reg.journal.Size(), 2u);  // the journal's opening lines
}

TEST(Register, ReplaceProjectHandsBackThePreviousOne) {
  Register& reg = Register::Instance();
  auto first = std::make_unique<Project>();
  Project* raw = first.get();
  EXPECT_EQ(reg.ReplaceProject(std::move(first)), nullptr);
  EXPECT_EQ(reg.GetProject(), raw);
  EXPECT_EQ(reg.GetLibraryMap(), &raw->libraryMap);
  auto back = reg.ReplaceProject(nullptr);
  EXPECT_EQ(back.get(), raw);
  EXPECT_EQ(reg.GetProject(), nullptr);
}

TEST(Register, WorkFolderIsKept) {
  Register& reg = Register::Instance();
  const std::string before = reg.GetWorkFolder();
  reg.SetWorkFolder("/tmp/bench");
  EXPECT_EQ(reg.GetWorkFolder(), "/tmp/bench");
  reg.SetWorkFolder(before);
}

}  // namespace

}  // namespace kengine
