#include "Cp1251.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <optional>

#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace kgui {

namespace {

// Windows-1251 has one byte per character: a table made once through the decoder converts as
// the decoder does, without opening a converter for every text (the event window converts
// thousands of rows a second). Null when no decoder knows the code page.
const std::array<char16_t, 256>* DecodingTable() {
  static const std::optional<std::array<char16_t, 256>> table =
      []() -> std::optional<std::array<char16_t, 256>> {
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) return std::nullopt;
    std::array<char16_t, 256> codes{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      // Decoders keep state between calls, so each byte gets its own.
      QStringDecoder one("windows-1251");
      const QString decoded = one(QByteArrayView(&byte, 1));
      if (decoded.size() != 1) return std::nullopt;
      codes[static_cast<std::size_t>(b)] = decoded.at(0).unicode();
    }
    return codes;
  }();
  return table ? &*table : nullptr;
}

}  // namespace

QString ToQt(std::string_view cp1251) {
  // What the code page lacks of a name the system gave is kept in its own bytes.
  if (cp1251.find(platform::kSystemByte) != std::string_view::npos) {
    const std::string utf8 = platform::Cp1251ToSystem(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  }
  if (const std::array<char16_t, 256>* table = DecodingTable()) {
    QString text(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : cp1251) *out++ = QChar((*table)[static_cast<unsigned char>(c)]);
    return text;
  }
  QStringDecoder decoder("windows-1251");
  if (!decoder.isValid()) {
    // A Qt built without ICU knows no code pages; the platform's table still does.
    const std::string utf8 = platform::Cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  }
  return decoder(QByteArrayView(cp1251.data(), static_cast<qsizetype>(cp1251.size())));
}

std::string FromQt(const QString& text) {
  QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
  if (!encoder.isValid()) {
    const QByteArray utf8 = text.toUtf8();
    return platform::Utf8ToCp1251(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  const QByteArray bytes = encoder(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string PathFromQt(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  return platform::ProgramPath(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace kgui
