// hub_test_user: one user of a hub as the game sees it (the `hub` online backend), driven by
// commands on standard input, one answer line each on standard output. The hub's process
// tests start several of these.
//
//   hub_test_user HUB_ADDRESS USER_NUMBER [SWITCH...]
// starts the online services as the program does (the switches join its command line, so
// "+connect_lobby ID" names a lobby to join), prints "ready PORT" once logged on, then answers:
//   create MAX                      "lobby ID"
//   data KEY VALUE                  "ok" or "fail" (on the lobby it is in)
//   joinable 0|1                    "ok" or "fail"
//   list GAME_TYPE                  "lobbies COUNT ID..." ("GAME_TYPE" equal, "PUBLIC_SLOTS" >= 1)
//   join ID                         "enter RESPONSE LOCKED"
//   members                         "members ID..."
//   waitmembers COUNT MS            "members ID...", once the lobby has COUNT members or MS have
//                                   passed
//   invite USER                     "ok" or "fail"
//   waitinvite MS                   "invite LOBBY FROM" or "none": the next invitation offered,
//                                   accepted as its player would
//   send USER COUNT SIZE            "sent N": packets numbered on from the last send
//   drain TOTAL QUIET_MS            "received N unique U from ID...", counted since the start;
//                                   reads until N reaches TOTAL or QUIET_MS pass without a packet
//   upload BOARD SCORE              "uploaded RANK"
//   global BOARD START END          "entries N RANK:NAME:SCORE..."
//   quit
// and the session commands of hub_test_session.h. Every wait is bounded in time.

#include "engine/foundation/files/user_dir.h"
#include "platform/online/hub/hub_online.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"
#include "platform/online/online_startup.h"
#include "tools/hub/tests/hub_test_session.h"
#include "tools/hub/tests/hub_waits.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

using namespace XK;

namespace {

using Clock = std::chrono::steady_clock;
using XK::HubTest::PumpUntil;

class User {
public:
  bool Start(const char* address, const std::string& commandLine) {
    setenv("TOLMARAN_ONLINE", "hub", 1);
    setenv("TOLMARAN_HUB", address, 1);
    xk_Online_SetUserFolder(xk_UserDir_Get());
    if (xk_Steam_Startup(480, commandLine.c_str()) != 0) return false;
    m_online = dynamic_cast<HubOnline*>(xk_Online_Get());
    if (!m_online) return false;
    // Channel 0 is read from the start, as the game's provider reads it: packets on a channel
    // never read are dropped.
    m_online->Networking()->IsP2PPacketAvailable(nullptr, 0);
    std::printf("ready %u\n", m_online->LocalPort());
    return true;
  }

  // Pumps until the call's result arrives (at most five seconds).
  bool Wait(OnlineCall call, OnlineResult* out) {
    if (call == 0) return false;
    bool done = false;
    OnlineCallResult binding;
    binding.Set(call, [&](const OnlineResult& result) {
      *out = result;
      done = true;
    });
    PumpUntil(*m_online, [&] { return done; }, std::chrono::seconds(5));
    return done && !out->ioFailure;
  }

