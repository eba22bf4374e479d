// The map load: board file, map scene, bounds, colours, lights, continent and country records,
// special lumps, wrap copies, materials, models, arrows and effects.

#include "game/board/gfx_board.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "engine/foundation/data/script_file.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/maths/matrix.h"
#include "engine/render/viewport.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_bounds.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/world.h"
#include "game/state/application.h"
#include "game/board/board_asset_names.h"
#include "game/board/gfx.h"
#include "game/board/board_draw_order.h"
#include "game/board/board_picture_level.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"

namespace {

// Builds the playable map from a board file, mostly in one pass driven by LoadMap. The board file
// names a map scene, whose tree is measured and then matched by name against the file's continent
// and country records. Later steps reshape that same tree: feature models are cut out, side copies
// are added and countries get their own materials. The order is part of the design, since each
// step relies on the tree as the earlier ones left it. The board file stays open until the camera
// set-up has read it, and a load without a usable background releases everything again.
constexpr int kNameSize = 256;
constexpr size_t kMaterialNameMax = 128;

// The deleter lets each early return of LoadMap close the file. A unique_ptr does not call it for
// a null pointer, so a failed open needs no extra check.
struct ScriptCloser {
  void operator()(XK::ScriptFile* file) const { xk_Script_Close(file); }
};
using ScriptPtr = std::unique_ptr<XK::ScriptFile, ScriptCloser>;

// The first value of a section as a name; false when the section or its value is missing.
bool ReadSectionValue(XK::ScriptFile* file, const char* section, char (&out)[kNameSize])
{
  // The order of the tests matters: the string is read only once the section is found. An empty
  // string counts as missing, so callers never get an empty name with a true result.
  return xk_Script_FindSection(file, section, false) && xk_Script_ReadString(file, out, kNameSize) && out[0] != 0;
}

// A base material of the flood or eruption look, or null (logged: without it the spread does not
// show); flagged so that the board's copies of it keep their own constants.
XK::Material* LoadLookMaterial(const std::string& workName, const char* suffix)
{
  std::string name = workName + suffix;
  // Keeps at most 127 characters: a joined name of 130 loses its last three, which come from the
  // suffix end.
  if (name.size() >= kMaterialNameMax)
    name.resize(kMaterialNameMax - 1);
  XK::Material* material = XK::xk_Material_Load(name.c_str());
  if (material)
    material->AddFlags(0x400000, 0);
  else
    xk_Log_Printf("BOARD: [%s] no %s look material\n", name.c_str(), suffix);
  return material;
}

// Holds the same five names as FindBackground, and the two lists have to stay in step.
// MakeWrapCopies uses it to pass over a background-like child that is not the one FindBackground
// chose.
bool IsBackgroundName(const char* name)
{
  return name && (strcasecmp(name, "background") == 0 || strcasecmp(name, "background01") == 0 ||
                  strcasecmp(name, "-bg") == 0 || strcasecmp(name, "backgroundShape") == 0 ||
                  strcasecmp(name, "bg") == 0);
}

// The order of the list decides, not the place in the tree: a scene with both "bg" and
// "background" yields "background".
XK::Lump* FindBackground(XK::Lump* scene)
{
  for (const char* name : {"background", "background01", "-bg", "backgroundShape", "bg"}) {
    if (XK::Lump* found = XK::Lump_FindByName(scene, name))
      return found;
  }
  return nullptr;
}

// Whole names are compared without regard to case: "DAM1" matches, "dam10" does not.
bool IsFeatureLumpName(const char* name)
{
  static constexpr const char* kNames[] = {"missile", "volcano", "dam1", "dam2", "dam",
                                           "temple_earth", "temple_water", "temple_fire", "temple"};
  if (!name)
    return false;
  for (const char* feature : kNames) {
    if (strcasecmp(name, feature) == 0)
      return true;
  }
  return false;
}

// Two copies of the lump, one map width to each side, attached as its first children.
void AddWrapCopies(XK::Lump* lump, float width, float lowerY, XK::Lump** left, XK::Lump** right)
{
  // Both copies are taken before either is attached; otherwise the second would contain the first.
  XK::Lump* copies[2] = {BoardCopyLump(lump), BoardCopyLump(lump)};
  XK::Lump_SetName(copies[0], kLeftCopyName);
  XK::Lump_SetName(copies[1], kRightCopyName);
  copies[0]->local.t.x -= width;
  copies[1]->local.t.x += width;
  for (XK::Lump* copy : copies) {
    // For the background, lowerY is the lump's own height. As a child the copy already inherits
    // that height, so a copied height of 2 has to become 0 or it would count twice.
    copy->local.t.y -= lowerY;
    XK::Lump_AttachToParent(copy, lump);
  }
  if (left)
    *left = copies[0];
  if (right)
    *right = copies[1];
}

// The fore-and-aft copies continue the sea beyond the map's north and south edges: each keeps the
// background's own model and its side copies, not what stands on it. A deep copy would carry the
// land too, a copy of every coast a map depth away, never on the screen, yet transformed, clipped
// and cast into the shadow map every frame.
void KeepSeaOnly(XK::Lump* copy)
{
  // The sibling is fetched before the child can be deleted, as its link is gone afterwards.
  for (XK::Lump* child = copy->GetFirstChild(); child;) {
    XK::Lump* next = child->nextSibling;
    // The side copies were taken from the whole background, so they may hold the same land and are
    // stripped in the same way.
    if (child->name && (strcasecmp(child->name, kLeftCopyName) == 0 || strcasecmp(child->name, kRightCopyName) == 0))
      KeepSeaOnly(child);
    else
      delete child;
    child = next;
  }
}

} // namespace

