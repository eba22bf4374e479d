// Board markers and wrap copies: the attack icons, the airfield models, the feature scenes'
// colours and effect lumps, the start of an owner-colour spread, the attack view, and keeping
// lumps on the wrap copy nearest the camera.

#include "game/board/gfx_board.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_accessors.h"
#include "game/state/app_state.h"
#include "game/state/application.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// The icons' pulse, one angle (degrees) for the program.
float g_iconPulseAngle = 0.0f;

// A triangle must lie strictly closer than this to be taken, so anything 1000 units away or more
// counts as not found.
constexpr float kNoPointFound = 1000.0f;

// The match ignores case, and a lump without a name matches nothing, which also keeps a null
// pointer out of strcasestr.
bool NameContains(const XK::Lump* lump, const char* part) { return lump->name && strcasestr(lump->name, part); }

// Lumps of a feature scene that are effects rather than coloured parts.
bool IsEffectLump(const XK::Lump* lump)
{
  return NameContains(lump, "Active") || NameContains(lump, "Flare") || NameContains(lump, "Flame");
}

// The point of the lump's own models (copies and markers left out) nearest p, within kNoPointFound;
// false when there is none.
bool NearestModelPoint(XK::Lump* root, const XK::xkV3& p, XK::xkV3* out)
{
  float best = kNoPointFound;
  for (XK::Lump* lump = root; lump;) {
    // Copies and markers are left out with everything under them.
    if (lump != root && !BoardCountryBoundsFilter(lump)) {
      // Stepping over the children drops the whole branch. The root is exempt from the filter, so
      // the search also works when it is started on a copy.
      lump = XK::Lump_NextSkippingChildren(lump, root);
      continue;
    }
    XK::Lump* current = lump;
    // The walk moves on before the body runs, so the continue statements below cannot stall on the
    // same lump.
    lump = XK::Lump_NextInTree(lump, root);
    const XK::Model* model = current->GetModel();
    const XK::ModelGeometry* geometry = model ? model->geometry : nullptr;
    if (!geometry)
      continue;
    XK::xkM34 toWorld;
    // The corners must be in the same space as p, because the distance between them is compared
    // directly.
    XK::Lump_GetRelativeMatrix(&toWorld, current, nullptr);
    const int vertices = XK::xk_Model_GetVertexCount(model);
    for (const XK::ModelFace& face : geometry->faces) {
      XK::xkV3 corner[3];
      bool valid = true;
      for (int k = 0; k < 3; ++k) {
        // The index is checked before the position is read, and one index out of range drops the
        // whole face.
        valid = valid && int(face.index[k]) < vertices;
        if (!valid)
          break;
        XK::xkV3 local;
        XK::xk_Model_GetPosition(model, int(face.index[k]), &local);
        XK::xk_M34_TransformPoint(&corner[k], local, toWorld);
      }
      XK::xkV3 nearest;
      if (!valid)
        continue;
      const float distance = XK::xk_Triangle_ClosestPoint(&nearest, p, corner[0], corner[1], corner[2]);
      // The comparison is strict, so of two equally near points the first one visited stays. The
      // result is written only here and keeps the caller's value when nothing is found.
      if (distance < best) {
        best = distance;
        *out = nearest;
      }
    }
  }
  return best < kNoPointFound;
}

// Every lump of the tree takes the colour as its override (one shared colour object).
void ColourTree(XK::Lump* root, const XK::FloatColour& colour, bool skipEffects)
{
  auto* shared = new XK::FloatColour();
  shared->Assign(colour);
  for (XK::Lump* lump = root; lump; lump = XK::Lump_NextInTree(lump, root)) {
    // The root is coloured even if its own name marks it as an effect; only lumps below it can be
    // skipped.
    if (!(skipEffects && lump != root && IsEffectLump(lump)))
      XK::Lump_SetMaterial(lump, shared);
  }
  // This gives up the function's own hold on the colour, so it has to come after the last lump has
  // been given it.
  shared->Release();
}

// The lump itself and, on a wrapping map, its two copies (left, lump, right); absent ones null.
void CountryAndCopies(XK::Lump* lump, bool wrap, XK::Lump* out[3])
{
  // Callers loop over all three entries and pass them on unchecked, so whatever they call must
  // accept null.
  out[0] = wrap ? BoardFindChild(lump, kLeftCopyName) : nullptr;
  out[1] = lump;
  out[2] = wrap ? BoardFindChild(lump, kRightCopyName) : nullptr;
}

} // namespace

