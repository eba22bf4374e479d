// The label pass of every drawn frame: each country's colour for the turn state and the
// selection, the attack and move arrows of the current step and the 2D troop labels (the owner's
// icon and the troop number, cross-fading when the owner changes), the pulsing label of a
// flashed country, the selected country's label and the mine and geothermal counters.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/foundation/core/text.h"
#include "engine/images/image.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/text/font.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/application.h"
#include "game/board/board_asset_names.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kOwnerFadeSeconds = 0.6f;
// How far the country under the pointer lightens towards white.
constexpr float kHighlightLift = 0.12f;
constexpr float kCaptureFadeSeconds = 2.4f;
constexpr int kCaptureSequence = 20;
constexpr uint32_t kReinforcedOrange = 0xFFFF6C00u;
// Troop labels: the factor that makes a label's digits read at the default camera from a
// 1280 x 720 window (at least 14 pixels high), and the most a label grows as the camera comes
// down towards the map (in proportion to the height it came down from the zoomed-out view).
constexpr float kLabelReadableScale = 2.2f;
constexpr float kLabelMostGrowth = 2.0f;
// Half a digit's width and how far the digits' point lies above the badge's centre, in pixels
// per unit of label scale (measured on shots of the board): the digits then sit in the middle of
// the badge. The plate holds two digits at the full size; a longer number is written smaller so
// that it stays inside the plate's frame.
constexpr float kDigitsLeft = 7.5f;
constexpr float kDigitsLift = 15.5f;
constexpr int kDigitsAcross = 2;
// Labels are drawn while their anchor lies within this many pixels beside the screen, and hold
// their places among the others a little farther out.
constexpr float kLabelDrawnMargin = 64.0f;
constexpr float kLabelPlacedMargin = 160.0f;
// The least a badge shrinks to where its neighbours crowd it (its digits still read), as a
// share of an ordinary badge; the pixels kept clear between two badges; how far an overlapping
// badge of the least size moves from its country's anchor, as a share of its width.
constexpr float kLeastBadgeShare = 0.6f;
constexpr float kBadgeGap = 1.0f;
constexpr float kMostBadgeShift = 0.35f;
// How far the badge drawn without the HUD's icons reaches across its picture (the plate and
// its ring and edge on both sides).
constexpr float kPlainBadgeSpan = 0.38f;
// The capital's crown: its side and its middle right of and above the label's middle, as
// fractions of the label's picture.
constexpr float kCrownSize = 0.24f;
constexpr float kCrownRight = 0.16f;
constexpr float kCrownLift = 0.2f;

// Colours of players when no graphics root gives the factions' (tools and tests).
constexpr uint32_t kPlainPlayerColours[] = {0xFFD03030u, 0xFF3060D0u, 0xFF30A040u, 0xFFE0C020u, 0xFF202020u, 0xFFA040C0u};

uint32_t Pack(float red, float green, float blue, float alpha)
{
  const auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

uint32_t WithAlpha(uint32_t argb, float alpha) { return (argb & 0x00FFFFFFu) | (Pack(0, 0, 0, alpha) & 0xFF000000u); }

bool AnyMark(const CCountry& country)
{
  return country.GetMark(0) || country.GetMark(1) || country.GetMark(2) || country.GetMark(3);
}

} // namespace


float xk_Board_LabelFade(float* timer, bool active, bool fading, bool previousValid, float duration, float seconds)
{
  float alpha = 1.0f;
  if ((active || fading) && previousValid) {
    alpha = 0.0f;
    if (fading) {
      if (*timer < 0.0f)
        *timer = seconds;
      alpha = std::sin(std::min(*timer, duration) * 90.0f / duration * kDegreesToRadians);
    }
  }
  if (*timer != -1.0f)
    *timer = std::min(*timer + seconds, duration);
  if (!fading)
    *timer = -1.0f;
  return alpha;
}

