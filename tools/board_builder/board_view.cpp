/*
 * Starts the engine without a window, builds a small scene from a light file and a map file, draws
 * a few frames and turns what it finds into an exit code. ColourCountries gives each tile its own
 * material and returns which faction each country got; Probe later compares the pixels of the last
 * frame with that list. The engine must be running before anything is loaded, and the log is read
 * before it shuts down.
 */
#include "tools/board_builder/board_view.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/materials/rendering_pass.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/render_hooks.h"
#include "engine/render/text/text_hooks.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/world.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/frame.h"
#include "engine/startup/startup.h"
#include "platform/gpu/gpu.h"
#include "platform/os/null/null_os.h"

#include "tools/common/frame_step_clock.h"
#include "tools/common/log_echo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace XK {
namespace {

constexpr float kFieldOfView = 40.601f;

// Writes a float4 constant of every XML pass of the material that declares it.
void SetConstant(Material* material, const char* alias, const float value[4]) {
  // Passes of another class, and passes without a constant of this alias, are left as they are.
  for (int p = 0; p < material->passCount; ++p)
    if (auto* pass = dynamic_cast<Material2RenderingPass*>(material->passes[p]))
      for (xkPassConstant& c : pass->constants)
        if (c.alias == alias) std::memcpy(c.value, value, sizeof c.value);
}

// Ties a country to an index into BoardViewOptions::factions, the colour Probe expects to see
// there.
struct Country {
  Lump* lump;          // the country
  int faction;
};

// Gives each country (a lump with a "<name>_land" child) a named copy of its tile material in
// its faction's colour, forced on the tile.
std::vector<Country> ColourCountries(Lump* map, const BoardViewOptions& o, std::vector<Material*>* made) {
  // Walks exactly two levels: the map's children are the continents and their children the
  // countries.
  std::vector<Country> countries;
  int continent = 0;
  for (Lump* c = map->firstChild; c; c = c->nextSibling) {
    // The board hides each continent's outline until the continent flashes.
    if (c->name)
      if (Lump* outline = Lump_FindByName(c, (std::string(c->name) + "_border").c_str())) outline->Hide();
    int index = 0;
    for (Lump* country = c->firstChild; country; country = country->nextSibling) {
      if (!country->name) continue;
      Lump* tile = Lump_FindByName(country, (std::string(country->name) + "_land").c_str());
      Model* model = tile ? tile->GetModel() : nullptr;
      // The tile's own material (the map's country material) is the one the board copies.
      Material* base = model && model->geometry && !model->geometry->meshes.empty()
                           ? model->geometry->meshes.front().material
                           : nullptr;
      // An empty faction list ends here for every country, which also keeps the modulo below from
      // dividing by zero.
      if (!base || o.factions.empty()) continue;
      char name[64];
      // Both numbers count only what was coloured: the third coloured country of the second
      // continent with any is country_1_2.
      std::snprintf(name, sizeof name, "country_%d_%d", continent, index++);
      Material* copy = xk_Material_CreateNamedCopy(base, name);
      // The count runs on across continents: with three factions, the first five countries get 0,
      // 1, 2, 0, 1.
      const int faction = int(countries.size() % o.factions.size());
      const float colour[4] = {o.factions[size_t(faction)][0], o.factions[size_t(faction)][1],
                               o.factions[size_t(faction)][2], 1.0f};
      SetConstant(copy, "originalColour", colour);
      SetConstant(copy, "attackersColour", colour);
      Lump_SetMaterial(tile, copy);
      tile->SetFlags(XK_LUMP_FLAG_FORCE_MATERIAL);
      // The caller releases the copies through this list once the scene is gone.
      made->push_back(copy);
      countries.push_back({country, faction});
    }
    if (index > 0) ++continent;
  }
  return countries;
}

// Hue-only distance: the colours scaled to unit length, so light and shade do not count.
float HueDistance(const float a[3], const std::array<float, 3>& b) {
  // The small term keeps black from dividing by zero. (0.8, 0.4, 0) and (0.4, 0.2, 0) both scale
  // to about (0.894, 0.447, 0), so their distance is practically 0. The result is a squared
  // distance, good for comparing only.
  const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) + 1e-6f;
  const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) + 1e-6f;
  float d = 0;
  for (int k = 0; k < 3; ++k) d += (a[k] / la - b[size_t(k)] / lb) * (a[k] / la - b[size_t(k)] / lb);
  return d;
}

