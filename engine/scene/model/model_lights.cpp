// Which lights reach a model lump, its light set and its shadow flags.
#include <cmath>

#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_draw.h"

namespace XK {
namespace {

constexpr float kDegreesToRadians = 0.01745329252f;

// Creates the set on first use and keeps it on the lump, so later rebuilds refill the same object.
LightSet* LumpLightSet(Lump* lump) {
  if (!lump->lightSet) lump->lightSet = new LightSet;
  return lump->lightSet;
}

} // namespace

// Tests the light against the model's bounds. Ordinary models use their sphere in world space;
// thin ones use their box, with the light brought into the lump's space.
bool Model::IsLitBy(Lump* lightLump, Lump* lump) {
  const auto* light = lightLump ? dynamic_cast<const Light*>(lightLump->object) : nullptr;
  if (!light || !lump) return false;
  const bool thin = flags2 & XK_MODEL2_THIN;
  const xkV3& lightAt = lightLump->world.t;
  xkV3 local = lightAt;
  if (thin) xk_M34_InverseTransformPoint(&local, lightAt, lump->world);
  switch (light->kind) {
  case XK_LIGHT_DIRECTIONAL: return true;
  case XK_LIGHT_POINT: {
    if (thin) {
      xkV3 nearest;
      // The box query takes a squared distance.
      return xk_Box_ClosestPointWithin(local, box, &nearest, light->range * light->range);
    }
    xkV3 c;
    xk_M34_TransformPoint(&c, centre, lump->world);
    return xk_V3_DistanceSquared(c, lightAt) <= radius * radius + light->range * light->range;
  }
  case XK_LIGHT_SPOT: {
    // The spot shines along the third row of its world matrix.
    const xkV3 axis{lightLump->world.m[2][0], lightLump->world.m[2][1], lightLump->world.m[2][2]};
    if (!xk_Sphere_IntersectsCone(lightAt, lump->world.t, axis, radius, light->range, light->outerCone * 0.5f))
      return false;
    if (!thin) return true;
    xkV3 localAxis;
    xk_M34_InverseRotateVector(&localAxis, axis, lump->world);
    // The cone test on the box takes the cosine of the half angle: an outerCone of 60 degrees
    // gives cos 30, about 0.866. It refines the sphere test above, which took the half angle in
    // degrees.
    return xk_Box_IntersectsCone(box, local, localAxis, light->range,
                                 std::cos(light->outerCone * 0.5f * kDegreesToRadians));
  }
  default: return false;
  }
}

// Rebuilds the set from nothing, so lights that no longer reach the lump drop out. A lump without
// an object ends with an empty set.
void xk_Model_BuildLumpLightSet(const std::vector<Lump*>& lightLumps, Lump* lump) {
  LightSet* set = LumpLightSet(lump);
  *set = LightSet{};
  for (Lump* lightLump : lightLumps) {
    if (!lightLump || !(lightLump->flags & XK_LUMP_FLAG_ACTIVE) || !lump->object) continue;
    if (auto* light = dynamic_cast<Light*>(lightLump->object); light && lump->object->IsLitBy(lightLump, lump))
      set->lights.push_back(light);
  }
  // Runs last because it works on the finished light list.
  xk_LightSet_Build(set);
}

void xk_Model_CopyLumpLightSet(const LightSet& source, Lump* lump) { *LumpLightSet(lump) = source; }

} // namespace XK
