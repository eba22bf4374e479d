// Country looks: each country's own material copies, its colour in their constants, the wrap
// copies' fade, the pulses of a move's two countries and the flash and dim colours.

#include "game/board/gfx_board.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "game/state/application.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/state/app_state.h"

namespace {

// Colours the countries by writing shader constants into materials that belong to one country
// each. MakeCountryMaterials sets these up once the map load has made the side copies: one for the
// tile, one for each side copy, and sets for flood and eruption. Pulses, flashes and dimming then
// pass through SetCountryColour, which also fades the side copies by their distance from the home
// position. In each update the pulses come first and the flash and dim states after them, so a
// marked country shows its mark rather than its pulse.
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

XK::Material* NamedCopy(const XK::Material* source, int continent, int country, const char* kind)
{
  return XK::xk_Material_CreateNamedCopy(source, xk_Board_CountryMaterialName(continent, country, kind).c_str());
}

void WriteConstant(XK::Material* material, const char* name, const XK::FloatColour& colour)
{
  const float values[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  BoardWriteConstant(material, name, values, 4);
}

void WriteColour(XK::Material* material, const XK::FloatColour& colour)
{
  // Both constants get the same colour, so a blend between them shows no second colour.
  WriteConstant(material, "originalColour", colour);
  WriteConstant(material, "attackersColour", colour);
}

// A mesh without a material counts as a match, since it too would be drawn with the fallback. A
// lump without a model or geometry does not match.
bool UsesMaterial(XK::Lump* lump, const XK::Material* source)
{
  XK::Model* model = lump->GetModel();
  if (!model || !model->geometry)
    return false;
  for (const XK::ModelMesh& mesh : model->geometry->meshes) {
    if (!mesh.material || mesh.material == source)
      return true;
  }
  return false;
}

// Every model of the tile drawn with the source material (or with none) draws with the copy
// instead: an override holds only for its own lump, so each one gets it. Markers and models
// standing on the country keep their own materials.
void ForceMaterialBelow(XK::Lump* parent, const XK::Material* source, XK::Material* copy)
{
  for (XK::Lump* child = parent->GetFirstChild(); child; child = child->nextSibling) {
    // A filtered child is skipped with its whole subtree, so nothing below a marker is changed
    // either.
    if (!BoardCountryBoundsFilter(child))
      continue;
    if (UsesMaterial(child, source)) {
      XK::Lump_SetFallbackMaterial(child, copy);
      child->SetFlags(XK::XK_LUMP_FLAG_FORCE_MATERIAL);
    }
    // Goes on below a child that did not match, as a lump without a model can still hold parts of
    // the tile.
    ForceMaterialBelow(child, source, copy);
  }
}

// The root takes the copy without a test; only the lumps below are checked for the source
// material.
void ForceMaterial(XK::Lump* root, const XK::Material* source, XK::Material* copy)
{
  XK::Lump_SetFallbackMaterial(root, copy);
  root->SetFlags(XK::XK_LUMP_FLAG_FORCE_MATERIAL);
  ForceMaterialBelow(root, source, copy);
}

} // namespace

void BoardWriteConstant(XK::Material* material, const char* name, const float* values, int count)
{
  // A null material ends the loop at once, so callers can pass copies that were never made.
  for (int pass = 0; material && pass < material->passCount; ++pass) {
    // The lookup hands the constant out read-only; the material itself is ours to change.
    auto* constant = const_cast<XK::xkPassConstant*>(XK::xk_Material_FindPassConstant(material, pass, name));
    if (!constant)
      continue;
    // A pass constant holds four floats here, so a larger count is cut off.
    for (int i = 0; i < count && i < 4; ++i)
      constant->value[i] = values[i];
  }
}

// Continent 2, country 5 and "_left" give "country_2_5_left". The indices keep the names of
// different countries apart.
std::string xk_Board_CountryMaterialName(int continent, int country, const char* kind)
{
  char name[64];
  std::snprintf(name, sizeof name, "country_%d_%d%s", continent, country, kind);
  return name;
}

// Full strength up to half a map width from home, then a straight fall to nothing at one and a
// half. For a width of 100, distances of 50, 100 and 150 give 1, 0.5 and 0. A width that is zero,
// negative or NaN gives 0.
float xk_Board_CopyFade(float copyX, float homeX, float mapWidth)
{
  if (!(mapWidth > 0.0f))
    return 0.0f;
  const float distance = std::fabs(homeX - copyX);
  const float t = 1.0f - (distance - 0.5f * mapWidth) / mapWidth;
  return t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : t;
}

// The shift that brings toX closest to fromX. For a width of 100, going from 10 to 90 is 80 to the
// right, so the result is -100: the copy at -10 is only 20 away. Exactly half a width gives no
// shift.
float xk_Board_NearestCopyShift(float fromX, float toX, float mapWidth)
{
  if (!(mapWidth > 0.0f))
    return 0.0f;
  const float dx = toX - fromX;
  return dx > 0.5f * mapWidth ? -mapWidth : dx < -0.5f * mapWidth ? mapWidth : 0.0f;
}

void CGFX_Board::MakeCountryMaterials()
{
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      XK::Lump* lump = record.lump;
      if (!lump)
        continue;
      XK::Lump* left = BoardFindChild(lump, kLeftCopyName);
      XK::Lump* right = BoardFindChild(lump, kRightCopyName);
      for (XK::Lump* copy : {left, right}) {
        // Taken off so that the material search and the override below see only the home tile;
        // each side copy then gets its own material.
        if (copy)
          XK::Lump_Unlink(copy);
      }
      const std::vector<XK::Material*> used = BoardMaterials(lump);
      // The first material in walk order stands for the whole tile. Meshes with another material
      // keep it, unless they sit on the root lump.
      const XK::Material* source = used.empty() ? nullptr : used.front();
      const int c = record.continentIndex, j = record.countryIndex;
      record.material = source ? NamedCopy(source, c, j, "") : nullptr;
      if (record.material) {
        record.leftMaterial = NamedCopy(record.material, c, j, "_left");
        record.rightMaterial = NamedCopy(record.material, c, j, "_right");
        ForceMaterial(lump, source, record.material);
        // The same source works for the side copies because they share the tile's models, and so
        // its meshes' materials.
        if (left && record.leftMaterial)
          ForceMaterial(left, source, record.leftMaterial);
        if (right && record.rightMaterial)
          ForceMaterial(right, source, record.rightMaterial);
      }
      if (floodMaterial) {
        record.floodMat = NamedCopy(floodMaterial, c, j, "_flood");
        record.leftFloodMat = NamedCopy(floodMaterial, c, j, "_flood_left");
        record.rightFloodMat = NamedCopy(floodMaterial, c, j, "_flood_right");
      }
      if (eruptionMaterial) {
        record.eruptMat = NamedCopy(eruptionMaterial, c, j, "_eruption");
        record.leftEruptMat = NamedCopy(eruptionMaterial, c, j, "_eruption_left");
        record.rightEruptMat = NamedCopy(eruptionMaterial, c, j, "_eruption_right");
      }
      for (XK::Lump* copy : {right, left}) {
        if (copy)
          XK::Lump_AttachToParent(copy, lump);
      }
      // Comes last, when the tile and side materials exist to receive the colour.
      SetCountryColour(&record, defaultCountryColour);
    }
  }
  // By now each country has its own copies, so the templates are released and cleared.
  for (XK::Material** base : {&floodMaterial, &eruptionMaterial}) {
    if (*base)
      XK::xk_Material_Release(*base);
    *base = nullptr;
  }
}