// Leaves argb untouched on every false return, so a caller can keep its default. The border tag
// has to be the first one in the COLOUR section.
bool xk_Board_ReadColourFile(XK::ScriptFile* file, uint32_t* argb)
{
  if (!xk_Script_FindSection(file, "COLOUR", false))
    return false;
  char tag[kNameSize];
  if (!xk_Script_ReadTagName(tag, sizeof tag, file) || strcasecmp(tag, "<CONTINENT_BORDER>") != 0)
    return false;
  int red = 0, green = 0, blue = 0, alpha = 0;
  if (!xk_Script_ReadInt4(file, &red, &green, &blue, &alpha))
    return false;
  // Each channel is clamped before the shift so that it cannot spill into its neighbour. Red 300,
  // green -5, blue 16 and alpha 255 pack to 0xFFFF0010.
  auto byte = [](int value) { return uint32_t(value < 0 ? 0 : value > 255 ? 255 : value); };
  *argb = byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
  return true;
}

// Returns BOARD_LOAD_OK or the code of the first requirement that failed. Only the board file, the
// scene name, the scene and a background with a width are required; missing colours, lights or
// look materials do not stop the load.
int CGFX_Board::LoadMap(CGame* game, const char* boardFile)
{
  m_game = game;
  ScriptPtr file(boardFile ? xk_Script_Open(boardFile) : nullptr);
  if (!file) {
    xk_Log_Printf("BOARD: [%s] the board file could not be opened\n", boardFile ? boardFile : "(none)");
    return BOARD_LOAD_NO_BOARD_FILE;
  }
  char sceneName[kNameSize];
  if (!ReadSectionValue(file.get(), "MAP_FILE", sceneName)) {
    xk_Log_Printf("BOARD: [%s] the board file names no map scene (MAP_FILE)\n", boardFile);
    return BOARD_LOAD_NO_MAP_FILE;
  }

  const size_t nameLength = std::strlen(sceneName);
  // Drops the last three characters of the scene name, so a name of 20 keeps 17. A name of three
  // or fewer gives an empty work name, and the look materials are then searched by suffix alone.
  const std::string workName(sceneName, nameLength > 3 ? nameLength - 3 : 0);
  wrapAround = workName.find("Earth_Modern") != std::string::npos;
  // These two are only templates: MakeCountryMaterials copies them for each country, then releases
  // them.
  floodMaterial = LoadLookMaterial(workName, "flood");
  eruptionMaterial = LoadLookMaterial(workName, "eruption");

  XK::Viewport* viewport = GetViewport();
  if (viewport && viewport->camera)
    viewport->camera->local.t.y = 9.0f;

  mapModel = XK::Lump_Load(sceneName);
  if (!mapModel) {
    xk_Log_Printf("BOARD: [%s] the map scene could not be loaded\n", sceneName);
    return BOARD_LOAD_NO_SCENE;
  }
  fixedMapMaterial = XK::xk_Material_Load("Models\\MAP_0001\\T04");
  if (fixedMapMaterial)
    fixedMapMaterial->AddFlags(0x400000, 0);
  // Set on the root alone, not on its tree, so that the countries below can still be picked.
  mapModel->SetFlags(XK::XK_LUMP_FLAG_NO_PICK);
  xk_Board_UsePictureLevelMaterials(mapModel, sceneName);

  // The background would stretch the map's own bounds: measure without it, then put it back.
  background = FindBackground(mapModel);
  // Unlinked, the background no longer belongs to the map's tree, and this function must either
  // attach it again or delete it.
  if (background)
    XK::Lump_Unlink(background);
  XK::xkBox box;
  // Zero means a box was found. Otherwise the map bounds keep the values they had.
  if (XK::Lump_GetBoundingBox(&box, mapModel) == 0) {
    mapMinX = box.min.x, mapMaxX = box.max.x, mapMinZ = box.min.z, mapMaxZ = box.max.z;
  }
  connections = XK::Lump_FindByName(mapModel, "connections");
  // The links are drawn over the countries: a pick through one must reach the country below.
  if (connections)
    XK::Lump_SetFlagsOnTree(connections, XK::XK_LUMP_FLAG_NO_PICK);

  // Without a background the map has no width: the copies and their fade need one.
  if (!background || XK::Lump_GetWorldBoundingBox(nullptr, background, &box) != 0 || !(box.max.x > box.min.x) ||
      !std::isfinite(box.max.x - box.min.x)) {
    // The width test is written as a negated comparison so that a NaN width also ends here, along
    // with zero, negative and infinite ones.
    xk_Log_Printf("BOARD: [%s] the map scene has no background with a size; the map cannot be shown\n", sceneName);
    // The background is still unlinked, so releasing the map's tree would not reach it. It is
    // deleted by hand and the pointer cleared before ReleaseAll runs.
    delete background;
    background = nullptr;
    ReleaseAll();
    return BOARD_LOAD_NO_BACKGROUND;
  }
  backgroundMinX = box.min.x, backgroundMaxX = box.max.x, backgroundMinZ = box.min.z, backgroundMaxZ = box.max.z;
  mapWidth = backgroundMaxX - backgroundMinX;
  mapDepth = backgroundMaxZ - backgroundMinZ;
  // Moves only the lower Z bound, after the depth has been taken. With Z from -100 to 100 the
  // depth stays 200 and the bound becomes -220.
  backgroundMinZ -= 0.6f * mapDepth;
  XK::Lump_SetFlagsOnTree(background, XK::XK_LUMP_FLAG_NO_PICK);
  // Has to happen before MakeWrapCopies, which finds the background among the map's direct
  // children.
  XK::Lump_AttachToParent(background, mapModel);

  // Read before LoadContinents, which paints the continent borders with this colour.
  if (ScriptPtr colours{xk_Script_Open("\\colours.txt")}) {
    uint32_t argb = 0;
    if (xk_Board_ReadColourFile(colours.get(), &argb))
      xk_Colour_FromARGB(argb, &continentBorderColour);
    else
      xk_Log_Printf("BOARD: [\\colours.txt] no <CONTINENT_BORDER> colour; the default border colour is kept\n");
  } else {
    xk_Log_Printf("BOARD: [\\colours.txt] the colour file could not be opened; the default border colour is kept\n");
  }
  if (app) {
    const CFactionColour& listColour = app->GetFactions().GetListColour();
    neutralColour.Assign(XK::FloatColour(listColour.red, listColour.green, listColour.blue, listColour.alpha));
  }

  ReadLights(file.get());
  // Runs before any copies exist, so name searches find the originals and the child counts in
  // SetUpCountry are not raised by side copies.
  LoadContinents(file.get());
  // Features leave the tree before the side copies are made, so that no copy carries them along.
  ExtractFeatureLumps();
  MakeWrapCopies();
  // Needs the left and right connections that MakeWrapCopies has just stored.
  CloneFeatureLumps();
  // Needs the side copies, as each one gets a faded material of its own.
  MakeCountryMaterials();
  cryptActivatedEffect = BoardLoadScene(kBoardCryptActivatedEffect, "the activated crypt effect");
  barracksActivatedEffect = BoardLoadScene(kBoardBarracksActivatedEffect, "the barracks' call effect");
  LoadFeatureModels();
  LoadArrowsAndIcons();
  LoadEffects();
  CreateFeatureMarkers();
  SetUpCamera(file.get());
  // SetUpCamera was the last reader of the board file.
  file.reset();
  LoadFactionExplosions();
  // Comes after MakeWrapCopies so that each sea copy brings its own left and right copies, which
  // fill the corners of the map.
  MakeBackgroundCopies();
  xk_Board_DrawBackgroundLast(background);
  HideCountryCopiesUnlessWrapping();
  return BOARD_LOAD_OK;
}

