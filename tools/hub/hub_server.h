#pragma once
// The daemon's loop: one UDP socket, the hub state, the leaderboards file and the test link.
// Open binds the socket (port 0 takes a free one), opens the leaderboards, writes the operator's
// control key (readable by its owner only) and, last, the port file, so a script that waits for
// the port file finds a hub that answers.
//
// Threads: Run blocks the calling thread until `stop` is set (checked between any two requests and
// at least every 100 ms); nothing else may touch the server meanwhile.

#include "tools/hub/hub_leaderboards.h"
#include "tools/hub/hub_link.h"
#include "tools/hub/hub_state.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace XK {

struct HubServerSettings {
  SocketEndpoint bind{{127, 0, 0, 1}, 27100};
  HubSettings hub;
  HubLinkSettings link;
  std::string dataDir;    // holds "leaderboards.sqlite" and "control.key"
  std::string portFile;   // empty: none
};

class HubServer : public IHubSender {
public:
  HubServer();
  ~HubServer() override;

  // False with *error set when the socket, the files or the random source fail.
  bool Open(const HubServerSettings& settings, std::string* error);
  uint16_t Port() const { return m_port; }

  // Waits at most `maxWaitSeconds` for datagrams and handles what came (stopping early once
  // `stop` is set), then expires silent sessions and sends held packets that are due.
  void RunOnce(double maxWaitSeconds, const std::atomic<bool>* stop = nullptr);
  void Run(const std::atomic<bool>& stop);

  const HubState& State() const { return *m_state; }

  void Send(const SocketEndpoint& to, const uint8_t* data, size_t size, bool relayed) override;

private:
  double Now() const;

  std::unique_ptr<IUdpSocket> m_socket;
  HubLeaderboards m_boards;
  std::unique_ptr<HubState> m_state;
  std::unique_ptr<HubLink> m_link;
  uint16_t m_port = 0;
  double m_lastExpire = 0.0;
  std::chrono::steady_clock::time_point m_start;
};

// The control key file and the leaderboards file inside a data folder.
std::string HubControlKeyPath(const std::string& dataDir);
std::string HubLeaderboardsPath(const std::string& dataDir);
// The key as 32 hex digits in a file only its owner may read; false when it cannot be written.
bool HubWriteControlKey(const std::string& path, const HubToken& key);
bool HubReadControlKey(const std::string& path, HubToken* key);

} // namespace XK
