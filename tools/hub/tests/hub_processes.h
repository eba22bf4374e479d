#pragma once
// The hub and its users as processes of their own, talking over loopback: a child process with
// its standard input and output on pipes, read line by line with a time bound, and killed when
// the test is done with it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace XK::HubTest {

class ChildProcess {
public:
  // `blocked`: signals the child starts with blocked (none when empty).
  explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<int>& blocked = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal : blocked) sigaddset(&mask, signal);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), environ) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~ChildProcess() {
    Kill();
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return m_pid > 0; }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_in, text.data(), text.size()), ssize_t(text.size()));
  }
  // The next line of output; "" when none came within the time.
  std::string ReadLine(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      if (const size_t end = m_buffer.find('\n'); end != std::string::npos) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return {};
      pollfd fd{m_out, POLLIN, 0};
      if (poll(&fd, 1, int(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t got = read(m_out, chunk, sizeof chunk);
      if (got <= 0) return {};
      m_buffer.append(chunk, size_t(got));
    }
  }
  std::string Ask(const std::string& line, int timeoutMs = 10000) {
    Send(line);
    return ReadLine(timeoutMs);
  }
  // Waits at most `timeoutMs` for the child to end by itself (after "quit"); false when it runs on.
  bool WaitForExit(int timeoutMs = 5000) {
    for (int waited = 0; m_pid > 0 && waited < timeoutMs; waited += 10) {
      if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_pid = -1;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_pid <= 0;
  }
  // The exit code once WaitForExit saw the child end by itself; -1 when a signal ended it.
  int ExitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
  void Signal(int signal) {
    if (m_pid > 0) kill(m_pid, signal);
  }
  // Waits at most five seconds for the child to end after a signal; SIGKILL after that.
  void Kill(int signal = SIGKILL) {
    if (m_pid <= 0) return;
    kill(m_pid, signal);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

private:
  pid_t m_pid = -1;
  int m_status = 0;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
};

// The port a hub wrote once it answers; 0 when the file did not appear in time.
inline int WaitForPortFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    int port = 0;
    if (in >> port && port > 0) return port;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

} // namespace XK::HubTest
