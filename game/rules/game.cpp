// The game object: lifecycle, queries, cards and player bookkeeping.

#include "game/rules/game.h"

#include <algorithm>

#include "engine/foundation/random/random.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

// Sets up, starts and ends a game, keeps its seats in order and answers questions about how it
// stands. Players join through AddSessionPlayer, StartGame settles who moves first, and
// CGameClassic::Update drives the game frame by frame until EndGame fixes how it ended. The list
// m_players owns the players and gives the seat order, with m_current as an index into it;
// m_standings holds the same pointers, sorted by rank once SetWinner runs. A missing application,
// menu, sound or board view service is replaced by the game's own member, so later code calls
// these without a null check.
CGame::CGame(const CGameServices& services, CGameSession* session) : m_services(services), m_session(session) {
  if (!m_services.application) m_services.application = &m_localApplication;
  if (!m_services.menus) m_services.menus = &m_nullMenus;
  if (!m_services.sound) m_services.sound = &m_nullSound;
  if (!m_services.boardView) m_services.boardView = &m_nullBoardView;
  m_board.SetOwner(this);
  CopyRollAllOption();
}

CGame::~CGame() {
  // The attack refers to players (ReplacePlayer swaps them inside it), so it is let go while they
  // still exist.
  if (m_currentAttack) m_currentAttack->Release();
  for (CGame_Decision* d : m_clientQueue) d->Release();
  m_rules.reset();
  // Each player is deleted through this list alone; m_standings, m_firstPlayer and m_lastAdded
  // point to the same objects.
  for (CInGamePlayer* p : m_players) delete p;
}

void CGame::Reset() {
  m_endType = 0;
  m_gameState = GAMESTATE_OPENING_ANIMATIONS;
  for (CInGamePlayer* player : m_players) player->ClearTurnFlags();
  // IsNetworkGame answers from this copy, so it stays false until Reset has run with a network
  // service present.
  m_networkGame = m_services.network != nullptr;
}

void CGame::AddPlayer(CInGamePlayer* player) {
  m_players.push_back(player);
  m_standings.push_back(player);
  m_lastAdded = player;
}

CInGamePlayer* CGame::AddSessionPlayer(CSessionPlayer* session, IPlayerFactory* factory) {
  // A null factory leaves the one set earlier in place.
  if (factory) m_playerFactory = factory;
  switch (session->type) {
    case PLAYERTYPE_LOCAL_HUMAN: return AddLocalHumanPlayer(session);
    case PLAYERTYPE_LOCAL_AI: return AddLocalAIPlayer(session);
    case PLAYERTYPE_REMOTE_AI: return AddRemoteAIPlayer(session);
    default: return AddRemoteHumanPlayer(session);
  }
}

namespace {
// Takes a null `made` (no factory, or a factory that made nothing) as a request for a plain
// player. AddPlayer is virtual, so CGameClassic's version runs too and the game becomes the owner.
CInGamePlayer* Added(CGame& game, CInGamePlayer* made, CSessionPlayer* session) {
  CInGamePlayer* player = made ? made : new CInGamePlayer(session, &game);
  game.AddPlayer(player);
  return player;
}
}  // namespace

CInGamePlayer* CGame::AddLocalHumanPlayer(CSessionPlayer* session) {
  return Added(*this, m_playerFactory ? m_playerFactory->CreateLocalHuman(session, this) : nullptr, session);
}

CInGamePlayer* CGame::AddRemoteHumanPlayer(CSessionPlayer* session) { return Added(*this, nullptr, session); }

CInGamePlayer* CGame::AddLocalAIPlayer(CSessionPlayer* session) {
  return Added(*this, m_playerFactory ? m_playerFactory->CreateLocalAI(session, this) : nullptr, session);
}

CInGamePlayer* CGame::AddRemoteAIPlayer(CSessionPlayer* session) { return Added(*this, nullptr, session); }

