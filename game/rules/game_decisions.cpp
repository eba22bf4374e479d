// Submission, validation and dispatch of decisions, and the attack operations of the HUD.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/foundation/random/random.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {
enum { EFFECT_ATTACK_DECLARED = 6, EFFECT_ATTACK_CANCELLED = 10 };
}  // namespace

// Takes over the caller's reference: a queued decision is released when it is confirmed or
// abandoned, and an applied one by ApplyDecision or the attack that keeps it. False does not mean
// refused, since a decision that is queued or sent to the host also returns false.
bool CGameRevised::SubmitDecision(CGame_Decision* decision) {
  if (decision == nullptr) return false;
  // While the machines catch up after a host migration, a decision made here waits in the queue
  // (its players wait with it); one that applying another leads to is part of that one.
  if (m_services.network && m_services.network->IsCatchingUp() && m_applyDepth == 0) {
    decision->SetConfirmingMember(m_services.network->GetLocalMemberId(), IsNetworkClient());
    m_clientQueue.push_back(decision);
    return false;
  }
  if (!IsNetworkClient()) return ApplyDecision(decision);
  // Queued before it is sent, because ConfirmQueuedDecision compares the host's copy with the
  // front of the queue. The client applies nothing here; the board changes when ApplyDecision gets
  // the relayed copy.
  m_clientQueue.push_back(decision);
  // The host relays the origin back: only this machine's own decisions confirm its queue.
  decision->SetConfirmingMember(m_services.network->GetLocalMemberId(), true);
  m_services.network->SendDecision(BuildDecisionMessage(*decision));
  return false;
}

