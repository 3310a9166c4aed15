// Qt's own texts in Russian: standard buttons, file dialog commands and the date picker's
// month names, while the translation is installed and not after.
#include "QtTranslation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

struct Texts {
  QString yes, no, cancel, open, january;
};

Texts Shown() {
  QMessageBox box;
  QCalendarWidget calendar;
  return {box.addButton(QMessageBox::Yes)->text(), box.addButton(QMessageBox::No)->text(),
          box.addButton(QMessageBox::Cancel)->text(),
          QCoreApplication::translate("QFileDialog", "&Open"),
          calendar.locale().standaloneMonthName(1)};
}

TEST(QtTranslationTest, StandardButtonsDialogsAndDatePickerReadRussian) {
  const QLocale before;
  std::string error;
  QTranslator* translator = kgui::InstallRussianTranslation(*qApp, &error);
  ASSERT_NE(translator, nullptr) << error;
  EXPECT_TRUE(error.empty());
  const Texts russian = Shown();
  EXPECT_EQ(russian.yes, QStringLiteral(u"&Да"));
  EXPECT_EQ(russian.no, QStringLiteral(u"&Нет"));
  EXPECT_EQ(russian.cancel, QStringLiteral(u"Отмена"));
  EXPECT_EQ(russian.open, QStringLiteral(u"&Открыть"));
  EXPECT_EQ(russian.january, QStringLiteral(u"январь"));

  // Without the translator Qt speaks English again: the texts above came from it.
  QCoreApplication::removeTranslator(translator);
  delete translator;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const Texts english = Shown();
  EXPECT_EQ(english.yes, QStringLiteral("&Yes"));
  EXPECT_EQ(english.open, QStringLiteral("&Open"));
  EXPECT_EQ(english.january, QStringLiteral("January"));
  QLocale::setDefault(before);
}

}  // namespace