bool CGame::StartGame(CInGamePlayer* firstPlayer, bool, bool restoring) {
  m_startMs = App().GetMilliseconds();
  m_endTime = 0.0f;
  if (!restoring) m_firstTurnPending = true;
  // A first player already set wins over the one passed in.
  if (firstPlayer && !m_firstPlayer) m_firstPlayer = firstPlayer;
  const bool classicPlacing = IsClassic() && m_session->setupType == 1;
  int shownIndex = -1;
  // A new Classic game with this set-up type rolls even when a first player is known; a restored
  // game rolls only when it has none.
  if (!m_firstPlayer || (classicPlacing && !restoring)) {
    // The roll is a shared random step: it draws between restoring and saving the seed, so that
    // every machine gets the same first player.
    App().RestoreRandomSeed();
    int index = PlaysScenario() ? 0 : RollForFirstPlayer();
    App().SaveRandomSeed();
    // The upper bound is the last seat, so at least one player must have been added by now.
    index = std::clamp(index, 0, static_cast<int>(m_players.size()) - 1);
    // The HUD is shown the rolled seat, even if the reinforcement check below names another first
    // player.
    shownIndex = index;
    m_firstPlayer = m_players[index];
    // When the roll's winner already holds countries, the player with the most reinforcements left
    // starts instead. The strict comparison gives ties to the earlier seat: with 5, 6 and 6 left,
    // seat 1 starts. If nobody has any left, the roll stands.
    if (!PlaysScenario() && classicPlacing && m_board.CountPlayerCountries(m_firstPlayer->GetIndex()) > 0) {
      CInGamePlayer* most = nullptr;
      for (CInGamePlayer* p : m_players)
        if (p->GetReinforcements() > 0 && (!most || p->GetReinforcements() > most->GetReinforcements())) most = p;
      if (most) m_firstPlayer = most;
    }
  } else {
    shownIndex = static_cast<int>(std::find(m_players.begin(), m_players.end(), m_firstPlayer) - m_players.begin());
  }
  m_current = static_cast<size_t>(std::find(m_players.begin(), m_players.end(), m_firstPlayer) - m_players.begin());
  bool shownHud = false;
  if (!restoring) {
    if (CInGamePlayer* human = FindLocalHumanPlayer()) {
      human->ShowStartHud(shownIndex);
      shownHud = true;
    }
  }
  m_services.menus->ClearControllers();
  for (CInGamePlayer* p : m_players)
    if (p->IsLocalHuman()) m_services.menus->AddController(p->GetControllerIndex());
  for (CInGamePlayer* p : m_players) p->RefreshBrain();
  // Comes last, so the turn begins with the current seat, controllers and brains in place. A
  // restored game keeps the turn states it was loaded with.
  if (!restoring) m_firstPlayer->SetTurnState(TURNSTATE_START_FIRST_TURN);
  return shownHud;
}

void CGame::EndGame(int endType, int) {
  // The first end counts: later calls change neither the end type nor the times. This relies on
  // `endType` being nonzero, since 0 means still running.
  if (m_endType != 0) return;
  m_endType = endType;
  m_endTime = m_gameTime;
  m_endMs = App().GetMilliseconds();
  // Must be asked before m_gameState becomes GAMESTATE_ENDED, which HasStarted also counts as
  // started; otherwise a game ended during its opening animations would be recorded as played.
  if (HasStarted()) {
    for (CInGamePlayer* p : m_players) {
      p->SetTurnState(TURNSTATE_NONE);
      if (p->IsLocalHuman()) RecordLocalPlayerEnd(*p, endType);
    }
    m_services.boardView->ZoomOut();
  }
  // A move the end cut short (the troops of a last conquest still to move in) shows no preview:
  // its countries' numbers are what they hold.
  m_board.ClearPreviewTroops();
  m_gameState = GAMESTATE_ENDED;
}

// --- queries

CInGamePlayer* CGame::GetPlayerByIndex(int index) const {
  for (CInGamePlayer* p : m_players)
    if (p->GetIndex() == index) return p;
  return nullptr;
}

CInGamePlayer* CGame::FindPlayerByNetworkId(int id) const {
  for (CInGamePlayer* p : m_players)
    if (p->GetNetworkId() == id) return p;
  return nullptr;
}

