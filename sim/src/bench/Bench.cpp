/*
 * Turns a bench description into simulated boards and keeps them for the life of the program.
 * LoadBenchConfig picks the file, BenchConfigFromFile turns its sections into board and USB
 * adapter configurations and gathers a problem for what it refuses, and Bench::Build makes a
 * BoardModel from each configuration. Installers registered by name then equip the boards: one
 * added before the build runs during it, one added later runs at once. The bench's state is
 * guarded by mutex_, which Build still holds when it calls Install, so a thread must be able to
 * lock it again.
 */
#include "kbench/Bench.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "kplatform/Path.h"

namespace kbench {

namespace {

// A row matches when the kind and all four ids agree. GeometryFor takes the first match, so a row
// with a wildcard must stand after any narrower row it would hide.
struct CatalogueRow {
  int kind;              // -1 any
  std::uint32_t ids[4];  // 0xFFFF any
  BoardGeometry geometry;
};

// A wildcard only inside a row: a board whose own id is 0xFFFF does not match a row that names a
// number in that place.
constexpr std::uint32_t kAny = 0xFFFF;

// What each board carries; a board that is in no row has the smallest memory.
const CatalogueRow kCatalogue[] = {
    {0, {0x5A17, 0x0151, 0x5A17, kAny}, {0x1000, 0x10000, 0}},
    {1, {0x5A17, 0x0152, 0x5A17, kAny}, {0x10000, 0x10000, 0}},
    {1, {0x5A17, 0x0155, 0x5A17, 8}, {0x10000, 0x10000, 0}},
    {1, {0x5A17, 0x0155, 0x3B07, 8}, {0x1000, 0x10000, 0}},
    {3, {0x5A17, 0x0152, 0x5A17, 0x10}, {0x10000, 0x10000, 0x10000}},
    {3, {0x5A17, 0x0152, 0x0C30, 0x10}, {0x10000, 0x10000, 0x10000}},
    {4, {0x5A17, 0x0155, 0x5A17, 8}, {0x40000, 0x10000, 0x80000}},
    {2, {0x5A17, 0x0152, 0x0C50, 0x10}, {0x10000, 0x10000, 0x10000}},
    {1, {0x5A17, 0x0155, 0x0C60, 8}, {0x1000, 0x10000, 0}},
    {3, {0x5A17, 0x0152, 0x0C70, 0x10}, {0x10000, 0x10000, 0x10000}},
};

struct InstallerEntry {
  std::string name;
  BoardInstaller installer;
};

// Guards the installer list alone and is not held while an installer runs.
std::mutex& InstallerMutex() {
  static std::mutex m;
  return m;
}

// Construct-on-first-use: installers register from static objects of other files.
std::vector<InstallerEntry>& Installers() {
  static std::vector<InstallerEntry> list;
  return list;
}

// Returns a copy, so Build can run the installers without holding the list's lock.
std::vector<InstallerEntry> InstallerSnapshot() {
  std::lock_guard lock(InstallerMutex());
  return Installers();
}

// Leaves *out as it was when the key is absent or its value is refused, so the caller puts the
// default there first. The limit itself is accepted: with limit 4, "4" is stored, while "5" adds a
// problem and keeps the default.
void ReadNumber(const BenchSection& s, const char* key, std::uint32_t limit, std::uint32_t* out,
                std::vector<BenchProblem>* problems) {
  const BenchEntry* entry = s.FindEntry(key);
  if (!entry) return;
  const auto value = ParseBenchNumber(entry->value);
  if (!value || *value > limit) {
    problems->push_back({entry->line, entry->key, NumberProblem(entry->value, limit)});
    return;
  }
  *out = *value;
}

// The keys of a board's section: the board's own, and those its bus modes and bus line read.
constexpr const char* kBoardKeys[] = {
    "kind",        "ids",        "vendor",        "device",       "subvendor", "subsystem",
    "driver_word", "ram_words",  "alt_ram_words", "tester_words", "openers",   "held_elsewhere",
    "bus",         "rt_address",
};
constexpr const char* kUsbKeys[] = {"serial", "link_percent", "ram_words"};

// N is deduced from the key table, so a table can grow without a count to keep in step. The match
// is exact; keys written in capitals still pass because the parser stores them in lower case.
template <std::size_t N>
void RefuseUnknownKeys(const BenchSection& s, const char* const (&known)[N],
                       std::vector<BenchProblem>* problems) {
  for (const BenchEntry& e : s.entries) {
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return e.key == k; }))
      problems->push_back({e.line, e.key, "неизвестный ключ"});
  }
}

