// Slot 0 of the loaded library opened on the simulated bench's protocol tester, with records
// for the message commands and the tester program as the disassembler lists it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DeviceLibrary.h"
#include "kbench/Bench.h"
#include "kplatform/MessageBox.h"

namespace devices::testing {

using Lines = std::vector<std::string>;

// The bench's two compliant terminals, at addresses 1 and 2 (terminal-to-terminal transfers
// need both), and terminal 1's data for its subaddress 3.
std::string TwoTerminals(const std::string& terminal1Extra = "");

// A MESSAGE record (command 5): type, terminal address, subaddress (or 31 / 0 for mode codes),
// count (or mode code), the data words, the expected status words and the response options.
struct MessageFields {
  MessageFields(std::string n, std::uint8_t t, std::uint8_t rt, std::uint8_t sa, std::uint8_t c)
      : name(std::move(n)), type(t), address(rt), subaddress(sa), count(c) {}
  MessageFields& Data(std::vector<std::uint16_t> words) {
    data = std::move(words);
    return *this;
  }
  MessageFields& Status(std::uint16_t first, std::uint16_t second) {
    status1 = first;
    status2 = second;
    return *this;
  }
  MessageFields& Options(std::uint8_t options) {
    responseOptions = options;
    return *this;
  }
  MessageFields& OtherChannel() {
    otherChannel = 1;
    return *this;
  }
  MessageFields& Transmitter(std::uint8_t rt, std::uint8_t sa) {
    word4 = static_cast<std::uint16_t>(rt << 8 | sa);
    return *this;
  }

  std::string name;
  std::uint8_t type;
  std::uint8_t address;
  std::uint8_t subaddress;
  std::uint8_t count;
  std::vector<std::uint16_t> data;
  std::uint16_t status1 = 0xFFFF;
  std::uint16_t status2 = 0xFFFF;
  std::uint8_t responseOptions = 0x40;
  std::uint8_t otherChannel = 0;
  std::uint16_t word4 = 0;  // terminal-to-terminal: transmitting address << 8 | subaddress
  std::uint16_t configuration = 0;
};

// A frame of every message type, answered by the terminals of TwoTerminals: to terminal 1,
// from it, between the two, the broadcasts, and the mode codes with and without a data word.
std::vector<MessageFields> EveryMessageType();

class TesterSlotTest : public DeviceLibraryTest {
 protected:
  void SetUp() override { OpenOn(Board()); }
  // Loads the library over the bench and opens slot 0 on its board 0.
  void OpenOn(const std::string& bench);

  kbench::BoardModel& Board0() { return *board_; }
  static CommandRecord Message(const MessageFields& m);
  bool Add(const MessageFields& m) {
    CommandRecord r = Message(m);
    return Execute(r);
  }
  // A queued record (31 FLAGS, 52 WORD_CHANGE, 60 WORD_INJ_ERROR) with words 0 to 4.
  bool Queue(int code, std::initializer_list<std::uint16_t> words);
  // Command 51: a tagged value for the statement that follows.
  bool Tag(std::uint16_t tag, std::int32_t value);
  // LOAD_FRAME, or START and WAIT for the frame.
  bool LoadFrame() { return Execute(7); }
  bool Run();
  // The tester program from its start address, one line per entry.
  Lines Listing();
  // Tester memory words 0 to n-1, to show that a refused command left it alone.
  std::vector<std::uint16_t> TesterWords(std::uint32_t n = 0x400);
  // The (value, status) pairs that the tester stored for the wait whose result word is at the
  // tester address, up to the (0, 0) end.
  std::vector<std::uint16_t> Response(std::uint32_t resultWord);
  std::string ReadFile(const std::string& name);
  // Opens the test's protocol and error logs (13 and 15, each named for the test) in the files
  // given, below the work folder, and starts the test (67).
  void OpenTestLogs(const std::string& test, const std::string& protocolFile,
                    const std::string& errorsFile);
  // The first line of a test's log is the local time as asctime writes it: it becomes
  // "<time stamp>", so that the rest compares with a golden text.
  static ::testing::AssertionResult StampMasked(std::string* text);

  platform::ScriptedPresenter boxes_;

 private:
  kbench::BoardModel* board_ = nullptr;
};

}  // namespace devices::testing
