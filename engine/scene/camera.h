#pragma once
// Cameras (XK::Camera): the lump object that turns its lump's placement into a view. A camera
// keeps its projection settings, caches the projection, the view-projection and the six frustum
// planes, and registers with a world (engine/scene/world.h).
//
// Cache rule: every setter that changes what a cached matrix depends on clears that matrix's
// validity bit (0x10 projection, 8 view-projection and frustum); the getters recompute lazily.
// The view-projection and the frustum both come from the camera lump's WORLD matrix, so culling
// and drawing agree for cameras under moving parents. The world update clears bit 8 of every
// registered camera each frame. No lock: caches are refreshed by whoever reads them first in a
// frame, on the main thread or inside the render lock.

#include "engine/scene/lump_object.h"

#include <cstdint>

namespace XK {

class World;

// Six planes (near, far, left, right, top, bottom), a point p inside when n.p - d >= 0.
struct Frustum {
  xkPlane planes[6];
  xkM44 matrix;      // the view-projection the planes came from
  uint32_t flags;    // bits 0 and 1 set when the planes are filled
};

inline constexpr uint32_t XK_CAMERA_CUSTOM = 0x1;
inline constexpr uint32_t XK_CAMERA_PERSPECTIVE = 0x2;
inline constexpr uint32_t XK_CAMERA_VIEWPROJ_VALID = 0x8;
inline constexpr uint32_t XK_CAMERA_PROJECTION_VALID = 0x10;

class Camera : public LumpObject {
public:
  Camera();
  int Gather(GatherContext*, Lump*) override { return 0; }
  void Save(SaveStream*) override {}
  void OnAttach(Lump* lump) override { this->lump = lump; }
  // Clears the lump and leaves the world the camera is registered with.
  void OnDetach(Lump* lump) override;

  Frustum frustum{};
  xkM44 viewProjection{};
  xkM44 projection{};
  Lump* lump = nullptr;
  float orthoWidth = 1.0f;
  float orthoHeight = 1.0f;
  uint32_t flags = 0;
  float nearZ = 1.0f;
  float farZ = 1000.0f;
  float fieldOfView = 0.0f;    // degrees
  float tanFieldOfView = 0.0f; // tan(field of view in radians)
  float aspect = 1.7777778f;
  World* world = nullptr;
};

// A new perspective camera of that field of view (the caller holds its one reference).
Camera* xk_Camera_Create(float fieldOfView);
void xk_Camera_SetFieldOfView(Camera* camera, float degrees); // perspective only
void xk_Camera_SetAspectRatio(Camera* camera, float aspect);  // perspective only
// Near and far distances (the orthographic size is xk_Camera_SetOrthoSize).
void xk_Camera_SetClipPlanes(Camera* camera, float nearZ, float farZ);
// The same near and far setter under the name the viewport render uses.
void xk_Camera_SetViewOffset(Camera* camera, float nearZ, float farZ);
void xk_Camera_SetNear(Camera* camera, float nearZ);
void xk_Camera_SetFar(Camera* camera, float farZ);
void xk_Camera_SetOrthoSize(Camera* camera, float width, float height);
void xk_Camera_SetPerspective(Camera* camera, bool on);
void xk_Camera_ClearCustom(Camera* camera);
void xk_Camera_InvalidateProjection(Camera* camera);
void xk_Camera_InvalidateFrustum(Camera* camera);
// Leaves the previous world's camera list and records the new world.
void xk_Camera_SetWorld(Camera* camera, World* world);
// The cached projection, recomputed when stale.
const xkM44* xk_Camera_GetProjection(Camera* camera);
// A perspective projection for another aspect (cache untouched), else the cached projection.
void xk_Camera_GetProjectionForAspect(Camera* camera, xkM44* out, float aspect);
// inverse(lump world matrix) followed by the projection; cached (bit 8).
const xkM44* xk_Camera_GetViewProjectionMatrix(Camera* camera);
void xk_Camera_GetViewProjectionMatrixForAspect(Camera* camera, xkM44* out, float aspect);
// Recomputes the view-projection from the lump's world matrix and extracts the six planes.
void xk_Camera_UpdateFrustum(Camera* camera);
// The frustum, refreshed first when stale.
const Frustum* xk_Camera_GetFrustum(Camera* camera);

// Extracts and normalises the six planes of a view-projection, copies the matrix, flags |= 3.
void xk_Frustum_FromMatrix(const xkM44& viewProjection, Frustum* out);
// 0 outside, 9 crossing the near plane, 1 crossing another plane, 2 wholly inside.
uint32_t xk_Frustum_TestSphere(const Frustum* frustum, const xkV3& centre, float radius);
// True when the box (in the space `world` carries to world space) lies wholly behind one of the
// planes, so nothing of it can be seen; false otherwise, and for an unset box (a point at the
// origin, or min above max on an axis), which proves nothing. Conservative: a box outside the
// frustum only across a corner is not found.
bool xk_Frustum_BoxOutside(const Frustum* frustum, const xkBox& box, const xkM34& world);

} // namespace XK
