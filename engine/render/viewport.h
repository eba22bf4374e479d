#pragma once
// Viewports: one rendered view each, a camera lump looking at a scene lump of a world, drawn
// into a rectangle with its own clip distances, aspect, clear and ambient colours, fog ranges
// and per-frame callbacks. Every viewport lives in one global list ordered by its order key;
// the frame render walks the list once per world (render_tasks.h).
//
// Main thread. Render tasks read a viewport while the frame renders; its owner must not
// change it then.

#include <cstdint>
#include <vector>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/types.h"

struct xkImage;

namespace XK {

class Lump;
class World;
struct Viewport;

enum : uint32_t {
  kViewportClearColour = 0x1,
  kViewportClearDepth = 0x2,
  kViewportFogA = 0x10,
  kViewportRenderToTexture = 0x100,
  kViewportEarlyPassA = 0x200,
  kViewportEarlyAlsoOrdinary = 0x400,
  kViewportFogB = 0x800,
  kViewportEarlyPassB = 0x2000,
};

using ViewportPreRender = bool (*)(Viewport* viewport, int32_t phase);
using ViewportPostRender = void (*)(Viewport* viewport, int32_t phase);
using ViewportTaskStart = void (*)(Viewport* viewport);

struct Viewport {
  int32_t orderKey;
  int32_t userWord;
  uint8_t enabled;
  xkM34 viewMatrix;          // inverse of the camera lump's world matrix
  Lump* camera;
  Lump* scene;
  Lump* skyLump;
  uint32_t flags;
  int32_t x, y, width, height;
  float nearClip, farClip;
  int32_t sourceX, sourceY, sourceWidth, sourceHeight;
  uint32_t markerWord;
  float fogStart, fogEnd, fog2Start, fog2End;
  uint32_t fogColour, clearColour, ambientColour;
  float aspect;
  float cachedFieldOfView, cachedAspect;
  float cotFieldOfView, tanFieldOfView;
  xkV3 sidePlanes[4];        // horizontal A, vertical A, horizontal B, vertical B
  float invDepthRange;
  float depthScale;
  ViewportPreRender preRender;
  ViewportPostRender postRender;
  ViewportTaskStart taskStart;
  xkM44 projection;          // device projection, rebuilt at every render
  TaskCompletion renderJob;
  TaskCompletion clearJob;
  Viewport* next;
  std::vector<Lump*> lights;
  World* world;  // null at creation means the default world
  // The render-to-texture target (viewport_target.h): its width (twice) and image type, kept to
  // make it again, and the colour image, of which the viewport holds one reference.
  int32_t targetWidth, targetWidthCopy, targetFormat;
  ::xkImage* targetImage;
};

Viewport* xk_Viewport_Create(Lump* camera, int32_t orderKey, Lump* scene, int32_t x, int32_t y,
                             int32_t width, int32_t height, int32_t userWord, bool enabled, World* world);
// Takes the viewport out of the list and frees it.
void xk_Viewport_Destroy(Viewport* viewport);
Viewport* xk_Viewport_GetByIndex(int32_t n);
Viewport* xk_Viewport_First();
void xk_Viewport_ClearList();

void xk_Viewport_SetClipPlanes(Viewport* viewport, float nearZ, float farZ);
// With resizeTarget a viewport that holds a render-to-texture target gets one of the new width.
void xk_Viewport_SetRect(Viewport* viewport, int32_t x, int32_t y, int32_t width, int32_t height,
                         bool resizeTarget = false);
void xk_Viewport_UpdateAspect(Viewport* viewport);
void xk_Viewport_UpdateAllAspects();
void xk_Viewport_SetFlags(Viewport* viewport, uint32_t flags);
void xk_Viewport_SetAmbientColour(Viewport* viewport, uint32_t argb);
Viewport* xk_Viewport_SetFogStart(Viewport* viewport, float value);
Viewport* xk_Viewport_SetFogEnd(Viewport* viewport, float value);
Viewport* xk_Viewport_SetFog2Start(Viewport* viewport, float value);
Viewport* xk_Viewport_SetFog2End(Viewport* viewport, float value);
uint32_t xk_Viewport_SetMarkerWord(Viewport* viewport, uint32_t value);
int xk_Viewport_CollectLight(Lump* lump, Viewport* viewport);

bool xk_Viewport_IsEarlyPassA(const Viewport* viewport);
bool xk_Viewport_IsEarlyPassB(const Viewport* viewport);
bool xk_Viewport_IsRenderToTexture(const Viewport* viewport);
bool xk_Viewport_IsOrdinary(const Viewport* viewport);

// Clamped to 0.001..89.999 degrees and given to the camera.
void xk_Viewport_SetFieldOfView(Viewport* viewport, float degrees);
float xk_Viewport_GetFieldOfView(const Viewport* viewport);
void xk_Viewport_GetViewSize(const Viewport* viewport, float* height, float* width, float distance);
// Refreshes the side-plane cache for the camera's field of view and aspect.
void xk_Viewport_RefreshSidePlanes(Viewport* viewport, bool keepWideSet);
void xk_Viewport_BuildProjection(Viewport* viewport, xkM34* matrix);
// 0 outside, 0x4000 inside, 0x8000 crossing, 0x8008 crossing the near plane.
uint32_t xk_Camera_ClassifySphere(const xkV3& viewPosition, const Viewport* viewport, float radius);

// A ray through a pixel in world space (direction not normalised).
struct PickRay {
  xkV3 origin, direction;
};
bool xk_Viewport_PickRay(const Viewport* viewport, float pixelX, float pixelY, PickRay* ray);
// Hands the ray to a ray query; a hit distance comes back in world units.
using RayQuery = bool (*)(Lump* subtree, const PickRay& ray, int32_t filter, float* distance,
                          Lump** hit);
void xk_Viewport_SetRayQuery(RayQuery query);
bool xk_Viewport_Pick(const Viewport* viewport, float pixelX, float pixelY, int32_t filter, Lump* subtree,
                      float* distance, Lump** hitLump);
bool xk_Viewport_PickDistance(const Viewport* viewport, float pixelX, float pixelY, int32_t filter,
                              Lump* subtree, float* distance);

}  // namespace XK
