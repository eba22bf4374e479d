// Decisions between machines: the decision message, and the checks a received decision must
// pass before it is applied.

#include <algorithm>
#include <cstdio>

#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {
constexpr size_t kHeaderSize = 8;
constexpr uint8_t kNoMember = 255;

// Reasons a received decision is refused (logged, never applied).
enum {
  REFUSED_MALFORMED = 100,
  REFUSED_WRONG_SENDER,
  REFUSED_UNKNOWN_PLAYER,
  REFUSED_NOT_ITS_TURN,
  REFUSED_WRONG_STATE,
  REFUSED_OUT_OF_RANGE,
  REFUSED_INVALID,
  REFUSED_OUT_OF_ORDER,
  REFUSED_CATCHING_UP,
};

// How far stamp is ahead of expected on the circle of relay numbers (0 to kRelayStamps - 1).
int StampDistance(uint8_t stamp, uint8_t expected) {
  const int n = static_cast<int>(CGame::kRelayStamps);
  return ((stamp - expected) % n + n) % n;
}

bool StateIn(int state, std::initializer_list<int> states) { return std::find(states.begin(), states.end(), state) != states.end(); }

bool OnBoard(const CBoard& board, const CGame_Decision& d) { return board.IsOnBoard(static_cast<const CGame_DecisionCountry&>(d).GetCountry()); }

bool CarriesValuesInRange(const CBoard& board, const CGameObjectives& objectives, const CGame_Decision& decision) {
  switch (decision.GetKind()) {
    case DECISION_REINFORCE: {
      const auto& reinforce = static_cast<const CGame_DecisionReinforce&>(decision);
      // Negative counts take troops back; no count goes beyond what a country can hold.
      return board.IsOnBoard(reinforce.GetCountry()) && reinforce.GetTroops() >= -CCountry::kMaxTroops &&
             reinforce.GetTroops() <= CCountry::kMaxTroops;
    }
    case DECISION_ATTACK: {
      const auto& attack = static_cast<const CGame_DecisionAttack&>(decision);
      return board.IsOnBoard(attack.GetFrom()) && board.IsOnBoard(attack.GetTo());
    }
    case DECISION_ATTACK_SELECT_ATTACKERS: return decision.GetValue() >= 1 && decision.GetValue() <= 3;
    case DECISION_ATTACK_SELECT_DEFENDERS: return decision.GetValue() >= 1 && decision.GetValue() <= 2;
    case DECISION_MOVE: {
      // A negative count would move troops backwards, out of the destination.
      const auto& move = static_cast<const CGame_DecisionMove&>(decision);
      return move.GetTroops() >= 0 && board.IsOnBoard(move.GetFrom()) && board.IsOnBoard(move.GetTo());
    }
    case DECISION_CHOOSE_OBJECTIVE: {
      const int index = decision.GetValue();
      return index == -1 || (index >= 0 && index < objectives.GetActiveCount());
    }
    case DECISION_PLACE_AIRFIELD:
    case DECISION_CAPTURE_TERRITORY:
    case DECISION_FREEZE_TERRITORY: return OnBoard(board, decision);
    case DECISION_AWARD_STARS: return static_cast<const CGame_DecisionAwardStars&>(decision).GetCard() != nullptr;
    default: return true;
  }
}
}  // namespace

std::vector<uint8_t> CGame::BuildDecisionMessage(const CGame_Decision& decision) const {
  std::vector<uint8_t> message(kHeaderSize + decision.GetPayloadSize(), 0);
  const CInGamePlayer* issuer = decision.GetIssuingPlayer();
  message[4] = static_cast<uint8_t>(issuer ? issuer->GetNetworkId() : -1);
  message[5] = static_cast<uint8_t>(decision.GetKind());
  message[6] = decision.GetConfirmingMember() >= 0 ? static_cast<uint8_t>(decision.GetConfirmingMember()) : kNoMember;
  decision.Write(message.data() + kHeaderSize, message.size() - kHeaderSize);
  return message;
}

