// The terminal setup dialog on the demo project: what OK writes into the project file, the
// refusals of OK, Cancel and closing leaving the file byte for byte as it was, the main
// window's "ТМ" button and a picture of every page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>
#include <functional>

#include "AppContext.h"
#include "CDialCW.h"
#include "CDialMainSetup.h"
#include "CKestrinDlg.h"
#include "Controls.h"
#include "Cp1251.h"
#include "DRTSetup.h"
#include "DataSet.h"
#include "DialParamRT.h"
#include "GlobalSA.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "PageVL.h"
#include "QtMessagePresenter.h"
#include "SelectSA.h"
#include "kengine/Project.h"
#include "kplatform/Path.h"

namespace {

namespace names = kgui::names;

namespace fs = std::filesystem;
using kgui::ToQt;

// Looks a child control up by widget type and numeric id. Callers dereference the result at once,
// so the id has to belong to a widget of type T under the given parent.
template <typename T>
T* Control(const QWidget& parent, int id) {
  return kgui::testing::Find<T>(parent, id);
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
// function returning a string. After a failed read the caller still gets a string, but the test is
// already marked failed.
std::string Bytes(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(platform::ReadFile(path.string(), &text)) << path;
  return text;
}

// The row of the mode-code list that shows the code, -1 when none does.
int RowOfCode(const CDialCW& page, int code) {
  // Rows are matched by the code stored under Qt::UserRole in column 0, so callers need not know
  // the order of the list. Every row up to the match must have an item there, as it is
  // dereferenced unchecked.
  for (int row = 0; row < page.List()->rowCount(); ++row)
    if (page.List()->item(row, 0)->data(Qt::UserRole).toInt() == code) return row;
  return -1;
}

// Lets modal dialogs be driven from plain test code: the hook installed in SetUp hands each dialog
// to the handler set for its type. A test sets a handler before the click that opens the dialog,
// and one handler may set those for the dialogs nested in it. The file before.xprj is the baseline
// for the byte comparisons.
class RtSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = kgui::testing::FreshFolder("kgui-rtsetup");
    fs::create_directories(folder_);
    project_ = std::make_unique<kengine::Project>();
    // A fatal failure here skips the test body, while TearDown still runs and cleans up.
    ASSERT_TRUE(project_->Load(KGUI_DEMO_DIR "/demo.xprj"));
    // The baseline is the demo project as Save writes it, not the demo file itself. Later
    // comparisons are thus between two outputs of Save, and differences in the layout of the demo
    // file do not matter.
    ASSERT_TRUE(project_->Save(Path("before.xprj")));
    // The values are positional: their order must follow what DutParams expects.
    description_ = DutParams{project_->deviceName, project_->deviceMaker, project_->chip,
                             project_->trd, project_->persons};
    kgui::InstallQtMessagePresenter();
    // The lambda captures this, so TearDown has to remove the hook before the fixture is
    // destroyed.
    kgui::SetModalHook([this](QDialog* dialog) {
      // Message boxes are answered here, without a handler. Each is recorded as "title | text",
      // which is the form the tests compare against.
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        // Presses the first button with the wanted role. If the box has none, the first button in
        // its list is pressed, so the box does not stay open.
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == boxRole_) return b->click();
        return box->buttons().front()->click();
      }
      // A dialog whose handler is empty drops through all the branches and ends up counted as
      // unexpected.
      if (auto* setup = qobject_cast<DRTSetup*>(dialog); setup && onSetup_) return onSetup_(*setup);
      if (auto* data = qobject_cast<DataSet*>(dialog); data && onData_) return onData_(*data);
      if (auto* params = qobject_cast<DialParamRT*>(dialog); params && onParams_)
        return onParams_(*params);
      if (auto* select = qobject_cast<SelectSA*>(dialog); select && onSelect_)
        return onSelect_(*select);
      if (auto* global = qobject_cast<GlobalSA*>(dialog); global && onGlobal_)
        return onGlobal_(*global);
      // Rejecting closes the dialog instead of leaving the test waiting in it; the count becomes a
      // failure in TearDown.
      ++unexpected_;
      dialog->reject();
    });
  }

  void TearDown() override {
    kgui::SetModalHook(nullptr);
    kgui::RemoveQtMessagePresenter();
    // Checked here so that every test on this fixture gets the check without asking for it.
    EXPECT_EQ(unexpected_, 0) << "a dialog nobody expected was shown";
    fs::remove_all(folder_);
  }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  static void Click(const QWidget& parent, int id) { Control<QPushButton>(parent, id)->click(); }

  // Every change the operator test makes, on each page of the dialog.
  void ChangeEveryPage(DRTSetup& setup) {
    CDialMainSetup& main = setup.MainPage();
    // The address list starts at 0, so index 5 is address 5.
    Control<QComboBox>(main, names::main_page::kAddress)->setCurrentIndex(5);
    Control<QRadioButton>(main, names::main_page::kDirect)->click();
    // A click toggles. These boxes end up on, as ExpectedAfterChanges assumes, only because they
    // are off in the demo project.
    Control<QCheckBox>(main, names::main_page::kServiceRequest)->click();
    Control<QCheckBox>(main, names::main_page::kBusy)->click();
    Control<QCheckBox>(main, names::main_page::kSubsystemFault)->click();
    Control<QComboBox>(main, names::main_page::kRtRtAddress)->setCurrentIndex(7);
    // The subaddress lists start at 1, unlike the address list: index 2 is subaddress 3, and index
    // 9 below is subaddress 10.
    Control<QComboBox>(main, names::main_page::kRtRtTransmit)->setCurrentIndex(2);
    Control<QComboBox>(main, names::main_page::kRtRtReceive)->setCurrentIndex(9);

    // Set before the click on kDataWords, since the dialog opens and is answered inside that
    // click.
    onData_ = [](DataSet& data) {
      Control<QLineEdit>(data, names::data_set::kStart)->setText(QStringLiteral("FFFF"));
      Control<QLineEdit>(data, names::data_set::kStep)->setText(QStringLiteral("1"));
      Click(data, names::data_set::kAscending);
      Click(data, names::kOk);
    };
    Click(main, names::main_page::kDataWords);

    // Subaddress 5 of the receive grid loses word counts 3 and 32.
    PageVL& receive = setup.Grid(DRTSetup::kReceive);
    // Rows start at 0 and subaddresses at 1, so row 4 is subaddress 5; the window title checked in
    // the handler confirms it.
    receive.List()->selectRow(4);
    onSelect_ = [](SelectSA& select) {
      EXPECT_EQ(select.windowTitle(), ToQt("Подадрес 5 :"));
      // Both boxes must start checked, as the click toggles them; the expected configuration has
      // these two word counts at 0.
      Control<QCheckBox>(select, SelectSA::BoxId(3))->click();
      Control<QCheckBox>(select, SelectSA::BoxId(32))->click();
      Click(select, names::kOk);
    };
    // Emitting the signal directly stands in for the mouse. The select dialog is answered before
    // this call returns.
    receive.List()->cellDoubleClicked(4, 3);

    // Non-broadcast mode code 6 (block the terminal-flag bit) loses its 00000 form.
    CDialCW& codes = setup.ModeCodes();
    const int row = RowOfCode(codes, 6);
    // In a helper ASSERT leaves only the helper. The calling handler goes on and still closes the
    // setup dialog, so a missing row does not hang the test.
    ASSERT_GE(row, 0);
    codes.List()->cellClicked(row, 3);
  }

  // The demo project with the same changes made straight on the engine's configuration.
  std::string ExpectedAfterChanges() {
    // A second project loaded from the baseline keeps project_ out of the calculation. The
    // assignments below mirror ChangeEveryPage, so a change to one needs the same change in the
    // other. The data words are left out because the file does not hold them.
    kengine::Project expected;
    EXPECT_TRUE(expected.Load(Path("before.xprj")));
    kengine::Configuration& c = expected.configuration;
    c.address = 5;
    c.coupling = false;
    c.statusSRB = true;
    c.statusBUSY = true;
    // This is the result of the click on kSubsystemFault, which switches self-test together with
    // the kTerminalFault box.
    c.selfTest = true;
    c.address2 = 7;
    c.rtrtSubaddress = 3;
    c.rtrtSubaddress2 = 10;
    // The two false flags select the non-broadcast receive grid; then come subaddress, word count
    // and the new value, 0 for not permitted.
    c.SetWordCount(false, false, 5, 3, 0);
    c.SetWordCount(false, false, 5, 32, 0);
    EXPECT_TRUE(c.SetModeCode(6, false, true, false));
    EXPECT_TRUE(expected.Save(Path("expected.xprj")));
    return Bytes(folder_ / "expected.xprj");
  }

  fs::path folder_;
  std::unique_ptr<kengine::Project> project_;
  // The application's own copy of the unit description, separate from the fields in project_. The
  // dialog updates it at OK.
  DutParams description_;
  // One "title | text" entry for each message box shown. Tests that run several dialogs clear it
  // between them so that the counts start from zero.
  QStringList boxes_;
  // Role of the button the hook presses in message boxes; a test changes it before the box
  // appears.
  QMessageBox::ButtonRole boxRole_ = QMessageBox::AcceptRole;
  int unexpected_ = 0;
  // An empty handler means that a dialog of its type is not expected. A handler may assign the
  // others but must not replace itself while it is running, as that would destroy its own
  // captures.
  std::function<void(DRTSetup&)> onSetup_;
  std::function<void(DataSet&)> onData_;
  std::function<void(DialParamRT&)> onParams_;
  std::function<void(SelectSA&)> onSelect_;
  std::function<void(GlobalSA&)> onGlobal_;
};