// A host seeds, serialises and sends the decision before applying it, so the message holds its
// content from before the rules act on it or a case releases it. Each case below either releases
// the decision or hands it to the current attack. Some kinds, such as DECISION_CHOOSE_OBJECTIVE,
// return false even though they were applied.
bool CGameRevised::ApplyDecision(CGame_Decision* decision) {
  if (decision == nullptr) return false;
  if (IsNetworkHost()) {
    // The seed has to be set before the message is built, or the clients would receive an attack
    // without it.
    if (decision->GetKind() == DECISION_ATTACK) SeedAttack(*static_cast<CGame_DecisionAttack*>(decision));
    std::vector<uint8_t> message = BuildDecisionMessage(*decision);
    // The stamp uses the count plus one because RememberRelayed raises the count only afterwards:
    // after 4 relayed messages this one is stamped as number 5, and the count then becomes 5.
    // Stamping first also puts the stamp in the remembered copy.
    message[7] = RelayStamp(m_relayCount + 1);
    RememberRelayed(message.data(), message.size());
    m_services.network->SendDecision(message);
  }
  // Setup begins first, so a machine still in its opening animations does not apply the decision
  // ahead of it.
  if (m_networkGame && m_gameState == GAMESTATE_OPENING_ANIMATIONS) BeginSetup(false);
  // The confirm flag marks this machine's own decision coming back (on a new host: in a catch-up
  // copy of what the old host applied).
  if (decision->HasConfirmFlag()) ConfirmQueuedDecision(decision);
  if (m_observer) m_observer->OnDecisionApplied(*decision, m_applyDepth);
  // A depth above 0 tells SubmitDecision that a new decision belongs to the one being applied, so
  // it is not held back during catch-up. Cases must leave by break: a return inside the switch
  // would skip the decrement and leave the depth raised.
  ++m_applyDepth;

  CInGamePlayer* issuer = decision->GetIssuingPlayer();
  // Looked up once, before the switch, so the timer restarted is that of the player who was
  // current when the decision came in, even if a case changes the current player.
  CInGamePlayer* current = GetCurrentPlayer();
  auto restartTimer = [&] {
    if (current) current->ResetActionTimer();
  };
  bool result = false;
  switch (decision->GetKind()) {
    case DECISION_REINFORCE: {
      auto* reinforce = static_cast<CGame_DecisionReinforce*>(decision);
      if (issuer && issuer->IsHuman() && issuer->GetTurnState() == TURNSTATE_REINFORCE) PlayPlacementSound(issuer);
      // Read before ApplyReinforce, so the comparison uses the mark from before this decision.
      // With a mark of 5, ending on 4 reinforcements restarts the timer and ending on 5 does not.
      const int lowMark = issuer ? issuer->GetReinforcementLowMark() : 0;
      m_rules->ApplyReinforce(*reinforce, m_board);
      if (issuer && issuer->GetReinforcements() < lowMark) restartTimer();
      if (current && (current->IsAI() || m_gameState == GAMESTATE_SETTING_UP_BOARD))
        current->HighlightMoveSource(*reinforce);
      decision->Release();
      result = true;
      break;
    }
    case DECISION_TRADE_CARDS:
      restartTimer();
      m_rules->ApplyTradeCards(*static_cast<CGame_DecisionTradeCards*>(decision), m_deck);
      decision->Release();
      result = true;
      break;
    case DECISION_TRADE_CARDS_CLASSIC:
      restartTimer();
      m_rules->ApplyTradeCardsClassic(*static_cast<CGame_DecisionTradeCardsClassic*>(decision), m_deck);
      decision->Release();
      result = true;
      break;
    case DECISION_TRADE_STARS: decision->Release(); break;
    case DECISION_ATTACK: {
      auto* attack = static_cast<CGame_DecisionAttack*>(decision);
      if (issuer && issuer->IsHuman()) m_services.sound->PlayEffect(EFFECT_ATTACK_DECLARED);
      // No Release in this case: SetCurrentAttack stores the decision as m_currentAttack, and
      // CancelCurrentAttack gives up that reference later.
      SetCurrentAttack(attack);
      if (issuer && issuer->GetPlayerType() == PLAYERTYPE_REMOTE_HUMAN && !attack->IsFast() && !attack->IsQuick())
        m_services.boardView->ShowRemoteAttack(attack->GetFrom(), attack->GetTo());
      // Same numbers as the mode argument of StartAttack: 2 is fast, 1 is quick, 0 is neither.
      // Fast wins if both flags are set.
      m_services.boardView->SetFastAttackMode(attack->IsFast() ? 2 : attack->IsQuick() ? 1 : 0);
      result = true;
      break;
    }
    case DECISION_ATTACK_SELECT_ATTACKERS: {
      restartTimer();
      if (!m_currentAttack) {
        decision->Release();
        break;
      }
      auto* attackers = static_cast<CGame_DecisionAttackSelectAttackers*>(decision);
      m_currentAttack->ResetDice();
      // A new round: its dice are not rolled yet on any machine (the issuing machine cleared the
      // flag when its player chose), so one defence may come for it.
      if (CDiceRecord* record = m_currentAttack->GetDiceRecord()) record->rolled = false;
      m_currentAttack->AttachAttackers(attackers);
      if (CInGamePlayer* attacker = m_currentAttack->GetIssuingPlayer()) attacker->SetTurnState(TURNSTATE_ATTACK_WAITING_FOR_DEFENDER);
      m_currentAttack->SetAttackAll(attackers->IsAttackAll());
      RefreshMenus();
      // A client leaves the defence to the host; if it submitted one too, a round could get
      // several. When the submission is applied at once, DECISION_ATTACK_SELECT_DEFENDERS runs
      // nested inside this case, so the attackers, the turn state and the attack-all flag must be
      // in place by now.
      if (!IsNetworkClient()) {
        if (CInGamePlayer* defender = m_currentAttack->GetDefender()) {
          defender->BeginDefendMaximum();
          defender->SubmitPendingDecision();
        }
      }
      result = true;
      break;
    }
    case DECISION_ATTACK_SELECT_DEFENDERS: {
      if (!m_currentAttack) {
        decision->Release();
        break;
      }
      m_currentAttack->AttachDefenders(static_cast<CGame_DecisionAttackSelectDefenders*>(decision));
      // The owner is remembered before the battle is rolled and finished, while the defender still
      // holds the country.
      if (CCountry* to = m_board.FindCountry(m_currentAttack->GetTo())) to->RememberOwner();
      CInGamePlayer* attacker = m_currentAttack->GetIssuingPlayer();
      SetCurrentPlayer(attacker);
      m_rules->RollBattle(*m_currentAttack, m_board);
      if (attacker && attacker->GetPlayerType() == PLAYERTYPE_REMOTE_HUMAN && !m_currentAttack->IsAttackAll() && !m_currentAttack->IsFast() &&
          !ShouldSkipAttackAnimation())
        m_services.boardView->StartDiceAnimation();
      result = true;
      break;
    }
    case DECISION_ATTACK_FINISH_BATTLE: {
      if (!m_currentAttack) {
        decision->Release();
        break;
      }
      CInGamePlayer* attacker = m_currentAttack->GetIssuingPlayer();
      SetCurrentPlayer(attacker);
      m_rules->FinishBattle(*this, *m_currentAttack, m_board);
      // Looked up again because FinishBattle is handed the game itself and may have changed the
      // current player. A local AI keeps the turn state it has.
      CInGamePlayer* now = GetCurrentPlayer();
      if (now && now->GetPlayerType() != PLAYERTYPE_LOCAL_AI) now->SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
      // The index -1 stands for a target that has no defending player.
      if (m_currentAttack->IsConquered() && attacker)
        m_services.boardView->StartTroopTransfer(m_currentAttack->GetTo(), m_currentAttack->GetFrom(), attacker->GetIndex(),
                                                 m_currentAttack->GetDefender() ? m_currentAttack->GetDefender()->GetIndex() : -1, true);
      decision->Release();
      result = true;
      break;
    }
    case DECISION_ATTACK_FINISH_COMPLETELY:
      // Taken before the call, since FinishAttack can clear m_currentAttack through
      // CancelCurrentAttack. FinishAttack also releases the decision, so this case must not.
      result = m_currentAttack != nullptr;
      FinishAttack(decision);
      break;
    case DECISION_CANCEL_ATTACK:
      CancelCurrentAttack();
      m_services.boardView->ResetSelection();
      m_board.ClearCountryMarks();
      m_services.sound->PlayEffect(EFFECT_ATTACK_CANCELLED);
      decision->Release();
      result = true;
      break;
    case DECISION_MOVE:
      restartTimer();
      m_rules->ApplyMove(*static_cast<CGame_DecisionMove*>(decision), m_board);
      decision->Release();
      result = true;
      break;
    case DECISION_CHOOSE_OBJECTIVE:
      restartTimer();
      if (issuer && static_cast<CGame_DecisionChooseObjective*>(decision)->IsIssuerFinished()) issuer->SetFinished();
      m_rules->ApplyChooseObjective(*static_cast<CGame_DecisionChooseObjective*>(decision), m_board);
      decision->Release();
      break;
    case DECISION_PLACE_AIRFIELD:
      restartTimer();
      m_rules->ApplyPlaceAirfield(*decision, m_board);
      decision->Release();
      break;
    case DECISION_ADVANCE_TURN_STATE: {
      static const int kQuietStates[] = {TURNSTATE_START_TURN, TURNSTATE_TRADE, TURNSTATE_TRADE_FINISH,
                                         TURNSTATE_TRADE_CLASSIC, TURNSTATE_TRADE_CLASSIC_FINISH, TURNSTATE_SPECIAL_ZOOM};
      // Leaving one of the quiet states does not restart the timer. The test has to come before
      // AdvanceTurnState, which would replace the state being tested.
      if (issuer && std::find(std::begin(kQuietStates), std::end(kQuietStates), issuer->GetTurnState()) == std::end(kQuietStates))
        restartTimer();
      AdvanceTurnState(issuer);
      decision->Release();
      result = true;
      break;
    }
    case DECISION_AWARD_STARS:
      if (issuer) issuer->AddCard(static_cast<CGame_DecisionAwardStars*>(decision)->GetCard());
      decision->Release();
      break;
    case DECISION_FLOOD_CONTINENT:
      restartTimer();
      m_rules->ApplyFloodContinent(*decision, m_board);
      decision->Release();
      break;
    case DECISION_CAPTURE_TERRITORY:
      restartTimer();
      m_rules->ApplyCaptureTerritory(*decision, m_board);
      decision->Release();
      break;
    case DECISION_FREEZE_TERRITORY:
      restartTimer();
      m_rules->ApplyFreezeTerritory(*decision, m_board);
      decision->Release();
      break;
    case DECISION_ERUPT_VOLCANO:
      restartTimer();
      m_rules->ApplyEruptVolcano(*decision, m_board);
      decision->Release();
      break;
    case DECISION_FORCE_ADVANCE_TO_NEXT_PLAYER:
      // Reinforcements not yet placed are dropped before the turn passes on. This applies to the
      // current player, whoever issued the decision.
      if (current) current->SetReinforcements(0);
      AdvanceToNextPlayer();
      decision->Release();
      break;
    default: decision->Release(); break;
  }
  --m_applyDepth;
  m_services.boardView->ChooseFeatureDialog();
  return result;
}

