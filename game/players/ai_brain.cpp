/*
 * Runs a computer player's think from the turn state to a pending decision. Think offers the state
 * to the plans first, except for a beginner, and when they decline it picks a handler by state;
 * several handlers are in other source files. Random draws inside a think come from the brain's
 * own state, which a scope makes current on the thread. Evaluate turns the board copy into a
 * feature vector and a single score, partly by the continent that ChooseTargetContinent stored
 * last. Board copy and snapshot must be set before Think, as both are read throughout.
 */
#include "game/players/ai_brain.h"

#include <cfloat>
#include <chrono>
#include <string>
#include <thread>

#include "game/players/ai_features.h"
#include "game/players/local_ai_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/turn_state.h"
#include "game/rules/weights_file.h"

namespace {

// The scope makes the local state current, so the seed goes into it and not into the state the
// thread was using; that one is current again on return.
XK::RandomState SeededState(uint32_t seed) {
  XK::RandomState state{};
  CLocalAIPlayer_RandomScope scope(state);
  xk_Random_SetSeed(seed);
  return state;
}

// Built inside a scope so that anything the network draws while it is constructed comes from the
// given state.
CLocalAIPlayer_Network SeededNetwork(XK::RandomState& state) {
  CLocalAIPlayer_RandomScope scope(state);
  return CLocalAIPlayer_Network(CLocalAIPlayer_Brain::kFeatures, 1);
}

}  // namespace

CLocalAIPlayer_Brain::CLocalAIPlayer_Brain(CLocalAIPlayer& player, uint32_t seed)
    : m_player(player), m_network(SeededNetwork(m_random = SeededState(seed))) {}

int CLocalAIPlayer_Brain::Me() const { return m_player.GetIndex(); }

void CLocalAIPlayer_Brain::BuildPlans() { m_plans.Build(m_player, m_board); }

bool CLocalAIPlayer_Brain::LoadWeights(const char* path, bool jitter) {
  CWeightsFile file;
  if (LoadWeightsFile(path, &file) != 0) return false;
  m_weightSetId = file.setId;
  // Needed for the jitter below, which moves each weight by up to 0.1 either way: without the
  // scope it would draw from whatever state the calling thread has current.
  CLocalAIPlayer_RandomScope scope(m_random);
  if (jitter)
    for (float& weight : file.weights) weight += xk_Random_Float(-0.1f, 0.1f);
  if (static_cast<int>(file.weights.size()) == m_network.CountWeights()) m_network.SetWeights(file.weights);
  return true;
}

// --- pauses

void CLocalAIPlayer_Brain::PauseFixed(int ms) const {
  // 1500 ms at a pacing of 0.5 sleeps 750 ms. A scale of zero gives 0 and skips the sleep
  // altogether.
  const int scaled = static_cast<int>(static_cast<float>(ms) * m_snapshot.pacing);
  if (scaled > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scaled));
}

void CLocalAIPlayer_Brain::Pause(int ms) const {
  const int scaled = static_cast<int>(static_cast<float>(ms) * m_snapshot.delayScale);
  if (scaled > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scaled));
}

void CLocalAIPlayer_Brain::MakePending(CGame_Decision* decision) { m_player.SetPendingDecision(decision); }

void CLocalAIPlayer_Brain::AdvanceAfterPause() {
  auto* advance = new CGame_DecisionAdvanceTurnState(&m_player);
  // The sleep comes before the decision is handed over, so the turn state can't move on until the
  // pause has passed.
  Pause(2000);
  MakePending(advance);
}

bool CLocalAIPlayer_Brain::WaitWhilePaused() const {
  // Polls every 8 ms. Leaving ends the wait even if the game is still paused, so shutdown never
  // waits for the player to resume. The acquire loads pair with the release stores in SetPaused
  // and SetLeaving.
  while (m_paused.load(std::memory_order_acquire) && !m_leaving.load(std::memory_order_acquire))
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  return !m_leaving.load(std::memory_order_acquire);
}

// --- the think

void CLocalAIPlayer_Brain::LogTurnState(int state) {
  static std::atomic<int> s_lastLogged{-1};
  // The exchange stores and compares in one step, so when two thinks arrive with the same state
  // only one logs it.
  if (s_lastLogged.exchange(state) == state) return;
  static const std::string kStars(51, '*');
  Log(kStars.c_str());
  Log(GetTurnStateName(state));
  Log(kStars.c_str());
}

