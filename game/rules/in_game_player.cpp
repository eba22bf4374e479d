/*
 * Runs one seat's share of the game's rules, from its turn bookkeeping to the cards, objectives
 * and ranking that decide how it stands. Choices are gathered in a single pending slot: a Begin
 * method fills it, setters complete it, and submitting empties it into the game, while the Submit
 * methods do all of this in one call. StartTurn resets the per-turn fields and photographs the
 * board, and later checks build on that state until EndTurn. Objectives are kept both as lists,
 * for order, and as 32-bit masks, for quick tests, with list positions as bit numbers. Highlights
 * are queued here and switched off by Update or EndTurn.
 */
#include "game/rules/in_game_player.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "game/rules/board.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/rules.h"
#include "game/rules/seat_profile.h"

namespace {
constexpr float kShortHighlightSeconds = 0.9f;
constexpr float kLongHighlightSeconds = 1.3f;
constexpr int kFactionUnassigned = 99;
constexpr float kFactionWaitStep = 0.02f;
constexpr float kFactionWaitLimit = 30.0f;
// The dice the attack dialog offers at most: three attacking, two defending.
constexpr int kAttackDialogAttackers = 3;
constexpr int kAttackDialogDefenders = 2;

// On a client the host assigns every seat's faction. Waits for it in short steps until it
// arrives or the application records a leave reason; a host that never answers ends the game
// as a lost session (as a failed host migration does, without a word) after the wait limit instead of holding the client for ever.
void WaitForFaction(const CSessionPlayer& session, IGameApplication& app) {
  // The faction is read afresh on each pass, so an assignment made while Wait runs ends the loop.
  // The limit counts nominal steps, not measured time: 30 / 0.02 gives about 1500 waits, and a
  // pacing scale of 0.5 would halve the length of each.
  for (float waited = 0.0f; session.faction == kFactionUnassigned && app.GetLeaveReason() == kExitNone; waited += kFactionWaitStep) {
    if (waited >= kFactionWaitLimit) {
      std::fprintf(stderr, "GAME: [player] no faction from the host for %s after %.0f s: leaving the game\n", session.name.c_str(),
                   static_cast<double>(kFactionWaitLimit));
      app.SetExitReason(kExitMigrationEnded);
      return;
    }
    app.Wait(kFactionWaitStep * app.GetPacingScale());
  }
}
}  // namespace

// A seat without a session keeps its default index and name. With one, the wait for the faction
// must come before the index is read, because index and board id are copied once here and do not
// follow later changes of the session.
CInGamePlayer::CInGamePlayer(CSessionPlayer* session, CGame* game) : m_session(session), m_game(game) {
  if (session) {
    session->inGamePlayer = this;
    if (game && game->IsNetworkClient()) WaitForFaction(*session, *game->GetServices().application);
    // Index and board id are the faction the host assigned (99 until then).
    const int faction = session->faction;
    m_index = static_cast<uint8_t>(faction);
    m_boardId = static_cast<uint8_t>(faction);
    m_name = session->name.substr(0, 34);
    m_profileFlag = session->profile && session->profile->HasAchievement(1);
  }
}

CInGamePlayer::~CInGamePlayer() {
  ReleasePendingDecision();
  // After CopyFrom two players can hold the same session, so the back pointer is cleared only when
  // it still names this one. Otherwise destroying the old player would unlink its replacement.
  if (m_session && m_session->inGamePlayer == this) m_session->inGamePlayer = nullptr;
}

// --- seat

int CInGamePlayer::GetPlayerType() const { return m_session ? m_session->type : -1; }
// Without a session both this and IsAI return false, so "not human" must not be read as
// "computer".
bool CInGamePlayer::IsHuman() const { return m_session && !m_session->IsAI(); }
bool CInGamePlayer::IsLocal() const { return m_session && m_session->IsLocal(); }
bool CInGamePlayer::IsLocalHuman() const { return m_session && m_session->IsLocalHuman(); }
bool CInGamePlayer::IsAI() const { return m_session && m_session->IsAI(); }
int CInGamePlayer::GetNetworkId() const { return m_session ? m_session->netPlayerIndex : -1; }
int CInGamePlayer::GetControllerIndex() const { return m_session ? m_session->controller : -1; }
ISeatProfile* CInGamePlayer::GetSessionProfile() const { return IsLocalHuman() ? m_session->profile : nullptr; }