// Ends a battle in one of three ways. A conquest with troops to move in goes to
// TURNSTATE_MOVE_AFTER_ATTACK and does not cancel the attack here. A conquest without them, or a
// source that can no longer attack, cancels it and picks the next turn state. Otherwise the player
// selects attackers again for another round of the same attack. The decision is released on each
// path.
void CGameRevised::FinishAttack(CGame_Decision* decision) {
  CGame_DecisionAttack* attack = m_currentAttack;
  if (attack == nullptr) {
    decision->Release();
    return;
  }
  // Keeps the attack valid to the end of the method, because CancelCurrentAttack below drops the
  // reference held through m_currentAttack.
  attack->AddRef();
  CInGamePlayer* player = GetCurrentPlayer();
  const bool conquered = attack->IsConquered();
  if (conquered) {
    if (CCountry* to = m_board.FindCountry(attack->GetTo())) {
      // Adding the negated tally brings it back to zero: a tally of 3 gets -3.
      to->AddOreTally(-to->GetOreTally());
      to->AddMineralTally(-to->GetMineralTally());
    }
  }
  player->CountAttack(conquered);
  if (conquered) {
    AnnounceFeatureCapture(player, attack, attack->GetTo());
    // Has to run before the IsFinished test below, so that a conquest that ends the game does not
    // ask for a troop move.
    m_rules->CheckGameOver(*this, m_board);
  }
  if (conquered && player->GetTroopsToMoveIn() > 0 && !IsFinished()) {
    // Only a local human gets a move filled in from the attack, and it must be complete before
    // ShowMoveDialog opens. Other players just enter the turn state.
    if (player->IsLocalHuman()) {
      CGame_DecisionMove* move = player->BeginMove();
      move->SetFromCountry(attack->GetFrom());
      move->SetToCountry(attack->GetTo());
      move->SetTroops(player->GetTroopsToMoveIn());
    }
    player->SetTurnState(TURNSTATE_MOVE_AFTER_ATTACK);
    if (player->IsLocalHuman()) player->ShowMoveDialog();
  } else {
    // One troop stays behind, so a source with 4 troops has 3 left to attack with and the attack
    // can go on, while a source with 1 has 0 and the attack ends.
    const int remaining = m_board.GetTroopsAtRef(attack->GetFrom()) - 1;
    if (CCountry* from = m_board.FindCountry(attack->GetFrom())) from->SetTemporaryTroops(0);
    if (CCountry* to = m_board.FindCountry(attack->GetTo())) to->SetTemporaryTroops(0);
    AnnounceContinentCapture(attack->GetTo());
    if (conquered || remaining < 1) {
      player->ClearCountrySelection();
      // Must come before the turn states set below: CancelCurrentAttack puts the current player in
      // TURNSTATE_ATTACK and would overwrite TURNSTATE_TRADE_CLASSIC.
      CancelCurrentAttack();
      if (CanTradeClassic(player)) {
        player->SetTurnState(TURNSTATE_TRADE_CLASSIC);
      } else if (m_services.boardView->HasPendingFeatureEvent()) {
        // While a feature event is pending, the star is marked as deferred instead of earned, and
        // the objectives check of the last branch is not made.
        if (conquered) player->SetStarAwardDeferred(true);
        player->SetTurnState(TURNSTATE_ATTACK);
      } else {
        if (conquered) player->SetStarEarned(true);
        CheckObjectivesThenEnter(player, TURNSTATE_ATTACK);
      }
    } else {
      player->SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
    }
  }
  attack->Release();
  decision->Release();
  m_board.ClearCountryMarks();
}

