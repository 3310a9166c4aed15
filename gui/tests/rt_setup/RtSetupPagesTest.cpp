// The pages and small dialogs of the terminal setup on their own: the data words' fills and
// refusals, the unit description, the command-word grids with their two dialogs, and the
// mode-code page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <cstdlib>
#include <functional>
#include <vector>

#include "CDialCW.h"
#include "Controls.h"
#include "Cp1251.h"
#include "DataSet.h"
#include "DialParamRT.h"
#include "GlobalSA.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "PageVL.h"
#include "QtMessagePresenter.h"
#include "SelectSA.h"
#include "kengine/Configuration.h"

namespace {

namespace names = kgui::names;

using kgui::ToQt;

// Drives the setup pages and dialogs as a user would, finding controls by numeric id and checking
// texts, flags and stored results. The fixture hooks modal dialogs so that none waits for input:
// message boxes are noted and answered, and other dialogs go to the handler a test has set. That
// handler must be in place before the click or ExecModal call that opens the dialog. Pages hold
// edits of their own, and several tests check that these reach the result words or the
// configuration only on OK or Apply.
template <typename T>
T* Control(const QWidget& parent, int id) {
  return kgui::testing::Find<T>(parent, id);
}

// The click is handled before this returns, including any dialog it opens through the hook, so
// checks may follow at once.
void Click(const QWidget& parent, int id) { Control<QPushButton>(parent, id)->click(); }

// Notes every message box and answers it; hands other dialogs to `onDialog`.
class PagesTest : public testing::Test {
 protected:
  void SetUp() override {
    kgui::InstallQtMessagePresenter();
    // The hook captures the fixture by pointer, so TearDown has to remove it before the fixture is
    // destroyed.
    kgui::SetModalHook([this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        // Answers with the first button and returns early, so message boxes are not counted in
        // dialogs_ and never reach onDialog_.
        return box->buttons().front()->click();
      }
      ++dialogs_;
      // The handler has to close the dialog itself, usually by clicking OK or Cancel. Without a
      // handler the dialog is rejected.
      if (onDialog_) return onDialog_(dialog);
      dialog->reject();
    });
  }
  void TearDown() override {
    kgui::SetModalHook(nullptr);
    kgui::RemoveQtMessagePresenter();
  }

  // One entry per message box in order of appearance, as "title | text".
  QStringList boxes_;
  int dialogs_ = 0;
  // Stays set until a test replaces it. Handlers that capture a test's local dialog by reference
  // may only run while that dialog exists.
  std::function<void(QDialog*)> onDialog_;
};

// Cells are numbered from 1, while the result words are indexed from 0: cell 17 is result[16].
QString Cell(const DataSet& data, int cell) {
  return Control<QLineEdit>(data, DataSet::CellId(cell))->text();
}