// --- virtual operations

void CInGamePlayer::Update() {
  // One deadline serves both highlight lists, and the latest Queue call sets it. A long highlight
  // at time 10.0 would end at 11.3, but a short one queued at 10.2 moves the deadline to 11.1, and
  // both go dark after that.
  if (m_game->GetGameTime() > m_highlightDeadline) SwitchOffHighlights();
}

void CInGamePlayer::SwitchOffHighlights() {
  IBoardView& view = m_game->GetBoardViewService();
  for (const CCountryRef& c : m_longHighlights) view.SetCountryHighlight(c, false);
  m_longHighlights.clear();
  for (const CCountryRef& c : m_shortHighlights) view.SetCountryHighlight(c, false);
  m_shortHighlights.clear();
}

// Clears what the last turn earned before anything new is measured. The earned-objective mask has
// to be emptied together with the available list, since CheckObjectives skips each objective whose
// bit is still set.
void CInGamePlayer::StartTurn(int, bool keepTurnStartTroops) {
  m_cardsTraded = false;
  m_starEarned = 0;
  m_earnedObjectiveMask = 0;
  m_availableObjectives.clear();
  m_attacksThisTurn = 0;
  CBoard& board = m_game->GetBoard();
  // With keepTurnStartTroops the board's earlier troop baseline stays in force; otherwise the
  // present troops become the new one.
  if (!keepTurnStartTroops) board.SaveTroopsAtTurnStart();
  m_isCurrentPlayer = true;
  TakeTurnSnapshot(board);
  board.ClearCountryCounters();
  IBoardView& view = m_game->GetBoardViewService();
  if (GetPlayerType() != PLAYERTYPE_LOCAL_AI) view.SetInteractive(true);
  view.ZoomOut();
  m_game->UpdateViewingPlayer();
  StampActionTime();
  // Only the flag is cleared here. The m_timeOuts count lives on across turns, until
  // ResetActionTimer sees an action in a turn that has not timed out.
  m_timedOutThisTurn = false;
}

void CInGamePlayer::EndTurn() {
  m_isCurrentPlayer = false;
  // Only the current player's frames switch its highlights off: what a quick turn (a computer's
  // at the fast pace) lit in its last moments would otherwise stay lit through the turns after.
  SwitchOffHighlights();
  m_game->GetBoard().ClearCountryMarks();
}

void CInGamePlayer::SetTurnState(int state) {
  m_turnState = static_cast<uint8_t>(state);
  // While an attack or a reward choice is under way the game must not be ended, so each state
  // change recomputes the permission. Leaving these states through SetTurnState is what grants it
  // again.
  const bool busy = state == TURNSTATE_ATTACK || state == TURNSTATE_CHOOSE_REWARD ||
                    state == TURNSTATE_CHOOSE_REWARD_FINISH || state == TURNSTATE_ATTACK_SELECT_ATTACKERS;
  m_game->SetCanEndGameNow(!busy);
  // Entering the animation state uses up the pending announcement, so the same one is not asked
  // for again.
  if (state == TURNSTATE_OBJECTIVE_EARNED_ANIM) m_announcementPending = false;
}

void CInGamePlayer::RequestFrontEndDialog(bool repeat) {
  m_game->GetServices().menus->RequestAttackDialog(kAttackDialogAttackers, kAttackDialogDefenders, repeat);
  // Board input stays locked behind the dialog; for a human seat, ClearCountrySelection unlocks it
  // once an attack or selection is being cleared.
  m_game->GetBoardViewService().SetBoardInputLocked(true);
}

// --- pending decision

void CInGamePlayer::SetPendingDecision(CGame_Decision* decision) {
  // Installing the decision already held must do nothing: releasing it first could destroy the
  // very object about to be stored.
  if (m_pending == decision) return;
  if (m_pending) m_pending->Release();
  m_pending = decision;
}

