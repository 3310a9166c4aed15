// One device slot: an opened protocol-tester board, the frame being built on it, and what the
// running test has recorded and checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CheckRecords.h"
#include "LogFile.h"
#include "ResultIteration.h"
#include "SlotRecords.h"
#include "kshared/CommandRecord.h"
#include "zevl2/Frames.h"
#include "zevl2/Types.h"

namespace devices {

using kshared::CommandRecord;

inline constexpr int kSlotCount = 8;

// How one command's case ended: true or false with the worked copy written back to the caller,
// refused without the write-back, or not a command of the group asked.
enum class CommandEnd : std::uint8_t { kTrue, kFalse, kRefused, kNotInGroup };

inline constexpr char kLibraryCaption[] = "veskdevices.dll";

// Each group's first criteria entry of a message name, group by group, for a criteria check.
using CriteriaIndex = std::vector<std::unordered_map<std::string_view, const CriteriaEntry*>>;

// A slot is open (openFlag set) exactly while it holds an adapter. Its commands come from one
// thread at a time; nothing is locked. messageCounter is the frame index of the next element
// appended, so a message table entry's number names its element in the frame; channel is
// kSlotChannelA or kSlotChannelB.
class ResultCompute {
 public:
  ResultCompute();
  virtual ~ResultCompute() = default;
  ResultCompute(const ResultCompute&) = delete;
  ResultCompute& operator=(const ResultCompute&) = delete;

  // False for a null handle, with nothing changed. Otherwise the slot is open on the handle,
  // which it owns from now on, and takes the frame and the message where they are not null.
  bool Open(zevl2::AdapterHandle* handle, zevl2::FrameList* frameList,
            zevl2::FrameMessage* message);
  // Nothing on a closed slot. Otherwise frees the message in work, the frame and the adapter
  // and closes the slot; its tables, criteria, templates, results and logs stay as they are.
  void Close();
  std::uint8_t IsOpen() const { return openFlag; }
  // Empties the criteria and the templates, recorded and in work; leaves the message table,
  // the results and the frame alone.
  void ClearAll();
  // Empties the message table and clears the adapter's RAM word 256 (the slot is open).
  void ClearMessageTable();
  // The next result handed out is the first kept one; answers how many are kept.
  std::int32_t ResetResultCursor();
  // The next name of a closed criteria set: "0", "1", ... over the slot's life.
  std::string NextSequenceName();

  // The command dispatcher: false on a closed slot with the record untouched. Otherwise the
  // command's answer; the worked copy goes back into the record on the command's normal ends,
  // not when the command refused it outright.
  bool ExecuteCommand(CommandRecord& record);

  // ---- Entry points of the groups that fill the rest of the command layer. Each group's
  // ---- inner work is reached through the calls below and nothing else. The *Command entries
  // ---- run from ExecuteCommand on an open slot, on its copy of the record, and answer the
  // ---- command's answer.
  // Message building and error injection: MESSAGE, MESSAGE_TERM, MESSAGE_DIRECT and the
  // queued FLAGS, WORD_CHANGE and WORD_INJ_ERROR.
  bool MessageCommand(std::uint32_t code, CommandRecord& record);
  // The description of a MESSAGE record's bus message; null when it cannot be built.
  zevl2::MessageDescription* BuildMessageBuffer(zevl2::MessageDescription& out,
                                                CommandRecord& record);
  static std::uint16_t MessageFormatOf(std::uint16_t type);
  static std::uint8_t MapWordType(std::uint16_t wordType);
  static std::uint8_t WordTypeMask(std::uint16_t wordType);
  // The queued flag, word-change and injection records, applied to currentMessage.
  void ApplyQueuedCommands();
  // Monitor read-back: FIX_MONITOR_TRACE (the trace into the protocol log) and the built-in
  // instructions "PULL_FROM_MONITOR", "PASTE_DATA_CH_A" and "PASTE_DATA_CH_B".
  bool MonitorCommand(std::uint32_t code, CommandRecord& record);
  // The random load run of the built-in instruction "code_7_1": 1 when the frame is empty.
  std::int32_t RandomLoadRun();
  // Criteria: GET_RESULT, the CRIT, ALTER_CC and CONFIG_CRIT brackets, AUTHO (while
  // recording); the frame check.
  bool CriteriaCommand(std::uint32_t code, CommandRecord& record);
  void AddCriterion(const CommandRecord& record);
  // A group of criteria recorded for configuration g applies to a message of configuration m.
  static bool MatchFlags(std::int32_t g, std::uint16_t m);
  static void ClearCriteriaSet(CriteriaSet& set);
  // Checks every message of the frame against the criteria sets, the first set under which
  // none fails winning; false only when some message has no criteria at all (lastErrorText
  // says which). The results go to keptResults with write, else to checkResults; the frame and
  // the criteria are not changed.
  bool CheckCriteria(bool write);
  // 1 when the message passes the criterion, else 0 with the failure lines in the builder.
  std::int32_t CheckDataWords(std::int32_t number, std::int32_t flags, std::int32_t kinds,
                              ResultIteration& builder, std::int32_t value, std::int32_t excluded);
  static std::int32_t CheckWordFlags(std::uint16_t code, std::uint16_t word, std::int32_t flags,
                                     bool& hit, std::int32_t excluded);
  // The reply status word of the checked kinds shows busy.
  bool ReadReplyStatus(std::int32_t number, std::int32_t kinds);
  static std::string MessageIdText(const zevl2::MessageDescription& reference,
                                   const zevl2::MessageDescription& status,
                                   const zevl2::MessageDescription& received, bool commandForm);
  static std::string WordKindsText(std::int32_t kinds) { return WordKindNames(kinds); }
  static std::string ErrorFlagsText(std::int32_t flags) { return ErrorFlagNames(flags); }
  static std::string StatusBitsText(std::int32_t bits) { return StatusBitNames(bits); }
  // Templates: CRIT_TEMPL, TEMPLATE_WM, RECORDS, REC; the monitor comparison.
  bool TemplateCommand(std::uint32_t code, CommandRecord& record);
  // The monitored words against each template set until one matches whole; the results of
  // every set tried go to keptResults with write, else to checkResults. Always true.
  bool CompareTemplates(bool write);
  // true when every template of the set matched the monitored words.
  bool CompareWithTemplateSet(const TemplateSet& set, std::vector<ResultEntry>& list);
  // Results: the next kept result, and FINAL_REPORT's merge.
  bool ResultCommand(std::uint32_t code, CommandRecord& record);
  // One kept result per message name and configuration, in the order of first appearance:
  // counts added (held at the largest), the result code non-zero only while every merged one's
  // is (then the last one's).
  void MergeResults();
  // The kept result at the cursor, the cursor moved on; null (the cursor left) when none is
  // left, also after the kept results were emptied under it. Valid until they change.
  const ResultEntry* NextResult();
  // Message description texts: of element i (position j in the message table) into the
  // builder; of every message of the checked frame into the protocol log.
  bool DescribeMessage(std::int32_t i, ResultIteration& builder, std::size_t j);
  // The frame's header line, then a description of each of its messages, in one write.
  void WriteMessageTexts(const std::string& header);

