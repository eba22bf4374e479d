#pragma once
// Who may take a session or make a new account, counted by address and by address block, so
// that one machine or one network with many addresses cannot take every place:
// - sessions: at most maxSessionsPerAddress for one IPv4 address and maxSessionsPerBlock for its
//   block (HubAddressBlock), counted apart for the players who have played before (their account
//   was made before the session) and for newcomers, so that newcomers from one address or block
//   (the loopback range among them) never take the places of its returning players;
// - new accounts: each address, each block and the whole hub has an allowance (a burst, then one
//   more every so many seconds); a claim needs all three and takes one from each.
// Records are kept only for what needs them: a session count while its address or block holds a
// session, an allowance while it is not whole again (Forget drops the whole ones). A refused
// session or claim leaves no record.
//
// Threads: the daemon's thread only.

#include "platform/sockets/sockets.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace XK {

// New accounts one party may make: `burst` at once (at least one), then one per `seconds`;
// seconds <= 0 sets no limit.
struct HubClaimPace {
  double burst = 0;
  double seconds = 0;
};

// The pace of `perMinute` new accounts a minute, as many at once (HubAdmission lets at least one
// in, so any rate above 0 admits one every 1/perMinute minutes); 0 sets no limit.
HubClaimPace HubClaimsPerMinute(double perMinute);

struct HubAdmissionSettings {
  size_t maxSessionsPerAddress = 8;
  size_t maxSessionsPerBlock = 64;
  HubClaimPace addressClaims{8, 30.0};
  HubClaimPace blockClaims{64, 5.0};
  HubClaimPace hubClaims{120, 0.5};
};

// The block an address is counted in: its /24, and the whole of 127.0.0.0/8 as one (one machine).
uint32_t HubAddressBlock(const SocketEndpoint& from);

class HubAdmission {
public:
  explicit HubAdmission(const HubAdmissionSettings& settings);

  // Whether `from` may hold one more session of a returning player (`known`) or a newcomer:
  // false when its address or its block holds as many of that kind as allowed.
  bool MayHoldSession(const SocketEndpoint& from, bool known) const;
  void SessionStarted(const SocketEndpoint& from, bool known);
  void SessionEnded(const SocketEndpoint& from, bool known);

  // Whether `from` may make a new account now (its address, its block and the hub each have one
  // left); takes nothing.
  bool MayClaim(const SocketEndpoint& from, double now) const;
  // Takes the account made from each allowance.
  void Claimed(const SocketEndpoint& from, double now);
  // Drops the allowances that are whole again.
  void Forget(double now);

  // Records kept for addresses and for blocks, sessions and allowances together.
  size_t AddressRecords() const {
    return m_addressSessions[0].size() + m_addressSessions[1].size() + m_addressClaims.size();
  }
  size_t BlockRecords() const { return m_blockSessions[0].size() + m_blockSessions[1].size() + m_blockClaims.size(); }

private:
  struct Allowance {
    double left = 0;
    double at = 0;
  };
  // What is left of an allowance at `now` (a missing one is whole).
  static double Left(const HubClaimPace& pace, const Allowance* allowance, double now);
  static double Burst(const HubClaimPace& pace);
  static void Take(const HubClaimPace& pace, Allowance& allowance, double now);
  static void ForgetWhole(const HubClaimPace& pace, std::map<uint32_t, Allowance>& allowances, double now);

  HubAdmissionSettings m_settings;
  // Session counts by address and by block: [0] newcomers, [1] returning players.
  std::map<uint32_t, size_t> m_addressSessions[2];
  std::map<uint32_t, size_t> m_blockSessions[2];
  std::map<uint32_t, Allowance> m_addressClaims;
  std::map<uint32_t, Allowance> m_blockClaims;
  Allowance m_hubClaims;
};

} // namespace XK