void CGFX_Board::SetCountryColour(CGFX_CountryRecord* record, const XK::FloatColour& colour)
{
  record->colour.Assign(colour);
  // A locked country still remembers the colour, but its materials are left as they are.
  if (record->colourLocked)
    return;
  WriteColour(record->material, colour);
  const float x = record->lump ? record->lump->local.t.x : 0.0f;
  XK::FloatColour faded;
  faded.Assign(colour);
  // With a width of 100, the country at 20 and home at 0, the left copy stands at -80 and gets 0.7
  // of the alpha, the right one at 120 gets 0.3.
  faded.alpha = colour.alpha * xk_Board_CopyFade(x - mapWidth, homeTargetX, mapWidth);
  WriteColour(record->leftMaterial, faded);
  faded.alpha = colour.alpha * xk_Board_CopyFade(x + mapWidth, homeTargetX, mapWidth);
  WriteColour(record->rightMaterial, faded);
}

void CGFX_Board::SetAllCountriesColour(const XK::FloatColour& colour)
{
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      record.colour.Assign(colour);
      WriteColour(record.material, colour);
    }
  }
}

// The colour stored here is the one that pulses and country flashes use until the next call.
void CGFX_Board::SetPlayerColour(int player)
{
  GetOwnerColour(player, &highlightColour);
  xk_Log_Printf("BOARD: the highlight colour is player %d's (%.2f %.2f %.2f)\n", player, highlightColour.red,
                highlightColour.green, highlightColour.blue);
}

