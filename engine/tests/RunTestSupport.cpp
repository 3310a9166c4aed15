/*
 * Sets up an engine for a test and takes it down again: a temporary folder on disk, a project in
 * the Register, a fake tester library and an operator who answers from a script. The Register is
 * one per process, so both fixtures call ResetEngine before and after each test. EngineFixture
 * builds its project in code and clocks the processor itself, while BenchFixture leaves loading
 * the project file to TotalManager. Libraries must be linked into the folder before FakeLibrary
 * loads them.
 */
#include "RunTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "kengine/Register.h"

namespace kengine {

namespace fs = std::filesystem;

namespace runtest {

WorkFolder::WorkFolder() {
  static std::atomic<int> serial{0};
  // The process id keeps parallel test processes apart and the serial keeps folders within one
  // process apart. A folder left by an earlier process with the same id is removed first.
  const fs::path base = fs::temp_directory_path() / ("kengine-run-" + std::to_string(::getpid()) +
                                                     "-" + std::to_string(serial++));
  fs::remove_all(base);
  for (const char* sub : {"TOTAL/DEVLIB", "TOTAL/LOADER", "TOTAL/TESTPLANS"}) {
    fs::create_directories(base / sub);
  }
  path_ = base.string();
}

WorkFolder::~WorkFolder() {
  // A destructor must not throw, so a failed removal is ignored.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string WorkFolder::LinkDeviceLibrary(const std::string& built, const std::string& as) {
  std::string name = as.empty() ? built : as;
  fs::create_symlink(fs::path(KENGINE_BIN_DIR) / built, fs::path(path_) / "TOTAL/DEVLIB" / name);
  return name;
}

void WorkFolder::LinkLoader() {
  fs::create_symlink(fs::path(KENGINE_BIN_DIR) / "Quillor.so",
                     fs::path(path_) / "TOTAL/LOADER/Quillor.so");
}

void WorkFolder::CopyTestPlan(const std::string& fixture, const std::string& as) {
  fs::copy_file(fs::path(KENGINE_RUN_DATA) / fixture, fs::path(path_) / "TOTAL/TESTPLANS" / as,
                fs::copy_options::overwrite_existing);
}

void WorkFolder::WriteFile(const std::string& relative, const std::string& text) {
  std::ofstream(fs::path(path_) / relative, std::ios::binary) << text;
}

Project& InstallProject(const WorkFolder& folder, const std::vector<std::string>& testerLibraries) {
  auto project = std::make_unique<Project>();
  auto& c = project->configuration;
  c.folders[Configuration::kTotal] = "TOTAL";
  c.folders[Configuration::kDeviceLibrary] = "DEVLIB";
  c.folders[Configuration::kLoaderLibrary] = "LOADER";
  c.folders[Configuration::kTestPlans] = "TESTPLANS";
  c.files[Configuration::kLoaderFile] = "Quillor.dll";
  c.currentChannel = true;
  for (const auto& file : testerLibraries) project->libraryMap.AddLibrary(kTester, file);
  project->obligatoryDevices.push_back(kTester);
  // Taken before the move: the Register then owns the project, which stays at the same address, so
  // the reference holds until the project is replaced.
  Project& ref = *project;
  Register::Instance().ReplaceProject(std::move(project));
  Register::Instance().SetWorkFolder(folder.Path());
  return ref;
}

FakeLibrary::FakeLibrary(const WorkFolder& folder, const std::string& file) {
  module_ = platform::LoadLibrary(folder.Path() + "/TOTAL/DEVLIB/" + file);
  if (!module_) return;
  auto control = platform::GetProc<FakeDeviceControlFn>(module_, "FakeDeviceControl");
  state_ = control ? control() : nullptr;
  // The block belongs to the library and may outlive one test if the library stays loaded, so it
  // is reset before use.
  if (state_) state_->Reset();
}

FakeLibrary::~FakeLibrary() {
  if (module_) platform::FreeLibrary(module_);
}

void ResetEngine() {
  Register& reg = Register::Instance();
  reg.devices.Clear();
  reg.processor.Reset();
  reg.processor.SetSelectedHandle(0);
  // A time source or stop request set by a test may refer to that test's objects, so neither may
  // stay behind.
  reg.processor.SetTimeSource(nullptr);
  reg.processor.SetStopRequest({});
  reg.ReplaceProject(nullptr);
  reg.SetWorkFolder("");
}

int ScriptedOperator::operator()(kshared::CommandRecord* record) {
  requests.push_back(*record);
  // With answers {0, 2} the first request gets 0, the second 2 and later ones 1.
  if (answers.empty()) return 1;
  const int answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

std::vector<std::string> ScriptedOperator::Texts() const {
  std::vector<std::string> texts;
  for (const auto& r : requests) {
    if (r.command == kshared::kConsoleTextWord) texts.push_back(r.name);
  }
  return texts;
}

std::vector<std::string> JournalSince(std::size_t mark) {
  std::vector<std::string> texts;
  const auto entries = Register::Instance().journal.Entries();
  // The mark is an earlier journal size: with mark 5 and 7 entries, entries 5 and 6 are returned.
  for (std::size_t i = mark; i < entries.size(); ++i) texts.push_back(entries[i].text);
  return texts;
}

bool JournalHas(std::size_t mark, const std::string& text) {
  for (const auto& t : JournalSince(mark)) {
    if (t == text) return true;
  }
  return false;
}

kshared::CommandRecord Record(std::uint32_t number, std::uint32_t destination,
                              const std::string& name) {
  kshared::CommandRecord r;
  r.command = kshared::CommandWord::Make(number, destination).Raw();
  r.name = name;
  return r;
}

void EngineFixture::SetUp() {
  ResetEngine();
  folder.LinkDeviceLibrary("FakeTester.so");
  Project& project = InstallProject(folder, {"FakeTester.dll"});
  NodeTree child;
  child.name = "Проверка";
  child.guid = "T1";
  child.enabled = true;
  project.tree.children.push_back(child);
  // Points into the children vector, so it is taken after the push and holds only while no more
  // children are added.
  node = &project.tree.children.back();
  // Loaded and reset before AddDevice, so the reset cannot wipe what opening the device records.
  fakeLibrary = std::make_unique<FakeLibrary>(folder, "FakeTester.so");
  fake = &fakeLibrary->State();
  Register& reg = Register::Instance();
  ASSERT_TRUE(reg.devices.AddDevice(TypeDevice(kTester)));
  // The lambda calls the fixture's own op; passing op by value would collect the requests in a
  // copy.
  reg.GetConsole().SetOutput([this](kshared::CommandRecord* r) { return op(r); });
  ASSERT_TRUE(reg.processor.Initial());
  mark = reg.journal.Size();
}

void EngineFixture::TearDown() {
  // The engine lets go of its devices while the library is still held, since closing them may call
  // into it.
  ResetEngine();
  fakeLibrary.reset();
}

int EngineFixture::Run(const std::vector<kshared::CommandRecord>& records, int limit) {
  Processor& p = Register::Instance().processor;
  EXPECT_TRUE(p.GetOrder().Build(records));
  int clocks = 0;
  while (!p.IsStopped() && clocks < limit) {
    p.Clock();
    ++clocks;
  }
  // As the run's worker does when the program ends.
  ended = p.IsStopped();
  p.Reset();
  return clocks;
}

kshared::CommandRecord EngineFixture::SendToTester(const std::string& variable) {
  kshared::CommandRecord r = Record(40, kshared::PROCESSOR, variable);
  r.tag = "insert variable";
  // The two words form 0x33140101: 0x33 is 51, the command SentValues looks for in the top byte,
  // and 0x140101 is kTester.
  r.buff.At(0) = 0x3314;
  r.buff.At(1) = 0x0101;
  r.buff.At(2) = 1;
  return r;
}

std::vector<int> EngineFixture::SentValues() {
  std::vector<int> values;
  for (const auto& r : fake->records) {
    if ((r.command >> 24) == 51) values.push_back(r.VALUE.Int);
  }
  return values;
}

void BenchFixture::SetUp() {
  ResetEngine();
  folder.LinkDeviceLibrary("FakeTester.so");
  folder.LinkLoader();
  folder.CopyTestPlan("run.diz", "run.diz");
  fs::copy_file(fs::path(KENGINE_RUN_DATA) / "run.xprj", fs::path(folder.Path()) / "run.xprj");
  fakeLibrary = std::make_unique<FakeLibrary>(folder, "FakeTester.so");
  fake = &fakeLibrary->State();
  manager = std::make_unique<TotalManager>();
  manager->SetWorkFolder(folder.Path());
  manager->SetConsoleOutput([this](kshared::CommandRecord* r) { return op(r); });
  mark = Register::Instance().journal.Size();
}

void BenchFixture::TearDown() {
  // The manager goes first, while the Register it worked with still has its project and devices.
  manager.reset();
  ResetEngine();
  fakeLibrary.reset();
}

LoadCode BenchFixture::Load() { return manager->LoadProject(ProjectPath()); }

NodeTree* BenchFixture::Node(const std::string& guid) {
  Project* project = Register::Instance().GetProject();
  return project ? project->tree.FindById(guid) : nullptr;
}

void BenchFixture::SetChannel(bool channelA) {
  // Needs a loaded project, so Load must have succeeded first; Node, in contrast, answers null
  // without one.
  Register::Instance().GetProject()->configuration.currentChannel = channelA;
}

}  // namespace runtest

}  // namespace kengine
