// The model lump's frame operations: bounding-sphere visibility, the gather kinds, the capture
// into the item lists and the draw of one item, with the view-angle fade.
#include "engine/scene/model/model_draw.h"
#include "engine/scene/model/model_debug.h"

#include <algorithm>
#include <cmath>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/render/draw_layer.h"
#include "engine/render/scene_view.h"
#include "engine/render/shader_state.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/state_cache.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/mesh_queue.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_material_draw.h"

namespace XK {
namespace {

// Decides whether a model lump is seen and gets its meshes drawn, by one of two routes. The gather
// functions test the world sphere against the camera's frustum and queue or draw the meshes at
// once. The other route returns clip bits from TestVisibility, which Capture uses to file one item
// per mesh, and Render later draws each item from the pointers it holds. The view-angle fade
// changes both the material and the draw matrix, so Render runs it before loading the transform
// constants.
constexpr float kRadiansToDegrees = 57.29577951f;
constexpr float kDegreesToRadians = 0.01745329252f;
constexpr uint32_t kViewTwoSided = 0x20;

enum class GatherKind { Queue, Shadow, Depth };

// Returns 1 only for a visible lump with a capture callback; culled, unusable and handled lumps
// all give 0, so 0 does not mean invisible.
int GatherModel(GatherContext* context, Lump* lump, float radius, const xkV3& centre, GatherKind kind) {
  Model* model = xk_Model_FromObject(lump->object);
  // The context's camera is a lump, and the cast yields null when its object is not a Camera.
  Camera* camera = context && context->camera ? dynamic_cast<Camera*>(context->camera->object) : nullptr;
  if (!model || !camera) return 0;
  const WorldSphere sphere = xk_Model_WorldSphere(radius, centre, lump);
  const uint32_t clip = xk_Frustum_TestSphere(xk_Camera_GetFrustum(camera), sphere.centre, sphere.radius);
  if (!clip) return 0;
  // Bits are only added here; a culled lump has already returned with its flags untouched. They
  // are set before the callback test, so lumps with a callback get them too.
  if (clip & XK_CLIP_INSIDE) lump->flags |= XK_LUMP_FLAG_INSIDE;
  if (clip & XK_CLIP_CROSSING) lump->flags |= XK_LUMP_FLAG_CROSSING;
  if (lump->captureCallback) return 1;
  switch (kind) {
  case GatherKind::Queue: xk_Model_GatherMeshes(context, lump, model); break;
  case GatherKind::Shadow: xk_Model_DrawShadow(model, lump, context); break;
  case GatherKind::Depth: xk_Model_DrawDepth(model, lump, context); break;
  }
  return 0;
}

// The first match wins: a translucent material with both XK_MATFLAG_NO_SORT and XK_MATFLAG2_0020
// goes to the first list. The later flags mean nothing for an opaque material.
CaptureList ListFor(const Material* material) {
  if (!(material->flags & XK_MATFLAG_TRANSLUCENT)) return kCaptureOpaque;
  if (material->flags & XK_MATFLAG_NO_SORT) return kCaptureTranslucentFirst;
  if (material->flags2 & XK_MATFLAG2_0020) return kCaptureTranslucentLast;
  if (material->flags & XK_MATFLAG_FILE_0200) return kCaptureTranslucentLate;
  return kCaptureTranslucentSorted;
}

// Rounding can push a dot product of unit vectors just past 1, where acos would return NaN; the
// clamp prevents that.
float AngleOf(float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kRadiansToDegrees; }

} // namespace

float xk_M34_MaxAxisScale(const xkM34& m, float value) {
  float largest = 0.0f;
  // With axis rows of length 1, 2 and 3, a radius of 5 becomes 15, enough for the most stretched
  // axis.
  for (const auto& row : m.m) largest = std::max(largest, std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]));
  return value * largest;
}

bool xk_Plane_SphereNotBehind(int plane, const xkV3& centre, const Frustum* frustum, float radius) {
  const xkPlane& p = frustum->planes[plane];
  // A sphere that just touches counts as not behind: distance -3 with radius 3 gives 0. The plane
  // normal must be unit length for the radius to be comparable.
  return xk_V3_Dot(p.n, centre) - p.d + radius >= 0.0f;
}

WorldSphere xk_Model_WorldSphere(float radius, const xkV3& centre, const Lump* lump) {
  WorldSphere s{};
  // Without the flag the radius is taken unchanged, whatever the matrix holds, so code that scales
  // a lump must also set the flag.
  s.radius = (lump->flags & XK_LUMP_FLAG_SCALED) ? xk_M34_MaxAxisScale(lump->world, radius) : radius;
  xk_M34_TransformPoint(&s.centre, centre, lump->world);
  return s;
}

