/*
 * Checks how a MessageBox call with a Win32 type word becomes a QMessageBox and how the pressed
 * button comes back as an ID code. The fixture installs the presenter and arms a modal hook, which
 * receives the dialog, records what it shows and answers it, so no box waits for a person. A test
 * arms the hook before it calls MessageBox, then compares the returned code with what the hook
 * recorded. The last test makes the call from a worker while the GUI thread pumps events.
 */
#include "QtMessagePresenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Cp1251.h"
#include "ModalHook.h"

namespace {

using namespace platform;

// What the operator saw in the last box, and which button to press.
struct Seen {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  // Empty when the box names no default button.
  QString defaultButton;
};

class QtPresenterTest : public testing::Test {
 protected:
  void SetUp() override { kgui::InstallQtMessagePresenter(); }
  void TearDown() override {
    // The hook set by Press() captures this fixture, so it is cleared before the fixture goes
    // away.
    kgui::SetModalHook(nullptr);
    kgui::RemoveQtMessagePresenter();
  }

  // Presses the index-th button (or Esc when index < 0) of the next box shown.
  void Press(int index) {
    // index is captured by value because the hook runs later, inside MessageBox, after Press() has
    // returned.
    kgui::SetModalHook([this, index](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      seen_.caption = box->windowTitle();
      seen_.text = box->text();
      seen_.icon = box->icon();
      seen_.buttons.clear();
      // buttons() is in no fixed order; the layout's order is what the operator sees.
      for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) seen_.buttons << b->text();
      seen_.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
      if (index < 0) {
        box->reject();
        return;
      }
      // Sorting by x makes index 0 the leftmost button, whatever order the platform's layout
      // chose.
      QList<QAbstractButton*> ordered = box->buttons();
      std::sort(ordered.begin(), ordered.end(),
                [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
      ASSERT_LT(index, ordered.size());
      buttonPressed_ = ordered[index]->text();
      ordered[index]->click();
    });
  }

  Seen seen_;
  unsigned type_ = 0;
  QString buttonPressed_;
};

TEST_F(QtPresenterTest, ShowsTextCaptionIconAndDefaultOfTheTypeWord) {
  Press(-1);
  // The type word combines three choices: the button set, the icon and the default. MB_DEFBUTTON2
  // picks the second of Yes, No and Cancel, so No is expected below.
  type_ = MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
  // Esc answers Cancel when the box has one.
  EXPECT_EQ(MessageBox("Сохранить?", "Внимание", type_), IDCANCEL);
  EXPECT_EQ(seen_.caption, QStringLiteral(u"Внимание"));
  EXPECT_EQ(seen_.text, QStringLiteral(u"Сохранить?"));
  EXPECT_EQ(seen_.icon, QMessageBox::Warning);
  EXPECT_EQ(seen_.buttons.size(), 3);
  // A throwaway box supplies Qt's own label for No, so the check holds in whatever language Qt's
  // buttons currently use.
  QMessageBox probe;
  EXPECT_EQ(seen_.defaultButton, probe.addButton(QMessageBox::No)->text());
}

TEST_F(QtPresenterTest, AnswersTheWin32CodeOfThePressedButton) {
  struct Case {
    unsigned type;
    int index;  // -1: Esc
    int answer;
  };
  // A lone OK button answers IDOK to Esc as well. Without a Cancel, MB_DEFBUTTON2 moves the Esc
  // answer from IDYES to IDNO.
  const Case cases[] = {
      {MB_OK, 0, IDOK},
      {MB_OK, -1, IDOK},
      {MB_YESNO | MB_ICONQUESTION, -1, IDYES},  // no Esc: the default button's answer
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, -1, IDNO},
      {MB_RETRYCANCEL | MB_ICONERROR, -1, IDCANCEL},
      {MB_OKCANCEL, -1, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    type_ = c.type;
    Press(c.index);
    EXPECT_EQ(MessageBox("t", "c", c.type), c.answer);
  }
  // Pressing each button of the three-button kinds answers its own code.
  for (unsigned type : {MB_YESNOCANCEL, MB_ABORTRETRYIGNORE, MB_CANCELTRYCONTINUE}) {
    const auto codes = ButtonsOf(type);
    // i counts positions from the left, not entries of codes, so the answer is checked by
    // membership and then by the pressed label.
    for (int i = 0; i < static_cast<int>(codes.size()); ++i) {
      type_ = type;
      Press(i);
      const int answer = MessageBox("t", "c", type);
      // Qt orders buttons by the platform's layout; the pressed text must map to the answer.
      EXPECT_NE(std::find(codes.begin(), codes.end(), answer), codes.end());
      QMessageBox probe;
      QAbstractButton* expected = nullptr;
      // Turns the answer back into the label its button should carry. The last two codes have no
      // standard Qt button, so their texts are given here; an unlisted code leaves expected null
      // and fails the assertion.
      switch (answer) {
        case IDYES: expected = probe.addButton(QMessageBox::Yes); break;
        case IDNO: expected = probe.addButton(QMessageBox::No); break;
        case IDCANCEL: expected = probe.addButton(QMessageBox::Cancel); break;
        case IDABORT: expected = probe.addButton(QMessageBox::Abort); break;
        case IDRETRY: expected = probe.addButton(QMessageBox::Retry); break;
        case IDIGNORE: expected = probe.addButton(QMessageBox::Ignore); break;
        case IDTRYAGAIN:
          expected = probe.addButton(kgui::ToQt("Повторить"), QMessageBox::AcceptRole);
          break;
        case IDCONTINUE:
          expected = probe.addButton(kgui::ToQt("Продолжить"), QMessageBox::AcceptRole);
          break;
        default: break;
      }
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(buttonPressed_, expected->text());
    }
  }
}

TEST_F(QtPresenterTest, AWorkerThreadsBoxRunsOnTheGuiThreadAndItsAnswerComesBack) {
  type_ = MB_YESNO;
  QThread* shownOn = nullptr;
  // Picks the button by its role, so neither its label nor its position matters.
  kgui::SetModalHook([&](QDialog* dialog) {
    shownOn = QThread::currentThread();
    auto* box = qobject_cast<QMessageBox*>(dialog);
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QMessageBox::NoRole) b->click();
  });
  // Atomic because the GUI thread polls it while the worker runs; answer is a plain int since it
  // is read only after join().
  std::atomic<bool> done{false};
  int answer = 0;
  std::thread worker([&] {
    answer = MessageBox("Продолжить?", "канал А", MB_YESNO);
    done = true;
  });
  // The worker's box needs this thread's event loop, so events are pumped until the answer arrives
  // or ten seconds pass.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < limit)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(shownOn, qApp->thread());
}

}  // namespace
