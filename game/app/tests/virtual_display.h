#pragma once
// A virtual X display (Xvfb, without TCP) on a free display number for the life of the
// object, for the whole-program tests and benchmarks. Name() is empty when none could start.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace XK::Test {

class VirtualDisplay {
public:
  // `screen` is Xvfb's screen geometry and depth ("1280x1024x24" unless a test needs a desktop
  // of another size).
  explicit VirtualDisplay(const std::string& screen = "1280x1024x24")
  {
    // Xvfb picks a free display number itself and writes it to the pipe once it serves it:
    // choosing the number here would race against tests starting displays in parallel (two
    // could take one number, and the first to end would close the other's display).
    int fds[2];
    if (pipe(fds) != 0)
      return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd ready = {fds[0], POLLIN, 0};
    char c = 0;
    while (m_pid > 0 && poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty() && c == '\n')
      m_name = ":" + number;
    else
      Stop();
  }
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& Name() const { return m_name; }

private:
  void Stop()
  {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }
  pid_t m_pid = -1;
  std::string m_name;
};

} // namespace XK::Test
