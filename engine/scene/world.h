#pragma once
// Worlds (XK::World): named scenes. Each has one root lump named "UniverseRoot", the lists of its
// registered cameras and lights (with each light's state of the previous frame), two per-frame
// lump lists (shadow casters and receivers) and its light set.
//
// Worlds live in one process-wide list in creation order and are never freed while the program
// runs. "DefaultWorld" is made on first use. The frame render updates every world once per frame
// (xk_World_Update) before its viewports and hands its lights to the renderer after them
// (xk_World_RenderLights). Updates and rendering run on the main thread; registrations happen on
// the main thread or a loading thread while no frame renders.

#include "engine/maths/types.h"
#include "engine/scene/light.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

class Lump;

struct WorldLightEntry {
  Lump* lump;
  xkM34 lastMatrix; // zero for a new entry, so the first update counts as a change
  uint8_t lastActive;
};

class World {
public:
  explicit World(const char* name);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  std::string name;
  Lump* root = nullptr;
  uint32_t reserved = 0;
  std::vector<Lump*> cameras;
  std::vector<WorldLightEntry> lights;
  std::vector<Lump*> shadowCasters;
  std::vector<Lump*> shadowReceivers;
  uint8_t updated = 0;
  uint8_t lightsChanged = 0;
  uint8_t screenEffect = 0;
  LightSet lightSet;
};

// A new world appended to the list; null when out of memory.
World* xk_World_Create(const char* name);
World* xk_World_GetDefault();
// The first world of that exact name ("DefaultWorld" made first when missing), or null.
World* xk_World_Find(const char* name);
// The world list in creation order.
const std::vector<World*>& xk_WorldList();
// Registers every camera lump (type 11) of the subtree, taking each from its previous world.
void xk_World_AddCameras(World* world, Lump* root);
void xk_World_RemoveCamera(Lump* lump, World* world);
// Registers every light lump (type 17) of the subtree, taking each from its previous world. A light
// already registered with this world keeps one entry.
void xk_World_AddLights(World* world, Lump* root);
// Removes every entry of the lump, keeping the order of the others.
void xk_World_RemoveLight(World* world, Lump* lump);
void xk_World_RemoveLights(World* world, Lump* root);
// The per-frame update: stamp, camera and light matrices, shadow lists, lights-changed, light set.
void xk_World_Update(World* world);
// Hands the active lights to the renderer under the render lock and runs the pending tasks.
void xk_World_RenderLights(World* world);
// True when any world has its screen-effect byte set.
bool xk_World_AnyActive();
// The process-wide frame stamp and the world being updated and rendered (null between worlds).
uint32_t xk_World_FrameStamp();
World* xk_World_Current();

} // namespace XK
