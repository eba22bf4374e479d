// The board's one-off effects: the temple and freeze effects on a country, the crypt horror on
// the current player's crypts, the new owner's explosion on a conquered country and the winner's
// effect once the game is over.

#include "game/board/gfx_board.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/sound/sound.h"
#include "game/sound/game_sound.h"
#include "game/state/application.h"
#include "game/board/board_asset_names.h"
#include "game/board/dice_results.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

namespace {

// The explosion sound played last, one value for the program.
int g_lastExplosionSound = 0;

constexpr int kEffectCryptHorror = 64;
constexpr int kEffectFreeze = 65;
constexpr int kEffectGameOver = 45;
constexpr float kExplosionLift = 0.1f;
constexpr float kWinEffectArrived = 0.99f;

// Puts the effect under the lump and starts its emitters afresh.
void AttachAndRestart(XK::Lump* effect, XK::Lump* parent)
{
  XK::Lump_AttachToParent(effect, parent);
  XK::Lump_RestartEmitters(effect);
}

} // namespace

void CGFX_Board::ShowTempleEffect()
{
  // Set before the early returns, so the event counts as shown even when there is no effect or no
  // selected country.
  templeEventShown = true;
  if (!templeEffect)
    return;
  // One lump serves every country, so it leaves its former one even if no new one is found.
  XK::Lump_Unlink(templeEffect);
  if (!selectedRecord || !selectedRecord->lump || !lastSelectedCountryData)
    return;
  AttachAndRestart(templeEffect, selectedRecord->lump);
  const CInGamePlayer* player = CurrentPlayer();
  const CCountryRef ref{selectedRecord->continentIndex, selectedRecord->countryIndex};
  StartOwnerColourSpread(ref, ref, lastSelectedCountryData->GetOwner(), player ? player->GetIndex() : -1, false);
}

void CGFX_Board::ShowFreezeEffect()
{
  CGFX_CountryRecord* record = selectedRecord;
  const CCountry* country = lastSelectedCountryData;
  const CInGamePlayer* player = CurrentPlayer();
  // A pending freeze decision takes precedence over the selection. Record and country are replaced
  // together so that both describe the same country.
  if (const CGame_DecisionFreezeTerritory* freeze = player ? player->GetPendingFreeze() : nullptr) {
    record = GetCountryRecord(freeze->GetCountry());
    country = GetCountryAtRef(freeze->GetCountry());
  }
  freezeEventShown = true;
  if (cryptEffect)
    XK::Lump_Unlink(cryptEffect);
  if (!record || !record->lump || !country)
    return;
  // Without this effect the sound is skipped too, but the country still gets its frozen look.
  if (cryptEffect) {
    AttachAndRestart(cryptEffect, record->lump);
    PlayEffect(kEffectFreeze);
  }
  ShowFrozenLook(*record, *country);
}

void CGFX_Board::ShowFrozenLook(CGFX_CountryRecord& record, const CCountry& country)
{
  // The colour is set again on each call, while the ice below is added only when none hangs there.
  // Repeated calls, as when features are reloaded, therefore do not pile up copies.
  SetCountryColour(&record, XK::FloatColour(BoardPlayerColour(gfx, CurrentGame(), country.GetOwner(), false, defaultCountryColour)));
  // The copy is named as the thaw finds it, so a country carries one at most.
  if (record.lump && frozenEffect && !XK::Lump_FindByName(record.lump, kBoardFrozenEffectCopy)) {
    XK::Lump* copy = BoardCopyLump(frozenEffect);
    XK::Lump_SetName(copy, kBoardFrozenEffectCopy);
    AttachAndRestart(copy, record.lump);
  }
}

void CGFX_Board::RemoveFrozenLook(const CCountryRef& country)
{
  CGFX_CountryRecord* record = GetCountryRecord(country);
  if (!record || !record->lump)
    return;
  // Searches afresh after each deletion and relies on a deleted lump leaving the tree, or the loop
  // would not end. The country's colour is not changed here.
  while (XK::Lump* ice = XK::Lump_FindByName(record->lump, kBoardFrozenEffectCopy))
    delete ice;
}

void CGFX_Board::ShowCryptHorror()
{
  const CInGamePlayer* player = CurrentPlayer();
  // WakeCryptsWhere checks the board itself, but testing it here also keeps the sound from playing
  // without one.
  if (!player || !GetRulesBoard())
    return;
  const int holder = player->GetIndex();
  WakeCryptsWhere([holder](const CCountry& country) { return country.GetOwner() == holder; });
  PlayEffect(kEffectCryptHorror);
}

