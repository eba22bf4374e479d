// The hub's rules, driven in-process with a fake clock: sessions, lobbies and their lists,
// invitations, the relay and its sender stamp, keepalives, repeated requests and control.
#include "tools/hub/hub_control.h"
#include "tools/hub/tests/hub_test_support.h"

#include <algorithm>

namespace XK::HubTest {
namespace {

using HubRules = HubFixture;

// Hands back a pointer into the first reply that holds a T, or nullptr when none does. The pointer
// lives only as long as the vector, so the tests keep the replies of Ask or TakeFor in a variable
// before they call this; with a temporary it would dangle.
template <typename T>
const T* Find(const std::vector<HubReply>& replies) {
  for (const HubReply& reply : replies)
    if (const T* body = std::get_if<T>(&reply.body)) return body;
  return nullptr;
}

// A lobby as the game's host publishes it: ten keys.
uint64_t CreateGameLobby(HubFixture& hub, User& host, const char* gameType, const char* publicSlots) {
  const HubResult created = hub.ResultOf(host, HubCreateLobby{HubLobbyType::Public, 4});
  // An EXPECT and not an ASSERT, since ASSERT returns without a value and so compiles only in
  // functions that return void.
  EXPECT_EQ(created.code, HubCode::Ok);
  const std::pair<const char*, const char*> keys[] = {
      {"NAME", "Ann's Game "}, {"GAME_TYPE", gameType}, {"MAX_PLAYER", "4"}, {"MAX_MEMBER", "4"},
      {"CURRENT_AIPLAYERS", "0"}, {"PUBLIC_SLOTS", publicSlots}, {"ELO_STAT", "1500"},
      {"GAME_VARIANT", "1,0,0,0,0,0"}, {"MATCH_TYPE", "MATCH_TYPE_PLAYER"}, {"MAP_TYPE", "World"},
  };
  // One request per key, sent as the lobby's owner; created.value is the new lobby's id, which
  // these requests name. GAME_TYPE and PUBLIC_SLOTS are the two keys that kGameFilters reads
  // later.
  for (const auto& [key, value] : keys) EXPECT_EQ(hub.ResultOf(host, HubSetLobbyData{created.value, key, value}).code, HubCode::Ok);
  return created.value;
}

// Joins the ids from all parts of the answer, in the order they came. A reply of another kind adds
// nothing, so an empty result means either no match or no list at all. With no filters, the
// request leaves the choice to the hub's own rules about what may be listed.
std::vector<uint64_t> List(HubFixture& hub, User& user, const std::vector<HubFilter>& filters) {
  HubListLobbies list;
  list.filters = filters;
  std::vector<uint64_t> ids;
  for (const HubReply& reply : hub.Ask(user, list))
    if (const auto* part = std::get_if<HubLobbyList>(&reply.body))
      for (const HubLobbyRecord& lobby : part->lobbies) ids.push_back(lobby.id);
  return ids;
}

// Both filters must hold for a lobby to be listed: "Classic" with "3" public slots passes, "World
// Conquest" fails the first and "0" slots fails the second. A numeric filter uses the number field
// and a string filter the text field; the other stays 0 or empty.
const std::vector<HubFilter> kGameFilters = {
    {HubFilterKind::String, HubComparison::Equal, "GAME_TYPE", 0, "Classic"},
    {HubFilterKind::Numeric, HubComparison::EqualOrGreater, "PUBLIC_SLOTS", 1, ""},
};

TEST_F(HubRules, LogOnGivesAnIdAndAFreshTokenAndHoldsTheAccount) {
  User ann = LogOn(1, "Ann");
  User bob = LogOn(2, "Bob");
  // The id follows from the account number, so it is the same at each log-on, while the token
  // belongs to one session.
  EXPECT_EQ(ann.id, HubUserId(1));
  EXPECT_NE(ann.token, bob.token);
  EXPECT_NE(ann.token, HubToken{});

  // The same client asking again gets the same session; another endpoint is refused.
  User again = ann;
  const auto same = Ask(again, HubHello{1, "Ann", SecretOf(1)});
  ASSERT_NE(Find<HubWelcome>(same), nullptr);
  // Getting the old token back matters when a welcome is lost: the client asks again and goes on
  // with the same session, and the count below stays at two.
  EXPECT_EQ(Find<HubWelcome>(same)->token, ann.token);
  User thief;
  thief.endpoint = Loopback(50001);
  // The secret is the right one, so the refusal comes only from the account being live at another
  // endpoint.
  const auto refused = Ask(thief, HubHello{1, "Mallory", SecretOf(1)});
  ASSERT_NE(Find<HubRefused>(refused), nullptr);
  EXPECT_EQ(Find<HubRefused>(refused)->code, HubCode::UserBusy);
  EXPECT_EQ(state.UserCount(), 2u);
}

TEST_F(HubRules, RequestsWithoutALiveSessionAreRefusedAndCounted) {
  User ann = LogOn(1, "Ann");
  User wrongToken = ann;
  // Flips a single bit and keeps Ann's endpoint; the next user keeps her token and changes the
  // endpoint. Each is wrong in one thing only, so the test shows that the hub checks both.
  wrongToken.token[0] ^= 1;
  User wrongEndpoint = ann;
  wrongEndpoint.endpoint = Loopback(50002);
  for (User* user : {&wrongToken, &wrongEndpoint}) {
    const auto replies = Ask(*user, HubCreateLobby{HubLobbyType::Public, 4});
    ASSERT_NE(Find<HubRefused>(replies), nullptr);
    EXPECT_EQ(Find<HubRefused>(replies)->code, HubCode::NoSuchUser);
  }
  EXPECT_EQ(state.Counters().unauthenticated, 2u);
  EXPECT_EQ(state.LobbyCount(), 0u);

  const uint8_t junk[] = {'T', 'L', 'H', 'B', 1, 0, 3};
  // Comes from the endpoint of a live session, so it is the content and not the sender that goes
  // unanswered. The check on the log below needs the earlier refusals to have been taken out of it
  // already.
  state.Receive(ann.endpoint, junk, sizeof junk, 1.0);
  EXPECT_EQ(state.Counters().malformed, 1u);
  EXPECT_TRUE(sender.log.empty()) << "a malformed datagram is never answered";
}

TEST_F(HubRules, ListFindsExactlyTheMatchingJoinableLobbies) {
  User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat"), dan = LogOn(4, "Dan");
  const uint64_t wanted = CreateGameLobby(*this, ann, "Classic", "3");
  CreateGameLobby(*this, bob, "World Conquest", "3");  // another game type
  CreateGameLobby(*this, cat, "Classic", "0");         // no public slot
  // Dan owns no lobby and only looks. Comparing the whole list also catches a lobby that should
  // have been left out.
  EXPECT_EQ(List(*this, dan, kGameFilters), std::vector<uint64_t>{wanted});

  // Closed: absent from the list, and a join is refused with the lobby unchanged.
  EXPECT_EQ(ResultOf(ann, HubSetLobbyJoinable{wanted, false}).code, HubCode::Ok);
  EXPECT_TRUE(List(*this, dan, kGameFilters).empty());
  EXPECT_EQ(ResultOf(dan, HubJoinLobby{wanted}).code, HubCode::NotJoinable);
  EXPECT_EQ(state.LobbyMembers(wanted), std::vector<uint64_t>{ann.id});
}

TEST_F(HubRules, FilterComparisonsReadMissingKeysAsEmpty) {
  User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob");
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 4}).value;
  // A numeric filter reads the number at the start of the value, so "3 left" counts as 3, while a
  // string filter compares the whole text.
  ResultOf(ann, HubSetLobbyData{lobby, "SLOTS", "3 left"});
  struct Case {
    HubFilter filter;
    bool listed;
  };
  // The bound itself is tried with each ordering: at 3, Equal and EqualOrLess list the lobby,
  // Greater and Less do not. A missing key reads as 0 for numbers and as empty text for strings,
  // which is why MISSING equals 0 and why "not equal to empty" does not list it.
  const Case cases[] = {
      {{HubFilterKind::Numeric, HubComparison::Equal, "SLOTS", 3, ""}, true},
      {{HubFilterKind::Numeric, HubComparison::Greater, "SLOTS", 3, ""}, false},
      {{HubFilterKind::Numeric, HubComparison::EqualOrLess, "SLOTS", 3, ""}, true},
      {{HubFilterKind::Numeric, HubComparison::Less, "SLOTS", 3, ""}, false},
      {{HubFilterKind::Numeric, HubComparison::NotEqual, "SLOTS", 2, ""}, true},
      {{HubFilterKind::Numeric, HubComparison::Equal, "MISSING", 0, ""}, true},
      {{HubFilterKind::String, HubComparison::Equal, "SLOTS", 0, "3 left"}, true},
      {{HubFilterKind::String, HubComparison::Equal, "SLOTS", 0, "3"}, false},
      {{HubFilterKind::String, HubComparison::NotEqual, "MISSING", 0, ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.key + " " + std::to_string(int(c.filter.comparison)));
    // The hub holds just the one lobby, so the size of the list is the answer to the filter.
    EXPECT_EQ(List(*this, bob, {c.filter}).size(), c.listed ? 1u : 0u);
  }
}

TEST_F(HubRules, LobbyMembershipOwnershipAndLimits) {
  User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat");
  // Room for two, so Ann and Bob fill it and Cat's join below meets the limit.
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 2}).value;
  const auto joined = Ask(bob, HubJoinLobby{lobby});
  ASSERT_NE(Find<HubLobbyState>(joined), nullptr);
  // Members are in the order they joined, with the creator first.
  EXPECT_EQ(Find<HubLobbyState>(joined)->members, (std::vector<uint64_t>{ann.id, bob.id}));
  EXPECT_EQ(ResultOf(cat, HubJoinLobby{lobby}).code, HubCode::LobbyFull);
  EXPECT_EQ(ResultOf(cat, HubJoinLobby{HubLobbyId(999)}).code, HubCode::NoSuchLobby);
  EXPECT_EQ(ResultOf(bob, HubSetLobbyData{lobby, "NAME", "mine"}).code, HubCode::NotOwner);
  EXPECT_EQ(ResultOf(ann, HubSetLobbyData{lobby, "BIG", std::string(255, 'v')}).code, HubCode::Ok);
  // With BIG, these offer 5 x 255 = 1275 bytes of values, and K9 would bring it to 1530. The
  // answers to these four are not looked at; what is pinned is that K9 no longer fits.
  for (int i = 0; i < 4; ++i) ResultOf(ann, HubSetLobbyData{lobby, "K" + std::to_string(i), std::string(255, 'v')});
  EXPECT_EQ(ResultOf(ann, HubSetLobbyData{lobby, "K9", std::string(255, 'v')}).code, HubCode::TooMuchData);

  // The owner leaves: Bob owns it and hears of it; the last member out deletes it.
  sender.TakeFor(bob.endpoint);
  EXPECT_EQ(ResultOf(ann, HubLeaveLobby{lobby}).code, HubCode::Ok);
  // Bob's queue was emptied before Ann left and he has asked for nothing since, so a lobby state
  // found here was pushed by the hub because of her leaving.
  const auto pushed = sender.TakeFor(bob.endpoint);
  ASSERT_NE(Find<HubLobbyState>(pushed), nullptr);
  EXPECT_EQ(Find<HubLobbyState>(pushed)->lobby.owner, bob.id);
  EXPECT_EQ(ResultOf(bob, HubSetLobbyData{lobby, "NAME", "mine"}).code, HubCode::Ok);
  EXPECT_EQ(ResultOf(bob, HubLeaveLobby{lobby}).code, HubCode::Ok);
  EXPECT_EQ(state.LobbyCount(), 0u);
}