bool CInGamePlayer::SubmitPendingDecision() {
  // The slot is emptied before the game sees the decision. A new decision begun while this one is
  // being handled therefore stays in the slot, and this one cannot be submitted twice.
  CGame_Decision* decision = std::exchange(m_pending, nullptr);
  return decision && m_game->SubmitDecision(decision);
}

bool CInGamePlayer::ApplyPendingDecision() {
  CGame_Decision* decision = std::exchange(m_pending, nullptr);
  return decision && m_game->ApplyDecision(decision);
}

CGame_Decision* CInGamePlayer::GetPendingOfKind(int kind) const {
  return (m_pending && m_pending->GetKind() == kind) ? m_pending : nullptr;
}

namespace {
// The cast is unchecked and relies on each kind value belonging to exactly the class named with it
// in the getters below. A null result stays null through the cast.
template <class Decision> Decision* PendingAs(const CInGamePlayer& player, int kind) {
  return static_cast<Decision*>(player.GetPendingOfKind(kind));
}
}  // namespace

CGame_DecisionReinforce* CInGamePlayer::GetPendingReinforce() const { return PendingAs<CGame_DecisionReinforce>(*this, DECISION_REINFORCE); }
CGame_DecisionMove* CInGamePlayer::GetPendingMove() const { return PendingAs<CGame_DecisionMove>(*this, DECISION_MOVE); }
CGame_DecisionPlaceAirfield* CInGamePlayer::GetPendingAirfield() const { return PendingAs<CGame_DecisionPlaceAirfield>(*this, DECISION_PLACE_AIRFIELD); }
CGame_DecisionCaptureTerritory* CInGamePlayer::GetPendingCapture() const {
  return PendingAs<CGame_DecisionCaptureTerritory>(*this, DECISION_CAPTURE_TERRITORY);
}
CGame_DecisionFreezeTerritory* CInGamePlayer::GetPendingFreeze() const {
  return PendingAs<CGame_DecisionFreezeTerritory>(*this, DECISION_FREEZE_TERRITORY);
}

void CInGamePlayer::SetPendingAirfieldCountry(const CCountryRef& country) {
  if (CGame_DecisionPlaceAirfield* d = GetPendingAirfield()) d->SetCountry(country);
}
void CInGamePlayer::SetPendingFreezeCountry(const CCountryRef& country) {
  if (CGame_DecisionFreezeTerritory* d = GetPendingFreeze()) d->SetCountry(country);
}
void CInGamePlayer::SetPendingCaptureCountry(const CCountryRef& country) {
  if (CGame_DecisionCaptureTerritory* d = GetPendingCapture()) d->SetCountry(country);
}

void CInGamePlayer::ChooseObjective(int objective, bool accepted) {
  if (auto* d = static_cast<CGame_DecisionChooseObjective*>(GetPendingOfKind(DECISION_CHOOSE_OBJECTIVE))) d->Choose(objective, accepted);
}

bool CInGamePlayer::HasMoveSource() const {
  const CGame_DecisionMove* move = GetPendingMove();
  return move && move->GetFrom().IsValid();
}

CGame_DecisionAttack* CInGamePlayer::GetCurrentAttack() const { return m_game->GetCurrentAttack(); }

int CInGamePlayer::GetSessionPlayerValue() const { return m_session ? m_session->GetNameValue() : -1; }

void CInGamePlayer::DetachNetPlayer() {
  if (m_session) m_session->netPlayerIndex = -1;
}

void CInGamePlayer::BeginChooseObjective() { SetPendingDecision(new CGame_DecisionChooseObjective(this)); }
void CInGamePlayer::BeginFreezeTerritory() { SetPendingDecision(new CGame_DecisionFreezeTerritory(this)); }
void CInGamePlayer::BeginCaptureTerritory() { SetPendingDecision(new CGame_DecisionCaptureTerritory(this)); }
void CInGamePlayer::BeginPlaceAirfield() { SetPendingDecision(new CGame_DecisionPlaceAirfield(this)); }
void CInGamePlayer::BeginClassicTrade() { SetPendingDecision(new CGame_DecisionTradeCardsClassic(this)); }
void CInGamePlayer::BeginTrade() { SetPendingDecision(new CGame_DecisionTradeCards(this)); }