TEST_F(RtSetupTest, OkWritesExactlyTheOperatorsChangesIntoTheProjectFile) {
  onSetup_ = [this](DRTSetup& setup) {
    ChangeEveryPage(setup);
    Click(setup, names::kOk);
  };
  DRTSetup setup(*project_, description_);
  ASSERT_EQ(kgui::ExecModal(setup), QDialog::Accepted);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();

  ASSERT_TRUE(project_->Save(Path("after.xprj")));
  const std::string after = Bytes(folder_ / "after.xprj");
  // Without this check the next one could pass with both files equal to the baseline, if neither
  // the dialog nor the expected project had changed anything.
  EXPECT_NE(after, Bytes(folder_ / "before.xprj"));
  // Comparing whole files also shows that no other setting was altered along the way.
  EXPECT_EQ(after, ExpectedAfterChanges());

  // Read back, the file holds them; the data words (not a part of the file) went into the
  // project's configuration, ascending from FFFF.
  kengine::Project reloaded;
  ASSERT_TRUE(reloaded.Load(Path("after.xprj")));
  EXPECT_EQ(reloaded.configuration.address, 5);
  // The clearing of word count 32 is read back at 0, because the five-bit count field of a command
  // word codes 32 as 0. Count 4, which was not touched, is still permitted.
  EXPECT_EQ(reloaded.configuration.GetWordCount(false, false, 5, 0), 0);
  EXPECT_EQ(reloaded.configuration.GetWordCount(false, false, 5, 4), 1);
  // Only one of the two forms of mode code 6 was switched off, so the other must still be
  // implemented.
  EXPECT_EQ(reloaded.configuration.IsModeCodeAllowed(6, false, true),
            kengine::Configuration::kNotImplemented);
  EXPECT_EQ(reloaded.configuration.IsModeCodeAllowed(6, false, false),
            kengine::Configuration::kImplemented);
  const auto& words = project_->configuration.dataWords;
  // The words are 16 bits wide, so FFFF plus 1 wraps to 0000. From there word n holds n - 1, and
  // word 31 holds 30, which is 0x1E.
  EXPECT_EQ(words[0], 0xFFFF);
  EXPECT_EQ(words[1], 0x0000);
  EXPECT_EQ(words[2], 0x0001);
  EXPECT_EQ(words[31], 0x001E);
}