TEST(DataSetWords, HexTextsOfOneToFourDigitsOnly) {
  struct Case {
    const char* text;
    bool valid;
    unsigned value;
  };
  const Case cases[] = {{"0", true, 0},     {"ffff", true, 0xFFFF}, {"A1b", true, 0xA1B},
                        {"", false, 0},     {"10000", false, 0},    {"0x1", false, 0},
                        {"-1", false, 0},   {" 1", false, 0},       {"12G", false, 0},
                        {"FFFF ", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker that no case parses to, so the last check shows that a refused text leaves the
    // output untouched.
    std::uint16_t value = 0x5A5A;
    EXPECT_EQ(DataSet::ParseHex(c.text, &value), c.valid);
    EXPECT_EQ(value, c.valid ? c.value : 0x5A5A);
  }
}

// Button 1063 adds the step from cell to cell, 1018 subtracts it and 1064 repeats the start. Cell
// 32 lies 31 steps after the first: FFFF + 1F = 1001E, which keeps its low sixteen bits as 001E,
// and 0 - 1F gives FFE1. The step is hexadecimal too, so 10 + 1F * 100 = 1F10.
TEST_F(PagesTest, DataSetFillsWrapAroundSixteenBits) {
  struct Case {
    const char* start;
    const char* step;
    int button;
    const char* first[3];
    const char* last;
  };
  const Case cases[] = {{"FFFF", "1", 1063, {"FFFF", "0000", "0001"}, "001E"},
                        {"0", "1", 1018, {"0000", "FFFF", "FFFE"}, "FFE1"},
                        {"10", "100", 1063, {"0010", "0110", "0210"}, "1F10"},
                        {"abcd", "zz", 1064, {"ABCD", "ABCD", "ABCD"}, "ABCD"}};  // step unread
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    DataSet data;
    Control<QLineEdit>(data, names::data_set::kStart)->setText(QString::fromLatin1(c.start));
    Control<QLineEdit>(data, names::data_set::kStep)->setText(QString::fromLatin1(c.step));
    Click(data, c.button);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Cell(data, i + 1), QString::fromLatin1(c.first[i]));
    EXPECT_EQ(Cell(data, 32), QString::fromLatin1(c.last));
  }
  EXPECT_TRUE(boxes_.isEmpty());

  // Random words: the start seeds the C generator, so the same start repeats them.
  DataSet data;
  Control<QLineEdit>(data, names::data_set::kStart)->setText(QStringLiteral("1F"));
  Click(data, names::data_set::kRandom);
  // Seeded again only after the click has drawn its numbers, with the start read as hexadecimal.
  // The loop then replays the sequence, which holds only if the dialog draws exactly one number
  // per cell, in cell order.
  std::srand(0x1F);
  for (int cell = 1; cell <= 32; ++cell)
    EXPECT_EQ(Cell(data, cell),
              QStringLiteral("%1").arg(std::rand() & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper());
}

// A fill is refused before any cell changes, and the message names the field at fault. OK checks
// the cells in order and reports one bad cell at a time.
TEST_F(PagesTest, DataSetRefusesBadTextsNamingTheField) {
  struct Case {
    const char* start;
    const char* step;
    int button;
    const char* message;
  };
  // Each row has just one bad field, so exactly one message is expected.
  const Case cases[] = {{"G", "1", 1063, "Неверное значение в начальном значении"},
                        {"12345", "1", 1018, "Неверное значение в начальном значении"},
                        {"-1", "1", 1064, "Неверное значение в начальном значении"},
                        {"", "1", 1019, "Неверное значение в начальном значении"},
                        {"1", "", 1063, "Неверное значение в шаге"},
                        {"1", "0x2", 1018, "Неверное значение в шаге"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "/" + c.step);
    // The fixture lives through all the cases, so messages of the previous one must be dropped
    // first.
    boxes_.clear();
    DataSet data;
    // A marker in a cell that a successful fill would overwrite.
    Control<QLineEdit>(data, DataSet::CellId(5))->setText(QStringLiteral("BEEF"));
    Control<QLineEdit>(data, names::data_set::kStart)->setText(QString::fromLatin1(c.start));
    Control<QLineEdit>(data, names::data_set::kStep)->setText(QString::fromLatin1(c.step));
    Click(data, c.button);
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_.front(), ToQt(std::string("Ошибка | ") + c.message));
    EXPECT_EQ(Cell(data, 5), QStringLiteral("BEEF"));  // the words stay as they were
  }

  // OK stops at the first bad cell and keeps the dialog and the result words.
  boxes_.clear();
  DataSet data;
  // Filled after construction but before the dialog opens. Word 0 is not edited and must still
  // hold this value after OK.
  data.result.fill(0x1111);
  onDialog_ = [&](QDialog*) {
    Control<QLineEdit>(data, DataSet::CellId(17))->clear();
    Control<QLineEdit>(data, DataSet::CellId(20))->setText(QStringLiteral("XYZ"));
    // Cells 17 and 20 are both bad, but only 17 is reported. Once it is corrected the second OK
    // reports 20, and the third closes the dialog, hence two messages for three clicks.
    Click(data, names::kOk);
    EXPECT_TRUE(data.isVisible());
    Control<QLineEdit>(data, DataSet::CellId(17))->setText(QStringLiteral("17"));
    Click(data, names::kOk);
    Control<QLineEdit>(data, DataSet::CellId(20))->setText(QStringLiteral("20"));
    Click(data, names::kOk);
  };
  EXPECT_EQ(kgui::ExecModal(data), QDialog::Accepted);
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_EQ(boxes_[0], ToQt("Ошибка | Неверное значение в 17 ячейке"));
  EXPECT_EQ(boxes_[1], ToQt("Ошибка | Неверное значение в 20 ячейке"));
  EXPECT_EQ(data.result[0], 0x1111);
  // The text "17" is read as hexadecimal, giving 0x17 and not decimal 17.
  EXPECT_EQ(data.result[16], 0x17);
  EXPECT_EQ(data.result[19], 0x20);

  // Cancel leaves the result words.
  DataSet cancelled;
  cancelled.result.fill(0x2222);
  onDialog_ = [&](QDialog*) {
    // A valid word, so it is Cancel and not a refusal that keeps it out of the result.
    Control<QLineEdit>(cancelled, DataSet::CellId(1))->setText(QStringLiteral("0"));
    Click(cancelled, names::kCancel);
  };
  EXPECT_EQ(kgui::ExecModal(cancelled), QDialog::Rejected);
  EXPECT_EQ(cancelled.result[0], 0x2222);
}

