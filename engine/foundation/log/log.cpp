#include "engine/foundation/log/log.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLogName = "DUVEZA.TXT";
constexpr int kLineBytes = 1024; // longer lines are cut to 1023 characters

std::mutex g_openLock;
XK::FileHandle* g_file = nullptr;
std::string g_path;
std::atomic<bool> g_writing{false};
std::atomic<uint32_t> g_categories{0};
bool g_wroteText = false;

void WriteLine(const char* format, va_list arguments) {
  char line[kLineBytes];
  std::vsnprintf(line, sizeof line, format, arguments);
  xk_Log_Open();
  if (!g_file) return;
  xk_fprintf(g_file, "%s\n", line);
  xk_FileIO_Functions().Fflush(g_file);
  g_wroteText = true;
}

} // namespace

void xk_Log_Open() {
  std::lock_guard<std::mutex> lock(g_openLock);
  if (g_file || !g_path.empty()) return;
  g_path = xk_UserDir_File(kLogName);
  g_file = xk_File_Open(g_path.c_str(), "wb");
  if (!g_file) std::fprintf(stderr, "LOG: [%s] could not be created\n", g_path.c_str());
}

void xk_Log_Printf(const char* format, ...) {
  if (g_writing.exchange(true)) return;
  va_list arguments;
  va_start(arguments, format);
  WriteLine(format, arguments);
  va_end(arguments);
  g_writing = false;
}

void xk_Log_PrintfIf(uint32_t mask, const char* format, ...) {
  if ((mask & g_categories.load()) == 0) return;
  va_list arguments;
  va_start(arguments, format);
  WriteLine(format, arguments);
  va_end(arguments);
}

void xk_Log_SetCategories(uint32_t mask) { g_categories = mask; }

void xk_Log_Flush() {
  if (g_file) xk_FileIO_Functions().Fflush(g_file);
}

bool xk_Log_Close() {
  std::lock_guard<std::mutex> lock(g_openLock);
  const bool hadText = g_wroteText;
  if (g_file) xk_fclose(g_file);
  g_file = nullptr;
  g_path.clear();
  g_wroteText = false;
  return hadText;
}

std::string xk_Log_Path() { return xk_UserDir_File(kLogName); }