// A null decision, a game without rules and the kinds not listed all give RESULT_NOT_VALIDATED,
// which is an answer of its own and not an approval.
int CGame::ValidateDecision(CGame_Decision* decision) {
  if (decision == nullptr || !m_rules) return RESULT_NOT_VALIDATED;
  switch (decision->GetKind()) {
    case DECISION_REINFORCE: return m_rules->ValidateReinforce(*static_cast<CGame_DecisionReinforce*>(decision), m_board);
    case DECISION_TRADE_CARDS: return m_rules->ValidateTradeCards(*decision);
    case DECISION_TRADE_CARDS_CLASSIC: return m_rules->ValidateTradeCardsClassic(*decision);
    case DECISION_TRADE_STARS: return m_rules->ValidateTradeStars(*decision);
    case DECISION_ATTACK: return m_rules->ValidateAttack(*static_cast<CGame_DecisionAttack*>(decision), m_board);
    case DECISION_MOVE: return m_rules->ValidateMove(*static_cast<CGame_DecisionMove*>(decision), m_board);
    default: return RESULT_NOT_VALIDATED;
  }
}

void CGame::SeedAttack(CGame_DecisionAttack& attack) {
  // A seed already made is the old host's, in a catch-up copy after a migration: every machine
  // rolled or will roll from it.
  if (attack.GetSeed() != 0) return;
  if (!m_attackSeedsReady) {
    xk_Random_InitState(&m_attackSeeds);
    m_attackSeedsReady = true;
  }
  // PushState hands back the state that was active, so both draws come from m_attackSeeds and the
  // game's own generator is then restored. ApplyDecision calls this on the host alone, so drawing
  // from the game's generator would advance it there and not on the clients.
  XK::RandomState* game = xk_Random_PushState(&m_attackSeeds);
  const int32_t low = xk_Random_Next();
  const int32_t high = xk_Random_Next();
  xk_Random_PushState(game);
  const int32_t seed = (low + high * 65536) ^ App().GetMilliseconds();
  // The generator takes a seed of 0 as 1, so 1 rolls the same dice and 0 keeps meaning "none".
  attack.SetSeed(seed != 0 ? seed : 1);
}