TEST_F(PagesTest, UnitDescriptionKeepsThePeopleSortedAndIgnoresEmptyAddsAndDeletes) {
  DialParamRT params;
  // Given out of order on purpose; the dialog has to sort them.
  params.personnel = {"Сидоров С.С.", "Борисов Б.Б."};
  params.name = "Изделие";
  onDialog_ = [&](QDialog*) {
    auto* list = Control<QListWidget>(params, names::dut_params::kPeople);
    EXPECT_EQ(Control<QLineEdit>(params, names::dut_params::kName)->text(), ToQt("Изделие"));
    Click(params, names::dut_params::kAddPerson);     // empty person: nothing added
    Click(params, names::dut_params::kRemovePerson);  // nothing selected: nothing deleted
    EXPECT_EQ(list->count(), 2);
    Control<QLineEdit>(params, names::dut_params::kPerson)->setText(ToQt("Александров А.А."));
    Click(params, names::dut_params::kAddPerson);
    // Adding keeps the text in the edit field.
    EXPECT_EQ(Control<QLineEdit>(params, names::dut_params::kPerson)->text(),
              ToQt("Александров А.А."));
    // The list has three entries by now, and row 2 is this one only if the new entry was sorted in
    // at the front.
    list->setCurrentRow(2);  // Сидоров
    Click(params, names::dut_params::kRemovePerson);
    Control<QLineEdit>(params, names::dut_params::kTransceiver)->setText(ToQt("ППУ-1"));
    Click(params, names::kOk);
  };
  ASSERT_EQ(kgui::ExecModal(params), QDialog::Accepted);
  EXPECT_EQ(params.personnel, (std::vector<std::string>{"Александров А.А.", "Борисов Б.Б."}));
  EXPECT_EQ(params.transceiver, "ППУ-1");
  EXPECT_EQ(params.name, "Изделие");
}

