/*
 * Builds and tears down the 3D board and answers its basic lookups. Construction only stores the
 * application and installs the ray query; destruction runs ReleaseAll, which takes dependents down
 * before what they rest on. The lookups turn indices or the current game into borrowed pointers
 * and give null when there is nothing to point at.
 */
#include "game/board/gfx_board.h"

#include "engine/images/image.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"
#include "game/sound/game_sound.h"
#include "game/state/application.h"
#include "game/board/board_camera_driver.h"
#include "game/board/board_feature_markers.h"
#include "game/board/gfx.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/game.h"

CGFX_CountryRecord::CGFX_CountryRecord() = default;

CGFX_CountryRecord::~CGFX_CountryRecord()
{
  // A slot whose copy was not made is still null and is skipped. Records cannot be copied, so two
  // of them never release the same reference.
  for (XK::Material* copy : {material, leftMaterial, rightMaterial, floodMat, leftFloodMat, rightFloodMat, eruptMat,
                             leftEruptMat, rightEruptMat}) {
    if (copy)
      XK::xk_Material_Release(copy);
  }
}

CGFX_Board::CGFX_Board(IApplication* application) : app(application)
{
  // The engine leaves the viewports' ray query to the program; picks through the main viewport
  // find nothing without it.
  XK::xk_Viewport_SetRayQuery(xk_Board_RayQuery);
}

CGFX_Board::~CGFX_Board() { ReleaseAll(); }

void CGFX_Board::ReleaseAll()
{
  // The features' effects hang under the map's lumps: the feature set goes before the map.
  featureMarkers.reset();
  // The driver steers the camera: it goes first.
  m_cameraDriver.reset();
  m_camera.reset();
  // The sound system is asked for only when a sound is tracked and an application exists;
  // otherwise the pointer is null and the step is skipped.
  if (XK::CSound* sound = trackedSound && app ? app->GetSound() : nullptr)
    sound->StopAndRelease(&trackedSound);
  for (XK::Lump** effect : {&templeEffect, &frozenEffect, &cryptEffect, &cryptActivatedEffect, &barracksActivatedEffect})
    BoardReleaseLump(effect);
  for (XK::Lump*& effect : playerWinEffects)
    BoardReleaseLump(&effect);
  for (XK::Lump*& explosion : factionExplosions)
    BoardReleaseLump(&explosion);
  factionExplosions.clear();
  // The world is told to drop the lights before the board lets go of their lump. Without a world
  // of that name only the release remains.
  if (lights) {
    if (XK::World* world = XK::xk_World_Find("DefaultWorld"))
      XK::xk_World_RemoveLights(world, lights);
    BoardReleaseLump(&lights);
  }
  for (XK::Lump*& arrow : attackArrows)
    BoardReleaseLump(&arrow);
  for (XK::Lump*& icon : attackIcons)
    BoardReleaseLump(&icon);
  for (std::vector<XK::Lump*>* list : {&cityModels, &capitalModels, &airfieldPool, &featureLumps}) {
    for (XK::Lump*& model : *list)
      BoardReleaseLump(&model);
    list->clear();
  }
  for (XK::Lump** lump : {&moveArrow, &leftConnections, &rightConnections, &backgroundCopyZMinus, &backgroundCopyZPlus})
    BoardReleaseLump(lump);
  // The map scene owns the background, the links, the continents and the countries.
  BoardReleaseLump(&mapModel);
  background = nullptr;
  connections = nullptr;
  highlightedLump = nullptr;
  // This list points at records stored inside the continents, so it is emptied first. Clearing the
  // continents then destroys the records, whose destructors release the material copies.
  reachableCountries.clear();
  continents.clear();
  // GetCountryRecord checks against this count, so at zero it returns null for every index.
  continentCount = 0;
  ReleaseContinentImages();
  for (XK::Material** held : {&eruptionMaterial, &floodMaterial, &fixedMapMaterial}) {
    if (*held)
      XK::xk_Material_Release(*held);
    *held = nullptr;
  }
}

void CGFX_Board::AddContinentImage(const char* name)
{
  if (xkImage* image = xk_Image_LoadByName(name))
    continentImages.push_back(image);
  else if (gfx)
    gfx->ReportMissingTexture(name);
}

// A graphics root wins even if its viewport is null; m_viewport counts only without a root.
XK::Viewport* CGFX_Board::GetViewport() const { return gfx ? gfx->GetViewport() : m_viewport; }

// With 6 continents, 0 to 5 pass and 6 gives null, as does the -1 that marks "no country". The
// result points into the continent's vector and is invalid once that is cleared or resized.
CGFX_CountryRecord* CGFX_Board::GetCountryRecord(int continent, int country)
{
  if (continent < 0 || continent >= continentCount)
    return nullptr;
  CGFX_ContinentRecord& record = continents[size_t(continent)];
  if (country < 0 || country >= record.countryCount)
    return nullptr;
  return &record.countries[size_t(country)];
}

CGame* CGFX_Board::CurrentGame() const
{
  CGame* current = app ? app->GetCurrentGame() : nullptr;
  return current ? current : m_game;
}

CBoard* CGFX_Board::GetRulesBoard() const
{
  CGame* game = CurrentGame();
  return game ? &game->GetBoard() : nullptr;
}