// The order of steps matters: the single id keys override the list, the geometry is looked up once
// kind and ids are final, and the memory keys then override the geometry. A refused value adds a
// problem, and the board is still built.
BoardConfig BoardFromSection(const BenchSection& s, std::vector<BenchProblem>* problems) {
  BoardConfig board;
  board.section = s;
  RefuseUnknownKeys(s, kBoardKeys, problems);
  // ReadNumber writes 32 bits, so kind and ids go through wider locals; the limits 4 and 0xFFFF
  // keep the casts back lossless.
  std::uint32_t kind = board.identity.kind;
  ReadNumber(s, "kind", 4, &kind, problems);
  board.identity.kind = static_cast<std::uint8_t>(kind);
  std::uint32_t ids[4] = {board.identity.ids[0], board.identity.ids[1], board.identity.ids[2],
                          board.identity.ids[3]};
  if (const BenchEntry* entry = s.FindEntry("ids")) {
    const std::string* list = &entry->value;
    std::size_t pos = 0;
    int n = 0;
    bool ok = true;
    // With <= an empty last item is still seen: in "1,2,3," the fourth item is empty and is
    // refused.
    while (ok && n < 4 && pos <= list->size()) {
      std::size_t comma = list->find(',', pos);
      if (comma == std::string::npos) comma = list->size();
      std::string item = list->substr(pos, comma - pos);
      while (!item.empty() && item.front() == ' ') item.erase(0, 1);
      while (!item.empty() && item.back() == ' ') item.pop_back();
      const auto v = ParseBenchNumber(item);
      if (!v || *v > 0xFFFF)
        ok = false;
      else
        ids[n++] = *v;
      pos = comma + 1;
    }
    // A fifth item, or a comma after the fourth, leaves pos within the text. For "1,2,3,4" the
    // size is 7 and pos ends at 8, so the list is accepted.
    if (!ok || n != 4 || pos <= list->size()) {
      problems->push_back({entry->line, entry->key,
                           "значение " + QuotedValue(*list) + " не четыре числа до 0xFFFF"});
    }
  }
  // These start from what the list left: "ids = 1,2,3,4" with "device = 9" gives 1, 9, 3, 4.
  ReadNumber(s, "vendor", 0xFFFF, &ids[0], problems);
  ReadNumber(s, "device", 0xFFFF, &ids[1], problems);
  ReadNumber(s, "subvendor", 0xFFFF, &ids[2], problems);
  ReadNumber(s, "subsystem", 0xFFFF, &ids[3], problems);
  for (int i = 0; i < 4; ++i) board.identity.ids[i] = static_cast<std::uint16_t>(ids[i]);
  ReadNumber(s, "driver_word", 0xFFFFFFFFu, &board.identity.driverWord, problems);
  board.geometry = GeometryFor(board.identity);
  // Bounded so a bench file cannot make the simulator allocate without limit.
  ReadNumber(s, "ram_words", 0x40000, &board.geometry.ramWords, problems);
  // The limits 0x40000, 0x10000 and 0x80000 are also the largest figures in kCatalogue, so a file
  // can ask for as much as the biggest row gives.
  ReadNumber(s, "alt_ram_words", 0x10000, &board.geometry.altRamWords, problems);
  ReadNumber(s, "tester_words", 0x80000, &board.geometry.testerWords, problems);
  ReadNumber(s, "openers", 1000, &board.foreignOpeners, problems);
  // The limit of 1 makes the key a switch: 2 is reported and leaves the board not held.
  std::uint32_t held = 0;
  ReadNumber(s, "held_elsewhere", 1, &held, problems);
  board.heldElsewhere = held != 0;
  return board;
}