int CGame::ReceiveDecisionMessage(int senderMember, const uint8_t* message, size_t size) {
  INetworkGame* network = m_services.network;
  int refused = 0;
  if (network == nullptr || message == nullptr || size < kHeaderSize) refused = REFUSED_MALFORMED;
  // A client takes decisions from the host only.
  if (!refused && network->IsClient() && senderMember != network->GetHostMemberId()) refused = REFUSED_WRONG_SENDER;
  if (!refused && network->IsClient() && message[5] == kRefusedDecisionKind) {
    if (message[6] != network->GetLocalMemberId()) return REFUSED_MALFORMED;
    std::fprintf(stderr, "GAME: [decision] the host refused a decision of this machine; %zu queued decisions abandoned\n",
                 m_clientQueue.size());
    AbandonQueuedDecisions();
    return 0;
  }
  const uint8_t stamp = refused ? 0 : message[7];
  const bool catchUp = stamp != 0 && network->IsHost();
  if (!refused && stamp != 0) {
    const int ahead = StampDistance(stamp, RelayStamp(m_relayCount + 1));
    if (catchUp && !network->TakesCatchUpFrom(senderMember)) {
      refused = REFUSED_WRONG_SENDER;
    } else if (ahead >= static_cast<int>(kRelayStamps / 2)) {
      return 0;  // a copy of a decision applied here already
    } else if (ahead != 0 && catchUp) {
      // The copies between have not come: they come again in order from their sender.
      refused = REFUSED_OUT_OF_ORDER;
    } else if (ahead != 0) {
      // The host's run goes on from its number (decisions it sent before this game was there to
      // take them): the host's order is the game's.
      std::fprintf(stderr, "GAME: [decision] %d decisions of the host's run were never applied here\n", ahead);
      m_relayCount += static_cast<uint32_t>(ahead);
    }
  } else if (!refused && network->IsHost() && network->IsCatchingUp()) {
    // The machines agree on what the old host applied before anything new is: the sender's
    // players act again once the new host is caught up.
    refused = REFUSED_CATCHING_UP;
  }
  CInGamePlayer* issuer = refused ? nullptr : FindPlayerByNetworkId(message[4]);
  if (!refused && issuer == nullptr) refused = REFUSED_UNKNOWN_PLAYER;
  // The host takes a decision only from the member that owns the issuing player (a catch-up copy
  // is the old host's, of any player).
  if (!refused && !catchUp && network->IsHost() &&
      (issuer->GetSessionPlayer() == nullptr || issuer->GetSessionPlayer()->member != senderMember))
    refused = REFUSED_WRONG_SENDER;
  // Only the host deals cards: a card award from another machine would take a card off the pile.
  if (!refused && !catchUp && network->IsHost() && message[5] == DECISION_AWARD_STARS) refused = REFUSED_WRONG_SENDER;
  CGame_Decision* decision = refused ? nullptr : CGame_Decision::Create(message[5], issuer, &m_board);
  m_readingCatchUp = catchUp;
  if (!refused && (decision == nullptr || !decision->Read(message + kHeaderSize, size - kHeaderSize, this))) refused = REFUSED_MALFORMED;
  m_readingCatchUp = false;
  // A turn that has finished hands over before the next decision is judged: a decision of the
  // next player can arrive in the same receive as the one that ended the turn before it.
  CInGamePlayer* current = refused ? nullptr : GetCurrentPlayer();
  if (current && current != issuer && current->GetTurnState() == TURNSTATE_FINISHING_TURN) AdvanceToNextPlayer();
  // Each machine shows a special zoom by itself: the current player's decision made on another
  // machine came after its zoom ended there, so the zoom still shown here ends first and the
  // decision is judged in the step it was made in. (A player of this machine leaves its own
  // zoom here; a catch-up copy is the old host's, made after its zoom.)
  if (!refused && issuer == GetCurrentPlayer() && (catchUp || !issuer->IsLocal())) m_services.boardView->EndSpecialZoom();
  if (!refused) refused = network->IsHost() ? CheckRemoteDecision(senderMember, decision) : CheckDecisionValues(*decision);
  if (refused) {
    std::fprintf(stderr, "GAME: [decision] refused a decision of kind %d from member %d (reason %d)\n",
                 size > 5 && message ? message[5] : -1, senderMember, refused);
    if (decision) decision->Release();
    return refused;
  }
  const int member = message[6];
  const bool own = member == network->GetLocalMemberId() && (network->IsClient() || catchUp);
  decision->SetConfirmingMember(member == kNoMember ? -1 : member, own);
  // A client counts the host's run here; the host counts it as it sends (ApplyDecision).
  if (stamp != 0 && !catchUp) RememberRelayed(message, size);
  if (catchUp) {
    // The issuer may be a computer player of this machine now, thinking on its own thread into
    // its pending slot: the copy goes to the game directly.
    ApplyDecision(decision);
    return 0;
  }
  issuer->SetPendingDecision(decision);
  issuer->ApplyPendingDecision();
  return 0;
}