// How far the country stands from the x it was loaded at: with loadX 3 and the lump now at 43, the
// shift is 40. A record without a lump counts as unshifted.
float BoardCountryShift(const CGFX_CountryRecord& record) { return record.lump ? record.lump->local.t.x - record.loadX : 0.0f; }

XK::xkV3 CGFX_Board::GetLumpPosition(XK::Lump* lump)
{
  if (!lump)
    return {};
  const CGFX_CountryRecord* record = FindCountryOfLump(lump);
  // The record's centre applies only to the country's own lump. Any other lump, even one that
  // leads to a country record, reports its local translation, which is relative to its parent.
  if (!record || record->lump != lump)
    return lump->local.t;
  // Moving a country by a map width changes its lump but not the stored centre, so the shift is
  // added here. A centre x of 5 on a lump moved by 40 gives 45.
  return {record->centre.x + BoardCountryShift(*record), record->centre.y, record->centre.z};
}

void CGFX_Board::GetOwnerColour(int owner, XK::FloatColour* out) const
{
  // A negative owner means that nobody holds the country. UpdateCountryEffects relies on this when
  // it passes -1 for a country the rules do not know.
  if (owner < 0)
    out->Assign(defaultCountryColour);
  else
    out->Assign(XK::FloatColour(BoardPlayerColour(gfx, CurrentGame(), owner, true, defaultCountryColour)));
}

bool CGFX_Board::GetCountryBounds(XK::Lump* lump, XK::xkBox* box) { return lump && BoardCountryBox(lump, box); }

void CGFX_Board::PlaceAttackIcon(XK::Lump* lump, int slot, XK::Material* material)
{
  // There are eight slots, 0 to 7, and an empty slot or a null lump leaves everything as it was.
  if (slot < 0 || slot >= 8 || !attackIcons[slot] || !lump)
    return;
  XK::Lump* icon = attackIcons[slot];
  // The transform starts afresh on each call, so the scale and height of an earlier placement do
  // not carry over.
  XK::xk_M34_SetIdentity(&icon->local);
  bool onHighlight = false;
  // The icon pulses when its lump or any ancestor is the highlighted one. With no highlight the
  // loop does not run at all.
  for (const XK::Lump* at = lump; highlightedLump && at; at = at->parent)
    onHighlight = onHighlight || at == highlightedLump;
  if (onHighlight) {
    // Pausing holds the angle still, but the scale below is still applied, so the icon keeps its
    // current size instead of dropping back to 1.
    if (!(app && app->GetAppState() == kAppPaused)) {
      g_iconPulseAngle += 100.0f * Clock()->FrameSeconds();
      if (g_iconPulseAngle >= 360.0f)
        g_iconPulseAngle -= 360.0f;
    }
    // The size swings between 1.5 and 2.1, or between 0.9 and 1.5 while the camera is zooming. At
    // 90 degrees the sine is 1, which gives 1.8 + 0.3 = 2.1.
    const float scale =
        0.3f * std::sin(g_iconPulseAngle * 3.14159265358979f / 180.0f) + (GetCameraState() == kCameraStateZooming ? 1.2f : 1.8f);
    for (int axis = 0; axis < 3; ++axis)
      icon->local.m[axis][axis] = scale;
  }
  // Hidden arrows still keep their pulse running; only the material, the height and the attachment
  // are left alone.
  if (arrowsHidden)
    return;
  XK::Lump_AssignMaterial(icon, material);
  icon->local.t.y = 0.0f;
  // The icon is lifted to the top of the country's bounds, measured from the lump because it will
  // hang under it: a top of 0.3 on a lump at 0.1 gives 0.2. Lumps whose name starts with "troop",
  // and boxes whose top is 1 or more away from zero, leave it at 0.
  XK::xkBox box;
  if (!(lump->name && strncasecmp(lump->name, "troop", 5) == 0) && GetCountryBounds(lump, &box) &&
      std::fabs(box.max.y) < 1.0f)
    icon->local.t.y = box.max.y - lump->local.t.y;
  XK::Lump_AttachToParent(icon, lump);
}

