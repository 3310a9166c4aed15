// The operator interface's run control over the engine's run controller: project start-up
// through the registry, the operator callback on the engine's console, one node at a time on
// the engine's worker.
#pragma once

#include "RunControl.h"
#include "kengine/TotalManager.h"

namespace kgui {

class EngineRunControl : public RunControl {
 public:
  int LoadProject(const std::string& path) override;
  bool LoadDocument(const std::string& path) override;
  bool SaveProject(const std::string& path) override;
  void SetWorkFolder(const std::string& folder) override;
  std::string GetWorkFolder() const override;
  bool SetConsoleOutput(OperatorOutput output) override;
  std::string GetCurrentName() const override;
  int GetStatus() const override;
  void Pause() override;
  void Stop() override;
  void BeginRun() override;
  int RunNode(kengine::NodeTree* node) override;
  bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const override;
  std::string DeviceTypeName(std::uint32_t code) const override;

  kengine::TotalManager& Manager() { return manager_; }

 private:
  kengine::TotalManager manager_;
};

}  // namespace kgui
