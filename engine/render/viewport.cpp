/*
 * Keeps the viewports in one list sorted by order key and derives the camera mathematics of each:
 * aspect, depth terms, projection, side planes for sphere culling, and pick rays. A new rectangle
 * updates the aspect at once and new clip distances the depth terms, while the side planes and the
 * tangent of the field of view wait for RefreshSidePlanes. BuildProjection calls that itself, but
 * ClassifySphere reads the cached planes as they are, so a refresh has to come before it.
 */
#include "engine/render/viewport.h"

#include <cmath>

#include "engine/maths/vector.h"
#include "engine/render/display.h"
#include "engine/render/viewport_target.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

namespace XK {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kWideFactor = 4.85f;
constexpr float kMinimumNear = 0.001f;

Viewport* g_head = nullptr;
RayQuery g_rayQuery = nullptr;

Camera* CameraOf(const Viewport* v) { return v && v->camera ? dynamic_cast<Camera*>(v->camera->object) : nullptr; }

bool IsPerspective(const Camera* c) { return (c->flags & XK_CAMERA_PERSPECTIVE) != 0; }

void AttachToRoot(World* world, Lump* lump) {
  if (lump && !lump->parent && world->root) Lump_AttachToParent(lump, world->root);
}

xkV3 Normalised(float x, float y, float z) {
  xkV3 v{x, y, z};
  xk_V3_Normalise(&v);
  return v;
}

// Must run after each change of either clip distance. With near 1 and far 200 depthScale is 200 /
// 199, so z = 1 maps to 0 and z = 200 to 200, which is 1 after the division by z.
void SetDepthTerms(Viewport* v) {
  v->depthScale = v->farClip / (v->farClip - v->nearClip);
  v->invDepthRange = 1.0f / (v->farClip - v->nearClip);
}

// Outside a side plane given as a (sin, cos) pair in plane.x or .y and .z.
bool Outside(float r, float p, float z, float s, float c) { return r < p * c - z * s || -r > p * c + z * s; }
// p * c - z * s is the signed distance beyond the plane on the positive side, p * c + z * s the
// distance inside the opposite one. At 45 degrees with r = 1 and z = 10, p = 12 gives 1.41 and is
// outside, while p = 10 gives 0 and crosses.
bool Crosses(float r, float p, float z, float s, float c) { return -r < p * c - z * s || p * c + z * s < r; }

}  // namespace

Viewport* xk_Viewport_Create(Lump* camera, int32_t orderKey, Lump* scene, int32_t x, int32_t y,
                             int32_t width, int32_t height, int32_t userWord, bool enabled, World* world) {
  auto* v = new Viewport{};
  v->orderKey = orderKey;
  v->userWord = userWord;
  v->enabled = enabled ? 1 : 0;
  v->camera = camera;
  v->scene = scene;
  v->world = world ? world : xk_World_GetDefault();
  v->nearClip = 1.0f;
  v->farClip = 200.0f;
  SetDepthTerms(v);
  v->fogStart = v->fog2Start = 1.0f;
  v->fogEnd = v->fog2End = 200.0f;
  v->ambientColour = 0xFF101010;
  v->renderJob.done = true;
  v->clearJob.done = true;
  xk_Viewport_SetRect(v, x, y, width, height);
  // Stops at the first key not below the new one, so among equal keys the newest viewport comes
  // first.
  Viewport** at = &g_head;
  while (*at && (*at)->orderKey < orderKey) at = &(*at)->next;
  v->next = *at;
  *at = v;
  AttachToRoot(v->world, camera);
  AttachToRoot(v->world, scene);
  return v;
}

// A viewport no longer in the list, as after ClearList, is still freed. Its lumps stay attached to
// the world. The viewport must not be null.
void xk_Viewport_Destroy(Viewport* viewport) {
  for (Viewport** at = &g_head; *at; at = &(*at)->next) {
    if (*at == viewport) {
      *at = viewport->next;
      break;
    }
  }
  xk_Viewport_ReleaseTarget(viewport);
  delete viewport;
}

Viewport* xk_Viewport_GetByIndex(int32_t n) {
  if (n < 0) return nullptr;
  Viewport* v = g_head;
  while (v && n-- > 0) v = v->next;
  return v;
}

Viewport* xk_Viewport_First() { return g_head; }
void xk_Viewport_ClearList() { g_head = nullptr; }

void xk_Viewport_SetClipPlanes(Viewport* v, float nearZ, float farZ) {
  if (!v || farZ <= nearZ) return;
  v->nearClip = nearZ < kMinimumNear ? kMinimumNear : nearZ;
  v->farClip = farZ;
  SetDepthTerms(v);
}