uint32_t BoardPlayerColour(const CGFX* gfx, const CGame* game, int owner, bool bright, const XK::FloatColour& neutral)
{
  if (owner < 0)
    return Pack(neutral.red, neutral.green, neutral.blue, neutral.alpha);
  // A seat without a player (a board shown without its game) keeps a plain colour of its own.
  const CInGamePlayer* player = game ? game->GetPlayerByIndex(owner) : nullptr;
  const int faction = player && player->GetSessionPlayer() ? player->GetSessionPlayer()->faction : owner;
  const CFactionColour* colour = nullptr;
  if (gfx)
    colour = bright ? gfx->GetFactionColour(faction) : gfx->GetFactionSecondColour(faction);
  if (colour)
    return Pack(colour->red, colour->green, colour->blue, colour->alpha);
  const uint32_t plain = kPlainPlayerColours[size_t(owner) % std::size(kPlainPlayerColours)];
  if (bright)
    return plain;
  // Dim: halfway to grey.
  const auto mix = [plain](int shift) { return ((((plain >> shift) & 0xFF) + 0x60) / 2) << shift; };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

float CGFX_Board_PC::LabelZoomGrowth() const
{
  const CGFX_InGameCamera* camera = GetCamera();
  if (!camera || camera->GetPosition().y <= 0.0f)
    return 1.0f;
  return std::clamp(camera->GetZoomedOutHeight() / camera->GetPosition().y, 1.0f, kLabelMostGrowth);
}

CGFX_CountryRecord* CGFX_Board_PC::SelectionLeftByPointer()
{
  const CInGamePlayer* player = CurrentPlayer();
  CGFX_CountryRecord* selected = GetCountryRecord(selectedContinent, selectedCountry);
  if (!pointerMode || !selected || !player || !player->IsLocalHuman() || dragging || targetConfirmed)
    return nullptr;
  const int turn = player->GetTurnState();
  const CCountryRef ref{selectedContinent, selectedCountry};
  if (turn == TURNSTATE_ATTACK) {
    if (player->HasSelectedCountry() && player->GetSelectedCountry() == ref)
      return nullptr;
  } else if (BoardIsMoveState(turn)) {
    const CGame_DecisionMove* move = player->GetPendingMove();
    if (move && (move->GetFrom() == ref || move->GetTo() == ref))
      return nullptr;
  } else if (turn != TURNSTATE_REINFORCE) {
    return nullptr;
  }
  const XK::Viewport* viewport = GetViewport();
  const bool inView = viewport && pointerPosition.x >= 0.0f && pointerPosition.y >= 0.0f &&
                      pointerPosition.x < float(viewport->width) && pointerPosition.y < float(viewport->height);
  return pointerOverHud || !inView || PickRecord(pointerPosition) != selected ? selected : nullptr;
}

void CGFX_Board_PC::DrawCountryLabels(CBoard* board, XK::Font* font)
{
  // Asked before the last frame's badges are forgotten: the pointer may rest on one.
  const CGFX_CountryRecord* hoverLeft = SelectionLeftByPointer();
  labelsDrawn = 0;
  labelPoints.clear();
  plannedLabels.clear();
  labelPlaces.clear();
  // The screen places of the countries the pass draws no badge for, which a grown badge keeps
  // off as well: scratch of the main thread's pass, kept so that it allocates nothing once grown.
  static std::vector<CLabelPlace> vacantPlaces;
  vacantPlaces.clear();
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  if (!board || continents.empty())
    return;
  const float seconds = Clock()->FrameSeconds();
  const bool inGame = app && app->GetAppState() == kAppInGame;
  UpdateTroopCounters(false);
  if (inGame)
    glowAngle = std::fmod(glowAngle + 20.0f * seconds, 360.0f);
  for (XK::Lump* lump : attackArrows) {
    if (lump)
      XK::Lump_Unlink(lump);
  }
  for (XK::Lump* lump : attackIcons) {
    if (lump)
      XK::Lump_Unlink(lump);
  }
  arrowsHidden = false;

  bool attackArrowsFree = true, moveSourceFree = true, notAirfield = true, notReinforce = true, notFreeze = true,
       notCapture = true;
  const int turn = player ? player->GetTurnState() : TURNSTATE_NONE;
  const int cameraState = GetCameraState();
  const bool localHuman = player && player->IsLocalHuman();
  const CGame_DecisionAttack* attack = game ? game->GetCurrentAttack() : nullptr;
  const CGame_DecisionMove* move = player ? player->GetPendingMove() : nullptr;
  const bool moveHasSource = move && move->GetFrom().IsValid();
  // The local human's battle, seen close in, shows the two countries' labels only. A computer's
  // battle and a view still on its way back from one keep every label: the board never goes
  // without its numbers while the player watches.
  const bool battleView = cameraState == kCameraStateZooming && attack && localHuman;
  if (player && (!player->IsHuman() || player->IsTooSlow())) {
    if (cameraState == kCameraStateFraming && player->IsHuman())
      attackArrowsFree = false;
  } else if (player) {
    if (player->HasSelectedCountry() &&
        (turn == TURNSTATE_ATTACK || turn == TURNSTATE_ATTACK_SELECT_ATTACKERS ||
         turn == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER) &&
        !dragArmed)
      attackArrowsFree = false;
    if (moveHasSource && BoardIsMoveState(turn))
      moveSourceFree = false;
    notAirfield = turn != TURNSTATE_PLACE_AIRFIELD;
    notReinforce = turn != TURNSTATE_REINFORCE;
    notFreeze = turn != TURNSTATE_SELECT_FREEZE_TERRITORY;
    notCapture = turn != TURNSTATE_SELECT_CAPTURE_TERRITORY;
    SelectDefaultCountry(board);
  }
  const bool allFree = attackArrowsFree && moveSourceFree && notAirfield && notReinforce && notFreeze && notCapture;

  // Arrows of the current step.
  if (cameraState == kCameraStateFraming && !attackArrowsFree && focusCountry) {
    XK::Lump* from = focusCountry->troop ? focusCountry->troop : focusCountry->lump;
    for (size_t i = 0; i < reachableCountries.size() && i < 8; ++i) {
      CGFX_CountryRecord* target = reachableCountries[i];
      PlaceTurnArrow(from, target->troop ? target->troop : target->lump, int(i));
      PlaceAttackIcon(target->troop ? target->troop : target->lump, int(i), nullptr);
    }
  } else if (cameraState == kCameraStateZooming && focusCountry && targetRecord) {
    PlaceTurnArrow(focusCountry->lump, targetRecord->lump, 0);
    PlaceAttackIcon(targetRecord->troop ? targetRecord->troop : targetRecord->lump, 0, nullptr);
  } else if (BoardIsMoveState(turn) && moveHasSource) {
    CGFX_CountryRecord* source = GetCountryRecord(move->GetFrom());
    CGFX_CountryRecord* pointed = GetCountryRecord(selectedContinent, selectedCountry);
    if (source && pointed && std::find(moveTargets.begin(), moveTargets.end(), pointed) != moveTargets.end())
      PlaceTurnArrow(source->troop ? source->troop : source->lump, pointed->troop ? pointed->troop : pointed->lump, 0);
    else
      HideArrows();
  } else if (attack && !localHuman &&
             (turn == TURNSTATE_MOVE_AFTER_ATTACK || turn == TURNSTATE_ATTACK_SELECT_ATTACKERS ||
              turn == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER)) {
    CGFX_CountryRecord* from = GetCountryRecord(attack->GetFrom());
    CGFX_CountryRecord* to = GetCountryRecord(attack->GetTo());
    if (from && to)
      PlaceTurnArrow(from->lump, to->lump, 0);
  } else if (dragging && focusCountry) {
    PlaceArrow(focusCountry->troop ? focusCountry->troop : focusCountry->lump, focusCountry->lump, 0);
  }

  if (inGame)
    flashTimer = std::fmod(flashTimer + 200.0f * seconds, 360.0f);
  pulseFactor = 1.0f + 0.5f * std::sin(flashTimer * kDegreesToRadians);

  XK::xkM44 worldToClip;
  const bool canProject = GetViewProjection(&worldToClip);
  XK::Viewport* viewport = GetViewport();
  const float heightScale =
      (viewport && viewport->height > 0 ? float(viewport->height) / 720.0f : 1.0f) * kLabelReadableScale * LabelZoomGrowth();
  const int me = player ? player->GetIndex() : -1;
  const bool noEmptyCountry = board->CountEmptyCountries() == 0;
  CGFX_CountryRecord* selected = GetCountryRecord(selectedContinent, selectedCountry);
  bool flashedStored = false;
  selectedLabel.country = nullptr;
  const float centreX = viewport ? 0.5f * float(viewport->width) : 0.0f;
  // An ordinary label's picture, in pixels, and how far an owner's badge reaches across it.
  const float ordinarySize = 0.4f * heightScale * 128.0f;
  const float leastHalf = kLeastBadgeShare * 0.5f * ordinarySize * kTroopBadgeSpans[0];
  const auto badgeSpan = [this](int owner) {
    const int slot = owner >= 0 && owner < kTroopIcons ? owner + 1 : 0;
    return troopIcons[slot] ? xk_Board_TroopBadgeSpan(slot) : kPlainBadgeSpan;
  };

  const int continentTotal = std::min(continentCount, board->GetNumContinents());
  for (int c = 0; c < continentTotal; ++c) {
    CGFX_ContinentRecord& continent = continents[size_t(c)];
    const int countryTotal = std::min(continent.countryCount, board->GetContinent(c).GetNumCountries());
    for (int k = 0; k < countryTotal; ++k) {
      CGFX_CountryRecord& record = continent.countries[size_t(k)];
      CCountry& country = board->GetCountry(c, k);
      const int owner = country.GetOwner();
      const bool isSelected = &record == selected;
      FollowAirfield(record, country, isSelected, turn == TURNSTATE_PLACE_AIRFIELD, localHuman && owner == me);
      bool active = false, showZero = false;
      if (BoardIsSetupState(turn)) {
        if (isSelected && (owner < 0 || (owner == me && noEmptyCountry)))
          active = showZero = true;
      } else if (turn == TURNSTATE_REINFORCE) {
        active = true;
        showZero = isSelected && owner == me && !country.IsFrozen();
      } else if (BoardIsMoveState(turn)) {
        showZero = isSelected && moveHasSource && move->GetFrom() != country.GetRef() && country.GetMark(1) &&
                   move->GetTroops() >= 0;
      } else if (turn == TURNSTATE_PLACE_AIRFIELD) {
        active = owner == me && !country.HasAirfield() && !country.IsFrozen();
      } else if (turn == TURNSTATE_MOVE_AFTER_ATTACK) {
        showZero = attack && attack->GetTo() == country.GetRef();
      } else if (turn == TURNSTATE_SELECT_FREEZE_TERRITORY) {
        active = true;
      } else if (turn == TURNSTATE_SELECT_CAPTURE_TERRITORY) {
        active = owner != me;
      }
      bool sameArea = !selected || c == selected->continentIndex;
      if (dragging)
        sameArea = country.GetRef() == dragSource;
      if (localHuman && active && !sameArea)
        active = false;
      if (altSourcePending && &record == altSourceRecord)
        active = true;
      if (!country.IsFrozen()) {
        const bool bright = AnyMark(country) || (allFree && sameArea) || active;
        uint32_t colour = BoardPlayerColour(gfx, game, owner, bright, neutralColour);
        // The highlighted country lightens a little towards white: no further than its owner's
        // two shades lie apart, so it never reads as another owner.
        if (record.lump && record.lump == highlightedLump) {
          const XK::FloatColour own(colour);
          XK::FloatColour lit;
          xk_Colour_Lerp(&highlightColour, &own, kHighlightLift, &lit);
          SetCountryColour(&record, lit);
        } else {
          SetCountryColour(&record, XK::FloatColour(colour));
        }
      } else {
        // A frozen country holds the look its freeze gave it (its owner's colour, not lit by
        // the step), which a board built after a load gives it too.
        SetCountryColour(&record, XK::FloatColour(BoardPlayerColour(gfx, game, owner, false, defaultCountryColour)));
      }
      // A dimmed country keeps its number: the player reads the whole board in every step (a
      // move's source chosen, an airfield or a capture being placed). Only the local human's
      // battle, seen close in, shows its two countries' labels alone.
      const bool drawLabel = !battleView || country.GetMark(0) || country.GetMark(1);
      XK::xkV3 at{};
      if (!canProject || !LabelAnchor(record, &at))
        continue;
      // A frozen country's badge stands as any other: its troops are still on the board.
      const bool noted = country.GetTroops() > 0;
      const bool drawn = drawLabel && (country.GetTroops() > 0 || showZero || (turn != TURNSTATE_ATTACK && active));
      if (!noted && !drawn) {
        // A country without a badge (nobody holds it yet) still keeps a grown badge off it.
        for (const float shift : {0.0f, mapWidth, -mapWidth}) {
          XK::xkV2 screen;
          if ((shift == 0.0f || CopiesShown()) && ProjectToScreen(&screen, {at.x + shift, at.y, at.z}, worldToClip))
            vacantPlaces.push_back({screen, screen, leastHalf});
        }
        continue;
      }
      // The selection, the attack's source and a pulsing label are wanted twice the size of the
      // others; they grow as far as their neighbours leave room.
      float grow = 1.0f;
      if (isSelected) {
        if (owner == me || turn == TURNSTATE_SELECT_FREEZE_TERRITORY || turn == TURNSTATE_SELECT_CAPTURE_TERRITORY)
          grow = 2.0f;
        if (dragging)
          grow = std::find(reachableCountries.begin(), reachableCountries.end(), &record) != reachableCountries.end()
                     ? 2.0f
                     : 1.0f;
        if (!attackArrowsFree)
          grow = 2.0f;
        if (&record == hoverLeft)
          grow = 1.0f;
        if (singleHighlight && record.flashed)
          grow = pulseFactor * 2.0f;
      } else {
        if (country.GetRef() == dragSource && !attackArrowsFree)
          grow = 2.0f;
        if (record.flashed)
          grow = pulseFactor * 2.0f;
      }
      const float scale = 0.4f * heightScale;
      const float copies[3] = {0.0f, mapWidth, -mapWidth};
      for (int copy = 0; copy < (CopiesShown() ? 3 : 1); ++copy) {
        XK::xkV2 screen;
        // A copy behind the camera has no place on the screen: it is skipped.
        if (!ProjectToScreen(&screen, {at.x + copies[copy], at.y, at.z}, worldToClip))
          continue;
        // Copies a little beyond the drawn margin still hold their places, so a label coming
        // into view does not push its neighbours aside at once.
        const bool onScreen = !viewport || (screen.x >= -kLabelDrawnMargin && screen.x <= float(viewport->width) + kLabelDrawnMargin);
        if (viewport && (screen.x < -kLabelPlacedMargin || screen.x > float(viewport->width) + kLabelPlacedMargin))
          continue;
        plannedLabels.push_back({&record, &country, scale, drawn, onScreen, noted, grow});
        labelPlaces.push_back({screen, screen, 0.5f * ordinarySize * badgeSpan(owner)});
      }
    }
  }

  // Each badge takes the room its neighbours leave, down to the least that reads, and stands at
  // its country's anchor; only badges at that least size that still overlap are parted, by at
  // most a third of their width, so each stays on its own country. The places and sizes hang on
  // the anchors and owners alone, not on the selection: a selected or pulsing badge then grows
  // over its place as far as the badges about it leave room, and never covers their numbers.
  xk_Board_FitLabels(labelPlaces.data(), labelPlaces.size(), leastHalf, kBadgeGap);
  CLabelSpacing spacing;
  spacing.mostShift = kMostBadgeShift * kLeastBadgeShare * ordinarySize * kTroopBadgeSpans[0];
  spacing.width = viewport ? float(viewport->width) : 0.0f;
  spacing.height = viewport ? float(viewport->height) : 0.0f;
  xk_Board_SeparateLabels(labelPlaces.data(), labelPlaces.size(), spacing);
  // A grown badge keeps off the countries without one as well, as though each held a badge of
  // the least size: while the set-up places its first troops most countries are empty, and a
  // lit badge would spread over them.
  labelPlaces.insert(labelPlaces.end(), vacantPlaces.begin(), vacantPlaces.end());
  for (size_t i = 0; i < plannedLabels.size(); ++i) {
    PlannedLabel& label = plannedLabels[i];
    const float fitted = labelPlaces[i].half;
    label.scale *= fitted / (0.5f * ordinarySize * badgeSpan(label.country->GetOwner()));
    label.half = label.grow > 1.0f
                     ? xk_Board_RoomToGrow(labelPlaces.data(), labelPlaces.size(), i, fitted * label.grow, kBadgeGap)
                     : fitted;
    label.layer = 0;
  }
  labelPlaces.resize(plannedLabels.size());
  NoteLabelPoints();

  // One label of the selection is drawn as such: on a map that wraps, the copy the pointer
  // points at (where the player looks), else the copy nearest the middle of the view. Its other
  // copies keep their ordinary badges.
  const float selectedFrom = pointerMode ? pointerPosition.x : centreX;
  size_t selectedIndex = plannedLabels.size();
  for (size_t i = 0; i < plannedLabels.size(); ++i)
    if (plannedLabels[i].record == selected && plannedLabels[i].drawn && plannedLabels[i].onScreen &&
        (selectedIndex == plannedLabels.size() ||
         std::fabs(labelPlaces[i].at.x - selectedFrom) < std::fabs(labelPlaces[selectedIndex].at.x - selectedFrom)))
      selectedIndex = i;
  for (size_t i = 0; i < plannedLabels.size(); ++i) {
    const PlannedLabel& label = plannedLabels[i];
    if (!label.drawn || !label.onScreen)
      continue;
    CGFX_CountryRecord& record = *label.record;
    CCountry& country = *label.country;
    const XK::xkV2 screen = labelPlaces[i].at;
    const float drawnScale = label.scale * label.half / labelPlaces[i].half;
    char text[16];
    std::snprintf(text, sizeof text, "%d", record.counter.shown);
    if (i == selectedIndex) {
      selectedLabel = {font, screen.x, screen.y, drawnScale, {}, &country, localHuman && !player->IsTooSlow()};
      std::snprintf(selectedLabel.text, sizeof selectedLabel.text, "%s", text);
      continue;
    }
    if (&record == selected) {
      if (!battleView) {
        DrawTroopLabel(font, screen.x, screen.y, text, label.scale, &country);
        plannedLabels[i].layer = kOrdinaryLayer;
        plannedLabels[i].half = labelPlaces[i].half;
      }
      continue;
    }
    if (country.GetRef() == dragSource && !attackArrowsFree) {
      attackerLabelX = int(screen.x);
      attackerLabelY = int(screen.y);
    }
    if (moveHasSource && std::find(moveTargets.begin(), moveTargets.end(), &record) != moveTargets.end()) {
      sourceLabelX = int(screen.x);
      sourceLabelY = int(screen.y);
    }
    if (record.flashed && !flashedStored) {
      flashedLabel = {font, screen.x, screen.y, drawnScale, {}, &country, false};
      std::snprintf(flashedLabel.text, sizeof flashedLabel.text, "%s", text);
      flashedStored = true;
      plannedLabels[i].layer = kFlashedLayer;
      continue;
    }
    if (!(battleView && turn != TURNSTATE_MOVE_AFTER_ATTACK)) {
      DrawTroopLabel(font, screen.x, screen.y, text, drawnScale, &country);
      plannedLabels[i].layer = kOrdinaryLayer;
    }
  }
  if (cameraState == kCameraStateHome || cameraState == kCameraStateResting || (turn == TURNSTATE_SPECIAL_ZOOM && (specialZoomSequence == 16 || specialZoomSequence == 17)))
    DrawFeatureCounters();
  if (flashedStored)
    DrawTroopLabel(flashedLabel.font, flashedLabel.x, flashedLabel.y, flashedLabel.text, flashedLabel.scale,
                   flashedLabel.country);
  const bool attackView = turn == TURNSTATE_ATTACK_SELECT_ATTACKERS || turn == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER;
  const bool selectedShown = selectedLabel.country && selectedLabel.country->GetTroops() > 0 &&
                             (!attackView || cameraState != kCameraStateZooming) && (turn == TURNSTATE_MOVE_AFTER_ATTACK || cameraState != kCameraStateZooming);
  if (selectedShown && selectedLabel.country == selectedCountryData) {
    DrawSelectedTroopLabel();
    plannedLabels[selectedIndex].layer = kSelectedLayer;
  } else if (selectedLabel.country && selectedLabel.country->GetTroops() > 0 && !battleView) {
    // The board's selection is not (yet, or no longer) the stored one, as after a pick the
    // player's selection has not taken up, or the view is still on its way back from a battle
    // that was not the local human's: the country keeps its ordinary label.
    DrawTroopLabel(selectedLabel.font, selectedLabel.x, selectedLabel.y, selectedLabel.text,
                   plannedLabels[selectedIndex].scale, selectedLabel.country);
    plannedLabels[selectedIndex].layer = kOrdinaryLayer;
    plannedLabels[selectedIndex].half = labelPlaces[selectedIndex].half;
  }
  if ((!attackArrowsFree && !moveSourceFree) || cameraState > kCameraStateResting)
    arrowsHidden = true;
  if (canProject) {
    DrawPlaceNames(worldToClip);
    DrawTroopLosses(worldToClip, font);
  }
}

bool CGFX_Board_PC::LabelAnchor(const CGFX_CountryRecord& record, XK::xkV3* at) const
{
  if (record.troop) {
    *at = BoardWorldPosition(record.troop);
    return true;
  }
  if (!record.lump)
    return false;
  *at = BoardWorldPosition(record.lump);
  if (record.centre.y > -1.0f && record.centre.y < 1.0f)
    at->y = record.centre.y;
  return true;
}

bool CGFX_Board_PC::NearestCopyOnScreen(const XK::xkV3& at, const XK::xkM44& worldToClip, XK::xkV2* screen) const
{
  const XK::Viewport* viewport = GetViewport();
  if (!viewport)
    return false;
  const float copies[3] = {0.0f, mapWidth, -mapWidth};
  const float middle = 0.5f * float(viewport->width);
  bool found = false;
  for (int copy = 0; copy < (CopiesShown() ? 3 : 1); ++copy) {
    XK::xkV2 point;
    if (!ProjectToScreen(&point, {at.x + copies[copy], at.y, at.z}, worldToClip))
      continue;
    if (point.x < 0.0f || point.y < 0.0f || point.x >= float(viewport->width) || point.y >= float(viewport->height))
      continue;
    if (!found || std::fabs(point.x - middle) < std::fabs(screen->x - middle))
      *screen = point;
    found = true;
  }
  return found;
}

void CGFX_Board_PC::NoteLabelPoints()
{
  const XK::Viewport* viewport = GetViewport();
  if (!viewport)
    return;
  const float middle = 0.5f * float(viewport->width);
  // A country's copies follow each other in the plan; its point is the copy in view nearest the
  // middle, where the separation put it.
  for (size_t first = 0; first < plannedLabels.size();) {
    size_t end = first + 1;
    while (end < plannedLabels.size() && plannedLabels[end].record == plannedLabels[first].record)
      ++end;
    const XK::xkV2* best = nullptr;
    for (size_t i = first; i < end && plannedLabels[first].noted; ++i) {
      const XK::xkV2& at = labelPlaces[i].at;
      if (at.x < 0.0f || at.y < 0.0f || at.x >= float(viewport->width) || at.y >= float(viewport->height))
        continue;
      if (!best || std::fabs(at.x - middle) < std::fabs(best->x - middle))
        best = &at;
    }
    if (best)
      labelPoints.push_back({plannedLabels[first].record->continentIndex, plannedLabels[first].record->countryIndex, best->x,
                             best->y});
    first = end;
  }
}

void CGFX_Board_PC::DrawTroopLabel(XK::Font* font, float x, float y, const char* text, float scale, CCountry* country)
{
  CGame* game = CurrentGame();
  if (!text || !country || country->GetOwner() < 0)
    return;
  CGFX_CountryRecord* record = GetCountryRecord(country->GetRef());
  if (!record)
    return;
  const CInGamePlayer* player = CurrentPlayer();
  int owner = country->GetOwner();
  int previous = country->GetPreviousOwner();
  float duration = kOwnerFadeSeconds;
  if (specialZoomSequence == kCaptureSequence && specialZoomTimer > 0.8f && record == selectedRecord && player) {
    previous = owner;
    owner = player->GetIndex();
    duration = kCaptureFadeSeconds;
  }
  const bool fading = record->ownerFade;
  const bool active = record->colourLocked;
  const float alpha = xk_Board_LabelFade(&record->fadeTimer, active, fading, previous >= 0, duration,
                                         Clock()->FrameSeconds());
  const float size = scale * 128.0f;
  const uint32_t ownerColour = BoardPlayerColour(gfx, game, owner, true, neutralColour);
  const auto icon = [this, x, y, size](int who, uint32_t colour) {
    xkImage* image = who >= 0 && who < 10 ? troopIcons[who + 1] : troopIcons[0];
    if (image) {
      constexpr float kFrom = 0.5f - kTroopBadgeDrawnPart / 2.0f, kTo = 0.5f + kTroopBadgeDrawnPart / 2.0f;
      constexpr XK::TextureRect kBadge{kFrom, kFrom, kTo, kTo};
      const float side = size * kTroopBadgeDrawnPart;
      XK::xk_Draw2D_ColouredRect(colour, 0, x - side / 2.0f, y - side / 2.0f, side, side, image, &kBadge);
      return;
    }
    // Without the HUD's icons a badge: a ring in the owner's colour, edged dark so that it
    // stands out from a land of the same colour, round a dark plate that carries the number in
    // a light ink whatever the owner's colour.
    const float plate = size * 0.26f;
    const float ring = std::max(2.0f, plate * 0.16f);
    const float edge = std::max(1.0f, plate * 0.06f);
    const float opacity = float(colour >> 24) / 255.0f;
    const auto square = [x, y](uint32_t fill, float side) {
      XK::xk_Draw2D_ColouredRect(fill, 0, x - side / 2.0f, y - side / 2.0f, side, side, nullptr, nullptr);
    };
    square(WithAlpha(kTroopLabelPlate, opacity), plate + 2.0f * (ring + edge));
    square(colour, plate + 2.0f * ring);
    // The plate whole at every opacity: a fading badge stands over its old owner's, whose plate
    // is the same, and the ring under it would show through a part-transparent one.
    square(kTroopLabelPlate, plate);
  };
  // A conquered country's badge crossfades from its old owner's to its new owner's: the old one
  // whole, the new one over it at the fade's alpha. (Each drawn part-transparent let the land
  // show through the plate halfway, washing out the badge and its number in the land's colour.)
  const bool showPrevious = (active || fading) && previous >= 0;
  if (showPrevious)
    icon(previous, WithAlpha(BoardPlayerColour(gfx, game, previous, true, neutralColour), 1.0f));
  icon(owner, WithAlpha(ownerColour, alpha));
  const int turn = player ? player->GetTurnState() : TURNSTATE_NONE;
  if (country->IsCapital() ||
      (turn == TURNSTATE_PLACE_CAPITAL && player && player->GetIndex() == owner && country == selectedCountryData)) {
    const int capitalOwner = country->IsCapital() ? country->GetCapitalOwner() : owner;
    const uint32_t capitalColour = BoardPlayerColour(gfx, game, capitalOwner, true, neutralColour);
    if (capitalIcon) {
      // The crown sits on the badge's top right corner. Beside the badge (a third of the label's
      // picture up and right of it) it stood where a neighbour's label stands and read as that
      // label's.
      const float crown = size * kCrownSize;
      XK::xk_Draw2D_ColouredRect(capitalColour, 0, x + size * kCrownRight - crown / 2.0f, y - size * kCrownLift - crown / 2.0f,
                                 crown, crown, capitalIcon, nullptr);
    } else {
      // Without the icon a small dark-edged square on the badge's top right corner: a plain
      // square of the icon's size would cover the labels around it.
      const float side = size * 0.12f, edge = std::max(1.0f, side * 0.15f), corner = size * 0.2f;
      XK::xk_Draw2D_ColouredRect(kTroopLabelPlate, 0, x + corner - side / 2.0f - edge, y - corner - side / 2.0f - edge,
                                 side + 2.0f * edge, side + 2.0f * edge, nullptr, nullptr);
      XK::xk_Draw2D_ColouredRect(capitalColour, 0, x + corner - side / 2.0f, y - corner - side / 2.0f, side, side, nullptr,
                                 nullptr);
    }
  }
  // The digits in the light ink on the badge's plate; a country reinforced this turn writes
  // them in orange.
  const bool reinforced = turn == TURNSTATE_REINFORCE && player && owner == player->GetIndex() &&
                          country->GetTroops() > country->GetTroopsAtTurnStart();
  const uint32_t textColour = reinforced ? kReinforcedOrange : kTroopLabelInk;
  ++labelsDrawn;
  xkText* wide = xk_Text_NewFromAscii(text);
  if (!wide)
    return;
  // The strokes are thickened by drawing the digits again a pixel to each side: thin strokes
  // of a scaled font do not read on a badge. The text hangs below and right of its point by the
  // font's room: moved back by that and by half its digits, the number sits in the middle of the
  // badge.
  const int digits = std::max(1, int(std::strlen(text)));
  const float digitScale = scale * std::min(1.0f, float(kDigitsAcross) / float(digits));
  const auto write = [font, wide, digitScale, digits, x, y](uint32_t colour) {
    XK::xk_Font_SetUniformScale(font, 1.875f * digitScale);
    XK::xk_Font_SetColour(font, colour);
    const float left = x - float(digits) * kDigitsLeft * digitScale, top = y - kDigitsLift * digitScale;
    static constexpr float kStroke[][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& offset : kStroke)
      XK::xk_Text_DrawAt(-1, wide, 0, font, left + offset[0], top + offset[1], 10000.0f);
  };
  write(textColour);
  xk_Text_Delete(wide);
}

void CGFX_Board_PC::DrawSelectedTroopLabel()
{
  DrawTroopLabel(selectedLabel.font, selectedLabel.x, selectedLabel.y, selectedLabel.text, selectedLabel.scale,
                 selectedLabel.country);
}

void CGFX_Board_PC::DrawFeatureCounters()
{
  CBoard* board = GetRulesBoard();
  const CGFX_InGameCamera* camera = GetCamera();
  if (!board || !camera)
    return;
  const float lowest = camera->GetZoomedInHeight(), highest = camera->GetZoomedOutHeight();
  const float span = std::fabs(lowest - highest);
  const float f = span > 0.0f ? std::max((camera->GetPosition().y - lowest) / span, 0.0f) : 0.0f;
  if (f > 0.5f)
    return;
  XK::xkM44 worldToClip;
  if (!GetViewProjection(&worldToClip))
    return;
  const float alpha = 1.0f - 2.0f * f;
  CGame* game = CurrentGame();
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      CCountry* country = GetCountry(record.continentIndex, record.countryIndex);
      if (!country || country->GetOwner() < 0 || !record.lump)
        continue;
      const bool mine = country->HasOreMine(), geothermal = country->HasMineralMine();
      if (!mine && !geothermal)
        continue;
      XK::Lump* feature = XK::Lump_FindByName(record.lump, mine ? "mine" : "geothermal");
      if (!feature)
        continue;
      int value = 0;
      float scale = 1.0f;
      GetFeatureCounter(country, value, scale);
      XK::xkV2 screen;
      if (!ProjectToScreen(&screen, BoardWorldPosition(feature), worldToClip))
        continue;
      const int owner = country->GetOwner();
      XK::xk_Draw2D_ColouredRect(WithAlpha(BoardPlayerColour(gfx, game, owner, true, neutralColour), alpha), 0,
                                 screen.x - 50.0f * scale, screen.y - 32.0f * scale, 100.0f * scale, 64.0f * scale,
                                 owner < 10 ? playerButtons[owner + 1] : nullptr, nullptr);
      char text[16];
      std::snprintf(text, sizeof text, "%d", value);
      if (xkText* wide = xk_Text_NewFromAscii(text)) {
        XK::xk_Font_SetUniformScale(nullptr, 0.75f * scale);
        XK::xk_Text_DrawAt(-1, wide, 0, nullptr, screen.x, screen.y, 10000.0f);
        xk_Text_Delete(wide);
      }
    }
  }
}