void CLocalAIPlayer_Brain::Think(int turnState) {
  CLocalAIPlayer_RandomScope scope(m_random);
  m_turnState = turnState;
  LogTurnState(turnState);
  while (m_player.TakeNotification()) Pause(2000);
  // True from RunPlans ends the think; false means that the plans left the state to the switch
  // below.
  if (!m_snapshot.beginner && RunPlans(turnState)) return;
  const CLocalAIPlayer_ThinkSnapshot& s = m_snapshot;
  switch (turnState) {
    case TURNSTATE_PLACE_CAPITAL:
      PlaceTroops(1);
      PauseFixed(1500);
      break;
    case TURNSTATE_PICK_TERRITORIES:
    case TURNSTATE_POPULATE_TERRITORIES: PlaceTroops(1); break;
    case TURNSTATE_START_FIRST_TURN:
    case TURNSTATE_START_TURN: StartOfTurn(); break;
    case TURNSTATE_TRADE:
      // In a Classic game this state is only passed through; the cards are traded in
      // TURNSTATE_TRADE_CLASSIC.
      if (s.gameType == GAMETYPE_CLASSIC) AdvanceAfterPause();
      else TradeCards();
      break;
    case TURNSTATE_TRADE_CLASSIC: TradeCards(); break;
    case TURNSTATE_REINFORCE:
      if (s.reinforcements <= 0 || s.passive) AdvanceAfterPause();
      else PlaceTroops(s.reinforcements);
      break;
    case TURNSTATE_REWARD_STARTING_MOVE:
    case TURNSTATE_MOVE:
    case TURNSTATE_REWARD_ADDITIONAL_MOVE: Move(); break;
    case TURNSTATE_ATTACK:
      // Without a plan the player stops after one conquest a turn. Plans were asked earlier, so a
      // plan that isn't partial can go on attacking past this limit.
      if (s.passive || s.conqueredThisTurn) AdvanceAfterPause();
      else Attack();
      break;
    case TURNSTATE_PLACE_AIRFIELD: PlaceAirfield(); break;
    case TURNSTATE_DEFEND: {
      auto* defenders = new CGame_DecisionAttackSelectDefenders(&m_player);
      // At most two defenders: a country with 1 troop answers 1, one with 5 answers 2.
      defenders->SetValue(std::min(2, m_board.GetTroopsAtRef(s.attackTo)));
      MakePending(defenders);
      break;
    }
    case TURNSTATE_CHOOSE_REWARD: ChooseObjective(); break;
    case TURNSTATE_MOVE_AFTER_ATTACK: MoveAfterConquest(); break;
    case TURNSTATE_ATTACK_SELECT_ATTACKERS: SelectAttackers(); break;
    case TURNSTATE_FLOOD_CONTINENT: AnswerFlood(); break;
    case TURNSTATE_SELECT_FREEZE_TERRITORY: FreezeTerritory(); break;
    case TURNSTATE_SELECT_CAPTURE_TERRITORY: CaptureTerritory(); break;
    case TURNSTATE_FREEZE_TERRITORY: {
      auto* freeze = new CGame_DecisionFreezeTerritory(&m_player);
      // Uses the country FreezeTerritory stored on the player in the earlier select state, so that
      // state has to be thought through first. Capturing works the same way.
      freeze->SetCountry(m_player.GetChosenCountry());
      MakePending(freeze);
      break;
    }
    case TURNSTATE_CAPTURE_TERRITORY: {
      auto* capture = new CGame_DecisionCaptureTerritory(&m_player);
      capture->SetCountry(m_player.GetChosenCountry());
      MakePending(capture);
      break;
    }
    default: break;
  }
}

bool CLocalAIPlayer_Brain::RunPlans(int turnState) {
  m_plans.SwitchToPlanB();
  const CLocalAIPlayer_Plan* current = m_plans.GetCurrentPlan();
  // Read before the calls below, since SelectPlan may replace the current plan.
  const bool partial = current && current->IsPartial();
  const CLocalAIPlayer_ThinkSnapshot& s = m_snapshot;
  switch (turnState) {
    case TURNSTATE_REINFORCE:
      if (s.reinforcements <= 0 || s.passive) return false;
      // The reinforce state can be thought about several times in one turn. The flag keeps the
      // plan chosen the first time until the attack state clears it.
      if (!m_planSelectedThisReinforcement) {
        m_plans.SelectPlan(m_player, m_board, s.reinforcements);
        m_planSelectedThisReinforcement = true;
      }
      return m_plans.Reinforce(m_player, m_board);
    case TURNSTATE_ATTACK:
      m_planSelectedThisReinforcement = false;
      // A partial plan is content with one conquest. Returning false here makes Think advance the
      // turn, as conqueredThisTurn is set.
      if (partial && s.conqueredThisTurn) return false;
      if (m_plans.Attack(m_player, m_board)) return true;
      // The current plan has no attack left, so another is chosen with no troops to place and
      // tried once more before the search takes over.
      m_plans.SelectPlan(m_player, m_board, 0);
      if (m_plans.Attack(m_player, m_board)) return true;
      Log("Plans complete, err do something random");
      return false;
    case TURNSTATE_MOVE_AFTER_ATTACK: return m_plans.MoveAfterAttack(m_player, m_board);
    default: return false;
  }
}