void xk_Viewport_SetRect(Viewport* v, int32_t x, int32_t y, int32_t width, int32_t height, bool resizeTarget) {
  if (!v) return;
  v->x = x, v->y = y, v->width = width, v->height = height;
  v->sourceX = 0, v->sourceY = 0, v->sourceWidth = width, v->sourceHeight = height;
  xk_Viewport_UpdateAspect(v);
  // Targets are square: the width serves for both sides and the height is not used.
  if (resizeTarget && v->targetImage) xk_Viewport_ResizeTarget(v, width);
}

void xk_Viewport_UpdateAspect(Viewport* v) {
  const float correction = xk_Display().pixelAspectCorrection > 0.0f ? xk_Display().pixelAspectCorrection : 1.0f;
  v->aspect = v->height ? float(v->width) / float(v->height) * correction : 1.0f;
}

// The display's correction is folded into each stored aspect, so a change to it takes effect only
// once these are recomputed.
void xk_Viewport_UpdateAllAspects() {
  for (Viewport* v = g_head; v; v = v->next) xk_Viewport_UpdateAspect(v);
}

void xk_Viewport_SetFlags(Viewport* v, uint32_t flags) {
  if (v) v->flags = flags;
}

void xk_Viewport_SetAmbientColour(Viewport* v, uint32_t argb) {
  if (v) v->ambientColour = argb;
}

Viewport* xk_Viewport_SetFogStart(Viewport* v, float value) { return v ? (v->fogStart = value, v) : v; }
Viewport* xk_Viewport_SetFogEnd(Viewport* v, float value) { return v ? (v->fogEnd = value, v) : v; }
Viewport* xk_Viewport_SetFog2Start(Viewport* v, float value) { return v ? (v->fog2Start = value, v) : v; }
Viewport* xk_Viewport_SetFog2End(Viewport* v, float value) { return v ? (v->fog2End = value, v) : v; }

uint32_t xk_Viewport_SetMarkerWord(Viewport* v, uint32_t value) {
  if (v) v->markerWord = value;
  return value;
}

// Appends lights that have alpha and some colour; it neither empties the list nor looks for
// duplicates, so each collection needs a cleared list.
int xk_Viewport_CollectLight(Lump* lump, Viewport* v) {
  const Light* light = lump && v && lump->type == XK_LUMP_TYPE_LIGHT ? dynamic_cast<const Light*>(lump->object) : nullptr;
  if (light && light->colour.alpha != 0.0f &&
      (light->colour.red != 0.0f || light->colour.green != 0.0f || light->colour.blue != 0.0f))
    v->lights.push_back(lump);
  return 0;
}

bool xk_Viewport_IsEarlyPassA(const Viewport* v) { return (v->flags & kViewportEarlyPassA) != 0; }
bool xk_Viewport_IsEarlyPassB(const Viewport* v) { return (v->flags & kViewportEarlyPassB) != 0; }
bool xk_Viewport_IsRenderToTexture(const Viewport* v) { return (v->flags & kViewportRenderToTexture) != 0; }

// EarlyPassB has no say here: 0x2000 alone is ordinary, 0x200 is not, 0x600 is, and 0x100 rules it
// out in any mix.
bool xk_Viewport_IsOrdinary(const Viewport* v) {
  if (v->flags & kViewportRenderToTexture) return false;
  if (v->flags & kViewportEarlyPassA) return (v->flags & kViewportEarlyAlsoOrdinary) != 0;
  return true;
}

void xk_Viewport_SetFieldOfView(Viewport* v, float degrees) {
  if (Camera* camera = CameraOf(v))
    xk_Camera_SetFieldOfView(camera, degrees < 0.001f ? 0.001f : degrees > 89.999f ? 89.999f : degrees);
}

float xk_Viewport_GetFieldOfView(const Viewport* v) {
  const Camera* camera = CameraOf(v);
  return camera ? camera->fieldOfView : 0.0f;
}

// The field of view runs from the axis to the side edge, hence the factor 2: at 45 degrees,
// distance 10 and aspect 2 the view is 20 wide and 10 high.
void xk_Viewport_GetViewSize(const Viewport* v, float* height, float* width, float distance) {
  if (distance == 0.0f) distance = v->nearClip;
  const float w = 2.0f * std::tan(xk_Viewport_GetFieldOfView(v) * kDegreesToRadians) * distance;
  if (width) *width = w;
  if (height) *height = w / v->aspect;
}