// number is the count of adapters built so far, so those without a serial key become KU1000,
// KU1001 and so on in file order. The ids and the kind are fixed here, which is why kUsbKeys does
// not list them.
UsbAdapterConfig UsbAdapterFromSection(const BenchSection& s, std::size_t number,
                                       std::vector<BenchProblem>* problems) {
  UsbAdapterConfig usb;
  usb.board.section = s;
  RefuseUnknownKeys(s, kUsbKeys, problems);
  usb.board.identity.ids[0] = 0x0403;
  usb.board.identity.ids[1] = 0x6001;
  usb.board.identity.ids[2] = 0;
  usb.board.identity.ids[3] = 0;
  usb.board.identity.kind = 1;
  // No catalogue row has these ids, so this is the fallback geometry, with 0x1000 words, until
  // ram_words says otherwise.
  usb.board.geometry = GeometryFor(usb.board.identity);
  ReadNumber(s, "ram_words", 0x10000, &usb.board.geometry.ramWords, problems);
  ReadNumber(s, "link_percent", 100000, &usb.linkPercent, problems);
  const BenchEntry* serial = s.FindEntry("serial");
  usb.serial = serial ? serial->value : "KU" + std::to_string(1000 + number);
  // A made-up serial such as KU1000 is well below the limit, so only one from the file gets here
  // and serial is not null.
  if (usb.serial.size() > 15) {  // the bridge's record holds 16 bytes with the terminating zero
    usb.serial.resize(15);
    problems->push_back({serial->line, serial->key,
                         "значение длиннее 15 знаков, взято " + QuotedValue(usb.serial)});
  }
  return usb;
}

}  // namespace

// For example, kind 1 with ids 0x5A17, 0x0155, 0x3B07, 8 passes three rows over and takes the
// fourth, which starts with 0x1000; with 0x5A17 as the third id it stops at the third row, which
// starts with 0x10000.
BoardGeometry GeometryFor(const BoardIdentity& identity) {
  for (const CatalogueRow& row : kCatalogue) {
    if (row.kind != -1 && row.kind != identity.kind) continue;
    bool match = true;
    for (int i = 0; i < 4; ++i) {
      if (row.ids[i] != kAny && row.ids[i] != identity.ids[i]) match = false;
    }
    if (match) return row.geometry;
  }
  return {0x1000, 0, 0};
}

