#include "engine/foundation/log/log.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"
#include "platform/os/user_file_write.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLogName = "DUVEZA.TXT";
constexpr int kLineBytes = 1024; // longer lines are cut to 1023 characters

// Every piece of state is constant-initialised, so a line may be written during static
// initialisation or by a static destructor.
std::mutex g_lock;                  // one writer at a time, whichever thread it is on
thread_local int t_depth = 0;       // writes this thread is inside; it holds g_lock while > 0
XK::FileHandle* g_file = nullptr;
bool g_opened = false;              // the first open was tried (a failed open is not retried)
bool g_wroteText = false;
std::atomic<uint32_t> g_categories{0};

// Holds the log's lock for the calling thread unless the thread holds it already (a write
// that reaches the log again from inside itself).
class WriteScope {
public:
  WriteScope() : m_lock(g_lock, std::defer_lock) {
    if (t_depth == 0) m_lock.lock();
    ++t_depth;
  }
  ~WriteScope() { --t_depth; }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;

private:
  std::unique_lock<std::mutex> m_lock;
};

void OpenFile() {
  if (g_opened) return;
  g_opened = true;
  const std::string path = xk_Log_Path();
  // A new file in the old one's place: whatever stood under the name (a FIFO that would hold
  // the open, a link to another file) is replaced, never opened.
  std::string problem;
  const int fd = XK::xk_Os_CreateUserFile(path, &problem);
  if (fd < 0) {
    std::fprintf(stderr, "LOG: [%s] could not be created: it %s; the run keeps no log\n", path.c_str(), problem.c_str());
    return;
  }
  g_file = xk_File_OpenDescriptor(fd, "wb");
  if (!g_file) std::fprintf(stderr, "LOG: [%s] could not be created\n", path.c_str());
}

void WriteLine(const char* format, va_list arguments) {
  char line[kLineBytes];
  std::vsnprintf(line, sizeof line, format, arguments);
  WriteScope scope;
  OpenFile();
  if (!g_file) return;
  xk_fprintf(g_file, "%s\n", line);
  xk_FileIO_Functions().Fflush(g_file);
  g_wroteText = true;
}

} // namespace

void xk_Log_Open() {
  WriteScope scope;
  OpenFile();
}

void xk_Log_Printf(const char* format, ...) {
  if (t_depth > 0) return; // a report raised while this thread writes a line logs nothing
  va_list arguments;
  va_start(arguments, format);
  WriteLine(format, arguments);
  va_end(arguments);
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
  WriteScope scope;
  if (g_file) xk_FileIO_Functions().Fflush(g_file);
}

bool xk_Log_Close() {
  WriteScope scope;
  const bool hadText = g_wroteText;
  if (g_file) xk_fclose(g_file);
  g_file = nullptr;
  g_opened = false;
  g_wroteText = false;
  return hadText;
}

std::string xk_Log_Path() { return xk_UserDir_File(kLogName); }