TEST_F(HubRules, RelayStampsTheSenderFromItsSession) {
  User bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat");
  const uint64_t lobby = ResultOf(bob, HubCreateLobby{HubLobbyType::Public, 4}).value;
  ASSERT_EQ(ResultOf(cat, HubJoinLobby{lobby}).code, HubCode::Ok);
  // Drops what the log-ons and the join left behind, so the single entry counted below is the
  // relayed packet.
  sender.log.clear();
  Ask(bob, HubPeerSend{cat.id, 0, "hello"});
  std::vector<Sent> relayed = sender.log;
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_TRUE(relayed[0].relayed);
  EXPECT_EQ(relayed[0].to.port, cat.endpoint.port);
  const auto* packet = std::get_if<HubPeerPacket>(&relayed[0].reply.body);
  ASSERT_NE(packet, nullptr);
  // Bob's id is not among the values he sent, which name Cat as the receiver; the hub took it from
  // the session behind his token.
  EXPECT_EQ(packet->from, bob.id);
  EXPECT_EQ(packet->payload, "hello");
  sender.log.clear();

  // Bob cannot speak as Cat: with Cat's token from Bob's endpoint the hub refuses, and a
  // relayed-packet datagram (which names a sender) is not a request at all.
  User forged = bob;
  forged.token = cat.token;
  Ask(forged, HubPeerSend{bob.id, 0, "from cat"});
  HubHeader header;
  // Bob's own valid token, so the datagram can fail only for being a reply where a request is due.
  header.token = bob.token;
  HubWriter w;
  HubWriteReply(header, HubPeerPacket{cat.id, 0, "from cat"}, &w);
  // Goes to Receive directly because Ask sends requests, and this datagram is written as a reply.
  state.Receive(bob.endpoint, w.Data(), w.Size(), 1.0);
  EXPECT_TRUE(std::none_of(sender.log.begin(), sender.log.end(), [](const Sent& s) { return s.relayed; }));
  // One count for each attempt so far: "hello" was relayed, Cat's token from Bob's endpoint was
  // unauthenticated, and the reply sent as a request was malformed.
  EXPECT_EQ(state.Counters().relayed, 1u);
  EXPECT_EQ(state.Counters().unauthenticated, 1u);
  EXPECT_EQ(state.Counters().malformed, 1u);

  // Nobody is logged on with this id. The packet is counted as undeliverable.
  Ask(bob, HubPeerSend{HubUserId(77), 0, "nobody"});
  EXPECT_EQ(state.Counters().undeliverable, 1u);
}

