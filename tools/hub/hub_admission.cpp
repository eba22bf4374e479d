/*
 * Limits how many sessions an address and its block hold at once, and how fast new accounts are
 * claimed per address, per block and for the whole hub. MayHoldSession and MayClaim change
 * nothing; the caller records what it went on to grant with SessionStarted or Claimed, and gives a
 * session back with SessionEnded. Claim allowances refill by elapsed time, worked out when they
 * are read, so no timer is needed.
 */
#include "tools/hub/hub_admission.h"

#include <algorithm>

namespace XK {
namespace {

uint32_t AddressKey(const SocketEndpoint& e) {
  return uint32_t(e.ip[0]) << 24 | uint32_t(e.ip[1]) << 16 | uint32_t(e.ip[2]) << 8 | e.ip[3];
}

template <typename Map>
void Decrement(Map& counts, uint32_t key) {
  if (const auto it = counts.find(key); it != counts.end() && --it->second == 0) counts.erase(it);
}

template <typename Map>
const typename Map::mapped_type* Find(const Map& map, uint32_t key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

} // namespace

HubClaimPace HubClaimsPerMinute(double perMinute) {
  // Zero seconds switches a pace off everywhere below, and a rate of 0 or less gives that; 30 per
  // minute gives a burst of 30 and one claim back every 2 seconds.
  if (perMinute <= 0) return {perMinute, 0};
  return {perMinute, 60.0 / perMinute};
}

uint32_t HubAddressBlock(const SocketEndpoint& from) {
  return from.ip[0] == 127 ? 0x7F000000u : AddressKey(from) & 0xFFFFFF00u;
}

HubAdmission::HubAdmission(const HubAdmissionSettings& settings)
    : m_settings(settings), m_hubClaims{Burst(settings.hubClaims), 0.0} {}

bool HubAdmission::MayHoldSession(const SocketEndpoint& from, bool known) const {
  const size_t* address = Find(m_addressSessions[known], AddressKey(from));
  const size_t* block = Find(m_blockSessions[known], HubAddressBlock(from));
  return (address ? *address : 0) < m_settings.maxSessionsPerAddress && (block ? *block : 0) < m_settings.maxSessionsPerBlock;
}

void HubAdmission::SessionStarted(const SocketEndpoint& from, bool known) {
  ++m_addressSessions[known][AddressKey(from)];
  ++m_blockSessions[known][HubAddressBlock(from)];
}

// Needs the same endpoint and known flag as SessionStarted, or a different count is lowered.
void HubAdmission::SessionEnded(const SocketEndpoint& from, bool known) {
  Decrement(m_addressSessions[known], AddressKey(from));
  Decrement(m_blockSessions[known], HubAddressBlock(from));
}

// A burst below one would never let a claim in.
double HubAdmission::Burst(const HubClaimPace& pace) { return std::max(pace.burst, 1.0); }

double HubAdmission::Left(const HubClaimPace& pace, const Allowance* allowance, double now) {
  if (pace.seconds <= 0 || !allowance) return Burst(pace);
  // With 2 seconds per claim, 0.5 left at time 10 becomes 2.0 at time 13, capped at the burst.
  return std::min(Burst(pace), allowance->left + (now - allowance->at) / pace.seconds);
}

void HubAdmission::Take(const HubClaimPace& pace, Allowance& allowance, double now) {
  if (pace.seconds <= 0) return;
  allowance.left = Left(pace, &allowance, now) - 1.0;
  allowance.at = now;
}

bool HubAdmission::MayClaim(const SocketEndpoint& from, double now) const {
  const auto has = [now](const HubClaimPace& pace, const Allowance* allowance) {
    return pace.seconds <= 0 || Left(pace, allowance, now) >= 1.0;
  };
  return has(m_settings.addressClaims, Find(m_addressClaims, AddressKey(from))) &&
         has(m_settings.blockClaims, Find(m_blockClaims, HubAddressBlock(from))) && has(m_settings.hubClaims, &m_hubClaims);
}

void HubAdmission::Claimed(const SocketEndpoint& from, double now) {
  const auto take = [now](const HubClaimPace& pace, std::map<uint32_t, Allowance>& allowances, uint32_t key) {
    if (pace.seconds <= 0) return;
    Take(pace, allowances.try_emplace(key, Allowance{Burst(pace), now}).first->second, now);
  };
  take(m_settings.addressClaims, m_addressClaims, AddressKey(from));
  take(m_settings.blockClaims, m_blockClaims, HubAddressBlock(from));
  Take(m_settings.hubClaims, m_hubClaims, now);
}

void HubAdmission::ForgetWhole(const HubClaimPace& pace, std::map<uint32_t, Allowance>& allowances, double now) {
  // A refilled entry reads the same as a missing one, so dropping it changes no answer and keeps
  // the maps from growing.
  std::erase_if(allowances, [&](const auto& entry) { return Left(pace, &entry.second, now) >= Burst(pace); });
}

void HubAdmission::Forget(double now) {
  ForgetWhole(m_settings.addressClaims, m_addressClaims, now);
  ForgetWhole(m_settings.blockClaims, m_blockClaims, now);
}

} // namespace XK
