// Worlds: the world list, camera and light registration, the per-frame update and the hand-over
// of lights to the renderer.

#include "engine/scene/world.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/tasks/task.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/render_services.h"
#include "engine/scene/shadow_quality.h"

#include <algorithm>
#include <cstring>

namespace XK {
namespace {

// Worlds live until the process ends; the list is never destroyed, so it still holds them then.
std::vector<World*>& List() {
  // The pointer is static, so the list is built on first use and no destructor runs for it at
  // exit.
  static auto* worlds = new std::vector<World*>;
  return *worlds;
}

World* g_default = nullptr;
// Set by xk_World_Update and cleared at the end of xk_World_RenderLights, so it stays set for
// whatever is drawn between the two calls.
World* g_current = nullptr;
// Advances once per world update, not once per frame: updating two worlds moves it by 2.
uint32_t g_frameStamp = 0;

constexpr const char* kDefaultName = "DefaultWorld";

// Compares exactly, without tolerance, and reads the twelve floats as one run, so xkM34 must keep
// its position directly after the 3x3 part. A NaN makes the matrices unequal.
bool MatricesEqual(const xkM34& a, const xkM34& b) {
  const float* pa = a.m[0];
  const float* pb = b.m[0];
  for (int i = 0; i < 12; ++i) {
    if (pa[i] != pb[i]) {
      return false;
    }
  }
  return true;
}

struct ShadowWalk {
  World* world;
  uint32_t stamp;
};

// Sorts one visited lump into the world's shadow lists. A lump that is inactive or flagged to skip
// its children leaves with 2, without a matrix update or a list entry; one flagged as both caster
// and receiver goes into both lists.
int CollectShadowLumps(Lump* lump, void* user) {
  auto* walk = static_cast<ShadowWalk*>(user);
  if (!(lump->flags & XK_LUMP_FLAG_ACTIVE) || (lump->flags & XK_LUMP_FLAG_SKIP_CHILDREN)) {
    return 2;
  }
  if (!(lump->flags & XK_LUMP_FLAG_NOT_CAPTURED)) {
    Lump_UpdateWorldMatrix(walk->world, lump, walk->stamp);
    if (lump->flags & XK_LUMP_FLAG_SHADOW_CASTER) {
      walk->world->shadowCasters.push_back(lump);
    }
    if (lump->flags & XK_LUMP_FLAG_SHADOW_RECEIVER) {
      walk->world->shadowReceivers.push_back(lump);
    }
  } else if (lump->firstChild) {
    // A not-captured lump stays out of both lists, but one with children still gets its world
    // matrix for this stamp.
    Lump_UpdateWorldMatrix(walk->world, lump, walk->stamp);
  }
  return 0;
}

// The world's lights that cast shadows.
int CountShadowedLights(const World& world) {
  int count = 0;
  for (const WorldLightEntry& entry : world.lights)
    if (entry.lump && entry.lump->object && Light::CastsShadows(static_cast<const Light*>(entry.lump->object))) ++count;
  return count;
}

} // namespace

World::World(const char* worldName) : name(worldName ? worldName : "") {
  root = new Lump(XK_LUMP_TYPE_NULL, "UniverseRoot");
}

World::~World() { delete root; }

World* xk_World_Create(const char* name) {
  World* world = new World(name);
  List().push_back(world);
  return world;
}

World* xk_World_GetDefault() {
  if (!g_default) {
    g_default = xk_World_Create(kDefaultName);
  }
  return g_default;
}

World* xk_World_Find(const char* name) {
  // Runs before the search so that "DefaultWorld" is found even if nothing has asked for it yet. A
  // null name still creates it, then matches nothing.
  xk_World_GetDefault();
  for (World* world : List()) {
    if (name && world->name == name) {
      return world;
    }
  }
  return nullptr;
}

const std::vector<World*>& xk_WorldList() { return List(); }

void xk_World_AddCameras(World* world, Lump* root) {
  Lump_VisitTree(
      root,
      [](Lump* lump, void* user) {
        if (lump->type == XK_LUMP_TYPE_CAMERA && lump->object) {
          auto* target = static_cast<World*>(user);
          auto* camera = static_cast<Camera*>(lump->object);
          target->cameras.push_back(lump);
          if (camera->world) {
            xk_World_RemoveCamera(lump, camera->world); // the older entry goes
          }
          camera->world = target;
        }
        return 0;
      },
      world);
}

void xk_World_RemoveCamera(Lump* lump, World* world) {
  auto& cameras = world->cameras;
  if (auto it = std::find(cameras.begin(), cameras.end(), lump); it != cameras.end()) {
    cameras.erase(it);
  }
}

void xk_World_AddLights(World* world, Lump* root) {
  Lump_VisitTree(
      root,
      [](Lump* lump, void* user) {
        if (lump->type == XK_LUMP_TYPE_LIGHT && lump->object) {
          auto* target = static_cast<World*>(user);
          auto* light = static_cast<Light*>(lump->object);
          if (light->world) {
            // Also when re-added to its own world: the light keeps exactly one entry.
            xk_World_RemoveLight(light->world, lump);
          }
          // Beyond the player's number of shadowed lights a light lights without its shadows.
          if (Light::CastsShadows(light) && CountShadowedLights(*target) >= xk_Shadow_Quality().lights) {
            // The count is taken after the light has left its old entry, so re-adding does not
            // count it against itself: with a limit of 2 and two shadowed lights, re-adding one
            // finds a count of 1 and keeps its shadows. The flag is cleared on the light itself
            // and is not set again here if a slot frees up later.
            light->shadowFlags &= ~XK_SHADOW_CASTS;
            xk_Light_ReleaseShadows(light);
          }
          target->lights.push_back(WorldLightEntry{lump, {}, 0});
          light->world = target;
        }
        return 0;
      },
      world);
}

void xk_World_RemoveLight(World* world, Lump* lump) {
  auto& lights = world->lights;
  lights.erase(std::remove_if(lights.begin(), lights.end(), [lump](const WorldLightEntry& e) { return e.lump == lump; }),
               lights.end());
}

void xk_World_RemoveLights(World* world, Lump* root) {
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) {
    if (lump->type == XK_LUMP_TYPE_LIGHT && lump->object) {
      xk_World_RemoveLight(world, lump);
    }
  }
}

