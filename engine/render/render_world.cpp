/*
 * Keeps a list of the render worlds, without duplicates and without owning them, and a default
 * world that falls back to an empty stand-by when none is set. A registered world must therefore
 * be unregistered before it is destroyed.
 */
#include <algorithm>

#include "engine/render/scene_view.h"

namespace XK {
namespace {

// The world of viewports made before the scene installs its own: nothing to update or light.
class EmptyWorld final : public RenderWorld {
 public:
  void Update() override { ++m_stamp; }
  int32_t FrameStamp() const override { return m_stamp; }
  void RenderLights() override {}
  void AttachToRoot(RenderLump*) override {}

 private:
  int32_t m_stamp = 0;
};

std::vector<RenderWorld*> g_worlds;
RenderWorld* g_default = nullptr;

}  // namespace

void xk_RenderWorld_Register(RenderWorld* world) {
  if (std::find(g_worlds.begin(), g_worlds.end(), world) == g_worlds.end()) g_worlds.push_back(world);
}

void xk_RenderWorld_Unregister(RenderWorld* world) {
  g_worlds.erase(std::remove(g_worlds.begin(), g_worlds.end(), world), g_worlds.end());
  // Forgetting the default here lets the next xk_RenderWorld_Default call fall back to the empty
  // world instead of a dangling pointer.
  if (g_default == world) g_default = nullptr;
}

RenderWorld* xk_RenderWorld_Default() {
  static EmptyWorld empty;
  if (!g_default) {
    g_default = &empty;
    xk_RenderWorld_Register(&empty);
  }
  return g_default;
}

void xk_RenderWorld_SetDefault(RenderWorld* world) {
  // The previous default stays in the list, and null clears the default without unregistering
  // anything.
  g_default = world;
  if (world) xk_RenderWorld_Register(world);
}

const std::vector<RenderWorld*>& xk_RenderWorld_List() { return g_worlds; }

}  // namespace XK