// Walks the sections in file order: a terminal belongs to the board or adapter built last before
// it. The parser's problems come first in the list, then those found here.
BenchConfig BenchConfigFromFile(BenchFile file) {
  BenchConfig config;
  config.source = file.path;
  config.problems = file.problems;
  // Points into a vector that a later push_back may move, so it is set again after each one.
  // Boards and adapters are in separate vectors, so growing one does not disturb a pointer into
  // the other.
  BoardConfig* last = nullptr;  // what the following sections stand beside
  std::size_t boardSections = 0;
  // Without any board, every section stands beside the built-in one.
  const bool boardsNamed = std::any_of(file.sections.begin(), file.sections.end(),
                                       [](const BenchSection& s) { return s.IsBoard(); });
  for (const BenchSection& s : file.sections) {
    // Counts the sections seen, not the boards built, so it stays above the limit for the rest of
    // the file and the problem is added once.
    if (s.IsBoard()) ++boardSections;
    if (boardSections > kMaxBoards) {
      // The boards past the limit, and what stands on their buses, are not built.
      if (s.IsBoard() && boardSections == kMaxBoards + 1) {
        config.problems.push_back({s.line, "",
                                   "раздел [" + s.name +
                                       "] и платы после него не построены: на стенде "
                                       "не более " +
                                       std::to_string(kMaxBoards) + " плат"});
      }
      continue;
    }
    if (s.IsBoard()) {
      config.boards.push_back(BoardFromSection(s, &config.problems));
      last = &config.boards.back();
    } else if (s.IsUsbAdapter()) {
      if (config.usbAdapters.size() == kMaxBoards) {
        config.problems.push_back({s.line, "",
                                   "раздел [" + s.name + "] не построен: на стенде не более " +
                                       std::to_string(kMaxBoards) + " USB-адаптеров"});
        // Without this, terminals that follow the refused adapter would be attached to the device
        // before it.
        last = nullptr;
        continue;
      }
      config.usbAdapters.push_back(
          UsbAdapterFromSection(s, config.usbAdapters.size(), &config.problems));
      last = &config.usbAdapters.back().board;
    } else if (s.name.empty() && !s.entries.empty()) {
      config.problems.push_back({s.entries.front().line, "", "ключи до первого раздела не учтены"});
    } else if (!s.IsTerminal()) {
      config.problems.push_back(
          {s.line, "", "неизвестный раздел [" + s.name + "], его ключи не учтены"});
    } else if (last) {
      last->attached.push_back(s);
    } else if (boardsNamed) {
      // Reached only if a board comes later; in a file without boards the terminal goes to the
      // built-in one below.
      config.problems.push_back(
          {s.line, "", "раздел [" + s.name + "] стоит до первой платы и не учтён"});
    }
  }
  // A file that names no board still describes the one built-in board's surroundings.
  if (config.boards.empty()) {
    BoardConfig board = DefaultBenchConfig().boards.front();
    for (const BenchSection& s : file.sections) board.attached.push_back(s);
    config.boards.push_back(std::move(board));
  }
  // Moved last, because the loops above read file.sections.
  config.file = std::move(file);
  return config;
}

BenchConfig DefaultBenchConfig() {
  BenchConfig config;
  BoardConfig board;
  // The section has a name and no entries, so a lookup in it finds no key.
  board.section.name = "board";
  board.geometry = GeometryFor(board.identity);
  config.boards.push_back(board);
  return config;
}

// KESTRIN_BENCH goes before bench.ini, and set but empty it counts as unset. If it names a missing
// file, bench.ini is not tried in its place.
BenchConfig LoadBenchConfig() {
  std::string path;
  if (const char* named = std::getenv("KESTRIN_BENCH"); named && *named) {
    path = platform::ProgramPath(named);
  } else if (platform::FileExists("bench.ini")) {
    path = "bench.ini";
  }
  if (path.empty()) return DefaultBenchConfig();
  std::string why;
  if (auto file = ReadBenchFile(path, &why)) return BenchConfigFromFile(std::move(*file));
  // A named file that cannot be read leaves a bench without boards, not a silent default.
  BenchConfig config;
  config.source = path;
  // The reader's reason names the file as the problem's own prefix does: its cause alone.
  const std::string named = "Файл " + platform::NativePath(path) + " ";
  // Depends on the exact wording of the reader's message: if it starts differently, cause is empty
  // and the general text below is used.
  const std::string cause = why.rfind(named, 0) == 0 ? why.substr(named.size()) : std::string();
  struct stat st {};
  const bool present = ::stat(platform::SystemPath(path).c_str(), &st) == 0;
  config.problems.push_back({0, "",
                             !present ? std::string("не открыт: нет такого файла")
                             : cause.empty() ? std::string("не открыт: файл есть, но не читается")
                                             : "не открыт: " + cause});
  return config;
}

// A second installer under the same name takes the first one's place in the list, so the running
// order does not change.
void AddBoardInstaller(const std::string& name, const BoardInstaller& installer) {
  {
    // Released before Install takes mutex_. Build takes the two locks in the opposite order, so
    // holding both here could deadlock.
    std::lock_guard lock(InstallerMutex());
    auto& list = Installers();
    bool replaced = false;
    for (auto& entry : list) {
      if (entry.name == name) {
        entry.installer = installer;
        replaced = true;
      }
    }
    if (!replaced) list.push_back({name, installer});
  }
  Bench::Instance().Install(name, installer);
}

