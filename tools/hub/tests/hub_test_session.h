#pragma once
// The network session of one hub test user as the game runs it: a network context with the
// online session provider over the user's services, the engine's data distribution on top, and
// an ordered guaranteed test class. hub_test_user drives it with its session commands:
//
//   host GAME_TYPE                  "hosted LOBBY" or "fail CODE": a session in a new lobby
//   invited                         "invited LOBBY": the last lobby handed to the invitation
//                                   hook ("+connect_lobby" or an invitation; 0 for none)
//   joininvited                     "joined CODE HOST": joins that lobby as an invitation,
//                                   through the session layer's join handshake
//   session MS                      "session MEMBERS HOST_KNOWN", once both machines know each
//                                   other or MS have passed
//   stream COUNT MS                 "streamed RECEIVED IN_ORDER FAILED QUEUED": sends COUNT
//                                   messages to the other machine (host: to all; client: to the
//                                   host) and pumps until COUNT arrived and every one sent was
//                                   acknowledged, or MS have passed
//
// The context is made at the first session command; between commands the user pumps it.

#include "engine/net/tests/guarantee_support.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace XK {
class IOnline;
}

class HubTestSession {
public:
  HubTestSession() = default;
  ~HubTestSession();
  HubTestSession(const HubTestSession&) = delete;
  HubTestSession& operator=(const HubTestSession&) = delete;

  bool Started() const { return m_ctx != nullptr; }
  // One step of the network: the services' callbacks, then flush and update.
  void Pump();
  // Answers a session command; false when `command` is not one.
  bool Do(XK::IOnline* online, const std::string& command, std::istringstream& in, std::string* answer);
  // The lobby this machine hosts or joined (0 when none).
  uint64_t Lobby() const;

private:
  bool Start(XK::IOnline* online);
  std::string Host(std::istringstream& in);
  std::string JoinInvited();
  std::string WaitForSession(std::istringstream& in);
  std::string Stream(std::istringstream& in);
  template <class Poll>
  int PollWhile(int pending, Poll poll);

  XK::IOnline* m_online = nullptr;
  XK::nettest::SteadyClock m_clock;
  XK::nettest::Traffic m_traffic;  // the context's handlers write here until it is gone
  XK::nettest::ContextPtr m_ctx;
  uint16_t m_class = 0;
  uint32_t m_queued = 0;
  XK::NetworkSession m_session{};
};