void xk_World_Update(World* world) {
  const uint32_t stamp = ++g_frameStamp;
  g_current = world;
  if (world->root) {
    Lump* root = world->root;
    root->world = root->local;
    for (auto* list : {&world->shadowCasters, &world->shadowReceivers}) {
      // Cleared even when no light needs shadows, so lumps of an earlier update do not linger.
      list->clear();
      list->reserve(list->size() + 4);
    }
    world->cameras.reserve(world->cameras.size() + 4);
    world->lights.reserve(world->lights.size() + 4);
    for (Lump* cameraLump : world->cameras) {
      static_cast<Camera*>(cameraLump->object)->flags &= ~XK_CAMERA_VIEWPROJ_VALID;
      Lump_UpdateWorldMatrixPath({stamp, cameraLump, world});
    }
    world->updated = 1;
    // The tree is walked only if some light both casts shadows and has shadow maps; otherwise both
    // lists stay empty. Inactive lights count here too.
    const bool anyShadows = std::any_of(world->lights.begin(), world->lights.end(), [](const WorldLightEntry& e) {
      const auto* light = static_cast<const Light*>(e.lump->object);
      return light && Light::CastsShadows(light) && Light::HasShadowMaps(light);
    });
    if (anyShadows) {
      ShadowWalk walk{world, stamp};
      Lump_VisitTree(root, CollectShadowLumps, &walk);
    }
    world->lightSet.lights.clear();
    world->lightsChanged = 0;
    for (WorldLightEntry& entry : world->lights) {
      Lump* lump = entry.lump;
      auto* light = static_cast<Light*>(lump->object);
      const uint8_t active = (lump->flags & XK_LUMP_FLAG_ACTIVE) ? 1 : 0;
      if (active && light) {
        // The world matrix must be current before xk_Light_Update receives it and the comparison
        // below reads it.
        Lump_UpdateWorldMatrixPath({stamp, lump, world});
        world->lightSet.lights.push_back(light);
        xk_Light_Update(light, lump, &lump->world);
        if (!world->lightsChanged && light->kind != XK_LIGHT_DIRECTIONAL &&
            !MatricesEqual(entry.lastMatrix, lump->world)) {
          world->lightsChanged = 1;
          entry.lastMatrix = lump->world;
        }
      }
      // Switching on or off counts as a change for directional lights too. A new entry starts at
      // 0, so an active light raises the mark on its first update, while one that stays inactive
      // does not.
      if (entry.lastActive != active) {
        world->lightsChanged = 1;
        entry.lastActive = active;
      }
    }
    xk_LightSet_Build(&world->lightSet);
  }
  // Reset even for a world without a root, so xk_World_AnyActive sees only what was set after the
  // latest update.
  world->screenEffect = 0;
}

void xk_World_RenderLights(World* world) {
  {
    // The lock also covers the pending tasks, which run even when there is no renderer, and is
    // released before the current world is cleared.
    RenderLockScope lock;
    if (ISceneRenderer* renderer = xk_Scene_GetRenderer()) {
      renderer->ResetFrameLights();
      for (const WorldLightEntry& entry : world->lights) {
        if (entry.lump->flags & XK_LUMP_FLAG_ACTIVE) {
          renderer->AddLight(entry.lump->local, entry.lump);
        }
      }
    }
    xk_Task_RunAll();
  }
  g_current = nullptr;
}

bool xk_World_AnyActive() {
  return std::any_of(List().begin(), List().end(), [](const World* w) { return w->screenEffect != 0; });
}

uint32_t xk_World_FrameStamp() { return g_frameStamp; }
World* xk_World_Current() { return g_current; }

} // namespace XK
