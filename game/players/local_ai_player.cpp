/*
 * Plays a computer seat from the main loop. While a think runs, Update only passes it the pause
 * and leave flags; once none runs, it shows and submits the decision the last think left, then
 * starts the next. StartThink fills the brain with a board copy and a snapshot of game values
 * before the hand-over. Code that replaces or destroys what a think uses has to wait for the
 * worker first.
 */
#include "game/players/local_ai_player.h"

#include "game/players/ai_brain.h"
#include "game/players/ai_think_thread.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"

namespace {

constexpr int kScreenPaused = 12;
constexpr int kScreenGameOver = 13;

// Each computer player's random state is seeded from the game's state when it is made (without
// drawing from it) and from its seat, so the same game gives every brain the same numbers.
uint32_t BrainSeed(int index) {
  // The index is raised by one because seat 0 would otherwise multiply to zero and leave the
  // game's seed unmixed. A result of zero is replaced by 1 at the end.
  uint32_t seed = xk_Random_GetSeed() ^ (0x9E3779B9u * static_cast<uint32_t>(index + 1));
  seed ^= seed >> 16;
  seed *= 0x85EBCA6Bu;
  seed ^= seed >> 13;
  return seed ? seed : 1;
}

}  // namespace

CLocalAIPlayer::CLocalAIPlayer(CSessionPlayer* session, CGame* game, const std::string& weightsFile)
    : CInGamePlayer(session, game), m_brain(std::make_unique<CLocalAIPlayer_Brain>(*this, BrainSeed(GetIndex()))) {
  LoadWeights(weightsFile);
}

CLocalAIPlayer::~CLocalAIPlayer() {
  // The wait comes first: a think may still be using this player's brain and making its pending
  // decision, both of which go away here.
  WaitForThinkThread();
  ReleasePendingDecision();
}

bool CLocalAIPlayer::LoadWeights(const std::string& file) { return m_brain->LoadWeights(file.c_str(), true); }

void CLocalAIPlayer::WaitForThinkThread() { CLocalAIPlayer_ThinkThread::Get().Wait(); }

bool CLocalAIPlayer::IsThinking() { return CLocalAIPlayer_ThinkThread::Get().IsThinking(); }

bool CLocalAIPlayer::IsLeaving() const {
  const IGameApplication& app = *m_game->GetServices().application;
  return app.GetScreenMode() == kScreenGameOver || app.GetLeaveReason() != kExitNone;
}

void CLocalAIPlayer::RefreshOwnCountries(CBoard& board) {
  // Holds only the countries of the board passed in, as they were owned at this call; a later
  // change of owner shows after the next refresh.
  m_ownCountries.clear();
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (CCountry& country : board.GetContinent(c).GetCountries())
      if (country.GetOwner() == GetIndex()) m_ownCountries.insert(&country);
}

bool CLocalAIPlayer::TakeNotification() {
  int count = m_notifications.load();
  // A failed exchange reloads count, so the test runs again on the current value and the counter
  // cannot drop below zero. With one notification and two takers, one gets true and the other
  // reloads 0 and gets false.
  while (count > 0)
    if (m_notifications.compare_exchange_weak(count, count - 1)) return true;
  return false;
}

void CLocalAIPlayer::OnObjectiveEarned() {
  m_notifications.fetch_add(1);
  m_game->RefreshMenus();
}

void CLocalAIPlayer::RefreshBrain() {
  WaitForThinkThread();
  m_brain->CopyBoard(m_game->GetBoard());
  m_brain->BuildPlans();
}

void CLocalAIPlayer::StartTurn(int reserved, bool keepTurnStartTroops) {
  CInGamePlayer::StartTurn(reserved, keepTurnStartTroops);
  // Drops a decision left from before this turn. During a think it is left alone, since the worker
  // may be making one.
  if (!IsThinking()) ReleasePendingDecision();
}

void CLocalAIPlayer::Update() {
  CInGamePlayer::Update();
  const int state = GetTurnState();
  if (IsThinking()) {
    const IGameApplication& app = *m_game->GetServices().application;
    const INetworkGame* network = m_game->GetServices().network;
    // The pause screen stops a think only in a game without a network session; with one, the think
    // carries on.
    m_brain->SetPaused(app.GetScreenMode() == kScreenPaused && !(network && network->IsSessionAvailable()));
    m_brain->SetLeaving(IsLeaving());
  } else {
    if (const CGame_Decision* decision = GetCurrentDecision()) {
      // The decision waits for the special zoom to end.
      if (state == TURNSTATE_SPECIAL_ZOOM) return;
      ShowDecisionTarget(*decision);
      SubmitPendingDecision();
    }
    // Submitting can start another computer player's think (a hand-over inside the game). On a
    // network client the next think waits until the host has applied what was sent: the board
    // it would think about does not show it yet.
    const int now = GetTurnState();
    if (!IsThinking() && !GetCurrentDecision() && now != TURNSTATE_ATTACK_WAITING_FOR_DEFENDER && now != TURNSTATE_FINISHING_TURN &&
        !m_game->IsFinished() && m_game->GetQueuedDecisionCount() == 0)
      StartThink();
  }
  UpdateHostTimer();
}

