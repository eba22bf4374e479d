/*
 * Makes a directional light, writes it as a scene record and loads that back, then puts the loaded
 * copy in the scene and gives a new world the lights and the camera. The split functions work on
 * that same light through the returned lump.
 */
#include "engine/scene/model/tests/gl_scene_light.h"

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/save_stream.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/writer/scene_writer.h"
#include "engine/scene/world.h"

namespace XK::Test {

World* CreateSunlitWorld(const char* name, Lump* scene, Lump* camera, xkV3 direction, Lump** sun) {
  // Unit length makes the offset below exactly 40 units back along the light: (0, -1, 0) puts it
  // at (0, 40, 0).
  xk_V3_Normalise(&direction);
  auto* authored = new Lump(XK_LUMP_TYPE_LIGHT, "sun");
  xk_M34_SetIdentity(&authored->local);
  xk_M34_LookAlong(&authored->local, {0, 1, 0}, direction, true);
  authored->local.t = {-direction.x * 40, -direction.y * 40, -direction.z * 40};  // the map's near plane is behind the scene
  Light* light = xk_Light_Create(nullptr, FloatColour(1, 1, 1, 1), authored, XK_LIGHT_DIRECTIONAL, 100, 0, 0, 1,
                                 XK_SHADOW_CASTS, nullptr, 512, 512, 0.002f, 40, 40);
  Lump_SetObject(authored, light);
  light->Release();
  // Read back from its scene record, as a scene file brings a light: the shadow quality applies.
  SaveStream record;
  xk_SceneWriter_SaveLumps(authored, &record);
  delete authored;
  const std::vector<uint8_t> bytes = record.Bytes();
  auto* lump = new Lump;
  Lump_LoadFromMemory(lump, bytes.data(), bytes.size(), "");
  // Joins the tree before the world is handed the scene's lights.
  Lump_AttachAsLastChild(lump, scene);
  *sun = lump;
  World* world = xk_World_Create(name);
  xk_World_AddLights(world, scene);
  xk_World_AddCameras(world, camera);
  return world;
}

void SplitSunShadows(Lump* sun, Lump* camera, int splits) {
  auto* light = static_cast<Light*>(sun->object);
  Light::SetNumShadowMaps(light, splits);
  Light::SetSplitShadowMaps(light, true);
  Light::SetShadowCamera(light, camera);
}

// Returned by value, so the caller's list stays as it was when later frames compute new distances.
std::vector<float> SunSplitDistances(Lump* sun) { return static_cast<Light*>(sun->object)->splitDistances; }

} // namespace XK::Test