// RESULT_OK means the attack passed validation and was submitted, not that it has been applied: on
// a client it is still waiting for the host. A refused attack is released here, and a submitted
// one belongs to SubmitDecision.
int CGame::StartAttack(CInGamePlayer* player, const CCountryRef& from, const CCountryRef& to, int mode) {
  auto* attack = new CGame_DecisionAttack(player);
  attack->SetFirstCountry(from);
  attack->SetSecondCountry(to);
  if (mode == 2) attack->SetFast(true);
  if (mode == 1) attack->SetQuick(true);
  const int code = ValidateDecision(attack);
  if (code != RESULT_OK) {
    // A source down to one troop also stops rolling all; other refusals leave m_rollAll as it is.
    if (code == RESULT_SOURCE_HAS_ONE_TROOP) m_rollAll = false;
    attack->Release();
    return code;
  }
  SubmitDecision(attack);
  return RESULT_OK;
}

// Takes over the reference to the attack. An attack still in place is cancelled first, which also
// sets the current player to TURNSTATE_ATTACK, so the issuer's own turn state has to be set after
// that.
void CGame::SetCurrentAttack(CGame_DecisionAttack* attack) {
  if (m_currentAttack) CancelCurrentAttack();
  m_currentAttack = attack;
  attack->SetDefender(GetPlayerByIndex(m_board.GetOwnerAtRef(attack->GetTo())));
  CInGamePlayer* issuer = attack->GetIssuingPlayer();
  if (issuer == nullptr) return;
  if (!issuer->IsLocalHuman()) m_services.boardView->MarkAttack(attack->GetFrom(), attack->GetTo());
  // Compared before SetLastMove stores this pair, or each attack would look like a repeat of
  // itself.
  const bool repeat = issuer->IsSameAsLastMove(attack->GetFrom(), attack->GetTo());
  issuer->SetLastMove(attack->GetFrom(), attack->GetTo());
  issuer->SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
  issuer->RequestFrontEndDialog(repeat);
}

// Releases the reference stored by SetCurrentAttack. With no attack in place it still hides the
// attack display and returns the current player to TURNSTATE_ATTACK, so callers that want another
// state must set it afterwards.
void CGame::CancelCurrentAttack() {
  m_services.boardView->SetAttackDisplay(false);
  if (m_currentAttack) m_currentAttack->Release();
  m_currentAttack = nullptr;
  if (CInGamePlayer* current = GetCurrentPlayer()) current->SetTurnState(TURNSTATE_ATTACK);
}

void CGame::EndCurrentAttack() {
  if (!m_currentAttack) return;
  CInGamePlayer* current = GetCurrentPlayer();
  if (current) current->SubmitFinishAttackCompletely();
  // The turn state is read after the submission, which may already have run FinishAttack. A local
  // human who now has to move troops in does not get the board unlocked here.
  if (current && (!current->IsLocalHuman() || current->GetTurnState() != TURNSTATE_MOVE_AFTER_ATTACK))
    m_services.boardView->SetBoardInputLocked(false);
}