// The probes: each country's label point, projected, must show its faction's hue.
int Probe(const std::vector<Country>& countries, Lump* camera, Viewport* viewport, const BoardViewOptions& o) {
  std::vector<uint8_t> argb;
  uint32_t width = 0, height = 0;
  // An unreadable frame counts as a failure, since no country could be checked.
  if (xk_Render_Device()->ReadRenderTarget(&argb, &width, &height) != kGpuOk) {
    std::fprintf(stderr, "board_view: cannot read the frame back\n");
    return 1;
  }
  xkM44 viewProjection;
  // The viewport's own aspect is used, so that points land where the frame drew them.
  xk_Camera_GetViewProjectionMatrixForAspect(static_cast<Camera*>(camera->object), &viewProjection, viewport->aspect);
  int missed = 0;
  for (const Country& c : countries) {
    Lump* troop = Lump_FindByName(c.lump, "troop");
    // A country without a "troop" lump is probed at its own origin.
    const xkV3 p = troop ? troop->world.t : c.lump->world.t;
    xkV4 clip;
    xk_M44_TransformV4(&clip, {p.x, p.y, p.z, 1.0f}, viewProjection);
    if (clip.w <= 0) continue; // behind the camera: nothing to probe
    // Maps -1..1 to pixels, whose centres lie half a pixel in, with y turned over because rows run
    // downwards. In a 1280 by 720 frame, 0.25 across gives 799.5, rounded to 800, and 0.5 up gives
    // 179.5, rounded to 180.
    const int x = int(std::lround((clip.x / clip.w * 0.5f + 0.5f) * float(width) - 0.5f));
    const int y = int(std::lround((0.5f - clip.y / clip.w * 0.5f) * float(height) - 0.5f));
    // A point outside the frame is skipped and does not count as missed.
    if (x < 0 || y < 0 || x >= int(width) || y >= int(height)) continue;
    const uint8_t* px = &argb[(size_t(y) * width + size_t(x)) * 4];
    // The bytes lie blue, green, red in memory; this puts them in the order of the faction
    // colours.
    const float seen[3] = {px[2] / 255.0f, px[1] / 255.0f, px[0] / 255.0f};
    int nearest = 0;
    // Brightness is ignored here, so factions must differ in hue: a dark and a light red could not
    // be told apart.
    for (size_t f = 1; f < o.factions.size(); ++f)
      if (HueDistance(seen, o.factions[f]) < HueDistance(seen, o.factions[size_t(nearest)])) nearest = int(f);
    if (nearest != c.faction) {
      std::fprintf(stderr, "board_view: %s at (%d, %d) shows %02X%02X%02X, nearest to faction %d, not %d\n", c.lump->name,
                   x, y, px[2], px[1], px[0], nearest, c.faction);
      ++missed;
    }
  }
  std::printf("probes %zu missed %d\n", countries.size(), missed);
  return missed ? 1 : 0;
}

// Split shadow maps that follow the camera for every shadow-casting directional light.
void PrepareLights(Lump* lights, Lump* camera) {
  // Visits the whole tree under `lights`; lumps that hold something other than a light fail the
  // cast and are passed over.
  for (Lump* l = lights; l; l = Lump_NextInTree(l, lights)) {
    auto* light = dynamic_cast<Light*>(l->object);
    if (!light || light->kind != XK_LIGHT_DIRECTIONAL || !Light::CastsShadows(light)) continue;
    // The count, the split and the camera are set before the maps are created from them.
    Light::SetNumShadowMaps(light, 1);
    Light::SetSplitShadowMaps(light, true);
    Light::SetShadowCamera(light, camera);
    Light::CreateShadowMaps(light);
  }
}

} // namespace

