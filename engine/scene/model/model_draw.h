#pragma once
// How a model lump takes part in a frame: its world bounding sphere, the three gather kinds, the
// capture into the renderer's item lists, the draw of one captured item with the view-angle fade
// of fade materials, and the per-lump shadow flags and light set the capture pass refreshes. The
// operations of XK::Model that use them are declared with the model (model.h).
//
// The thread that gathers and draws the frame, inside the render lock. The fade writes its factor
// into the shared material just before the item that uses it is drawn.
#include <vector>

#include "engine/maths/types.h"

namespace XK {

class Lump;
class Material;
class Model;
struct GatherContext;
struct LightSet;

// The value times the largest length among the matrix's three axis rows.
float xk_M34_MaxAxisScale(const xkM34& matrix, float value);
// True when the centre's signed distance from frustum plane `plane` plus the radius is not below 0.
bool xk_Plane_SphereNotBehind(int plane, const xkV3& centre, const struct Frustum* frustum, float radius);

// A sphere swept from its centre along the movement against the frustum: 0 when one plane has both
// the start and the end sphere behind it, else XK_CLIP_INSIDE.
uint32_t xk_Frustum_TestSweptSphere(const struct Frustum* frustum, const xkV3& centre, float radius, const xkV3& movement);

// A model-space sphere carried by the lump's world matrix (scaled lumps widen it).
struct WorldSphere {
  xkV3 centre;
  float radius;
};
WorldSphere xk_Model_WorldSphere(float radius, const xkV3& centre, const Lump* lump);

// The gather kinds after the frustum test: queue the meshes, draw the shadow pass, draw the depth
// pass. 0, or 1 for a lump with a capture callback (nothing queued or drawn).
int xk_Model_GatherQueue(GatherContext* context, Lump* lump, float radius, const xkV3& centre);
int xk_Model_GatherQueueSecond(GatherContext* context, Lump* lump, float radius, const xkV3& centre);
int xk_Model_GatherQueueThird(GatherContext* context, Lump* lump, float radius, const xkV3& centre);

// The view-angle fade of a material with XK_MATFLAG_FILE_2000 for an item whose world-view matrix
// is viewMatrix: false when the item is not to be drawn; otherwise the factor is the material's
// first layer opacity and the 3x3 part of drawMatrix becomes the factor times the identity.
bool xk_Model_EvaluateViewFade(Material* material, const xkM34& viewMatrix, xkM34* drawMatrix);

// XK_LUMP_FLAG_SHADOW_CASTER and XK_LUMP_FLAG_SHADOW_RECEIVER from the lump's mesh materials.
void xk_Model_UpdateLumpShadowFlags(Lump* lump, Model* model);
// The lump's light set from the active light lumps whose lights reach it (made when missing).
void xk_Model_BuildLumpLightSet(const std::vector<Lump*>& lightLumps, Lump* lump);
void xk_Model_CopyLumpLightSet(const LightSet& source, Lump* lump);

} // namespace XK
