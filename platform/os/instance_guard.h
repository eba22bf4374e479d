#pragma once
// The single-instance guard: at most one running program per (title, data directory).
//
// The running instance holds an exclusive flock on "<title>-<key>.lock" in the user's
// runtime directory (runtime_dir.h; the temporary directory when there is none), where <key> is a
// hash of the data directory's absolute path, so tests and side-by-side installs with
// other data directories run together. The lock dies with the process. Beside it the
// instance listens on an abstract local socket of the same name; a second instance
// connects to it to ask the first to raise its window. Only requests from the same user
// are honoured.
//
// Threads: a guard belongs to the thread that acquired it (the main thread at start-up);
// LockPath and AskToRaise touch no guard and may be called from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace XK {

class InstanceGuard {
public:
  InstanceGuard() = default;
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  enum class Result { Acquired, AlreadyRunning, Failed };

  // Takes the lock for (title, dataDir) and starts listening for raise requests.
  // AlreadyRunning when another process holds it; Failed when the lock file cannot be
  // opened. Taking it again while held returns Acquired.
  Result Acquire(std::string_view title, const std::filesystem::path& dataDir);
  // Drops the lock and stops listening (also done by the destructor).
  void Release();
  bool IsHeld() const { return m_lockFd >= 0; }

  // Running instance: true when at least one raise request arrived since the last call.
  // Never blocks.
  bool TakeRaiseRequest();

  // Second instance: asks the running instance of (title, dataDir) to raise its window.
  // False when none listens.
  static bool AskToRaise(std::string_view title, const std::filesystem::path& dataDir);

  // The lock file's path for (title, dataDir).
  static std::filesystem::path LockPath(std::string_view title, const std::filesystem::path& dataDir);

private:
  int m_lockFd = -1;
  int m_listenFd = -1;
};

} // namespace XK
