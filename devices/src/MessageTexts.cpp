// The description of each message of a checked frame: its number, kind and name, then a line
// per command word, status word and block of data words with the direction, value and reading.
#include "MessageTexts.h"

#include <charconv>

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

std::string ModeCommandName(int code, int transmit) {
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

// "%4.4X" of a word, without the cost of formatting each of a long frame's data words.
void AppendHex(std::string* text, std::uint16_t w) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char digits[4] = {kDigits[w >> 12], kDigits[(w >> 8) & 0xF], kDigits[(w >> 4) & 0xF],
                          kDigits[w & 0xF]};
  text->append(digits, 4);
}

// "%3.3X" of the eleven flag bits of a status word.
void AppendHex3(std::string* text, std::uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char digits[3] = {kDigits[(v >> 8) & 0xF], kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
  text->append(digits, 3);
}

// "%d": a failing long frame describes every message, and formatting dominated the report.
void AppendDecimal(std::string* text, long long v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  text->append(digits, end);
}

void AppendModeCodeText(std::string* text, std::uint16_t w, bool commandForm, bool injected) {
  const int address = kshared::bus::AddressOf(w);
  if (commandForm) {
    const int transmit = kshared::bus::TransmitBit(w) ? 1 : 0;
    const int subaddress = kshared::bus::SubaddressOf(w);
    const bool modeCode = kshared::bus::IsModeCommand(w);
    const int d = modeCode ? kshared::bus::ModeCodeOf(w) : kshared::bus::CountOf(w);
    *text += " (";
    AppendDecimal(text, address);
    *text += '-';
    AppendDecimal(text, transmit);
    *text += '-';
    AppendDecimal(text, subaddress);
    *text += '-';
    AppendDecimal(text, d);
    *text += ") ";
    if (modeCode) {
      *text += "КУ: ";
      *text += ModeCommandName(d, transmit);
    }
  } else {
    const int v = kshared::bus::StatusFlagsOf(w);
    *text += " (";
    AppendDecimal(text, address);
    *text += '-';
    AppendHex3(text, static_cast<std::uint16_t>(v));
    *text += ") ";
    if ((v & ~0x108) == 0) {
      *text += "НС";  // nothing but busy and service request: a normal status
    } else {
      bool named = false;
      for (int bit = 0; bit < 11; ++bit) {
        if ((v & (1 << bit)) == 0) continue;
        if (named) *text += ", ";
        *text += kStatusFlagNames[bit];
        named = true;
      }
    }
    *text += '.';
  }
  if (injected) *text += " - введена ошибка!";
}

}  // namespace

std::string CommandWordTypeText(std::uint16_t format) {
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

std::string ModeCodeText(std::uint16_t w, bool commandForm, bool injected) {
  std::string text;
  AppendModeCodeText(&text, w, commandForm, injected);
  return text;
}

bool ResultCompute::DescribeMessage(std::int32_t i, ResultIteration& builder, std::size_t j) {
  if (frame == nullptr) return false;
  zevl2::MessageDescription s{}, r{}, x{};
  ReadMessageResult(i, s, r, x, 1);
  if (s.format == kTerminalCommandFormat) return false;
  // The entry at position j is the message's own when the caller walks the table.
  const bool atJ = j < messageTable.Size() && messageTable[j].number == i;
  const std::string& name = DisplayName(atJ ? messageTable[j].name : messageTable.NameById(i));
  std::string line;
  line.reserve(160);  // the longest line of a status or data block, so that it grows once
  line = "** № ";
  AppendDecimal(&line, static_cast<std::int32_t>(messageTotal + static_cast<std::int32_t>(j) + 1));
  line += " (";
  line += CommandWordTypeText(s.format);
  line += ") **   .";
  line += name;
  line += '.';
  builder.AppendLine(line);
  const std::int32_t marks = atJ ? messageTable[j].injectedWords : messageTable.FlagsById(i);
  bool noReply = false;
  for (const std::uint8_t b : {zevl2::kWordCw1, zevl2::kWordCw2, zevl2::kWordSw1, zevl2::kWordData,
                               zevl2::kWordSw2}) {
    if ((s.presentWords & b) == 0) continue;
    const bool tx = (s.transmittedWords & b) != 0;
    const bool ex = (s.expectedWords & b) != 0;
    if (!tx && !ex) continue;
    const char* direction = tx ? "к  ТМ (->)  " : "от ТМ (<-)  ";
    line = direction;
    if (b != zevl2::kWordData) {
      const char* labels[] = {" КС1: ", " КС2: ", " ОС1: ", "", " ОС2: "};
      const int index = b == zevl2::kWordCw1 ? 0 : b == zevl2::kWordCw2 ? 1 : b == zevl2::kWordSw1 ? 2 : 4;
      line += labels[index];
      const std::uint16_t w = WordOf(tx ? x : r, b);
      const std::uint16_t code = StatusCodeOf(s, b);
      const bool command = b == zevl2::kWordCw1 || b == zevl2::kWordCw2;
      if (b == zevl2::kWordSw1 && code == kMissing) noReply = true;
      if (code == kMissing) {
        line += " - отсутствует (ОО)";
      } else {
        line += ' ';
        AppendHex(&line, w);
        line += "  ";
        AppendModeCodeText(&line, w, command, (marks & b) != 0);
        if (!command && code == kBrokenGap) line += " (нарушена пауза перед ОС)";
        line += ' ';
      }
      builder.AppendLine(line);
      continue;
    }
    unsigned n = s.dataCount > 32 ? 0 : s.dataCount;
    if (s.format & kModeCommandFormatBit) n = (x.commandWord1 & 31) > 15 ? 1 : 0;
    line += "СД-х: (";
    if (ex) line += "ожидалось ";
    AppendDecimal(&line, n);
    line += " СД) : ";
    if (s.dataWords[0] == kMissing || noReply) {
      line += "получено 0 СД";
      builder.AppendLine(line);
      continue;
    }
    line += (marks & zevl2::kWordData) ? " - введена ошибка!" : " ";
    builder.AppendLine(line);
    line.clear();
    for (unsigned k = 1; k <= n; ++k) {
      if (tx) {
        AppendHex(&line, x.dataWords[k - 1]);
        line += ' ';
      } else {
        line += ' ';
        AppendHex(&line, r.dataWords[k - 1]);
        line += s.dataWords[k - 1] == kBadForm ? ":Ош" : " ";
      }
      if (k % 8 == 0) {
        builder.AppendLine(line);
        line.clear();
      }
    }
    if (!line.empty()) builder.AppendLine(line);
  }
  return true;
}

void ResultCompute::WriteMessageTexts() {
  if (frame == nullptr || !protocolLog.IsOpen()) return;
  // Nothing runs the frame while its messages are described, and many share a name.
  const KeepReadBacks keep(this);
  ResultIteration builder;
  for (std::size_t j = 0; j < messageTable.Size(); ++j) {
    DescribeMessage(messageTable[j].number, builder, j);
  }
  builder.FlushText();
  builder.WriteTo(protocolLog);
}

}  // namespace devices
