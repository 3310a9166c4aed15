// The protocol and error logs of a test through the library's ExecuteCommand, compared byte
// for byte with golden files (the opening time stamp masked): a frame of every message type,
// a frame with injected errors, and one that the terminal does not answer; and the trace file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TesterSlot.h"

namespace devices::testing {
namespace {

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(DEVICES_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProtocolLog : public TesterSlotTest {
 protected:
  void SetUp() override { OpenOn(TwoTerminals(terminal1_)); }
  void OpenLogs(const std::string& test) {
    OpenTestLogs(test, "logs\\protocol.txt", "logs\\errors.txt");
  }
  void RunAndTrace() {
    ASSERT_TRUE(Run());
    ASSERT_TRUE(Execute(34));
  }
  // Closes the logs and compares them with the golden files; a mismatch leaves the log written
  // in the temporary folder, to be looked at.
  void CompareLogs(const std::string& golden, const std::string& test) {
    ASSERT_TRUE(Execute(14));
    ASSERT_TRUE(Execute(16));
    std::string protocol = ReadFile("logs/protocol.txt");
    std::string errors = ReadFile("logs/errors.txt");
    ASSERT_TRUE(StampMasked(&protocol));
    ASSERT_TRUE(StampMasked(&errors));
    EXPECT_EQ(protocol.find('\r'), std::string::npos) << "line ends are line feeds alone";
    EXPECT_EQ(protocol, Golden(golden)) << "actual log: " << Keep(golden, protocol);
    EXPECT_EQ(errors, "<time stamp>\n\n------------------\n" + test + "\n------------------\n");
  }
  static std::string Keep(const std::string& name, const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / (name + ".actual")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string terminal1_;
};

TEST_F(ProtocolLog, FrameOfEveryMessageType) {
  OpenLogs("Все форматы");
  for (const MessageFields& m : EveryMessageType()) ASSERT_TRUE(Add(m)) << m.name;
  RunAndTrace();
  CompareLogs("every-type.txt", "Все форматы");
}

// A parity error in one command word (the terminal stays silent) and a shifted sync in a data
// word on the other channel (the terminal refuses the message).
TEST_F(ProtocolLog, FrameWithInjectedErrors) {
  OpenLogs("Ошибки");
  ASSERT_TRUE(Queue(60, {0, 1, 10, 0, 0}));  // PARITY_INVERT on CMD1
  ASSERT_TRUE(Add(MessageFields("parity", 0, 1, 2, 1).Data({0x1234}).Status(0xFFFF, 0x0800)));
  ASSERT_TRUE(Queue(60, {0, 4, 2, 0, 250}));  // SYNCHRO_SHIFT_RIGHT on data word 0
  ASSERT_TRUE(Add(MessageFields("sync", 0, 1, 2, 2)
                      .Data({0x5678, 0x9ABC})
                      .Status(0xFFFF, 0x0800)
                      .OtherChannel()));
  ASSERT_TRUE(Add(MessageFields("clean", 1, 1, 3, 1).Status(0x0800, 0xFFFF)));
  RunAndTrace();
  CompareLogs("injected-errors.txt", "Ошибки");
}

class SilentTerminalLog : public ProtocolLog {
 protected:
  void SetUp() override {
    terminal1_ = "no_response = 1\n";
    ProtocolLog::SetUp();
  }
};

TEST_F(SilentTerminalLog, FrameTheTerminalDoesNotAnswer) {
  OpenLogs("Нет ответа");
  ASSERT_TRUE(Add(MessageFields("bc-rt", 0, 1, 2, 1).Data({0x1111}).Status(0xFFFF, 0x0800)));
  ASSERT_TRUE(Add(MessageFields("rt-bc", 1, 1, 3, 2).Status(0x0800, 0xFFFF)));
  RunAndTrace();
  RunAndTrace();  // a second frame header, numbered on
  CompareLogs("no-answer.txt", "Нет ответа");
}

// The trace file: opened over an existing file, emptied, without a stamp or header lines.
TEST_F(ProtocolLog, TraceFileHasNoStampAndNoHeader) {
  std::ofstream(workFolder + "/trace.txt") << "old trace\n";
  CommandRecord trace = Command(252);
  trace.buff.At(0) = 0xBBBB;
  trace.name = "trace.txt";
  ASSERT_TRUE(Execute(trace));
  ASSERT_TRUE(Add(MessageFields("bc-rt", 0, 1, 2, 1).Data({0x1111}).Status(0xFFFF, 0x0800)));
  RunAndTrace();
  ASSERT_TRUE(Execute(14));
  EXPECT_EQ(ReadFile("trace.txt"), Golden("trace.txt"))
      << "actual log: " << Keep("trace.txt", ReadFile("trace.txt"));
}

}  // namespace
}  // namespace devices::testing