int xk_BoardView_Run(const BoardViewOptions& o) {
  FrameStepClock clock;
  // The settings keep a bare pointer to this, and it is freed only on return, after
  // xk_Engine_Shutdown.
  std::unique_ptr<IOs> os(new NullOs);
  xk_Render_InstallEngineHooks();
  xk_Text_InstallEngineHooks();
  xk_Materials_InstallEngineHooks();
  xk_Models_InstallEngineHooks();
  EngineSettings settings;
  settings.applicationName = "board_view";
  settings.os = os.get();
  settings.displayWidth = o.width;
  settings.displayHeight = o.height;
  settings.frameRateMode = kFrameRateFixed;
  settings.frameRate = 60.0f;
  xk_TestGameBuildSettings();
  // Returns at once, as none of the objects torn down at the end exist yet.
  if (int code = xk_Engine_Start(&settings); code != 0) {
    std::fprintf(stderr, "board_view: engine start-up failed with code %d\n", code);
    return 1;
  }
  // Taken after start-up, so only what is logged from here on can fail the run.
  const uint64_t logMark = xk_Tool_LogMark(xk_Log_Path());
  ApplicationInfo* info = xk_DataPath_GetInstance() ? xk_DataPath_GetInstance() : xk_DataPath_Construct();
  // The scene loads below look for their files through this path, so it has to be added first.
  xk_DataPath_AddPath(info, kDataPaths, o.data.c_str(), 1, 1.0f);

  xkM34 view;
  // Nine units up and 5.2 south of the centre, aimed slightly north of it: 9 down over 5.35 along,
  // a view about 59 degrees below the horizontal.
  const xkV3 from = {0.0f, 9.0f, -5.2f}, to = {0.0f, 0.0f, 0.15f};
  xk_M33_LookAt(&view, to, from, 0.0f);
  view.t = from;
  Lump* camera = Lump_CreateCamera(&view, kFieldOfView);
  World* world = xk_World_Find("DefaultWorld") ? xk_World_Find("DefaultWorld") : xk_World_Create("DefaultWorld");
  xk_World_AddCameras(world, camera);
  Lump* root = new Lump(XK_LUMP_TYPE_NULL, "SceneRootLump");
  const xkDisplay& display = xk_Display();
  // Sized by the display's render size, which need not be taken from the options here.
  Viewport* viewport = xk_Viewport_Create(camera, 1, root, 0, 0, display.renderWidth, display.renderHeight, 0, true, nullptr);
  viewport->clearColour = 0xFF0E1418;
  // The graphics root's ambient colour for the main viewport.
  xk_Viewport_SetAmbientColour(viewport, 0xFF404040);
  xk_Viewport_SetFlags(viewport, kViewportClearColour | kViewportClearDepth);

  int result = 0;
  std::vector<Material*> made;
  Lump* lights = Lump_Load(o.lights.c_str());
  Lump* map = Lump_Load(o.scene.c_str());
  // A failed load does not return: it skips the frames and still goes through the log check and
  // the teardown.
  if (!lights || !map) {
    std::fprintf(stderr, "board_view: cannot load %s\n", !lights ? o.lights.c_str() : o.scene.c_str());
    result = 1;
  } else {
    Lump_AttachToParent(lights, root);
    PrepareLights(lights, camera);
    xk_World_AddLights(world, lights);
    Lump_AttachToParent(map, root);
    // The list points at lumps of the map, so it is good only while the scene root lives.
    const std::vector<Country> countries = ColourCountries(map, o, &made);
    for (int frame = 0; frame < o.frames; ++frame) {
      xk_Frame_PreUpdate();
      xk_Frame_Render();
      // The shot and the probes read the frame just rendered, before xk_Frame_End closes it.
      // Without a shot path the probes still run.
      if (frame + 1 == o.frames) {
        if (!o.shot.empty() && xk_Render_WriteScreenshot(o.shot) != 0) {
          std::fprintf(stderr, "board_view: cannot write the shot %s\n", o.shot.c_str());
          result = 1;
        }
        // Or-ing keeps an earlier failure of the shot when the probes pass.
        result |= Probe(countries, camera, viewport, o);
      }
      xk_Frame_End();
      xk_Frame_Update();
    }
  }
  if (xk_Tool_EchoLogSince("board_view", xk_Log_Path(), logMark) > 0) result = 1;
  // The viewport was given both the root and the camera, so it goes before them; the material
  // copies go after the tiles that wore them.
  xk_Viewport_Destroy(viewport);
  delete root;
  delete camera;
  for (Material* m : made) xk_Material_Release(m);
  xk_Engine_Shutdown(&settings);
  return result;
}

} // namespace XK