void CLocalAIPlayer_Brain::StartOfTurn() {
  if (!m_snapshot.passive) return;
  static int32_t s_passiveStart = 0;
  const int32_t now = m_snapshot.milliseconds;
  // Zero means that no wait is running. Started at 10000, a think at 12000 does nothing and one at
  // 13001 advances the turn; a think at 15001 takes the start for a stale one and begins again.
  if (s_passiveStart == 0 || now - s_passiveStart > 5000) s_passiveStart = now;
  if (now - s_passiveStart >= 3001) {
    MakePending(new CGame_DecisionAdvanceTurnState(&m_player));
    s_passiveStart = 0;
  }
}

// --- evaluation

float CLocalAIPlayer_Brain::Evaluate(int turnState) { return Evaluate(turnState, m_features); }

float CLocalAIPlayer_Brain::Evaluate(int turnState, std::vector<float>& features) {
  // Features that the turn state doesn't fill stay 0 and so don't carry over from the previous
  // candidate.
  features.assign(kFeatures, 0.0f);
  // Candidates change the board copy between calls, so the counts are refreshed before features
  // are taken from it.
  m_board.UpdateHostileNeighbourCounts();
  const CLocalAIPlayer_Features f(m_board, m_player.GetGame());
  const int p = Me();
  const int c = m_targetContinent;
  auto defence = [&] {
    features[10] = f.StrongCountryShare(p);
    features[11] = f.EnemyContinentThreat(p);
    features[12] = f.OwnContinentThreat(p);
    features[13] = f.ContinentOwnership(c, p);
    features[15] = f.BestAttackOdds(p);
    features[14] = f.FrontlineTroopShare(p);
    features[16] = f.ContinentTroopShare(c, p);
  };
  auto placing = [&] {
    features[9] = f.CityShare(p);
    features[13] = f.ContinentOwnership(c, p);
    features[11] = f.EnemyContinentThreat(p);
  };
  switch (turnState) {
    case TURNSTATE_PLACE_CAPITAL:
    case TURNSTATE_POPULATE_TERRITORIES:
      features[9] = f.CityShare(p);
      defence();
      break;
    case TURNSTATE_TRADE:
    case TURNSTATE_TRADE_FINISH:
    case TURNSTATE_TRADE_CLASSIC:
    case TURNSTATE_TRADE_CLASSIC_FINISH:
    case TURNSTATE_REINFORCE:
    case TURNSTATE_REWARD_STARTING_MOVE:
    case TURNSTATE_PLACE_AIRFIELD:
    case TURNSTATE_MOVE:
    case TURNSTATE_REWARD_ADDITIONAL_MOVE:
    case TURNSTATE_MOVE_AFTER_ATTACK: defence(); break;
    case TURNSTATE_PICK_TERRITORIES: placing(); break;
    case TURNSTATE_ATTACK:
    case TURNSTATE_DEFEND:
    case TURNSTATE_ATTACK_SELECT_ATTACKERS:
    case TURNSTATE_ATTACK_WAITING_FOR_DEFENDER: {
      int others = 0;
      for (int i = 0; i < 6; ++i)
        if (i != p) others += f.GetReinforcementsOf(i);
      features[0] = f.TroopShare(p);
      features[1] = static_cast<float>(f.CountContinentsHeld(p));
      // What the opponents hold enters negated, here and in feature 4: opponents due 3 and 5
      // reinforcements give -8.
      features[2] = -static_cast<float>(f.CountContinentsHeldByOthers(p));
      features[3] = static_cast<float>(f.GetReinforcementsOf(p));
      features[4] = -static_cast<float>(others);
      features[5] = f.CountryShare(p);
      features[6] = f.InteriorShare(p);
      features[7] = f.StrongestOpponent(p);
      features[8] = f.PlayersLeftShare();
      // Marks exactly one country gained this turn: from 12 at the start, 13 gives 1, while 12 and
      // 14 both give 0.
      features[17] = m_board.CountPlayerCountries(p) == m_snapshot.countriesAtTurnStart + 1 ? 1.0f : 0.0f;
      placing();
      break;
    }
    default: break;
  }
  m_network.Evaluate(m_outputs, features);
  float score = 0.0f;
  for (float output : m_outputs) score += output;
  return score;
}

// Picks the continent the player owns most of but doesn't hold yet. A little noise lets a near
// rival win now and then, so the choice varies between thinks.
int CLocalAIPlayer_Brain::ChooseTargetContinent(int player) {
  const CLocalAIPlayer_Features f(m_board, m_player.GetGame());
  float best = -FLT_MAX;
  int target = -1;
  for (int c = 0; c < m_board.GetNumContinents(); ++c) {
    if (m_board.PlayerHoldsContinent(c, player)) continue;
    const float score = f.ContinentOwnership(c, player) + xk_Random_Symmetric(0.1f);
    if (score >= best) {
      best = score;
      target = c;
    }
  }
  // Reached when the player holds every continent or the best score is exactly zero; the choice is
  // then random, so Evaluate still gets a valid index.
  if (target < 0 || best == 0.0f) target = xk_Random_Int(0, m_board.GetNumContinents() - 1);
  m_targetContinent = target;
  return target;
}
