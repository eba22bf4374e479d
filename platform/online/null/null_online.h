#pragma once
// The backend of a program without online services: start-up fails and every accessor
// answers null, so every query answers its offline value.

#include "platform/online/online.h"

namespace XK {

class NullOnline final : public IOnline {
public:
  bool Init(uint32_t) override { return false; }
  void Shutdown() override {}
  IOnlineUser* User() override { return nullptr; }
  IOnlineFriends* Friends() override { return nullptr; }
  IOnlineUtils* Utils() override { return nullptr; }
  IOnlineUserStats* UserStats() override { return nullptr; }
  IOnlineRemoteStorage* RemoteStorage() override { return nullptr; }
  IOnlineMatchmaking* Matchmaking() override { return nullptr; }
  IOnlineNetworking* Networking() override { return nullptr; }
  IOnlineLeaderboards* Leaderboards() override { return nullptr; }
  OnlineCallbacks& Callbacks() override { return m_callbacks; }

private:
  OnlineCallbacks m_callbacks;  // nothing is ever posted
};

} // namespace XK
