#include "kengine/Logbook.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

#include "kplatform/Path.h"

namespace kengine {

namespace {

// Time stamps vary; everything else of a saved journal is compared byte for byte.
std::string MaskTimes(const std::string& text) {
  static const std::regex kAsctime(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}");
  return std::regex_replace(text, kAsctime, "<time>");
}

class LogbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("logbook-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "Logger.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Saved() {
    std::string text;
    EXPECT_TRUE(platform::ReadFile(path_, &text));
    return MaskTimes(text);
  }
  std::filesystem::path dir_;
  std::string path_;
};

const std::string kHead =
    " - " + std::string(75, '-') + "\n \n - Начало ведения журнала : <time>\n \n";

TEST_F(LogbookTest, SaveWritesPlainAndErrorLinesByteForByte) {
  Logbook log;
  log.Write("Проект загружен");
  EXPECT_FALSE(log.Error("DllConnector::Connect()", 13, "Нет файла"));
  log.Error("", 0, "error that looks plain");
  log.Error("", 13, "plain-looking with a code");
  log.Save(path_, false);
  EXPECT_EQ(Saved(), kHead +
                         " - Проект загружен \n"
                         "ERROR: DllConnector::Connect()  - #13 : Нет файла \n"
                         " - error that looks plain \n"
                         "ERROR:   - #13 : plain-looking with a code \n"
                         "Конец ведения журнала : <time>\n");
}

TEST_F(LogbookTest, AppendingTwiceWritesTheWholeJournalTwice) {
  Logbook log;
  log.Write("x");
  log.Save(path_, true);
  log.Save(path_, true);
  const std::string once = kHead + " - x \nКонец ведения журнала : <time>\n";
  EXPECT_EQ(Saved(), once + once);
  log.Save(path_, false);
  EXPECT_EQ(Saved(), once) << "\"w\" replaces the file";
}

TEST_F(LogbookTest, SaveIntoAMissingFolderWritesNothing) {
  Logbook log;
  const std::string missing = (dir_ / "absent" / "Logger.txt").string();
  log.Save(missing, true);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(LogbookTest, SaveAnswersWhetherItWroteAndWhyNot) {
  struct Case {
    std::string path;
    bool saved;
    std::string reason;  // Windows-1251, after the path
  };
  const Case cases[] = {
      {path_, true, ""},
      {(dir_ / "absent" / "Logger.txt").string(), false, "папка не найдена"},
      {dir_.string(), false, "это папка, а не файл"},
      // Opens, but nothing of it reaches the device: only the flush at the end tells.
      {"/dev/full", false, "нет места на диске"},
      // Any other cause in the operator's words too, not the C library's English.
      {(dir_ / std::string(300, 'x')).string(), false, "слишком длинное имя файла"},
  };
  Logbook log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error = "untouched";
    EXPECT_EQ(log.Save(c.path, true, &error), c.saved);
    if (c.saved) {
      EXPECT_EQ(error, "untouched");
      EXPECT_NE(Saved().find("Конец ведения журнала"), std::string::npos);
    } else {
      EXPECT_EQ(error, c.path + " : " + c.reason);
    }
  }
}

TEST(LogbookListenerTest, ListenerSeesLinesAndErrorTextsButNotTheOpeningLines) {
  Logbook log;
  std::vector<std::string> seen;
  log.SetListener([&](std::string text) { seen.push_back(std::move(text)); });
  log.Write("строка");
  log.Error("Register::Initial()", 15, "описание");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "строка");
  EXPECT_EQ(seen[1], "Ошибка в модуле: Register::Initial() \n   Описание ошибки: описание");
  EXPECT_EQ(log.Size(), 4u);

  log.SetListener(nullptr);
  log.Write("unheard");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(LogbookListenerTest, SuppressionDropsEntriesAndListenerCallsUntilCleared) {
  Logbook log;
  int calls = 0;
  log.SetListener([&](const std::string&) { ++calls; });
  log.SetMode(true);
  log.Write("a");
  log.Error("w", 1, "b");
  EXPECT_EQ(log.Size(), 2u);
  EXPECT_EQ(calls, 0);
  log.SetMode(false);
  log.Write("c");
  log.Error("w", 1, "d");
  EXPECT_EQ(log.Size(), 4u);
  EXPECT_EQ(calls, 2);
}

TEST(LogbookListenerTest, AListenerReplacedWhileAWriterIsInsideItStaysWholeUntilItReturns) {
  // Marks its listener gone when the listener is destroyed.
  struct Mark {
    std::atomic<bool>* gone;
    explicit Mark(std::atomic<bool>* g) : gone(g) {}
    Mark(const Mark& other) = default;
    ~Mark() { gone->store(true); }
  };
  Logbook log;
  std::atomic<bool> gone{false};
  std::promise<void> entered, replaced;
  std::shared_future<void> goOn = replaced.get_future().share();
  bool wholeAfterTheChange = false;
  {
    const Mark mark(&gone);
    log.SetListener([mark, &entered, goOn, &wholeAfterTheChange](const std::string&) {
      entered.set_value();
      goOn.wait();
      wholeAfterTheChange = !mark.gone->load();
    });
  }
  gone = false;  // the copies made while setting it are gone; the listener's own is not
  std::thread writer([&] { log.Write("строка"); });
  entered.get_future().wait();
  int heard = 0;
  log.SetListener([&](const std::string&) { ++heard; });
  replaced.set_value();
  writer.join();
  EXPECT_TRUE(wholeAfterTheChange);
  log.Write("next");
  EXPECT_EQ(heard, 1) << "the new listener hears the next line";
}

TEST(LogbookListenerTest, ListenerTextIsBoundedTo511Characters) {
  Logbook log;
  std::string seen;
  log.SetListener([&](std::string text) { seen = std::move(text); });
  log.Error(std::string(400, 'w'), 1, std::string(400, 't'));
  EXPECT_EQ(seen.size(), 511u);
  EXPECT_EQ(log.Entries().back().text.size(), 400u) << "the entry itself keeps its whole text";
}

}  // namespace

}  // namespace kengine
