/*
 * Keeps the named debug outputs of one manager and filters what they write. A global pointer names
 * the current manager, and each output's Write consults it through Passes before it formats
 * anything. Adding an output sets its level, opens it and registers it; closing sends each output
 * a last message first. The manager's storage belongs to the caller, so destroying it only empties
 * it and clears the pointer.
 */
#include "engine/foundation/log/debug_log.h"

#include "engine/foundation/files/file_io.h"

#include <ctime>
#include <cstdio>

namespace {

XK::DebugLog* g_instance = nullptr;
void (*g_consolePrint)(const char* line) = nullptr;

// With threshold 2, an output at level 1 takes messages of level 1 and up, while one at the
// default level 2 takes none. Without a manager the threshold counts as 0 and nothing passes.
bool Passes(const XK::IDebugLog& output, int level) {
  const XK::DebugLog* log = g_instance;
  const int threshold = log ? log->threshold : 0;
  return threshold != 0 && output.GetLevel() < threshold && level >= output.GetLevel();
}

} // namespace

namespace XK {

bool DebugLogFileOutput::Open(const char* name) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The folder is read only here, so a later change of the manager's name does not move a file
  // that is already open.
  const std::string folder = g_instance ? g_instance->name : "DATA";
  m_file = xk_File_Open((folder + "/" + name + ".txt").c_str(), "wb");
  return m_file != nullptr;
}

void DebugLogFileOutput::Close() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_file) xk_fclose(m_file);
  m_file = nullptr;
}

void DebugLogFileOutput::Write(const char* message, int level) {
  if (!Passes(*this, level)) return;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_file) return;
  xk_fprintf(m_file, "%s (L%d)\t%s\n", xk_DebugLog_TimeStamp().c_str(), level, message);
  xk_FileIO_Functions().Fflush(m_file);
}

void DebugLogDebuggerOutput::Write(const char* message, int level) {
  if (Passes(*this, level)) std::fprintf(stderr, "%s%s\n", xk_DebugLog_TimeStamp().c_str(), message);
}

void DebugLogConsoleOutput::Write(const char* message, int level) {
  if (Passes(*this, level) && g_consolePrint) g_consolePrint(message);
}

} // namespace XK

XK::DebugLog* xk_DebugLog_Create(XK::DebugLog* storage) {
  *storage = XK::DebugLog{};
  g_instance = storage;
  return storage;
}

XK::DebugLog* xk_DebugLog_Get() { return g_instance; }

void xk_DebugLog_SetName(const char* name) {
  if (g_instance) g_instance->name = name ? name : "";
}

void xk_DebugLog_Add(const char* name, std::unique_ptr<XK::IDebugLog> output) {
  if (!g_instance || !name || !output) return;
  // This replaces any level set beforehand; change an output's level after adding it.
  output->SetLevel(g_instance->defaultLevel);
  // The result is not checked: a file output that failed to open is still registered, and its
  // Write returns at the null file.
  output->Open(name);
  g_instance->outputs[name] = std::move(output);
  g_instance->active = true;
}

void xk_DebugLog_CloseAll(XK::DebugLog* log) {
  if (!log) return;
  for (auto& [name, output] : log->outputs) {
    output->Write("Logging system closing down", 3);
    output->Close();
  }
  log->outputs.clear();
  log->active = false;
  log->name.clear();
}

void xk_DebugLog_Destroy(XK::DebugLog* log) {
  // Closing comes first because the outputs' last message is filtered through g_instance and would
  // be dropped once that is null.
  xk_DebugLog_CloseAll(log);
  if (g_instance == log) g_instance = nullptr;
}

std::string xk_DebugLog_TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc = {};
  std::tm local = {};
  gmtime_r(&now, &utc);
  localtime_r(&now, &local);
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%02d:%02d", utc.tm_mday, utc.tm_mon, utc.tm_year + 1900, hour,
                local.tm_min, local.tm_sec);
  return stamp;
}

void xk_DebugLog_SetConsolePrint(void (*print)(const char* line)) { g_consolePrint = print; }
