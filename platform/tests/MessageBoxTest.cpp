/*
 * Checks how a message box's type word is broken into buttons, icon and default answer, and how
 * scripted answers stand in for a person. The first test calls the decoding functions directly on
 * a table of type words. The second shows boxes while a presenter object is alive, then once more
 * after its scope has closed, because the object's lifetime decides who answers.
 */
#include "kplatform/MessageBox.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(MessageBoxTest, TypeWordGivesButtonsIconAndDefault) {
  struct Case {
    unsigned type;
    std::vector<int> buttons;
    BoxIcon icon;
    int answer;
  };
  // Order in the button list matters: MB_YESNOCANCEL with MB_DEFBUTTON3 answers with the third
  // entry, IDCANCEL.
  const Case cases[] = {
      {MB_OK, {IDOK}, BoxIcon::None, IDOK},
      {MB_OK | MB_ICONERROR, {IDOK}, BoxIcon::Error, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, BoxIcon::None, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, BoxIcon::Question, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO}, BoxIcon::Question, IDNO},
      {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
       {IDYES, IDNO, IDCANCEL},
       BoxIcon::Warning,
       IDCANCEL},
      {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, BoxIcon::None, IDABORT},
      {MB_RETRYCANCEL | MB_ICONINFORMATION, {IDRETRY, IDCANCEL}, BoxIcon::Information, IDRETRY},
      {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, BoxIcon::None, IDCANCEL},
      // A default button beyond the buttons falls back to the first.
      {MB_OK | MB_DEFBUTTON4, {IDOK}, BoxIcon::None, IDOK},
      // Modality bits do not change the buttons.
      {MB_YESNO | MB_SYSTEMMODAL | MB_TOPMOST, {IDYES, IDNO}, BoxIcon::None, IDYES},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ButtonsOf(c.type), c.buttons) << std::hex << c.type;
    EXPECT_EQ(IconOf(c.type), c.icon) << std::hex << c.type;
    EXPECT_EQ(DefaultAnswer(c.type), c.answer) << std::hex << c.type;
  }
}

TEST(MessageBoxTest, ScriptedPresenterAnswersAndRecords) {
  {
    ScriptedPresenter script;
    // One answer is queued for two boxes: the first call uses it up, so the second gets its own
    // default button.
    script.Answer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Закончить тест?", "Ошибка", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox("второй", "Внимание!", MB_YESNO | MB_DEFBUTTON2), IDNO);  // default
    // An assertion that stops the test, since the indexing below needs both records.
    ASSERT_EQ(script.Count(), 2u);
    const auto shown = script.Shown();
    EXPECT_EQ(shown[0].text, "Закончить тест?");
    EXPECT_EQ(shown[0].caption, "Ошибка");
    EXPECT_EQ(shown[1].type, MB_YESNO | MB_DEFBUTTON2);
  }
  // Gone with the script: the text-mode default answers the default button.
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OKCANCEL), IDOK);
}

}  // namespace
