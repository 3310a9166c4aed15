// The description of each message of a checked frame: its number, kind and name, then a line
// per command word, status word and block of data words with the direction, value and reading.
#include "MessageTexts.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "ResultCompute.h"
#include "WordDigits.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"
#include "zevl2/Frames.h"

namespace devices {

namespace {

namespace fmt = kshared::message_format;

struct ModeCode {
  std::string_view name;  // empty: a reserved code
  char direction;         // 'T' only with the transmit bit, 'R' only without it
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
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {"Передать векторное слово", 'T'},
    {"Синхронизация (с СД) ", 'R'},
    {"Передать последнюю команду ", 'T'},
    {"Передать слово ВСК ОУ ", 'T'},
    {"Блокировать i-й передатчик ", 'R'},
    {"Разблокировать i-й передатчик", 'R'},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
};

constexpr std::string_view kStatusFlagNames[11] = {
    "НОУ", "ПУИ", "НА", "АЗ", "ПГК", "Резерв", "Резерв", "Резерв", "ЗО", "Передать ОС", "ОшС",
};

std::string_view ModeCommandName(int code, int transmit) {
  const ModeCode& m = kModeCodes[code & 31];
  if (m.name.empty()) return "Резерв";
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

// The lines of a description, composed in place and handed to the builder in one piece. Every
// piece of a line but the message's name on the heading is a word, a number or a fixed name,
// so a line is short and bounded and needs no allocation: a longer one would be cut, never
// overrun. A frame's description is most of the protocol log, one or two hundred thousand
// words: the common pieces are written with one bound check each.
class Lines {
 public:
  // to: the builder that takes the lines; none for a single line read with View.
  explicit Lines(ResultIteration* to = nullptr) : to_(to) {}
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // A new line, with room for kLineRoom characters and its end.
  void Begin() {
    if (to_ != nullptr && kCapacity - size_ < kLineRoom + 1) Flush();
    lineStart_ = size_;
    // Without a builder to hand lines to, a line finds only the room left (and its end's place).
    limit_ = std::min(size_ + kLineRoom, kCapacity - 1);
  }
  void End() {
    data_[size_++] = '\n';
    limit_ = size_;  // nothing more until the next line begins
  }
  // The end of a heading: the message's name whole, then ".".
  void EndHeading(std::string_view name) {
    if (name.size() + 2 <= kCapacity - size_) {
      std::memcpy(data_ + size_, name.data(), name.size());
      size_ += name.size();
      data_[size_++] = '.';
      End();
      return;
    }
    to_->AppendLine({View(), name, "."});
    size_ = lineStart_ = limit_ = 0;
  }
  // Hands the lines to the builder.
  void Flush() {
    if (size_ != 0) to_->AppendLines(View());
    size_ = lineStart_ = limit_ = 0;
  }

  void Add(std::string_view piece) {
    const std::size_t n = std::min(piece.size(), limit_ - size_);
    std::memcpy(data_ + size_, piece.data(), n);
    size_ += n;
  }
  // A literal: its length is known here, and the copy is a few moves.
  template <std::size_t N>
  void Add(const char (&literal)[N]) {
    constexpr std::size_t n = N - 1;
    if (limit_ - size_ < n) return Add(std::string_view(literal, n));
    std::memcpy(data_ + size_, literal, n);
    size_ += n;
  }
  void Add(char c) {
    if (size_ < limit_) data_[size_++] = c;
  }
  // "%4.4X" of a word.
  void Hex4(std::uint16_t w) {
    if (limit_ - size_ < 4) return;
    PutHex4(data_ + size_, w);
    size_ += 4;
  }
  // A row of at most eight data words: a word the tester sent is "XXXX ", one it received
  // " XXXX ", or " XXXX:Ош" when its form was bad. The room of the whole row is found once and
  // the words written through a local cursor (a store through char may alias every member, so
  // a member cursor is read again after each). Where the room lacks, piece by piece, cut where
  // the line's room ends.
  void SentWords(const std::uint16_t* words, unsigned count) {
    if (limit_ - size_ < 5 * std::size_t{count}) {
      for (unsigned k = 0; k < count; ++k) {
        Hex4(words[k]);
        Add(' ');
      }
      return;
    }
    char* to = data_ + size_;
    for (unsigned k = 0; k < count; ++k, to += 5) {
      PutHex4(to, words[k]);
      to[4] = ' ';
    }
    size_ = static_cast<std::size_t>(to - data_);
  }
  // codes: each word's judgement; a bad form is marked.
  void ReceivedWords(const std::uint16_t* words, const std::uint16_t* codes, unsigned count,
                     std::uint16_t badForm) {
    constexpr char kBad[] = ":Ош";
    if (limit_ - size_ < 8 * std::size_t{count}) {
      for (unsigned k = 0; k < count; ++k) {
        Add(' ');
        Hex4(words[k]);
        codes[k] == badForm ? Add(kBad) : Add(' ');
      }
      return;
    }
    char* to = data_ + size_;
    for (unsigned k = 0; k < count; ++k) {
      to[0] = ' ';
      PutHex4(to + 1, words[k]);
      if (codes[k] == badForm) {
        std::memcpy(to + 5, kBad, 3);
        to += 8;
      } else {
        to[5] = ' ';
        to += 6;
      }
    }
    size_ = static_cast<std::size_t>(to - data_);
  }
  // "%d": a failing long frame describes every message, and formatting dominated the report.
  // Most numbers are a word's field, below 100; the others a message's number.
  void Decimal(long long v) {
    if (v >= 0 && v < 100) {
      const char* pair = kDecimalPairs.digits[v];
      if (v >= 10) return Add(std::string_view(pair, 2));
      return Add(pair[1]);
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    Add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  bool LineEmpty() const { return size_ == lineStart_; }
  std::string_view View() const { return {data_, size_}; }

 private:
  static constexpr std::size_t kLineRoom = 256;
  // A message's lines at once, most often: a long answer takes a dozen lines of 50 to 150.
  static constexpr std::size_t kCapacity = 4096;
  ResultIteration* to_;
  char data_[kCapacity];
  std::size_t size_ = 0;
  std::size_t lineStart_ = 0;
  std::size_t limit_ = 0;  // the end of the current line's room, its end's place aside
};

void AppendModeCodeText(Lines* text, std::uint16_t w, bool commandForm, bool injected) {
  // The fields in parentheses are put together here first, a few characters at most.
  char fields[16];
  char* at = fields;
  *at++ = ' ';
  *at++ = '(';
  at = PutField(at, kshared::bus::AddressOf(w));
  *at++ = '-';
  if (commandForm) {
    const int transmit = kshared::bus::TransmitBit(w) ? 1 : 0;
    const bool modeCode = kshared::bus::IsModeCommand(w);
    const int d = modeCode ? kshared::bus::ModeCodeOf(w) : kshared::bus::CountOf(w);
    *at++ = static_cast<char>('0' + transmit);
    *at++ = '-';
    at = PutField(at, kshared::bus::SubaddressOf(w));
    *at++ = '-';
    at = PutField(at, d);
    *at++ = ')';
    *at++ = ' ';
    text->Add(std::string_view(fields, static_cast<std::size_t>(at - fields)));
    if (modeCode) {
      text->Add("КУ: ");
      text->Add(ModeCommandName(d, transmit));
    }
  } else {
    const int v = kshared::bus::StatusFlagsOf(w);
    at = PutStatusFlags(at, v);
    *at++ = ')';
    *at++ = ' ';
    text->Add(std::string_view(fields, static_cast<std::size_t>(at - fields)));
    if ((v & ~(kshared::bus::kStatusBusy | kshared::bus::kStatusServiceRequest)) == 0) {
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

std::string_view CommandWordTypeName(std::uint16_t format) {
  switch (format) {
    case fmt::kBcToRt: return "КШ-ОУ";
    case fmt::kRtToBc: return "ОУ-КШ";
    case fmt::kRtToRt: return "ОУ-ОУ";
    case fmt::kModeCode: return "КУ";
    case fmt::kModeCodeDataIn: return "КУ ПРМ. СД";
    case fmt::kModeCodeDataOut: return "КУ ПРД. СД";
    case fmt::kBroadcastBcToRt: return "КШ-ОУ ГРУПП.";
    case fmt::kBroadcastRtToRt: return "ОУ-ОУ ГРУПП.";
    case fmt::kBroadcastModeCode: return "КУ ГРУПП.";
    case fmt::kBroadcastModeCodeData: return "КУ ГРУПП. СД";
    case fmt::kTerminalCommand: return "ТЕРМИНАЛЬНАЯ КОМАНДА";
    default: return "КОМБ. КОМАНДА";
  }
}

}  // namespace

std::string CommandWordTypeText(std::uint16_t format) {
  return std::string(CommandWordTypeName(format));
}

std::string ModeCodeText(std::uint16_t w, bool commandForm, bool injected) {
  Lines text;
  text.Begin();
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
  if (s.format == fmt::kTerminalCommand) return false;
  // The entry at position j is the message's own when the caller walks the table.
  const bool atJ = j < messageTable.Size() && messageTable[j].number == i;
  const std::string& name = DisplayName(atJ ? messageTable[j].name : messageTable.NameById(i));
  Lines line(&builder);
  line.Begin();
  line.Add("** № ");
  line.Decimal(static_cast<std::int32_t>(messageTotal + static_cast<std::int32_t>(j) + 1));
  line.Add(" (");
  line.Add(CommandWordTypeName(s.format));
  line.Add(") **   .");
  line.EndHeading(name);
  const std::int32_t marks = atJ ? messageTable[j].injectedWords : messageTable.FlagsById(i);
  bool noReply = false;
  for (const std::uint8_t b :
       {zevl2::kWordCw1, zevl2::kWordCw2, zevl2::kWordSw1, zevl2::kWordData, zevl2::kWordSw2}) {
    if ((s.presentWords & b) == 0) continue;
    const bool tx = (s.transmittedWords & b) != 0;
    const bool ex = (s.expectedWords & b) != 0;
    if (!tx && !ex) continue;
    line.Begin();
    if (tx) {
      line.Add("к  ТМ (->)  ");
    } else {
      line.Add("от ТМ (<-)  ");
    }
    if (b != zevl2::kWordData) {
      switch (b) {
        case zevl2::kWordCw1: line.Add(" КС1: "); break;
        case zevl2::kWordCw2: line.Add(" КС2: "); break;
        case zevl2::kWordSw1: line.Add(" ОС1: "); break;
        default: line.Add(" ОС2: "); break;
      }
      const std::uint16_t w = WordOf(tx ? x : r, b);
      const std::uint16_t code = StatusCodeOf(s, b);
      const bool command = b == zevl2::kWordCw1 || b == zevl2::kWordCw2;
      if (b == zevl2::kWordSw1 && code == zevl2::kCodeMissing) noReply = true;
      if (code == zevl2::kCodeMissing) {
        line.Add(" - отсутствует (ОО)");
      } else {
        line.Add(' ');
        line.Hex4(w);
        line.Add("  ");
        AppendModeCodeText(&line, w, command, (marks & b) != 0);
        if (!command && code == zevl2::kCodeBrokenGap) line.Add(" (нарушена пауза перед ОС)");
        line.Add(' ');
      }
      line.End();
      continue;
    }
    unsigned n = s.dataCount > kshared::bus::kMaxDataWords ? 0 : s.dataCount;
    if (s.format & fmt::kModeCodeBit) n = (x.commandWord1 & 31) > 15 ? 1 : 0;
    line.Add("СД-х: (");
    if (ex) line.Add("ожидалось ");
    line.Decimal(n);
    line.Add(" СД) : ");
    if (s.dataWords[0] == zevl2::kCodeMissing || noReply) {
      line.Add("получено 0 СД");
      line.End();
      continue;
    }
    if (marks & zevl2::kWordData) {
      line.Add(" - введена ошибка!");
    } else {
      line.Add(' ');
    }
    line.End();
    line.Begin();
    constexpr unsigned kWordsPerLine = 8;
    for (unsigned k = 0; k < n; k += kWordsPerLine) {
      const unsigned row = std::min(kWordsPerLine, n - k);
      if (tx) {
        line.SentWords(&x.dataWords[k], row);
      } else {
        line.ReceivedWords(&r.dataWords[k], &s.dataWords[k], row, zevl2::kCodeBadForm);
      }
      if (row == kWordsPerLine) {
        line.End();
        line.Begin();
      }
    }
    if (!line.LineEmpty()) line.End();
  }
  line.Flush();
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
  // The room of the frame described before serves again: a message takes a few lines, a long
  // one a few more, so the text grows seldom and only for a longer frame.
  builder.AdoptRoom(std::move(describedRoom_));
  constexpr std::size_t kBytesPerMessage = 256;
  builder.Reserve(0, header.size() + 1 + messageTable.Size() * kBytesPerMessage);
  builder.AppendLine(header);
  for (std::size_t j = 0; j < messageTable.Size(); ++j) {
    DescribeMessage(messageTable[j].number, builder, j);
  }
  builder.FlushText();
  builder.WriteTo(protocolLog);
  describedRoom_ = builder.TakeReport();
}

}  // namespace devices