void CGFX_Board::ShowAirfield(const CCountryRef& ref)
{
  // The pool holds two sets of three models, so fewer than six entries means there is nothing
  // complete to show.
  CGFX_CountryRecord* record = GetCountryRecord(ref);
  if (!record || !record->lump || airfieldPool.size() < 6)
    return;
  // The first set serves the first airfield of a game; later ones take the second set, which
  // moves to the newest airfield country.
  const size_t first = app && app->IsAirfieldPlacement() ? 3 : 0;
  record->hasAirfield = true;
  XK::Lump* anchor = BoardFindChild(record->lump, "airfield");
  XK::xkBox box;
  const bool hasTop = GetCountryBounds(record->lump, &box) && std::fabs(box.max.y) < 1.0f;
  for (size_t i = 0; i < 3; ++i) {
    XK::Lump* model = airfieldPool[first + i];
    if (!model)
      continue;
    // With an anchor the model takes its place and rotation; without one it stands at the
    // country's own origin and its height is not adjusted.
    if (anchor)
      model->local = anchor->local;
    else
      XK::xk_M34_SetIdentity(&model->local);
    // The model sits 0.01 below the top of the bounds, in the country's own frame: a top of 0.3 on
    // a lump at 0.1 gives 0.19.
    if (anchor && hasTop)
      model->local.t.y = box.max.y - record->lump->local.t.y - 0.01f;
    XK::Lump_AttachToParent(model, record->lump);
    // The record remembers the models so that ServeAirfieldCopies can spread them and
    // RemoveAirfieldModels can detach them.
    record->airfieldModels[i] = model;
  }
}

void CGFX_Board::RemoveAirfieldModels(const CCountryRef& ref)
{
  CGFX_CountryRecord* record = GetCountryRecord(ref);
  if (!record || !record->hasAirfield)
    return;
  record->hasAirfield = false;
  // The models are only unlinked from the country. The pool still holds them, so a later
  // ShowAirfield can attach them again.
  for (XK::Lump*& model : record->airfieldModels) {
    if (model)
      XK::Lump_Unlink(model);
    model = nullptr;
  }
}

void CGFX_Board::FollowAirfield(CGFX_CountryRecord& record, const CCountry& country, bool selected, bool placing,
                                bool ownByLocalHuman)
{
  const CCountryRef ref{record.continentIndex, record.countryIndex};
  // An airfield in the rules is shown whatever is selected. Without one, the models appear as a
  // preview while the local human places an airfield and has an own country selected, and they go
  // again once placing ends or the selection moves on.
  if (country.HasAirfield()) {
    if (!record.hasAirfield)
      ShowAirfield(ref);
  } else if (placing && selected) {
    if (ownByLocalHuman && !record.hasAirfield)
      ShowAirfield(ref);
  } else if (record.hasAirfield) {
    RemoveAirfieldModels(ref);
  }
}

void CGFX_Board::UpdateFeatureModels()
{
  if (!IsInGameScreen())
    return;
  const CBoard* rules = GetRulesBoard();
  // Ten degrees for each second of the previous frame, so a full turn takes 36 seconds at any
  // frame rate.
  const float turn = 10.0f * Clock()->PreviousFrameSeconds();
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      const CCountryRef ref{record.continentIndex, record.countryIndex};
      const CCountry* country = rules && rules->IsOnBoard(ref) ? &rules->GetCountryByRef(ref) : nullptr;
      if (!record.lump || !country)
        continue;
      if (country->HasRefinery()) {
        XK::Lump* targets[3];
        CountryAndCopies(record.lump, wrapAround, targets);
        for (XK::Lump* target : targets) {
          BoardForEachFeatureScene(target, [turn](XK::Lump* scene) {
            // The position is saved and put back around the rotation, so the scene turns on the
            // spot and cannot drift over many frames.
            const XK::xkV3 at = scene->local.t;
            XK::xk_M34_PostRotateY(&scene->local, turn);
            scene->local.t = at;
          });
        }
      }
      if (country->HasAirfield() || record.hasAirfield)
        ServeAirfieldCopies(ref);
    }
  }
}

void CGFX_Board::ServeAirfieldCopies(const CCountryRef& ref)
{
  CGFX_CountryRecord* record = GetCountryRecord(ref);
  if (!record)
    return;
  // The three models serve the country and its two copies: one map width apart.
  ShowAirfield(ref);
  // ShowAirfield has just set the three transforms anew, so adding the shifts on each call does
  // not pile them up. Model 0 stays on the country, 1 goes one width to the right and 2 one width
  // to the left.
  const float shifts[3] = {0.0f, mapWidth, -mapWidth};
  for (int i = 0; i < 3; ++i) {
    if (record->airfieldModels[i])
      record->airfieldModels[i]->local.t.x += shifts[i];
  }
}

