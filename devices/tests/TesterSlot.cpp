/*
 * Turns test data into command records, executes them on the opened slot, and reads the simulated
 * board's registers and memories back for comparison. OpenOn has to succeed first, since it sets
 * the board pointer that Listing, TesterWords and Response use through Board0. Log files take a
 * separate path: OpenTestLogs has them written, ReadFile fetches the text and StampMasked removes
 * the part that changes from run to run.
 */
#include "TesterSlot.h"

#include <fstream>
#include <sstream>

#include "TesterDisasm.h"

namespace devices::testing {

std::string TwoTerminals(const std::string& terminal1Extra) {
  return Board() + "[terminal]\naddress = 1\ndata.3 = 0x1111, 0x2222, 0x3333\n" + terminal1Extra +
         "\n[terminal 2]\naddress = 2\n";
}

// A failed assertion leaves only this function, so a test that calls it directly goes on unless it
// checks for the failure itself.
void TesterSlotTest::OpenOn(const std::string& bench) {
  ASSERT_TRUE(Load(bench));
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 0);
  board_ = kbench::Bench::Instance().Board(0);
  ASSERT_NE(board_, nullptr);
  ASSERT_TRUE(Execute(3));  // tester mode, memory cleared
}

// Packs two bytes to a word: type 1 for address 1 gives 0x0101 in word 2, and subaddress 3 with
// count 3 gives 0x0303 in word 3. The count is taken from its own field, not from the size of the
// data, because a message such as "rt-bc" has a count but supplies no words.
CommandRecord TesterSlotTest::Message(const MessageFields& m) {
  CommandRecord r = Command(5);
  r.name = m.name;
  r.dop_name = m.name + "-2";
  r.buff.At(0) = m.configuration;
  r.buff.At(2) = static_cast<std::uint16_t>(m.type << 8 | m.address);
  r.buff.At(3) = static_cast<std::uint16_t>(m.subaddress << 8 | m.count);
  r.buff.At(4) = m.word4;
  r.buff.At(5) = m.status1;
  r.buff.At(6) = m.status2;
  r.buff.At(7) = static_cast<std::uint16_t>(m.responseOptions << 8 | m.otherChannel);
  for (std::size_t i = 0; i < m.data.size(); ++i) r.buff.At(8 + static_cast<int>(i)) = m.data[i];
  return r;
}

bool TesterSlotTest::Queue(int code, std::initializer_list<std::uint16_t> words) {
  CommandRecord r = Command(code);
  r.name = "queued";
  int i = 0;
  for (std::uint16_t w : words) r.buff.At(i++) = w;
  return Execute(r);
}

bool TesterSlotTest::Tag(std::uint16_t tag, std::int32_t value) {
  CommandRecord r = Command(51);
  r.name = "v";
  r.buff.At(0) = tag;
  r.buff.At(2) = static_cast<std::uint16_t>(value & 0xFFFF);
  // The cast to unsigned comes before the shift, so a negative value splits by its bit pattern: -2
  // becomes 0xFFFE in word 2 and 0xFFFF here.
  r.buff.At(3) = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) >> 16);
  return Execute(r);
}

bool TesterSlotTest::Run() {
  // A refused start answers false at once, without executing the wait.
  if (!Execute(8)) return false;
  CommandRecord wait = Command(9);
  wait.buff.At(0) = 0xFFFF;
  return Execute(wait);
}

Lines TesterSlotTest::Listing() {
  std::vector<std::uint16_t> words;
  const std::uint32_t start = Board0().ReadRegister(4);
  for (std::uint32_t a = start; a < start + 0x2000; ++a) {
    words.push_back(Board0().ReadTester(a));
    // The end word is stored before the test, so it is part of the listing. If none turns up,
    // reading stops after 0x2000 words.
    if (words.back() == 0xFFC0) break;
  }
  return kestrin::tools::DisassembleTester(words, start);
}

std::vector<std::uint16_t> TesterSlotTest::TesterWords(std::uint32_t n) {
  std::vector<std::uint16_t> words;
  for (std::uint32_t a = 0; a < n; ++a) words.push_back(Board0().ReadTester(a));
  return words;
}

std::vector<std::uint16_t> TesterSlotTest::Response(std::uint32_t resultWord) {
  std::vector<std::uint16_t> pairs;
  // The tester word holds the RAM address of the first pair. Testing a + 1 keeps the status read
  // below 0x10000 too.
  for (std::uint32_t a = Board0().ReadTester(resultWord); a + 1 < 0x10000; a += 2) {
    const std::uint16_t value = Board0().ReadRam(a);
    const std::uint16_t status = Board0().ReadRam(a + 1);
    // Both words must be zero to end the list; a zero value with a nonzero status is still a pair.
    if (value == 0 && status == 0) break;
    pairs.push_back(value);
    pairs.push_back(status);
  }
  return pairs;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string TesterSlotTest::ReadFile(const std::string& name) {
  std::ifstream in(workFolder + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A status word carries the terminal address in its top five bits, so 0x0800 is terminal 1 and
// 0x1000 is terminal 2. In "rt-rt" the transmitter, terminal 2, answers first and the receiver
// second. Messages without an expected status keep 0xFFFF in both places.
std::vector<MessageFields> EveryMessageType() {
  return {
      MessageFields("bc-rt", 0, 1, 2, 2).Data({0x1111, 0x2222}).Status(0xFFFF, 0x0800),
      MessageFields("rt-bc", 1, 1, 3, 3).Status(0x0800, 0xFFFF),
      MessageFields("rt-rt", 2, 1, 4, 1).Transmitter(2, 3).Status(0x1000, 0x0800),
      MessageFields("bc-rt-broad", 3, 31, 2, 1).Data({0x4444}),
      MessageFields("rt-rt-broad", 4, 31, 5, 1).Transmitter(2, 3).Status(0x1000, 0xFFFF),
      MessageFields("synchronize", 5, 1, 0, 1).Status(0x0800, 0xFFFF),
      MessageFields("vector", 6, 1, 0, 16).Status(0x0800, 0xFFFF),
      MessageFields("synchronize-data", 7, 1, 31, 17).Data({0x0055}).Status(0xFFFF, 0x0800),
      MessageFields("broad-mode", 8, 31, 0, 1),
      MessageFields("broad-mode-data", 9, 31, 0, 17).Data({0x0066}),
  };
}

void TesterSlotTest::OpenTestLogs(const std::string& test, const std::string& protocolFile,
                                  const std::string& errorsFile) {
  CommandRecord protocol = Command(13);
  protocol.name = test;
  protocol.dop_name = protocolFile;
  ASSERT_TRUE(Execute(protocol));
  CommandRecord errors = Command(15);
  errors.name = test;
  errors.dop_name = errorsFile;
  ASSERT_TRUE(Execute(errors));
  ASSERT_TRUE(Execute(67));
}

::testing::AssertionResult TesterSlotTest::StampMasked(std::string* text) {
  const std::size_t end = text->find('\n');
  // A text without a line end gives npos and fails here as well. The exact length also makes the
  // fixed positions checked below valid.
  if (end != 24) return ::testing::AssertionFailure() << "stamp line of " << end << " characters";
  const std::string stamp = text->substr(0, end);
  if (stamp[3] != ' ' || stamp[7] != ' ' || stamp[13] != ':' || stamp[16] != ':' ||
      stamp[19] != ' ') {
    return ::testing::AssertionFailure() << "no asctime stamp: " << stamp;
  }
  // The line end stays in place, and a text that failed a check is left unchanged.
  text->replace(0, end, "<time stamp>");
  return ::testing::AssertionSuccess();
}

}  // namespace devices::testing
