// Map-feature rules: the volcano, the dams' flood, temple captures, crypt freezes and airfields.

#include "engine/foundation/random/random.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {
enum { EFFECT_AIRFIELD_PLACED = 59 };
}  // namespace

// Only decides; the result is submitted as the current player's decision, and ApplyEruptVolcano
// acts on its flag.
void CGame_RulesRevised::RollVolcanoEruption(CBoard& board) {
  if (board.IsSetupIncomplete()) return;
  // The number is drawn before the round count is tested, so the generator advances even while no
  // round has been counted and an eruption is impossible. Swapping the two tests would change the
  // later random numbers.
  const bool erupts = xk_Random_Int(1, 3) == 1 && m_game.GetRoundsCounted() > 0;
  if (CInGamePlayer* current = m_game.GetCurrentPlayer()) current->SubmitEruptVolcano(erupts);
}

void CGame_RulesRevised::ApplyEruptVolcano(CGame_Decision& decision, CBoard& board) {
  IBoardView& view = m_game.GetBoardViewService();
  if (!decision.GetFlag()) {
    view.StartEvent(BOARD_EVENT_QUIET_VOLCANO);
    return;
  }
  board.EruptLavaPlains();
  view.StartEvent(BOARD_EVENT_ERUPTION);
}

// With the flag set, the plains flood and the turn state is left as it is; only a declined flood
// advances it here.
void CGame_RulesRevised::ApplyFloodContinent(CGame_Decision& decision, CBoard& board) {
  if (decision.GetFlag()) {
    board.FloodPlains();
    m_game.GetBoardViewService().StartEvent(BOARD_EVENT_FLOOD);
    return;
  }
  if (CInGamePlayer* player = decision.GetIssuingPlayer()) m_game.AdvanceTurnState(player);
}

// Gives a country to the player with its garrison intact, then settles what follows: objectives, a
// possible elimination and the next turn state.
void CGame_RulesRevised::ApplyCaptureTerritory(CGame_Decision& decision, CBoard& board) {
  CInGamePlayer* player = decision.GetIssuingPlayer();
  auto& capture = static_cast<CGame_DecisionCaptureTerritory&>(decision);
  if (player == nullptr) return;
  player->SetTurnState(TURNSTATE_CAPTURE_TERRITORY);
  CInGamePlayer* formerOwner = nullptr;
  if (CCountry* country = board.FindCountry(capture.GetCountry())) {
    const int troops = country->GetTroops();
    // The former owner has to be looked up before the troops change hands. All troops are taken
    // off and the same number put back under the new owner, so 5 stay 5.
    formerOwner = m_game.GetPlayerByIndex(country->GetOwner());
    country->RemoveTroops(troops);
    country->AddTroops(troops, player->GetIndex());
    country->ClearAirfield();
  }
  m_game.AnnounceFeatureCapture(player, nullptr, capture.GetCountry());
  CInGamePlayer* current = m_game.GetCurrentPlayer();
  if (current) current->CheckObjectives();
  // Counted after the transfer, so losing the last country shows as 0. Capturing one's own country
  // eliminates nobody.
  if (formerOwner && formerOwner != player && formerOwner->IsAlive() && board.CountPlayerCountries(formerOwner->GetIndex()) == 0) {
    EliminatePlayer(*formerOwner, *player);
    CheckGameOver(m_game, board);
  }
  // A pending announcement is shown first, with the trade state stored as the one to return to;
  // otherwise the turn moves on at once.
  if (current && current->IsAnnouncementPending()) {
    current->SetReturnTurnState(TURNSTATE_TRADE);
    current->SetTurnState(TURNSTATE_OBJECTIVE_EARNED_ANIM);
  } else {
    m_game.AdvanceTurnState(player);
  }
}

void CGame_RulesRevised::ApplyFreezeTerritory(CGame_Decision& decision, CBoard& board) {
  CInGamePlayer* player = decision.GetIssuingPlayer();
  if (player == nullptr) return;
  player->SetTurnState(TURNSTATE_FREEZE_TERRITORY);
  board.FreezeCountry(static_cast<CGame_DecisionFreezeTerritory&>(decision).GetCountry(), player->GetIndex());
  m_game.GetBoardViewService().ResetSelection();
  m_game.AdvanceTurnState(player);
}

void CGame_RulesRevised::ApplyPlaceAirfield(CGame_Decision& decision, CBoard& board) {
  const CCountryRef& ref = static_cast<CGame_DecisionPlaceAirfield&>(decision).GetCountry();
  if (CCountry* country = board.FindCountry(ref)) {
    country->SetAirfield();
    m_game.GetBoardViewService().StartEvent(BOARD_EVENT_AIRFIELD, ref);
  }
  // The flag and the sound follow even when the reference matches no country; only the airfield
  // and its board event depend on finding one.
  m_game.GetServices().application->SetAirfieldPlacedFlag(true);
  m_game.GetServices().sound->PlayEffectOneShot(EFFECT_AIRFIELD_PLACED);
}
