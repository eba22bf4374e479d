// The territory spreads drawn by the PC board: a new owner's colour running over a conquered
// country from the side it was attacked from, water over the flood plains after a dam burst and
// lava over the lava plains after an eruption. Each is a material animation: the country's
// materials carry "invadeAmount", "attackerPos", "shortDist", "longDist", "originalColour" and
// "attackersColour", written here every drawn frame.

#include "game/board/gfx_board_pc.h"

#include <algorithm>
#include <cmath>

#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/application.h"
#include "game/board/board_feature_markers.h"
#include "game/board/camera_clock.h"
#include "game/board/dice_results.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// The conquest sound chosen last, one value for the program.
int g_lastConquestChoice = 1;

constexpr float kConquestSeconds = 2.0f;
constexpr float kCaptureConquestSeconds = 4.0f;
// In the capture sequence the spread's own timer stands still until specialZoomTimer has passed
// this many seconds.
constexpr float kCaptureSoundDelay = 1.2f;
constexpr float kTerritorySpreadSeconds = 15.0f;
constexpr float kFizzleSeconds = 0.5f;
constexpr int kEffectConquest = 42;
constexpr int kEffectConquestFeature = 43;
constexpr int kEffectEruption = 46;
constexpr int kEffectFizzle = 47;
constexpr int kEffectFlood = 48;

// The values written to one material for one frame. Position is on the ground plane, so there is
// no y.
struct SpreadLook {
  float amount = 0.0f;
  float x = 0.0f, z = 0.0f;
  float shortDistance = 0.0f, longDistance = 1.0f;
  XK::FloatColour original;
  XK::FloatColour attacker;
};

// Positions and colours go out as four floats. A null material is skipped, so callers can pass the
// left, middle and right materials without testing them.
void WriteSpread(XK::Material* material, const SpreadLook& look)
{
  if (!material)
    return;
  const float position[4] = {look.x, 0.0f, look.z, 0.0f};
  const float original[4] = {look.original.red, look.original.green, look.original.blue, look.original.alpha};
  const float attacker[4] = {look.attacker.red, look.attacker.green, look.attacker.blue, look.attacker.alpha};
  BoardWriteConstant(material, "invadeAmount", &look.amount, 1);
  BoardWriteConstant(material, "attackerPos", position, 4);
  BoardWriteConstant(material, "shortDist", &look.shortDistance, 1);
  BoardWriteConstant(material, "longDist", &look.longDistance, 1);
  BoardWriteConstant(material, "originalColour", original, 4);
  BoardWriteConstant(material, "attackersColour", attacker, 4);
}

// One feature is enough to give the conquest kEffectConquestFeature in place of the plain effect.
bool HasAnyFeature(const CCountry& country)
{
  return country.HasBarracks() || country.IsCity() || country.HasTemple() || country.HasOreMine() ||
         country.HasCrypt() || country.HasMineralMine() || country.IsCapital() || country.HasRefinery() ||
         country.HasFirstDam() || country.HasSecondDam();
}

} // namespace

// Measures from the attack point to the farthest corner of the box on the ground plane and adds a
// quarter. For a box from 0 to 4 in x and 0 to 3 in z, seen from the origin, the corner is 5 away
// and the result is 6.25. A corner 17 away would give 21.25, which is over 20 and falls back to 1.
float xk_Board_SpreadLongDistance(float x, float z, const XK::xkBox& box)
{
  float farthest = 0.0f;
  for (const float cx : {box.min.x, box.max.x}) {
    for (const float cz : {box.min.z, box.max.z})
      farthest = std::max(farthest, std::hypot(cx - x, cz - z));
  }
  const float distance = 1.25f * farthest;
  return distance > 20.0f || distance < 0.0f ? 1.0f : distance;
}

// A network game never counts as paused here, so its spreads keep running while the application is
// in the paused state.
bool CGFX_Board::IsPausedOffline() const
{
  const CGame* game = CurrentGame();
  return app && app->GetAppState() == kAppPaused && !(game && game->IsNetworkGame());
}

