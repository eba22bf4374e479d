#pragma once
// Map features: the animated presentation of the board's special sites. A feature holds the lump
// the map scene has for its site, tints that lump's subtree in the controlling player's colour
// with a flash-and-fade transition, and plays the site's effects. CMapFeature is the base;
// CMissile, CDam and CTemple add their effects; CMapFeaturePart is a plain tinted part (the dam
// halves and the temple shrines). The board's feature set (CBoardFeatureMarkers) creates them
// at the map load, gives them their owners and refreshes them every frame.
//
// Ownership: the site's lump belongs to the map scene (it is a child of the board's connection
// lump and goes with the map); a feature owns only the effect lumps it loads, which it unlinks
// and deletes in its destructor. The tint colour is reference counted: the lumps of the subtree
// hold it as their colour override.
//
// Transition: SetOwner rearms it (done cleared, elapsed 0, or the whole duration when
// immediate) and the feature set starts it by setting `running`. While running, Update shows the
// old colour below 1.0 s, flashes the new one until 1.5 s, blends old into new until 2.5 s and
// then settles on the new colour (OnTransitionEnd runs when there is an owner).
//
// Threads: main thread only, except CMissile::GetWaitSeconds, which the computer player's think
// thread may call at any time (the launch timer is atomic).

#include <atomic>
#include <functional>

#include "engine/foundation/core/colour.h"
#include "engine/maths/types.h"

class CBoard;
class CCameraClock;
class CGFX_Board;

namespace XK {
class CSound;
class Lump;
struct SoundInstance;
}

enum EMapFeatureKind : int {
  MAP_FEATURE_BASE = 0,
  MAP_FEATURE_MISSILE = 1,
  MAP_FEATURE_DAM = 2,
  MAP_FEATURE_TEMPLE = 3,
  MAP_FEATURE_PART = 4,
};

// A player's colour for the features: false (colour untouched) for a player without a faction.
using FeatureColourLookup = std::function<bool(int player, XK::FloatColour* colour)>;

// Shows an effect lump again and restarts its particle emitters: every lump of the subtree is
// made active, so hidden emitters come into view. Null does nothing.
void xk_MapFeature_RestartEffect(XK::Lump* effect);
// How long a feature's effect stays in view after its restart: the effects are models, which do
// not die out by themselves as particles do.
inline constexpr float kFeatureEffectSeconds = 4.0f;
// Counts a shown effect's time down and hides it once *secondsLeft runs out.
void xk_MapFeature_StepEffect(XK::Lump* effect, float* secondsLeft, float seconds);
// Loads an effect scene for a feature: no picks, `flags` on the whole subtree, attached under
// `parent` (when given) and hidden. Null (logged) when the scene is missing.
XK::Lump* xk_MapFeature_LoadEffect(const char* scene, XK::Lump* parent, uint32_t flags);

class CMapFeature {
public:
  static constexpr uint32_t kNeutralColour = 0xFFC0C0C0u;
  static constexpr float kDuration = 3.0f;

  CMapFeature();
  virtual ~CMapFeature();
  CMapFeature(const CMapFeature&) = delete;
  CMapFeature& operator=(const CMapFeature&) = delete;

  virtual int GetKind() const { return MAP_FEATURE_BASE; }
  // Keeps the board view (and its rules board), the parent lump and, when given, the
  // feature's lump. Player colours come from the board view's graphics root unless a lookup was
  // set with SetColourLookup.
  virtual void Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature);
  // The per-frame entry; the base runs the colour transition.
  virtual void Refresh() { Update(); }
  virtual void OnTransitionEnd() {}
  virtual void OnOwnerSet() {}
  // Starts a transition from the present owner's colour to the new owner's (-1: neutral).
  virtual void SetOwner(int owner, bool immediate);
  // The colour transition; nothing unless running.
  virtual void Update();

  void StartTransition() { m_running = true; }
  bool IsRunning() const { return m_running; }
  bool IsDone() const { return m_done; }
  bool IsOwned() const { return m_owned; }
  int GetOwner() const { return m_owner; }
  int GetPreviousOwner() const { return m_previousOwner; }
  const XK::FloatColour& GetColour() const { return *m_colour; }
  XK::Lump* GetLump() const { return m_lump; }
  void SetColourLookup(FeatureColourLookup lookup) { m_colours = std::move(lookup); }

protected:
  // Seconds of the frame that just ran (the board's clock).
  float FrameSeconds() const;
  XK::CSound* Sound() const;
  void EndTransition();
  void ApplyColour();
  bool ColourOf(int player, XK::FloatColour* colour) const;
  // The faction identifier that colours a player (its index when the game does not say).
  int FactionOf(int player) const;

  CGFX_Board* m_boardView = nullptr;
  CBoard* m_board = nullptr;
  XK::Lump* m_parent = nullptr;
  XK::Lump* m_lump = nullptr;