void xk_Viewport_RefreshSidePlanes(Viewport* v, bool keepWideSet) {
  const float fov = xk_Viewport_GetFieldOfView(v);
  auto vertical = [v] {
    // The vertical tangent is the horizontal one divided by the aspect, so these planes depend on
    // both and need a current cotangent.
    v->sidePlanes[1] = Normalised(0, 1.0f / (v->aspect * v->cotFieldOfView), 1);
    v->sidePlanes[3] = Normalised(0, 1.0f / (v->aspect * v->cotFieldOfView / kWideFactor), 1);
  };
  if (fov != v->cachedFieldOfView) {
    const float t = std::tan(fov * kDegreesToRadians);
    v->tanFieldOfView = t;
    v->cotFieldOfView = 1.0f / t;
    v->cachedFieldOfView = fov;
    v->sidePlanes[0] = Normalised(t, 0, 1);
    // The B planes open 4.85 times as wide in tangent, so a sphere over the view's edge but within
    // them still counts as inside.
    v->sidePlanes[2] = Normalised(kWideFactor * t, 0, 1);
    vertical();
  } else if (v->aspect != v->cachedAspect) {
    vertical();
    v->cachedAspect = v->aspect;
  }
  // With B equal to A, a sphere over the view's edge is reported as crossing.
  if (!keepWideSet) {
    v->sidePlanes[2] = v->sidePlanes[0];
    v->sidePlanes[3] = v->sidePlanes[1];
  }
}

void xk_Viewport_BuildProjection(Viewport* v, xkM34* m) {
  xk_Viewport_RefreshSidePlanes(v, true);
  const Camera* camera = CameraOf(v);
  *m = xkM34{};
  if (!camera || IsPerspective(camera)) {
    m->m[0][0] = v->cotFieldOfView;
    m->m[1][1] = v->aspect * v->cotFieldOfView;
    m->m[2][2] = v->depthScale;
    m->t = {0, 0, -v->nearClip * v->depthScale};
  } else {
    m->m[0][0] = 2.0f / camera->orthoWidth;
    m->m[1][1] = 2.0f / camera->orthoHeight;
    m->m[2][2] = v->invDepthRange;
    m->t = {0, 0, -v->nearClip * v->invDepthRange};
  }
}

uint32_t xk_Camera_ClassifySphere(const xkV3& p, const Viewport* v, float r) {
  if (p.z < v->nearClip - r || p.z > v->farClip + r) return 0;
  const xkV3 &hA = v->sidePlanes[0], &vA = v->sidePlanes[1], &hB = v->sidePlanes[2], &vB = v->sidePlanes[3];
  if (Outside(r, p.x, p.z, hA.x, hA.z) || Outside(r, p.y, p.z, vA.y, vA.z)) return 0;
  // Tested before the side planes so that crossing the near plane wins when both apply. A sphere
  // across the far plane alone gets no mark of its own.
  if (r > std::fabs(p.z - v->nearClip)) return 0x8008;
  if (Crosses(r, p.x, p.z, hB.x, hB.z) || Crosses(r, p.y, p.z, vB.y, vB.z)) return 0x8000;
  return 0x4000;
}

bool xk_Viewport_PickRay(const Viewport* v, float px, float py, PickRay* ray) {
  const Camera* camera = CameraOf(v);
  if (!camera || v->width <= 0 || v->height <= 0) return false;
  const xkM34& m = v->camera->world;
  const xkV3 right{m.m[0][0], m.m[0][1], m.m[0][2]}, up{m.m[1][0], m.m[1][1], m.m[1][2]},
      forward{m.m[2][0], m.m[2][1], m.m[2][2]};
  const float w = float(v->width), h = float(v->height);
  auto combine = [](xkV3 a, xkV3 b, float s) { return xkV3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; };
  if (IsPerspective(camera)) {
    const float t = std::tan(camera->fieldOfView * kDegreesToRadians);
    ray->origin = m.t;
    // Pixels count from the viewport's own corner with y downwards, hence the minus. At 640 x 480
    // and 45 degrees, pixel (640, 0) gives forward + right + 0.75 up.
    ray->direction = combine(combine(forward, right, (2 * px - w) * t / w), up, -(2 * py - h) * t / w);
  } else {
    ray->origin = combine(combine(m.t, right, (px - w / 2) / w * camera->orthoWidth), up,
                          -(py - h / 2) / h * camera->orthoHeight);
    ray->direction = forward;
  }
  return true;
}

void xk_Viewport_SetRayQuery(RayQuery query) { g_rayQuery = query; }

bool xk_Viewport_Pick(const Viewport* v, float px, float py, int32_t filter, Lump* subtree, float* distance,
                      Lump** hitLump) {
  PickRay ray;
  // A null viewport also ends here, before v->scene is read.
  if (!g_rayQuery || !xk_Viewport_PickRay(v, px, py, &ray)) return false;
  float d = 0.0f;
  Lump* hit = nullptr;
  if (!g_rayQuery(subtree ? subtree : v->scene, ray, filter, &d, &hit)) return false;
  // The query's distance counts in lengths of the unnormalised direction: d = 10 along one of
  // length 1.41 is 14.1 world units.
  if (distance) *distance = d * xk_V3_Length(ray.direction);
  if (hitLump) *hitLump = hit;
  return true;
}

bool xk_Viewport_PickDistance(const Viewport* v, float px, float py, int32_t filter, Lump* subtree,
                              float* distance) {
  return xk_Viewport_Pick(v, px, py, filter, subtree, distance, nullptr);
}

}  // namespace XK
