/*
 * Prices reinforcements and card trades, checks players' decisions, applies them to the board and
 * tests whether the game is over. The Validate methods change nothing and return a result code;
 * the Apply methods repeat only part of those tests, so a decision needs validating before it is
 * applied. After changing troops or cards, an Apply method usually moves the turn on through
 * m_game. Star trades are checked and paid from the same table, where -1 means worthless.
 */
#include "game/rules/rules.h"

#include <algorithm>

#include "game/rules/board.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

namespace {
// Sound effects of placements and moves.
enum { EFFECT_PLACE_AI = 1, EFFECT_PLACE_HUMAN = 2, EFFECT_POPULATE = 3, EFFECT_MOVE = 29 };
}  // namespace

// Numbered from 1 here, whereas SetValue counts from 0: what SetValue(0, x) stores is read back
// with GetValue(1). A number outside 1 to 6 gives 0.
int CGame_RulesRevised::GetValue(int n) const { return (n >= 1 && n <= 6) ? m_values[n - 1] : 0; }

void CGame_RulesRevised::SetValue(int index, int value) {
  if (index >= 0 && index < 6) m_values[index] = value;
}

int CGame_RulesRevised::GetReinforcements(const CInGamePlayer& player, const CBoard& board) const {
  const CPlayerSummary summary = board.GetPlayerSummary(player.GetIndex());
  // With 11 countries, 4 cities, 1 capital and a continent bonus of 2 this gives 15 / 3 + 1 + 2 =
  // 8. The floor of 3 covers just the divided part: 5 countries and 2 cities divide to 2 and count
  // as 3, before capitals and bonus.
  int troops = std::max(3, (summary.countries + summary.cities) / 3) + summary.capitals + summary.continentBonus;
  if (player.HasReward(7)) troops += 2;
  return troops;
}

int CGame_RulesRevised::StarTableValue(int stars) {
  static const int kTroops[] = {2, 4, 7, 10, 13, 17, 21, 25, 30};
  // Five stars read kTroops[3], which is 10. Below 2 or above 10 stars there is no entry, and -1
  // makes validation refuse the trade.
  return (stars >= 2 && stars <= 10) ? kTroops[stars - 2] : -1;
}

int CGame_RulesRevised::GetStarValue(const CGame_Decision& decision) const { return StarTableValue(decision.GetValue()); }

int CGame_RulesRevised::GetCardStarsValue(const CGame_Decision& decision) const {
  const auto* trade = dynamic_cast<const CGame_DecisionCards*>(&decision);
  if (trade == nullptr || trade->GetCards().empty()) return -1;
  int stars = 0;
  for (const CCard* card : trade->GetCards()) stars += card->GetStars();
  return StarTableValue(stars);
}

int CGame_RulesRevised::GetCardSetValue(const CGame_Decision& decision) const {
  const auto* trade = dynamic_cast<const CGame_DecisionCards*>(&decision);
  if (trade == nullptr || trade->GetCards().empty()) return -1;
  // The set's base value grows by 2 for each card whose country the issuer owns: a base of 10 with
  // two such cards gives 14.
  int value = m_game.GetCardSetValue(0);
  const CInGamePlayer* issuer = decision.GetIssuingPlayer();
  for (const CCard* card : trade->GetCards()) {
    const CCountry* country = m_game.GetBoard().FindCountry(card->GetCountry());
    if (country && issuer && country->GetOwner() == issuer->GetIndex()) value += 2;
  }
  return value;
}

// --- validation

int CGame_RulesRevised::ValidateAttack(const CGame_DecisionAttack& attack, const CBoard& board) const {
  const CCountry* from = board.FindCountry(attack.GetFrom());
  const CCountry* to = board.FindCountry(attack.GetTo());
  // A missing source gets the same result as one that is down to its last troop, which must stay
  // behind. From 4 troops at most 3 dice can attack.
  if (from == nullptr || from->GetTroops() <= 1) return RESULT_SOURCE_HAS_ONE_TROOP;
  // Compared so that no count a message can carry overflows: troops - dice < 1.
  if (attack.GetAttackerDiceCount() > from->GetTroops() - 1) return RESULT_SOURCE_TOO_FEW;
  if (to == nullptr || from->GetOwner() == to->GetOwner()) return RESULT_SAME_OWNER;
  if (!board.AreLinked(attack.GetFrom(), attack.GetTo())) return RESULT_NOT_LINKED;
  return RESULT_OK;
}

int CGame_RulesRevised::ValidateMove(const CGame_DecisionMove& move, const CBoard& board) const {
  const CCountry* from = board.FindCountry(move.GetFrom());
  const CCountry* to = board.FindCountry(move.GetTo());
  if (from == nullptr || from->GetTroops() <= 1) return RESULT_SOURCE_HAS_ONE_TROOP;
  if (move.GetTroops() > from->GetTroops() - 1) return RESULT_SOURCE_TOO_FEW;
  if (to == nullptr || from->GetOwner() != to->GetOwner()) return RESULT_DIFFERENT_OWNERS;
  if (!board.IsMovePossible(move.GetFrom(), move.GetTo(), from->GetOwner())) return RESULT_NO_ROUTE;
  return RESULT_OK;
}