// The two pulses keep separate phases and colours, so a move's source and target can pulse at the
// same time.
void CGFX_Board::UpdatePulseA() { UpdatePulse(dragSource, &pulseAActive, &pulseAPhase, &pulseColourA); }

void CGFX_Board::UpdatePulseB() { UpdatePulse(targetRef, &pulseBActive, &pulseBPhase, &pulseColourB); }

void CGFX_Board::UpdatePulse(const CCountryRef& country, bool* active, float* phase, XK::FloatColour* pulseColour)
{
  if (!*active)
    return;
  // While the camera moves, the pulse is held unless the current player is of type 0. It stays
  // active with its phase kept, and goes on from there later.
  if (cameraMoving) {
    CGame* game = app ? app->GetCurrentGame() : nullptr;
    const CInGamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
    if (!player || player->GetPlayerType() != 0)
      return;
  }
  CGFX_CountryRecord* record = GetCountryRecord(country);
  if (!record) {
    *active = false;
    return;
  }
  *phase += 2.0f * XK::xk_Time_FrameSeconds();
  // The phase grows by 2 per second, so a pulse lasts half a second and covers one full sine turn:
  // phase 0.25 gives 1, 0.5 gives 0 and 0.75 gives -1.
  const float s = std::sin(*phase * 360.0f * kDegreesToRadians);
  xk_Colour_Lerp(&highlightColour, &record->colour, s, pulseColour);
  SetCountryColour(record, *pulseColour);
  if (*phase >= 1.0f) {
    *phase = 0.0f;
    *active = false;
  }
}

void CGFX_Board::UpdateCountryStates()
{
  // The pause holds the marks of single countries, while a continent flash (style 3) is still
  // applied.
  if (app && app->GetAppState() == kAppPaused && flashStyle != 3)
    return;
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      if (record.flashed) {
        SetCountryColour(&record, highlightColour);
        // Written after the highlight colour, so the mark colour is what remains for a continent
        // flash.
        if (flashStyle == 3)
          SetCountryColour(&record, markColour);
      }
      // Dimming is written last and wins if a country is both flashed and dimmed.
      if (record.dimmed)
        SetCountryColour(&record, dimColour);
    }
  }
}

void CGFX_Board::UpdateCountryLooks()
{
  UpdatePulseA();
  UpdatePulseB();
  UpdateCountryStates();
}

void CGFX_Board::SetCountryFlash(int continent, int country, bool on)
{
  // Looked up before anything changes, so a bad index leaves the flash style and timer alone.
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  if (!record)
    return;
  flashStyle = 2;
  record->flashed = on;
  if (on)
    flashTimer = 0.0f;
}

void CGFX_Board::SetContinentFlash(int continent, bool on)
{
  if (continent < 0 || continent >= continentCount)
    return;
  flashStyle = 3;
  if (on)
    namedContinent = continent;
  else if (namedContinent == continent)
    namedContinent = -1;
  // Turning the flash off undims the rest of the board too: left dimmed, every other country
  // stayed grey until something else recoloured it.
  for (int c = 0; c < continentCount; ++c) {
    for (CGFX_CountryRecord& record : continents[size_t(c)].countries) {
      // Turning on continent 2 flashes its countries and dims the others; turning it off clears
      // both marks on the whole board.
      const bool inside = c == continent;
      record.flashed = inside && on;
      record.dimmed = !inside && on;
    }
  }
  singleHighlight = false;
}