// A board file without a LIGHTS value is accepted silently and leaves the board without lights of
// its own; a named scene that fails to load is logged.
void CGFX_Board::ReadLights(XK::ScriptFile* file)
{
  char name[kNameSize];
  if (!ReadSectionValue(file, "LIGHTS", name))
    return;
  lights = XK::Lump_Load(name);
  if (!lights) {
    xk_Log_Printf("BOARD: [%s] the light scene could not be loaded\n", name);
    return;
  }
  XK::Viewport* viewport = GetViewport();
  if (viewport && viewport->scene)
    XK::Lump_AttachToParent(lights, viewport->scene);
  if (XK::xk_Shader_GetVertexProfileLevel() > 2) {
    for (XK::Lump* lump = lights; lump; lump = XK::Lump_NextInTree(lump, lights)) {
      // The type is tested before the cast, because the walk passes lumps of other kinds and the
      // root itself.
      auto* light = lump->GetType() == XK::XK_LUMP_TYPE_LIGHT ? static_cast<XK::Light*>(lump->GetObject()) : nullptr;
      if (!light || light->kind != XK::XK_LIGHT_DIRECTIONAL || !XK::Light::CastsShadows(light))
        continue;
      // Only directional lights that already cast shadows get here; the others keep their
      // settings.
      XK::Light::SetNumShadowMaps(light, 1);
      XK::Light::SetSplitShadowMaps(light, true);
      if (viewport)
        XK::Light::SetShadowCamera(light, viewport->camera);
    }
  }
  if (XK::World* world = XK::xk_World_Find("DefaultWorld"))
    XK::xk_World_AddLights(world, lights);
}