void CGFX_Board_PC::GetFeatureCounter(CCountry* country, int& value, float& scale)
{
  const bool mine = country->HasOreMine();
  const int a = mine ? country->GetPreviousOreTally() : country->GetPreviousMineralTally();
  const int b = mine ? country->GetOreTally() : country->GetMineralTally();
  scale = 1.0f;
  value = b;
  const bool counting = (specialZoomSequence == 16 || specialZoomSequence == 17) &&
                        GetCurrentTurnState() == TURNSTATE_SPECIAL_ZOOM && b >= a;
  if (!counting) {
    m_featureCounterTime = 0.0f;
    m_featureCounterSteps = 0;
    m_featureCounterSounded = false;
    return;
  }
  const float t = m_featureCounterTime;
  scale = 2.0f;
  if (t > 2.5f) {
    value = b;
    return;
  }
  if (t > float(m_featureCounterSteps) * (1.0f - t / 2.5f) + 1.0f) {
    if (!m_featureCounterSounded)
      PlayEffect(specialZoomSequence == 16 ? 61 : 62);
    m_featureCounterSounded = true;
    ++m_featureCounterSteps;
  }
  if (t > 1.0f) {
    value = std::min(a + m_featureCounterSteps, b);
  } else {
    value = a;
    scale = 2.0f + std::sin(t * 360.0f * kDegreesToRadians);
  }
  m_featureCounterTime += Clock()->FrameSeconds();
}
