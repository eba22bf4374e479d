#pragma once
// CRemoteSession: a session a search found, as the menu scripts read it (script class
// "network_session"): name, counts, ping, game type and the host's settings text. Each holds
// its own copy of the search result, so a script may keep one after the next search; the
// object itself lives until CRemoteSessionManager replaces its list, and a script's table of a
// dead object no longer names it.
//
// CRemoteSessionManager keeps one CRemoteSession a search result, in the results' order.
// Main thread (the menu scripts' thread).

#include <memory>
#include <vector>

#include "engine/net/session.h"
#include "engine/script/lua_class.h"

struct CGameSession;

// The most seats a network game has.
inline constexpr int kMaxSessionSeats = 6;

class CRemoteSession : public XK::CLuaClass<CRemoteSession> {
public:
  static const char* const kLuaTypeName;
  static const XK::LuaMethodRow<CRemoteSession> kLuaMethods[];

  explicit CRemoteSession(const XK::NetworkSession& session);
  XK::NetworkSession& GetSession() { return m_session; }
  const XK::NetworkSession& GetSession() const { return m_session; }

  // Number `index` of the settings text "%d,%d,%d,%d,%d,%d" (missing numbers read 0) as an
  // 8-bit value; the map index (4) is given less one.
  int GetSetting(int index) const;
  int GetGameType() const { return GetSetting(0); }
  int GetSetupType() const { return GetSetting(1); }
  bool GetPlayAnimations() const { return GetSetting(2) != 0; }
  int GetRollAll() const { return GetSetting(3); }
  int GetMapIndex() const { return GetSetting(4); }
  int GetGameLengthType() const { return GetSetting(5); }
  // Copies the settings into the game session before a join.
  void ApplySettings(CGameSession& gameSession) const;
  // The computer players the host reported (0 when it did not).
  void SetAIPlayers(int count) { m_aiPlayers = count; }

  int get_name(IStack& stream);
  int get_number_of_players(IStack& stream);
  int get_max_players(IStack& stream);
  int get_ping(IStack& stream);
  int get_type(IStack& stream);
  int get_variant(IStack& stream);
  int get_privateSlots(IStack& stream);
  int show_gamercard(IStack& stream);
  int get_ai_players(IStack& stream);
  int get_game_type(IStack& stream);
  int get_setup_type(IStack& stream);
  int get_play_animations(IStack& stream);
  int get_roll_all(IStack& stream);
  int get_map_index(IStack& stream);
  int get_game_length_type(IStack& stream);
  int get_ranked(IStack& stream);

private:
  XK::NetworkSession m_session;
  int m_aiPlayers = 0;
};

class CRemoteSessionManager {
public:
  // Replaces the objects by one for each session of the list (null: none).
  void Rebuild(const XK::NetworkSession* list);
  const std::vector<std::unique_ptr<CRemoteSession>>& GetSessions() const { return m_sessions; }
  // The object that stands for a session of the current list, null for any other.
  CRemoteSession* Find(const CRemoteSession* session) const;

private:
  std::vector<std::unique_ptr<CRemoteSession>> m_sessions;
};