void CGFX_Board::SetFeatureEffects(XK::Lump* scene, bool show, int owner)
{
  if (!scene)
    return;
  XK::FloatColour colour;
  GetOwnerColour(owner, &colour);
  // Effect lumps take the owner's colour here too, unlike in the fading branch of
  // UpdateCountryEffects.
  ColourTree(scene, colour, false);
  // The walk starts below the scene, so the scene lump itself is not shown or hidden even if its
  // name would match.
  for (XK::Lump* lump = XK::Lump_NextInTree(scene, scene); lump; lump = XK::Lump_NextInTree(lump, scene)) {
    if (!IsEffectLump(lump))
      continue;
    if (show)
      lump->Show();
    else
      lump->Hide();
  }
}

void CGFX_Board::UpdateCountryEffects(float x, int continent, int country, bool fade, bool show)
{
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  const CCountry* rules = GetCountry(continent, country);
  if (!record || !record->lump)
    return;
  const int owner = rules ? rules->GetOwner() : -1;
  XK::Lump* targets[3];
  CountryAndCopies(record->lump, wrapAround, targets);
  XK::FloatColour own;
  GetOwnerColour(owner, &own);
  XK::FloatColour work;
  // x is the weight between the owner's colour and white. The blend is used only when fading;
  // otherwise SetFeatureEffects works out the plain owner colour by itself.
  xk_Colour_Lerp(&own, &whiteColour, x, &work);
  for (XK::Lump* target : targets) {
    BoardForEachFeatureScene(target, [&](XK::Lump* scene) {
      if (!fade) {
        XK::Lump_SetFlagsOnTree(scene, XK::XK_LUMP_FLAG_NO_PICK);
        SetFeatureEffects(scene, show, owner);
        return;
      }
      // While fading, the coloured parts take the blend, and the effect lumps keep their colour
      // but are hidden.
      ColourTree(scene, work, true);
      for (XK::Lump* lump = XK::Lump_NextInTree(scene, scene); lump; lump = XK::Lump_NextInTree(lump, scene)) {
        if (IsEffectLump(lump))
          lump->Hide();
      }
    });
  }
}

void CGFX_Board::BlinkFeatureCountry(int continent, int country, float t)
{
  // The blend weight is 0 before 1, then 1 until 1.5, and then climbs from 0.5 towards 1, so t =
  // 1.75 gives 0.75. From 2 on, without the long count, or from 3.9 with it, nothing is called and
  // the last state stays.
  if (t < 1.0f)
    UpdateCountryEffects(0.0f, continent, country, true, false);
  else if (t < 1.5f)
    UpdateCountryEffects(1.0f, continent, country, true, false);
  else if (t < 2.0f)
    UpdateCountryEffects(t - 1.0f, continent, country, true, false);
  else if (featureCountLong && t < 3.9f) {
    // On at 2, off at 2.2, on at 2.6, off at 3.2, on at 3.6 until 3.9.
    const bool show = t < 2.2f || (t >= 2.6f && t < 3.2f) || t >= 3.6f;
    UpdateCountryEffects(0.0f, continent, country, false, show);
  }
}

void CGFX_Board::StartOwnerColourSpread(const CCountryRef& target, const CCountryRef& source, int previousOwner,
                                        int newOwner, bool hold)
{
  CGFX_CountryRecord* record = GetCountryRecord(target);
  if (!record || !record->lump)
    return;
  // The timer and the sound flag go back to their start here, so a spread begun on a country that
  // already had one runs from the beginning.
  spreadHold = hold;
  spreadStarted = true;
  record->colourLocked = true;
  record->previousOwner = previousOwner;
  record->newOwner = newOwner;
  record->spreadTimer = 0.0f;
  record->soundPlayed = false;
  const XK::xkV3 at = GetLumpPosition(record->lump);
  CGFX_CountryRecord* from = GetCountryRecord(source);
  // The starting point has fallbacks: the target's own position when there is no other source
  // country, then the source's position, and at best a point on the target's own surface.
  XK::xkV3 attacker = at;
  if (from && from != record && from->lump) {
    attacker = GetLumpPosition(from->lump);
    XK::xkV3 onSource, onTarget;
    // Two searches find the facing edge: first the source's point nearest the target's position,
    // then the target's point nearest to that one. The colour thus starts on the side that faces
    // the source.
    if (NearestModelPoint(from->lump, at, &onSource) && NearestModelPoint(record->lump, onSource, &onTarget))
      attacker = onTarget;
  }
  // Kept in the country's own frame: a country shifted onto a wrap copy's place is measured back
  // from there, and the spread adds the shift it has when it draws.
  attacker.x -= BoardCountryShift(*record);
  record->attackerX = attacker.x;
  record->attackerZ = attacker.z;
  if (from && from->lump)
    GetCountryBounds(from->lump, &record->sourceBox);
}

