// Cameras: projection settings, cached matrices, the frustum and the sphere test.

#include "engine/scene/camera.h"

#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

#include <cmath>

namespace XK {
namespace {

// Turns a camera's settings and its lump's world matrix into a projection, a view-projection and
// six culling planes, all cached in the camera. The projection setters drop both validity bits
// together, because the view-projection is built from the projection. xk_Camera_UpdateFrustum
// fetches the projection, multiplies the view by it and extracts the planes, so view-projection
// and frustum are refreshed as a pair. Nothing here notices a moved lump: the view-projection bit
// must be cleared before the next read. The frustum tests use world-space planes and need no
// camera.
constexpr uint32_t kCaches = XK_CAMERA_VIEWPROJ_VALID | XK_CAMERA_PROJECTION_VALID;

bool Perspective(const Camera* camera) { return camera->flags & XK_CAMERA_PERSPECTIVE; }

// The view: inverse of the camera lump's world matrix (identity without lump).
void ViewMatrix(const Camera* camera, xkM34* view) {
  if (camera->lump) {
    xk_M34_InvertOrthonormal(view, camera->lump->world);
  } else {
    xk_M34_SetIdentity(view);
  }
}

void PerspectiveFor(const Camera* camera, xkM44* out, float aspect) {
  xk_M44_SetPerspective(out, camera->fieldOfView, camera->nearZ, camera->farZ, aspect);
}

void SetPlane(xkPlane* plane, float a, float b, float c, float d) {
  // The input means a*x + b*y + c*z + d >= 0, while xkPlane is tested as n.p - d >= 0, hence the
  // sign change. For (0, 0, 2, -6) the length is 2, giving n = (0, 0, 1) and d = 3. A zero normal
  // gives an all-zero plane, which has no point behind it, instead of a division by zero.
  const float length = std::sqrt(a * a + b * b + c * c);
  const float scale = length > 0.0f ? 1.0f / length : 0.0f;
  plane->n = {a * scale, b * scale, c * scale};
  plane->d = -d * scale;
}

} // namespace

Camera::Camera() { flags = XK_CAMERA_PERSPECTIVE; }

void Camera::OnDetach(Lump* detached) {
  lump = nullptr;
  if (world) {
    // Uses the argument because the lump member has just been cleared.
    xk_World_RemoveCamera(detached, world);
    world = nullptr;
  }
}

Camera* xk_Camera_Create(float fieldOfView) {
  Camera* camera = new Camera;
  xk_Camera_SetPerspective(camera, true);
  xk_Camera_SetFieldOfView(camera, fieldOfView);
  return camera;
}

void xk_Camera_SetFieldOfView(Camera* camera, float degrees) {
  // An orthographic camera ignores the call and does not keep the value, so the projection kind
  // must be chosen first.
  if (Perspective(camera) && camera->fieldOfView != degrees) {
    camera->fieldOfView = degrees;
    // The tangent of the whole angle, not of half of it: 45 degrees gives 1.
    camera->tanFieldOfView = std::tan(degrees * kDegToRad);
    camera->flags &= ~kCaches;
  }
}

void xk_Camera_SetAspectRatio(Camera* camera, float aspect) {
  if (Perspective(camera) && camera->aspect != aspect) {
    camera->aspect = aspect;
    camera->flags &= ~kCaches;
  }
}

void xk_Camera_SetNear(Camera* camera, float nearZ) {
  if (camera->nearZ != nearZ) {
    camera->nearZ = nearZ;
    camera->flags &= ~kCaches;
  }
}

void xk_Camera_SetFar(Camera* camera, float farZ) {
  if (camera->farZ != farZ) {
    camera->farZ = farZ;
    camera->flags &= ~kCaches;
  }
}

void xk_Camera_SetClipPlanes(Camera* camera, float nearZ, float farZ) {
  xk_Camera_SetNear(camera, nearZ);
  xk_Camera_SetFar(camera, farZ);
}

void xk_Camera_SetViewOffset(Camera* camera, float nearZ, float farZ) { xk_Camera_SetClipPlanes(camera, nearZ, farZ); }

void xk_Camera_SetOrthoSize(Camera* camera, float width, float height) {
  if (camera->orthoWidth != width || camera->orthoHeight != height) {
    camera->orthoWidth = width;
    camera->orthoHeight = height;
    // The size is stored for either kind, but a perspective projection does not use it, so its
    // caches survive. A later switch to orthographic clears them in xk_Camera_SetPerspective.
    if (!Perspective(camera)) {
      camera->flags &= ~kCaches;
    }
  }
}

void xk_Camera_SetPerspective(Camera* camera, bool on) {
  if (Perspective(camera) != on) {
    camera->flags ^= XK_CAMERA_PERSPECTIVE;
    camera->flags &= ~kCaches;
  }
}

void xk_Camera_ClearCustom(Camera* camera) {
  if (camera->flags & XK_CAMERA_CUSTOM) {
    camera->flags &= ~(kCaches | XK_CAMERA_CUSTOM);
  }
}

// Clears only the projection bit: flags 0x1A become 0x0A, and xk_Camera_GetViewProjectionMatrix
// keeps returning its cached product until bit 0x8 is cleared as well.
void xk_Camera_InvalidateProjection(Camera* camera) { camera->flags &= ~XK_CAMERA_PROJECTION_VALID; }
void xk_Camera_InvalidateFrustum(Camera* camera) { camera->flags &= ~XK_CAMERA_VIEWPROJ_VALID; }

void xk_Camera_SetWorld(Camera* camera, World* world) {
  // Removal needs the lump, so it is skipped for a camera without one. Joining the new world's
  // list is not done here; only the pointer is stored.
  if (camera->world && camera->lump) {
    xk_World_RemoveCamera(camera->lump, camera->world);
  }
  camera->world = world;
}

const xkM44* xk_Camera_GetProjection(Camera* camera) {
  if (!(camera->flags & XK_CAMERA_PROJECTION_VALID)) {
    if (Perspective(camera)) {
      PerspectiveFor(camera, &camera->projection, camera->aspect);
    } else {
      xk_M44_SetOrthographic(&camera->projection, camera->orthoWidth, camera->orthoHeight, camera->nearZ,
                             camera->farZ);
    }
    camera->flags |= XK_CAMERA_PROJECTION_VALID;
  }
  return &camera->projection;
}

void xk_Camera_GetProjectionForAspect(Camera* camera, xkM44* out, float aspect) {
  if (Perspective(camera) && aspect != camera->aspect) {
    PerspectiveFor(camera, out, aspect);
  } else {
    *out = *xk_Camera_GetProjection(camera);
  }
}

const xkM44* xk_Camera_GetViewProjectionMatrix(Camera* camera) {
  if (!(camera->flags & XK_CAMERA_VIEWPROJ_VALID)) {
    xk_Camera_UpdateFrustum(camera);
  }
  return &camera->viewProjection;
}

void xk_Camera_GetViewProjectionMatrixForAspect(Camera* camera, xkM44* out, float aspect) {
  // For another aspect the view and the product are built in locals, so the cached matrices and
  // the frustum keep describing the camera's own aspect. An orthographic camera has no use for the
  // aspect and takes the cached path.
  if (Perspective(camera) && aspect != camera->aspect) {
    xkM34 view;
    ViewMatrix(camera, &view);
    xkM44 projection;
    PerspectiveFor(camera, &projection, aspect);
    xk_M34_MulM44ToM44(out, view, projection);
  } else {
    *out = *xk_Camera_GetViewProjectionMatrix(camera);
  }
}

void xk_Camera_UpdateFrustum(Camera* camera) {
  xkM34 view;
  ViewMatrix(camera, &view);
  xk_M34_MulM44ToM44(&camera->viewProjection, view, *xk_Camera_GetProjection(camera));
  xk_Frustum_FromMatrix(camera->viewProjection, &camera->frustum);
  // Set last, once matrix and planes both match the world matrix; xk_Camera_GetProjection has set
  // its own bit on the way.
  camera->flags |= XK_CAMERA_VIEWPROJ_VALID;
}

const Frustum* xk_Camera_GetFrustum(Camera* camera) {
  if (!(camera->flags & XK_CAMERA_VIEWPROJ_VALID)) {
    xk_Camera_UpdateFrustum(camera);
  }
  return &camera->frustum;
}

void xk_Frustum_FromMatrix(const xkM44& vp, Frustum* out) {
  // Row vectors: clip = p * M, so each clip coordinate is a column of M. Depth runs from 0 at the
  // near plane to w at the far plane.
  auto col = [&](int c, int r) { return vp.m[r][c]; };
  // Builds the plane sa * column a + sb * column b >= 0; b = -1 means column a alone. As clip is p
  // * M, the four rows of a column are the x, y, z and constant factors for a world point.
  auto combine = [&](xkPlane* plane, int a, float sa, int b, float sb) {
    float v[4];
    for (int r = 0; r < 4; ++r) {
      v[r] = sa * col(a, r) + (b >= 0 ? sb * col(b, r) : 0.0f);
    }
    SetPlane(plane, v[0], v[1], v[2], v[3]);
  };
  combine(&out->planes[0], 2, 1.0f, -1, 0.0f); // near: z >= 0
  combine(&out->planes[1], 3, 1.0f, 2, -1.0f); // far: w - z >= 0
  combine(&out->planes[2], 3, 1.0f, 0, 1.0f);  // left: w + x >= 0
  combine(&out->planes[3], 3, 1.0f, 0, -1.0f); // right: w - x >= 0
  combine(&out->planes[4], 3, 1.0f, 1, -1.0f); // top: w - y >= 0
  combine(&out->planes[5], 3, 1.0f, 1, 1.0f);  // bottom: w + y >= 0
  out->matrix = vp;
  out->flags |= 3;
}

uint32_t xk_Frustum_TestSphere(const Frustum* frustum, const xkV3& c, float r) {
  float d[6];
  for (int i = 0; i < 6; ++i) {
    const xkPlane& p = frustum->planes[i];
    d[i] = p.n.x * c.x + p.n.y * c.y + p.n.z * c.z - p.d;
    // Being wholly behind one plane is enough to reject, so crossings are looked at only after all
    // six planes have passed.
    if (d[i] + r < 0.0f) {
      return 0;
    }
  }
  const float rr = r * r;
  // The plane cuts the sphere when r*r > d*d: r = 2 and d = 1 gives 4 > 1, while at d = 2 the
  // sphere just touches from within and is not counted. The near plane goes first so that its flag
  // is reported even when other planes are cut too.
  if (rr > d[0] * d[0]) {
    return XK_CLIP_CROSSING | XK_CLIP_NEAR;
  }
  for (int i = 1; i < 6; ++i) {
    if (rr > d[i] * d[i]) {
      return XK_CLIP_CROSSING;
    }
  }
  return XK_CLIP_INSIDE;
}

bool xk_Frustum_BoxOutside(const Frustum* frustum, const xkBox& box, const xkM34& world) {
  const xkV3 &lo = box.min, &hi = box.max;
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;
  if (lo.x == hi.x && lo.y == hi.y && lo.z == hi.z && lo.x == 0.0f && lo.y == 0.0f && lo.z == 0.0f) return false;
  xkV3 corners[8];
  for (int k = 0; k < 8; ++k) {
    // Bits 0, 1 and 2 of k choose max over min on x, y and z: k = 5 is (hi.x, lo.y, hi.z).
    const xkV3 local{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
    xk_M34_TransformPoint(&corners[k], local, world);
  }
  for (const xkPlane& p : frustum->planes) {
    // All eight corners must be behind the same plane. Corners behind different planes do not
    // reject the box, since it may still span the frustum.
    bool behind = true;
    for (const xkV3& c : corners) {
      if (p.n.x * c.x + p.n.y * c.y + p.n.z * c.z - p.d >= 0.0f) {
        behind = false;
        break;
      }
    }
    if (behind) return true;
  }
  return false;
}

} // namespace XK
