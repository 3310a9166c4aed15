// Engine tests that run statements of the test language: the statements are put into a test
// T1, translated by the real loader and clocked on the fake tester; DEBUG statements show the
// operator the values under test.
#pragma once

#include <string>
#include <vector>

#include "RunTestSupport.h"

namespace kengine::runtest {

class DataDizTest : public EngineFixture {
 protected:
  // Translates the statements as the body of test T1 and runs them to the end.
  void RunDiz(const std::string& body);
  // Every DEBUG value the operator was shown, in order, as "name=value" (value by the
  // variable's type; "name?" for a variable that did not exist).
  std::vector<std::string> Shown() const;
  // The first line of the text of every message box shown.
  std::vector<std::string> Boxes() const;

 private:
  bool loaderLinked_ = false;
};

}  // namespace kengine::runtest