bool CGFX_Board::ViewBetweenCountries(CCountry* source, CCountry* target)
{
  // Old marks are cleared before the checks, so they are gone even when this returns false.
  ClearCountryMarks();
  CGFX_CountryRecord* sourceRecord = source ? GetCountryRecord(source->GetRef()) : nullptr;
  CGFX_CountryRecord* targetRecordFound = target ? GetCountryRecord(target->GetRef()) : nullptr;
  if (!sourceRecord || !targetRecordFound || !sourceRecord->lump || !targetRecordFound->lump)
    return false;
  targetRecord = targetRecordFound;
  focusCountry = sourceRecord;
  target->SetTargetMark(true);
  source->SetSourceMark(true);
  const XK::xkV3 s = GetLumpPosition(sourceRecord->lump);
  // Choosing with apply set may move the target country by a map width, so the bounds must be read
  // after this line. With s at 2, t at 18 and a width of 20, the target goes to -2 and the gap
  // shrinks from 16 to 4.
  const XK::xkV3 t = GetLumpPosition(ChooseNearestCopy(sourceRecord->lump, targetRecord->lump, true));
  XK::xkBox a, b;
  const bool hasA = GetCountryBounds(sourceRecord->lump, &a);
  const bool hasB = GetCountryBounds(targetRecord->lump, &b);
  // The frame is the union of both boxes, or the only one that could be had. With neither,
  // frameBox keeps its earlier value.
  if (hasA && hasB)
    frameBox = {{std::fmin(a.min.x, b.min.x), std::fmin(a.min.y, b.min.y), std::fmin(a.min.z, b.min.z)},
                {std::fmax(a.max.x, b.max.x), std::fmax(a.max.y, b.max.y), std::fmax(a.max.z, b.max.z)}};
  else if (hasA || hasB)
    frameBox = hasA ? a : b;
  const XK::xkV3 d{s.x - t.x, s.y - t.y, s.z - t.z};
  // With s.x = 5 and t.x = 2, d.x is 3, so the direction is turned round to -3 and the camera is
  // told that it was reversed.
  const bool reversed = t.x < s.x;
  // The view runs towards -x or straight along z: its x is never positive.
  const XK::xkV3 direction = reversed ? XK::xkV3{t.x - s.x, t.y - s.y, t.z - s.z} : d;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Countries more than 4 units apart are viewed at the target itself, nearer ones at the
  // midpoint, where x values of 0 and 3 give 1.5.
  const XK::xkV3 point = length > 4.0f ? t : XK::xkV3{0.5f * (s.x + t.x), 0.5f * (s.y + t.y), 0.5f * (s.z + t.z)};
  if (CGFX_InGameCamera* camera = GetCamera()) {
    camera->ViewAlong(point, direction, reversed, source->IsTargetZone() || target->IsTargetZone());
    KeepFramedLabelsBesideHud({sourceRecord, targetRecord});
  }
  SetCameraState(kCameraStateZooming);
  return true;
}

bool CGFX_Board::ShowAttack(int targetContinent, int targetCountry, int sourceContinent, int sourceCountry)
{
  // The order of the arguments changes here: this method takes the target first,
  // ViewBetweenCountries the source first.
  if (!ViewBetweenCountries(GetCountry(sourceContinent, sourceCountry), GetCountry(targetContinent, targetCountry)))
    return false;
  pulseBActive = true;
  targetRef = {targetContinent, targetCountry};
  return true;
}

void CGFX_Board::SetAttackDisplay(bool on)
{
  // Switching on does nothing here, because ShowAttack starts the display; only switching off has
  // work to do.
  if (on)
    return;
  HideArrows();
  pulseBActive = false;
  targetRef = {-1, -1};
}

void CGFX_Board::ShiftWithCopies(XK::Lump* lump, float dx)
{
  // Only the latest lump is remembered, for RecentreShiftedLump to bring back later.
  wrapShiftedLump = lump;
  // The copies hang under the lump: they move with it.
  if (lump)
    lump->local.t.x += dx;
}