Bench& Bench::Instance() {
  // Never destroyed, for the same reason as the driver: handles closed at program end reach it.
  static Bench& bench = *new Bench;
  return bench;
}

// Pointers obtained earlier from Board, Config, UsbBoard or UsbConfig must not be used after this
// call, since the models and configurations behind them are replaced.
void Bench::Build(BenchConfig config) {
  std::lock_guard lock(mutex_);
  boards_.clear();  // the old boards unmap their windows first
  usbBoards_.clear();
  config_ = std::move(config);
  for (std::size_t i = 0; i < config_.boards.size(); ++i) {
    const BoardConfig& c = config_.boards[i];
    boards_.push_back(std::make_unique<BoardModel>(static_cast<int>(i), c.identity, c.geometry));
  }
  for (std::size_t i = 0; i < config_.usbAdapters.size(); ++i) {
    const BoardConfig& c = config_.usbAdapters[i].board;
    // The model's own number starts at kUsbBoardIndexBase, while UsbBoard and UsbConfig take the
    // plain position i.
    usbBoards_.push_back(std::make_unique<BoardModel>(kUsbBoardIndexBase + static_cast<int>(i),
                                                      c.identity, c.geometry));
  }
  // Set before the loop because Install returns at once while built_ is false.
  built_ = true;
  for (const InstallerEntry& entry : InstallerSnapshot()) Install(entry.name, entry.installer);
}

void Bench::ReportProblem(const BenchProblem& problem) {
  std::lock_guard lock(mutex_);
  // The tester and the bus line of a board read the same sections: one line per problem.
  auto& problems = config_.problems;
  if (std::find(problems.begin(), problems.end(), problem) == problems.end())
    problems.push_back(problem);
}

std::vector<std::string> Bench::Problems() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const BenchProblem& problem : config_.problems)
    texts.push_back(BenchProblemText(config_.source, problem));
  return texts;
}

// The test and the build share one lock, so two threads arriving together build once.
void Bench::EnsureBuilt() {
  std::lock_guard lock(mutex_);
  if (!built_) Build(LoadBenchConfig());
}

// Before the first build the installer just waits in the list for Build. Models and configurations
// are paired by index, which holds because Build fills boards_ and usbBoards_ in configuration
// order.
void Bench::Install(const std::string& /*name*/, const BoardInstaller& installer) {
  std::lock_guard lock(mutex_);
  if (!built_) return;
  for (std::size_t i = 0; i < boards_.size(); ++i)
    installer(*boards_[i], config_.boards[i], config_);
  for (std::size_t i = 0; i < usbBoards_.size(); ++i) {
    installer(*usbBoards_[i], config_.usbAdapters[i].board, config_);
  }
}

int Bench::BoardCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(boards_.size());
}

// The lock covers the lookup only; the pointer returned is good until the next Build.
BoardModel* Bench::Board(int index) {
  std::lock_guard lock(mutex_);
  return index >= 0 && index < static_cast<int>(boards_.size()) ? boards_[index].get() : nullptr;
}

const BoardConfig* Bench::Config(int index) const {
  std::lock_guard lock(mutex_);
  return index >= 0 && index < static_cast<int>(config_.boards.size()) ? &config_.boards[index]
                                                                       : nullptr;
}

int Bench::UsbAdapterCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(usbBoards_.size());
}

BoardModel* Bench::UsbBoard(int index) {
  std::lock_guard lock(mutex_);
  return index >= 0 && index < static_cast<int>(usbBoards_.size()) ? usbBoards_[index].get()
                                                                   : nullptr;
}

const UsbAdapterConfig* Bench::UsbConfig(int index) const {
  std::lock_guard lock(mutex_);
  return index >= 0 && index < static_cast<int>(config_.usbAdapters.size())
             ? &config_.usbAdapters[index]
             : nullptr;
}

}  // namespace kbench
