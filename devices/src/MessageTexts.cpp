// The description of each message of a checked frame: its number, kind and name, then a line
// per command word, status word and block of data words with the direction, value and reading.
#include "MessageTexts.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "ResultCompute.h"
#include "kshared/BusCommandWord.h"
#include "zevl2/Frames.h"

namespace devices {

namespace {

constexpr std::uint16_t kTerminalCommandFormat = 48;
constexpr std::uint16_t kModeCommandFormatBit = 0x4;
constexpr std::uint16_t kBrokenGap = 3;
constexpr std::uint16_t kBadForm = 2;
constexpr std::uint16_t kMissing = 5;

struct ModeCode {
  const char* name;
  char direction;  // 'T' only with the transmit bit, 'R' only without it
};

constexpr ModeCode kModeCodes[32] = {
    {"Принять управление интерфейсом", 'T'},
    {"Синхронизация", 'T'},
    {"Передать ОС ", 'T'},
    {"Начать самоконтроль ОУ ", 'T'},
    {"Блокировать передатчик ", 'T'},
    {"Разблокировать передатчик ", 'T'},
    {"Блокировать признак неисправности ОУ ", 'T'},
    {"Разблокировать признак неисправности ОУ ", 'T'},
    {"Установить ОУ в исходное состояние", 'T'},
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},
    {nullptr, 0},
    {"Передать векторное слово", 'T'},
    {"Синхронизация (с СД) ", 'R'},
    {"Передать последнюю команду ", 'T'},
    {"Передать слово ВСК ОУ ", 'T'},
    {"Блокировать i-й передатчик ", 'R'},
    {"Разблокировать i-й передатчик", 'R'},
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},
};

constexpr const char* kStatusFlagNames[11] = {
    "НОУ", "ПУИ", "НА", "АЗ", "ПГК", "Резерв", "Резерв", "Резерв", "ЗО", "Передать ОС", "ОшС",
};

const char* ModeCommandName(int code, int transmit) {
  const ModeCode& m = kModeCodes[code & 31];
  if (m.name == nullptr) return "Резерв";
  if ((m.direction == 'T') != (transmit == 1)) return "Неопределённая команда";
  return m.name;
}

std::uint16_t StatusCodeOf(const zevl2::MessageDescription& s, std::uint8_t bit) {
  switch (bit) {
    case zevl2::kWordCw1: return s.commandWord1;
    case zevl2::kWordCw2: return s.commandWord2;
    case zevl2::kWordSw1: return s.statusWord1;
    default: return s.statusWord2;
  }
}

std::uint16_t WordOf(const zevl2::MessageDescription& d, std::uint8_t bit) {
  return StatusCodeOf(d, bit);  // the same fields, holding words instead of codes
}

