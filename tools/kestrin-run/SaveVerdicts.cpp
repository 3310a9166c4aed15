#include "SaveVerdicts.h"

#include "ConsoleOperator.h"
#include "kengine/ExC.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/ProjectFileLock.h"
#include "kengine/Result.h"

namespace kestrin_run {

namespace {

// What a run changes of a test on one channel.
void CopyChannel(const kengine::Result& from, kengine::Result& to, bool channelA) {
  to.State(channelA) = from.State(channelA);
  to.Text(channelA) = from.Text(channelA);
  to.Items(channelA) = from.Items(channelA);
  to.RunExcluded(channelA) = from.RunExcluded(channelA);
}

}  // namespace

bool SaveVerdicts(const std::string& path, const std::vector<TestVerdicts>& tests,
                  std::vector<std::string>* notSaved, std::string* why) {
  // From the read to the write no other writer of the file comes between.
  const kengine::ProjectFileLock lock(path, [&path] {
    Tell("--save: ожидание файла " + path + ", который записывает другая программа");
  });
  if (!lock.Held()) {
    *why = lock.Problem();
    return false;
  }
  kengine::Project file;
  try {
    file.Load(path);
  } catch (const kengine::ExC& failure) {
    *why = failure.Message();
    return false;
  }
  bool changed[2] = {false, false};  // channel A, channel B
  for (const TestVerdicts& test : tests) {
    kengine::NodeTree* node = file.tree.FindById(test.node->guid);
    // Only the same test: a node removed, or one of that name now running another file, keeps
    // what the file says.
    const bool same = node && node->fileName == test.node->fileName;
    for (const bool a : {true, false}) {
      if (!(a ? test.a : test.b).finished) continue;
      if (!same) {
        notSaved->push_back(test.node->guid);
        break;
      }
      CopyChannel(test.node->result, node->result, a);
      changed[a ? 0 : 1] = true;
    }
  }
  if (!changed[0] && !changed[1]) return true;  // nothing of this run is the file's to keep
  // The groups' verdicts from their tests, as the window's tree gives them theirs.
  if (changed[0]) file.tree.ComputeState(true);
  if (changed[1]) file.tree.ComputeState(false);
  try {
    return file.Save(path, why);
  } catch (const kengine::ExC&) {
    why->clear();  // the document could not be prepared: no cause of the file system's
    return false;
  }
}

}  // namespace kestrin_run