// Packets go only between members of one lobby: a user outside every lobby, in another lobby or
// gone from the lobby reaches nobody and is reached by nobody.
TEST_F(HubRules, RelayGoesOnlyBetweenMembersOfOneLobby) {
  User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat"), dan = LogOn(4, "Dan");
  // Clears the log before each send, so an earlier packet cannot pass for this one. It looks at
  // the receiver's port as well as the relayed flag, since users on loopback differ only in their
  // ports; a packet relayed to someone else gives false.
  auto relayed = [&](User& from, const User& to) {
    sender.log.clear();
    Ask(from, HubPeerSend{to.id, 7, "x"});
    return std::any_of(sender.log.begin(), sender.log.end(), [&](const Sent& s) { return s.relayed && s.to.port == to.endpoint.port; });
  };
  EXPECT_FALSE(relayed(ann, bob)) << "neither in a lobby";
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 4}).value;
  EXPECT_FALSE(relayed(ann, bob)) << "the receiver in no lobby";
  EXPECT_FALSE(relayed(bob, ann)) << "the sender in no lobby";
  ASSERT_EQ(ResultOf(bob, HubJoinLobby{lobby}).code, HubCode::Ok);
  // Cat gets a lobby of its own, so the checks with Cat below show that being in some lobby is not
  // enough: it must be the same one.
  ResultOf(cat, HubCreateLobby{HubLobbyType::Public, 4});
  EXPECT_TRUE(relayed(ann, bob));
  EXPECT_TRUE(relayed(bob, ann));
  EXPECT_FALSE(relayed(cat, ann)) << "from another lobby";
  EXPECT_FALSE(relayed(ann, cat)) << "to another lobby";
  EXPECT_FALSE(relayed(dan, ann)) << "from outside every lobby";
  ASSERT_EQ(ResultOf(bob, HubLeaveLobby{lobby}).code, HubCode::Ok);
  EXPECT_FALSE(relayed(ann, bob)) << "to a member gone";
  EXPECT_FALSE(relayed(bob, ann)) << "from a member gone";
  EXPECT_EQ(state.Counters().relayed, 2u);
  // The eight sends expected to fail: three before Bob joined, three with Cat or Dan, and two
  // after Bob left. A new check in this test changes this number or the one above.
  EXPECT_EQ(state.Counters().undeliverable, 8u);
}