void CLocalAIPlayer::ShowDecisionTarget(const CGame_Decision& decision) {
  IBoardView& view = m_game->GetBoardViewService();
  CCountryRef target;
  switch (decision.GetKind()) {
    case DECISION_REINFORCE: target = static_cast<const CGame_DecisionReinforce&>(decision).GetCountry(); break;
    case DECISION_MOVE: target = static_cast<const CGame_DecisionMove&>(decision).GetTo(); break;
    case DECISION_PLACE_AIRFIELD:
    case DECISION_CAPTURE_TERRITORY:
    case DECISION_FREEZE_TERRITORY: target = static_cast<const CGame_DecisionCountry&>(decision).GetCountry(); break;
    case DECISION_ATTACK_SELECT_DEFENDERS: return;
    default: view.ShowCountriesNormally(); return;
  }
  // A target that names no country on the board leaves the present selection as it is.
  if (m_game->GetBoard().FindCountry(target) == nullptr) return;
  view.SelectCountry(target);
  m_game->RefreshMenus();
}

void CLocalAIPlayer::StartThink() {
  const IGameApplication& app = *m_game->GetServices().application;
  CLocalAIPlayer_ThinkSnapshot snapshot;
  snapshot.turnState = GetTurnState();
  // Cleared before the snapshot reads it below, or a conquest from the last turn would count for
  // this one.
  if (snapshot.turnState == TURNSTATE_REINFORCE) SetConqueredThisTurn(false);
  snapshot.reinforcements = GetReinforcements();
  snapshot.passive = IsPassive();
  snapshot.gameType = m_game->GetSession()->gameType;
  snapshot.beginner = m_game->GetComputerLevel() == COMPUTER_LEVEL_BEGINNER;
  snapshot.pacing = app.GetPacingScale();
  snapshot.delayScale = m_game->GetTurnDelayScale() * snapshot.pacing;
  snapshot.milliseconds = app.GetMilliseconds();
  snapshot.conqueredThisTurn = HasConqueredThisTurn();
  snapshot.countriesAtTurnStart = GetCountriesAtTurnStart();
  if (const CGame_DecisionAttack* attack = m_game->GetCurrentAttack()) {
    snapshot.attackFrom = attack->GetFrom();
    snapshot.attackTo = attack->GetTo();
  }
  // The think thread does not read the board view; what it waits for is taken here.
  const IBoardView& view = m_game->GetBoardViewService();
  snapshot.markerSecondsLeft = view.GetFeatureMarkerTimeLeft();
  snapshot.eventSecondsLeft = view.GetEventTimeLeft();
  snapshot.cameraAtTarget = view.IsCameraAtTarget();
  // All writes to the brain come before Start, because from then on the worker uses it.
  m_brain->CopyBoard(m_game->GetBoard());
  m_brain->SetSnapshot(snapshot);
  // Update sets both flags only during a think, so values left from the previous one must be
  // cleared here.
  m_brain->SetPaused(false);
  m_brain->SetLeaving(false);
  CLocalAIPlayer_ThinkThread::Get().Start(*m_brain, snapshot.turnState);
}

void CLocalAIPlayer::UpdateHostTimer() {
  const float now = m_game->GetGameTime();
  const float frame = now - m_lastGameTime;
  // Stored before the early return, so that on entering the reward-finish state the timer adds one
  // frame and not all the time since it last ran.
  m_lastGameTime = now;
  if (!m_game->IsNetworkHost() || !IsLocal() || !IsAI() || GetTurnState() != TURNSTATE_CHOOSE_REWARD_FINISH) {
    m_hostChooseRewardTimer = 0.0f;
    return;
  }
  m_hostChooseRewardTimer += frame;
  // The limit must be passed, not just reached: with frames of half a second, the eighth brings
  // 4.0 and the ninth, at 4.5, advances the turn.
  if (m_hostChooseRewardTimer > kHostChooseRewardSeconds) {
    SubmitAdvanceTurnState();
    m_hostChooseRewardTimer = 0.0f;
  }
}
