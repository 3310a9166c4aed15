// The tester commands: those with an engine action (file paths of the trace and error logs,
// the device's results into the test node, result lines, results into variables, questions to
// the terminal configuration), the bus-message commands handed to their own file, and the
// forwarding of every other tester record to the device unchanged.
#include "kengine/Configuration.h"
#include "kengine/DeviceManager.h"
#include "kengine/NodeTree.h"
#include "kengine/Processor.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kshared/MessageRecords.h"
#include "kshared/ResultRecords.h"
#include "kshared/TesterCommandNumbers.h"

namespace kengine {

namespace {

namespace tester = kshared::tester;
namespace result_record = kshared::result_record;
namespace next_result = kshared::result_record::next_result;

constexpr const char* kNoNode = "Не найден текущий узел теста в проекте";

bool Forward(kshared::CommandRecord& record, int& value) {
  return Register::Instance().devices.Execute(record, value);
}

bool Forward(kshared::CommandRecord& record) {
  int value = 0;
  return Forward(record, value);
}

}  // namespace

bool Processor::ExecuteTester(kshared::CommandRecord& record) {
  const std::uint32_t number = record.Word().Number();
  switch (number) {
    case tester::kOpenProtocolLog:
    case tester::kOpenErrorLog: TesterFilePath(record); break;
    case tester::kSelectChannelA:
    case tester::kSelectChannelB:
      channel_ = number == tester::kSelectChannelA ? kInterpreterChannelA : kInterpreterChannelB;
      Forward(record);
      break;
    case tester::kMessageNameExtended:
    case tester::kWordFromVariable:
    case tester::kWordFromRecord:
    case tester::kCopyField:
    case tester::kMessageBegin:
    case tester::kMessageField:
    case tester::kMessageEnd:
    case tester::kMessageData:
    case tester::kMessageRequest:
    case tester::kAutoMessageBegin:
    case tester::kDirectBegin:
    case tester::kMessageDirect:
    case tester::kDirectWord:
    case tester::kDirectMap: ExecuteMessageCommand(record); break;
    case tester::kFinalReport: FinalReport(record); break;
    case tester::kFixMonitorTrace:
      break;  // the monitor's trace is not kept
    // No device acts on it: the variable kept its value and the test judged that.
    case tester::kGetMessage:
      ReportError(
          "Команда <GET_MESSAGE> не выполняется: слово сообщения в переменную берёт "
          "команда <COPY>. ",
          0, true);
      break;
    case tester::kGetResult: GetResult(record); break;
    case tester::kWriteResult: WriteResult(record); break;
    case tester::kImposeMessage: ImposeMessage(record); break;
    case tester::kLineConfiguration: LineConfiguration(record); break;
    case tester::kWordCountSearch: WordCountSearch(record); break;
    case tester::kWriteLine: WriteLine(record); break;
    default: ForwardTester(record); break;
  }
  return !stopped_;
}

void Processor::ForwardTester(kshared::CommandRecord& record) {
  int value = 0;
  if (Forward(record, value)) return;
  ReportError("Ошибка возврата из тестера: \n-Тег : " + record.tag +
                  "\n - Команда : " + record.name + "\n-Ошибка: " + record.dop_name,
              value, false);
}

NodeTree* Processor::FindCurrentNode() const {
  Project* project = Register::Instance().GetProject();
  return project ? project->tree.FindById(testId_) : nullptr;
}

std::string Processor::StateMark(int state) {
  switch (state) {
    case ResultState::NotRun:
    case ResultState::Passed:
    case ResultState::Failed: return {};
    case ResultState::Excluded: return "искл.";
    case ResultState::PassedWithExcluded: return "?";
    default: return state > ResultState::PassedWithExcluded ? "ERROR!" : "";
  }
}

void Processor::EvaluateResult(NodeTree& node) {
  Result& result = node.result;
  result.EvaluateChannel(OnChannelA());
  for (bool channel : {true, false}) {
    const std::string mark = StateMark(result.State(channel));
    if (!mark.empty()) result.Text(channel) = mark;
  }
}

void Processor::TesterFilePath(kshared::CommandRecord& record) {
  const bool trace = record.Word().Number() == tester::kOpenProtocolLog;
  const bool a = OnChannelA();
  const Configuration& c = *configuration_;
  NodeTree* node = FindCurrentNode();
  std::string* kept = nullptr;
  if (node)
    kept = trace ? (a ? &node->traceFileA : &node->traceFileB)
                 : (a ? &node->errorFileA : &node->errorFileB);
  // An empty name is a test that keeps no such log: the device is told so as it stands.
  if (!record.dop_name.empty()) {
    const std::string below = platform::JoinBackslash(
        {c.folders[Configuration::kTotal],
         c.folders[trace ? Configuration::kWorkOutFolder : Configuration::kReports],
         a ? "A" : "B"});
    // The file name comes from the test: it must stay inside the channel's folder.
    std::string joined, why;
    if (!platform::ConfinedJoin(below, record.dop_name, &joined, &why)) {
      ReportError("Имя файла <" + record.dop_name + "> указывает за пределы папки " + below, 0,
                  false);
      return;
    }
    record.dop_name =
        platform::JoinBackslash({Register::Instance().GetWorkFolder(), below, record.dop_name});
    if (kept) *kept = record.dop_name;
  } else if (kept) {
    kept->clear();
  }
  Forward(record);
}

void Processor::FinalReport(kshared::CommandRecord& record) {
  Forward(record);
  const int count = record.buff.At(result_record::final_report::Count);
  kshared::CommandRecord next;
  next.command = (record.command & 0x00FFFFFFu) | (tester::kNextResult << 24);
  NodeTree* node = FindCurrentNode();
  if (!node) {
    ReportError(kNoNode, 0, true);
    return;
  }
  Result& result = node->result;
  ResultItem& item = result.work;
  const bool a = OnChannelA();
  for (int i = 0; i < count; ++i) {
    Forward(next);
    // Each line is the device's result alone: nothing of an earlier line stays in it.
    item = ResultItem{};
    item.config = next.buff.At(next_result::Configuration);
    item.total = next.buff.At(next_result::Checks);
    item.errors = next.buff.At(next_result::Errors);
    item.busy = next.buff.At(next_result::BusyReplies);
    item.result = ResultItem::MarkFromCheck(next.buff.At(next_result::ResultCode));
    item.messageText = next.dop_name;
    item.extraText = next.text3;
    item.messageName = next.name;
    item.crit = next.buff.At(next_result::ExpectedFlags);
    result.Items(a).push_back(item);
  }
  EvaluateResult(*node);
  if (count == 0) {
    // Nothing the device could judge: excluded on this channel for this run only, unless the
    // test's own lines judged the channel, whose fault or norm an empty frame must not hide.
    if (result.State(a) == ResultState::NotRun) result.ExcludeByRun(a);
    item = ResultItem{};
    item.information = true;
    item.messageName = record.name;
    item.result = ResultMark::NotEvaluated;
    result.Items(a).push_back(item);
  }
  next.command = (next.command & 0x00FFFFFFu) | (tester::kClearKeptResults << 24);
  Forward(next);
}

void Processor::GetResult(kshared::CommandRecord& record) {
  kshared::CommandRecord copy = record;
  int value = 0;
  if (Forward(copy, value)) {
    StoreInteger(DopNameOf(record), copy.VALUE.Int);
  } else {
    ReportError("Ошибка возврата из тестера!" + record.name, value, false);
  }
}

void Processor::WriteResult(kshared::CommandRecord& record) {
  std::string valueText;
  if (!record.dop_name.empty()) {
    switch (variables_.GetType(record.dop_name)) {
      case VariableType::Int:
      case VariableType::Long: {
        int v = 0;
        if (!variables_.GetInt(record.dop_name, v)) variables_.GetLong(record.dop_name, v);
        valueText = platform::Format("%d", v);
        break;
      }
      case VariableType::Float: {
        float v = 0.0f;
        variables_.GetFloat(record.dop_name, v);
        valueText = platform::Format("%.2f", static_cast<double>(v));
        break;
      }
      case VariableType::String: variables_.GetString(record.dop_name, valueText); break;
      default: ReportError(NotFoundText(record.dop_name), 0, true); break;
    }
  }
  // The units travel as the name of the record that follows; it is consumed here.
  std::string units;
  if (record.buff.At(result_record::write_result::Units) != 0) {
    program_.Next();
    if (const kshared::CommandRecord* following = program_.Current()) units = following->name;
  }
  NodeTree* node = FindCurrentNode();
  if (!node) {
    ReportError(kNoNode, 0, true);
    return;
  }
  ResultItem& item = node->result.work;
  item = ResultItem{};  // the line's own fields only
  item.result = ResultItem::MarkFromCheck(record.buff.At(result_record::write_result::Ok));
  switch (node->kind) {
    case NodeTree::kElectric:
      item.electrical = true;
      item.messageName = record.name;
      item.value = valueText;
      item.unit = units;
      break;
    case NodeTree::kProtocol:
      item.information = true;
      item.electrical = false;
      item.messageName = record.name;
      item.messageText = valueText;
      item.extraText = units;
      break;
    case NodeTree::kNoise:
      item.information = true;
      item.electrical = false;
      item.messageName = record.name;
      item.value = valueText;
      item.unit = units;
      break;
    default: break;
  }
  node->result.Items(OnChannelA()).push_back(item);
  EvaluateResult(*node);
}

void Processor::WriteLine(kshared::CommandRecord& record) {
  NodeTree* node = FindCurrentNode();
  if (!node) {
    ReportError(kNoNode, 0, true);
    return;
  }
  // A text that names a string variable stands for its value.
  auto text = [this](const std::string& nameOrText) {
    std::string value;
    return variables_.Find(nameOrText) && variables_.GetString(nameOrText, value) ? value
                                                                                  : nameOrText;
  };
  ResultItem& item = node->result.work;
  item = ResultItem{};  // the line's own fields only
  item.messageName = text(record.name);
  item.extraText = text(record.dop_name);
  item.information = true;
  item.result = ResultMark::NotEvaluated;
  node->result.Items(OnChannelA()).push_back(item);
}

void Processor::ImposeMessage(kshared::CommandRecord& record) {
  // The time from a variable: a missing one or a text left the time the record held.
  if (!record.name.empty()) {
    const Variable* v = variables_.Find(NameOf(record));
    switch (v ? v->type : 0) {
      case VariableType::Int:
      case VariableType::Long: record.VALUE.Float = static_cast<float>(v->ints[0]); break;
      case VariableType::Float: record.VALUE.Float = v->floats[0]; break;
      case VariableType::String: ReportError(NotNumberText(record.name), 0, true); return;
      default: ReportError(UndefinedVariableText(record.name), 0, true); return;
    }
  }
  int value = 0;
  if (!Forward(record, value))
    ReportError("Ошибка возврата из тестера! \n" + record.name, value, false);
}

void Processor::LineConfiguration(kshared::CommandRecord& record) {
  namespace autobegin = kshared::message_record::autobegin;
  // The command word's fields, each in word Address + its index or from the variable tagged.
  for (int i = autobegin::IndexAddress; i <= autobegin::IndexWordCount; ++i) {
    const auto bit = static_cast<std::int16_t>(kshared::tagged_value::TagOf(i));
    if (!(record.buff.At(autobegin::Mask) & bit)) continue;
    int value = record.buff.At(autobegin::Address + i);
    if (!MarkedInt(bit, value)) return;
    record.buff.At(autobegin::Address + i) = static_cast<std::uint16_t>(value);
  }
  const Configuration& c = *configuration_;
  const int address = ResolvedAddress(record.buff.At(autobegin::Address));
  const int subaddress = record.buff.At(autobegin::Subaddress);
  const int count = (record.buff.At(autobegin::WordCount) & 0xFF) & 0x1F;
  unsigned classWord = 0;
  const int kind = c.MessageKindOf(address, subaddress, record.buff.At(autobegin::Transmit) != 0,
                                   count, &classWord);
  if (kind != MessageKind::EXTENDED) {
    classWord = c.ClassifyMessage(kind, address, 0, subaddress, 0, count, MessageRole::BC);
  }
  const bool ok = Configuration::MatchesClass(
      record.buff.At(kshared::message_record::line::Classes), classWord);
  switch (variables_.GetType(record.name)) {
    case VariableType::Int: variables_.SetInt(record.name, ok ? 1 : 0); break;
    case VariableType::Float: variables_.SetFloat(record.name, ok ? 1.0f : 0.0f); break;
    case VariableType::Long: variables_.SetLong(record.name, ok ? 1 : 0); break;
    default: ReportError("команда <LINE_CONFIGURATION>", 0, true); break;
  }
  variables_.ClearMarked();
}

void Processor::WordCountSearch(kshared::CommandRecord& record) {
  namespace search = kshared::message_record::word_count_search;
  const int mark = record.buff.At(search::Legal) == 1 ? 1 : 0;
  const int kind = record.buff.At(search::Kind);
  int count = 0;
  const int subaddress = record.buff.At(search::Smallest) != 0
                             ? configuration_->FindSmallestWordCount(kind, 32, &count, mark)
                             : configuration_->FindLargestWordCount(kind, 1, &count, mark);
  const std::string countName = variables_.MarkedName(search::kCountTag);
  const std::string subaddressName = variables_.MarkedName(search::kSubaddressTag);
  variables_.ClearMarked();
  if (!StoreInteger(NameOf(record), subaddress != -1 ? 1 : 0)) return;
  if (!countName.empty() && !StoreInteger(VarName{countName}, count)) return;
  if (!subaddressName.empty()) StoreInteger(VarName{subaddressName}, subaddress);
}

}  // namespace kengine