void CGame::SelectAttackingTroops(int count) {
  CInGamePlayer* current = GetCurrentPlayer();
  if (current == nullptr || !current->IsLocalHuman() || !m_currentAttack) return;
  // Outside the selecting state no attackers are submitted; the call only switches attack-all off.
  if (current->GetTurnState() != TURNSTATE_ATTACK_SELECT_ATTACKERS) {
    m_currentAttack->SetAttackAll(false);
    return;
  }
  const int troops = m_board.GetTroopsAtRef(m_currentAttack->GetFrom());
  // One troop stays home: asking for 3 from a country with 3 troops gives 2. From 5 troops, a
  // request for 7 becomes 4 here and 3 after the clamp.
  if (count >= troops) count = troops - 1;
  // The dice record holds three attacking dice: a caller cannot ask for more.
  count = std::clamp(count, 1, 3);
  current->SubmitAttackers(count, m_currentAttack->IsAttackAll());
}

// Only the front of the queue is compared, so the host's copies must come back in the order the
// decisions were sent. A match removes that one entry, while a mismatch abandons the whole queue,
// including decisions made after it. The received decision is only read, and ApplyDecision goes on
// to apply it.
void CGame::ConfirmQueuedDecision(const CGame_Decision* received) {
  if (m_clientQueue.empty()) return;
  CGame_Decision* head = m_clientQueue.front();
  uint8_t a[DECISION_MAX_PAYLOAD];
  uint8_t b[DECISION_MAX_PAYLOAD];
  const size_t sa = head->Write(a, sizeof a);
  const size_t sb = received->Write(b, sizeof b);
  // The host's copy confirms the head only when it is the same decision: same issuer, kind and
  // payload (an attack's seed is the host's to make, so it is left out of the comparison).
  bool same = head->GetKind() == received->GetKind() && head->GetIssuingPlayer() == received->GetIssuingPlayer() && sa == sb;
  if (same && head->GetKind() == DECISION_ATTACK) {
    // Bytes 16 to 19 hold the seed and are skipped: a queued attack with seed 0 still matches the
    // host's copy with seed 77. These offsets depend on the layout the attack's Write produces and
    // must change with it.
    same = std::equal(a, a + 16, b) && std::equal(a + 20, a + sa, b + 20);
  } else if (same) {
    same = std::equal(a, a + sa, b);
  }
  if (same) {
    m_clientQueue.pop_front();
    head->Release();
    return;
  }
  AbandonQueuedDecisions();
}

void CGame::AbandonQueuedDecisions() {
  for (CGame_Decision* d : m_clientQueue) d->Release();
  m_clientQueue.clear();
}

void CGame::ResubmitQueuedDecisions() {
  std::deque<CGame_Decision*> queued;
  // The entries move to a local queue because SubmitDecision on a client pushes each one back onto
  // m_clientQueue; looping over the member itself would never empty it.
  queued.swap(m_clientQueue);
  const bool host = IsNetworkHost();
  while (!queued.empty()) {
    CGame_Decision* d = queued.front();
    queued.pop_front();
    // Clears the confirm flag but keeps the member, so a host applying the decision does not take
    // it for a returned copy. On a client, SubmitDecision sets the flag again.
    d->SetConfirmingMember(d->GetConfirmingMember(), false);
    // Each decision is checked after the earlier ones were submitted, so on a host it is judged
    // against the game they left. The first that fails ends the replay: if the third of five
    // fails, the fourth and fifth are released unchecked.
    if (host && CheckRemoteDecision(-1, d) != 0) {
      std::fprintf(stderr, "GAME: [decision] a held decision of kind %d no longer fits; %zu more dropped\n", d->GetKind(), queued.size());
      d->Release();
      for (CGame_Decision* rest : queued) rest->Release();
      return;
    }
    SubmitDecision(d);
  }
}

void CGame::RememberRelayed(const uint8_t* message, size_t size) {
  ++m_relayCount;
  // Bytes 0-3 are the network layer's (class word, length): kept as zeros, as the host builds them.
  std::vector<uint8_t>& kept = m_relayHistory.emplace_back(message, message + size);
  std::fill(kept.begin(), kept.begin() + std::min<size_t>(kept.size(), 4), 0);
  // The count keeps growing while the oldest messages drop out. With 10 relayed and room for 4,
  // the history holds numbers 7 to 10.
  if (m_relayHistory.size() > kRelayHistory) m_relayHistory.pop_front();
}