CInGamePlayer* CGame::FindLocalHumanPlayer() const {
  for (CInGamePlayer* p : m_players)
    if (p->IsLocalHuman()) return p;
  return nullptr;
}

CInGamePlayer* CGame::FindLeader() const {
  for (CInGamePlayer* p : m_players) {
    if (!p) continue;
    // A lone player leads, as there is nobody to compare with.
    const bool above = std::all_of(m_players.begin(), m_players.end(),
                                   [p](const CInGamePlayer* other) { return !other || other == p || other->RanksBelow(*p); });
    if (above) return p;
  }
  return nullptr;
}

int CGame::CountLocalHumanPlayers() const {
  return static_cast<int>(std::count_if(m_players.begin(), m_players.end(), [](const CInGamePlayer* p) { return p->IsLocalHuman(); }));
}

int CGame::GetStandingPosition(const CInGamePlayer* player) const {
  // Counts from 1; a player not in the list gets one more than the number of players.
  return static_cast<int>(std::find(m_standings.begin(), m_standings.end(), player) - m_standings.begin()) + 1;
}

int CGame::GetTurnOrderPosition(const CInGamePlayer* player) const {
  const auto n = static_cast<int>(m_players.size());
  const int first = static_cast<int>(std::find(m_players.begin(), m_players.end(), m_firstPlayer) - m_players.begin());
  const int seat = static_cast<int>(std::find(m_players.begin(), m_players.end(), player) - m_players.begin());
  if (n == 0) return 1;
  // Counts seats onward from the first player, wrapping round. With 4 seats, first seat 2 and
  // player seat 1: -1 % 4 is -1, adding 4 gives 3, so the position is 4. Without a known first
  // player, seat 0 counts as first.
  return ((seat - (first < n ? first : 0)) % n + n) % n + 1;
}

void CGame::AssignSeatNumbers() {
  for (size_t i = 0; i < m_players.size(); ++i) {
    m_players[i]->SetIndex(static_cast<uint8_t>(i));
    m_players[i]->SetBoardId(static_cast<uint8_t>(i));
  }
}

float CGame::GetElapsedTime() const {
  if (!HasStarted()) return 0.0f;
  const int32_t end = IsFinished() ? m_endMs : App().GetMilliseconds();
  // Unsigned, so a clock that wraps between the two still gives the time between them.
  return static_cast<float>(static_cast<uint32_t>(end) - static_cast<uint32_t>(m_startMs)) / 1000.0f;
}

float CGame::GetTurnDelayScale() const { return App().GetSpeedMultiplier(); }

bool CGame::ShouldSkipAttackAnimation() const {
  return App().DoesViewingProfileSkipAttackAnimation() || (m_session && !(m_session->options & CGameSession::OPTION_ANIMATIONS));
}

bool CGame::AcknowledgeHumanFactionChange() {
  m_boardIdChangeSeen = true;
  return m_boardIdChanged;
}

void CGame::NoteCurrentBoardId() {
  // Clearing the flag the HUD has read comes before the comparison, so a change found in this same
  // update raises it again and is not lost.
  if (m_boardIdChangeSeen) {
    m_boardIdChanged = false;
    m_boardIdChangeSeen = false;
  }
  const CInGamePlayer* current = GetCurrentPlayer();
  const int boardId = current ? current->GetBoardId() : -1;
  if (boardId == m_boardId) return;
  m_boardId = boardId;
  m_boardIdChanged = true;
  m_services.menus->Refresh();
}

int CGame::GetTensionLevel() const {
  const CInGamePlayer* current = GetCurrentPlayer();
  if (m_players.empty() || current == nullptr) return 2;
  auto strength = [this](const CInGamePlayer* p) {
    return m_board.CountPlayerTroops(p->GetIndex()) + 10 * p->GetHandSize() + 2 * m_board.CountPlayerCountries(p->GetIndex());
  };
  int most = strength(m_players.front());
  int least = most;
  for (const CInGamePlayer* p : m_players) {
    most = std::max(most, strength(p));
    least = std::min(least, strength(p));
  }
  // The margin is an eighth of the strongest total. With most 80 and least 40 it is 10: a player
  // at 50 is losing, one at 51 is even and only one at 80 is winning. A spread below the margin is
  // even for everybody.
  const int margin = most / 8;
  const int mine = strength(current);
  if (most - least < margin) return 2;
  if (mine > least + margin) return mine < most ? 2 : 3;
  return 1;
}

