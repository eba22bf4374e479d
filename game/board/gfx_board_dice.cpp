/*
 * Ties the dice models to the board: loads them, places the lump they hang from, starts a throw
 * and steps it frame by frame. StartDiceAnimation places the root, starts diceSequence and throws
 * the attacker's dice; UpdateDiceAnimation then advances that sequence, which calls back through
 * CBoardDiceActions for the other steps. Both roots are made on the first placement and reused, so
 * updates before loading and placing just return false.
 */
#include "game/board/gfx_board_pc.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/render/draw2d/model_in_2d.h"
#include "engine/scene/lump.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The sequence's steps on the PC board's dice and game.
class CBoardDiceActions final : public IDiceSequenceActions {
public:
  CBoardDiceActions(CGFX_Dice& dice, XK::Lump* root, XK::Lump* trailRoot, const CGame* game)
      : m_dice(dice), m_root(root), m_trailRoot(trailRoot), m_game(game)
  {
  }

  void ThrowDefender() override { m_dice.ThrowDefender(m_root, Attack()); }
  void ShowResults() override { m_dice.ShowResults(Attack(), m_root); }
  void SlideOffUncompared() override { m_dice.SlideOffUncompared(); }
  void KillLoser(int pair) override { m_dice.KillLoser(pair); }
  void SlideOffCompared() override { m_dice.SlideOffCompared(); }
  int GetComparedPairs() const override { return m_dice.GetComparedPairs(); }
  // True once the attack has conquered, or when the attacking country has fewer than two troops:
  // one troop left holds, two do not unless the country is conquered. A non-null attack also
  // proves m_game is set, so it is used unchecked below.
  bool HoldsAfterThrow() const override
  {
    const CGame_DecisionAttack* attack = Attack();
    if (!attack)
      return false;
    const CCountryRef& from = attack->GetFrom();
    return attack->IsConquered() || m_game->GetBoard().GetTroops(from.continent, from.country) < 2;
  }
  void UpdateDice() override { m_dice.UpdateDice(m_root, m_trailRoot); }

private:
  const CGame_DecisionAttack* Attack() const { return m_game ? m_game->GetCurrentAttack() : nullptr; }

  CGFX_Dice& m_dice;
  XK::Lump* m_root;
  XK::Lump* m_trailRoot;
  const CGame* m_game;
};

} // namespace

void CGFX_Board_PC::LoadDice(const CFactionList& factions, bool classic)
{
  dice = std::make_unique<CGFX_Dice>();
  dice->Load(factions, classic);
}

void CGFX_Board_PC::PlaceDiceRoot()
{
  if (!diceRoot) {
    diceRoot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "Dice root");
    diceTrailRoot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "Dice trails");
    if (mapModel && mapModel->parent) {
      XK::Lump_AttachToParent(diceRoot, mapModel->parent);
      XK::Lump_AttachToParent(diceTrailRoot, mapModel->parent);
    }
  }
  PlaceDiceRootOnTable();
  // The whole matrix is copied after placement, so the trails share the dice's turn, scale and
  // position.
  diceTrailRoot->local = diceRoot->local;
}

void CGFX_Board_PC::PlaceDiceRootOnTable()
{
  const CGFX_InGameCamera* camera = GetCamera();
  const XK::Lump* cameraLump = camera ? camera->GetCameraLump() : nullptr;
  if (!cameraLump)
    return;
  const XK::xkM34& c = cameraLump->local;
  // Only the camera's turn about the vertical is taken, so the dice stay level: a first row of (1,
  // 0, 0) gives 0 degrees, (0, 0, 1) gives -90.
  XK::xk_M34_SetRotationY(&diceRoot->local, -std::atan2(c.m[0][2], c.m[0][0]) * kDegreesPerRadian);
  // The dice are as large on the screen from any height as from the zoomed-in one.
  const float inHeight = camera->GetZoomedInHeight();
  // At height 30 with a zoomed-in height of 10 the scale is 3; at height 5 it stays 1. A height of
  // zero or less also gives 1 and avoids the division.
  const float scale = inHeight > 0.0f ? std::max(1.0f, c.t.y / inHeight) : 1.0f;
  XK::xkM34 scaling;
  XK::xk_M34_SetScale(&scaling, scale, scale, scale);
  XK::xk_M34_MulInPlace(&diceRoot->local, scaling);
  // Beside the battle: halfway between its two countries, the attacker's dice on the side the
  // camera sees on its left. Without a battle, where the view meets the table (a camera looking
  // level keeps the root under the camera).
  const CGame_DecisionAttack* attack = GetGame() ? GetGame()->GetCurrentAttack() : nullptr;
  const CGFX_CountryRecord* from = attack ? GetCountryRecord(attack->GetFrom()) : nullptr;
  const CGFX_CountryRecord* to = attack ? GetCountryRecord(attack->GetTo()) : nullptr;
  if (from && to) {
    diceRoot->local.t = {0.5f * (from->centre.x + to->centre.x), 0.0f, 0.5f * (from->centre.z + to->centre.z)};
    return;
  }
  // Solves height + t * m[2][1] = 0: from height 10 with m[2][1] at -0.5, t is 20.
  const float t = c.m[2][1] != 0.0f ? -c.t.y / c.m[2][1] : 0.0f;
  diceRoot->local.t = {c.t.x + t * c.m[2][0], 0.0f, c.t.z + t * c.m[2][2]};
}

void CGFX_Board_PC::StartDiceAnimation()
{
  // A throw may start while the last sequence is at a non-zero step, so its compared dice are sent
  // off first.
  if (diceSequence.step != 0 && dice)
    dice->SlideOffCompared();
  // Must precede the check below, since the first call creates diceRoot.
  PlaceDiceRoot();
  const CGame_DecisionAttack* attack = GetGame() ? GetGame()->GetCurrentAttack() : nullptr;
  if (!attack || !dice || !diceRoot)
    return;
  diceSequence.Start();
  dice->ThrowAttacker(diceRoot, attack);
}

bool CGFX_Board_PC::UpdateDiceAnimation()
{
  if (!dice || !diceRoot)
    return false;
  CBoardDiceActions actions(*dice, diceRoot, diceTrailRoot, GetGame());
  return diceSequence.Update(Clock()->FrameSeconds(), actions);
}

void CGFX_Board_PC::EndFrame()
{
  CGFX_Board::EndFrame();
  if (dice)
    dice->HideAll();
}

void CGFX_Board_PC::DrawDiceAboveLabels()
{
  if (diceRoot && diceRoot->firstChild)
    XK::xk_Draw2D_ModelInView(diceRoot, GetViewport());
}
