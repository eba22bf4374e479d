/*
 * Keeps the map's special features and their effects in step with the rules. Create looks up the
 * named lumps and wraps those it finds, Rebuild hands features to the players who hold them, and
 * Update aims, refreshes and times everything each frame. Timed effects share one pattern: a
 * restart sets a countdown in seconds and Update runs it down. The features point into the map's
 * lumps, so Clear has to run before a new map's lumps are taken up.
 */
#include "game/board/board_feature_markers.h"

#include "engine/scene/lump.h"
#include "game/board/board_asset_names.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

namespace {

// Countries of the player for which `has` holds.
template <class Has>
int MarkersCountHeld(const CBoard& board, int player, Has has)
{
  int count = 0;
  for (int c = 0; c < board.GetNumContinents(); ++c) {
    const CContinent& continent = board.GetContinent(c);
    for (int j = 0; j < continent.GetNumCountries(); ++j) {
      const CCountry& country = continent.GetCountry(j);
      if (country.GetOwner() == player && has(country))
        ++count;
    }
  }
  return count;
}

} // namespace

template <class T>
std::unique_ptr<T> CBoardFeatureMarkers::MakeFeature(const char* name, const FeatureColourLookup& colours)
{
  // A missing connection lump or name yields null, which is why the other methods test each
  // feature before using it.
  XK::Lump* lump = m_connections ? XK::Lump_FindByName(m_connections, name) : nullptr;
  if (!lump)
    return nullptr;
  auto feature = std::make_unique<T>();
  if (colours)
    feature->SetColourLookup(colours);
  feature->Attach(m_boardView, m_connections, lump);
  return feature;
}

void CBoardFeatureMarkers::Create(CGFX* graphics, CGFX_Board* boardView, XK::Lump* const connections[3],
                                  const FeatureColourLookup& colours)
{
  // Create can run again for another map, so the old features and loaded effects go before any
  // pointer is replaced.
  Clear();
  m_gfx = graphics;
  m_boardView = boardView;
  m_connections = connections ? connections[1] : nullptr;
  m_missile = MakeFeature<CMissile>("MISSILE", colours);
  m_dam = MakeFeature<CDam>("DAM", colours);
  if (m_dam) {
    m_damFirst = MakeFeature<CMapFeaturePart>("DAM1", colours);
    m_damSecond = MakeFeature<CMapFeaturePart>("DAM2", colours);
  }
  m_temple = MakeFeature<CTemple>("TEMPLE", colours);
  if (m_temple) {
    const char* names[3] = {"TEMPLE_earth", "TEMPLE_fire", "TEMPLE_water"};
    // The order earth, fire, water must match the array in Rebuild, which pairs shrines with
    // holders by index.
    for (int i = 0; i < 3; ++i)
      m_shrines[i] = MakeFeature<CMapFeaturePart>(names[i], colours);
  }
  m_volcano = m_connections ? XK::Lump_FindByName(m_connections, "VOLCANO") : nullptr;
  if (m_volcano) {
    m_volcanoActivated = xk_MapFeature_LoadEffect("\\effects\\volcano_activated", m_volcano, 0);
    m_volcanoDuff = xk_MapFeature_LoadEffect("\\effects\\volcano_duff", m_volcano, 0);
  }
  // Kept for the crypt's presentation; nothing here shows them.
  m_cryptActivated = xk_MapFeature_LoadEffect("\\effects\\crypt_activated", nullptr, 0);
  m_cryptTerritory = xk_MapFeature_LoadEffect("\\effects\\crypt_territory", nullptr, 0);
  // Publishes a first value, so other threads need not wait for the first Update.
  m_missileWait.store(m_missile ? m_missile->GetWaitSeconds() : 0.0f);
}

