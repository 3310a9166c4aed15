// The operator interface's run control over the engine's run controller: project start-up
// through the registry, the operator callback on the engine's console, one node at a time on
// the engine's worker.
#pragma once

#include "RunControl.h"
#include "kengine/TotalManager.h"

namespace kgui {

class EngineRunControl : public RunControl {
 public:
  LoadCode LoadProject(const std::string& path) override;
  bool LoadDocument(const std::string& path) override;
  bool SaveProject(const std::string& path, std::string* why) override;
  void SetWorkFolder(const std::string& folder) override;
  std::string GetWorkFolder() const override;
  bool SetConsoleOutput(OperatorOutput output) override;
  std::string GetCurrentName() const override;
  RunState GetStatus() const override;
  void Pause() override;
  void Stop() override;
  void BeginRun() override;
  RunAnswer RunNode(kengine::NodeTree* node) override;
  void JournalStop() override { manager_.JournalStop(); }
  bool BeginDebugging() override { return manager_.BeginDebugging(); }
  void EndDebugging() override { manager_.EndDebugging(); }
  bool IsDebugging() const override { return manager_.IsDebugging(); }
  bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const override;
  std::string DeviceTypeName(std::uint32_t code) const override;

 private:
  kengine::TotalManager manager_;
};

}  // namespace kgui
