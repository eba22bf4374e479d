#include "platform/os/instance_guard.h"

#include "platform/os/runtime_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace XK {
namespace {

constexpr char kRaiseRequest[] = "raise";

std::string Stem(std::string_view title, const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, ec), ec);
  std::string key = absolute.lexically_normal().string();
  // FNV-1a over the path: short, stable and good enough to tell directories apart.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : key) {
    hash = (hash ^ c) * 0x100000001b3ull;
  }
  std::string stem;
  for (char c : title) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    stem += plain ? c : '_';
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return stem + "-" + hex;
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

} // namespace

InstanceGuard::~InstanceGuard() {
  Release();
}

std::filesystem::path InstanceGuard::LockPath(std::string_view title, const std::filesystem::path& dataDir) {
  std::filesystem::path dir = xk_Os_PrepareRuntimeDir();
  if (dir.empty()) dir = std::filesystem::temp_directory_path();
  return dir / (Stem(title, dataDir) + ".lock");
}

InstanceGuard::Result InstanceGuard::Acquire(std::string_view title, const std::filesystem::path& dataDir) {
  if (m_lockFd >= 0) {
    return Result::Acquired;
  }
  std::filesystem::path path = LockPath(title, dataDir);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
  }
  m_lockFd = fd;

  // Listening is a convenience: without it the guard still holds.
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock >= 0) {
    sockaddr_un addr;
    socklen_t len = SocketAddress(Stem(title, dataDir), &addr);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(sock, 4) == 0) {
      m_listenFd = sock;
    } else {
      ::close(sock);
    }
  }
  return Result::Acquired;
}

void InstanceGuard::Release() {
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
  }
  if (m_lockFd >= 0) {
    ::close(m_lockFd);
    m_lockFd = -1;
  }
}

bool InstanceGuard::TakeRaiseRequest() {
  if (m_listenFd < 0) {
    return false;
  }
  bool raise = false;
  for (;;) {
    int conn = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      return raise;
    }
    ucred cred{};
    socklen_t credLen = sizeof cred;
    char buf[sizeof kRaiseRequest] = {};
    // The sender writes before it closes; a short wait keeps a slow sender from being lost
    // without letting a silent one stall the pump.
    timeval tv{0, 100000};
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0 && cred.uid == ::getuid()) {
      ssize_t n = ::recv(conn, buf, sizeof buf - 1, 0);
      raise = raise || (n == static_cast<ssize_t>(sizeof kRaiseRequest - 1) &&
                        std::memcmp(buf, kRaiseRequest, sizeof kRaiseRequest - 1) == 0);
    }
    ::close(conn);
  }
}

bool InstanceGuard::AskToRaise(std::string_view title, const std::filesystem::path& dataDir) {
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    return false;
  }
  sockaddr_un addr;
  socklen_t len = SocketAddress(Stem(title, dataDir), &addr);
  bool sent = ::connect(sock, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
              ::send(sock, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(sizeof kRaiseRequest - 1);
  ::close(sock);
  return sent;
}

} // namespace XK
