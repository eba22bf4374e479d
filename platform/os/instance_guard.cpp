#include "platform/os/instance_guard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace XK {
namespace {

constexpr char kRaiseRequest[] = "raise";

// The title as a file-name part: letters and digits, the rest '_'.
std::string TitleStem(std::string_view title) {
  std::string stem;
  for (char c : title) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    stem += plain ? c : '_';
  }
  return stem;
}

// The socket's name: the title and a hash of the folder's resolved absolute path, so every
// spelling of the folder (a link to it included) meets the same listener.
std::string SocketStem(std::string_view title, const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, ec), ec);
  std::string key = absolute.lexically_normal().string();
  // FNV-1a over the path: short, stable and good enough to tell directories apart.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : key) {
    hash = (hash ^ c) * 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return TitleStem(title) + "-" + hex;
}

// An abstract socket address (leading NUL): nothing on disk to clean up.
socklen_t SocketAddress(const std::string& stem, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string name = "xk-instance-" + stem;
  size_t len = std::min(name.size(), sizeof addr->sun_path - 1);
  std::memcpy(addr->sun_path + 1, name.data(), len);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

InstanceGuard::InstanceGuard(int64_t (*clockMs)()) : m_clockMs(clockMs ? clockMs : SteadyMs) {}

InstanceGuard::~InstanceGuard() {
  Release();
}

std::filesystem::path InstanceGuard::LockPath(std::string_view title, const std::filesystem::path& dataDir) {
  return dataDir / (TitleStem(title) + ".lock");
}

InstanceGuard::Result InstanceGuard::Acquire(std::string_view title, const std::filesystem::path& dataDir, std::string* problem) {
  if (problem) problem->clear();
  if (m_lockFd >= 0) {
    return Result::Acquired;
  }
  const std::filesystem::path path = LockPath(title, dataDir);
  const auto fail = [&](const std::string& what) {
    if (problem) *problem = path.string() + " " + what;
    return Result::Failed;
  };
  // O_NOFOLLOW: a link under the name is refused; O_NONBLOCK: a FIFO there never holds the open.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  const int reason = errno;
  // A folder the user may not write still locks when its lock file is there from an earlier run.
  if (fd < 0 && (reason == EACCES || reason == EROFS)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    if (reason == ELOOP) return fail("is a link, not a lock file");
    if (reason == EISDIR) return fail("is a folder, not a lock file");
    return fail(std::string("cannot be made or opened: ") + std::strerror(reason));
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    return fail(S_ISREG(status.st_mode) ? "belongs to another user" : "is not a regular file");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::AlreadyRunning;
    return fail(std::string("cannot be locked: ") + std::strerror(err));
  }
  m_lockFd = fd;

  // Listening is a convenience: without it the guard still holds.
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock >= 0) {
    sockaddr_un addr;
    socklen_t len = SocketAddress(SocketStem(title, dataDir), &addr);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(sock, 16) == 0) {
      m_listenFd = sock;
    } else {
      ::close(sock);
    }
  }
  return Result::Acquired;
}

void InstanceGuard::Release() {
  ClosePending();
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
  }
  if (m_lockFd >= 0) {
    ::close(m_lockFd);
    m_lockFd = -1;
  }
}

void InstanceGuard::ClosePending() {
  for (const Pending& pending : m_pending) ::close(pending.fd);
  m_pending.clear();
}

bool InstanceGuard::Serve(Pending& pending, int64_t now, bool* raise) {
  constexpr size_t kLength = sizeof kRaiseRequest - 1;
  static_assert(kLength < sizeof Pending::request);
  const ssize_t n = ::recv(pending.fd, pending.request + pending.received, kLength - pending.received, MSG_DONTWAIT);
  if (n > 0) pending.received += size_t(n);
  if (pending.received == kLength) {
    *raise = *raise || std::memcmp(pending.request, kRaiseRequest, kLength) == 0;
    return true;
  }
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
  return now - pending.acceptedMs >= kPendingMs;
}

void InstanceGuard::AcceptSome(int64_t now) {
  for (int i = 0; i < kAcceptsPerCall; ++i) {
    const int conn = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) return;
    ucred cred{};
    socklen_t credLen = sizeof cred;
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) != 0 || cred.uid != ::getuid()) {
      ::close(conn);
      continue;
    }
    if (m_pending.size() >= kPendingConnections) {
      ::close(m_pending.front().fd);
      m_pending.erase(m_pending.begin());
    }
    Pending pending;
    pending.fd = conn;
    pending.acceptedMs = now;
    m_pending.push_back(pending);
  }
}

bool InstanceGuard::TakeRaiseRequest() {
  if (m_listenFd < 0) {
    return false;
  }
  const int64_t now = m_clockMs();
  AcceptSome(now);
  bool raise = false;
  std::erase_if(m_pending, [&](Pending& pending) {
    if (!Serve(pending, now, &raise)) return false;
    ::close(pending.fd);
    return true;
  });
  return raise;
}

int InstanceGuard::Connect(std::string_view title, const std::filesystem::path& dataDir) {
  // Non-blocking, so a full queue is an answer rather than a wait.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    return -1;
  }
  sockaddr_un addr;
  const socklen_t len = SocketAddress(SocketStem(title, dataDir), &addr);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

bool InstanceGuard::AskToRaise(std::string_view title, const std::filesystem::path& dataDir) {
  const int sock = Connect(title, dataDir);
  if (sock < 0) {
    return false;
  }
  // The request fits the socket's buffer: sending it never waits.
  const bool sent = ::send(sock, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(sizeof kRaiseRequest - 1);
  ::close(sock);
  return sent;
}

} // namespace XK