private:
  int m_owner = -1;
  int m_previousOwner = -1;
  bool m_running = false;
  bool m_done = true;
  bool m_owned = false;
  XK::FloatColour* m_colour;  // one reference held here, one per lump it tints
  XK::FloatColour m_neutral{kNeutralColour};
  XK::FloatColour m_from{kNeutralColour};
  XK::FloatColour m_to{kNeutralColour};
  float m_elapsed = 0.0f;
  FeatureColourLookup m_colours;
};

// A dam half or a temple shrine: tinted only.
class CMapFeaturePart final : public CMapFeature {
public:
  int GetKind() const override { return MAP_FEATURE_PART; }
};

class CMissile final : public CMapFeature {
public:
  static constexpr float kStartHeading = 300.0f;
  static constexpr float kLaunchSeconds = 3.0f;
  static constexpr float kTurnRate = 200.0f;      // degrees per second, far off the target
  static constexpr float kSlowingAngle = 25.0f;   // below it the rate falls with the angle
  static constexpr float kIdleTurnRate = 10.0f;   // degrees per second without a target

  CMissile() = default;
  ~CMissile() override;
  int GetKind() const override { return MAP_FEATURE_MISSILE; }
  // Loads the six launch effects (one per player identifier) under the parent, turns the
  // missile to its start heading and hides its range and reticle.
  void Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature) override;
  void Refresh() override;
  void OnTransitionEnd() override;
  void OnOwnerSet() override;

  // A new target (not null, not the present one) replays the turning sound and needs aiming.
  void SetTarget(XK::Lump* target);
  XK::Lump* GetTarget() const { return m_target; }
  // Fires when the launch timer allows; drops the request without an owner.
  void Launch();
  void RequestFire() { m_fireRequested = true; }
  bool IsFireRequested() const { return m_fireRequested; }
  bool IsAimed() const { return m_aimed; }
  float GetHeading() const { return m_heading; }
  float GetTurnStep() const { return m_turnStep; }
  float GetLaunchTimer() const { return m_launchTimer.load(std::memory_order_relaxed); }
  // Seconds the launch still runs: 3 - launch timer, at least 0. Any thread.
  float GetWaitSeconds() const;
  XK::Lump* GetLaunchEffect(int player) const;

  // One frame's turn towards the target: the step in degrees for a missile at `missile` with
  // heading `heading` aiming at `target`, over `seconds`; *aimed set when it arrives.
  static float TurnStep(const XK::xkV3& missile, const XK::xkV3& target, float heading, float seconds, bool* aimed);

private:
  void ShowRange(bool show);
  void SetHideLump(bool show);
  void PlayMoveSound();
  void SetLaunchTimer(float seconds) { m_launchTimer.store(seconds, std::memory_order_relaxed); }

  XK::Lump* m_launchEffects[6] = {};
  XK::Lump* m_target = nullptr;
  float m_heading = 0.0f;
  float m_turnStep = 0.0f;
  std::atomic<float> m_launchTimer{0.0f};
  bool m_fireRequested = false;
  bool m_aimed = false;
  XK::SoundInstance* m_moveSound = nullptr;  // the turning sound while it plays
};

class CDam final : public CMapFeature {
public:
  CDam() = default;
  ~CDam() override;
  int GetKind() const override { return MAP_FEATURE_DAM; }
  // The activation effect is loaded under the dam lump, hidden; none without the lump.
  void Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature) override;
  void Refresh() override;
  void RestartActivation();
  XK::Lump* GetActivationEffect() const { return m_activation; }

private:
  XK::Lump* m_activation = nullptr;
  float m_activationLeft = 0.0f;
};

class CTemple final : public CMapFeature {
public:
  CTemple() = default;
  ~CTemple() override;
  int GetKind() const override { return MAP_FEATURE_TEMPLE; }
  // Loads the activation and ignition effects under the temple lump, hidden; the temple's own
  // geometry stops drawing (its children still draw).
  void Attach(CGFX_Board* boardView, XK::Lump* parent, XK::Lump* feature) override;
  void Refresh() override;
  void OnTransitionEnd() override;
  void OnOwnerSet() override;
  void RestartActivation();
  XK::Lump* GetActivationEffect() const { return m_activation; }
  // The fire burns while the temple is held: it is not timed.
  XK::Lump* GetIgnitionEffect() const { return m_ignition; }

private:
  XK::Lump* m_activation = nullptr;
  XK::Lump* m_ignition = nullptr;
  float m_activationLeft = 0.0f;
};
