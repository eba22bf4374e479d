#pragma once
// A hub inside the test process on a free loopback port, for users of the `hub` backend made in
// the same process: its loop runs on a thread of its own (Run, Stop) or a step at a time on the
// test's thread (Step), so a test decides when the hub answers. The backend is pointed at it
// (TOLMARAN_HUB, a user folder in the given folder) for as long as the object lives.

#include "platform/online/hub/hub_online.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"
#include "testsupport/scoped_env.h"
#include "tools/hub/hub_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace XK::HubTest {

class LoopbackHub {
public:
  explicit LoopbackHub(const std::filesystem::path& dir) : m_dir(dir) {
    xk_Online_SetUserFolder(dir / "user");
    Open(0);
  }
  ~LoopbackHub() {
    Stop();
    xk_Online_SetUserFolder({});
    SetUser(1);
  }
  LoopbackHub(const LoopbackHub&) = delete;
  LoopbackHub& operator=(const LoopbackHub&) = delete;

  // Why the hub could not be opened; empty when it runs.
  const std::string& Error() const { return m_error; }
  // The backend's hub address, for a test that points it elsewhere.
  Test::ScopedEnv& Address() { return m_address; }

  void Run() {
    m_stop = false;
    m_thread = std::thread([this] { m_server->Run(m_stop); });
  }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // Handles what has come, waiting at most `seconds` for a datagram (the hub stopped).
  void Step(double seconds) { m_server->RunOnce(seconds); }
  // A fresh hub on the same port, as after the daemon's restart: it knows no session and no
  // lobby, so a user who was logged on learns at its next request that it must log on again.
  bool Restart() {
    const bool running = m_thread.joinable();
    Stop();
    m_server.reset();
    Open(m_port);
    if (running && m_error.empty()) Run();
    return m_error.empty();
  }

  // The program's user number switch.
  static void SetUser(int user) { ASSERT_TRUE(xk_Online_ParseUserSwitch(("-online_user " + std::to_string(user)).c_str())); }
  // User `user` logged on (the hub must run on its thread: Init waits for its welcome).
  std::unique_ptr<HubOnline> LogOn(int user) {
    SetUser(user);
    auto online = std::make_unique<HubOnline>();
    EXPECT_TRUE(online->Init(480)) << "user " << user << " did not log on";
    return online;
  }

private:
  void Open(uint16_t port) {
    HubServerSettings settings;
    settings.bind.port = port;
    settings.dataDir = (m_dir / "hub").string();
    m_server = std::make_unique<HubServer>();
    m_error.clear();
    if (!m_server->Open(settings, &m_error)) return;
    m_port = m_server->Port();
    m_address.Set(("127.0.0.1:" + std::to_string(m_port)).c_str());
  }

  std::filesystem::path m_dir;
  Test::ScopedEnv m_address{"TOLMARAN_HUB", nullptr};
  std::unique_ptr<HubServer> m_server;
  uint16_t m_port = 0;
  std::string m_error;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

} // namespace XK::HubTest
