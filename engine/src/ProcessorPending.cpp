// The tester commands that compose messages or write results, and the display commands. Each
// destination has one place here; until a set is built in, its commands are journalled as not
// implemented and the test goes on.
#include <initializer_list>

#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/Text.h"

namespace kengine {

namespace {

bool In(std::uint32_t number, std::initializer_list<std::uint32_t> numbers) {
  for (std::uint32_t n : numbers) {
    if (n == number) return true;
  }
  return false;
}

bool NotImplemented(const char* where, const kshared::CommandRecord& record) {
  Register::Instance().journal.Error(
      where, 0, platform::Format("Команда %u <%s> не реализована", record.Word().Number(),
                                 record.tag.c_str()));
  return true;
}

}  // namespace

bool Processor::IsTesterPending(std::uint32_t number) {
  return In(number, {17, 22, 23, 24, 25, 26, 27, 28, 33, 40, 50, 54, 57, 58, 59,
                     61, 62, 63, 64, 65, 66});
}

// ---- tester commands with an engine action of their own ----
bool Processor::ExecuteTesterPending(kshared::CommandRecord& record) {
  return NotImplemented("Processor::ExecuteTester", record);
}

// ---- display commands ----
bool Processor::ExecuteDisplayPending(kshared::CommandRecord& record) {
  return ExecuteDisplayCommand(record);
}

}  // namespace kengine