int CGame_RulesRevised::ValidateReinforce(const CGame_DecisionReinforce& reinforce, const CBoard& board) const {
  const CCountry* country = board.FindCountry(reinforce.GetCountry());
  const CInGamePlayer* issuer = reinforce.GetIssuingPlayer();
  if (country == nullptr || issuer == nullptr) return RESULT_PLACEMENT_NOT_ALLOWED;
  // While any country is empty, a placement must put exactly one troop on a country without
  // troops. Ownership is tested only once none is empty.
  if (board.CountEmptyCountries() > 0) {
    if (country->GetTroops() != 0 || reinforce.GetTroops() != 1) return RESULT_PLACEMENT_NOT_ALLOWED;
  } else if (country->GetOwner() != issuer->GetIndex()) {
    return RESULT_PLACEMENT_NOT_ALLOWED;
  }
  return RESULT_OK;
}

int CGame_RulesRevised::ValidateTradeCards(const CGame_Decision& trade) const {
  return GetCardStarsValue(trade) < 1 ? RESULT_CARDS_WORTHLESS : RESULT_OK;
}

int CGame_RulesRevised::ValidateTradeStars(const CGame_Decision& trade) const {
  return GetStarValue(trade) < 1 ? RESULT_CARDS_WORTHLESS : RESULT_OK;
}

int CGame_RulesRevised::ValidateTradeCardsClassic(const CGame_Decision& trade) const {
  const auto* cards = dynamic_cast<const CGame_DecisionCards*>(&trade);
  // The size is checked first because the lines below index three cards.
  if (cards == nullptr || cards->GetCards().size() != 3) return RESULT_CARDS_WORTHLESS;
  const std::vector<const CCard*>& set = cards->GetCards();
  return IsClassicSetOfKinds(set[0]->GetClassicValue(), set[1]->GetClassicValue(), set[2]->GetClassicValue())
             ? RESULT_OK
             : RESULT_CARDS_WORTHLESS;
}

// --- placements, moves and trades

void CGame_RulesRevised::ApplyReinforce(CGame_DecisionReinforce& reinforce, CBoard& board) {
  CInGamePlayer* player = reinforce.GetIssuingPlayer();
  CCountry* country = board.FindCountry(reinforce.GetCountry());
  if (player == nullptr || country == nullptr) return;
  country->SetTemporaryTroops(0);
  IGameSound& sound = *m_game.GetServices().sound;
  CInGamePlayer* current = m_game.GetCurrentPlayer();

  // While countries are still empty, each placement passes play to the next player. The count is
  // taken before the troops are added, so the placement that fills the last empty country still
  // follows this path.
  if (board.CountEmptyCountries() > 0) {
    sound.PlayEffect(current && current->IsHuman() ? EFFECT_PLACE_HUMAN : EFFECT_PLACE_AI);
    country->AddTroops(reinforce.GetTroops(), player->GetIndex());
    player->SpendReinforcements(reinforce.GetTroops());
    m_game.GetBoardViewService().RebuildFeatureMarkers();
    m_game.AdvanceToNextPlayer();
    return;
  }
  if (country->GetOwner() != player->GetIndex()) return;

  // 8 troops asked for with 5 left become 5. Taking 4 back from a country that has 7 and began the
  // turn with 5 becomes -2.
  int troops = reinforce.GetTroops();
  if (troops > 0) troops = std::min(troops, player->GetReinforcements());
  // Troops taken back: at most those placed this turn (written without negating the count).
  if (troops < 0) troops = std::max(troops, -std::max(0, country->GetTroops() - country->GetTroopsAtTurnStart()));

  const int state = player->GetTurnState();
  if (troops != 0) {
    if (current && current->GetTurnState() == TURNSTATE_POPULATE_TERRITORIES) sound.PlayEffect(EFFECT_POPULATE);
    if (troops > 0) {
      country->AddTroops(troops, player->GetIndex());
    } else {
      country->RemoveTroops(-troops);
    }
    player->SpendReinforcements(troops);
    if ((state == TURNSTATE_POPULATE_TERRITORIES || state == TURNSTATE_PLACE_CAPITAL) && player->GetReinforcements() == 0) {
      player->SetPopulated(true);
      m_game.AdvanceToNextPlayer();
    }
    return;
  }
  // Reached when the count is 0, whether sent so or cut to 0 above; in the capital-placing state
  // of a non-classic game, that puts the capital on this country.
  if (!m_game.IsClassic() && state == TURNSTATE_PLACE_CAPITAL) {
    board.PlaceCapitalAt(country->GetContinentIndex(), country->GetIndex(), player->GetIndex());
    m_game.GetBoardViewService().PlaceCapitalModel(country->GetRef());
    player->SetPopulated(true);
    m_game.AdvanceTurnState(player);
    player->SetCapitalPlaced(true);
    if (player->GetReinforcements() == 0) player->SetPopulated(true);
    player->ResetActionTimer();
    m_game.AdvanceToNextPlayer();
  }
}