  // The slot's state: its logs, what the status query reports, the frame in work with its
  // messages, results, criteria and templates, and the commands queued for the next message.
  LogFile protocolLog;
  LogFile errorLog;
  LogFile scratchLog;
  std::string lastErrorText;
  std::int32_t messageTotal = 0;
  std::int32_t frameNumber = 0;
  std::int32_t sequenceCounter = 0;
  std::int32_t pasteAddress = 0;
  std::uint8_t selectedFlag = 0;
  std::uint8_t statusByte = 1;
  std::string statusText;
  MessageEntryTable messageTable;
  zevl2::AdapterHandle* adapter = nullptr;
  std::uint8_t openFlag = 0;
  zevl2::FrameList* frame = nullptr;
  zevl2::FrameMessage* currentMessage = nullptr;
  std::int32_t messageCounter = 0;
  std::int32_t messagesInFrame = 0;
  std::vector<ResultEntry> keptResults;
  std::vector<ResultEntry> checkResults;
  CriteriaSet criteriaSetInWork;
  std::vector<CriteriaSet> criteriaSets;
  TemplateRecordGroup templateRecordGroupInWork;
  Template templateInWork;
  std::vector<Template> templates;
  std::vector<TemplateSet> activeTemplateSets;
  std::uint8_t recordingCriteria = 0;
  std::uint8_t alterMode = 0;
  std::uint16_t currentConfiguration = 0;
  std::vector<CommandRecord> queuedCommands;
  std::uint8_t queuePending = 0;
  // Wider than the record's 16-bit words: a long test may keep more results than they count.
  std::uint32_t resultCursor = 0;
  // The bus channel of the next message: for B the channel bit of the message's options.
  static constexpr std::int32_t kSlotChannelA = 0;
  static constexpr std::int32_t kSlotChannelB = zevl2::kChannelBOption;
  static constexpr std::int32_t OtherChannel(std::int32_t c) {
    return c == kSlotChannelA ? kSlotChannelB : kSlotChannelA;
  }
  std::int32_t channel = kSlotChannelA;
  std::uint8_t invalidIsError = 1;
  TaggedValueTable taggedValues;

