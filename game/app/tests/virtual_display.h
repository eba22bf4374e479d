#pragma once
// A virtual X display (Xvfb, without TCP) on a free display number for the life of the
// object, for the whole-program tests and benchmarks. Name() is empty when none could start;
// Why() then says what went wrong. A test fails then rather than skip: a display is part of
// what the test needs, as its program is.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace XK::Test {

class VirtualDisplay {
public:
  // `screen` is Xvfb's screen geometry and depth ("1280x1024x24" unless a test needs a desktop
  // of another size).
  explicit VirtualDisplay(const std::string& screen = "1280x1024x24")
  {
    // A server that ends before it serves (another took the number it chose between its check
    // and its bind) is started again: it then chooses another number.
    for (int attempt = 0; attempt < 3 && m_name.empty(); ++attempt)
      StartServer(screen);
  }
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& Name() const { return m_name; }
  const std::string& Why() const { return m_why; }
  // Ends the display server now, as a logout or a crashed server would under its clients.
  void Stop()
  {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }

private:
  // Xvfb picks a free display number itself and writes it to the pipe once it serves it:
  // choosing the number here would race against tests starting displays in parallel (two could
  // take one number, and the first to end would close the other's display). A loaded machine
  // may take many seconds to start it, so the bound is minutes.
  // -noreset: by default the server resets when its last client leaves and drops a client whose
  // connection is still being set up then, so a program starting while a test's xwininfo or
  // xdotool came and went was told the display cannot be opened (a slow start on a busy machine
  // meets many such ends).
  void StartServer(const std::string& screen)
  {
    int fds[2];
    if (pipe(fds) != 0) {
      m_why = "no pipe for Xvfb's display number";
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    bool closed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
      pollfd ready = {fds[0], POLLIN, 0};
      const int polled = poll(&ready, 1, 1000);
      if (polled == 0 || (polled < 0 && errno == EINTR))
        continue;
      // Readable, or the far end closed: reading nothing means the server has ended.
      closed = polled < 0 || read(fds[0], &c, 1) != 1;
      if (closed || c == '\n')
        break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty() && c == '\n') {
      m_name = ":" + number;
      return;
    }
    if (m_pid < 0) {
      m_why = "Xvfb could not be started";
      return;
    }
    int status = 0;
    if (closed && waitpid(m_pid, &status, 0) == m_pid) {
      m_pid = -1;
      m_why = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed" : "Xvfb ended before it served a display";
      return;
    }
    m_why = "Xvfb served no display within three minutes";
    Stop();
  }

  pid_t m_pid = -1;
  std::string m_name;
  std::string m_why;
};

} // namespace XK::Test
