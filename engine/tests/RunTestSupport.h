// Shared pieces of the engine-run tests: a temporary working folder laid out like a bench's,
// a project made in code, the fake device library's control, a scripted operator callback.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeDeviceLibrary.h"
#include "kengine/Project.h"
#include "kengine/TotalManager.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/MessageBox.h"
#include "kshared/CommandRecord.h"

namespace kengine {

namespace runtest {

constexpr std::uint32_t kTester = 0x00140101;

// A fresh working folder: TOTAL\DEVLIB (device libraries), TOTAL\LOADER (the loader library),
// TOTAL\TESTPLANS (test files). Removed again at the end of the test.
class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  const std::string& Path() const { return path_; }
  // A library of the build linked into the device-library folder under its own name.
  std::string LinkDeviceLibrary(const std::string& built, const std::string& as = {});
  void LinkLoader();
  void CopyTestPlan(const std::string& fixture, const std::string& as);
  void WriteFile(const std::string& relative, const std::string& text);

 private:
  std::string path_;
};

// A project with the folders above, the tester obligatory and its libraries as given; made the
// Register's current one, with the working folder set.
Project& InstallProject(const WorkFolder& folder, const std::vector<std::string>& testerLibraries);

// The control block of a fake device library in the folder (loaded once more, so its state
// lives as long as the test holds it).
class FakeLibrary {
 public:
  FakeLibrary(const WorkFolder& folder, const std::string& file);
  ~FakeLibrary();
  FakeDeviceState* operator->() { return state_; }
  FakeDeviceState& State() { return *state_; }
  std::vector<unsigned> Numbers() const { return state_->Numbers(); }

 private:
  platform::ModuleHandle module_ = nullptr;
  FakeDeviceState* state_ = nullptr;
};

// Back to a Register with no project, no devices, an empty program.
void ResetEngine();

// The operator: answers requests from a script (1 when it runs out) and keeps copies of them.
struct ScriptedOperator {
  std::vector<kshared::CommandRecord> requests;
  std::vector<int> answers;
  int operator()(kshared::CommandRecord* record);
  std::vector<std::string> Texts() const;  // names of the console texts (request 20)
};

// Journal texts written since the mark.
std::vector<std::string> JournalSince(std::size_t mark);
bool JournalHas(std::size_t mark, const std::string& text);

kshared::CommandRecord Record(std::uint32_t number, std::uint32_t destination,
                              const std::string& name = {});

// An engine with a project, the fake tester open as instance 0, the interpreter prepared and
// the scripted operator on the console; message boxes are scripted.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the program from the records and clocks it until it stops (at most limit clocks),
  // then resets the interpreter as the run's worker does; the number of clocks.
  int Run(const std::vector<kshared::CommandRecord>& records, int limit = 10000);
  // An insert-variable record that sends the variable's value to the tester (command 51).
  static kshared::CommandRecord SendToTester(const std::string& variable);
  // VALUE int of every command 51 the tester received.
  std::vector<int> SentValues();

  WorkFolder folder;
  std::unique_ptr<FakeLibrary> fakeLibrary;
  FakeDeviceState* fake = nullptr;  // the fake tester library's state
  ScriptedOperator op;
  platform::ScriptedPresenter boxes;
  std::size_t mark = 0;
  bool ended = false;        // the last Run's program stopped by itself
  NodeTree* node = nullptr;  // the project's test node "T1"
};

// A bench laid out from the fixtures: the project file run.xprj in the working folder, run.diz
// among the test plans, the loader library and the fake tester library in their folders.
class BenchFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What LoadProject of the bench's project file answers.
  LoadCode Load();
  NodeTree* Node(const std::string& guid);
  void SetChannel(bool channelA);
  std::string ProjectPath() const { return folder.Path() + "/run.xprj"; }

  WorkFolder folder;
  std::unique_ptr<FakeLibrary> fakeLibrary;
  FakeDeviceState* fake = nullptr;
  ScriptedOperator op;
  platform::ScriptedPresenter boxes;
  std::unique_ptr<TotalManager> manager;
  std::size_t mark = 0;
};

}  // namespace runtest

}  // namespace kengine
