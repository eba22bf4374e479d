/*
 * Holds the settings the program gives the online layer and writes its log lines. Both log
 * functions format into a fixed buffer and pass it to LogLine, which picks the sink or stderr; the
 * start-failure one also keeps its text until it is cleared or replaced.
 */
#include "platform/online/online_host.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace XK {
namespace {

OnlineLogSink g_logSink = nullptr;

// A function-local static is built on first use, so a static initialiser elsewhere can call this
// at any point of start-up.
std::filesystem::path& UserFolder() {
  static std::filesystem::path folder;
  return folder;
}

UserFileTargets& CloudFileNames() {
  static UserFileTargets names = [](std::string_view) { return false; };
  return names;
}

} // namespace

void xk_Online_SetLogSink(OnlineLogSink sink) { g_logSink = sink; }

void xk_Online_SetUserFolder(const std::filesystem::path& folder) { UserFolder() = folder; }

const std::filesystem::path& xk_Online_UserFolder() { return UserFolder(); }

void xk_Online_SetCloudFileNames(UserFileTargets names) {
  // An empty function is replaced by one that matches no name, so readers can call the stored one
  // without a check.
  CloudFileNames() = names ? std::move(names) : [](std::string_view) { return false; };
}

const UserFileTargets& xk_Online_CloudFileNames() { return CloudFileNames(); }

namespace {

std::string g_startFailure;

void LogLine(const char* line) {
  if (g_logSink)
    g_logSink(line);
  else
    std::fputs(line, stderr);
}

} // namespace

void xk_Online_Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  LogLine(line);
}

void xk_Online_LogStartFailure(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  LogLine(line);
  // The box shows the reason without the log's tag.
  constexpr std::string_view kTag = "ONLINE: ";
  // "ONLINE: [hub] No\n" is kept as "[hub] No"; a line without the tag is kept from its first
  // character.
  g_startFailure = std::string_view(line).starts_with(kTag) ? line + kTag.size() : line;
  while (!g_startFailure.empty() && g_startFailure.back() == '\n')
    g_startFailure.pop_back();
}

const std::string& xk_Online_StartFailure() {
  return g_startFailure;
}

void xk_Online_ClearStartFailure() {
  g_startFailure.clear();
}

} // namespace XK