// Runs once per drawn frame while the record's colourLocked is set: it ends the spread or advances
// its timer, then writes the look to the country's material and its two copies.
void CGFX_Board_PC::UpdateConquestSpread(int continent, int country, CGFX_CountryRecord& record)
{
  if (IsPausedOffline() || !record.lump)
    return;
  const bool captureZoom = specialZoomSequence == kZoomCapture;
  const float duration = captureZoom ? kCaptureConquestSeconds : kConquestSeconds;
  const int turn = GetCurrentTurnState();
  const bool trading = turn >= TURNSTATE_TRADE && turn <= TURNSTATE_TRADE_CLASSIC_FINISH;
  // A capture is not ended here while its zoom lasts; the amount just stays at 1 once four seconds
  // are over. When the zoom has gone, a timer past two seconds ends the spread on the next call.
  // Entering a trade state ends an ordinary spread early. The timer goes back to 0 because the
  // hold test and the next conquest rely on it.
  if ((record.spreadTimer > kConquestSeconds || trading) && !captureZoom) {
    record.colourLocked = false;
    record.ownerFade = false;
    record.soundPlayed = false;
    record.spreadTimer = 0.0f;
    return;
  }
  // A hold can only delay the start. Once the timer has left 0, spreadHold no longer matters.
  const bool held = spreadHold && record.spreadTimer == 0.0f;
  if (!held) {
    if (captureZoom) {
      // The capture sequence has sounds of its own.
      record.soundPlayed = true;
      record.ownerFade = true;
    }
    // The timer is still 0 on the first pass and is advanced below, so the sound comes on a later
    // pass. soundPlayed keeps it to one time per conquest.
    if (std::min(record.spreadTimer / kConquestSeconds, 1.0f) > 0.0f && !record.soundPlayed) {
      record.soundPlayed = true;
      record.ownerFade = true;
      const CInGamePlayer* player = CurrentPlayer();
      const CCountry* rules = GetCountry(continent, country);
      // The extra effect is for a local human who is the conqueror; the conquest sound after it
      // plays whoever took the country.
      if (player && player->IsLocalHuman() && player->GetIndex() == record.newOwner) {
        const bool special = (rules && HasAnyFeature(*rules)) || IsContinentOwnedBy(continent, record.newOwner);
        PlayEffect(special ? kEffectConquestFeature : kEffectConquest);
      }
      PlayEffect(xk_Board_NextConquestSound(&g_lastConquestChoice));
    }
    if (!captureZoom || specialZoomTimer > kCaptureSoundDelay)
      record.spreadTimer += Clock()->FrameSeconds();
  }

  SpreadLook look;
  // A timer of 1 second gives 0.5 in an ordinary conquest and 0.25 in a capture. A held spread is
  // still written, with amount 0, so the country keeps showing the previous owner's colour.
  look.amount = held ? 0.0f : std::min(record.spreadTimer / duration, 1.0f);
  look.shortDistance = 0.0f;
  GetOwnerColour(record.previousOwner, &look.original);
  GetOwnerColour(record.newOwner, &look.attacker);
  XK::xkBox box{};
  const bool measured = GetCountryBounds(record.lump, &box);
  // Materials and offsets are paired by index: left, middle, right. Changing the order of one
  // means changing the other.
  XK::Material* materials[3] = {record.leftMaterial, record.material, record.rightMaterial};
  const float offsets[3] = {-mapWidth, 0.0f, mapWidth};
  for (int i = 0; i < 3; ++i) {
    // The stored position is in the country's own frame; the copies stand a map width aside.
    look.x = record.attackerX + BoardCountryShift(record) + offsets[i];
    look.z = record.attackerZ;
    // The box moves by the same offset as the attack point, so the distance is measured against
    // the copy being written and not the middle country.
    XK::xkBox copyBox = box;
    copyBox.min.x += offsets[i];
    copyBox.max.x += offsets[i];
    look.longDistance = measured ? xk_Board_SpreadLongDistance(look.x, look.z, copyBox) : 1.0f;
    WriteSpread(materials[i], look);
  }
}

// Conquests run per country and are independent of each other, while flood and eruption have one
// timer each for the whole board.
void CGFX_Board_PC::DrawSpreads()
{
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      if (record.colourLocked)
        UpdateConquestSpread(record.continentIndex, record.countryIndex, record);
    }
  }
  UpdateFloodSpread();
  UpdateEruptionSpread();
}

void CGFX_Board_PC::UpdateFloodSpread()
{
  if (!floodPending)
    return;
  UpdateTerritorySpread(false);
}

void CGFX_Board_PC::UpdateEruptionSpread()
{
  // A pending fizzle goes first and keeps the eruption spread from running. Both use
  // eruptionTimer, so it is zeroed when the fizzle begins and again when it ends; an eruption that
  // follows then starts from 0.
  if (fizzlePending) {
    if (IsPausedOffline())
      return;
    if (!fizzleBegun) {
      fizzleBegun = true;
      if (featureMarkers)
        featureMarkers->RestartVolcanoDuff();
      eruptionTimer = 0.0f;
    }
    if (eruptionTimer > kFizzleSeconds) {
      PlayEffect(kEffectFizzle);
      fizzlePending = false;
      fizzleBegun = false;
      eruptionTimer = 0.0f;
      return;
    }
    eruptionTimer += Clock()->PreviousFrameSeconds();
    return;
  }
  if (eruptionPending)
    UpdateTerritorySpread(true);
}