CGame_DecisionMove* CInGamePlayer::BeginMove() {
  auto* move = new CGame_DecisionMove(this, &m_game->GetBoard());
  SetPendingDecision(move);
  return move;
}

// Prepares the largest defence without submitting it. The dice follow the troops in the attacked
// country, held between 1 and 2: five troops give 2, one gives 1, and 1 is also used when no
// attack is running.
void CInGamePlayer::BeginDefendMaximum() {
  CGame_DecisionAttack* attack = m_game->GetCurrentAttack();
  const int troops = attack ? m_game->GetBoard().GetTroopsAtRef(attack->GetTo()) : 1;
  auto* defend = new CGame_DecisionAttackSelectDefenders(this);
  defend->SetValue(std::clamp(troops, 1, 2));
  SetPendingDecision(defend);
}

// Whatever decision was pending is released and replaced, so a half-built choice does not survive
// any of the Submit methods that come through here.
void CInGamePlayer::Submit(CGame_Decision* decision) {
  SetPendingDecision(decision);
  SubmitPendingDecision();
}

void CInGamePlayer::SubmitDefenders(int dice) {
  auto* defend = new CGame_DecisionAttackSelectDefenders(this);
  defend->SetValue(dice);
  Submit(defend);
}

void CInGamePlayer::SubmitAttackers(int dice, bool attackAll) {
  // The dice record is marked as not rolled before the new decision goes out; done afterwards, it
  // could wipe the mark of a roll made while the decision was handled.
  if (CGame_DecisionAttack* attack = m_game->GetCurrentAttack())
    if (CDiceRecord* record = attack->GetDiceRecord()) record->rolled = false;
  auto* attackers = new CGame_DecisionAttackSelectAttackers(this);
  attackers->SetValue(dice);
  attackers->SetSecondValue(attackAll);
  Submit(attackers);
}

void CInGamePlayer::SubmitAdvanceTurnState() { Submit(new CGame_DecisionAdvanceTurnState(this)); }

void CInGamePlayer::SubmitEruptVolcano(bool erupt) {
  auto* decision = new CGame_DecisionEruptVolcano(this);
  decision->SetFlag(erupt);
  Submit(decision);
}

void CInGamePlayer::SubmitFloodContinent(bool flood) {
  auto* decision = new CGame_DecisionFloodContinent(this);
  decision->SetFlag(flood);
  Submit(decision);
}

void CInGamePlayer::SubmitFinishBattle() {
  // A seat that is not local builds nothing here and leaves its pending decision untouched.
  if (IsLocal()) Submit(new CGame_DecisionAttackFinishBattle(this));
}

void CInGamePlayer::SubmitFinishAttackCompletely() {
  if (IsLocal()) Submit(new CGame_DecisionAttackFinishCompletely(this));
}

// --- board selection

bool CInGamePlayer::SelectOwnCountry(int continent, int country) {
  const CCountry* c = m_game->GetBoard().FindCountry({continent, country});
  if (c && c->GetTroops() > 1 && c->GetOwner() == GetIndex()) {
    m_selectedCountry = {continent, country};
    return true;
  }
  m_selectedCountry.Reset();
  return false;
}

// The unlocking, sound and arrow changes happen only when there is an attack or a selection to
// clear, but the camera adjustment is finished in either case. The input lock and zoom concern
// human seats; the roll-all option and arrows only local ones.
void CInGamePlayer::ClearCountrySelection() {
  // The view drawn in on the selection (camera states other than the resting 0 and 1) zooms back.
  constexpr int kEffectZoomOut = 5;
  IBoardView& view = m_game->GetBoardViewService();
  if (m_game->GetCurrentAttack() || m_selectedCountry.IsValid()) {
    if (IsHuman()) {
      view.SetBoardInputLocked(false);
      if (const int camera = view.GetCameraState(); camera != 0 && camera != 1) {
        if (IGameSound* sound = m_game->GetServices().sound) sound->PlayEffect(kEffectZoomOut);
        view.SetInteractive(false);
      }
    }
    m_selectedCountry.Reset();
    if (IsLocalHuman()) {
      m_game->CopyRollAllOption();
      view.HideArrows();
    }
  }
  view.FinishCameraAdjustment();
}

