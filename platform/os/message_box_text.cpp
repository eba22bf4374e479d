/*
 * Writes a message to stderr as one tagged line and flushes it; kinds other than Error and Warning
 * become "info".
 */
#include "platform/os/message_box_text.h"

#include <cstdio>

namespace XK {

void xk_Os_PrintMessageBox(const std::string& title, const std::string& text, OsMessageKind kind) {
  const char* tag = kind == OsMessageKind::Error ? "error" : kind == OsMessageKind::Warning ? "warning" : "info";
  std::fprintf(stderr, "[%s] %s: %s\n", tag, title.c_str(), text.c_str());
  std::fflush(stderr);
}

} // namespace XK