// Serves flood and eruption with the same steps: finish when the time is up, set up once at the
// start, then write the materials and advance the timer.
void CGFX_Board_PC::UpdateTerritorySpread(bool eruption)
{
  if (IsPausedOffline())
    return;
  // These are references, so the writes below change the members of the chosen spread and leave
  // the other one untouched.
  bool& pending = eruption ? eruptionPending : floodPending;
  bool& started = eruption ? eruptionStarted : floodStarted;
  float& timer = eruption ? eruptionTimer : floodTimer;
  auto inSpread = [eruption](const CGFX_CountryRecord& record) {
    return record.lump && (eruption ? record.isLavaPlain : record.isFloodPlain);
  };
  // Clearing the flag on the tree undoes the switch made at the start. The material links
  // themselves are left in place.
  if (timer >= kTerritorySpreadSeconds) {
    pending = false;
    started = false;
    timer = 0.0f;
    for (CGFX_ContinentRecord& continent : continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        if (inSpread(record))
          XK::Lump_ClearFlagsOnTree(record.lump, XK::XK_LUMP_FLAG_ALT_MATERIAL);
      }
    }
    return;
  }
  if (!started) {
    started = true;
    if (featureMarkers) {
      if (eruption)
        featureMarkers->RestartVolcanoActivation();
      else
        featureMarkers->RestartDamActivation();
    }
    PlayEffect(eruption ? kEffectEruption : kEffectFlood);
    for (CGFX_ContinentRecord& continent : continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        if (!inSpread(record))
          continue;
        // Both arrays run middle, left, right, so that each material is linked to the spread
        // material of the same copy. The arrays used for writing further down run left, middle,
        // right.
        XK::Material* own[3] = {record.material, record.leftMaterial, record.rightMaterial};
        XK::Material* spread[3] = {eruption ? record.eruptMat : record.floodMat,
                                   eruption ? record.leftEruptMat : record.leftFloodMat,
                                   eruption ? record.rightEruptMat : record.rightFloodMat};
        for (int i = 0; i < 3; ++i) {
          if (own[i])
            own[i]->SetLinkedObject(spread[i]);
        }
        // The copies hang under the country lump: the whole tree draws with the linked materials.
        XK::Lump_SetFlagsOnTree(record.lump, XK::XK_LUMP_FLAG_ALT_MATERIAL);
      }
    }
  }

  const char* siteName = eruption ? "volcano" : "dam";
  // The site is looked for among the direct children of the connections first, then anywhere in
  // the map model. If neither has it, the spread starts from a zero position.
  XK::Lump* site = connections ? BoardFindChild(connections, siteName) : nullptr;
  if (!site && mapModel)
    site = XK::Lump_FindByName(mapModel, siteName);
  const float linksX = connections ? connections->local.t.x : 0.0f;
  const XK::xkV3 at = site ? site->local.t : XK::xkV3{};
  SpreadLook look;
  look.amount = std::min(timer / kTerritorySpreadSeconds, 1.0f);
  look.z = at.z;
  // These distances are fixed for each kind of spread and not measured from the country's box as
  // in a conquest.
  look.shortDistance = eruption ? 0.1f : 0.9f;
  look.longDistance = eruption ? 2.0f : 2.2f;
  look.attacker.Assign(eruption ? eruptionColour : floodColour);
  const float offsets[3] = {-mapWidth, 0.0f, mapWidth};
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      if (!inSpread(record))
        continue;
      const CCountry* rules = GetCountry(record.continentIndex, record.countryIndex);
      // Read again each frame, so a country that changes hands during the spread takes its new
      // owner's colour as the original. Without a rules country the owner passed is -1.
      GetOwnerColour(rules ? rules->GetOwner() : -1, &look.original);
      XK::Material* materials[3] = {eruption ? record.leftEruptMat : record.leftFloodMat,
                                    eruption ? record.eruptMat : record.floodMat,
                                    eruption ? record.rightEruptMat : record.rightFloodMat};
      for (int i = 0; i < 3; ++i) {
        // A copy more than half a map away from the links takes the site on its own side.
        const float copyX = record.lump->local.t.x + offsets[i];
        look.x = at.x + linksX;
        // With a map width of 10 and the links at 0, a copy at 7 is more than 5 away, so the site
        // moves by +10 to its side. A copy at -8 moves it by -10, and one at 4 leaves it where it
        // is.
        if (std::fabs(copyX - linksX) > 0.5f * mapWidth)
          look.x += linksX > copyX ? -mapWidth : mapWidth;
        WriteSpread(materials[i], look);
      }
    }
  }
  // Advanced after the writing, so the first frame shows amount 0. At 7.5 seconds the amount is
  // 0.5, and the call that finds 15 or more does the clean-up.
  timer += Clock()->PreviousFrameSeconds();
}