// A grid row is the subaddress minus 1 and a column is the word count itself, so item(3, 32) shows
// subaddress 4 with word count 32. Word count 0 is stored as 32.
TEST_F(PagesTest, AllSubaddressesShowsEachRowsStateAndSetsOrClearsWholeRows) {
  PageVL page;
  for (int wc = 1; wc <= 32; ++wc) page.SetPermitted(1, wc, true);  // all
  page.SetPermitted(3, 7, true);                                    // a mix
  page.SetPermitted(4, 0, true);                                    // word count 32
  EXPECT_TRUE(page.GetPermitted(4, 32));
  EXPECT_EQ(page.List()->item(3, 32)->text(), ToQt("Д"));
  EXPECT_EQ(page.List()->item(3, 31)->text(), QStringLiteral("-"));
  // Neither pair was set; a subaddress of 31 or a word count of 33 has to answer false.
  EXPECT_FALSE(page.GetPermitted(31, 1));
  EXPECT_FALSE(page.GetPermitted(1, 33));

  // OK without changes keeps every row.
  onDialog_ = [](QDialog* dialog) {
    // A row's box is checked when all 32 word counts are permitted, unchecked when none is, and
    // partially checked for a mix.
    EXPECT_EQ(Control<QCheckBox>(*dialog, GlobalSA::BoxId(1))->checkState(), Qt::Checked);
    EXPECT_EQ(Control<QCheckBox>(*dialog, GlobalSA::BoxId(2))->checkState(), Qt::Unchecked);
    EXPECT_EQ(Control<QCheckBox>(*dialog, GlobalSA::BoxId(3))->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Control<QCheckBox>(*dialog, GlobalSA::BoxId(30))->checkState(), Qt::Unchecked);
    Click(*dialog, names::kOk);
  };
  Click(page, names::subaddresses::kAllSubaddresses);
  EXPECT_TRUE(page.GetPermitted(1, 16));
  // The partial state has to mean "leave alone". Taken as checked it would permit 8, taken as
  // unchecked it would clear 7.
  EXPECT_TRUE(page.GetPermitted(3, 7));
  EXPECT_FALSE(page.GetPermitted(3, 8));

  // Row 1 cleared, row 2 set, row 3 left as it is.
  onDialog_ = [](QDialog* dialog) {
    Control<QCheckBox>(*dialog, GlobalSA::BoxId(1))->setCheckState(Qt::Unchecked);
    Control<QCheckBox>(*dialog, GlobalSA::BoxId(2))->setCheckState(Qt::Checked);
    Click(*dialog, names::kOk);
  };
  // The hook answers the dialog inside this click, so the grid is already up to date on the next
  // line.
  Click(page, names::subaddresses::kAllSubaddresses);
  for (int wc = 1; wc <= 32; ++wc) {
    EXPECT_FALSE(page.GetPermitted(1, wc));
    EXPECT_TRUE(page.GetPermitted(2, wc));
  }
  EXPECT_EQ(page.List()->item(1, 5)->text(), ToQt("Д"));
  EXPECT_TRUE(page.GetPermitted(3, 7));
  EXPECT_FALSE(page.GetPermitted(3, 8));
}

// The signal is emitted directly with a cell, but without a selected row nothing opens. Row 5 is
// subaddress 6, as the dialog's title confirms.
TEST_F(PagesTest, DoubleClickEditsOnlyTheSelectedRow) {
  PageVL page;
  page.List()->cellDoubleClicked(2, 2);  // no row selected: nothing opens
  EXPECT_EQ(dialogs_, 0);

  page.SetPermitted(6, 32, true);
  page.List()->selectRow(5);
  onDialog_ = [](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), ToQt("Подадрес 6 :"));
    auto* box32 = Control<QCheckBox>(*dialog, SelectSA::BoxId(32));
    EXPECT_TRUE(box32->isChecked());
    EXPECT_EQ(box32->text(), QStringLiteral("32"));
    Click(*dialog, names::select_sa::kSetAll);  // all
    // The click toggles the box that "all" has just set, leaving every word count but 9.
    Control<QCheckBox>(*dialog, SelectSA::BoxId(9))->click();
    Click(*dialog, names::kOk);
  };
  page.List()->cellDoubleClicked(5, 0);
  EXPECT_EQ(dialogs_, 1);
  for (int wc = 1; wc <= 32; ++wc) EXPECT_EQ(page.GetPermitted(6, wc), wc != 9) << wc;
  // The neighbouring row must not take over any of the edits.
  EXPECT_FALSE(page.GetPermitted(5, 1));

  onDialog_ = [](QDialog* dialog) {
    Click(*dialog, names::select_sa::kClearAll);  // clear all, then cancel
    Click(*dialog, names::kCancel);
  };
  page.List()->cellDoubleClicked(5, 0);
  // Word count 1 was permitted before, so the cleared boxes were discarded on Cancel.
  EXPECT_TRUE(page.GetPermitted(6, 1));
}

