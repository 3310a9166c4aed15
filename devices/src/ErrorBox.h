// The library's error box: the text, its caption, an OK button and the error icon.
#pragma once

#include <string>

#include "kplatform/MessageBox.h"

namespace devices {

inline void ErrorBox(const std::string& text, const std::string& caption) {
  platform::MessageBox(text, caption, platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace devices
