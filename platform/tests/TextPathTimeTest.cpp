/*
 * Pins down the text conversions, path helpers, file operations and clock by calling each with
 * fixed input and comparing exact results. The text and path cases work on strings alone, several
 * as tables whose rows are labelled in the failure output. The file cases share a fixture that
 * names a separate folder for each test and removes it afterwards; the test creates the folder
 * itself before it writes. Their data goes out through WriteFileAtomic and back through ReadFile,
 * while std::filesystem checks what is really on the disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"

using namespace platform;

namespace {

TEST(TextTest, Cp1251RoundTripOfEveryByte) {
  std::string all;
  // 0x98 is included although Windows-1251 assigns it no character, so the conversion must still
  // give it a UTF-8 form that leads back to the same byte.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  // Each Cyrillic byte becomes two: 0xCE is U+041E, spelled D0 9E, and 0xF8 is U+0448, spelled D1
  // 88.
  EXPECT_EQ(Cp1251ToUtf8("\xCE\xF8\xE8\xE1\xEA\xE0"),
            "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
  EXPECT_EQ(Cp1251ToUtf8("\xB9"), "\xE2\x84\x96");  // №
}

TEST(TextTest, Utf8WithoutCp1251FormOrBrokenBecomesQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("\xE4\xB8\xAD"), "?");  // a CJK character
  // The literal is split because a hex escape takes every hex digit after it, and would read the
  // "b" as part of the number.
  EXPECT_EQ(Utf8ToCp1251("a\xFF"
                         "b"),
            "a?b");                           // not UTF-8
  EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?");     // truncated sequence
  // Each of the two bytes gets its own mark, whereas the well-formed three-byte character above
  // gets one mark for the whole sequence.
  EXPECT_EQ(Utf8ToCp1251("\xC0\xBC"), "??");  // "<" spelled overlong is no "<"
}

// A text that must be UTF-8 is refused at its first bad byte, whatever makes it bad.
TEST(TextTest, StrictUtf8RefusesEverySequenceThatIsNotWellFormed) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t bad;  // npos: well-formed
  };
  const std::size_t ok = std::string::npos;
  // The expected offset is where the faulty sequence starts, not the byte that breaks it: D0 41 is
  // refused at 0 although 0x41 stands at 1, and "ab" with a lone D0 is refused at 2.
  const Case cases[] = {
      {"Cyrillic and ASCII", "a\xD0\xA2\xD1\x8F", ok},
      {"four bytes, the highest code point", "\xF4\x8F\xBF\xBF", ok},
      {"overlong two bytes", "ab\xC0\xBC", 2},
      {"overlong three bytes", "\xE0\x80\xBC", 0},
      {"overlong four bytes", "x\xF0\x80\x80\xBC", 1},
      {"stray continuation", "\x80", 0},
      {"cut short", "ab\xD0", 2},
      {"bad continuation", "\xD0\x41", 0},
      {"surrogate", "\xED\xB0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"impossible byte", "a\xFF", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both outputs start with values no row expects, so a refusal that writes to the text, or
    // fails to set the offset, shows up.
    std::string out = "untouched";
    std::size_t bad = 12345;
    EXPECT_EQ(StrictUtf8ToCp1251(c.text, &out, &bad), c.bad == ok);
    if (c.bad == ok) {
      EXPECT_EQ(out, Utf8ToCp1251(c.text));
    } else {
      EXPECT_EQ(bad, c.bad);
      EXPECT_EQ(out, "untouched");
    }
  }
}

TEST(TextTest, FormatIsBoundedTo511Characters) {
  const std::string big(2000, 'x');
  EXPECT_EQ(Format("%s", big.c_str()).size(), kFormatLimit);
  EXPECT_EQ(Format("%d-%s", 5, "a"), "5-a");
  // The limit counts the characters kept, without a terminator: 3 gives "abc", not "ab".
  EXPECT_EQ(FormatN(3, "%s", "abcdef"), "abc");
  // Outside text with format characters stays text.
  EXPECT_EQ(Format("%s", "100%s %n"), "100%s %n");
}

TEST(PathTest, JoinsAsTheProgramDoesAndConvertsAtTheBoundary) {
  EXPECT_EQ(JoinBackslash({"/w", "TOTAL", "DEVICE_LIBRARY", "lib.dll"}),
            "/w\\TOTAL\\DEVICE_LIBRARY\\lib.dll");
  EXPECT_EQ(JoinDoubleSlash({"/w", "TOTAL", "plan.diz"}), "/w//TOTAL//plan.diz");
  EXPECT_EQ(NativePath("/w\\TOTAL//TESTPLANS\\a.diz"), "/w/TOTAL/TESTPLANS/a.diz");
  // The cut falls at the last separator of either kind and removes just that one, so a doubled
  // slash leaves its first half at the end of the folder.
  EXPECT_EQ(FolderOf("/w//TOTAL//plan.diz"), "/w//TOTAL/");
  EXPECT_EQ(FolderOf("plan.diz"), "");
  EXPECT_EQ(FolderOf("TOTAL\\TESTPLANS\\plan.diz"), "TOTAL\\TESTPLANS");
  EXPECT_EQ(FolderOf("/w/TOTAL\\plan.diz"), "/w/TOTAL");
}

TEST(PathTest, ConfinedJoinRefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    bool ok;
    const char* joined;
  };
  // What counts is whether the name climbs above the folder at any point: "sub/../macro.diz" goes
  // one down and one up and stays, "sub/../../x" goes up once more and is refused. An accepted
  // name has its backslashes turned but its dots left unresolved.
  const Case cases[] = {
      {"macro.diz", true, "/plan/macro.diz"},
      {"sub\\macro.diz", true, "/plan/sub/macro.diz"},
      {"sub/../macro.diz", true, "/plan/sub/../macro.diz"},
      {"./a.diz", true, "/plan/./a.diz"},
      {"../secret", false, ""},
      {"sub/../../x", false, ""},
      {"/etc/passwd", false, ""},
      {"\\etc\\passwd", false, ""},
      {"C:\\x.diz", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string joined, why;
    EXPECT_EQ(ConfinedJoin("/plan", c.name, &joined, &why), c.ok) << c.name;
    if (c.ok)
      EXPECT_EQ(joined, c.joined);
    else
      EXPECT_FALSE(why.empty()) << c.name;
  }
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("kplatform-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, since some tests count
    // the folder's entries. The folder is not created here.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FileTest, EnsureFolderAndAtomicWrite) {
  const std::string folder = (dir_ / "a" / "b").string();
  ASSERT_TRUE(EnsureFolder(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(EnsureFolder(folder)) << "there already";
  EXPECT_TRUE(EnsureFolder(folder + "/c/d")) << "below one that is there";
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/c/d"));
  { std::ofstream plain(folder + "/plain"); }
  EXPECT_FALSE(EnsureFolder(folder + "/plain")) << "a file stands there";
  EXPECT_FALSE(EnsureFolder(folder + "/plain/below"));
  // Leaves the folder empty, so that the entry count below can be exactly 1, the saved file.
  std::filesystem::remove_all(folder + "/c");
  std::filesystem::remove(folder + "/plain");
  const std::string file = folder + "/work.xprj";
  std::string why, back;
  ASSERT_TRUE(WriteFileAtomic(file, "first", &why)) << why;
  ASSERT_TRUE(WriteFileAtomic(file, "second", &why)) << why;
  ASSERT_TRUE(ReadFile(file, &back));
  EXPECT_EQ(back, "second");
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  // The write does not create a missing parent folder; it fails and gives a reason.
  EXPECT_FALSE(WriteFileAtomic((dir_ / "missing" / "x").string(), "x", &why));
  EXPECT_FALSE(why.empty());
}

// A file is read whole and byte for byte whatever its size (every byte value, a file of many
// blocks, an empty one); a missing file is refused and leaves the text as it was.
TEST_F(FileTest, ReadFileGivesEveryByte) {
  ASSERT_TRUE(EnsureFolder(dir_.string()));
  std::string big;
  // As 7 and 256 share no factor, any 256 bytes in a row hold every value once, and a lost or
  // shifted block would change the content.
  for (int i = 0; i < 300000; ++i) big += static_cast<char>(i * 7 % 256);
  std::string why;
  // The explicit length 4 is needed because the text begins with a zero byte, at which a plain
  // literal would end.
  for (const std::string& text : {big, std::string("\0\r\n\x1A", 4), std::string()}) {
    const std::string file = (dir_ / "read.bin").string();
    ASSERT_TRUE(WriteFileAtomic(file, text, &why)) << why;
    // Old content must be replaced, not added to; the empty file shows this best, as the text must
    // then end up empty.
    std::string back = "old";
    ASSERT_TRUE(ReadFile(file, &back));
    EXPECT_EQ(back.size(), text.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes.
    EXPECT_TRUE(back == text);
  }
  std::string kept = "kept";
  EXPECT_FALSE(ReadFile((dir_ / "absent").string(), &kept));
  EXPECT_EQ(kept, "kept");
}

TEST_F(FileTest, AtomicWriteKeepsPermissionsAndRefusesAReadOnlyFile) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(EnsureFolder(dir_.string()));
  const std::string file = (dir_ / "work.xprj").string();
  std::string why, back;
  ASSERT_TRUE(WriteFileAtomic(file, "first", &why)) << why;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteFileAtomic(file, "second", &why)) << why;
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Read-only (0444): left as it is, with a reason that says so.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Replacing a file by renaming another over it needs write permission on the folder, not on the
  // file, so the file's own mode has to be looked at for this refusal.
  EXPECT_FALSE(WriteFileAtomic(file, "third", &why));
  EXPECT_NE(why.find(file + " только для чтения"), std::string::npos) << why;
  ASSERT_TRUE(ReadFile(file, &back));
  EXPECT_EQ(back, "second");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The refused write must leave no temporary behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileTest, AtomicWriteNeverWritesThroughALinkLeftBesideTheFile) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(EnsureFolder(dir_.string()));
  const std::string file = (dir_ / "work.xprj").string();
  const std::string outside = (dir_ / "outside.txt").string();
  std::string why, back;
  ASSERT_TRUE(WriteFileAtomic(outside, "keep", &why)) << why;
  ASSERT_TRUE(WriteFileAtomic(file, "first", &why)) << why;
  // A stale temporary name planted as a link to another file.
  fs::create_symlink(outside, file + ".tmp~");
  // Opening the planted name and writing through it would put "second" into outside.txt; renaming
  // the link into place would turn the saved file into a link. The checks below rule out both.
  ASSERT_TRUE(WriteFileAtomic(file, "second", &why)) << why;
  ASSERT_TRUE(ReadFile(outside, &back));
  EXPECT_EQ(back, "keep");
  EXPECT_FALSE(fs::is_symlink(file));
  ASSERT_TRUE(ReadFile(file, &back));
  EXPECT_EQ(back, "second");
}

TEST(TimeTest, ClockAdvancesAndAscTimeHasItsLayout) {
  const long before = Clock();
  Sleep(15);
  // Asks for less than the 15 slept to allow for a coarse clock, and sets no upper bound because a
  // loaded machine may sleep longer.
  EXPECT_GE(Clock() - before, 10);
  std::tm t{};
  // Years count from 1900 and months from 0, so 126 and 11 mean December 2026; the layout pads the
  // day with a space but the time with zeros.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 9;
  t.tm_wday = 3;
  t.tm_hour = 3;
  t.tm_min = 7;
  t.tm_sec = 5;
  EXPECT_EQ(AscTime(t), "Wed Dec  9 03:07:05 2026\n");
  EXPECT_EQ(AscTimeNow().back(), '\n');
}

}  // namespace