// A five-bit word count field has no room for 32 and carries it as 0, so both numbers must reach
// the same box for setting and for reading.
TEST_F(PagesTest, SelectSAWordCountZeroIsTheBox32) {
  SelectSA select;
  select.SetFlag(0, true);
  EXPECT_TRUE(select.Flag(32));
  EXPECT_TRUE(Control<QCheckBox>(select, SelectSA::BoxId(32))->isChecked());
  select.SetFlag(32, false);
  EXPECT_FALSE(select.Flag(0));
  // The boxes' control ids are those the word counts name, every one different.
  std::vector<int> ids;
  for (int wc = 1; wc <= 32; ++wc) {
    auto* box = Control<QCheckBox>(select, SelectSA::BoxId(wc));
    EXPECT_EQ(box->text(), QString::number(wc));
    ids.push_back(SelectSA::BoxId(wc));
  }
  std::sort(ids.begin(), ids.end());
  // std::unique only drops neighbouring equal values, which is why the ids are sorted first. It
  // returns the end only when there was no duplicate.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(SelectSA::BoxId(8), 1114);
  EXPECT_EQ(SelectSA::BoxId(10), 1116);
  EXPECT_EQ(SelectSA::BoxId(31), 1137);
  // These ids follow no single offset: 20 and 30 lie 1095 above their number, 9 lies 1075 above
  // and 28 lies 1168 above. They cannot be replaced by one addition.
  EXPECT_EQ(GlobalSA::BoxId(9), 1084);
  EXPECT_EQ(GlobalSA::BoxId(20), 1115);
  EXPECT_EQ(GlobalSA::BoxId(28), 1196);
  EXPECT_EQ(GlobalSA::BoxId(30), 1125);
}

// Reads the code stored with the first column's item, so the result does not depend on the
// displayed texts.
std::vector<int> ListedCodes(const CDialCW& page) {
  std::vector<int> codes;
  for (int row = 0; row < page.List()->rowCount(); ++row)
    codes.push_back(page.List()->item(row, 0)->data(Qt::UserRole).toInt());
  return codes;
}

// A code's row depends on the kind shown: 17 is in row 10 of the non-broadcast list and row 7 of
// the broadcast one. A code that is not listed marks the test as failed, yet row 0 is returned and
// the test runs on.
int RowOf(const CDialCW& page, int code) {
  const std::vector<int> codes = ListedCodes(page);
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return static_cast<int>(i);
  ADD_FAILURE() << "code " << code << " not listed";
  return 0;
}

// The page starts with the non-broadcast kind. Choosing broadcast rebuilds the list without 0, 2,
// 16, 18 and 19 and changes the title. Columns 1 and 2 show the code in decimal and as five binary
// digits, so 19 is 10011.
TEST_F(PagesTest, ModeCodeListsOfEachKind) {
  kengine::Configuration configuration;
  CDialCW page;
  page.SetConfiguration(&configuration);
  EXPECT_EQ(ListedCodes(page),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19, 20, 21}));
  EXPECT_EQ(page.windowTitle(), ToQt("Негрупповые команды управления"));
  const int row = RowOf(page, 19);
  EXPECT_EQ(page.List()->item(row, 0)->text(), ToQt("Передать слово ВСК ОУ "));
  EXPECT_EQ(page.List()->item(row, 1)->text(), QStringLiteral("19"));
  EXPECT_EQ(page.List()->item(row, 2)->text(), QStringLiteral("10011"));
  EXPECT_FALSE(page.List()->item(row, 3)->icon().isNull());
  Control<QRadioButton>(page, names::mode_codes::kBroadcast)->click();
  EXPECT_EQ(ListedCodes(page), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 17, 20, 21}));
  EXPECT_EQ(page.windowTitle(), ToQt("Групповые команды управления"));
}

