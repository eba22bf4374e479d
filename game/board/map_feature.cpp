// The feature base: owners, the colour transition that tints the site's lump, and the effect
// helpers every feature kind uses.
#include "game/board/map_feature.h"

#include "engine/foundation/log/log.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/scene_file.h"
#include "game/sound/game_sound.h"
#include "game/state/application.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

namespace {

// Marks on m_elapsed, in seconds; Update relies on their rising order. The blend runs from 1.5 to
// 2.5, exactly one second, so elapsed time minus its start serves directly as the 0 to 1 blend
// weight.
constexpr float kFeatureFlashStart = 1.0f;
constexpr float kFeatureBlendStart = 1.5f;
constexpr float kFeatureSettled = 2.5f;

} // namespace

void xk_MapFeature_RestartEffect(XK::Lump* effect)
{
  if (!effect)
    return;
  for (XK::Lump* lump = effect; lump; lump = XK::Lump_NextInTree(lump, effect))
    lump->Show();
  XK::Lump_RestartEmitters(effect);
}

void xk_MapFeature_StepEffect(XK::Lump* effect, float* secondsLeft, float seconds)
{
  // A spent timer returns here, so Hide runs once per restart, not every frame: 4.0 s in steps of
  // 0.5 s hides the effect on the eighth call.
  if (*secondsLeft <= 0.0f)
    return;
  *secondsLeft -= seconds;
  if (*secondsLeft <= 0.0f && effect)
    effect->Hide();
}

XK::Lump* xk_MapFeature_LoadEffect(const char* scene, XK::Lump* parent, uint32_t flags)
{
  XK::Lump* effect = XK::Lump_Load(scene);
  if (!effect) {
    xk_Log_Printf("BOARD: [%s] the feature effect could not be loaded\n", scene);
    return nullptr;
  }
  // Flags go on the whole subtree, but Hide below acts on the root alone;
  // xk_MapFeature_RestartEffect brings it back. Without a parent the effect is returned
  // unattached.
  XK::Lump_SetFlagsOnTree(effect, XK::XK_LUMP_FLAG_NO_PICK | flags);
  if (parent)
    XK::Lump_AttachToParent(effect, parent);
  effect->Hide();
  return effect;
}

CMapFeature::CMapFeature() : m_colour(new XK::FloatColour(kNeutralColour)) {}

CMapFeature::~CMapFeature()
{
  // The lumps tinted by the colour keep their references; the map scene releases them.
  m_colour->Release();
}

void CMapFeature::Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature)
{
  m_boardView = boardView;
  m_board = boardView ? boardView->GetRulesBoard() : nullptr;
  m_parent = parent;
  // A null feature keeps the lump from an earlier Attach.
  if (feature)
    m_lump = feature;
  // Installed only when no lookup is set, so one given through SetColourLookup before Attach wins.
  if (!m_colours && boardView) {
    m_colours = [this, boardView](int player, XK::FloatColour* colour) {
      const CFactionColour* faction = boardView->gfx ? boardView->gfx->GetFactionColour(FactionOf(player)) : nullptr;
      if (!faction)
        return false;
      colour->Assign(XK::FloatColour(faction->red, faction->green, faction->blue, faction->alpha));
      return true;
    };
  }
}

int CMapFeature::FactionOf(int player) const
{
  CGame* game = m_boardView && m_boardView->app ? m_boardView->app->GetCurrentGame() : nullptr;
  const CInGamePlayer* entry = game && player >= 0 ? game->GetPlayerByIndex(player) : nullptr;
  // Falls back to the player index itself, negative values included, when there is no game, entry
  // or session player.
  return entry && entry->GetSessionPlayer() ? entry->GetSessionPlayer()->faction : player;
}

// Fills *colour on every path, so SetOwner can ignore the result; false only reports that neutral
// stood in for a missing colour.
bool CMapFeature::ColourOf(int player, XK::FloatColour* colour) const
{
  if (player == -1) {
    colour->Assign(m_neutral);
    return true;
  }
  XK::FloatColour found;
  if (!m_colours || !m_colours(player, &found)) {
    xk_Log_Printf("BOARD: [feature] player %d has no faction colour; the feature stays neutral\n", player);
    colour->Assign(m_neutral);
    return false;
  }
  colour->Assign(found);
  return true;
}

void CMapFeature::SetOwner(int owner, bool immediate)
{
  // Must be saved before m_owner is overwritten, as m_from is looked up from it. Setting the same
  // owner twice therefore fades between equal colours.
  m_previousOwner = m_owner;
  m_owner = owner;
  ColourOf(m_previousOwner, &m_from);
  ColourOf(owner, &m_to);
  m_owned = owner >= 0;
  m_done = false;
  // Starting at 3.0 is already past the 2.5 settling mark, so the first running Update ends the
  // transition at once.
  m_elapsed = immediate ? kDuration : 0.0f;
  OnOwnerSet();
}

float CMapFeature::FrameSeconds() const
{
  return (m_boardView ? m_boardView->Clock() : CCameraClock::Engine())->FrameSeconds();
}

XK::CSound* CMapFeature::Sound() const
{
  return m_boardView && m_boardView->app ? m_boardView->app->GetSound() : nullptr;
}

void CMapFeature::ApplyColour()
{
  // Every lump gets the same m_colour object, not a copy. Without a lump the loop does nothing.
  for (XK::Lump* lump = m_lump; lump; lump = XK::Lump_NextInTree(lump, m_lump))
    XK::Lump_SetMaterial(lump, m_colour);
}

void CMapFeature::EndTransition()
{
  // The state and tint are settled before the hook runs, so OnTransitionEnd sees a finished
  // transition.
  m_running = false;
  m_done = true;
  m_colour->Assign(m_to);
  ApplyColour();
  if (m_owner != -1)
    OnTransitionEnd();
}

void CMapFeature::Update()
{
  if (!m_running)
    return;
  if (!m_done) {
    // Tested before this frame's time is added, so a fresh transition shows the old colour for at
    // least one frame, and a step from 2.4 to 2.6 settles on the next call.
    const float e = m_elapsed;
    if (e >= kFeatureSettled) {
      EndTransition();
      return;
    }
    if (e < kFeatureFlashStart)
      m_colour->Assign(m_from);
    else if (e < kFeatureBlendStart)
      m_colour->Assign(m_to);
    else
      xk_Colour_Lerp(&m_to, &m_from, e - kFeatureBlendStart, m_colour);
    ApplyColour();
  }
  if (kDuration > m_elapsed)
    m_elapsed += FrameSeconds();
  else if (!m_done)
    EndTransition();
}