void CGFX_Board::LoadContinents(XK::ScriptFile* file)
{
  char section[kNameSize];
  char tag[kNameSize];
  // The first pass only counts the sections, so that the records can be created in one go. The
  // file is then rewound and read again to fill them.
  xk_Script_Rewind(file);
  int count = 0;
  while (xk_Script_ReadSectionName(section, sizeof section, file)) {
    if (strcasecmp(section, "[CONTINENT]") == 0)
      ++count;
  }
  continents = std::vector<CGFX_ContinentRecord>(size_t(count));
  continentCount = count;
  xk_Script_Rewind(file);

  const CBoard* rules = GetRulesBoard();
  // The index moves on only at a continent section, so other sections leave no gaps. It is also
  // the index used to ask the rules board, so the file's order has to match the rules' order.
  for (int c = 0; c < count;) {
    if (!xk_Script_ReadSectionName(section, sizeof section, file))
      break;
    if (strcasecmp(section, "[CONTINENT]") != 0)
      continue;
    CGFX_ContinentRecord& continent = continents[size_t(c)];
    int unused = 0;
    // The number is not used, but it has to be read to get to the name behind it.
    xk_Script_ReadInt(file, &unused);
    char continentName[kNameSize] = {};
    xk_Script_ReadString(file, continentName, sizeof continentName);
    // A continent that is not in the scene keeps its record with a null lump, so the indices of
    // later continents do not shift.
    continent.lump = continentName[0] ? XK::Lump_FindByName(mapModel, continentName) : nullptr;
    if (continent.lump) {
      std::string borderName = std::string(continentName) + "_border";
      continent.border = XK::Lump_FindByName(continent.lump, borderName.c_str());
      if (!continent.border) {
        // The second spelling is tried only when the first is absent: for "asia", "asia_border"
        // and then "asia_highlight".
        borderName = std::string(continentName) + "_highlight";
        continent.border = XK::Lump_FindByName(continent.lump, borderName.c_str());
      }
      if (continent.border) {
        continent.border->SetFlags(XK::XK_LUMP_FLAG_SORT_WITH_PARENT);
        // Shown over the selected country's continent: picks go through it to the countries.
        XK::Lump_SetFlagsOnTree(continent.border, XK::XK_LUMP_FLAG_NO_PICK);
        auto* colour = new XK::FloatColour();
        colour->Assign(continentBorderColour);
        XK::Lump_SetMaterial(continent.border, colour);
        // Gives up the reference held since creation, now that the material has been handed to the
        // border.
        colour->Release();
        continent.border->Hide();
      }
    } else {
      xk_Log_Printf("BOARD: continent %s could not be found in the map scene; its countries are left out\n",
                    continentName);
    }

    // Count the section's countries, then read them from the section's start.
    const int start = xk_Script_Tell(file);
    int countries = 0;
    while (xk_Script_ReadTagName(tag, sizeof tag, file)) {
      if (strcasecmp(tag, "<COUNTRY>") == 0)
        ++countries;
    }
    xk_Script_Seek(file, start);
    continent.countryCount = countries;
    continent.countries = std::vector<CGFX_CountryRecord>(size_t(countries));
    // As with continents, only a country tag advances the index, and a file that ends early stops
    // the loop.
    for (int j = 0; j < countries;) {
      if (!xk_Script_ReadTagName(tag, sizeof tag, file))
        break;
      if (strcasecmp(tag, "<COUNTRY>") != 0)
        continue;
      CGFX_CountryRecord& record = continent.countries[size_t(j)];
      record.countryIndex = j;
      record.continentIndex = c;
      xk_Script_ReadInt(file, &unused);
      char countryName[kNameSize] = {};
      xk_Script_ReadString(file, countryName, sizeof countryName);
      // Searched below the continent rather than in the whole map, so a lump of the same name
      // elsewhere is not taken.
      record.lump = continent.lump && countryName[0] ? XK::Lump_FindByName(continent.lump, countryName) : nullptr;
      if (!record.lump)
        xk_Log_Printf("BOARD: country %s could not be found in the map scene; it is left out\n", countryName);
      else
        SetUpCountry(&record, countryName);
      // The board file may list more than the rules know, so both indices are checked first. The
      // plain flags are set even for a country without a lump.
      if (rules && c < rules->GetNumContinents() && j < rules->GetContinent(c).GetNumCountries()) {
        record.isFloodPlain = rules->GetCountry(c, j).IsFloodPlain();
        record.isLavaPlain = rules->GetCountry(c, j).IsLavaPlain();
      }
      ++j;
    }
    ++c;
  }
}

