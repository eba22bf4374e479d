#pragma once
// Scenarios of lobbies, peer packets, invitations and leaderboards that any backend serving
// several users runs: the sim backend in one process, the hub backend against the daemon.
// A backend's test gives its users through OnlineTestUsers and calls the scenarios.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/online/leaderboard_names.h"
#include "platform/online/online.h"

namespace XK::OnlineScenario {

class OnlineTestUsers {
public:
  virtual ~OnlineTestUsers() = default;
  virtual int Count() const = 0;
  // User n, 1 to Count(), started.
  virtual IOnline& User(int n) = 0;
  // Lets a little time pass and runs every user's callbacks once.
  virtual void Pump() = 0;
};

// The boards every scenario may use (the game's).
inline constexpr const auto& kScenarioBoards = kLeaderboardNames;

template <class Done>
bool PumpUntil(OnlineTestUsers& users, Done done, int maxPumps = 400) {
  for (int i = 0; i < maxPumps && !done(); ++i) users.Pump();
  return done();
}

// Binds the call and pumps until its result arrives.
inline std::optional<OnlineResult> AwaitResult(OnlineTestUsers& users, OnlineCall call) {
  std::optional<OnlineResult> result;
  OnlineCallResult holder;
  holder.Set(call, [&](const OnlineResult& r) { result = r; });
  PumpUntil(users, [&] { return result.has_value(); });
  return result;
}

// Creates a public lobby of user n with the given data; 0 on failure.
inline uint64_t CreateLobbyWith(OnlineTestUsers& users, int n, int maxMembers,
                                const std::vector<std::pair<const char*, const char*>>& data) {
  IOnlineMatchmaking* mm = users.User(n).Matchmaking();
  std::optional<OnlineResult> created = AwaitResult(users, mm->CreateLobby(OnlineLobbyType::Public, maxMembers));
  if (!created || created->result != kOnlineResultOk) return 0;
  for (const auto& [key, value] : data) mm->SetLobbyData(created->lobbyId, key, value);
  return created->lobbyId;
}

inline std::vector<uint64_t> ListClassicWithFreeSlots(OnlineTestUsers& users, int n) {
  IOnlineMatchmaking* mm = users.User(n).Matchmaking();
  mm->AddRequestLobbyListStringFilter("GAME_TYPE", "Classic", OnlineLobbyComparison::Equal);
  mm->AddRequestLobbyListDistanceFilter(OnlineLobbyDistance::Worldwide);
  mm->AddRequestLobbyListNumericalFilter("PUBLIC_SLOTS", 1, OnlineLobbyComparison::EqualOrGreater);
  std::optional<OnlineResult> list = AwaitResult(users, mm->RequestLobbyList());
  std::vector<uint64_t> ids;
  if (!list) return ids;
  for (uint32_t i = 0; i < list->count; ++i) ids.push_back(mm->GetLobbyByIndex(static_cast<int>(i)));
  return ids;
}

// User 1 hosts a lobby with the ten keys; users 2 and 3 host lobbies that fail one filter
// each. User 2's list with "GAME_TYPE" equal and "PUBLIC_SLOTS" >= 1 holds exactly user 1's.
inline void RunLobbyListFilterScenario(OnlineTestUsers& users) {
  const uint64_t wanted = CreateLobbyWith(users, 1, 4,
      {{"NAME", "One's Game "}, {"GAME_TYPE", "Classic"}, {"MAP_TYPE", "Earth"}, {"MAX_PLAYER", "4"},
       {"MAX_MEMBER", "4"}, {"CURRENT_AIPLAYERS", "0"}, {"PUBLIC_SLOTS", "3"}, {"ELO_STAT", "1500"},
       {"GAME_VARIANT", "1,0,0,2,0,1"}, {"MATCH_TYPE", "MATCH_TYPE_PLAYER"}});
  ASSERT_NE(wanted, 0u);
  ASSERT_NE(CreateLobbyWith(users, 2, 4, {{"GAME_TYPE", "World Conquest"}, {"PUBLIC_SLOTS", "3"}}), 0u);
  ASSERT_NE(CreateLobbyWith(users, 3, 4, {{"GAME_TYPE", "Classic"}, {"PUBLIC_SLOTS", "0"}}), 0u);
  EXPECT_EQ(ListClassicWithFreeSlots(users, 2), std::vector<uint64_t>{wanted});
  IOnlineMatchmaking* mm = users.User(2).Matchmaking();
  EXPECT_EQ(mm->GetLobbyData(wanted, "GAME_VARIANT"), "1,0,0,2,0,1");
  EXPECT_EQ(mm->GetLobbyData(wanted, "NO_SUCH_KEY"), "");
  EXPECT_EQ(mm->GetNumLobbyMembers(wanted), 1);
  // Only the owner writes data.
  EXPECT_FALSE(mm->SetLobbyData(wanted, "GAME_TYPE", "Command Room"));
  EXPECT_EQ(mm->GetLobbyData(wanted, "GAME_TYPE"), "Classic");
}

// A lobby closed to joiners is absent from lists and refuses a join with "locked".
inline void RunClosedLobbyScenario(OnlineTestUsers& users) {
  const uint64_t lobby = CreateLobbyWith(users, 1, 4, {{"GAME_TYPE", "Classic"}, {"PUBLIC_SLOTS", "2"}});
  ASSERT_NE(lobby, 0u);
  EXPECT_EQ(ListClassicWithFreeSlots(users, 2), std::vector<uint64_t>{lobby});
  ASSERT_TRUE(users.User(1).Matchmaking()->SetLobbyJoinable(lobby, false));
  EXPECT_TRUE(ListClassicWithFreeSlots(users, 2).empty());
  std::optional<OnlineResult> entered = AwaitResult(users, users.User(2).Matchmaking()->JoinLobby(lobby));
  ASSERT_TRUE(entered.has_value());
  EXPECT_TRUE(entered->locked);
  EXPECT_NE(entered->response, OnlineLobbyEnter::Success);
  EXPECT_EQ(users.User(1).Matchmaking()->GetNumLobbyMembers(lobby), 1);
}

// Between two members of one lobby, at most kOnlineMaxPacket bytes go; the receiver, which
// reads the channel from the start, reads the sender's id as the service stamped it.
inline void RunPacketLimitScenario(OnlineTestUsers& users) {
  IOnlineNetworking* from = users.User(2).Networking();
  IOnlineNetworking* to = users.User(3).Networking();
  const uint64_t sender = users.User(2).User()->GetUserId();
  const uint64_t receiver = users.User(3).User()->GetUserId();
  const uint64_t lobby = CreateLobbyWith(users, 2, 4, {});
  ASSERT_NE(lobby, 0u);
  const std::optional<OnlineResult> entered = AwaitResult(users, users.User(3).Matchmaking()->JoinLobby(lobby));
  ASSERT_TRUE(entered && entered->response == OnlineLobbyEnter::Success);
  EXPECT_FALSE(to->IsP2PPacketAvailable(nullptr, 0));
  std::vector<uint8_t> big(kOnlineMaxPacket + 1, 0x5A);
  EXPECT_FALSE(from->SendP2PPacket(receiver, big.data(), kOnlineMaxPacket + 1, OnlineP2PSend::Unreliable, 0));
  EXPECT_FALSE(from->SendP2PPacket(receiver, big.data(), 0, OnlineP2PSend::Unreliable, 0));
  ASSERT_TRUE(to->AcceptP2PSessionWithUser(sender));
  ASSERT_TRUE(from->SendP2PPacket(receiver, big.data(), kOnlineMaxPacket, OnlineP2PSend::Unreliable, 0));
  uint32_t size = 0;
  ASSERT_TRUE(PumpUntil(users, [&] { return to->IsP2PPacketAvailable(&size, 0); }));
  EXPECT_EQ(size, kOnlineMaxPacket);
  std::vector<uint8_t> buffer(kOnlineMaxPacket);
  uint64_t remote = 0;
  ASSERT_TRUE(to->ReadP2PPacket(buffer.data(), kOnlineMaxPacket, &size, &remote, 0));
  EXPECT_EQ(remote, sender);
  EXPECT_EQ(size, kOnlineMaxPacket);
  EXPECT_EQ(buffer, std::vector<uint8_t>(kOnlineMaxPacket, 0x5A));
  EXPECT_FALSE(to->IsP2PPacketAvailable(&size, 0));
}

// An invitation reaches user 3 with the lobby, and user 3 joins it. Where the services offer it
// first (LobbyInviteReceived), the join is requested only once the offer is accepted, and only
// an offered lobby can be accepted; services with an overlay send the accepted request at once.
inline void RunInvitationScenario(OnlineTestUsers& users) {
  const uint64_t lobby = CreateLobbyWith(users, 1, 4, {{"GAME_TYPE", "Classic"}});
  ASSERT_NE(lobby, 0u);
  uint64_t invitedTo = 0, inviter = 0, offered = 0;
  IOnlineMatchmaking* invited = users.User(3).Matchmaking();
  const int handle = users.User(3).Callbacks().RegisterCallback(OnlineEventKind::GameLobbyJoinRequested,
                                                                [&](const OnlineEvent& e) {
                                                                  invitedTo = e.lobbyId;
                                                                  inviter = e.userId;
                                                                });
  const int offers = users.User(3).Callbacks().RegisterCallback(OnlineEventKind::LobbyInviteReceived,
                                                                [&](const OnlineEvent& e) { offered = e.lobbyId; });
  EXPECT_FALSE(users.User(2).Matchmaking()->InviteUserToLobby(lobby, users.User(3).User()->GetUserId()));  // not a member
  EXPECT_FALSE(invited->AcceptLobbyInvitation(lobby)) << "nothing offered yet";
  ASSERT_TRUE(users.User(1).Matchmaking()->InviteUserToLobby(lobby, users.User(3).User()->GetUserId()));
  EXPECT_TRUE(PumpUntil(users, [&] { return invitedTo != 0 || offered != 0; }));
  if (offered) {
    EXPECT_EQ(offered, lobby);
    EXPECT_EQ(invitedTo, 0u) << "an offer is not accepted by itself";
    EXPECT_FALSE(invited->AcceptLobbyInvitation(OnlineLobbyId(999)));
    EXPECT_TRUE(invited->AcceptLobbyInvitation(lobby));
    EXPECT_FALSE(invited->AcceptLobbyInvitation(lobby)) << "accepted once";
    EXPECT_TRUE(PumpUntil(users, [&] { return invitedTo != 0; }));
  }
  users.User(3).Callbacks().UnregisterCallback(offers);
  users.User(3).Callbacks().UnregisterCallback(handle);
  EXPECT_EQ(invitedTo, lobby);
  EXPECT_EQ(inviter, users.User(1).User()->GetUserId());
  std::optional<OnlineResult> entered = AwaitResult(users, users.User(3).Matchmaking()->JoinLobby(invitedTo));
  ASSERT_TRUE(entered.has_value());
  EXPECT_EQ(entered->response, OnlineLobbyEnter::Success);
  EXPECT_EQ(users.User(1).Matchmaking()->GetNumLobbyMembers(lobby), 2);
}

// Five users upload; a global download of ranks 1 to 10 gives the five, rank-sorted, named.
inline void RunLeaderboardUploadScenario(OnlineTestUsers& users) {
  ASSERT_GE(users.Count(), 5);
  const int32_t scores[] = {30, 50, 10, 40, 20};
  for (int n = 1; n <= 5; ++n) {
    IOnlineLeaderboards* boards = users.User(n).Leaderboards();
    std::optional<OnlineResult> found = AwaitResult(users, boards->FindLeaderboard("STATS_GAMES_WON"));
    ASSERT_TRUE(found && found->board != 0);
    std::optional<OnlineResult> uploaded = AwaitResult(
        users, boards->UploadLeaderboardScore(found->board, OnlineLeaderboardUpload::ForceUpdate, scores[n - 1], nullptr, 0));
    ASSERT_TRUE(uploaded && uploaded->result == kOnlineResultOk);
  }
  IOnlineLeaderboards* boards = users.User(1).Leaderboards();
  std::optional<OnlineResult> found = AwaitResult(users, boards->FindLeaderboard("STATS_GAMES_WON"));
  ASSERT_TRUE(found && found->board != 0);
  EXPECT_EQ(boards->GetLeaderboardEntryCount(found->board), 5);
  std::optional<OnlineResult> got =
      AwaitResult(users, boards->DownloadLeaderboardEntries(found->board, OnlineLeaderboardRequest::Global, 1, 10));
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->count, 5u);
  const int32_t sorted[] = {50, 40, 30, 20, 10};
  const int owner[] = {2, 4, 1, 5, 3};
  for (int i = 0; i < 5; ++i) {
    OnlineLeaderboardEntry entry;
    ASSERT_TRUE(boards->GetDownloadedLeaderboardEntry(got->entries, i, &entry, nullptr, 0));
    EXPECT_EQ(entry.globalRank, i + 1);
    EXPECT_EQ(entry.score, sorted[i]);
    EXPECT_EQ(entry.userId, users.User(owner[i]).User()->GetUserId());
    EXPECT_EQ(users.User(1).Friends()->GetFriendPersonaName(entry.userId),
              users.User(owner[i]).Friends()->GetPersonaName());
  }
}

} // namespace XK::OnlineScenario
