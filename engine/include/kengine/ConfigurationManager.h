// Builds a test node's program: binds the loader library, has it translate the node's test,
// copies every record and frames them in an Order.
#pragma once

#include <string>
#include <vector>

#include "kengine/DllConnector.h"
#include "kshared/CommandRecord.h"

namespace kengine {

class Order;

class ConfigurationManager {
 public:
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