void CGFX_Board::SetUpCountry(CGFX_CountryRecord* record, const char* name)
{
  XK::Lump* lump = record->lump;
  // Converted first, so that loadX is a world position; later shifts along X are measured from it.
  XK::Lump_ConvertToWorldSpace(lump);
  record->loadX = lump->local.t.x;

  const std::string borderName = std::string(name) + "01";
  // A single child is taken as the border whatever its name. With several, the one called after
  // the country plus "01" is used, such as "peru01"; with no children the result is null.
  record->border = XK::Lump_CountChildren(lump) > 1 ? XK::Lump_FindByName(lump, borderName.c_str()) : lump->GetFirstChild();
  if (record->border) {
    XK::xkBox box;
    if (XK::Lump_GetBoundingBox(&box, record->border) == 0) {
      XK::xkM34 toRoot;
      XK::Lump_GetRelativeMatrix(&toRoot, record->border, mapModel);
      // The middle is in the border's own space (X from 2 to 6 gives 4), so it is carried into the
      // map's space before being stored. Without a box the centre keeps its earlier value.
      const XK::xkV3 middle{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                            (box.min.z + box.max.z) * 0.5f};
      XK::xk_M34_TransformPoint(&record->centre, middle, toRoot);
    }
    record->border->SetFlags(XK::XK_LUMP_FLAG_SORT_WITH_PARENT);
    auto* colour = new XK::FloatColour();
    colour->Assign(countryBorderColour);
    XK::Lump_SetMaterial(record->border, colour);
    colour->Release();
  } else {
    xk_Log_Printf("BOARD: the border of country %s could not be found in the map scene\n", name);
  }

  if (XK::Lump* troop = XK::Lump_FindByName(lump, "troop")) {
    // Taken off while the tile is measured and put back afterwards, so that the marker cannot
    // affect the height it is about to get.
    XK::Lump_Unlink(troop);
    XK::xkBox box;
    // The tile's top is used only when it lies within one unit of zero: 0.3 moves the marker to
    // 0.3, while 5 leaves it at its own height.
    if (BoardCountryBox(lump, &box) && std::fabs(box.max.y) < 1.0f)
      troop->local.t.y = box.max.y;
    XK::Lump_AttachToParent(troop, lump);
    record->troop = troop;
  }
}

