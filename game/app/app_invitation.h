#pragma once
// Invitations from other players as offers. An invitation the online services pass on
// (LobbyInviteReceived: anyone on the hub may send one) is asked as a question naming who
// invites and to which game; only a "Yes" accepts it (the services then send
// GameLobbyJoinRequested and the network game takes the lobby). Until then nothing is left,
// recorded or deleted; "No", Escape or a question closed unanswered (a time-out) declines it and
// the game goes on.
//
// One offer at a time: another that comes while one is asked or an invitation is being accepted
// is dropped (the hub bounds how many one sender sends). An offer waits for its lobby's data at
// most kOfferDataWaitMs and is never asked about unless the lobby holds a game that can be
// joined (one gone, closed to this user or no game at all is not); one that cannot be asked
// (loading, another question in front) waits at most kOfferWaitMs.
//
// Owner: the program's network game part (app_network.cpp). Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace XK {
class IOnline;
struct OnlineEvent;
}

class CAppInvitations {
public:
  // NotAsked: the question cannot be asked now (another stands in front); asked again later.
  enum class Answer { NotAsked, Open, Yes, No };
  // Asks about the offer (while it is not asked yet) and reads the answer (each pass after).
  using Question = std::function<Answer(const std::string& inviter, const std::string& game)>;
  // Whether the lobby's data, as known now, describes a game that can be joined.
  using IsGame = std::function<bool(uint64_t lobby)>;

  static constexpr int32_t kOfferDataWaitMs = 5000;
  static constexpr int32_t kOfferWaitMs = 60000;

  // Listens on `online`'s invitations (none when it is null or has no lobbies).
  CAppInvitations(XK::IOnline* online, Question question, IsGame isGame);
  ~CAppInvitations();
  CAppInvitations(const CAppInvitations&) = delete;
  CAppInvitations& operator=(const CAppInvitations&) = delete;

  // Each pass. `accepting`: an invitation is being accepted already; `mayAsk`: the menus can
  // ask a question now.
  void Update(bool accepting, bool mayAsk, int32_t nowMs);

private:
  struct Offer {
    uint64_t lobby = 0;
    uint64_t from = 0;
    std::optional<int32_t> since;  // the first pass that saw it
    bool asked = false;
  };
  void Received(const XK::OnlineEvent& event);
  void Drop(const char* why);

  XK::IOnline* m_online = nullptr;
  Question m_question;
  IsGame m_isGame;
  int m_handle = 0;
  std::optional<Offer> m_offer;
};
