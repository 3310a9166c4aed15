// The tester commands that compose a bus message, resolve what the test left to the terminal
// configuration, send it as one record to the device library, and read its fields back.
#include <algorithm>

#include "kengine/Configuration.h"
#include "kengine/DeviceManager.h"
#include "kengine/NodeTree.h"
#include "kengine/Processor.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/Text.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageRecords.h"
#include "kshared/TaggedValueRecords.h"
#include "kshared/TesterCommandNumbers.h"

namespace kengine {

namespace {

namespace tester = kshared::tester;

namespace record = kshared::message_record;
namespace begin = kshared::message_record::begin;
namespace data = kshared::message_record::data;
namespace autobegin = kshared::message_record::autobegin;
namespace sent = kshared::message_record::message;
namespace direct = kshared::message_record::direct;
namespace insert = kshared::message_record::insert;
namespace field_record = kshared::message_record::field;
namespace direct_begin = kshared::message_record::direct_begin;
namespace word_map = kshared::message_record::word_map;
namespace word = kshared::message_word;

using kshared::bus::kBroadcastAddress;
using kshared::bus::kMaxDataWords;

kshared::CommandRecord Addressed(const kshared::CommandRecord& from, std::uint32_t number) {
  kshared::CommandRecord m;
  m.command = (from.command & 0x00FFFFFFu) | (number << 24);
  return m;
}

bool IsDataKind(int kind) {
  return kind >= MessageKind::BCtoRT && kind <= MessageKind::RTtoRT_BROAD;
}

// The count the sent message's word carries: a data message's 0 is 32 words; a mode code's
// value is its own data count, kept as it stands even above 32.
int CountField(int kind, std::uint16_t wordCount) {
  const int count = wordCount & 0xFF;
  return IsDataKind(kind) && count == 0 ? kMaxDataWords : count;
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
      const int selector = record.buff.At(record::copy::Selector);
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
      StoreInteger(NameOf(record), value);
      break;
    }
    case tester::kMessageBegin: StartMessage(record); break;
    case tester::kMessageField: FieldFromVariable(record); break;
    case tester::kMessageEnd: SendMessage(record); break;
    case tester::kMessageData: DataWords(record); break;
    case tester::kMessageRequest: {
      int value = 0;
      const std::uint16_t field = record.buff.At(record::message_request::Field);
      if (field == MessageWord::FieldWordCount) value = ResolveWordCount();
      if (field == MessageWord::FieldChannel) value = m.onCurrentChannel ? 1 : 0;
      // The statement's own text for a variable that cannot take the value.
      StoreInteger(NameOf(record), value, "команда <MESSAGE_REQUEST>");
      break;
    }
    case tester::kAutoMessageBegin: StartAutoMessage(record); break;
    case tester::kDirectBegin:
      m.Clear();
      m.name = record.name;
      m.onCurrentChannel = record.buff.At(direct_begin::Channel) == 0;
      m.kind = MessageKind::EXTENDED;
      m.data = configuration_->dataWords;
      break;
    case tester::kMessageDirect: SendDirectMessage(record); break;
    case tester::kDirectWord: DirectWord(record); break;
    case tester::kDirectMap:
      m.transmitMap = record.buff.At(word_map::Transmitted);
      m.receiveMap = record.buff.At(word_map::Expected);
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
  m.kind = record::HighOf(w.Peek(begin::KindAddress1));
  m.address1 = record::LowOf(w.Peek(begin::KindAddress1));
  m.subaddress1 = record::HighOf(w.Peek(begin::Subaddress1Count));
  m.wordCount = record::LowOf(w.Peek(begin::Subaddress1Count));
  m.address2 = record::HighOf(w.Peek(begin::Address2Subaddress2));
  m.subaddress2 = record::LowOf(w.Peek(begin::Address2Subaddress2));
  m.status1 = w.Peek(begin::Status1);
  m.status2 = w.Peek(begin::Status2);
  m.role = record::HighOf(w.Peek(begin::RoleOptions));
  m.onCurrentChannel = (w.Peek(begin::RoleOptions) & begin::kOtherChannel) == 0;
  m.status1Auto = (w.Peek(begin::RoleOptions) & begin::kStatus1Auto) != 0;
  m.status2Auto = (w.Peek(begin::RoleOptions) & begin::kStatus2Auto) != 0;
  m.legal = w.Peek(begin::Legal) == 1 || w.Peek(begin::Legal) == 2;
  m.transmitBit = w.Peek(begin::Transmit) != 0;
  m.classMask = w.Peek(begin::ClassMask);
  m.DeriveTransmitBit();
  m.data = configuration_->dataWords;
}

void Processor::FieldFromVariable(const kshared::CommandRecord& record) {
  // A word that is no keyword of the field reads as a variable's name: when there is no such
  // variable, or it holds a real or a text, the message would go out with the field of the
  // previous one.
  int v = 0;
  if (!IntegerOf(NameOf(record), v)) return;
  ComposedMessage& m = message_;
  const auto v16 = static_cast<std::uint16_t>(v);
  switch (record.buff.Peek(field_record::Bit)) {
    case record::kFieldKind: m.kind = v; break;
    case record::kFieldAddress1: m.address1 = v; break;
    case record::kFieldSubaddress1: m.subaddress1 = v16; break;
    case record::kFieldAddress2: m.address2 = v; break;
    case record::kFieldSubaddress2: m.subaddress2 = v16; break;
    case record::kFieldWordCount:
    case record::kFieldCode: m.wordCount = v16; break;
    // A variable holds a flag, non-zero for the current channel.
    case record::kFieldChannel: m.onCurrentChannel = v != 0; break;
    case record::kFieldRole: m.role = static_cast<std::uint32_t>(v); break;
    case record::kFieldStatus1: m.status1 = v16; break;
    case record::kFieldStatus2: m.status2 = v16; break;
    case record::kFieldTransmit: m.transmitBit = v != 0; break;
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
  const int field = CountField(m.kind, m.wordCount);
  const int count = std::min(field, kMaxDataWords);  // data words the message holds at most
  out.buff.At(sent::Class) = messageClass;
  out.buff.At(sent::Reserved) = 0;
  out.buff.At(sent::KindAddress1) = record::PackHighLow(static_cast<std::uint32_t>(m.kind),
                                                        static_cast<std::uint32_t>(m.address1));
  out.buff.At(sent::Subaddress1Count) =
      record::PackHighLow(m.subaddress1, static_cast<std::uint32_t>(field));
  out.buff.At(sent::Address2Subaddress2) =
      record::PackHighLow(static_cast<std::uint32_t>(m.address2), m.subaddress2);
  out.buff.At(sent::Status1) = m.status1;
  out.buff.At(sent::Status2) = m.status2;
  out.buff.At(sent::RoleChannel) = record::PackHighLow(m.role, m.onCurrentChannel ? 0 : 1);
  out.buff.Put(sent::FirstData, m.data.data(), count);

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
  const std::uint16_t source = record.buff.Peek(data::Source);
  if (source == 0) {
    for (std::size_t i = 0; i < m.data.size(); ++i)
      m.data[i] = record.buff.Peek(static_cast<int>(data::FirstWord + i));
  } else if (source & data::kFromConfiguration) {
    m.data = configuration_->dataWords;
  } else if (source & data::kRepeatWord) {
    m.data.fill(record.buff.Peek(data::FirstWord));
  } else if (source & data::kKeepWords) {
    // the words stay as they are
  } else if (source & data::kRepeatVariable) {
    // A variable that is missing, or holds a real or a text, filled the words with 0.
    int value = 0;
    if (!IntegerOf(NameOf(record), value)) return;
    m.data.fill(static_cast<std::uint16_t>(value));
  } else if (source & data::kFromRegister) {
    m.data = dataRegister_;
  }
}

void Processor::StartAutoMessage(kshared::CommandRecord& record) {
  const std::uint16_t mask = record.buff.At(autobegin::Mask);
  // A field given by a variable is marked by the tag of its index.
  constexpr auto Bit = [](int index) {
    return static_cast<std::int16_t>(kshared::tagged_value::TagOf(index));
  };
  constexpr struct {
    std::int16_t bit;
    int word;
  } kFields[] = {{Bit(autobegin::IndexAddress), autobegin::Address},
                 {Bit(autobegin::IndexSubaddress), autobegin::Subaddress},
                 {Bit(autobegin::IndexTransmit), autobegin::Transmit},
                 {Bit(autobegin::IndexWordCount), autobegin::WordCount},
                 {Bit(autobegin::IndexRole), autobegin::Role}};
  for (const auto& f : kFields) {
    if (!(mask & f.bit)) continue;
    int value = record.buff.At(f.word);
    if (!MarkedInt(f.bit, value)) return;
    record.buff.At(f.word) = static_cast<std::uint16_t>(value);
  }
  ComposedMessage& m = message_;
  const kshared::WordBuffer& w = record.buff;
  m.Clear();
  m.data = configuration_->dataWords;
  m.name = record.name;
  m.address1 = w.Peek(autobegin::Address);
  m.subaddress1 = w.Peek(autobegin::Subaddress);
  m.transmitBit = w.Peek(autobegin::Transmit) != 0;
  m.wordCount = (w.Peek(autobegin::WordCount) & 0xFF) & 0x1F;
  m.address2 = 0;
  m.subaddress2 = 0;
  m.status1 = m.status2 = static_cast<std::uint16_t>(m.address1 << 11);  // uncut, as above
  m.role = w.Peek(autobegin::Role);
  m.onCurrentChannel = (w.Peek(autobegin::Channel) & 1) == 0;
  m.status1Auto = m.status2Auto = true;
  unsigned classWord = 0;
  m.kind = configuration_->MessageKindOf(ResolvedAddress(m.address1), m.subaddress1, m.transmitBit,
                                         m.wordCount, &classWord);
  m.classMask = static_cast<std::uint16_t>(classWord);
  variables_.ClearMarked();
}

void Processor::DirectWord(const kshared::CommandRecord& record) {
  const kshared::WordBuffer& w = record.buff;
  int a = ResolvedAddress(w.Peek(insert::Address)), t = w.Peek(insert::Transmit),
      s = w.Peek(insert::Subaddress), c = w.Peek(insert::Code), b = w.Peek(insert::StatusBits),
      n = w.Peek(insert::Count);
  // In the order of their words, each marked by the tag of its place.
  int* fields[] = {&a, &t, &s, &c, &b, &n};
  for (int i = 0; i < 6; ++i) {
    const auto bit = static_cast<std::int16_t>(kshared::tagged_value::TagOf(i));
    if (!(w.Peek(insert::Mask) & bit)) continue;
    if (!MarkedInt(bit, *fields[i])) return;
    *fields[i] &= 0xFFFF;
  }
  t &= 1;
  a &= 0x1F;
  s &= 0x1F;
  c &= 0x1F;
  ComposedMessage& m = message_;
  const auto command = kshared::bus::MakeCommandWord(a, t != 0, s, c);
  // The flags go in as the record gives them, not cut to their bits.
  const auto status = static_cast<std::uint16_t>((a << 11) | b);
  switch (w.Peek(insert::WordKind)) {
    case word::MaskCommand1: m.directCommand1 = command; break;
    case word::MaskCommand2: m.directCommand2 = command; break;
    case word::MaskStatus1: m.directStatus1 = status; break;
    case word::MaskStatus2: m.directStatus2 = status; break;
    case word::MaskData: {
      // The record holds at most 32 data words, and a message carries no more.
      const int count = n < kMaxDataWords ? n : kMaxDataWords;
      m.directCount = static_cast<std::uint16_t>(count);
      for (int i = 0; i < count; ++i)
        m.data[static_cast<std::size_t>(i)] = w.Peek(insert::FirstData + i);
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
  out.buff.At(direct::Class) = stepConfiguration_;
  out.buff.At(direct::Transmitted) = m.transmitMap;
  out.buff.At(direct::Expected) = m.receiveMap;
  out.buff.At(direct::CountChannel) =
      record::PackHighLow(record::LowOf(m.directCount), m.onCurrentChannel ? 0 : 1);
  out.buff.At(direct::Command1) = m.directCommand1;
  out.buff.At(direct::Command2) = m.directCommand2;
  out.buff.At(direct::Status1) = m.directStatus1;
  out.buff.At(direct::Status2) = m.directStatus2;
  if (m.directCount != 0) {
    for (int i = 0; i < kMaxDataWords; ++i)
      out.buff.At(direct::FirstData + i) = m.data[static_cast<std::size_t>(i)];
  }
  int value = 0;
  if (!Register::Instance().devices.Execute(out, value)) {
    ReportError("Ошибка модуля тестера (ком.62)", value, true);
  }
}

}  // namespace kengine