int xk_Model_GatherQueue(GatherContext* context, Lump* lump, float radius, const xkV3& centre) {
  return GatherModel(context, lump, radius, centre, GatherKind::Queue);
}

int xk_Model_GatherQueueSecond(GatherContext* context, Lump* lump, float radius, const xkV3& centre) {
  return GatherModel(context, lump, radius, centre, GatherKind::Shadow);
}

int xk_Model_GatherQueueThird(GatherContext* context, Lump* lump, float radius, const xkV3& centre) {
  return GatherModel(context, lump, radius, centre, GatherKind::Depth);
}

bool xk_Model_EvaluateViewFade(Material* material, const xkM34& viewMatrix, xkM34* drawMatrix) {
  const uint32_t word = uint16_t(material->packedValue);
  // The low byte is the cosine of half the cone: 255 gives 0 degrees, which is never drawn, 128
  // gives about 120, and 0 gives 180.
  const float cone = 2.0f * AngleOf(float(word & 0xFF) / 255.0f);
  if (cone == 0.0f) return false;
  const float floor = float((word >> 8) & 0x7F) / 127.0f;
  // u runs from the eye to the item and v is the item's z axis, both in view space. Bit 15 drops y
  // from both, so height and tilt do not affect the fade.
  xkV3 u = viewMatrix.t, v{viewMatrix.m[2][0], viewMatrix.m[2][1], viewMatrix.m[2][2]};
  if (word & 0x8000) u.y = v.y = 0.0f;
  const float lu = xk_V3_Length(u), lv = xk_V3_Length(v);
  if (lu == 0.0f || lv == 0.0f) return false;
  u = {u.x / lu, u.y / lu, u.z / lu};
  v = {v.x / lv, v.y / lv, v.z / lv};
  const float vu = xk_V3_Dot(v, u);
  // Hides the item once its z axis is turned from the eye by more than the cone; for 120 degrees
  // that is vu above cos 60 = 0.5. Capping vu at 1 keeps rounding from hiding items at a cone of
  // 180.
  if (cone > 0.0f && std::cos((180.0f - cone) * kDegreesToRadians) < std::min(1.0f, vu)) return false;
  // Angles are stretched so that the cone's edge maps to 180 degrees, where the cosine term
  // reaches 0. With a cone of 90, an angle of 45 counts as 90 and gives a term of 0.5.
  const float a = AngleOf(u.z) / (cone / 180.0f), b = AngleOf(-vu) / (cone / 180.0f);
  float factor = ((std::cos(b * kDegreesToRadians) + 1.0f) / 2.0f) * ((std::cos(a * kDegreesToRadians) + 1.0f) / 2.0f);
  // The floor is applied last, so any floor above 0 keeps an item drawn that passed the cone test;
  // with a floor of 0 it can fade out entirely.
  factor = std::max(std::min(factor, 1.0f), floor);
  if (factor <= 0.0f) return false;
  if (xkMaterialLayer* layer = material->GetLayer(0)) layer->opacity = factor;
  if (material->flags & XK_MATFLAG_NO_DEPTH_TEST) {
    // Cleared before the rebuild so that the new passes see the change; while it stays clear,
    // later calls skip the rebuild.
    material->flags &= ~XK_MATFLAG_NO_DEPTH_TEST;
    xk_Material_BuildPasses(material, ~0x10);
  }
  // Only the 3x3 part is replaced, so the item keeps its position but loses its rotation, and a
  // factor of 0.5 also halves its size.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) drawMatrix->m[r][c] = r == c ? factor : 0.0f;
  return true;
}

void xk_Model_UpdateLumpShadowFlags(Lump* lump, Model* model) {
  if (!model->geometry) {
    lump->flags &= ~(XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER);
    return;
  }
  bool casts = false, receives = false;
  for (int i = 0; i < model->geometry->MeshCount(); ++i) {
    const Material* material = xk_Model_GetMeshMaterial(model, i, lump);
    if (!material) continue;
    // One mesh without the NO flag is enough to set the lump's flag. Meshes without a material
    // count for neither.
    casts |= !(material->flags & XK_MATFLAG_NO_CAST_SHADOWS);
    receives |= !(material->flags & XK_MATFLAG_NO_RECEIVE_SHADOWS);
  }
  lump->flags = (lump->flags & ~(XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER)) |
                (casts ? XK_LUMP_FLAG_SHADOW_CASTER : 0) | (receives ? XK_LUMP_FLAG_SHADOW_RECEIVER : 0);
}

uint32_t xk_Frustum_TestSweptSphere(const Frustum* frustum, const xkV3& centre, float radius, const xkV3& movement) {
  const xkV3 end{centre.x + movement.x, centre.y + movement.y, centre.z + movement.z};
  // Both ends must be behind the same plane, since then the whole path is. Ends behind two
  // different planes are kept, because the path between them may cross the view.
  for (int plane = 0; plane < 6; ++plane)
    if (!xk_Plane_SphereNotBehind(plane, centre, frustum, radius) && !xk_Plane_SphereNotBehind(plane, end, frustum, radius))
      return 0;
  return XK_CLIP_INSIDE;
}