CGame_Objective* CGame::FindObjective(int id, bool skipAchieved) const {
  for (int i = 0; i < m_objectives.GetActiveCount(); ++i) {
    CGame_Objective& objective = m_objectives.GetActive(i);
    if (objective.GetId() == id && !(skipAchieved && objective.GetAchievedBy() >= 0)) return &objective;
  }
  return nullptr;
}

void CGame::RefreshMenus() const { m_services.menus->Refresh(); }

// --- cards

int CGame::GetCardSetValue(int extra) const {
  const int64_t n = int64_t(m_classicSetsTraded) + extra;
  // Sets are worth 4, 6, 8, 10 and 12 for n from 0 to 4, then 15, 20 and so on in fives up to the
  // troop limit. A negative n counts as 0, and the 64-bit sum keeps a large `extra` from
  // overflowing.
  if (n < 5) return 4 + 2 * int(std::max<int64_t>(0, n));
  return int(std::min<int64_t>(5 * n - 10, CCountry::kMaxTroops));
}

void CGame::DealCards(CInGamePlayer* player, int count) {
  for (int i = 0; i < count; ++i) player->AddCard(m_deck.Draw());
}

bool CGame::IsClassicSet(int a, int b, int c) {
  const CCard* cards[3] = {m_deck.GetCard(a), m_deck.GetCard(b), m_deck.GetCard(c)};
  if (!cards[0] || !cards[1] || !cards[2]) return false;
  return IsClassicSetOfKinds(cards[0]->GetClassicValue(), cards[1]->GetClassicValue(), cards[2]->GetClassicValue());
}

// --- players

void CGame::AssignFinishingPlace(CInGamePlayer* player) {
  // -1 means no place yet, so a second call keeps the first place. Places count up from 1 in the
  // order they are given: the first player out gets 1.
  if (player->GetFinishingPlace() != -1) return;
  player->SetFinishingPlace(++m_finishedPlayers);
}

void CGame::PlayerDefeated(CInGamePlayer* player) {
  // Only noted here; CGameClassic::Update tells the menus and clears it.
  m_pendingDefeat = player->GetIndex();
  player->SetAlive(false);
  AssignFinishingPlace(player);
}

void CGame::ReplacePlayer(CInGamePlayer* oldPlayer, CInGamePlayer* newPlayer) {
  // The new player takes the same slot, so m_current stays right. The old one is not deleted here
  // and has left the list the destructor deletes from, so the caller must deal with it.
  std::replace(m_players.begin(), m_players.end(), oldPlayer, newPlayer);
  std::replace(m_standings.begin(), m_standings.end(), oldPlayer, newPlayer);
  if (m_firstPlayer == oldPlayer) m_firstPlayer = newPlayer;
  if (m_lastAdded == oldPlayer) m_lastAdded = newPlayer;
  if (m_currentAttack) m_currentAttack->ReplacePlayer(oldPlayer, newPlayer);
}

void CGame::SetWinner(CInGamePlayer* winner) {
  m_winner = winner;
  // Starting again from seat order makes the stable sort leave players that still tie in that
  // order. The winner gets no special place; the ranking alone decides.
  m_standings = m_players;
  std::stable_sort(m_standings.begin(), m_standings.end(),
                   [](const CInGamePlayer* a, const CInGamePlayer* b) { return b->RanksBelowWithTieBreak(*a); });
}