TEST_F(HubRules, InvitationsReachTheInvitedUserFromMembersOnly) {
  User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat");
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Private, 4}).value;
  // Lobby ids follow one another: an uninvited user who guesses one neither reads a private
  // lobby's data nor joins it.
  const auto looked = [&](User& user) {
    // Kept in a variable because the pointer from Find below points into it.
    const std::vector<HubReply> replies = Ask(user, HubGetLobby{lobby});
    const auto* list = Find<HubLobbyList>(replies);
    // 99 means that no list came back at all, which keeps that case apart from an empty list, the
    // answer for a lobby the user may not see.
    return list ? list->lobbies.size() : size_t(99);
  };
  EXPECT_EQ(looked(ann), 1u);
  EXPECT_EQ(looked(cat), 0u);
  EXPECT_EQ(ResultOf(cat, HubJoinLobby{lobby}).code, HubCode::NotJoinable);
  // Bob is logged on but not in the lobby, so he cannot open it to others. The next check makes
  // sure that Cat heard nothing of the refused attempt.
  EXPECT_EQ(ResultOf(bob, HubInvite{lobby, cat.id}).code, HubCode::NotMember);
  EXPECT_TRUE(sender.TakeFor(cat.endpoint).empty());
  EXPECT_EQ(ResultOf(ann, HubInvite{lobby, HubUserId(50)}).code, HubCode::NoSuchUser);
  EXPECT_EQ(ResultOf(ann, HubInvite{lobby, cat.id}).code, HubCode::Ok);
  const auto received = sender.TakeFor(cat.endpoint);
  ASSERT_NE(Find<HubInvitation>(received), nullptr);
  EXPECT_EQ(Find<HubInvitation>(received)->lobby, lobby);
  EXPECT_EQ(Find<HubInvitation>(received)->from, ann.id);
  // A private lobby is never listed, but the invited user may look at it and join it.
  EXPECT_TRUE(List(*this, cat, {}).empty());
  EXPECT_EQ(looked(cat), 1u);
  // The invitation opens the lobby to Cat alone; Bob still sees nothing.
  EXPECT_EQ(looked(bob), 0u);
  EXPECT_EQ(ResultOf(cat, HubJoinLobby{lobby}).code, HubCode::Ok);
}

// Silent users are dropped; a lobby goes with its last member.
TEST_F(HubRules, SilentUsersAreDroppedAndTheirLobbiesGo) {
  User ann = LogOn(1, "Ann", 0.0), bob = LogOn(2, "Bob", 0.0);
  const uint64_t alone = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 4}, 0.0).value;
  const uint64_t shared = ResultOf(bob, HubCreateLobby{HubLobbyType::Public, 4}, 0.0).value;
  User cat = LogOn(3, "Cat", 0.0);
  // Bob's lobby now has two members who go on talking, so it must outlive the expiry that removes
  // Ann's.
  ResultOf(cat, HubJoinLobby{shared}, 0.0);
  // Bob and Cat keep talking; Ann falls silent.
  Ask(bob, HubKeepalive{}, 10.0);
  Ask(cat, HubKeepalive{}, 10.0);
  // Ann was last heard at 0.0, so her silence is exactly 15 s here and 15.5 s at the next call,
  // where she goes. Bob and Cat were heard at 10.0 and are then only 5.5 s silent.
  state.Expire(15.0);
  EXPECT_EQ(state.UserCount(), 3u) << "15 s of silence is still within the timeout";
  state.Expire(15.5);
  EXPECT_EQ(state.UserCount(), 2u);
  EXPECT_EQ(state.Counters().expired, 1u);
  EXPECT_TRUE(state.LobbyMembers(alone).empty());
  EXPECT_EQ(state.LobbyCount(), 1u);
  // Ann's token is dead: she must log on again.
  const auto refused = Ask(ann, HubKeepalive{}, 26.0);
  ASSERT_NE(Find<HubRefused>(refused), nullptr);
}