void CGame_RulesRevised::ApplyMove(CGame_DecisionMove& move, CBoard& board) {
  CCountry* from = board.FindCountry(move.GetFrom());
  CCountry* to = board.FindCountry(move.GetTo());
  CInGamePlayer* player = move.GetIssuingPlayer();
  if (from == nullptr || to == nullptr || player == nullptr) return;
  // The moved troops keep the source's owner, whoever issued the move.
  const int owner = from->GetOwner();
  from->RemoveTroops(move.GetTroops());
  to->AddTroops(move.GetTroops(), owner);
  CInGamePlayer* current = m_game.GetCurrentPlayer();
  if (current && !current->IsLocalHuman()) m_game.GetServices().sound->PlayEffect(EFFECT_MOVE);
  from->SetTemporaryTroops(0);
  to->SetTemporaryTroops(0);

  IBoardView& view = m_game.GetBoardViewService();
  if (player->GetTurnState() == TURNSTATE_MOVE_AFTER_ATTACK) {
    player->ClearCountrySelection();
    if (m_game.GetCurrentAttack()) m_game.CancelCurrentAttack();
    // Read once, as it decides both the star and the next state: a pending feature event defers
    // the star and skips the objective check on the way back to attacking. A possible classic
    // trade comes before either way back.
    const bool eventPending = view.HasPendingFeatureEvent();
    if (eventPending) {
      player->SetStarAwardDeferred(true);
    } else {
      player->SetStarEarned(true);
    }
    if (m_game.CanTradeClassic(player)) {
      player->SetTurnState(TURNSTATE_TRADE_CLASSIC);
    } else if (eventPending) {
      player->SetTurnState(TURNSTATE_ATTACK);
    } else {
      m_game.CheckObjectivesThenEnter(player, TURNSTATE_ATTACK);
    }
    if (player->GetTurnState() == TURNSTATE_REWARD_STARTING_MOVE) view.SetInteractive(true);
  } else {
    if (m_game.GetServices().application->IsSkippingAITurn()) {
      player->QueueCountryHighlight(move.GetFrom());
      player->QueueCountryHighlight(move.GetTo());
    }
    m_game.AdvanceTurnState(player);
  }
  if (m_game.GetCurrentAttack()) m_game.CancelCurrentAttack();
}

void CGame_RulesRevised::ApplyTradeCards(CGame_DecisionTradeCards& trade, CCardDeck& deck) {
  CInGamePlayer* player = trade.GetIssuingPlayer();
  if (player == nullptr) return;
  // Priced before the cards change hands. A worthless trade adds no troops, but its cards are
  // still given up and the turn still advances.
  const int value = GetCardStarsValue(trade);
  deck.AddCards(trade.GetCards());
  player->RemoveCards(trade.GetCards());
  if (value > 0) player->AddReinforcements(value);
  CheckTradeAchievement(*player, value);
  m_game.AdvanceTurnState(player);
}

void CGame_RulesRevised::ApplyTradeCardsClassic(CGame_DecisionTradeCardsClassic& trade, CCardDeck& deck) {
  CInGamePlayer* player = trade.GetIssuingPlayer();
  if (player == nullptr) return;
  const int value = GetCardSetValue(trade);
  deck.AddCards(trade.GetCards());
  player->SetTradeSelection(trade.GetCards());
  player->RemoveCards(trade.GetCards());
  if (value > 0) player->AddReinforcements(value);
  player->PlaceCardBonusTroops(trade.GetCards());
  // Counted after GetCardSetValue has priced this set, so the set is not yet in the count when its
  // value is taken.
  m_game.CountClassicSetTraded();
  m_game.AdvanceTurnState(player);
}

// --- game over

bool CGame_RulesRevised::CheckGameOver(CGame& game, CBoard& board) {
  if (game.IsFinished()) return true;
  std::vector<CInGamePlayer*> alive;
  const bool commandRoom = game.GetSession()->gameType == GAMETYPE_COMMAND_ROOM;
  for (CInGamePlayer* player : game.GetPlayers()) {
    if (!player->IsAlive()) continue;
    alive.push_back(player);
    // The first living player in list order who holds their own capital and has at least 3
    // objectives wins, even with opponents still alive.
    if (commandRoom && board.PlayerHoldsOwnCapital(player->GetIndex()) &&
        game.GetObjectiveList().CountPlayerObjectives(*player) >= 3) {
      // Reports the end without naming a winner while the player is still choosing a reward; a
      // later call, made in another turn state, can record the win.
      if (player->GetTurnState() == TURNSTATE_CHOOSE_REWARD) return true;
      game.SetExitReason(kExitGameWon);
      game.SetWinner(player);
      game.GetBoardViewService().SetPlayerColour(player->GetIndex());
      return true;
    }
  }
  // A sole survivor wins in every game type. On a network client the winner is set but the exit
  // reason is left alone. With nobody alive the result is false.
  if (alive.size() == 1) {
    if (!game.IsNetworkClient()) game.SetExitReason(kExitLastPlayer);
    game.SetWinner(alive.front());
    game.GetBoardViewService().SetPlayerColour(alive.front()->GetIndex());
    return true;
  }
  return false;
}