CCountryRef CGame::ChooseRandomPlacementCountry(const CInGamePlayer* player) const {
  std::vector<CCountryRef> empty;
  std::vector<CCountryRef> owned;
  for (const CContinent& continent : m_board.GetContinents()) {
    for (const CCountry& country : continent.GetCountries()) {
      if (country.GetTroops() == 0) empty.push_back(country.GetRef());
      if (country.GetOwner() == player->GetIndex()) owned.push_back(country.GetRef());
    }
  }
  // Owned countries are offered only once no country on the board is without troops. With neither
  // kind, the result is a default reference.
  const std::vector<CCountryRef>& from = empty.empty() ? owned : empty;
  if (from.empty()) return {};
  return from[xk_Random_Int(0, static_cast<int>(from.size()) - 1)];
}

void CGame::SetExitReason(int reason) { App().SetExitReason(reason); }

void CGame::ViewFirstLocalHuman() {
  if (CInGamePlayer* human = FindLocalHumanPlayer()) m_services.boardView->SetViewingPlayer(human->GetControllerIndex());
}

void CGame::UpdateViewingPlayer() {
  CInGamePlayer* current = GetCurrentPlayer();
  if (current && current->IsLocalHuman()) {
    m_services.boardView->SetViewingPlayer(current->GetControllerIndex());
  } else if (m_hotSeat) {
    m_services.boardView->SetViewingPlayer(-1);
  } else {
    ViewFirstLocalHuman();
  }
}

int CGame::RollForFirstPlayer() {
  const int players = static_cast<int>(m_players.size());
  for (;;) {
    int dice[6];
    // Six dice are thrown whatever the number of players, so each pass makes the same number of
    // rolls.
    for (int& d : dice) d = CGame_RulesRevised::RollDie();
    int leader = 0;
    int ties = 0;
    for (int seat = 1; seat < players && seat < 6; ++seat) {
      if (dice[seat] > dice[leader]) {
        leader = seat;
        // Only ties for the highest die matter, so a new leader clears earlier ones: 5, 5, 6 gives
        // seat 2, while 4, 6, 6 throws all the dice again.
        ties = 0;
      } else if (dice[seat] == dice[leader]) {
        ++ties;
      }
    }
    if (ties == 0) return leader;
  }
}

bool CGame::RecordPlayerCapital(int player, CCountryRef capital) {
  CInGamePlayer* p = GetPlayerByIndex(player);
  if (p == nullptr) return false;
  p->GetCapital() = capital;
  return true;
}

// --- CGameClassic

void CGameClassic::Reset() {
  CGame::Reset();
  m_roundsCompleted = 0;
  m_roundsCompletedInPlay = 0;
}

void CGameClassic::AddPlayer(CInGamePlayer* player) {
  CGame::AddPlayer(player);
  m_current = 0;
}

CInGamePlayer* CGameClassic::GetCurrentPlayer() const { return m_current < m_players.size() ? m_players[m_current] : nullptr; }

void CGameClassic::Update(float frameSeconds) {
  AdvanceClock(frameSeconds);
  if (IsInPlay()) {
    if (CInGamePlayer* current = GetCurrentPlayer()) current->Update();
    // Handled after the player's update, so a defeat it causes is announced in the same frame,
    // even if it also ended the game.
    if (m_pendingDefeat >= 0) {
      for (size_t seat = 0; seat < m_players.size(); ++seat) {
        if (m_players[seat]->GetIndex() == m_pendingDefeat) {
          // The script is given the seat counted from 1, found by player index because that need
          // not equal the position in the list.
          m_services.menus->CallLua("player_defeated", true, static_cast<int>(seat) + 1);
          break;
        }
      }
      m_pendingDefeat = -1;
    }
    NoteCurrentBoardId();
  }
  UpdateTurnHandOver(frameSeconds);
}

void CGameClassic::UpdateTurnHandOver(float frameSeconds) {
  // Time is taken off before the test, so a delay that runs out in this frame hands over at once:
  // 0.05 left and a 0.1 frame give -0.05. A negative delay, the initial state, means no wait.
  if (m_handOverDelay > 0.0f) m_handOverDelay -= frameSeconds;
  CInGamePlayer* current = GetCurrentPlayer();
  if (m_handOverDelay <= 0.0f && current && current->GetTurnState() == TURNSTATE_FINISHING_TURN) AdvanceToNextPlayer();
}