// A member lost to silence gets its place back only by asking for it (its program goes on with
// the game), within the bound, closed lobby or not; an owner is the owner again. A log-on alone
// (a restarted program, which knows nothing of the game) puts nobody back.
TEST_F(HubRules, ALapsedMemberAsksForItsPlaceBackAndAnOwnerIsTheOwnerAgain) {
  struct Case {
    const char* what;
    bool owner;           // the lapsed member owned the lobby
    bool asks;            // its new session asks for the place (JoinLobby)
    double backAt;        // when it logs on again, after the start of the case
    bool putBack;
  };
  const Case cases[] = {
      {"the owner asks soon", true, true, 30.0, true},
      {"a member asks soon", false, true, 30.0, true},
      {"a restarted program does not ask", true, false, 30.0, false},
      {"the owner asks too late", true, true, 20.0 + 121.0, false},
  };
  uint32_t account = 10;
  double t0 = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case with users of its own, later than the last.
    t0 += 1000.0;
    // Fresh accounts for each case, 11 and 12 in the first and 13 and 14 in the second, so no
    // session or remembered place of an earlier case plays a part. The step of 1000 s is longer
    // than the longest case, which takes 141 s, so the clock never runs backwards.
    const uint32_t hostAccount = ++account, guestAccount = ++account;
    User host = LogOn(hostAccount, "Host", t0), guest = LogOn(guestAccount, "Guest", t0);
    // References, so the rest of the loop reads the same whether the owner or the guest falls
    // silent.
    User& lapsing = c.owner ? host : guest;
    User& staying = c.owner ? guest : host;
    const uint32_t lapsingAccount = c.owner ? hostAccount : guestAccount;
    const uint64_t lobby = ResultOf(host, HubCreateLobby{HubLobbyType::Private, 4}, t0).value;
    // The lobby is private, so the guest needs this invitation before the join.
    ASSERT_EQ(ResultOf(host, HubInvite{lobby, guest.id}, t0).code, HubCode::Ok);
    ASSERT_EQ(ResultOf(guest, HubJoinLobby{lobby}, t0).code, HubCode::Ok);
    ASSERT_EQ(ResultOf(host, HubSetLobbyJoinable{lobby, false}, t0).code, HubCode::Ok);  // the game started
    sender.log.clear();
    const double backAt = t0 + c.backAt;
    // Steps of 5 s keep the staying user well within the timeout. The lapsing one was last heard
    // at t0, is still kept at t0 + 15 and is dropped at t0 + 20. Coming back at 30 is therefore 10
    // s after the loss, and at 20 + 121 it is 121 s after it, which is past the bound.
    for (double t = t0 + 5.0; t < backAt; t += 5.0) {
      Ask(staying, HubKeepalive{}, t);
      state.Expire(t);
    }
    // The loop stops short of backAt, so the staying user is kept alive and the hub's clock
    // brought up to the moment of return.
    Ask(staying, HubKeepalive{}, backAt);
    state.Expire(backAt);
    ASSERT_EQ(state.LobbyMembers(lobby), std::vector<uint64_t>{staying.id});

    User back;
    // The same endpoint, account and secret as before, but a new session: the token must come from
    // this welcome, while the id follows from the account and stays.
    back.endpoint = lapsing.endpoint;
    const auto welcomed = Ask(back, HubHello{lapsingAccount, "Back", SecretOf(lapsingAccount)}, backAt);
    ASSERT_NE(Find<HubWelcome>(welcomed), nullptr);
    back.token = Find<HubWelcome>(welcomed)->token;
    back.id = lapsing.id;
    EXPECT_EQ(Find<HubLobbyState>(welcomed), nullptr) << "a log-on alone joins nothing";
    if (c.asks) {
      // The lobby is still private and closed, so only the remembered place can let the user in.
      // Too late, it is refused like anyone else.
      EXPECT_EQ(ResultOf(back, HubJoinLobby{lobby}, backAt).code, c.putBack ? HubCode::Ok : HubCode::NotJoinable);
    }
    const auto members = state.LobbyMembers(lobby);
    EXPECT_EQ(std::count(members.begin(), members.end(), lapsing.id), c.putBack ? 1 : 0);
    if (!c.putBack) continue;
    // Back in: the relay carries its game's packets again, and an owner changes its lobby.
    sender.log.clear();
    Ask(staying, HubPeerSend{back.id, 0, "again"}, backAt);
    EXPECT_TRUE(std::any_of(sender.log.begin(), sender.log.end(), [&](const Sent& s) { return s.relayed && s.to.port == back.endpoint.port; }));
    // Ownership went to the guest when the host lapsed, so Ok here shows that it came back with
    // the place. A plain member regains only membership, and both requests below answer NotOwner.
    const HubCode owned = c.owner ? HubCode::Ok : HubCode::NotOwner;
    EXPECT_EQ(ResultOf(back, HubSetLobbyJoinable{lobby, true}, backAt).code, owned);
    EXPECT_EQ(ResultOf(back, HubSetLobbyData{lobby, "NAME", "Back"}, backAt).code, owned);
  }
}

// Invitations past a sender's allowance are dropped, answered SlowDown and counted; the window
// opens again later, and one sender's flood leaves another's invitations alone.
TEST_F(HubRules, InvitationsBeyondTheSendersRateAreDropped) {
  User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat");
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 4}).value;
  const uint64_t other = ResultOf(bob, HubCreateLobby{HubLobbyType::Public, 4}).value;
  // The default settings give the allowance and the window, so the expectations follow a change of
  // the defaults, as long as the fixture's hub runs with them.
  const HubSettings settings;
  sender.TakeFor(cat.endpoint);
  // Taking the datagrams empties Cat's queue, so each call counts only the invitations since the
  // last one.
  const auto invitations = [&] {
    size_t count = 0;
    for (const HubReply& reply : sender.TakeFor(cat.endpoint)) count += std::holds_alternative<HubInvitation>(reply.body);
    return count;
  };
  // All at time 2.0, so the window cannot move on during the loop and exactly the 20 past the
  // allowance are dropped.
  for (uint32_t i = 0; i < settings.invitationsPerWindow + 20; ++i)
    EXPECT_EQ(ResultOf(ann, HubInvite{lobby, cat.id}, 2.0).code, i < settings.invitationsPerWindow ? HubCode::Ok : HubCode::SlowDown);
  EXPECT_EQ(invitations(), settings.invitationsPerWindow);
  EXPECT_EQ(state.Counters().invitationsDropped, 20u);
  EXPECT_EQ(ResultOf(bob, HubInvite{other, cat.id}, 2.0).code, HubCode::Ok);
  EXPECT_EQ(invitations(), 1u);
  // Exactly one window after the flood, which pins the edge: an invitation at that very moment is
  // let through.
  EXPECT_EQ(ResultOf(ann, HubInvite{lobby, cat.id}, 2.0 + settings.invitationWindowSeconds).code, HubCode::Ok);
  EXPECT_EQ(invitations(), 1u);
}

