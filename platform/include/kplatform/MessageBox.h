// Modal message boxes with Win32's type word and answer codes, shown by a presenter that the
// program installs (the GUI's Qt box, a scripted one in tests, or the text-mode default).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Buttons (bits 0-3 of the type word).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
// Icons (bits 4-7).
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
// Default button (bits 8-11).
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFBUTTON4 = 0x300;
// Modality and window flags, carried but not acted on.
inline constexpr unsigned MB_APPLMODAL = 0x0000;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

enum class BoxIcon { None, Error, Question, Warning, Information };

struct MessageBoxRequest {
  std::string text;     // Windows-1251
  std::string caption;  // Windows-1251
  unsigned type = MB_OK;
};

// The answer codes of the type word's buttons, in the order they are shown.
std::vector<int> ButtonsOf(unsigned type);
BoxIcon IconOf(unsigned type);
// The answer of the default button (falls back to the first when the type names fewer buttons).
int DefaultAnswer(unsigned type);

using MessagePresenter = std::function<int(const MessageBoxRequest&)>;

// Installs the presenter for the whole process; an empty one restores the text-mode default,
// which writes the box to stderr (as UTF-8) and answers the default button.
void SetMessagePresenter(MessagePresenter presenter);

int MessageBox(const std::string& text, const std::string& caption, unsigned type);
// Win32's shape, for code that passes an owner window (ignored) and C strings.
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned type);

// For tests: answers from a script, records every box it is shown. Installs itself while alive.
class ScriptedPresenter {
 public:
  ScriptedPresenter();
  ~ScriptedPresenter();
  ScriptedPresenter(const ScriptedPresenter&) = delete;
  ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

  // Queues an answer; with no answer queued, the default button answers.
  void Answer(int code);
  std::vector<MessageBoxRequest> Shown() const;
  std::size_t Count() const;
  void Clear();

 private:
  struct State;
  State* state_;
};

}  // namespace platform
