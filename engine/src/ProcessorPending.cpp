// The display commands' one place in the dispatch by destination: every command set of the
// interpreter and of the tester is built in, so nothing is left here to journal as not
// implemented.
#include "kengine/Processor.h"

namespace kengine {

bool Processor::ExecuteDisplayPending(kshared::CommandRecord& record) {
  return ExecuteDisplayCommand(record);
}

}  // namespace kengine