int CInGamePlayer::StartAttack(int continent, int country, int mode) {
  // The source is the country stored by SelectOwnCountry, so a selection has to be made first. The
  // target comes from the arguments.
  return m_game->StartAttack(this, m_selectedCountry, {continent, country}, mode);
}

// --- objectives

void CInGamePlayer::CheckObjectives() {
  // Reward 3 counts as an earned star on each check. SetStarEarned reacts only to the change from
  // unearned to earned, so repeated checks do not notify again.
  if (HasReward(3)) {
    SetStarEarned(true);
    m_starAwardDeferred = false;
  }
  const CGameObjectives& list = m_game->GetObjectiveList();
  // The bound of 32 matches the bits of the mask; the same limit applies in ClaimObjective and
  // GetScore.
  for (int i = 0; i < list.GetActiveCount() && i < 32; ++i) {
    const CGame_Objective& objective = list.GetActive(i);
    if (objective.GetAchievedBy() != -1) continue;
    // A forced objective counts as met without running its test.
    if (!objective.IsForced() && !objective.Test(*this, m_game->GetBoard())) continue;
    // The bit is set on the first success, so an objective that stays fulfilled through many
    // checks is listed and announced once per turn.
    if (m_earnedObjectiveMask & int32_t(1u << i)) continue;
    m_availableObjectives.push_back(i);
    m_earnedObjectiveMask |= int32_t(1u << i);
    OnObjectiveEarned();
    if (!m_game->IsClassic()) m_announcementPending = true;
  }
}

void CInGamePlayer::AddAvailableObjective(int objective) { m_availableObjectives.push_back(objective); }

int CInGamePlayer::GetAvailableObjective(int n) const {
  return (n >= 0 && n < static_cast<int>(m_availableObjectives.size())) ? m_availableObjectives[n] : -1;
}

int CInGamePlayer::GetClaimedObjective(int n) const {
  return (n >= 0 && n < static_cast<int>(m_claimedObjectives.size())) ? m_claimedObjectives[n] : -1;
}

// Claims are stored twice: the list keeps the order for GetClaimedObjective, while the score reads
// the mask. An index outside 0 to 31 has no bit and is ignored.
void CInGamePlayer::ClaimObjective(int objective) {
  if (objective < 0 || objective >= 32) return;
  m_claimedObjectiveMask |= int32_t(1u << objective);
  m_claimedObjectives.push_back(objective);
}

// Each claimed objective is worth 100 and a major one a single point more, so the number of claims
// decides first and majors only separate equal counts. Three plain claims give 300 and beat two
// major ones at 202; with at most 32 objectives the extra points never reach 100.
int CInGamePlayer::GetScore() const {
  const CGameObjectives& list = m_game->GetObjectiveList();
  int score = 0;
  for (int i = 0; i < list.GetActiveCount() && i < 32; ++i)
    if (m_claimedObjectiveMask & int32_t(1u << i)) score += list.GetActive(i).IsMajor() ? 101 : 100;
  return score;
}

// A seat with a finishing place ranks below every seat still without one, whatever the scores, and
// among placed seats the smaller number is the lower rank. Place 0 is thus below place 1. Scores
// count only when neither has a place.
bool CInGamePlayer::RanksBelow(const CInGamePlayer& other) const {
  if (m_finishingPlace >= 0) return other.m_finishingPlace < 0 || other.m_finishingPlace > m_finishingPlace;
  if (other.m_finishingPlace >= 0) return false;
  return GetScore() < other.GetScore();
}

// Settles equal scores of two unplaced seats by index, the smaller one ranking lower, so that two
// such seats with different indices always have a strict order.
bool CInGamePlayer::RanksBelowWithTieBreak(const CInGamePlayer& other) const {
  if (m_finishingPlace < 0 && other.m_finishingPlace < 0 && GetScore() == other.GetScore())
    return GetIndex() < other.GetIndex();
  return RanksBelow(other);
}