int CGame::CheckDecisionValues(const CGame_Decision& decision) const {
  return CarriesValuesInRange(m_board, m_objectives, decision) ? 0 : REFUSED_OUT_OF_RANGE;
}

int CGame::CheckRemoteDecision(int, CGame_Decision* decision) {
  if (const int code = CheckDecisionValues(*decision)) return code;
  CInGamePlayer* issuer = decision->GetIssuingPlayer();
  CInGamePlayer* current = GetCurrentPlayer();
  const int kind = decision->GetKind();
  CGame_DecisionAttack* attack = m_currentAttack;
  const bool attacking = attack && attack->GetIssuingPlayer() == issuer;

  if (kind == DECISION_ATTACK_SELECT_DEFENDERS) {
    if (!attack || attack->GetDefender() != issuer) return REFUSED_NOT_ITS_TURN;
  } else if (issuer != current) {
    return REFUSED_NOT_ITS_TURN;
  }
  const int state = (kind == DECISION_ATTACK_SELECT_DEFENDERS) ? attack->GetIssuingPlayer()->GetTurnState() : issuer->GetTurnState();
  bool fits = true;
  bool inRange = true;
  switch (kind) {
    case DECISION_REINFORCE:
      fits = StateIn(state, {TURNSTATE_PICK_TERRITORIES, TURNSTATE_POPULATE_TERRITORIES, TURNSTATE_PLACE_CAPITAL, TURNSTATE_REINFORCE});
      break;
    case DECISION_TRADE_CARDS:
    case DECISION_TRADE_STARS: fits = state == TURNSTATE_TRADE; break;
    case DECISION_TRADE_CARDS_CLASSIC: fits = state == TURNSTATE_TRADE_CLASSIC; break;
    case DECISION_ATTACK: fits = state == TURNSTATE_ATTACK; break;
    case DECISION_ATTACK_SELECT_ATTACKERS: fits = attacking && state == TURNSTATE_ATTACK_SELECT_ATTACKERS; break;
    case DECISION_ATTACK_SELECT_DEFENDERS: {
      // One defence a round: once the round is rolled, a second one would roll it again.
      const CDiceRecord* dice = attack->GetDiceRecord();
      fits = state == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER && !(dice && dice->rolled);
      inRange = decision->GetValue() <= m_board.GetTroopsAtRef(attack->GetTo());
      break;
    }
    case DECISION_ATTACK_FINISH_BATTLE:
      fits = attacking && state == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER && attack->GetDiceRecord() && attack->GetDiceRecord()->rolled;
      break;
    case DECISION_ATTACK_FINISH_COMPLETELY:
    case DECISION_CANCEL_ATTACK: fits = attacking && state == TURNSTATE_ATTACK_SELECT_ATTACKERS; break;
    case DECISION_MOVE:
      fits = StateIn(state, {TURNSTATE_MOVE, TURNSTATE_MOVE_AFTER_ATTACK, TURNSTATE_REWARD_STARTING_MOVE, TURNSTATE_REWARD_ADDITIONAL_MOVE});
      break;
    case DECISION_CHOOSE_OBJECTIVE: {
      fits = state == TURNSTATE_CHOOSE_REWARD;
      const int index = decision->GetValue();
      const auto& available = issuer->GetAvailableObjectives();
      const bool accepted = static_cast<CGame_DecisionChooseObjective*>(decision)->IsAccepted();
      inRange = !accepted || std::find(available.begin(), available.end(), index) != available.end();
      break;
    }
    case DECISION_PLACE_AIRFIELD: fits = state == TURNSTATE_PLACE_AIRFIELD; break;
    case DECISION_FLOOD_CONTINENT: fits = state == TURNSTATE_FLOOD_CONTINENT; break;
    case DECISION_CAPTURE_TERRITORY: fits = StateIn(state, {TURNSTATE_SELECT_CAPTURE_TERRITORY, TURNSTATE_CAPTURE_TERRITORY}); break;
    case DECISION_FREEZE_TERRITORY: fits = StateIn(state, {TURNSTATE_SELECT_FREEZE_TERRITORY, TURNSTATE_FREEZE_TERRITORY}); break;
    case DECISION_ERUPT_VOLCANO: fits = state == TURNSTATE_ERUPT_VOLCANO; break;
    default: break;
  }
  if (!fits) return REFUSED_WRONG_STATE;
  if (!inRange) return REFUSED_OUT_OF_RANGE;
  const int code = ValidateDecision(decision);
  if (code != RESULT_OK && code != RESULT_NOT_VALIDATED) return REFUSED_INVALID;
  return 0;
}