 private:
  // The dispatcher's groups of commands, asked in turn until one knows the command.
  using CommandGroup = CommandEnd (ResultCompute::*)(std::uint32_t code, CommandRecord& record);
  CommandEnd AdapterCommands(std::uint32_t code, CommandRecord& record);
  CommandEnd SettingCommands(std::uint32_t code, CommandRecord& record);
  CommandEnd FrameCommands(std::uint32_t code, CommandRecord& record);
  CommandEnd LogCommands(std::uint32_t code, CommandRecord& record);
  CommandEnd CriteriaCommands(std::uint32_t code, CommandRecord& record);
  CommandEnd ResultCommands(std::uint32_t code, CommandRecord& record);
  void Selection(CommandRecord& record);
  void Wait(std::uint16_t wait);
  bool LoadFrame(bool start);
  void ResetFrame();
  void ResetForTest(bool testEnd);
  bool FrameReport(CommandRecord& record);
  bool OverlayLastElement(float offset);
  bool BuiltInInstruction(CommandRecord& record);
  std::string NextFrameHeader();  // the header line of the next frame, numbered on
  void WriteFrameHeader();
  // Message building.
  bool AddMessage(CommandRecord& record, bool direct);
  void FillDirectMessage(const CommandRecord& record);
  bool AppendTerm(CommandRecord& record);
  bool AppendElement(zevl2::FrameMessage* element);
  // Criteria.
  std::int32_t ResultQuery(std::uint16_t kind, const std::string& name);
  // The check of the frame's messages against one set, their results counted into local;
  // false, with lastErrorText, when the set has no criteria for a message.
  bool CheckCriteriaSet(const CriteriaSet& set, ResultIteration& builder, CriteriaIndex& index,
                        std::vector<ResultEntry>& local);
  // The message judged by the entry's criteria until one passes: 1 when one does, else 0;
  // tried, the criterion judged last (none when the entry has none).
  std::int32_t CheckMessage(const MessageEntry& m, const CriteriaEntry& entry,
                            ResultIteration& builder, const Criterion*& tried);
  // The result entry of the first message of its name and configuration in the set.
  ResultEntry NewResultEntry(const MessageEntry& m, const CriteriaSet& set,
                             const CriteriaEntry& entry, const Criterion* tried,
                             std::int32_t result, bool busy);
  // GetMessageResult of element i into zeroed records. While the read-backs are kept (the
  // frame does not run meanwhile) each message is read back once per form however often it is
  // judged and described.
  std::int32_t ReadMessageResult(std::int32_t i, zevl2::MessageDescription& status,
                                 zevl2::MessageDescription& received,
                                 zevl2::MessageDescription& reference, std::uint8_t addressOnly);
  struct ReadBack {
    std::int32_t element = -1;
    std::int32_t result = 0;
    zevl2::MessageDescription status{}, received{}, reference{};
  };
  // The read-back itself, valid until the next one: the kept one or a fresh one.
  const ReadBack& ReadBackOf(std::int32_t i, std::uint8_t addressOnly);
  bool readBackKept_ = false;
  int keepDepth_ = 0;
  const zevl2::FrameList* keptFrame_ = nullptr;  // the frame whose read-backs are kept
  std::vector<ReadBack> readBack_[2];            // by the status-address-only form, then by element
  ReadBack unkept_;
  // While one lives (a check, the report's description of the frame's messages, or both) the
  // frame stays as it ran: its read-backs and the messages' display names are kept. An inner
  // one keeps what the outer one has kept.
  class KeepReadBacks {
   public:
    explicit KeepReadBacks(ResultCompute* slot);
    ~KeepReadBacks();
    KeepReadBacks(const KeepReadBacks&) = delete;
    KeepReadBacks& operator=(const KeepReadBacks&) = delete;

   private:
    ResultCompute* slot_;
  };
  // The display names of a check's messages: the criteria do not change during it, and a
  // failing long frame names every message in its report.
  std::unordered_map<std::string, std::string> aliasesKept_;
  const std::string& DisplayName(const std::string& messageName);
  // The room of the last frame's message texts, for the next frame's.
  std::string describedRoom_;
  bool QueueModification(std::uint32_t code, CommandRecord& record);
  // The queued records' work on currentMessage; false when there is nothing to work on.
  bool ApplyFlags(const CommandRecord& record);
  bool ApplyWordChange(const CommandRecord& record);
  bool ApplyInjection(const CommandRecord& record);
  // Monitor read-back.
  void TraceMonitor();
  void PullFromMonitor();
  bool PasteMonitorData(CommandRecord& record);
  void AppendPause();
  void OpenTestLog(LogFile& log, const CommandRecord& record);
  void OpenTraceLog(const std::string& name);
};

// Runs a command so that no exception leaves the library: one escaping is reported in the
// "Exception!!!" box and the command answers true.
template <typename Command>
bool RunGuarded(Command&& command);

void ShowException();
// A command refused for bad input: the operator is told why in an error box, and the adapter
// library's last error (which GetLibLastError answers) is set to error. Answers false.
bool Refuse(const std::string& why, std::int32_t error);
// As above, for a record whose second text is no input of the command: the reason also goes
// back in it, so that the caller's own report of the refusal can name it.
bool Refuse(CommandRecord& record, const std::string& why, std::int32_t error);

template <typename Command>
bool RunGuarded(Command&& command) {
  try {
    return command();
  } catch (...) {
    ShowException();
    return true;
  }
}

}  // namespace devices
