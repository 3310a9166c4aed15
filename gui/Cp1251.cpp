#include "Cp1251.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include "kplatform/Text.h"

namespace kgui {

QString ToQt(std::string_view cp1251) {
  // Decoders keep state between calls, so each conversion gets its own.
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
    return platform::Utf8ToCp1251(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  const QByteArray bytes = encoder(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kgui
