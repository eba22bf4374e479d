#pragma once
// The debug-log manager: a registry of named log outputs with levels.
//
// An output writes a message only while the manager's threshold is not 0, the output's
// level is below the threshold and the message's level is at least the output's level.
// The manager exists from the last steps of engine start-up to shut-down; one instance,
// reachable through xk_DebugLog_Get while it exists.
//
// Threads: outputs are registered and closed on the main thread; the file output locks its
// own writes.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace XK {

class IDebugLog {
public:
  virtual ~IDebugLog() = default;
  virtual bool Open(const char* name) = 0;
  virtual void Close() = 0;
  virtual void Write(const char* message, int level) = 0;
  // Every output keeps its level the same way.
  void SetLevel(int level) { m_level = level; }
  int GetLevel() const { return m_level; }

protected:
  int m_level = 2;
};

struct DebugLog {
  bool active = false;
  int defaultLevel = 2;
  int threshold = 2; // 0 switches every output off
  std::map<std::string, std::unique_ptr<IDebugLog>> outputs;
  std::string name = "DATA";
};

// Writes to the text file <manager name>/<name>.txt.
class DebugLogFileOutput : public IDebugLog {
public:
  bool Open(const char* name) override;
  void Close() override;
  void Write(const char* message, int level) override;

private:
  std::mutex m_lock;
  struct FileHandle* m_file = nullptr;
};

// Writes to the standard error stream (the debugger's output here).
class DebugLogDebuggerOutput : public IDebugLog {
public:
  bool Open(const char*) override { return true; }
  void Close() override {}
  void Write(const char* message, int level) override;
};

// Prints on the debug console through the hook set with xk_DebugLog_SetConsolePrint.
class DebugLogConsoleOutput : public IDebugLog {
public:
  bool Open(const char*) override { return true; }
  void Close() override {}
  void Write(const char* message, int level) override;
};

} // namespace XK

XK::DebugLog* xk_DebugLog_Create(XK::DebugLog* storage); // resets it and makes it the instance
XK::DebugLog* xk_DebugLog_Get();                         // null while none exists
void xk_DebugLog_SetName(const char* name);
void xk_DebugLog_Add(const char* name, std::unique_ptr<XK::IDebugLog> output); // opens it
void xk_DebugLog_CloseAll(XK::DebugLog* log);
void xk_DebugLog_Destroy(XK::DebugLog* log);
// "day/month/year h:mm:ss": UTC date (month 0 to 11), local 12-hour time.
std::string xk_DebugLog_TimeStamp();
// The debug console's print, registered by the console at start-up.
void xk_DebugLog_SetConsolePrint(void (*print)(const char* line));
