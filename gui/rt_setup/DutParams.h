// The unit under test as the operator describes it: kept by the main window, edited by the
// terminal setup, written into the project for the report.
#pragma once

#include <string>
#include <vector>

struct DutParams {
  std::string name;
  std::string maker;
  std::string chip;
  std::string transceiver;
  std::vector<std::string> personnel;
};
