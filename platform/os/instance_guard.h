#pragma once
// The single-instance guard: at most one running program per (title, data directory).
//
// The running instance holds an exclusive flock on "<title>.lock" inside the data directory
// itself (the user folder), made there mode 0600 when missing. The lock is the folder's, not the
// session's: two programs started with different runtime directories or environments, or naming
// the folder by different paths or links, meet the same file, so only one of them runs on it,
// while instances of other data directories run side by side (tests). What stands under the
// lock's name is not trusted: a link, a folder, a FIFO or another user's file there is refused,
// never followed or waited on, and so is a lock the system will not take. The lock dies with
// the process.
//
// Beside it the instance listens on an abstract local socket named after the title and the
// folder's resolved path; a second instance connects to it to ask the first to raise its
// window. Only requests from the same user are honoured.
//
// Serving requests never waits: each call reads what the connections have sent so far and
// leaves the rest for the next call. A call accepts at most kAcceptsPerCall new connections and
// keeps at most kPendingConnections unfinished ones (the oldest goes to make room); one that has
// not sent its whole request kPendingMs after it was accepted is closed. So a neighbour that
// keeps connecting without sending costs a frame a few system calls, never a wait.
//
// Threads: a guard belongs to the thread that acquired it (the main thread at start-up);
// LockPath and AskToRaise touch no guard and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace XK {

class InstanceGuard {
public:
  static constexpr int kAcceptsPerCall = 4;
  static constexpr size_t kPendingConnections = 8;
  static constexpr int64_t kPendingMs = 1000;

  // `clockMs` times the pending connections (a steady clock in milliseconds; null: the
  // system's monotonic clock). Tests pass their own.
  explicit InstanceGuard(int64_t (*clockMs)() = nullptr);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  enum class Result { Acquired, AlreadyRunning, Failed };

  // Takes the lock for (title, dataDir) and starts listening for raise requests.
  // AlreadyRunning when another process holds it; Failed when the lock cannot be had (the folder
  // missing or not writable for a first lock, something else under the lock's name, a lock the
  // system refuses): `problem`, when given, then names the lock file and says why ("" otherwise).
  // Taking it again while held returns Acquired.
  Result Acquire(std::string_view title, const std::filesystem::path& dataDir, std::string* problem = nullptr);
  // Drops the lock and stops listening (also done by the destructor).
  void Release();
  bool IsHeld() const { return m_lockFd >= 0; }

  // Running instance: true when at least one raise request was completed since the last call.
  // Never blocks.
  bool TakeRaiseRequest();

  // Second instance: asks the running instance of (title, dataDir) to raise its window.
  // False when none listens.
  static bool AskToRaise(std::string_view title, const std::filesystem::path& dataDir);
  // A socket connected to the running instance's listener (the caller closes it); -1 when none
  // listens or its queue is full.
  static int Connect(std::string_view title, const std::filesystem::path& dataDir);

  // The lock file's path for (title, dataDir).
  static std::filesystem::path LockPath(std::string_view title, const std::filesystem::path& dataDir);

private:
  struct Pending {
    int fd = -1;
    int64_t acceptedMs = 0;
    size_t received = 0;
    char request[8] = {};
  };
  // Reads what `pending` has sent; true when it is done with (a whole request, its end, an
  // error or its time up), `raise` set when it was a whole raise request.
  static bool Serve(Pending& pending, int64_t now, bool* raise);
  void AcceptSome(int64_t now);
  void ClosePending();

  int64_t (*m_clockMs)() = nullptr;
  int m_lockFd = -1;
  int m_listenFd = -1;
  std::vector<Pending> m_pending;
};

} // namespace XK
