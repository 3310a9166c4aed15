#include "RecordDump.h"

#include "kplatform/Text.h"

namespace quillor::dump {

std::string Quoted(const std::string& cp1251) {
  const std::string utf8 = platform::Cp1251ToUtf8(cp1251);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += platform::Format("\\x%02X", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string Line(std::size_t index, const kshared::CommandRecord& record) {
  const kshared::CommandWord word = record.Word();
  const char* destination = kshared::DestinationName(word.Destination());
  const std::string where =
      destination ? destination : platform::Format("0x%03X", word.Destination());

  std::string line = platform::Format("#%04zu tag=", index) + Quoted(record.tag);
  line += platform::Format(" cmd=0x%08X [%u i%u %s] words=%u {", word.Raw(), word.Number(),
                           word.Instance(), where.c_str(), record.buff.Count());
  for (int i = 0; i < record.buff.Count(); ++i) {
    line += platform::Format(i == 0 ? "%04X" : " %04X", record.buff.Peek(i));
  }
  line += "} name=" + Quoted(record.name);
  line += " dop_name=" + Quoted(record.dop_name);
  line += " text3=" + Quoted(record.text3);
  line += platform::Format(" int=%d float=%.9g long=%u", record.VALUE.Int,
                           static_cast<double>(record.VALUE.Float),
                           static_cast<unsigned>(record.VALUE.Long));
  return line;
}

std::string Lines(const std::deque<kshared::CommandRecord>& records) {
  std::string out;
  for (std::size_t i = 0; i < records.size(); ++i) out += Line(i, records[i]) + "\n";
  return out;
}

}  // namespace quillor::dump