TEST_F(RtSetupTest, CancelAndClosingLeaveTheProjectFileByteIdentical) {
  const std::string before = Bytes(folder_ / "before.xprj");
  const DutParams description = description_;
  // Both passes use the same project_, so the second also relies on the first having left it
  // untouched.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closing the window" : "Cancel");
    // Captures the loop variable by reference, which is valid because ExecModal runs the handler
    // within the same pass.
    onSetup_ = [&](DRTSetup& setup) {
      ChangeEveryPage(setup);
      onGlobal_ = [](GlobalSA& global) {
        Click(global, names::global_sa::kClearAll);
        Click(global, names::kOk);
      };
      // Opens the dialog that onGlobal_ answers. With the transmit grid emptied, the OK further
      // down is refused with one message box.
      Click(setup.Grid(DRTSetup::kTransmit), names::subaddresses::kAllSubaddresses);
      onParams_ = [](DialParamRT& params) {
        Control<QLineEdit>(params, names::dut_params::kName)->setText(ToQt("Другое изделие"));
        Click(params, names::kOk);
      };
      Click(setup.MainPage(), names::main_page::kEditUnit);
      // A refused OK on the way changes nothing either.
      Click(setup, names::kOk);
      EXPECT_EQ(boxes_.size(), 1);  // not ASSERT: the dialog must still close
      if (close)
        setup.close();
      else
        Click(setup, names::kCancel);
    };
    DRTSetup setup(*project_, description_);
    EXPECT_EQ(kgui::ExecModal(setup), QDialog::Rejected);
    ASSERT_TRUE(project_->Save(Path("after.xprj")));
    // Comparing inside EXPECT_TRUE makes a failure print the short message instead of the contents
    // of both files.
    EXPECT_TRUE(Bytes(folder_ / "after.xprj") == before) << "the project file changed";
    // The data words and the application's description are not in the saved file, so the byte
    // comparison cannot cover them. A leaked change would show here as 0xFFFF.
    EXPECT_EQ(project_->configuration.dataWords[0], 0);
    EXPECT_EQ(description_.name, description.name);
    boxes_.clear();
  }
}