void CInGamePlayer::UpdateRank() {
  int below = 0;
  // The counter holds the seats that stand above this one, so a higher rank number is better: of
  // four players, the leader has none above and gets 4, the last has three above and gets 1. Tied
  // seats share a rank.
  for (const CInGamePlayer* p : m_game->GetPlayers())
    if (RanksBelow(*p)) ++below;
  m_rank = static_cast<int>(m_game->GetPlayers().size()) - below;
}

void CInGamePlayer::SetFinished() {
  m_finished = true;
  // A place already given is kept, so finishing a second time cannot move the seat in the ranking.
  if (m_finishingPlace < 0) m_game->AssignFinishingPlace(this);
}

// --- cards and rewards

void CInGamePlayer::AddCard(const CCard* card) {
  if (card) m_hand.push_back(card);
}

const CCard* CInGamePlayer::TakeFirstCard() {
  if (m_hand.empty()) return nullptr;
  const CCard* card = m_hand.front();
  m_hand.erase(m_hand.begin());
  return card;
}

void CInGamePlayer::RemoveCards(const std::vector<const CCard*>& cards) {
  for (const CCard* card : cards) {
    // Cards are matched by index rather than by address. Each listed card removes at most one from
    // the hand, and one that is not held is passed over.
    auto it = std::find_if(m_hand.begin(), m_hand.end(), [&](const CCard* c) { return c->GetIndex() == card->GetIndex(); });
    if (it != m_hand.end()) m_hand.erase(it);
  }
}

int CInGamePlayer::CountStars() const {
  int stars = 0;
  for (const CCard* card : m_hand) stars += card->GetStars();
  return stars;
}

int CInGamePlayer::CountOneStarCards() const {
  return static_cast<int>(std::count_if(m_hand.begin(), m_hand.end(), [](const CCard* card) { return card->GetStars() == 1; }));
}

int CInGamePlayer::CountTwoStarCards() const {
  return static_cast<int>(std::count_if(m_hand.begin(), m_hand.end(), [](const CCard* card) { return card->GetStars() == 2; }));
}

// With at least one one-star card, every total up to the hand's sum can be made, so only the cap
// matters: one single and three doubles reach each number from 1 to 7. Doubles alone cannot make
// an odd total, which an odd cap would otherwise leave.
int CInGamePlayer::CountTradeableStars() const {
  const int ones = CountOneStarCards();
  int stars = std::min(ones + 2 * CountTwoStarCards(), CGame_RulesRevised::kMostStarsTraded);
  // Two-star cards alone make only even totals.
  if (ones == 0) stars -= stars % 2;
  return CGame_RulesRevised::StarTableValue(stars) > 0 ? stars : 0;
}

void CInGamePlayer::SetTradeSelection(const std::vector<const CCard*>& cards) {
  // Unused slots are filled with -1, so a shorter selection leaves nothing behind from the one
  // before; cards past the third are ignored.
  for (size_t i = 0; i < 3; ++i) m_tradeSelection[i] = i < cards.size() ? cards[i]->GetIndex() : -1;
}

void CInGamePlayer::ClearTradeSelection() { m_tradeSelection[0] = m_tradeSelection[1] = m_tradeSelection[2] = -1; }

// Looks at up to three cards, and each one showing a country this seat owns puts two troops there.
// Two matching cards therefore place four troops and charge four reinforcements.
void CInGamePlayer::PlaceCardBonusTroops(const std::vector<const CCard*>& cards) {
  CBoard& board = m_game->GetBoard();
  for (size_t i = 0; i < cards.size() && i < 3; ++i) {
    CCountry* country = board.FindCountry(cards[i]->GetCountry());
    if (country == nullptr || country->GetOwner() != GetIndex()) continue;
    country->AddTroops(2, GetIndex());
    SpendReinforcements(2);
    // Saved after the troops are added, so the country's turn-start figure already includes the
    // bonus.
    country->SaveTroopsAtTurnStart();
    QueueLongCountryHighlight(country->GetRef());
  }
}

