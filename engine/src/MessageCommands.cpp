// The tester commands that compose a bus message, resolve what the test left to the terminal
// configuration, send it as one record to the device library, and read its fields back.
#include "kengine/Configuration.h"
#include "kengine/DeviceManager.h"
#include "kengine/NodeTree.h"
#include "kengine/Processor.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/Text.h"
#include "kshared/BusCommandWord.h"
#include "kshared/TesterCommands.h"

namespace kengine {

namespace {

namespace tester = kshared::tester;

// Data source flags of the data record, tested in this order.
constexpr std::uint16_t kFromConfiguration = 0x0001;
constexpr std::uint16_t kRepeatWord = 0x0002;
constexpr std::uint16_t kKeepWords = 0x0004;
constexpr std::uint16_t kRepeatVariable = 0x0008;
constexpr std::uint16_t kFromRegister = 0x0010;

using kshared::bus::kBroadcastAddress;
using kshared::bus::kMaxDataWords;

kshared::CommandRecord Addressed(const kshared::CommandRecord& from, std::uint32_t number) {
  kshared::CommandRecord m;
  m.command = (from.command & 0x00FFFFFFu) | (number << 24);
  return m;
}

// A marked variable whose value a field can take (a text holds no number).
bool HoldsNumber(const VariableStore& variables, const std::string& name) {
  const Variable* v = name.empty() ? nullptr : variables.Find(name);
  return v && v->type != VariableType::String;
}

bool IsDataKind(int kind) {
  return kind >= MessageKind::BCtoRT && kind <= MessageKind::RTtoRT_BROAD;
}

// The second terminal of a terminal-to-terminal message that names one address twice: the
// next address after it that is neither the broadcast address nor the own address.
int NextOtherAddress(int address, int own) {
  int next = address;
  for (int tries = 0; tries < kBroadcastAddress + 1; ++tries) {
    next = next + 1 >= kBroadcastAddress ? 0 : next + 1;
    if (next != own) break;
  }
  return next;
}

}  // namespace

bool Processor::ExecuteMessageCommand(kshared::CommandRecord& record) {
  ComposedMessage& m = message_;
  switch (record.Word().Number()) {
    case tester::kMessageNameExtended:
      m.name = record.name;
      m.kind = MessageKind::EXTENDED;
      break;
    case tester::kWordFromVariable: {
      int value = 0;
      if (!variables_.GetInt(record.name, value)) value = 0;  // an unreadable word sends 0
      m.SetWord(record.buff.At(0), static_cast<std::uint16_t>(value));
      break;
    }
    case tester::kWordFromRecord: m.SetWord(record.buff.At(0), record.buff.At(1)); break;
    case tester::kCopyField: {
      int value = 0;
      const int selector = record.buff.At(0);
      switch (selector) {
        case MessageWord::FieldKind: value = m.kind; break;
        case MessageWord::FieldAddress1: value = m.address1; break;
        case MessageWord::FieldSubaddress1: value = m.subaddress1; break;
        case MessageWord::FieldAddress2: value = m.address2; break;
        case MessageWord::FieldSubaddress2: value = m.subaddress2; break;
        case MessageWord::FieldWordCount: value = ResolveWordCount(); break;
        case MessageWord::FieldChannel: value = m.onCurrentChannel ? 1 : 0; break;
        case MessageWord::FieldRole: value = static_cast<int>(m.role); break;
        case MessageWord::FieldCode: value = m.wordCount; break;
        case MessageWord::FieldLegal: value = m.legal ? 1 : 0; break;
        case MessageWord::FieldTransmit: value = m.transmitBit ? 1 : 0; break;
        default: value = selector <= MessageWord::Status2 ? m.GetWord(selector) : 0; break;
      }
      variables_.SetInt(record.name, value);
      break;
    }
    case tester::kMessageBegin: StartMessage(record); break;
    case tester::kMessageField: FieldFromVariable(record); break;
    case tester::kMessageEnd: SendMessage(record); break;
    case tester::kMessageData: DataWords(record); break;
    case tester::kMessageRequest: {
      int value = 0;
      if (record.buff.At(0) == MessageWord::FieldWordCount) value = ResolveWordCount();
      if (record.buff.At(0) == MessageWord::FieldChannel) value = m.onCurrentChannel ? 1 : 0;
      if (!variables_.SetInt(record.name, value)) ReportError("команда <MESSAGE_REQUEST>", 0, true);
      break;
    }
    case tester::kAutoMessageBegin: StartAutoMessage(record); break;
    case tester::kDirectBegin:
      m.Clear();
      m.name = record.name;
      m.onCurrentChannel = record.buff.At(0) == 0;
      m.kind = MessageKind::EXTENDED;
      m.data = configuration_->dataWords;
      break;
    case tester::kMessageDirect: SendDirectMessage(record); break;
    case tester::kDirectWord: DirectWord(record); break;
    case tester::kDirectMap:
      m.transmitMap = record.buff.At(0);
      m.receiveMap = record.buff.At(1);
      break;
    default: break;
  }
  return true;
}

int Processor::ResolvedAddress(int address) const {
  if (address == MessageCode::OwnAddress) return configuration_->address;
  if (address == MessageCode::OtherTerminal) return configuration_->address2;
  return address;
}

void Processor::StartMessage(const kshared::CommandRecord& record) {
  ComposedMessage& m = message_;
  const kshared::WordBuffer& w = record.buff;
  m.Clear();
  m.name = record.name;
  m.kind = w.Peek(3) >> 8;
  m.address1 = w.Peek(3) & 0xFF;
  m.subaddress1 = w.Peek(4) >> 8;
  m.wordCount = w.Peek(4) & 0xFF;
  m.address2 = w.Peek(5) >> 8;
  m.subaddress2 = w.Peek(5) & 0xFF;
  m.status1 = w.Peek(6);
  m.status2 = w.Peek(7);
  m.role = w.Peek(8) >> 8;
  m.onCurrentChannel = (w.Peek(8) & 0x0001) == 0;
  m.status1Auto = (w.Peek(8) & 0x0002) != 0;
  m.status2Auto = (w.Peek(8) & 0x0004) != 0;
  m.legal = w.Peek(9) == 1 || w.Peek(9) == 2;
  m.transmitBit = w.Peek(10) != 0;
  m.classMask = w.Peek(11);
  m.DeriveTransmitBit();
  m.data = configuration_->dataWords;
}

void Processor::FieldFromVariable(const kshared::CommandRecord& record) {
  // A word that is no keyword of the field reads as a variable's name: when there is no such
  // variable, the message would go out with the field of the previous one.
  if (!variables_.Find(record.name)) {
    ReportError(UndefinedVariableText(record.name), 0, true);
    return;
  }
  int v = 0;
  if (!variables_.GetInt(record.name, v)) return;
  ComposedMessage& m = message_;
  const auto v16 = static_cast<std::uint16_t>(v);
  switch (record.buff.Peek(0)) {
    case 1: m.kind = v; break;
    case 2: m.address1 = v; break;
    case 4: m.subaddress1 = v16; break;
    case 8: m.address2 = v; break;
    case 16: m.subaddress2 = v16; break;
    case 32:
    case 1024: m.wordCount = v16; break;
    // A variable holds a flag, non-zero for the current channel.
    case 64: m.onCurrentChannel = v != 0; break;
    case 128: m.role = static_cast<std::uint32_t>(v); break;
    case 256: m.status1 = v16; break;
    case 512: m.status2 = v16; break;
    case 2048: m.transmitBit = v != 0; break;
    default: break;
  }
}

std::uint16_t Processor::ResolveWordCount() {
  ComposedMessage& m = message_;
  if (m.kind == MessageKind::EXTENDED) return m.directCount;
  int subaddress = m.subaddress1;
  switch (m.wordCount) {
    case MessageCode::WordCountMin:
    case MessageCode::WordCountMax:
      m.wordCount = static_cast<std::uint16_t>(configuration_->FindSubaddress(
          &subaddress, m.wordCount, m.kind, m.wordCount == MessageCode::WordCountMax,
          m.legal ? 1 : 0));
      m.subaddress1 = static_cast<std::uint16_t>(subaddress);
      break;
    case MessageCode::ResolvedModeCode: {
      const int code = configuration_->FindImplementedModeCode(m.kind, &subaddress);
      if (code == -1) {
        ReportError("Процессор (ком.27): Нет разрешённой КУ!", 0, true);
        return 0;
      }
      m.subaddress1 = static_cast<std::uint16_t>(subaddress);
      m.wordCount = static_cast<std::uint16_t>(code);
      break;
    }
    default: break;
  }
  if (m.wordCount < 33) return m.wordCount;
  ReportError("Процессор (ком.27): Неверное поле wc/code!", 0, true);
  return 0;
}

void Processor::SendMessage(const kshared::CommandRecord& record) {
  ComposedMessage& m = message_;
  m.address1 = ResolvedAddress(m.address1);
  m.address2 = ResolvedAddress(m.address2);
  if (m.subaddress1 == MessageCode::AutoSubaddress) m.subaddress1 = configuration_->rtrtSubaddress;
  if (m.subaddress2 == MessageCode::AutoSubaddress) m.subaddress2 = configuration_->rtrtSubaddress2;
  ResolveWordCount();  // a code it cannot resolve has been reported; the message still goes on

  // The terminals whose status words answer the message.
  int s1 = m.address1, s2 = m.address2;
  switch (m.kind) {
    case MessageKind::BCtoRT:
    case MessageKind::MODECODE_DATA_RX: s2 = m.address1; break;
    case MessageKind::RTtoRT:
      if (m.address1 == m.address2)
        m.address2 = NextOtherAddress(m.address2, configuration_->address);
      s1 = m.address2;
      s2 = m.address1;
      break;
    case MessageKind::RTtoRT_BROAD: s1 = s2 = m.address2; break;
    default: break;
  }
  // The expected status words carry the address as it stands, not cut to its field (like the
  // composed command words), so a test that copies one sees what it gave.
  if (m.status1Auto) m.status1 = static_cast<std::uint16_t>(s1 << 11);
  if (m.status2Auto) m.status2 = static_cast<std::uint16_t>(s2 << 11);

  kshared::CommandRecord out = Addressed(record, tester::kMessage);
  out.name = m.name;
  const unsigned classWord =
      configuration_->ClassifyMessage(m.kind, m.address1, m.address2, m.subaddress1, m.subaddress2,
                                      m.wordCount, static_cast<int>(m.role));
  const std::uint16_t messageClass =
      classWord == MessageClass::EXTENDED ? m.classMask : static_cast<std::uint16_t>(classWord);
  // A data message's count 0 is 32 words; a mode code's value is its own data count.
  int count = m.wordCount & 0xFF;
  if (IsDataKind(m.kind) && count == 0) count = kMaxDataWords;
  if (count > kMaxDataWords) count = kMaxDataWords;
  out.buff.At(0) = messageClass;
  out.buff.At(1) = 0;
  out.buff.At(2) = static_cast<std::uint16_t>((m.kind << 8) | (m.address1 & 0xFF));
  const int field =
      (IsDataKind(m.kind) && (m.wordCount & 0xFF) == 0) ? kMaxDataWords : (m.wordCount & 0xFF);
  out.buff.At(3) = static_cast<std::uint16_t>((m.subaddress1 << 8) | field);
  out.buff.At(4) = static_cast<std::uint16_t>((m.address2 << 8) | (m.subaddress2 & 0xFF));
  out.buff.At(5) = m.status1;
  out.buff.At(6) = m.status2;
  out.buff.At(7) = static_cast<std::uint16_t>((m.role << 8) | (m.onCurrentChannel ? 0 : 1));
  out.buff.Put(8, m.data.data(), count);

  const std::uint16_t mask = m.classMask != 0 ? m.classMask : stepConfiguration_;
  if (Configuration::MatchesClass(mask, messageClass)) {
    int value = 0;
    if (!Register::Instance().devices.Execute(out, value)) {
      ReportError("Ошибка модуля тестера (ком.27)", value, true);
    }
    return;
  }
  // Skipped: the test ends, and the verdict of this channel is that it does not apply, unless
  // a fault was found before. The stop drops the pass's lines, so they are taken first.
  NodeTree* node = FindCurrentNode();
  std::vector<ResultItem> lines;
  if (node) lines = node->result.Items(OnChannelA());
  ReportError(
      platform::Format("Пропущено сообщ. <%s> (%d-%s-%d-%d) regCONF=%4.4X конфиг.сообщ.=%4.4X",
                       m.name.c_str(), m.address1, m.transmitBit ? "T" : "R",
                       static_cast<int>(m.subaddress1), static_cast<int>(m.wordCount),
                       static_cast<unsigned>(mask), static_cast<unsigned>(messageClass)),
      0, true);
  if (node) {
    node->result.EndSkippedRun(OnChannelA(), std::move(lines));
  } else {
    ReportError("Не найден текущий узел теста в проекте", 0, true);
  }
}

void Processor::DataWords(const kshared::CommandRecord& record) {
  ComposedMessage& m = message_;
  const std::uint16_t source = record.buff.Peek(1);
  if (source == 0) {
    for (std::size_t i = 0; i < m.data.size(); ++i)
      m.data[i] = record.buff.Peek(static_cast<int>(2 + i));
  } else if (source & kFromConfiguration) {
    m.data = configuration_->dataWords;
  } else if (source & kRepeatWord) {
    m.data.fill(record.buff.Peek(2));
  } else if (source & kKeepWords) {
    // the words stay as they are
  } else if (source & kRepeatVariable) {
    int value = 0;
    if (!variables_.GetInt(record.name, value)) value = 0;
    m.data.fill(static_cast<std::uint16_t>(value));
  } else if (source & kFromRegister) {
    m.data = dataRegister_;
  }
}

void Processor::StartAutoMessage(kshared::CommandRecord& record) {
  const std::uint16_t mask = record.buff.At(0);
  constexpr struct {
    std::int16_t bit;
    int word;
  } kFields[] = {{1, 1}, {2, 2}, {4, 3}, {8, 4}, {16, 7}};
  for (const auto& f : kFields) {
    if (!(mask & f.bit)) continue;
    const std::string name = variables_.MarkedName(f.bit);
    if (HoldsNumber(variables_, name))
      record.buff.At(f.word) = static_cast<std::uint16_t>(variables_.GetAsInt(name));
  }
  ComposedMessage& m = message_;
  const kshared::WordBuffer& w = record.buff;
  m.Clear();
  m.data = configuration_->dataWords;
  m.name = record.name;
  m.address1 = w.Peek(1);
  m.subaddress1 = w.Peek(2);
  m.transmitBit = w.Peek(3) != 0;
  m.wordCount = (w.Peek(4) & 0xFF) & 0x1F;
  m.address2 = 0;
  m.subaddress2 = 0;
  m.status1 = m.status2 = static_cast<std::uint16_t>(m.address1 << 11);  // uncut, as above
  m.role = w.Peek(7);
  m.onCurrentChannel = (w.Peek(5) & 1) == 0;
  m.status1Auto = m.status2Auto = true;
  unsigned classWord = 0;
  m.kind = configuration_->MessageKindOf(ResolvedAddress(m.address1), m.subaddress1, m.transmitBit,
                                         m.wordCount, &classWord);
  m.classMask = static_cast<std::uint16_t>(classWord);
  variables_.ClearMarked();
}

void Processor::DirectWord(const kshared::CommandRecord& record) {
  const kshared::WordBuffer& w = record.buff;
  int a = ResolvedAddress(w.Peek(2)), t = w.Peek(3), s = w.Peek(4), c = w.Peek(5), b = w.Peek(6),
      n = w.Peek(7);
  int* fields[] = {&a, &t, &s, &c, &b, &n};
  for (int i = 0; i < 6; ++i) {
    const auto bit = static_cast<std::int16_t>(1 << i);
    if (!(w.Peek(0) & bit)) continue;
    const std::string name = variables_.MarkedName(bit);
    if (HoldsNumber(variables_, name)) *fields[i] = variables_.GetAsInt(name) & 0xFFFF;
  }
  t &= 1;
  a &= 0x1F;
  s &= 0x1F;
  c &= 0x1F;
  ComposedMessage& m = message_;
  const auto command = kshared::bus::MakeCommandWord(a, t != 0, s, c);
  // The flags go in as the record gives them, not cut to their bits.
  const auto status = static_cast<std::uint16_t>((a << 11) | b);
  switch (w.Peek(1)) {
    case 1: m.directCommand1 = command; break;
    case 2: m.directCommand2 = command; break;
    case 4: m.directStatus1 = status; break;
    case 16: m.directStatus2 = status; break;
    case 8: {
      // The record holds at most 32 data words, and a message carries no more.
      const int count = n < kMaxDataWords ? n : kMaxDataWords;
      m.directCount = static_cast<std::uint16_t>(count);
      for (int i = 0; i < count; ++i) m.data[static_cast<std::size_t>(i)] = w.Peek(8 + i);
      break;
    }
    default: break;
  }
  // The maps describe the words as they now stand: they are stated after the words.
  m.transmitMap = 0;
  m.receiveMap = 0;
  variables_.ClearMarked();
}

void Processor::SendDirectMessage(const kshared::CommandRecord& record) {
  ComposedMessage& m = message_;
  m.classMask = stepConfiguration_;
  kshared::CommandRecord out = Addressed(record, tester::kMessageDirect);
  out.name = m.name;
  out.buff.At(0) = stepConfiguration_;
  out.buff.At(1) = m.transmitMap;
  out.buff.At(2) = m.receiveMap;
  out.buff.At(3) =
      static_cast<std::uint16_t>(((m.directCount & 0xFF) << 8) | (m.onCurrentChannel ? 0 : 1));
  out.buff.At(4) = m.directCommand1;
  out.buff.At(5) = m.directCommand2;
  out.buff.At(6) = m.directStatus1;
  out.buff.At(7) = m.directStatus2;
  if (m.directCount != 0) {
    for (int i = 0; i < kMaxDataWords; ++i)
      out.buff.At(8 + i) = m.data[static_cast<std::size_t>(i)];
  }
  int value = 0;
  if (!Register::Instance().devices.Execute(out, value)) {
    ReportError("Ошибка модуля тестера (ком.62)", value, true);
  }
}

}  // namespace kengine