TEST_F(RtSetupTest, OkIsRefusedWithoutANonBroadcastReceiveOrTransmitCommandWord) {
  // Has the hook's "title | text" form. The match is exact, including the space before the line
  // break.
  const std::string refusal =
      "Внимание! | Должны быть допустимы хотя бы одно сообщение формата 1 "
      "(негрупповые КС приёма) \nи одно сообщение формата 2 (негрупповые "
      "КС передачи)!";
  const std::string before = Bytes(folder_ / "before.xprj");
  struct Case {
    const char* what;
    int clearedTab;
    bool refused;
  };
  // The broadcast receive grid keeps its words in the first case: they do not count.
  const Case cases[] = {{"no receive word", DRTSetup::kReceive, true},
                        {"no transmit word", DRTSetup::kTransmit, true},
                        {"no broadcast receive word", DRTSetup::kBroadcastReceive, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    // The dialog is not run modally here: clicks reach its controls without it, and the outcome is
    // read from result().
    DRTSetup setup(*project_, description_);
    onGlobal_ = [](GlobalSA& global) {
      Click(global, names::global_sa::kClearAll);
      Click(global, names::kOk);
    };
    Click(setup.Grid(c.clearedTab), names::subaddresses::kAllSubaddresses);
    // Samples word count 1 of each subaddress to confirm that the clearing reached the grid before
    // OK is tried.
    for (int sa = 1; sa <= 30; ++sa) EXPECT_FALSE(setup.Grid(c.clearedTab).GetPermitted(sa, 1));
    Click(setup, names::kOk);
    if (c.refused) {
      // Fatal, because front() on an empty list is undefined.
      ASSERT_EQ(boxes_.size(), 1);
      EXPECT_EQ(boxes_.front(), ToQt(refusal));
      EXPECT_NE(setup.result(), QDialog::Accepted);
      ASSERT_TRUE(project_->Save(Path("after.xprj")));
      EXPECT_TRUE(Bytes(folder_ / "after.xprj") == before);
    } else {
      EXPECT_TRUE(boxes_.isEmpty());
      EXPECT_EQ(setup.result(), QDialog::Accepted);
      // Here the second flag selects the broadcast grid: its clearing has reached the project,
      // with subaddress 1 and word count 1 as the sample.
      EXPECT_EQ(project_->configuration.GetWordCount(false, true, 1, 1), 0);
    }
  }
}

// Each case prepares the project's configuration, opens a new dialog on it, acts on the main page,
// presses OK and checks what was stored. The cases share one project_, so each has to set the
// fields it depends on itself.
TEST_F(RtSetupTest, MainPageStoresEveryCheckAndTheListRules) {
  struct Case {
    const char* what;
    std::function<void(kengine::Configuration&)> before;  // the project's configuration at opening
    std::function<void(CDialMainSetup&)> act;
    std::function<void(const kengine::Configuration&)> check;
  };
  const Case cases[] = {
      {"broadcast off clears the broadcast flags",
       [](kengine::Configuration& c) {
         // Both flags start set, so the check shows that OK alone clears them, with nothing
         // touched on the page.
         c.broadcastReception = false;
         c.broadcastValid = true;
         c.statusBCR = true;
       },
       [](CDialMainSetup&) {},
       [](const kengine::Configuration& c) {
         EXPECT_FALSE(c.broadcastValid);
         EXPECT_FALSE(c.statusBCR);
       }},
      {"broadcast on sets broadcast received",
       [](kengine::Configuration& c) {
         c.broadcastReception = true;
         c.statusBCR = false;
       },
       [](CDialMainSetup&) {}, [](const kengine::Configuration& c) { EXPECT_TRUE(c.statusBCR); }},
      {"subaddresses outside 1..30 store 30, an address outside 0..31 stays",
       [](kengine::Configuration& c) {
         // 0 and 31 lie just outside 1..30 on either side, and all four subaddresses become 30.
         // The address 32, just past 31, is kept as it is.
         c.wrapReceiveSubaddress = 0;
         c.wrapTransmitSubaddress = 31;
         c.rtrtSubaddress = 40;
         c.rtrtSubaddress2 = 0;
         c.address2 = 32;
       },
       [](CDialMainSetup&) {},
       [](const kengine::Configuration& c) {
         EXPECT_EQ(c.wrapReceiveSubaddress, 30);
         EXPECT_EQ(c.wrapTransmitSubaddress, 30);
         EXPECT_EQ(c.rtrtSubaddress, 30);
         EXPECT_EQ(c.rtrtSubaddress2, 30);
         EXPECT_EQ(c.address2, 32);
       }},
      {"bit 19 alone sets self-test and bit 17 follows",
       [](kengine::Configuration& c) { c.selfTest = false; },
       [](CDialMainSetup& page) {
         // One click on either box moves both, and already on the page rather than at OK.
         Control<QCheckBox>(page, names::main_page::kTerminalFault)->click();
         EXPECT_TRUE(Control<QCheckBox>(page, names::main_page::kSubsystemFault)->isChecked());
       },
       [](const kengine::Configuration& c) { EXPECT_TRUE(c.selfTest); }},
      {"bit 17 alone clears self-test and bit 19 follows",
       [](kengine::Configuration& c) { c.selfTest = true; },
       [](CDialMainSetup& page) {
         EXPECT_TRUE(Control<QCheckBox>(page, names::main_page::kTerminalFault)->isChecked());
         Control<QCheckBox>(page, names::main_page::kSubsystemFault)->click();
         EXPECT_FALSE(Control<QCheckBox>(page, names::main_page::kTerminalFault)->isChecked());
       },
       [](const kengine::Configuration& c) { EXPECT_FALSE(c.selfTest); }},
      {"wrap-around, its subaddresses, illegal-command detection, bus control",
       [](kengine::Configuration& c) {
         // All three start off, so the clicks below turn them on and the subaddress lists start
         // disabled.
         c.wrapAround = false;
         c.illegalCommandDetection = false;
         c.statusDBA = false;
       },
       [](CDialMainSetup& page) {
         EXPECT_FALSE(Control<QComboBox>(page, names::main_page::kWrapReceive)->isEnabled());
         Control<QCheckBox>(page, names::main_page::kWrapAround)->click();
         EXPECT_TRUE(Control<QComboBox>(page, names::main_page::kWrapReceive)->isEnabled());
         // Index 11 is subaddress 12, and index 0 in the next list is subaddress 1.
         Control<QComboBox>(page, names::main_page::kWrapReceive)->setCurrentIndex(11);
         Control<QComboBox>(page, names::main_page::kWrapTransmit)->setCurrentIndex(0);
         Control<QCheckBox>(page, names::main_page::kIllegalCheck)->click();
         Control<QCheckBox>(page, names::main_page::kBusControl)->click();
       },
       [](const kengine::Configuration& c) {
         EXPECT_TRUE(c.wrapAround);
         EXPECT_EQ(c.wrapReceiveSubaddress, 12);
         EXPECT_EQ(c.wrapTransmitSubaddress, 1);
         EXPECT_TRUE(c.illegalCommandDetection);
         EXPECT_TRUE(c.statusDBA);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must run before the dialog is constructed, since the pages show the configuration as it
    // stands then.
    c.before(project_->configuration);
    DRTSetup setup(*project_, description_);
    c.act(setup.MainPage());
    Click(setup, names::kOk);
    ASSERT_EQ(setup.result(), QDialog::Accepted);
    c.check(project_->configuration);
  }
}

TEST_F(RtSetupTest, TheUnitDescriptionGoesIntoTheProjectAndTheApplicationOnlyAtOk) {
  DRTSetup setup(*project_, description_);
  auto* list = Control<QListWidget>(setup.MainPage(), names::main_page::kDescription);
  // Rows up to 6 are read below, and item() returns null past the end, so a shorter list has to
  // stop the test here.
  ASSERT_GE(list->count(), 7);
  EXPECT_EQ(list->item(0)->text(), ToQt("Чип :  " + project_->chip));
  EXPECT_EQ(list->item(2)->text(), ToQt("ОУ :  " + project_->deviceName));
  EXPECT_EQ(list->item(4)->text(), ToQt(" ---  "));
  onParams_ = [list](DialParamRT& params) {
    EXPECT_TRUE(list->isHidden());  // out of the way while the description is edited
    Control<QLineEdit>(params, names::dut_params::kName)->setText(ToQt("Блок БЦВМ-2"));
    Control<QLineEdit>(params, names::dut_params::kChip)->setText(ToQt("1895ВА1Т"));
    Control<QLineEdit>(params, names::dut_params::kPerson)->setText(ToQt("Андреев А.А."));
    // The typed name joins the personnel list through this button.
    Click(params, names::dut_params::kAddPerson);
    Click(params, names::kOk);
  };
  // Returns after the description dialog has been answered, so the list is visible again and
  // already shows the new texts.
  Click(setup.MainPage(), names::main_page::kEditUnit);
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(list->item(0)->text(), ToQt("Чип :  1895ВА1Т"));
  EXPECT_EQ(list->item(6)->text(), ToQt("Андреев А.А."));  // sorted first
  // The page shows the edit, but the application's copy keeps the old name until OK.
  EXPECT_NE(description_.name, "Блок БЦВМ-2");
  Click(setup, names::kOk);
  ASSERT_EQ(setup.result(), QDialog::Accepted);
  EXPECT_EQ(project_->deviceName, "Блок БЦВМ-2");
  EXPECT_EQ(project_->chip, "1895ВА1Т");
  EXPECT_EQ(description_.name, "Блок БЦВМ-2");
  ASSERT_FALSE(project_->persons.empty());
  EXPECT_EQ(project_->persons.front(), "Андреев А.А.");
  // The project and the application must end up with the same personnel in the same order.
  EXPECT_EQ(project_->persons, description_.personnel);
}

TEST_F(RtSetupTest, EveryPageAndDialogReadsRightOnScreen) {
  using kgui::testing::ExpectReadableShot;
  onSetup_ = [this](DRTSetup& setup) {
    // This array hides the namespace alias of the same name, yet names:: below still compiles,
    // because lookup before :: ignores variables. Its order has to follow the tabs, as the loop
    // indexes both with the same number.
    const char* const names[] = {"rtsetup-main.png", "rtsetup-receive.png", "rtsetup-transmit.png",
                                 "rtsetup-broadcast-receive.png", "rtsetup-mode-codes.png"};
    for (int tab = 0; tab < 5; ++tab) {
      setup.Tabs()->setCurrentIndex(tab);
      ExpectReadableShot(setup, names[tab], 700, 500);
    }
    // The small dialogs each page opens.
    onData_ = [](DataSet& data) {
      ExpectReadableShot(data, "rtsetup-data-words.png", 300, 250);
      Click(data, names::kCancel);
    };
    Click(setup.MainPage(), names::main_page::kDataWords);
    onParams_ = [](DialParamRT& params) {
      ExpectReadableShot(params, "rtsetup-unit-description.png", 300, 250);
      Click(params, names::kCancel);
    };
    Click(setup.MainPage(), names::main_page::kEditUnit);
    PageVL& grid = setup.Grid(DRTSetup::kReceive);
    onSelect_ = [](SelectSA& select) {
      ExpectReadableShot(select, "rtsetup-subaddress.png", 300, 150);
      Click(select, names::kCancel);
    };
    grid.List()->selectRow(0);
    grid.List()->cellDoubleClicked(0, 1);
    onGlobal_ = [](GlobalSA& global) {
      ExpectReadableShot(global, "rtsetup-all-subaddresses.png", 250, 150);
      Click(global, names::kCancel);
    };
    Click(grid, names::subaddresses::kAllSubaddresses);
    Click(setup, names::kCancel);
  };
  DRTSetup setup(*project_, description_);
  EXPECT_EQ(kgui::ExecModal(setup), QDialog::Rejected);
}

// The main window's "ТМ" button on a loaded project.
class DutButtonTest : public RtSetupTest {
 protected:
  // The base SetUp comes first, since it creates the folder that becomes the working folder here.
  void SetUp() override {
    RtSetupTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(folder_);  // the window writes its journal into the working folder
    // The old project is closed before its run control is replaced, so no test inherits a loaded
    // project.
    theContext.runControl->CloseProject();
    theContext.runControl = std::make_unique<kgui::ProjectOnlyRunControl>();
    // Not an earlier test's folder, which is gone: exit would report the journal unwritable.
    theContext.runControl->SetWorkFolder(folder_.string());
  }
  void TearDown() override {
    // The project is closed and the working folder restored before the base TearDown deletes
    // folder_, as some platforms refuse to remove a current folder.
    theContext.runControl->CloseProject();
    theContext.runControl->SetJournalListener(nullptr);
    fs::current_path(previous_);
    theContext.dut = previousDut_;
    RtSetupTest::TearDown();
  }
  fs::path previous_;
  DutParams previousDut_;
};

TEST_F(DutButtonTest, OkMarksTheProjectChangedAndExitAsksToSave) {
  CKestrinDlg dlg;
  auto* button = Control<QPushButton>(dlg, names::main_window::kDut);
  // Counts the openings of the setup dialog, as a click on the button does not tell whether one
  // was shown.
  int shown = 0;
  onSetup_ = [&](DRTSetup& setup) {
    ++shown;
    Click(setup, names::kCancel);
  };
  button->click();  // no project: nothing opens
  EXPECT_EQ(shown, 0);

  ASSERT_TRUE(dlg.LoadProject(Path("before.xprj")));
  button->click();
  EXPECT_EQ(shown, 1);
  // Opening the dialog and cancelling it must not mark the project as changed.
  EXPECT_FALSE(dlg.Modified());

  // Replaces the cancelling handler for the second opening; index 9 in the address list is address
  // 9.
  onSetup_ = [&](DRTSetup& setup) {
    ++shown;
    Control<QComboBox>(setup.MainPage(), names::main_page::kAddress)->setCurrentIndex(9);
    onParams_ = [](DialParamRT& params) {
      Control<QLineEdit>(params, names::dut_params::kMaker)->setText(ToQt("Завод N 2"));
      Click(params, names::kOk);
    };
    Click(setup.MainPage(), names::main_page::kEditUnit);
    Click(setup, names::kOk);
  };
  button->click();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(dlg.Modified());
  // The window loaded its own project, so the result is looked up in the run control and not in
  // project_.
  kengine::Project* project = theContext.runControl->GetProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->configuration.address, 9);
  EXPECT_EQ(project->deviceMaker, "Завод N 2");
  EXPECT_EQ(theContext.dut.maker, "Завод N 2");

  // Set before OnCancel, because the question about saving is asked and answered inside that call.
  boxRole_ = QMessageBox::NoRole;  // do not save
  dlg.OnCancel();
  // Exactly one box means that exit asked once and the run before it showed no message.
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_.front(),
            ToQt("Внимание | Были сделаны изменения в конфигурации. Сохранить?   "));
}

}  // namespace
