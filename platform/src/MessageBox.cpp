/*
 * Turns message box requests into answers through a replaceable presenter. MessageBox hands text,
 * caption and type to the presenter set by SetMessagePresenter or, when there is none, prints them
 * to stderr and answers with the default button without waiting. ScriptedPresenter installs itself
 * on construction, records each request it gets and returns queued answers in order.
 */
#include "kplatform/MessageBox.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "kplatform/Text.h"

namespace platform {

std::vector<int> ButtonsOf(unsigned type) {
  switch (type & 0xFu) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

BoxIcon IconOf(unsigned type) {
  switch (type & 0xF0u) {
    case MB_ICONERROR: return BoxIcon::Error;
    case MB_ICONQUESTION: return BoxIcon::Question;
    case MB_ICONWARNING: return BoxIcon::Warning;
    case MB_ICONINFORMATION: return BoxIcon::Information;
    default: return BoxIcon::None;
  }
}

// Bits 8 to 11 hold the default button's index: MB_YESNO | 0x100 gives index 1 and so IDNO. An
// index past the last button falls back to the first, which exists because ButtonsOf never returns
// an empty list.
int DefaultAnswer(unsigned type) {
  const auto buttons = ButtonsOf(type);
  const std::size_t index = (type >> 8) & 0xFu;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

namespace {

std::mutex gPresenterMutex;
MessagePresenter gPresenter;

int TextModePresenter(const MessageBoxRequest& request) {
  const int answer = DefaultAnswer(request.type);
  std::fprintf(stderr, "[%s] %s (answered %d)\n", Cp1251ToSystem(request.caption).c_str(),
               Cp1251ToSystem(request.text).c_str(), answer);
  return answer;
}

}  // namespace

void SetMessagePresenter(MessagePresenter presenter) {
  std::lock_guard lock(gPresenterMutex);
  gPresenter = std::move(presenter);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  MessagePresenter presenter;
  {
    // Only the copy is made under the lock, so a presenter that keeps its box open does not block
    // SetMessagePresenter or boxes on other threads.
    std::lock_guard lock(gPresenterMutex);
    presenter = gPresenter;
  }
  const MessageBoxRequest request{text, caption, type};
  return presenter ? presenter(request) : TextModePresenter(request);
}

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, unsigned type) {
  return MessageBox(text ? text : "", caption ? caption : "", type);
}

struct ScriptedPresenter::State {
  mutable std::mutex mutex;
  std::deque<int> answers;
  std::vector<MessageBoxRequest> shown;
};

ScriptedPresenter::ScriptedPresenter() : state_(new State) {
  State* state = state_;
  SetMessagePresenter([state](const MessageBoxRequest& request) {
    std::lock_guard lock(state->mutex);
    state->shown.push_back(request);
    // Once the queue runs dry, further boxes get their default button.
    if (state->answers.empty()) return DefaultAnswer(request.type);
    const int answer = state->answers.front();
    state->answers.pop_front();
    return answer;
  });
}

ScriptedPresenter::~ScriptedPresenter() {
  // The presenter captured a raw pointer to the state, so it is uninstalled before the state is
  // deleted.
  SetMessagePresenter(nullptr);
  delete state_;
}

void ScriptedPresenter::Answer(int code) {
  std::lock_guard lock(state_->mutex);
  state_->answers.push_back(code);
}

std::vector<MessageBoxRequest> ScriptedPresenter::Shown() const {
  std::lock_guard lock(state_->mutex);
  return state_->shown;
}

std::size_t ScriptedPresenter::Count() const {
  std::lock_guard lock(state_->mutex);
  return state_->shown.size();
}

void ScriptedPresenter::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->shown.clear();
  state_->answers.clear();
}

}  // namespace platform
