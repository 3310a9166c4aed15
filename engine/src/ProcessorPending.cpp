// The commands whose handlers come with the timer, system, result and handle command sets
// (processor), and the display commands. Each destination has one place here; until a set is
// built in, its commands are journalled as not implemented and the test goes on.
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

bool Processor::IsOwnPending(std::uint32_t number) {
  return In(number, {54, 56, 65, 68, 69});
}

// ---- processor commands of the later sets ----
bool Processor::ExecuteOwnPending(kshared::CommandRecord& record) {
  return NotImplemented("Processor::ExecuteOwn", record);
}

// ---- display commands ----
bool Processor::ExecuteDisplayPending(kshared::CommandRecord& record) {
  return ExecuteDisplayCommand(record);
}

}  // namespace kengine