void CBoardFeatureMarkers::Clear()
{
  // Zeroed before the missile is deleted, so a thread asking from here on reads no wait instead of
  // a stale one.
  m_missileWait.store(0.0f);
  m_missile.reset();
  m_temple.reset();
  for (auto& shrine : m_shrines)
    shrine.reset();
  m_dam.reset();
  m_damFirst.reset();
  m_damSecond.reset();
  // Only effects this set loaded are released; the volcano lump belongs to the map and is merely
  // forgotten below.
  for (XK::Lump** effect : {&m_cryptActivated, &m_cryptTerritory, &m_volcanoActivated, &m_volcanoDuff})
    BoardReleaseLump(effect);
  m_volcano = nullptr;
  m_connections = nullptr;
  // The calls belong to the map's feature models.
  m_barracksCalls.clear();
  m_barracksCallLeft = 0.0f;
}

void CBoardFeatureMarkers::FireMissile()
{
  if (m_missile)
    m_missile->RequestFire();
}

void CBoardFeatureMarkers::PlayBarracksEffect(int player)
{
  // The previous calls are hidden before any early return, so a negative player simply ends the
  // effect.
  for (XK::Lump* call : m_barracksCalls)
    call->Hide();
  m_barracksCalls.clear();
  m_barracksCallLeft = 0.0f;
  const CBoard* board = m_boardView ? m_boardView->GetRulesBoard() : nullptr;
  if (!board || player < 0)
    return;
  // Remembers each call it starts, because Update and the next play must hide exactly these lumps.
  // The list doesn't own them.
  const auto showCall = [this](XK::Lump* scene) {
    if (XK::Lump* call = XK::Lump_FindByName(scene, kBoardBarracksCallName)) {
      xk_MapFeature_RestartEffect(call);
      m_barracksCalls.push_back(call);
    }
  };
  for (int c = 0; c < board->GetNumContinents(); ++c) {
    const CContinent& continent = board->GetContinent(c);
    for (int k = 0; k < continent.GetNumCountries(); ++k) {
      const CCountry& country = continent.GetCountry(k);
      CGFX_CountryRecord* record = m_boardView->GetCountryRecord(CCountryRef{c, k});
      if (!country.HasBarracks() || country.GetOwner() != player || !record || !record->lump)
        continue;
      const bool wrap = m_boardView->wrapAround;
      // On a wrapping board the country is drawn up to three times, so the call must start on each
      // copy; otherwise both side entries are null.
      for (XK::Lump* target : {wrap ? BoardFindChild(record->lump, kLeftCopyName) : nullptr, record->lump,
                               wrap ? BoardFindChild(record->lump, kRightCopyName) : nullptr})
        BoardForEachFeatureScene(target, showCall);
    }
  }
  // The countdown starts only if a call was found; left at zero, Update skips the hiding step.
  if (!m_barracksCalls.empty())
    m_barracksCallLeft = kFeatureEffectSeconds;
}

float CBoardFeatureMarkers::GetMissileWaitSeconds() const { return m_missileWait.load(); }

void CBoardFeatureMarkers::RestartVolcanoActivation()
{
  xk_MapFeature_RestartEffect(m_volcanoActivated);
  // Restarting during a run sets the full time again instead of adding to what is left.
  m_volcanoActivatedLeft = kFeatureEffectSeconds;
}

void CBoardFeatureMarkers::RestartVolcanoDuff()
{
  xk_MapFeature_RestartEffect(m_volcanoDuff);
  m_volcanoDuffLeft = kFeatureEffectSeconds;
}

void CBoardFeatureMarkers::RestartDamActivation()
{
  if (m_dam)
    m_dam->RestartActivation();
}

