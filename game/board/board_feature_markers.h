#pragma once
// CBoardFeatureMarkers: the board view's set of map features — the missile base, the dam with
// its two halves, the temple with its three shrines — and the volcano's and crypt's effects. The
// board view creates it when it loads a map, runs Update every frame and Rebuild after the board
// changes hands; the rules fire the missile in a battle; the computer player's think thread asks
// how long a launch still runs.
//
// Features whose lump the map lacks are absent (null) and every operation skips them; halves and
// shrines are looked up only when their parent feature exists.
//
// Threads: main thread, except GetMissileWaitSeconds (any thread: it reads a copy of the wait
// that the main thread stores after every change, never the missile).

#include <atomic>
#include <memory>
#include <vector>

#include "game/board/map_feature.h"

class CGame;
class CGFX;
class CGFX_Board;

namespace XK {
class Lump;
}

class CBoardFeatureMarkers {
public:
  CBoardFeatureMarkers() = default;
  ~CBoardFeatureMarkers() { Clear(); }
  CBoardFeatureMarkers(const CBoardFeatureMarkers&) = delete;
  CBoardFeatureMarkers& operator=(const CBoardFeatureMarkers&) = delete;

  // Builds the features from the lumps under the centre connection lump (connections[1]); the
  // copies at 0 and 2 are not used. `colours` (optional) replaces the graphics root's faction
  // colours, for boards without one.
  void Create(CGFX* graphics, CGFX_Board* boardView, XK::Lump* const connections[3],
              const FeatureColourLookup& colours = {});
  // Per frame: the missile's target and refresh, then the dam's and the temple's with their parts.
  void Update(CGame* game);
  // Gives every feature a player holds to that player, at once (no player takes one away).
  void Rebuild();
  // Sets the missile's fire request; nothing without a missile.
  void FireMissile();
  // The barracks gave the player's attack its extra die: the call effect hung on each of the
  // player's barracks models (and their wrap copies) shows for kFeatureEffectSeconds.
  void PlayBarracksEffect(int player);
  // Seconds the missile launch still runs, 0 without a missile. Any thread.
  float GetMissileWaitSeconds() const;
  void RestartVolcanoActivation();
  void RestartVolcanoDuff();
  void RestartDamActivation();
  // Deletes every feature and the effects the set loaded.
  void Clear();

  CMissile* GetMissile() const { return m_missile.get(); }
  CDam* GetDam() const { return m_dam.get(); }
  CMapFeaturePart* GetDamHalf(int half) const { return half == 0 ? m_damFirst.get() : m_damSecond.get(); }
  CTemple* GetTemple() const { return m_temple.get(); }
  XK::Lump* GetVolcano() const { return m_volcano; }
  XK::Lump* GetVolcanoActivation() const { return m_volcanoActivated; }
  XK::Lump* GetVolcanoDuff() const { return m_volcanoDuff; }

private:
  template <class T>
  std::unique_ptr<T> MakeFeature(const char* name, const FeatureColourLookup& colours);

  CGFX* m_gfx = nullptr;
  CGFX_Board* m_boardView = nullptr;
  XK::Lump* m_connections = nullptr;
  std::unique_ptr<CMissile> m_missile;
  // The missile's wait as of its last refresh: what other threads read, so none of them ever
  // touches the missile itself (the main thread may delete it meanwhile).
  std::atomic<float> m_missileWait{0.0f};
  std::unique_ptr<CTemple> m_temple;
  std::unique_ptr<CMapFeaturePart> m_shrines[3];
  std::unique_ptr<CDam> m_dam;
  std::unique_ptr<CMapFeaturePart> m_damFirst;
  std::unique_ptr<CMapFeaturePart> m_damSecond;
  XK::Lump* m_volcano = nullptr;  // the map's lump; the set holds only the effects under it
  XK::Lump* m_volcanoActivated = nullptr;
  XK::Lump* m_volcanoDuff = nullptr;
  float m_volcanoActivatedLeft = 0.0f;
  float m_volcanoDuffLeft = 0.0f;
  XK::Lump* m_cryptActivated = nullptr;
  XK::Lump* m_cryptTerritory = nullptr;
  // The barracks calls shown (lumps of the map's feature models) and how long they still show.
  std::vector<XK::Lump*> m_barracksCalls;
  float m_barracksCallLeft = 0.0f;
};
