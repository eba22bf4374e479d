/*
 * Holds one process-wide renderer pointer, null until installed; the caller keeps ownership.
 */
#include "engine/scene/render_services.h"

namespace XK {
namespace {
ISceneRenderer* g_renderer = nullptr;
}

void xk_Scene_SetRenderer(ISceneRenderer* renderer) { g_renderer = renderer; }
ISceneRenderer* xk_Scene_GetRenderer() { return g_renderer; }

} // namespace XK