void CGFX_Board::ExtractFeatureLumps()
{
  for (XK::Lump* lump = mapModel ? mapModel->GetFirstChild() : nullptr; lump;) {
    if (!IsFeatureLumpName(lump->name)) {
      lump = XK::Lump_NextInTree(lump, mapModel);
      continue;
    }
    // Found before the unlink, while the lump can still lead on through the tree. Its children are
    // skipped because they leave with it.
    XK::Lump* next = XK::Lump_NextSkippingChildren(lump, mapModel);
    XK::Lump_Unlink(lump);
    featureLumps.push_back(lump);
    lump = next;
  }
}

// Three cases: the background and the connections are copied whole, while in other groups each
// member gets its own pair, so that a country's copies move with it. Copies go below the lump
// being copied, so these sibling walks do not run into them.
void CGFX_Board::MakeWrapCopies()
{
  for (XK::Lump* child = mapModel ? mapModel->GetFirstChild() : nullptr; child; child = child->nextSibling) {
    if (child == background) {
      AddWrapCopies(child, mapWidth, child->local.t.y, nullptr, nullptr);
    } else if (child == connections) {
      AddWrapCopies(child, mapWidth, 0.0f, &leftConnections, &rightConnections);
    } else if (!IsBackgroundName(child->name)) {
      for (XK::Lump* member = child->GetFirstChild(); member; member = member->nextSibling)
        AddWrapCopies(member, mapWidth, 0.0f, nullptr, nullptr);
    }
  }
}

void CGFX_Board::CloneFeatureLumps()
{
  // The originals stay unattached in featureLumps; only copies go into the scene, up to three for
  // each feature. Those below the side connections inherit the shift of one map width.
  for (XK::Lump* feature : featureLumps) {
    for (XK::Lump* parent : {leftConnections, connections, rightConnections}) {
      if (parent)
        XK::Lump_AttachToParent(BoardCopyLump(feature), parent);
    }
  }
}