TEST_F(HubRules, ARepeatedRequestGetsTheSameAnswerWithoutBeingDoneTwice) {
  User ann = LogOn(1, "Ann");
  const auto first = Ask(ann, HubCreateLobby{HubLobbyType::Public, 4}, 1.0, 40);
  // The same request number, 40, and the same token mark this as a repeat, as when the first
  // answer was lost. The hub gives back the id of the lobby it made then and makes no second one.
  const auto again = Ask(ann, HubCreateLobby{HubLobbyType::Public, 4}, 1.5, 40);
  ASSERT_NE(Find<HubResult>(first), nullptr);
  ASSERT_NE(Find<HubResult>(again), nullptr);
  EXPECT_EQ(Find<HubResult>(again)->value, Find<HubResult>(first)->value);
  EXPECT_EQ(state.LobbyCount(), 1u);
}

TEST_F(HubRules, LongListsComeInPartsOfWholeRecords) {
  // An account number outside 1 to 12, which the hosts below use.
  User viewer = LogOn(100, "Viewer");
  std::vector<uint64_t> created;
  for (uint32_t i = 1; i <= 12; ++i) {
    User host = LogOn(i, "Host");
    const uint64_t lobby = ResultOf(host, HubCreateLobby{HubLobbyType::Public, 4}).value;
    // Four values of 250 bytes make 1000 bytes a lobby and 12,000 for all twelve, more than one
    // part of the answer carries.
    for (int k = 0; k < 4; ++k) ResultOf(host, HubSetLobbyData{lobby, "KEY" + std::to_string(k), std::string(250, 'a' + k)});
    created.push_back(lobby);
  }
  HubListLobbies list;
  const auto replies = Ask(viewer, list);
  ASSERT_GT(replies.size(), 1u);
  std::vector<uint64_t> listed;
  for (const HubReply& reply : replies) {
    // std::get throws on a reply of another kind, so a stray reply fails the test instead of being
    // passed over.
    const auto& part = std::get<HubLobbyList>(reply.body);
    EXPECT_EQ(part.parts, replies.size());
    for (const HubLobbyRecord& lobby : part.lobbies) listed.push_back(lobby.id);
  }
  // Not sorted first, so this also checks that the lobbies come in the order of their creation,
  // none twice and none cut off between two parts.
  EXPECT_EQ(listed, created);
}

TEST_F(HubRules, ControlNeedsTheKeyAndALoopbackSender) {
  User ann = LogOn(1, "Ann\x1b[31m");
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 4}).value;
  User bob = LogOn(2, "Bob");
  struct Case {
    const char* name;
    SocketEndpoint from;
    uint8_t key0;
    bool answered;
  };
  const Case cases[] = {
      {"right key, loopback", Loopback(45000), 0x5A, true},
      {"wrong key", Loopback(45000), 0x5B, false},
      {"from the LAN", SocketEndpoint{{192, 168, 1, 5}, 45000}, 0x5A, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    User operatorUser;
    // The operator never logs on: the key and the sender's address take the place of a session.
    operatorUser.endpoint = c.from;
    HubControl control;
    control.key[0] = c.key0;
    control.command = HubControlCommand::ListUsers;
    const auto replies = Ask(operatorUser, control);
    // A wrong key or a sender outside loopback gets silence and not a refusal.
    ASSERT_EQ(replies.size(), c.answered ? 1u : 0u);
    if (!c.answered) continue;
    const auto& lines = std::get<HubControlReply>(replies[0].body).lines;
    ASSERT_EQ(lines.size(), 3u) << "two users and the summary";
    // The escape byte became a question mark, so what is left of the sequence is ordinary text to
    // a terminal.
    EXPECT_NE(lines[0].find("\"Ann?[31m\""), std::string::npos) << "control bytes are never printed: " << lines[0];
  }
  User operatorUser;
  operatorUser.endpoint = Loopback(45001);
  HubControl invite;
  invite.key[0] = 0x5A;
  invite.command = HubControlCommand::Invite;
  invite.a = lobby;
  invite.b = bob.id;
  Ask(operatorUser, invite);
  const auto received = sender.TakeFor(bob.endpoint);
  ASSERT_NE(Find<HubInvitation>(received), nullptr);
  // An invitation from the operator has no user behind it, so it carries 0 as its sender; it also
  // needs no membership in the lobby.
  EXPECT_EQ(Find<HubInvitation>(received)->from, 0u);
}

