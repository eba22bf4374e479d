#pragma once
// The text form of a message box, for runs without a display: one line on stderr.
// Any thread (the line is written with one call).

#include "platform/os/os.h"

#include <string>

namespace XK {

void xk_Os_PrintMessageBox(const std::string& title, const std::string& text, OsMessageKind kind);

} // namespace XK