TEST_F(PagesTest, ModeCodeClicksToggleTheChosenFormsOnly) {
  // Declared before the page because Apply, which takes no argument, later writes to this object
  // through the pointer given here.
  kengine::Configuration configuration;
  CDialCW page;
  page.SetConfiguration(&configuration);
  struct Case {
    bool broadcast;
    int code;
    int column;
    int zero;  // flags after the click
    int ones;
  };
  // The cases share one page and each starts from the flags the previous one left. Column 3 flips
  // the first form, column 4 the second, and column 0 flips each on its own: code 6 goes from not
  // permitted/permitted to permitted/not permitted, not to two equal flags.
  const Case cases[] = {
      {false, 6, 3, CDialCW::kNotPermitted, CDialCW::kPermitted},
      {false, 6, 0, CDialCW::kPermitted, CDialCW::kNotPermitted},
      {false, 6, 1, CDialCW::kPermitted, CDialCW::kNotPermitted},  // the code columns: nothing
      {false, 6, 2, CDialCW::kPermitted, CDialCW::kNotPermitted},
      {true, 17, 4, CDialCW::kPermitted, CDialCW::kNotPermitted},
      {true, 17, 0, CDialCW::kNotPermitted, CDialCW::kPermitted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " column " << c.column);
    Control<QRadioButton>(
        page, c.broadcast ? names::mode_codes::kBroadcast : names::mode_codes::kNonBroadcast)
        ->click();
    // The row is looked up after the kind is chosen, since the choice changes which codes are
    // listed.
    page.List()->cellClicked(RowOf(page, c.code), c.column);
    EXPECT_EQ(page.FlagOf(c.broadcast, true, c.code), c.zero);
    EXPECT_EQ(page.FlagOf(c.broadcast, false, c.code), c.ones);
  }
  // Choosing the kind again changes no flag; the other kind's flags were never touched.
  Control<QRadioButton>(page, names::mode_codes::kNonBroadcast)->click();
  Control<QRadioButton>(page, names::mode_codes::kNonBroadcast)->click();
  EXPECT_EQ(page.FlagOf(false, true, 6), CDialCW::kPermitted);
  EXPECT_EQ(page.FlagOf(false, false, 6), CDialCW::kNotPermitted);
  // Code 17 was clicked only as broadcast, so its non-broadcast flag is still permitted.
  EXPECT_EQ(page.FlagOf(false, true, 17), CDialCW::kPermitted);
  EXPECT_TRUE(boxes_.isEmpty());

  // The clicks so far changed only the page's flags; this stores them. The configuration takes the
  // code first and the broadcast flag second, whereas FlagOf takes the code last.
  page.Apply();
  EXPECT_EQ(configuration.IsModeCodeAllowed(6, false, true), kengine::Configuration::kImplemented);
  EXPECT_EQ(configuration.IsModeCodeAllowed(6, false, false),
            kengine::Configuration::kNotImplemented);
  EXPECT_EQ(configuration.IsModeCodeAllowed(17, true, true),
            kengine::Configuration::kNotImplemented);
  EXPECT_EQ(configuration.IsModeCodeAllowed(17, true, false), kengine::Configuration::kImplemented);
  EXPECT_EQ(configuration.IsModeCodeAllowed(17, false, true), kengine::Configuration::kImplemented);
}

TEST_F(PagesTest, MandatoryCodesRefuseWithTheirMessageAndNotApplicableOnesStayOut) {
  kengine::Configuration configuration;
  CDialCW page;
  page.SetConfiguration(&configuration);
  Control<QRadioButton>(page, names::mode_codes::kBroadcast)->click();
  // Each click on a mandatory code brings one message, and so does column 0, which stands for both
  // forms. Three columns therefore give three messages, and the flags stay permitted.
  for (const int column : {0, 3, 4}) page.List()->cellClicked(RowOf(page, 4), column);
  ASSERT_EQ(boxes_.size(), 3);
  EXPECT_EQ(boxes_.front(), ToQt("код 4 (00100) | Данная КУ является обязательной! "));
  EXPECT_EQ(page.FlagOf(true, true, 4), CDialCW::kPermitted);
  EXPECT_EQ(page.FlagOf(true, false, 4), CDialCW::kPermitted);

  // Combinations that do not exist are neither permitted nor refused, and storing leaves them.
  for (const int code : {0, 2, 9, 16, 31}) {
    EXPECT_EQ(page.FlagOf(true, true, code), CDialCW::kNotApplicable) << code;
    EXPECT_EQ(page.FlagOf(true, false, code), CDialCW::kNotApplicable) << code;
  }
  EXPECT_EQ(page.FlagOf(false, true, 12), CDialCW::kNotApplicable);
  page.Apply();
  EXPECT_EQ(configuration.IsModeCodeAllowed(0, true, true), kengine::Configuration::kNotApplicable);
  // Refused clicks and combinations that are not applicable leave no trace: after storing, the
  // configuration still equals a newly made one.
  EXPECT_EQ(configuration, kengine::Configuration());
}

}  // namespace