void CGameRevised::AnnounceContinentCapture(const CCountryRef& ref) {
  const CCountry* country = m_board.FindCountry(ref);
  if (country == nullptr) return;
  const CContinent& continent = m_board.GetContinent(country->GetContinentIndex());
  // One country with a different owner is enough to stop the flash.
  for (const CCountry& other : continent.GetCountries())
    if (other.GetOwner() != country->GetOwner()) return;
  m_services.boardView->FlashContinent(country->GetContinentIndex());
}

void CGameRevised::AnnounceFeatureCapture(CInGamePlayer* player, const CGame_DecisionAttack* attack, const CCountryRef& country) {
  // With an attack given, its target replaces the country argument, which counts only when attack
  // is null. The troop transfer is likewise started only for an attack.
  const CCountryRef captured = attack ? attack->GetTo() : country;
  if (attack) m_services.boardView->StartTroopTransfer(attack->GetTo(), attack->GetFrom(), player->GetIndex(), -1, false);
  const CCountry* c = m_board.FindCountry(captured);
  if (c && (c->HasFirstDam() || c->HasSecondDam())) m_board.UpdateDamLink();
  m_services.boardView->AnnounceFeatureCapture(player->GetIndex(), captured);
}

bool CGameRevised::IsObjectiveCompletedBy(const CInGamePlayer* player, int kind) const {
  const std::vector<int>& mine = player->GetAvailableObjectives();
  for (int i = 0; i < m_objectives.GetActiveCount(); ++i) {
    const CGame_Objective& o = m_objectives.GetActive(i);
    // Passes over objectives whose index is in the player's available list, those already achieved
    // (GetAchievedBy is not -1) and those of another kind.
    if (std::find(mine.begin(), mine.end(), i) != mine.end() || o.GetAchievedBy() != -1 || o.GetKind() != kind) continue;
    const int p = player->GetIndex();
    switch (kind) {
      case OBJECTIVE_CONTROL_BARRACKS:
        // The count must equal the parameter exactly: with a parameter of 3, holding 3 matches and
        // holding 4 does not. Refineries and crypts are tested the same way.
        if (m_board.CountPlayerBarracks(p) == o.GetParameter()) return true;
        break;
      case OBJECTIVE_CONTROL_REFINERIES:
        if (m_board.CountPlayerRefineries(p) == o.GetParameter()) return true;
        break;
      case OBJECTIVE_CONTROL_CRYPTS:
        if (m_board.CountPlayerCrypts(p) == o.GetParameter()) return true;
        break;
      case OBJECTIVE_CONTROL_CONNECTED_CITIES:
        if (o.Test(*player, m_board)) return true;
        break;
      default: break;
    }
  }
  return false;
}

void CGameRevised::PlayPlacementSound(const CInGamePlayer* issuer) {
  const bool odd = (m_placementCount % 2) == 1;
  int effect;
  if (issuer->GetBoardId() != 1) {
    const int id = issuer->GetBoardId();
    if (IsClassic() || id < 2 || id > 4) {
      effect = odd ? 13 : 12;
    } else {
      // Each board id from 2 to 4 has its own pair of effects, alternating with the placement
      // count: 23 and 24 for id 2, 25 and 26 for id 3, 27 and 28 for id 4.
      effect = (odd ? 24 : 23) + 2 * (id - 2);
    }
  } else if (IsClassic()) {
    effect = odd ? 13 : 12;
  } else {
    const int r = xk_Random_Int(1, 15);
    // Draws 1 to 7 give effects 14 to 20, one each; 8 to 11 give 21 and 12 to 15 give 22, so those
    // two come up more often.
    effect = r <= 7 ? r + 13 : r <= 11 ? 21 : 22;
  }
  // The handles are used in rotation, so a new sound cuts off only the oldest one and recent
  // placements can overlap. With 4 handles, placement count 5 takes slot 1.
  GameSoundHandle& handle = m_placementSounds[m_placementCount % std::size(m_placementSounds)];
  m_services.sound->StopAndRelease(&handle);
  m_services.sound->PlayEffectIntoHandle(effect, &handle);
  ++m_placementCount;
}