// Hellos from strangers, in order: an account's secret is its own from its first Hello on, and
// one endpoint holds one session whatever the accounts it names.
TEST_F(HubRules, HelloNeedsTheAccountsSecretAndAnEndpointOfItsOwn) {
  User ann = LogOn(1, "Ann");
  ASSERT_NE(ann.id, 0u);
  const SocketEndpoint stranger = Loopback(47000);
  struct Case {
    const char* name;
    SocketEndpoint from;
    uint32_t account;
    HubToken secret;
    HubCode code;  // Ok: welcomed
  };
  // The rows build on each other, so their order matters. The third row binds account 2 to the
  // secret it came with and takes the stranger's endpoint, which is why the next two are refused
  // even though their accounts are unused. The last three need Ann logged off.
  const Case cases[] = {
      {"a stranger names a live account", stranger, 1, SecretOf(1), HubCode::UserBusy},
      {"Ann again with another secret", ann.endpoint, 1, SecretOf(9), HubCode::WrongSecret},
      {"a stranger's first account", stranger, 2, SecretOf(99), HubCode::Ok},
      {"the same stranger, a second account", stranger, 3, SecretOf(3), HubCode::EndpointBusy},
      {"and a third", stranger, 4, SecretOf(4), HubCode::EndpointBusy},
      {"Ann's account, logged off, wrong secret", Loopback(47001), 1, SecretOf(2), HubCode::WrongSecret},
      {"Ann's account, logged off, no secret", Loopback(47001), 1, HubToken{}, HubCode::WrongSecret},
      {"Ann's account, logged off, her secret", Loopback(47002), 1, SecretOf(1), HubCode::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rows use this port, so the log-off is sent twice. The first ends the session; the answer
    // to the second is not looked at.
    if (c.from.port == 47001) Ask(ann, HubBye{});  // Ann logs off before the strangers try her account
    User user;
    user.endpoint = c.from;
    const auto replies = Ask(user, HubHello{c.account, "Mallory", c.secret});
    ASSERT_EQ(replies.size(), 1u);
    if (c.code == HubCode::Ok) {
      EXPECT_TRUE(std::holds_alternative<HubWelcome>(replies[0].body));
    } else {
      ASSERT_TRUE(std::holds_alternative<HubRefused>(replies[0].body));
      EXPECT_EQ(std::get<HubRefused>(replies[0].body).code, c.code);
    }
  }
  // The stranger on account 2 and Ann at her new endpoint; the refused Hellos left no session
  // behind.
  EXPECT_EQ(state.UserCount(), 2u);
  // The stranger's one session leaves with it; then its endpoint may log on again.
  User strangerUser;
  strangerUser.endpoint = stranger;
  // The loop did not keep the token from the stranger's welcome. The same Hello from the same
  // endpoint gives it again, and the log-off needs it.
  const auto again = Ask(strangerUser, HubHello{2, "Mallory", SecretOf(99)});
  ASSERT_TRUE(std::holds_alternative<HubWelcome>(again[0].body));
  strangerUser.token = std::get<HubWelcome>(again[0].body).token;
  Ask(strangerUser, HubBye{});
  // The same account and secret that were refused with EndpointBusy above, so the only thing that
  // changed is that the endpoint is free.
  EXPECT_TRUE(std::holds_alternative<HubWelcome>(Ask(strangerUser, HubHello{3, "Mallory", SecretOf(3)})[0].body));
}

TEST_F(HubRules, ControlListsALobbyWhoseKeysAndValuesAreLongInWholeLines) {
  User ann = LogOn(1, "Ann");
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 4}).value;
  // Full-length key and value, the value of two-byte characters cut nowhere inside one.
  const std::string key(kHubMaxKey, 'k');
  // Filled with two-byte characters up to the limit, or one byte short of it when the limit is
  // odd, so a listing that cuts by bytes alone could split one.
  std::string value;
  while (value.size() + 2 <= kHubMaxValue) value += "\xC3\xA9";
  ASSERT_EQ(ResultOf(ann, HubSetLobbyData{lobby, key, value}).code, HubCode::Ok);
  User operatorUser;
  operatorUser.endpoint = Loopback(45000);
  HubControl control;
  control.key[0] = 0x5A;
  control.command = HubControlCommand::ListLobbies;
  std::string text;
  const auto replies = Ask(operatorUser, control);
  ASSERT_FALSE(replies.empty()) << "the listing is answered";
  for (const HubReply& reply : replies)
    for (const std::string& line : std::get<HubControlReply>(reply.body).lines) {
      EXPECT_LE(line.size(), kHubMaxLine);
      // HubPrintable turns the bytes of a cut character into question marks, so a line that comes
      // through unchanged has none.
      EXPECT_EQ(HubPrintable(line), line) << "no piece ends inside a character";
      // Puts the pieces together again: a line that starts with four spaces continues the one
      // before and loses them, and another starts on a new line. A key's own line starts with two
      // spaces, so it is not taken for a continuation.
      text += line.rfind("    ", 0) == 0 ? line.substr(4) : "\n" + line;
    }
  EXPECT_NE(text.find("  " + key + "=" + value), std::string::npos);
}

// Two users whose names differ only in invisible characters are told apart in the operator's
// listing; other players still get the names as they were sent.
TEST_F(HubRules, TheUserListingShowsInvisibleCharactersInNames) {
  LogOn(1, "Ann");
  LogOn(2, "Ann\xE2\x80\x8B");
  // The literal is split because a hex escape takes in as many hex digits as follow, and the A of
  // "Ann" is one.
  LogOn(3, "\xD8\x9C" "Ann");
  const std::vector<std::string> lines = state.DescribeUsers(1.0);
  ASSERT_EQ(lines.size(), 4u) << "three users and the summary";
  EXPECT_NE(lines[0].find("\"Ann\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"Ann<U+200B>\""), std::string::npos);
  EXPECT_NE(lines[2].find("\"<U+061C>Ann\""), std::string::npos);
}

