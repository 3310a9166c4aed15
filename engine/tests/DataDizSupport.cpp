#include "DataDizSupport.h"

#include <cstdio>

#include "kengine/Register.h"

namespace kengine::runtest {

void DataDizTest::RunDiz(const std::string& body) {
  if (!loaderLinked_) folder.LinkLoader();
  loaderLinked_ = true;
  folder.WriteFile("TOTAL/TESTPLANS/data.diz",
                   "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                   "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>\n"
                   "<UNDERTEST name=\"Data\" GUID=\"T1\">\n" +
                       body +
                       "\n</UNDERTEST>\n"
                       "</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>\n");
  Register& reg = Register::Instance();
  ASSERT_TRUE(reg.builder.Initial());
  Order scratch;
  ASSERT_TRUE(reg.builder.CreateTest(2, 2, "data.diz", "T1", scratch));
  Run(reg.builder.Loaded());
}

std::vector<std::string> DataDizTest::Shown() const {
  std::vector<std::string> shown;
  for (const auto& r : op.requests) {
    if (r.Word().Number() != 15) continue;
    char value[64] = "";
    switch (r.buff.Peek(1)) {
      case VariableType::Int: std::snprintf(value, sizeof value, "%d", r.VALUE.Int); break;
      case VariableType::Float:
        std::snprintf(value, sizeof value, "%g", static_cast<double>(r.VALUE.Float));
        break;
      case VariableType::Long: std::snprintf(value, sizeof value, "%dL", r.VALUE.Long); break;
      case VariableType::String: shown.push_back(r.name + "=\"" + r.text3 + "\""); continue;
      default: shown.push_back(r.name + "?"); continue;
    }
    shown.push_back(r.name + "=" + value);
  }
  return shown;
}

std::vector<std::string> DataDizTest::Boxes() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes.Shown()) texts.push_back(box.text.substr(0, box.text.find('\n')));
  return texts;
}

}  // namespace kengine::runtest
