// Invitations as offers the player answers (app_invitation.h).

#include "game/app/app_invitation.h"

#include "engine/foundation/log/log.h"
#include "platform/online/online.h"
#include "platform/online/online_backend.h"

namespace {

// Names others chose are cut to this many bytes (whole UTF-8 characters) in the question.
constexpr size_t kShownNameBytes = 40;

std::string Shortened(std::string text)
{
  // The game's own lobby names end in a space.
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  if (text.size() <= kShownNameBytes)
    return text;
  // Since the text is longer than 40 bytes here, text[end] is the first byte to be cut. Stepping
  // back over continuation bytes (10xxxxxx) keeps a character from being split: with a three-byte
  // character at bytes 39 to 41, end goes from 40 to 39 and the whole character is left out.
  size_t end = kShownNameBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  text.resize(end);
  return text + "...";
}

} // namespace

CAppInvitations::CAppInvitations(XK::IOnline* online, Question question, IsGame isGame)
    : m_question(std::move(question)), m_isGame(std::move(isGame))
{
  // With no lobbies m_online stays null and nothing is registered, so no offer can arise and
  // Update returns at its first test.
  if (!online || !online->Matchmaking())
    return;
  m_online = online;
  // The callback holds this object's address, so the registration must not outlive the object.
  m_handle = online->Callbacks().RegisterCallback(XK::OnlineEventKind::LobbyInviteReceived,
                                                  [this](const XK::OnlineEvent& event) { Received(event); });
}

CAppInvitations::~CAppInvitations()
{
  // Services that were replaced or stopped took the registration with them.
  if (m_online && XK::xk_Online_Get() == m_online && m_online->Matchmaking())
    m_online->Callbacks().UnregisterCallback(m_handle);
}

void CAppInvitations::Received(const XK::OnlineEvent& event)
{
  // The offer already held wins, so the lobby that gets accepted is the one the question named.
  if (m_offer) {
    xk_Log_Printf("NET: an invitation to lobby %llx came while another is offered; dropped\n",
                  static_cast<unsigned long long>(event.lobbyId));
    return;
  }
  m_offer = Offer{event.lobbyId, event.userId};
  xk_Log_Printf("NET: invitation to lobby %llx from user %llx offered\n", static_cast<unsigned long long>(event.lobbyId),
                static_cast<unsigned long long>(event.userId));
  // The data arrives later; until then Update's m_isGame test judges by what is known so far.
  if (XK::IOnlineMatchmaking* matchmaking = m_online->Matchmaking())
    matchmaking->RequestLobbyData(event.lobbyId);
}

// Needs an offer to be held: its lobby is logged before the reset.
void CAppInvitations::Drop(const char* why)
{
  xk_Log_Printf("NET: invitation to lobby %llx dropped: %s\n", static_cast<unsigned long long>(m_offer->lobby), why);
  m_offer.reset();
}

void CAppInvitations::Update(bool accepting, bool mayAsk, int32_t nowMs)
{
  if (!m_offer)
    return;
  XK::IOnlineMatchmaking* matchmaking = m_online->Matchmaking();
  XK::IOnlineFriends* friends = m_online->Friends();
  if (!matchmaking || !friends)
    return Drop("the online services stopped");
  // The wait is counted from the first pass, as Received is given no time. Both limits below run
  // from this one moment.
  if (!m_offer->since)
    m_offer->since = nowMs;
  const int32_t waited = nowMs - *m_offer->since;
  Answer answer = Answer::Open;
  if (!m_offer->asked) {
    if (accepting)
      return Drop("another invitation is being accepted");
    // A false answer may only mean that the data is not in yet, so the offer is kept: at 5000 ms
    // it still waits, at 5001 it is dropped.
    if (!m_isGame(m_offer->lobby))
      return waited > kOfferDataWaitMs ? Drop("its lobby holds no game to join") : void();
    const std::string game = matchmaking->GetLobbyData(m_offer->lobby, "NAME");
    if (!mayAsk)
      return waited > kOfferWaitMs ? Drop("it could not be asked about in time") : void();
    std::string inviter = m_offer->from ? friends->GetFriendPersonaName(m_offer->from) : "tolmaran-hub";
    if (inviter.empty())
      inviter = "?";
    answer = m_question(Shortened(inviter), Shortened(game));
    // The offer stays unasked, so the next pass hands both names over again.
    if (answer == Answer::NotAsked)
      return waited > kOfferWaitMs ? Drop("it could not be asked about in time") : void();
    m_offer->asked = true;
  } else {
    // The question keeps what it shows: later passes only read its answer.
    answer = m_question({}, {});
  }
  // Once asked, neither time limit applies: the offer stays until a Yes or No, or until the
  // services stop.
  if (answer == Answer::Open || answer == Answer::NotAsked)
    return;
  // The id is copied because the reset destroys the offer that holds it.
  const uint64_t lobby = m_offer->lobby;
  m_offer.reset();
  if (answer == Answer::No) {
    xk_Log_Printf("NET: invitation to lobby %llx declined\n", static_cast<unsigned long long>(lobby));
    return;
  }
  xk_Log_Printf("NET: invitation to lobby %llx accepted\n", static_cast<unsigned long long>(lobby));
  if (!matchmaking->AcceptLobbyInvitation(lobby))
    xk_Log_Printf("NET: the online services no longer offer lobby %llx\n", static_cast<unsigned long long>(lobby));
}