void CGFX_Board::LoadArrowsAndIcons()
{
  // The arrows are drawn over the board without their tails casting into its depth.
  auto prepare = [](XK::Lump* arrow) {
    if (XK::Lump* tail = XK::Lump_FindByName(arrow, "tail"))
      tail->SetFlags(XK::XK_LUMP_FLAG_SCALED);
    for (XK::Material* material : BoardMaterials(arrow)) {
      material->AddFlags(0x800, 0x20);
      // The flags are changed first, so that the passes are built from the new state.
      XK::xk_Material_BuildPasses(material, int32_t(0xFFFFFFEF));
    }
  };
  // Each slot loads the scene for itself instead of sharing one pointer. A slot stays null when
  // the load fails.
  for (XK::Lump*& arrow : attackArrows) {
    arrow = BoardLoadScene(kBoardAttackArrowScene, "the attack arrow");
    if (arrow)
      prepare(arrow);
  }
  for (XK::Lump*& icon : attackIcons)
    icon = BoardLoadScene(kBoardAttackIconScene, "the attack icon");
  moveArrow = BoardLoadScene(kBoardMoveArrowScene, "the move arrow");
  if (moveArrow)
    prepare(moveArrow);
}

void CGFX_Board::LoadEffects()
{
  frozenEffect = BoardLoadScene(kBoardFrozenEffect, "the frozen effect");
  cryptEffect = BoardLoadScene(kBoardCryptEffect, "the crypt effect");
  templeEffect = BoardLoadScene(kBoardTempleEffect, "the temple effect");
}

void CGFX_Board::LoadFactionExplosions()
{
  if (!app)
    return;
  const CFactionList& factions = app->GetFactions();
  const CFaction* faction = factions.GetFirst();
  // Both the pointer and the count end the walk, whichever comes first.
  for (int i = 0; faction && i < factions.GetNumFactions(); ++i, faction = factions.GetNext(faction, false)) {
    // A bare name is an effect scene of the Effects folder.
    std::string name = faction->GetExplosion();
    // "Blast" becomes "\Effects\Blast"; a name that already holds a backslash is used as it is.
    if (name.find('\\') == std::string::npos)
      name = "\\Effects\\" + name;
    XK::Lump* explosion = BoardLoadScene(name.c_str(), "a faction's explosion");
    // A failed load is stored as null too, so that an explosion's index still equals its faction's
    // place in the list.
    factionExplosions.push_back(explosion);
  }
}

void CGFX_Board::MakeBackgroundCopies()
{
  XK::Lump** copies[2] = {&backgroundCopyZMinus, &backgroundCopyZPlus};
  // The copies overlap the sea by a hair: edges that meet exactly, reached through different
  // transforms, round apart and leave a line of the clear colour across the screen.
  constexpr float kOverlap = 0.01f;
  // With a depth of 100 the copies stand at -99.99 and 99.99.
  const float offsets[2] = {-(mapDepth - kOverlap), mapDepth - kOverlap};
  // Both are copied before either is attached: the second copy would otherwise hold the first,
  // a further background standing right on the original.
  for (int i = 0; i < 2; ++i) {
    XK::Lump* copy = BoardCopyLump(background);
    KeepSeaOnly(copy);
    copy->local.t.z += offsets[i];
    // The copy will inherit the background's height as its child, so its own is taken off here.
    copy->local.t.y -= background->local.t.y;
    *copies[i] = copy;
  }
  for (XK::Lump** copy : copies)
    XK::Lump_AttachToParent(*copy, background);
}

// On maps that do not wrap, the country copies are hidden rather than deleted, so their materials
// and child lumps still exist for the code that looks them up. The copies of the background and
// the connections are not touched here.
void CGFX_Board::HideCountryCopiesUnlessWrapping()
{
  if (wrapAround)
    return;
  for (CGFX_ContinentRecord& continent : continents) {
    for (CGFX_CountryRecord& record : continent.countries) {
      for (const char* name : {kLeftCopyName, kRightCopyName}) {
        if (XK::Lump* copy = BoardFindChild(record.lump, name))
          copy->Hide();
      }
    }
  }
}