// The out parameter is written on every call and must not be null. It tells which source gave the
// die: true for the target zone, false when the result rests on the reward alone. The two do not
// add up to a second die.
bool CInGamePlayer::HasBonusDie(const CCountryRef& country, int rewardKind, bool* outTargetZone) const {
  const CBoard& board = m_game->GetBoard();
  const CCountry* c = board.FindCountry(country);
  *outTargetZone = c && c->IsTargetZone() && board.PlayerHoldsThreeBarracks(GetIndex());
  return *outTargetZone || HasReward(rewardKind);
}

bool CInGamePlayer::HasAttackBonusDie(const CCountryRef& country, bool* outTargetZone) const {
  return HasBonusDie(country, 5, outTargetZone);
}

bool CInGamePlayer::HasDefenceBonusDie(const CCountryRef& country, bool* outTargetZone) const {
  return HasBonusDie(country, 6, outTargetZone);
}

// An earned star is paid only on the call that does not follow an objective, while reward 3 pays
// on both. When both reasons hold, a single card is still drawn.
void CInGamePlayer::AwardStarIfDue(bool afterObjective) {
  if (IsDroppedSeat()) return;
  if ((m_starEarned && !afterObjective) || HasReward(3)) DrawStarCard();
}

void CInGamePlayer::DrawStarCard() {
  // A network client must not draw, or its deck would move apart from the host's. An empty draw
  // awards nothing.
  if (m_game->IsNetworkClient()) return;
  const CCard* card = m_game->GetDeck().Draw();
  if (card == nullptr) return;
  auto* award = new CGame_DecisionAwardStars(this);
  award->SetCard(card);
  // Goes to the game directly instead of through Submit, which leaves a decision the player is
  // still building in its slot.
  m_game->SubmitDecision(award);
}

// --- turn

void CInGamePlayer::TakeTurnSnapshot(const CBoard& board) {
  m_countriesAtTurnStart = static_cast<uint8_t>(std::min(255, board.CountPlayerCountries(GetIndex())));
  m_citiesAtTurnStart = static_cast<uint8_t>(std::min(255, board.CountPlayerCities(GetIndex())));
  m_absentContinentMask = 0;
  for (int c = 0; c < board.GetNumContinents() && c < 16; ++c)
    if (board.CountPlayerTroopsInContinent(c, GetIndex()) < 1) m_absentContinentMask |= uint16_t(1u << c);
}

void CInGamePlayer::CollectMineDeposits() {
  // Nothing is mined during set-up. The range test depends on the numeric order of the turn
  // states, so a state inserted between these two would be skipped as well.
  if (m_turnState >= TURNSTATE_PLACE_CAPITAL && m_turnState <= TURNSTATE_POPULATE_TERRITORIES) return;
  if (m_game->GetRoundNumber() < 1) return;
  CBoard& board = m_game->GetBoard();
  IBoardView& view = m_game->GetBoardViewService();
  // A harvest of zero changes no deposit and sends no notice to the view.
  if (const int ore = board.HarvestOreMines(GetIndex())) {
    SetOreDeposits(GetOreDeposits() + ore);
    view.NoteOreChanged();
  }
  if (const int minerals = board.HarvestMineralMines(GetIndex())) {
    SetMineralDeposits(GetMineralDeposits() + minerals);
    view.NoteMineralsChanged();
  }
}

void CInGamePlayer::AddReinforcements(int n) {
  if (IsDroppedSeat()) return;
  SetReinforcements(GetReinforcements() + n);
  // The low mark is raised to the new total, so it starts again from the full pool after each
  // grant.
  m_reinforcementLowMark = m_reinforcements;
}

void CInGamePlayer::CountAttack(bool conquered) {
  if (m_attacksThisTurn < kMaxAttacksThisTurn) ++m_attacksThisTurn;
  CGame_DecisionAttack* attack = m_game->GetCurrentAttack();
  // One troop has to stay in the attacking country: with five left there, four may move in. A
  // failed attack, or none running, resets the number to 0. The attack counter above stops at its
  // maximum instead of wrapping.
  m_troopsToMoveIn = (conquered && attack) ? m_game->GetBoard().GetTroopsAtRef(attack->GetFrom()) - 1 : 0;
}