// One line of a description, composed in place: every piece of it but the message's name
// (which goes on the heading, outside this) is a word, a number or a fixed name, so a line is
// short and bounded and needs no allocation; a longer one would be cut, never overrun.
class Line {
 public:
  void Add(std::string_view piece) {
    const std::size_t n = std::min(piece.size(), kCapacity - size_);
    std::memcpy(data_ + size_, piece.data(), n);
    size_ += n;
  }
  // A literal: its length is known here, and the copy is a few moves.
  template <std::size_t N>
  void Add(const char (&literal)[N]) {
    Add(std::string_view(literal, N - 1));
  }
  void Add(char c) {
    if (size_ < kCapacity) data_[size_++] = c;
  }
  // "%4.4X" of a word, without the cost of formatting each of a long frame's data words.
  void Hex4(std::uint16_t w) {
    if (kCapacity - size_ < 4) return;
    char* to = data_ + size_;
    to[0] = kDigits[w >> 12];
    to[1] = kDigits[(w >> 8) & 0xF];
    to[2] = kDigits[(w >> 4) & 0xF];
    to[3] = kDigits[w & 0xF];
    size_ += 4;
  }
  // "%3.3X" of the eleven flag bits of a status word.
  void Hex3(std::uint16_t v) {
    const char digits[3] = {kDigits[(v >> 8) & 0xF], kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
    Add(std::string_view(digits, 3));
  }
  // "%d": a failing long frame describes every message, and formatting dominated the report.
  // Most numbers are a word's field, below 100.
  void Decimal(long long v) {
    if (v >= 0 && v < 10) {
      Add(static_cast<char>('0' + v));
      return;
    }
    if (v >= 10 && v < 100) {
      Add(static_cast<char>('0' + v / 10));
      Add(static_cast<char>('0' + v % 10));
      return;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    Add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void Clear() { size_ = 0; }
  bool Empty() const { return size_ == 0; }
  std::string_view View() const { return {data_, size_}; }

 private:
  static constexpr std::size_t kCapacity = 256;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char data_[kCapacity];
  std::size_t size_ = 0;
};

void AppendModeCodeText(Line* text, std::uint16_t w, bool commandForm, bool injected) {
  const int address = kshared::bus::AddressOf(w);
  if (commandForm) {
    const int transmit = kshared::bus::TransmitBit(w) ? 1 : 0;
    const int subaddress = kshared::bus::SubaddressOf(w);
    const bool modeCode = kshared::bus::IsModeCommand(w);
    const int d = modeCode ? kshared::bus::ModeCodeOf(w) : kshared::bus::CountOf(w);
    text->Add(" (");
    text->Decimal(address);
    text->Add('-');
    text->Decimal(transmit);
    text->Add('-');
    text->Decimal(subaddress);
    text->Add('-');
    text->Decimal(d);
    text->Add(") ");
    if (modeCode) {
      text->Add("КУ: ");
      text->Add(ModeCommandName(d, transmit));
    }
  } else {
    const int v = kshared::bus::StatusFlagsOf(w);
    text->Add(" (");
    text->Decimal(address);
    text->Add('-');
    text->Hex3(static_cast<std::uint16_t>(v));
    text->Add(") ");
    if ((v & ~0x108) == 0) {
      text->Add("НС");  // nothing but busy and service request: a normal status
    } else {
      bool named = false;
      for (int bit = 0; bit < 11; ++bit) {
        if ((v & (1 << bit)) == 0) continue;
        if (named) text->Add(", ");
        text->Add(kStatusFlagNames[bit]);
        named = true;
      }
    }
    text->Add('.');
  }
  if (injected) text->Add(" - введена ошибка!");
}

const char* CommandWordTypeName(std::uint16_t format) {
  switch (format) {
    case 1: return "КШ-ОУ";
    case 2: return "ОУ-КШ";
    case 3: return "ОУ-ОУ";
    case 4: return "КУ";
    case 5: return "КУ ПРМ. СД";
    case 6: return "КУ ПРД. СД";
    case 9: return "КШ-ОУ ГРУПП.";
    case 11: return "ОУ-ОУ ГРУПП.";
    case 12: return "КУ ГРУПП.";
    case 13: return "КУ ГРУПП. СД";
    case 48: return "ТЕРМИНАЛЬНАЯ КОМАНДА";
    default: return "КОМБ. КОМАНДА";
  }
}

}  // namespace

std::string CommandWordTypeText(std::uint16_t format) { return CommandWordTypeName(format); }

std::string ModeCodeText(std::uint16_t w, bool commandForm, bool injected) {
  Line text;
  AppendModeCodeText(&text, w, commandForm, injected);
  return std::string(text.View());
}

bool ResultCompute::DescribeMessage(std::int32_t i, ResultIteration& builder, std::size_t j) {
  if (frame == nullptr) return false;
  // Only the codes the two forms share are told here (missing, broken gap, bad form): the
  // read-back the check judged serves.
  const ReadBack& back = ReadBackOf(i, 0);
  const zevl2::MessageDescription& s = back.status;
  const zevl2::MessageDescription& r = back.received;
  const zevl2::MessageDescription& x = back.reference;
  if (s.format == kTerminalCommandFormat) return false;
  // The entry at position j is the message's own when the caller walks the table.
  const bool atJ = j < messageTable.Size() && messageTable[j].number == i;
  const std::string& name = DisplayName(atJ ? messageTable[j].name : messageTable.NameById(i));
  Line line;
  line.Add("** № ");
  line.Decimal(static_cast<std::int32_t>(messageTotal + static_cast<std::int32_t>(j) + 1));
  line.Add(" (");
  line.Add(CommandWordTypeName(s.format));
  line.Add(") **   .");
  builder.AppendLine({line.View(), name, "."});
  const std::int32_t marks = atJ ? messageTable[j].injectedWords : messageTable.FlagsById(i);
  bool noReply = false;
  for (const std::uint8_t b : {zevl2::kWordCw1, zevl2::kWordCw2, zevl2::kWordSw1, zevl2::kWordData,
                               zevl2::kWordSw2}) {
    if ((s.presentWords & b) == 0) continue;
    const bool tx = (s.transmittedWords & b) != 0;
    const bool ex = (s.expectedWords & b) != 0;
    if (!tx && !ex) continue;
    line.Clear();
    line.Add(tx ? "к  ТМ (->)  " : "от ТМ (<-)  ");
    if (b != zevl2::kWordData) {
      const char* labels[] = {" КС1: ", " КС2: ", " ОС1: ", "", " ОС2: "};
      const int index = b == zevl2::kWordCw1 ? 0 : b == zevl2::kWordCw2 ? 1 : b == zevl2::kWordSw1 ? 2 : 4;
      line.Add(labels[index]);
      const std::uint16_t w = WordOf(tx ? x : r, b);
      const std::uint16_t code = StatusCodeOf(s, b);
      const bool command = b == zevl2::kWordCw1 || b == zevl2::kWordCw2;
      if (b == zevl2::kWordSw1 && code == kMissing) noReply = true;
      if (code == kMissing) {
        line.Add(" - отсутствует (ОО)");
      } else {
        line.Add(' ');
        line.Hex4(w);
        line.Add("  ");
        AppendModeCodeText(&line, w, command, (marks & b) != 0);
        if (!command && code == kBrokenGap) line.Add(" (нарушена пауза перед ОС)");
        line.Add(' ');
      }
      builder.AppendLine(line.View());
      continue;
    }
    unsigned n = s.dataCount > 32 ? 0 : s.dataCount;
    if (s.format & kModeCommandFormatBit) n = (x.commandWord1 & 31) > 15 ? 1 : 0;
    line.Add("СД-х: (");
    if (ex) line.Add("ожидалось ");
    line.Decimal(n);
    line.Add(" СД) : ");
    if (s.dataWords[0] == kMissing || noReply) {
      line.Add("получено 0 СД");
      builder.AppendLine(line.View());
      continue;
    }
    line.Add((marks & zevl2::kWordData) ? " - введена ошибка!" : " ");
    builder.AppendLine(line.View());
    line.Clear();
    for (unsigned k = 1; k <= n; ++k) {
      if (tx) {
        line.Hex4(x.dataWords[k - 1]);
        line.Add(' ');
      } else {
        line.Add(' ');
        line.Hex4(r.dataWords[k - 1]);
        line.Add(s.dataWords[k - 1] == kBadForm ? ":Ош" : " ");
      }
      if (k % 8 == 0) {
        builder.AppendLine(line.View());
        line.Clear();
      }
    }
    if (!line.Empty()) builder.AppendLine(line.View());
  }
  return true;
}

void ResultCompute::WriteMessageTexts(const std::string& header) {
  if (frame == nullptr || !protocolLog.IsOpen()) {
    protocolLog.WriteLine(header);
    return;
  }
  // Nothing runs the frame while its messages are described, and many share a name.
  const KeepReadBacks keep(this);
  ResultIteration builder;
  // A message takes a few lines, a long one a few more: the text grows once or not at all.
  constexpr std::size_t kBytesPerMessage = 256;
  builder.Reserve(0, header.size() + 1 + messageTable.Size() * kBytesPerMessage);
  builder.AppendLine(header);
  for (std::size_t j = 0; j < messageTable.Size(); ++j) {
    DescribeMessage(messageTable[j].number, builder, j);
  }
  builder.FlushText();
  builder.WriteTo(protocolLog);
}

}  // namespace devices
