// Feature models: cities, capitals, barracks, crypts, mines and plants standing on their
// countries (and on the countries' wrap copies), and the pool of airfield models.

#include "game/board/gfx_board.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/scene/lump.h"
#include "game/board/board_asset_names.h"
#include "game/board/board_feature_markers.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"

namespace {

constexpr int kAirfieldPoolSize = 6;

// The look of a feature nobody has used yet: its lights, flares and flames are off.
void ShowInactive(XK::Lump* model)
{
  for (XK::Lump* lump = model->GetFirstChild() ? XK::Lump_NextInTree(model, model) : nullptr; lump;
       lump = XK::Lump_NextInTree(lump, model)) {
    if (lump->name && (strcasestr(lump->name, "Active") || strcasestr(lump->name, "Flare") || strcasestr(lump->name, "Flame")))
      lump->Hide();
  }
}

// Puts the model on the target: on its anchor when it has one, else on the target itself, lifted
// onto the tile when the tile lies near the ground plane.
void StandModelOn(XK::Lump* target, XK::Lump* model, const char* anchorName)
{
  XK::Lump* anchor = XK::Lump_FindByName(target, anchorName);
  if (!anchor && strcasecmp(anchorName, "capital") == 0) {
    anchor = XK::Lump_FindByName(target, "city");
    if (anchor)
      XK::Lump_SetFlagsOnTree(anchor, XK::XK_LUMP_FLAG_NO_PICK);
  }
  XK::xkBox box;
  if (anchor) {
    XK::Lump_Unlink(anchor);
    if (BoardCountryBox(target, &box) && std::fabs(box.max.y) < 1.0f)
      anchor->local.t.y = box.min.y;
    XK::Lump_AttachToParent(anchor, target);
    model->local.t = {0.0f, 0.0f, 0.0f};
    XK::Lump_AttachToParent(model, anchor);
    return;
  }
  if (BoardCountryBox(target, &box) && std::fabs(box.max.y) < 1.0f)
    model->local.t.y = box.min.y - target->local.t.y;
  XK::Lump_AttachToParent(model, target);
}

} // namespace

// Placed at the map load and again when a game resumes from a save: the city and capital models
// follow the board as it is now (the earlier ones go), a frozen country shows its freeze, the
// other features and the airfield pool
// are placed once, while the board is not yet ready; a ready board shows its features' holders.
void CGFX_Board::LoadFeatureModels()
{
  for (std::vector<XK::Lump*>* list : {&cityModels, &capitalModels}) {
    for (XK::Lump*& model : *list)
      BoardReleaseLump(&model);
    list->clear();
  }
  const bool placeFeatures = !boardReady && !featuresPlaced;
  CBoard* rules = GetRulesBoard();
  for (int c = 0; rules && c < continentCount && c < rules->GetNumContinents(); ++c) {
    const CContinent& continent = rules->GetContinent(c);
    for (int j = 0; j < continents[size_t(c)].countryCount && j < continent.GetNumCountries(); ++j) {
      const CCountry& country = continent.GetCountry(j);
      CGFX_CountryRecord* record = &continents[size_t(c)].countries[size_t(j)];
      if (country.IsCity()) {
        const std::string& path = continent.GetCityModelPath();
        PlaceFeatureModel(&cityModels, country, record, path.empty() ? kBoardCityScene : path.c_str(), "city", false);
      }
      if (country.IsCapital())
        PlaceFeatureModel(&capitalModels, country, record, xk_Board_CapitalSceneName(country.GetCapitalOwner()).c_str(), "capital", true);
      // A country frozen before the board was built (a resumed game's) looks as the freeze left it.
      if (country.IsFrozen())
        ShowFrozenLook(*record, country);
      if (!placeFeatures)
        continue;
      struct Feature {
        bool present;
        const char* scene;
        const char* anchor;
      } const features[] = {
          {country.HasBarracks(), kBoardBarracksScene, "barracks"},
          {country.HasCrypt(), kBoardCryptScene, "crypt"},
          {country.HasMineralMine(), kBoardMineScene, "mine"},
          {country.HasOreMine(), kBoardGeothermalScene, "geothermal"},
          {country.HasRefinery(), kBoardSolarScene, "solar"},
      };
      for (const Feature& feature : features) {
        if (feature.present)
          PlaceFeatureModel(&featureLumps, country, record, feature.scene, feature.anchor, false);
      }
    }
  }
  if (placeFeatures)
    LoadAirfieldPool();
  featuresPlaced = featuresPlaced || placeFeatures;
  if (boardReady && featureMarkers)
    featureMarkers->Rebuild();
  // The crypts woken at a freeze glow until the game ends, whoever holds them now; the awakening
  // hangs hidden on freshly placed models.
  WakeCryptsWhere([](const CCountry& country) { return country.IsCryptAwake(); });
  UpdateTroopCounters(true);
}