// Every invisible or control character reaches the operator's terminal as its code point, so no
// two names look alike; names as the hub keeps them lose only the control characters.
TEST(HubText, TheTerminalShowsEveryControlAndFormatCharacterEscaped) {
  struct Case {
    const char* name;
    std::string in, terminal, kept;
  };
  // The two results differ on purpose: the kept name loses control bytes, direction marks and line
  // separators to question marks but keeps characters such as the zero-width space, which only the
  // terminal form spells out. Bytes that form no valid character give one question mark each: the
  // overlong, surrogate and too large sequences have 2 + 3 + 4 = 9 bytes and so give nine.
  const Case cases[] = {
      {"plain", "Ann", "Ann", "Ann"},
      {"letters, CJK, emoji", "Zo\xC3\xAB \xE6\x97\xA5\xF0\x9F\x8E\xB2", "Zo\xC3\xAB \xE6\x97\xA5\xF0\x9F\x8E\xB2",
       "Zo\xC3\xAB \xE6\x97\xA5\xF0\x9F\x8E\xB2"},
      {"C0 and DEL", "a\x1b[2Jb\x07\x7F", "a<U+001B>[2Jb<U+0007><U+007F>", "a?[2Jb??"},
      {"C1 as characters", "\xC2\x9B" "31m\xC2\x85", "<U+009B>31m<U+0085>", "?31m?"},
      {"C1 as bare bytes", "\x9B" "31m\x90", "?31m?", "?31m?"},
      {"override, line separator, isolate", "\xE2\x80\xAE" "evil\xE2\x80\xA8\xE2\x81\xA6", "<U+202E>evil<U+2028><U+2066>",
       "?evil??"},
      {"Arabic letter mark", "Ann\xD8\x9C", "Ann<U+061C>", "Ann\xD8\x9C"},
      {"zero-width space", "Ann\xE2\x80\x8B", "Ann<U+200B>", "Ann\xE2\x80\x8B"},
      {"zero-width joiner", "A\xE2\x80\x8Dnn", "A<U+200D>nn", "A\xE2\x80\x8Dnn"},
      {"byte-order mark", "\xEF\xBB\xBF" "Ann", "<U+FEFF>Ann", "\xEF\xBB\xBF" "Ann"},
      {"soft hyphen", "An\xC2\xADn", "An<U+00AD>n", "An\xC2\xADn"},
      {"left-to-right and right-to-left marks", "\xE2\x80\x8E" "Ann\xE2\x80\x8F", "<U+200E>Ann<U+200F>", "?Ann?"},
      {"word joiner, invisible times", "A\xE2\x81\xA0n\xE2\x81\xA2n", "A<U+2060>n<U+2062>n", "A\xE2\x81\xA0n\xE2\x81\xA2n"},
      {"Arabic number sign", "\xD8\x80" "1", "<U+0600>1", "\xD8\x80" "1"},
      {"Mongolian vowel separator", "A\xE1\xA0\x8E", "A<U+180E>", "A\xE1\xA0\x8E"},
      {"interlinear annotation", "\xEF\xBF\xB9" "x", "<U+FFF9>x", "\xEF\xBF\xB9" "x"},
      {"musical symbol format", "\xF0\x9D\x85\xB3", "<U+1D173>", "\xF0\x9D\x85\xB3"},
      {"Egyptian format control", "\xF0\x93\x90\xBF", "<U+1343F>", "\xF0\x93\x90\xBF"},
      {"language tag and a tag letter", "\xF3\xA0\x80\x81\xF3\xA0\x81\xA1", "<U+E0001><U+E0061>",
       "\xF3\xA0\x80\x81\xF3\xA0\x81\xA1"},
      {"overlong, surrogate, past U+10FFFF", "\xC0\x9B\xED\xA0\x80\xF5\x80\x80\x80", "?????????", "?????????"},
      {"cut character", "cut\xE6\x97", "cut??", "cut??"},
      {"letters beside the format ranges stay", "\xD8\x9B\xE2\x80\x8A\xE2\x80\x90", "\xD8\x9B\xE2\x80\x8A\xE2\x80\x90",
       "\xD8\x9B\xE2\x80\x8A\xE2\x80\x90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HubPrintable(c.in), c.terminal);
    // The escapes are made of plain characters, so text that has been through once is not changed
    // again.
    EXPECT_EQ(HubPrintable(c.terminal), c.terminal) << "applied twice";
    EXPECT_EQ(HubSafeName(c.in), c.kept);
  }
}

TEST(HubText, ControlNumbersAreWholeNumbersOfTheirKind) {
  struct Case {
    const char* text;
    bool lobby;
    uint64_t id;  // 0: refused
  };
  // The whole text must be a number: no sign, space, exponent or bare prefix. 0x1f is 16 + 15 =
  // 31, 4294967295 is the largest 32-bit number, and 18446744073709551616 is 2 to the 64th, one
  // more than 64 bits hold. A short number is turned into an id of the kind wanted; a whole id is
  // taken as it is, but only where its kind fits.
  const Case cases[] = {
      {"12", false, HubUserId(12)},
      {"0x1f", false, HubUserId(31)},
      {"4294967295", true, HubLobbyId(0xFFFFFFFF)},
      {"abc", true, 0},
      {"1e3", false, 0},
      {"12 ", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"0", false, 0},
      {"18446744073709551616", false, 0},  // past 64 bits
      {"0x0110000100000004", false, HubUserId(4)},  // a whole id as it is
      {"0x0110000100000004", true, 0},              // a user id where a lobby is wanted
  };
  for (const Case& c : cases) {
    uint64_t id = 0;
    const bool parsed = c.lobby ? HubParseControlLobby(c.text, &id) : HubParseControlUser(c.text, &id);
    // An expected id of 0 stands for a refusal, which works because 0 itself is refused and no
    // accepted row expects it. The id is compared only after a successful parse.
    EXPECT_EQ(parsed, c.id != 0) << c.text;
    if (parsed) EXPECT_EQ(id, c.id) << c.text;
  }
}

} // namespace
} // namespace XK::HubTest