void CInGamePlayer::SetStarEarned(bool earned) {
  // Only the step from unearned to earned notifies. A seat with reward 3 gets no announcement, and
  // neither does a classic game.
  if (!m_starEarned && earned) {
    OnNotification();
    if (!m_game->IsClassic() && !HasReward(3)) m_announcementPending = true;
  }
  m_starEarned = earned;
}

void CInGamePlayer::StampActionTime() { m_lastActionTime = m_game->GetServices().application->GetMilliseconds(); }

void CInGamePlayer::ResetActionTimer() {
  StampActionTime();
  // Acting in time clears the count, so it measures time-outs in a row. After a time-out in the
  // current turn the count is kept, even if the timer is reset again before the next turn.
  if (!m_timedOutThisTurn) m_timeOuts = 0;
}

void CInGamePlayer::MarkTimedOut() {
  m_timedOutThisTurn = true;
  ++m_timeOuts;
}

// --- statistics and highlights

void CInGamePlayer::Queue(std::vector<CCountryRef>& queue, const CCountryRef& country, float seconds) {
  m_game->GetBoardViewService().SetCountryHighlight(country, true);
  m_highlightDeadline = m_game->GetGameTime() + seconds;
  queue.push_back(country);
}

void CInGamePlayer::QueueCountryHighlight(const CCountryRef& country) { Queue(m_shortHighlights, country, kShortHighlightSeconds); }
void CInGamePlayer::QueueLongCountryHighlight(const CCountryRef& country) { Queue(m_longHighlights, country, kLongHighlightSeconds); }
void CInGamePlayer::HighlightMoveSource(const CGame_DecisionReinforce& move) { QueueLongCountryHighlight(move.GetCountry()); }

// Lets this player carry on another's seat in the middle of a turn. The source keeps its own data,
// and the session's pointer back to its player is not changed here.
void CInGamePlayer::CopyFrom(const CInGamePlayer& other) {
  m_index = other.m_index;
  m_boardId = other.m_boardId;
  m_countriesAtTurnStart = other.m_countriesAtTurnStart;
  m_citiesAtTurnStart = other.m_citiesAtTurnStart;
  m_absentContinentMask = other.m_absentContinentMask;
  m_reinforcements = other.m_reinforcements;
  const uint8_t kept = STATUS_ALIVE | STATUS_CAPITAL_PLACED | STATUS_POPULATED;
  // Only the three listed status bits come from the other player; the remaining bits keep this
  // player's own values.
  m_status = uint8_t((m_status & ~kept) | (other.m_status & kept));
  m_claimedObjectiveMask = other.m_claimedObjectiveMask;
  m_rewardMask = other.m_rewardMask;
  m_starEarned = other.m_starEarned;
  m_earnedObjectiveMask = other.m_earnedObjectiveMask;
  m_passive = other.m_passive;
  m_session = other.m_session;
  m_hand = other.m_hand;
  m_cardsTraded = other.m_cardsTraded;
  m_capital = other.m_capital;
  if (other.m_pending) {
    // Both players hold the decision afterwards, so a reference is added first: SetPendingDecision
    // takes one over, and without the extra one the two releases would outnumber the references.
    // The issuer is changed as well, so the decision acts for this player. With nothing pending on
    // the other side, this player's slot stays as it was.
    other.m_pending->AddRef();
    other.m_pending->ReplaceIssuingPlayer(const_cast<CInGamePlayer*>(&other), this);
    SetPendingDecision(other.m_pending);
  }
  m_selectedCountry = other.m_selectedCountry;
  m_lastMoveFrom = other.m_lastMoveFrom;
  m_lastMoveTo = other.m_lastMoveTo;
  m_troopsToMoveIn = other.m_troopsToMoveIn;
  m_finishingPlace = other.m_finishingPlace;
  m_rank = other.m_rank;
  m_isCurrentPlayer = other.m_isCurrentPlayer;
  m_turnState = other.m_turnState;
  m_claimedObjectives = other.m_claimedObjectives;
  m_availableObjectives = other.m_availableObjectives;
  m_conqueredThisTurn = false;
}
