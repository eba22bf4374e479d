// The dam and the temple: tinted sites with an activation effect (and the temple's ignition).
#include "game/board/map_feature.h"

#include "engine/scene/lump.h"
#include "game/board/gfx_board_local.h"

namespace {

constexpr uint32_t kSitesTempleEffectFlags = 0x40000;

} // namespace

CDam::~CDam() { BoardReleaseLump(&m_activation); }

void CDam::Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature)
{
  CMapFeature::Attach(boardView, parent, feature);
  // Hangs under the dam's own lump, so ApplyColour's walk over that subtree reaches the effect
  // too. The null check keeps a second Attach from loading it again.
  if (m_lump && !m_activation)
    m_activation = xk_MapFeature_LoadEffect("\\effects\\dam_activated", m_lump, 0);
}

void CDam::Refresh()
{
  Update();
  // Runs whether or not a transition does, since Update returns early when idle.
  xk_MapFeature_StepEffect(m_activation, &m_activationLeft, FrameSeconds());
}

void CDam::RestartActivation()
{
  xk_MapFeature_RestartEffect(m_activation);
  // Sets the full time rather than adding to it, so a restart halfway through gives 4 s again, not
  // 6.
  m_activationLeft = kFeatureEffectSeconds;
}

CTemple::~CTemple()
{
  BoardReleaseLump(&m_activation);
  BoardReleaseLump(&m_ignition);
}

void CTemple::Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature)
{
  CMapFeature::Attach(boardView, parent, feature);
  // Both effect pointers stay null here, which the restart, step and hide code accepts.
  if (!m_lump)
    return;
  if (!m_activation)
    m_activation = xk_MapFeature_LoadEffect("\\effects\\temple_activated", m_lump, kSitesTempleEffectFlags);
  if (!m_ignition)
    m_ignition = xk_MapFeature_LoadEffect("\\effects\\temple_ignited", m_lump, kSitesTempleEffectFlags);
  // The shrines and effects under the temple draw; the temple's own marker geometry does not.
  m_lump->SetFlags(XK::XK_LUMP_FLAG_NOT_CAPTURED);
}

void CTemple::Refresh()
{
  Update();
  xk_MapFeature_StepEffect(m_activation, &m_activationLeft, FrameSeconds());
}

void CTemple::RestartActivation()
{
  xk_MapFeature_RestartEffect(m_activation);
  m_activationLeft = kFeatureEffectSeconds;
}

// Puts the old owner's fire out as soon as ownership changes; it stays out through the transition.
void CTemple::OnOwnerSet()
{
  if (m_ignition)
    m_ignition->Hide();
}

// EndTransition skips this for owner -1, so a neutral temple stays unlit. No countdown is set, so
// the fire burns until OnOwnerSet hides it.
void CTemple::OnTransitionEnd() { xk_MapFeature_RestartEffect(m_ignition); }
