// Builds a test node's program: binds the loader library, has it translate the node's test,
// copies every record and frames them in an Order.
#pragma once

#include <string>
#include <vector>

#include "kengine/DllConnector.h"
#include "kshared/CommandRecord.h"

namespace kengine {

class Configuration;
class Order;

class ConfigurationManager {
 public:
  // The loader library the configuration names, below the working folder, as Initial binds it.
  static std::string LoaderLibraryFile(const Configuration& c);
  // The folder of the project's test files below workFolder, and the test file fileName in
  // it, as CreateTest hands it to the loader.
  static std::string TestPlansFolder(const Configuration& c, const std::string& workFolder);
  static std::string TestFilePath(const Configuration& c, const std::string& workFolder,
                                  const std::string& fileName);

  // Binds the current project's loader library; whether it is bound.
  bool Initial();
  bool IsConnected() const { return connected_; }
  bool CreateTest(int testKind, int unitKind, const std::string& fileName,
                  const std::string& testId, Order& target);
  const std::vector<kshared::CommandRecord>& Loaded() const { return loaded_; }

  // The error text of a failed CreateTest for these kinds.
  static std::string ErrorText(int testKind, int unitKind);

 private:
  bool connected_ = false;
  DllConnector connector_;
  std::vector<kshared::CommandRecord> loaded_;
};

}  // namespace kengine