// Shared by ShowCryptHorror, which picks crypts by owner, and LoadFeatureModels, which picks those
// already awake. The test is asked only about countries that have a crypt and a lump.
void CGFX_Board::WakeCryptsWhere(const std::function<bool(const CCountry&)>& wakes)
{
  const CBoard* rules = GetRulesBoard();
  if (!rules)
    return;
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      const CCountryRef ref{record.continentIndex, record.countryIndex};
      // The reference is checked first because a record may have no country in the rules; such
      // records are skipped.
      const CCountry* country = rules->IsOnBoard(ref) ? &rules->GetCountryByRef(ref) : nullptr;
      if (!record.lump || !country || !country->HasCrypt() || !wakes(*country))
        continue;
      // Left copy, the country itself and right copy; without wrap-around only the middle entry is
      // set.
      XK::Lump* targets[3] = {wrapAround ? BoardFindChild(record.lump, kLeftCopyName) : nullptr, record.lump,
                              wrapAround ? BoardFindChild(record.lump, kRightCopyName) : nullptr};
      for (XK::Lump* target : targets) {
        BoardForEachFeatureScene(target, [](XK::Lump* scene) {
          if (XK::Lump* horror = XK::Lump_FindByName(scene, kBoardCryptHorrorName)) {
            horror->Show();
            XK::Lump_RestartEmitters(horror);
          }
        });
      }
      // The airfield models, taken off while the scenes were searched, serve the country and its
      // copies again.
      if (country->HasAirfield() || record.hasAirfield) {
        for (XK::Lump* model : record.airfieldModels) {
          if (model)
            XK::Lump_Unlink(model);
        }
        ServeAirfieldCopies(ref);
      }
    }
  }
}

void CGFX_Board::ShowConquestExplosion(const CCountryRef& ref)
{
  const CGame* game = CurrentGame();
  const CGame_DecisionAttack* attack = game ? game->GetCurrentAttack() : nullptr;
  const CInGamePlayer* attacker = attack ? attack->GetIssuingPlayer() : nullptr;
  // A human's conquest explodes only in fast attack mode 2. Other attackers, and calls with no
  // current attack, go on. Returning here skips the death sound as well.
  if (attacker && attacker->IsHuman() && fastAttackMode != 2)
    return;
  const CCountry* country = GetCountryAtRef(ref);
  CGFX_CountryRecord* record = GetCountryRecord(ref);
  const int owner = country ? country->GetOwner() : -1;
  if (owner < 0 || !record || !record->lump)
    return;
  // The owner's index picks the effect: with five effects, owner 5 gets none, yet the death sound
  // below still plays.
  XK::Lump* explosion = size_t(owner) < factionExplosions.size() ? factionExplosions[size_t(owner)] : nullptr;
  if (explosion) {
    // The lump is reused between conquests, so the lift from the last country must be cleared
    // first.
    XK::xk_M34_SetIdentity(&explosion->local);
    explosion->local.t.y = kExplosionLift;
    XK::xkBox box;
    // Subtracting the lump's own height turns the box top into a local height: top 0.3 and lump at
    // 0.2 give 0.3 + 0.1 - 0.2 = 0.2. A top one unit or more from the ground plane keeps the plain
    // lift.
    if (GetCountryBounds(record->lump, &box) && std::fabs(box.max.y) < 1.0f)
      explosion->local.t.y = box.max.y + kExplosionLift - record->lump->local.t.y;
    if (!(app && app->IsSkippingAITurn()))
      XK::Lump_AttachToParent(explosion, record->lump);
    XK::Lump_RestartEmitters(explosion);
  }
  PlayDeathSound();
}

void CGFX_Board::PlayDeathSound() { PlayEffect(xk_Board_NextExplosionSound(&g_lastExplosionSound)); }

// Can be called repeatedly: each call with a camera updates its transition, and the winner's
// effect waits until the camera is zoomed out and its progress is above kWinEffectArrived.
// winEffectShown then keeps the effect and its loop from starting twice.
void CGFX_Board::OnGameOver()
{
  XK::Viewport* viewport = GetViewport();
  if (mapModel && viewport && viewport->scene && mapModel->parent != viewport->scene)
    XK::Lump_AttachToParent(mapModel, viewport->scene);
  if (highlightedLump || selectedRecord)
    ResetCountryMaterials();
  CGFX_InGameCamera* camera = GetCamera();
  if (!camera)
    return;
  camera->UpdateTransition(1.0f, true);
  camera->ApplyToLump();
  if (!IsCameraZoomedOut() || camera->GetProgress() <= kWinEffectArrived || winEffectShown)
    return;
  // Set before the effect is checked, so a board without one does not try again on later calls.
  winEffectShown = true;
  if (!winnerEffect || !mapModel)
    return;
  XK::Lump_AttachToParent(winnerEffect, mapModel);
  if (XK::CSound* sound = app ? app->GetSound() : nullptr) {
    if (XK::SoundInstance* loop = sound->PlayLooping(sound->Effect(kEffectGameOver), &trackedSound))
      XK::xk_SoundInstance_SetVolume(loop, 1.0f, true);
  }
  float x = homeTargetX + camera->GetCentreOffset().x;
  const float viewX = camera->GetPosition().x;
  // On a wrapping map the camera may stand over a copy: the effect goes where it looks.
  if (wrapAround && std::fabs(viewX - x) > 0.5f * mapWidth)
    x = viewX;
  winnerEffect->local.t.x = x;
  XK::Lump_RestartEmitters(winnerEffect);
}