void CBoardFeatureMarkers::Rebuild()
{
  CBoard* board = m_boardView ? m_boardView->GetRulesBoard() : nullptr;
  CGame* game = m_boardView ? m_boardView->GetGame() : nullptr;
  if (!board || !game)
    return;
  // Rebuild only grants. A feature whose holder no longer qualifies keeps its owner until other
  // code clears it, as AnnounceFeatureCapture does by setting -1.
  auto give = [](CMapFeature* feature, int player) {
    feature->SetOwner(player, true);
    feature->StartTransition();
  };
  for (const CInGamePlayer* player : game->GetPlayers()) {
    const int p = player->GetIndex();
    if (m_missile && board->CountPlayerBarracks(p) > 2)
      give(m_missile.get(), p);
    // The whole dam needs two dam countries, while each half below follows its own country. A
    // player with just the first dam gets that half alone.
    if (m_dam && MarkersCountHeld(*board, p, [](const CCountry& c) { return c.HasFirstDam() || c.HasSecondDam(); }) > 1)
      give(m_dam.get(), p);
    if (m_damFirst && board->PlayerHoldsFirstDam(p))
      give(m_damFirst.get(), p);
    if (m_damSecond && board->PlayerHoldsSecondDam(p))
      give(m_damSecond.get(), p);
    // The temple keeps its lit fire while its holder stays: it is set only on a change.
    if (m_temple && m_temple->GetOwner() != p && MarkersCountHeld(*board, p, [](const CCountry& c) { return c.HasTemple(); }) > 2)
      give(m_temple.get(), p);
    const bool shrines[3] = {board->PlayerHoldsEarthTemple(p), board->PlayerHoldsFireTemple(p),
                             board->PlayerHoldsWaterTemple(p)};
    for (int i = 0; i < 3; ++i) {
      if (m_shrines[i] && shrines[i])
        give(m_shrines[i].get(), p);
    }
  }
}

void CBoardFeatureMarkers::Update(CGame* game)
{
  if (m_missile) {
    // The view's aim lump is the default; a battle that involves the missile replaces it below.
    XK::Lump* target = m_boardView ? m_boardView->GetMissileAimLump() : nullptr;
    const CGame_DecisionAttack* attack = game ? game->GetCurrentAttack() : nullptr;
    CBoard* board = m_boardView ? m_boardView->GetRulesBoard() : nullptr;
    // Both ends are checked to be on the board before their countries are looked up by reference.
    if (attack && board && board->IsOnBoard(attack->GetFrom()) && board->IsOnBoard(attack->GetTo())) {
      const CCountry& defender = board->GetCountryByRef(attack->GetTo());
      const int attackerOwner = board->GetCountryByRef(attack->GetFrom()).GetOwner();
      // Either side's missile counts, attacker's or defender's, and needs at least three barracks.
      // The owner tests keep an unowned country, -1, from being counted as a player.
      const bool holds = (attackerOwner >= 0 && board->CountPlayerBarracks(attackerOwner) > 2) ||
                         (defender.GetOwner() >= 0 && board->CountPlayerBarracks(defender.GetOwner()) > 2);
      CGFX_CountryRecord* record = m_boardView->GetCountryRecord(attack->GetTo());
      if (holds && defender.IsTargetZone() && record && record->lump)
        target = record->lump;
    }
    // The target is set before the refresh, so the missile works with this frame's aim. The wait
    // is stored after it, so other threads see the refreshed value.
    m_missile->SetTarget(target);
    m_missile->Refresh();
    m_missileWait.store(m_missile->GetWaitSeconds());
  }
  // Without a board view no time passes, and the countdowns stand still.
  const float seconds = m_boardView ? m_boardView->Clock()->FrameSeconds() : 0.0f;
  xk_MapFeature_StepEffect(m_volcanoActivated, &m_volcanoActivatedLeft, seconds);
  xk_MapFeature_StepEffect(m_volcanoDuff, &m_volcanoDuffLeft, seconds);
  // The first test makes the hiding happen once: with 0.01 left and a 0.016 frame the countdown
  // drops to -0.006, the calls are hidden, and later frames skip this.
  if (m_barracksCallLeft > 0.0f && (m_barracksCallLeft -= seconds) <= 0.0f) {
    for (XK::Lump* call : m_barracksCalls)
      call->Hide();
    m_barracksCalls.clear();
  }
  if (m_dam) {
    m_dam->Refresh();
    for (CMapFeaturePart* half : {m_damFirst.get(), m_damSecond.get()}) {
      if (half)
        half->Refresh();
    }
  }
  if (m_temple) {
    m_temple->Refresh();
    for (auto& shrine : m_shrines) {
      if (shrine)
        shrine->Refresh();
    }
  }
}
