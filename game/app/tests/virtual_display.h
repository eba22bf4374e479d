#pragma once
// A virtual X display (Xvfb, without TCP) on a free display number for the life of the
// object, for the whole-program tests and benchmarks. Name() is empty when none could start.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace XK::Test {

class VirtualDisplay {
public:
  VirtualDisplay()
  {
    namespace fs = std::filesystem;
    for (int n = 91; n < 400 && m_pid <= 0; ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      const std::string display = ":" + std::to_string(n);
      m_pid = fork();
      if (m_pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr);
        _exit(127);
      }
      for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        m_name = display;
      else
        Stop();
    }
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