  void Run() {
    std::string line;
    int handle = m_online->Callbacks().RegisterCallback(OnlineEventKind::LobbyInviteReceived, [this](const OnlineEvent& e) {
      m_invites.push_back(e);
    });
    // The game accepts every peer that asks.
    int accept = m_online->Callbacks().RegisterCallback(OnlineEventKind::P2PSessionRequest, [this](const OnlineEvent& e) {
      m_online->Networking()->AcceptP2PSessionWithUser(e.userId);
    });
    // Between commands the user keeps pumping, so its keepalives go out as the hub asked.
    std::string pending;
    bool open = true;
    while (open) {
      pollfd input{0, POLLIN, 0};
      if (poll(&input, 1, m_session.Started() ? 1 : 10) <= 0) {
        if (m_session.Started())
          m_session.Pump();
        else
          m_online->Callbacks().Run();
        continue;
      }
      char chunk[1024];
      const ssize_t got = read(0, chunk, sizeof chunk);
      if (got <= 0) break;
      pending.append(chunk, size_t(got));
      for (size_t end; open && (end = pending.find('\n')) != std::string::npos;) {
        line = pending.substr(0, end);
        pending.erase(0, end + 1);
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit") {
          open = false;
          break;
        }
        std::string answer;
        if (m_session.Do(m_online, command, in, &answer)) {
          if (command == "host") m_lobby = m_session.Lobby();
        } else {
          answer = Do(command, in);
        }
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
      }
    }
    m_online->Callbacks().UnregisterCallback(handle);
    m_online->Callbacks().UnregisterCallback(accept);
  }

private:
  std::string Do(const std::string& command, std::istringstream& in) {
    IOnlineMatchmaking* mm = m_online->Matchmaking();
    IOnlineNetworking* net = m_online->Networking();
    IOnlineLeaderboards* boards = m_online->Leaderboards();
    OnlineResult result;
    if (command == "create") {
      int max = 0;
      in >> max;
      if (!Wait(mm->CreateLobby(OnlineLobbyType::Public, max), &result) || result.result != kOnlineResultOk) return "fail";
      m_lobby = result.lobbyId;
      return "lobby " + std::to_string(m_lobby);
    }
    if (command == "data") {
      std::string key, value;
      in >> key;
      std::getline(in >> std::ws, value);
      return mm->SetLobbyData(m_lobby, key.c_str(), value.c_str()) ? Settle("ok") : "fail";
    }
    if (command == "joinable") {
      int joinable = 1;
      in >> joinable;
      return mm->SetLobbyJoinable(m_lobby, joinable != 0) ? Settle("ok") : "fail";
    }
    if (command == "list") {
      std::string type;
      std::getline(in >> std::ws, type);
      mm->AddRequestLobbyListStringFilter("GAME_TYPE", type.c_str(), OnlineLobbyComparison::Equal);
      mm->AddRequestLobbyListDistanceFilter(OnlineLobbyDistance::Worldwide);
      mm->AddRequestLobbyListNumericalFilter("PUBLIC_SLOTS", 1, OnlineLobbyComparison::EqualOrGreater);
      if (!Wait(mm->RequestLobbyList(), &result)) return "fail";
      std::string out = "lobbies " + std::to_string(result.count);
      for (uint32_t i = 0; i < result.count; ++i) out += " " + std::to_string(mm->GetLobbyByIndex(int(i)));
      return out;
    }
    if (command == "join") {
      uint64_t lobby = 0;
      in >> lobby;
      if (!Wait(mm->JoinLobby(lobby), &result)) return "fail";
      if (result.response == OnlineLobbyEnter::Success) m_lobby = lobby;
      return "enter " + std::to_string(int(result.response)) + " " + std::to_string(int(result.locked));
    }
    if (command == "members" || command == "waitmembers") {
      int count = -1, ms = 0;
      if (command == "waitmembers") in >> count >> ms;
      PumpUntil(*m_online, [&] { return count < 0 || mm->GetNumLobbyMembers(m_lobby) == count; }, std::chrono::milliseconds(ms));
      std::string out = "members";
      for (int i = 0; i < mm->GetNumLobbyMembers(m_lobby); ++i) out += " " + std::to_string(mm->GetLobbyMemberByIndex(m_lobby, i));
      return out;
    }
    if (command == "invite") {
      uint64_t user = 0;
      in >> user;
      return mm->InviteUserToLobby(m_lobby, user) ? Settle("ok") : "fail";
    }
    if (command == "waitinvite") {
      int ms = 0;
      in >> ms;
      if (!PumpUntil(*m_online, [&] { return !m_invites.empty(); }, std::chrono::milliseconds(ms))) return "none";
      const OnlineEvent e = m_invites.front();
      m_invites.erase(m_invites.begin());
      if (!m_online->Matchmaking()->AcceptLobbyInvitation(e.lobbyId)) return "not offered";
      // The inviter's name follows the invitation.
      if (e.userId != 0)
        PumpUntil(*m_online, [&] { return !m_online->Friends()->GetFriendPersonaName(e.userId).empty(); }, std::chrono::seconds(5));
      return "invite " + std::to_string(e.lobbyId) + " " + std::to_string(e.userId) + " " +
             m_online->Friends()->GetFriendPersonaName(e.userId);
    }
    if (command == "send") {
      uint64_t to = 0;
      int count = 0, size = 0;
      in >> to >> count >> size;
      std::string packet(size_t(std::max(size, 0)), 'x');
      int sent = 0;
      for (int i = 0; i < count; ++i) {
        std::memcpy(packet.data(), &m_nextNumber, std::min<size_t>(4, packet.size()));
        if (net->SendP2PPacket(to, packet.data(), uint32_t(packet.size()), OnlineP2PSend::Unreliable, 0)) {
          ++sent;
          ++m_nextNumber;
        }
      }
      return "sent " + std::to_string(sent);
    }
    if (command == "drain") {
      int total = 0, quietMs = 0;
      in >> total >> quietMs;
      auto last = Clock::now();
      const auto deadline = last + std::chrono::seconds(30);
      std::string buffer(kOnlineMaxPacket, '\0');
      while (m_received < total && Clock::now() - last < std::chrono::milliseconds(quietMs) && Clock::now() < deadline) {
        uint32_t size = 0;
        uint64_t from = 0;
        if (!net->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &size, &from, 0)) {
          m_online->Callbacks().Run();  // accepts new peers, whose packets wait
          const auto quiet = std::min(last + std::chrono::milliseconds(quietMs), deadline);
          if (!net->IsP2PPacketAvailable(&size, 0))
            m_online->WaitForHub(std::chrono::duration<double>(quiet - Clock::now()).count());
          continue;
        }
        last = Clock::now();
        ++m_received;
        m_senders.insert(from);
        int number = 0;
        std::memcpy(&number, buffer.data(), std::min<size_t>(4, size));
        m_seen.insert(number);
      }
      std::string out = "received " + std::to_string(m_received) + " unique " + std::to_string(m_seen.size()) + " from";
      for (uint64_t sender : m_senders) out += " " + std::to_string(sender);
      return out;
    }
    if (command == "upload") {
      std::string name;
      int score = 0;
      in >> name >> score;
      if (!Wait(boards->FindLeaderboard(name.c_str()), &result) || result.board == 0) return "fail";
      const int32_t details[2] = {score, -score};
      if (!Wait(boards->UploadLeaderboardScore(result.board, OnlineLeaderboardUpload::ForceUpdate, score, details, 2), &result))
        return "fail";
      return "uploaded " + std::to_string(result.rankNew);
    }
    if (command == "global") {
      std::string name;
      int start = 0, end = 0;
      in >> name >> start >> end;
      if (!Wait(boards->FindLeaderboard(name.c_str()), &result) || result.board == 0) return "fail";
      if (!Wait(boards->DownloadLeaderboardEntries(result.board, OnlineLeaderboardRequest::Global, start, end), &result))
        return "fail";
      std::string out = "entries " + std::to_string(result.count);
      for (uint32_t i = 0; i < result.count; ++i) {
        OnlineLeaderboardEntry entry;
        boards->GetDownloadedLeaderboardEntry(result.entries, int(i), &entry, nullptr, 0);
        out += " " + std::to_string(entry.globalRank) + ":" + m_online->Friends()->GetFriendPersonaName(entry.userId) + ":" +
               std::to_string(entry.score);
      }
      return out;
    }
    return "unknown command";
  }

  // Waits until the hub has taken the requests sent so far, which have no result of their own,
  // before the next command.
  std::string Settle(const char* answer) { return XK::HubTest::SettleWithHub(*m_online, std::chrono::seconds(5)) ? answer : "fail"; }

  HubOnline* m_online = nullptr;
  HubTestSession m_session;
  uint64_t m_lobby = 0;
  std::vector<OnlineEvent> m_invites;
  int m_nextNumber = 0;
  int m_received = 0;
  std::set<int> m_seen;
  std::set<uint64_t> m_senders;
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hub_test_user HUB_ADDRESS USER_NUMBER [SWITCH...]\n");
    return 2;
  }
  std::string commandLine = std::string("-online_user ") + argv[2];
  for (int i = 3; i < argc; ++i) commandLine += std::string(" ") + argv[i];
  int code = 0;
  {
    // The user and its session go before the services stop.
    User user;
    if (user.Start(argv[1], commandLine)) {
      std::fflush(stdout);
      user.Run();
    } else {
      std::printf("failed\n");
      code = 1;
    }
  }
  xk_Steam_Shutdown();
  return code;
}
