#pragma once
// The statistics and achievements service shared by the local and sim backends: working
// values that reads and writes see, the last stored values, and where both come from.
//
// A request loads the stored values (through `load`) and answers with a UserStatsReceived
// event; until one has succeeded every read and write fails, as the online service does.
// StoreStats hands the working values to `save`: kOnlineResultFail makes StoreStats answer
// false (nothing stored; the caller tries again); otherwise a UserStatsStored event carries
// the result, and kOnlineResultOk keeps the values as stored while kOnlineResultInvalidParam
// puts the last stored values back (the service refused some).
// Names without a stored value read as 0 and "not achieved": the service keeps no schema.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/online/online.h"

namespace XK {

struct OnlineStatsSnapshot {
  std::map<std::string, bool> achievements;
  std::map<std::string, int32_t> stats;
  bool operator==(const OnlineStatsSnapshot&) const = default;
};

class OnlineStatsModel final : public IOnlineUserStats {
public:
  explicit OnlineStatsModel(OnlineCallbacks& callbacks) : m_callbacks(callbacks) {}

  // The game id the events carry (the application id, low 24 bits).
  void SetAppId(uint32_t appId) { m_gameId = appId & 0xFFFFFFu; }
  // False when the stored values cannot be had (the request's event then fails).
  std::function<bool(OnlineStatsSnapshot*)> load = [](OnlineStatsSnapshot*) { return true; };
  // The stored event's result.
  std::function<int(const OnlineStatsSnapshot&)> save = [](const OnlineStatsSnapshot&) { return kOnlineResultOk; };

  bool Received() const { return m_received; }
  const OnlineStatsSnapshot& Working() const { return m_working; }

  bool RequestCurrentStats() override;
  bool GetStat(const char* name, int32_t* out) override;
  bool SetStat(const char* name, int32_t value) override;
  bool GetAchievement(const char* name, bool* achieved) override;
  bool SetAchievement(const char* name) override;
  bool ClearAchievement(const char* name) override;
  bool StoreStats() override;

private:
  void PostResult(OnlineEventKind kind, int result);

  OnlineCallbacks& m_callbacks;
  uint64_t m_gameId = 0;
  bool m_received = false;
  OnlineStatsSnapshot m_working;
  OnlineStatsSnapshot m_stored;
};

} // namespace XK