void CGFX_Board::LoadAirfieldPool()
{
  XK::Lump* probe = BoardLoadScene(kBoardAirfieldScene, "the airfield model");
  if (!probe)
    return;
  delete probe;
  const float offsets[3] = {0.0f, -mapWidth, mapWidth};
  for (int i = 0; i < kAirfieldPoolSize; ++i) {
    XK::Lump* airfield = BoardLoadScene(kBoardAirfieldScene, "the airfield model");
    if (!airfield)
      continue;
    airfield->local.t.x += offsets[i % 3];
    XK::Lump_SetName(airfield, kBoardAirfieldModelName);
    airfieldPool.push_back(airfield);
  }
}

void CGFX_Board::PlaceFeatureModel(std::vector<XK::Lump*>* list, const CCountry&, CGFX_CountryRecord* record,
                                   const char* sceneName, const char* anchorName, bool active)
{
  XK::Lump* country = record ? record->lump : nullptr;
  if (!country)
    return;
  XK::Lump* left = BoardFindChild(country, kLeftCopyName);
  XK::Lump* right = BoardFindChild(country, kRightCopyName);
  for (XK::Lump* copy : {left, right}) {
    if (copy)
      XK::Lump_Unlink(copy);
  }
  if (XK::Lump* probe = BoardLoadScene(sceneName, "a feature model")) {
    delete probe;
    XK::Lump* targets[3] = {wrapAround ? left : nullptr, country, wrapAround ? right : nullptr};
    for (XK::Lump* target : targets) {
      XK::Lump* model = target ? BoardLoadScene(sceneName, "a feature model") : nullptr;
      if (!model)
        continue;
      StandModelOn(target, model, anchorName);
      if (!active)
        ShowInactive(model);
      // The crypt's awakening and the barracks' call hang hidden on their models until played.
      XK::Lump* hidden = strcasecmp(anchorName, "crypt") == 0      ? cryptActivatedEffect
                         : strcasecmp(anchorName, "barracks") == 0 ? barracksActivatedEffect
                                                                   : nullptr;
      if (hidden) {
        XK::Lump* effect = BoardCopyLump(hidden);
        XK::Lump_AttachToParent(effect, model);
        effect->Hide();
      }
      list->push_back(model);
    }
  }
  for (XK::Lump* copy : {right, left}) {
    if (copy)
      XK::Lump_AttachToParent(copy, country);
  }
}

void CGFX_Board::PlaceCapitalModel(int continent, int country)
{
  CBoard* rules = GetRulesBoard();
  CGFX_CountryRecord* record = GetCountryRecord(continent, country);
  if (!rules || !record || !rules->IsOnBoard({continent, country}))
    return;
  const CCountry& rulesCountry = rules->GetCountry(continent, country);
  if (rulesCountry.IsCapital())
    PlaceFeatureModel(&capitalModels, rulesCountry, record, xk_Board_CapitalSceneName(rulesCountry.GetCapitalOwner()).c_str(),
                      "capital", true);
}
