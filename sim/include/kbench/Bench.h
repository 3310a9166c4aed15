// The simulated bench: the boards that the bench file names, built once and served by the
// simulated driver. Modules that stand on a board's bus (the protocol tester, the remote
// terminal) install themselves on every board the bench creates through AddBoardInstaller.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kbench/BenchFile.h"
#include "kbench/BoardModel.h"

namespace kbench {

struct BoardConfig {
  BoardIdentity identity;
  BoardGeometry geometry;
  std::uint32_t foreignOpeners = 0;  // shared openers held by other programs
  bool heldElsewhere = false;        // another program holds it exclusively
  BenchSection section;              // the board's own section, every key as written
  // Sections that follow the board's section up to the next board, for what stands on its bus.
  std::vector<BenchSection> attached;
};

// Boards one bench holds: as many as the driver lists. Each board carries its memories (up to
// some megabytes), so a bench file's count is bounded before any is built. USB adapters are
// bounded alike.
inline constexpr std::size_t kMaxBoards = 16;

// A USB adapter: a board model of its own reached through the simulated bridge library.
struct UsbAdapterConfig {
  BoardConfig board;  // ids 0x0403, 0x6001, 0, 0 and kind 1, as the adapter reports
  std::string serial;
  std::uint32_t linkPercent = 100;
};

struct BenchConfig {
  std::string source;  // the bench file, or empty for the built-in bench
  BenchFile file;      // every section of it
  std::vector<BoardConfig> boards;
  std::vector<UsbAdapterConfig> usbAdapters;
  std::vector<BenchProblem> problems;  // lines and values that were not understood
};

// The memory a board with these ids and kind carries, as its hardware does.
BoardGeometry GeometryFor(const BoardIdentity& identity);

// The bench file named by KESTRIN_BENCH, else "bench.ini" in the current folder, else the
// built-in bench: one protocol-tester board of kind 3 with the ids 0x5A17, 0x0152, 0x5A17, 0x10.
BenchConfig LoadBenchConfig();
// A file without any board section gets the built-in board, with every section attached to it.
BenchConfig BenchConfigFromFile(BenchFile file);
BenchConfig DefaultBenchConfig();

// Called for every board the bench creates, in the order the installers were added. An
// installer added under a name already taken replaces the earlier one. Installers added after
// the bench was built are applied to the boards that exist at once.
using BoardInstaller =
    std::function<void(BoardModel& board, const BoardConfig& config, const BenchConfig& bench)>;
void AddBoardInstaller(const std::string& name, const BoardInstaller& installer);

class Bench {
 public:
  static Bench& Instance();

  // Replaces the boards with those of the configuration and runs the installers on them.
  void Build(BenchConfig config);
  // Builds from LoadBenchConfig when nothing is built yet.
  void EnsureBuilt();

  int BoardCount() const;
  BoardModel* Board(int index);  // null outside the boards
  const BoardConfig* Config(int index) const;
  // The USB adapters' boards; their device indices start at kUsbBoardIndexBase.
  static constexpr int kUsbBoardIndexBase = 64;
  int UsbAdapterCount() const;
  BoardModel* UsbBoard(int index);
  const UsbAdapterConfig* UsbConfig(int index) const;
  const BenchConfig& Configuration() const { return config_; }
  // A problem found while building what the bench file describes (a terminal's key, say); it
  // joins the file's own problems once.
  void ReportProblem(const BenchProblem& problem);
  // Every problem of the bench in use, each the operator's whole text naming the file, the line
  // and the key (BenchProblemText); empty when the file was understood whole.
  std::vector<std::string> Problems() const;

 private:
  friend void AddBoardInstaller(const std::string&, const BoardInstaller&);
  void Install(const std::string& name, const BoardInstaller& installer);

  mutable std::recursive_mutex mutex_;
  bool built_ = false;
  BenchConfig config_;
  std::vector<std::unique_ptr<BoardModel>> boards_;
  std::vector<std::unique_ptr<BoardModel>> usbBoards_;
};

}  // namespace kbench