namespace {

// The shift that brings x back within half a map width of home: +width from the left, -width
// from the right, 0 within.
float RecentreShift(float x, float home, float width)
{
  // Exactly half a width away counts as within. With home 0 and width 40, an x of 30 gives -40 and
  // ends at -10. A single width is the largest step.
  if (std::fabs(x - home) <= 0.5f * width)
    return 0.0f;
  return x < home ? width : -width;
}

} // namespace

void CGFX_Board::RecentreCountries()
{
  if (GetCameraState() != kCameraStateResting)
    return;
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      if (record.lump)
        ShiftWithCopies(record.lump, RecentreShift(GetLumpPosition(record.lump).x, homeTargetX, mapWidth));
    }
  }
  // Each shift above overwrote the remembered lump, and all countries have now been handled, so
  // nothing is left to bring back.
  wrapShiftedLump = nullptr;
}

void CGFX_Board::UpdateWrapCopiesShown()
{
  // The copies appear as the camera leaves the overview's height, a tenth of the way down to
  // the closest zoom.
  constexpr float kShownBelow = 0.1f;
  // The open sea as the board draws it far from any shore: the picture beyond the map's own
  // sea, where the copies of the sea and its coasts stand hidden.
  constexpr uint32_t kOpenSea = 0xFF113253u;
  const CGFX_InGameCamera* camera = GetCamera();
  if (!wrapAround || !camera)
    return;
  const float out = camera->GetZoomedOutHeight(), in = camera->GetZoomedInHeight();
  // With heights of 20 zoomed out and 10 zoomed in, the copies show once the camera is below 19.
  wrapCopiesShown = camera->GetPosition().y < out - kShownBelow * (out - in);
  const auto show = [this](XK::Lump* lump) {
    if (lump)
      wrapCopiesShown ? lump->Show() : lump->Hide();
  };
  if (XK::Viewport* viewport = GetViewport())
    viewport->clearColour = kOpenSea;
  show(BoardFindChild(background, kLeftCopyName));
  show(BoardFindChild(background, kRightCopyName));
  for (CGFX_ContinentRecord& continent : continents)
    for (CGFX_CountryRecord& record : continent.countries) {
      show(BoardFindChild(record.lump, kLeftCopyName));
      show(BoardFindChild(record.lump, kRightCopyName));
      // The airfield's second and third models stand on the copies, one map width either side.
      if (record.hasAirfield) {
        show(record.airfieldModels[1]);
        show(record.airfieldModels[2]);
      }
    }
  show(leftConnections);
  show(rightConnections);
}

void CGFX_Board::RecentreShiftedLump()
{
  if (XK::Lump* lump = wrapShiftedLump)
    ShiftWithCopies(lump, RecentreShift(GetLumpPosition(lump).x, homeTargetX, mapWidth));
  // Cleared last, because ShiftWithCopies has just stored the lump again.
  wrapShiftedLump = nullptr;
}

XK::Lump* CGFX_Board::ChooseNearestCopy(XK::Lump* from, XK::Lump* to, bool apply)
{
  if (!from)
    return to;
  XK::Lump* chosen = ChooseNearestCopyToPoint(GetLumpPosition(from), to, apply);
  // A target that is null or has no name yields the source itself, so the result is null only when
  // both lumps are.
  return chosen ? chosen : from;
}

XK::Lump* CGFX_Board::ChooseNearestCopyToPoint(const XK::xkV3& point, XK::Lump* to, bool apply)
{
  if (!to || !to->name)
    return nullptr;
  // During the move turn the country itself is always used, with no switch to a copy and no shift.
  if (GetCurrentTurnState() == TURNSTATE_MOVE)
    return to;
  const float toX = GetLumpPosition(to).x;
  const float x = std::fabs(point.x - toX);
  const float sides[2] = {-mapWidth, mapWidth};
  const char* names[2] = {kLeftCopyName, kRightCopyName};
  for (int side = 0; side < 2; ++side) {
    XK::Lump* copy = BoardFindChild(to, names[side]);
    // The copy must be strictly nearer, so on a tie the country stays where it is.
    if (!copy || !(std::fabs(point.x - (toX + sides[side])) < x))
      continue;
    if (!apply)
      return copy;
    // With apply set, the country itself moves to where its copy stood and is returned in the
    // copy's stead; without it, nothing moves and the copy is returned.
    ShiftWithCopies(to, sides[side]);
    return to;
  }
  return to;
}