// ---- the model's operations

int Model::Gather(GatherContext* context, Lump* lump) { return xk_Model_GatherQueue(context, lump, radius, centre); }

int Model::GatherSecond(GatherContext* context, Lump* lump) {
  return xk_Model_GatherQueueSecond(context, lump, radius, centre);
}

int Model::GatherThird(GatherContext* context, Lump* lump) {
  return xk_Model_GatherQueueThird(context, lump, radius, centre);
}

uint32_t Model::TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) {
  const WorldSphere s = xk_Model_WorldSphere(radius, centre, lump);
  // Only a crossing sphere goes on to the box test: one fully inside cannot have its box outside,
  // and a culled one is already 0.
  uint32_t clip = xk_Frustum_TestSphere(frustum, s.centre, s.radius);
  // The sphere of a wide flat model (a board's land, a wrap copy beside the view) reaches far
  // above and below it and crosses planes its box never reaches; every vertex of such a model
  // would be transformed and clipped for nothing, which a software rasteriser pays in full.
  if ((clip & XK_CLIP_CROSSING) && xk_Frustum_BoxOutside(frustum, box, lump->world)) clip = 0;
  if (!clip) *result |= 1;  // culled; the children are still visited
  return clip;
}

// Unlike TestVisibility, this leaves the result word alone.
uint32_t Model::TestSweptVisibility(const xkV3& movement, const Frustum* frustum, Lump* lump, uint32_t*) {
  const WorldSphere s = xk_Model_WorldSphere(radius, centre, lump);
  return xk_Frustum_TestSweptSphere(frustum, s.centre, s.radius, movement);
}

int Model::Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  if (!(clip & (XK_CLIP_CROSSING | XK_CLIP_INSIDE)) || !geometry) return 0;
  const RenderOverrides& overrides = xk_RenderOverrides();
  for (int i = 0; i < geometry->MeshCount(); ++i) {
    Material* material = xk_Model_GetMeshMaterial(this, i, lump);
    if (!material) continue;
    if ((material->flags & XK_MATFLAG_NO_CAST_SHADOWS) && overrides.depthOnly && !overrides.depthOnlyAllMaterials)
      continue;
    // The item points at the mesh inside the geometry's vector, so the meshes must not be moved or
    // resized before the item is drawn.
    CaptureItem item{lump, &geometry->meshes[size_t(i)], nullptr, nullptr, clip};
    item.objectMaterial = material;
    item.materialFlags = material->flags;
    xk_SceneCapture_Add(capture, ListFor(material), item);
  }
  // 2 is returned only after the meshes were captured; an invisible lump or one without geometry
  // returns 0 even when the flag is set.
  return (lump->flags & XK_LUMP_FLAG_SKIP_CHILDREN) ? 2 : 0;
}

void Model::Render(RenderView* view, CaptureItem* item) {
  auto* mesh = static_cast<ModelMesh*>(const_cast<void*>(item->meshPart));
  auto* material = static_cast<Material*>(item->objectMaterial);
  Lump* lump = item->lump;
  if (!view || !mesh || !material || !lump) return;
  // A copy, because the billboard and fade steps rewrite it and the lump's own matrix must stay as
  // it is.
  xkM34 matrix = lump->world;
  if ((lump->flags & XK_LUMP_FLAG_BILLBOARD) && view->camera) xk_M33_Mul(&matrix, lump->world, view->camera->local);
  if (material->flags & XK_MATFLAG_FILE_2000) {
    xkM34 viewMatrix;
    xk_M34_Mul(&viewMatrix, matrix, view->view);
    if (!xk_Model_EvaluateViewFade(material, viewMatrix, &matrix)) return;
  }
  xk_SetViewTransformConstants(&matrix, view->viewProjection, view->view);
  // The word outlasts a single draw, so the bit is cleared for each item in case an earlier draw
  // left it set.
  xk_ShaderStateWord() &= uint16_t(~kShaderStateNoMaterialTint);
  // Returns before the debug displays, so they do not appear in shadow passes.
  if (view->flags & XK_RENDER_VIEW_SHADOW_PASS) {
    xk_DrawMeshShadowPass(lump, mesh, material, &matrix);
    return;
  }
  xk_Model_DrawMeshWithMaterial(lump, mesh, material, &matrix, (view->flags & kViewTwoSided) != 0);
  // The debug displays follow the model's last mesh.
  if (lump->debugBits && geometry && mesh == &geometry->meshes.back()) RenderDebug(lump, view);
}

} // namespace XK
