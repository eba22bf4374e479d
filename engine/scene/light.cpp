// Lights: creation, copy, shadow bookkeeping, per-frame update and gathering.

#include "engine/scene/light.h"

#include "engine/foundation/log/log.h"
#include "engine/scene/lump.h"
#include "engine/scene/render_services.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <cmath>

namespace XK {
namespace {

// Creates and copies lights, keeps their shadow maps and matrices in step with their flags, and
// links and places them for a frame. The map, split distance and bucket arrays share the length
// set by Light::SetNumShadowMaps, whereas the matrix arrays follow Light::CountShadowMaps, so
// xk_Light_PrepareShadowMatrices must run after flags or map count change. Maps are made and
// released through the renderer, which is looked up at each use; without one, empty slots stay
// null. Jobs may still be using a light's arrays, so resizing and releasing shadows waits for them
// first.
uint32_t g_nextSerial = 0;
GatheredLights g_gathered;

constexpr uint32_t kMinMapSize = 128;
constexpr uint32_t kDefaultMapSize = 512;

// Takes the slot by reference and clears it even without a renderer, because
// Light::CreateShadowMaps fills only null slots.
void ReleaseMap(xkImage*& map) {
  if (map) {
    if (ISceneRenderer* renderer = xk_Scene_GetRenderer()) {
      renderer->ReleaseShadowMap(map);
    }
    map = nullptr;
  }
}

void WaitForJobs(Light* light) {
  if (ISceneRenderer* renderer = xk_Scene_GetRenderer()) {
    renderer->WaitForLightJobs(light);
  }
}

} // namespace

void xk_Light_PrepareShadowMatrices(Light* light) {
  // Size 0 means none was chosen; the default also keeps the inverses below from dividing by zero.
  if (light->mapWidth == 0) {
    light->mapWidth = kDefaultMapSize;
  }
  if (light->mapHeight == 0) {
    light->mapHeight = kDefaultMapSize;
  }
  light->mapSize[0] = float(light->mapWidth);
  light->mapSize[1] = float(light->mapHeight);
  light->mapSize[2] = 1.0f / light->mapSize[0];
  light->mapSize[3] = 1.0f / light->mapSize[1];
  const size_t samplers = size_t(Light::CountShadowMaps(light));
  // An unchanged count keeps the matrices, a changed one replaces them with fresh ones. A
  // directional split caster going from one map to four goes from 1 matrix to 4 in each array.
  if (light->lightMatrices.size() != samplers) {
    WaitForJobs(light);  // last frame's tasks may still write the old arrays
    light->lightMatrices.assign(samplers, xkM44{});
    light->textureMatrices.assign(samplers, xkM44{});
  }
}

bool Light::CreateShadowMaps(Light* light) {
  // A light that does not cast succeeds with nothing made, so Light::SetNumShadowMaps can add
  // empty slots before the casting bit is set.
  if (!Light::CastsShadows(light)) {
    return true;
  }
  WaitForJobs(light);
  ISceneRenderer* renderer = xk_Scene_GetRenderer();
  bool complete = true;
  for (xkImage*& map : light->shadowMaps) {
    // Present maps are left alone, so a new size takes effect only after the slots are released.
    // Without a renderer an empty slot makes the result false.
    if (!map && renderer) {
      map = renderer->CreateShadowMap(light, std::max(light->mapWidth, kMinMapSize),
                                      std::max(light->mapHeight, kMinMapSize));
    }
    complete = complete && map;
  }
  // Records the requested size, not the one raised to 128: a 64 x 64 light gets 128 x 128 maps but
  // stores 64, so xk_Light_RecreateShadowMaps sees no change and keeps them.
  light->madeMapWidth = light->mapWidth;
  light->madeMapHeight = light->mapHeight;
  if (!complete) {
    xk_Log_Printf("There was a problem creating one or more shadow maps for light '%s'\n",
                  light->lump && light->lump->name ? light->lump->name : "");
  }
  return complete;
}

Light::Light() : serial(++g_nextSerial) {}

Light::~Light() {
  delete flare;
  shadowPassState = 0;
  // Waits for the light's jobs before its arrays are destroyed, and gives the maps back to the
  // renderer.
  xk_Light_ReleaseShadows(this);
}

int Light::Gather(GatherContext*, Lump* gathered) {
  Lump** list = nullptr;
  switch (kind) {
  case XK_LIGHT_POINT: list = &g_gathered.point; break;
  case XK_LIGHT_DIRECTIONAL: list = &g_gathered.directional; break;
  case XK_LIGHT_SPOT:
  case XK_LIGHT_FLARE: list = &g_gathered.spot; break;
  case XK_LIGHT_AMBIENT: list = &g_gathered.ambient; break;
  default: return 0;
  }
  // Pushes at the head, so a list runs in reverse order of gathering. A lump has one listLink, so
  // it can be on only one of these lists at a time.
  gathered->listLink = *list;
  *list = gathered;
  return 0;
}

GatheredLights* xk_Light_GatheredLists() { return &g_gathered; }

void Light::OnDetach(Lump* detached) {
  lump = nullptr;
  if (world) {
    xk_World_RemoveLight(world, detached);
    world = nullptr;
  }
}

bool Light::CastsShadows(const Light* light) { return light->shadowFlags & XK_SHADOW_CASTS; }

FloatColour Light::LitColour(const Light* light) {
  const FloatColour& c = light->colour;
  // Red 0.5 with alpha 0.5 gives 0.25. The result's alpha is 1 because the intensity is already in
  // the colour.
  return FloatColour(c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, 1.0f);
}

bool Light::HasShadowMaps(const Light* light) {
  if (!CastsShadows(light) || light->lightMatrices.empty() || light->textureMatrices.empty() ||
      light->shadowMaps.empty()) {
    return false;
  }
  // all_of is true for an empty range, which is why empty arrays are ruled out above.
  return std::all_of(light->shadowMaps.begin(), light->shadowMaps.end(), [](xkImage* map) { return map; });
}

bool Light::HasSplitShadowMaps(const Light* light) {
  return CastsShadows(light) && light->kind == XK_LIGHT_DIRECTIONAL && !light->shadowMaps.empty() &&
         (light->shadowFlags & XK_SHADOW_SPLIT);
}

int Light::CountShadowMaps(const Light* light) {
  // A projected texture and unsplit shadows share one sampler, and split maps come on top: a
  // projected directional light with four split maps needs 1 + 4 = 5. A split caster that has no
  // maps yet counts as unsplit, giving 1.
  int count = (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) ||
                      (CastsShadows(light) && !HasSplitShadowMaps(light))
                  ? 1
                  : 0;
  if (HasSplitShadowMaps(light)) {
    count += int(light->shadowMaps.size());
  }
  return count;
}

void Light::SetNumShadowMaps(Light* light, int count) {
  count = std::max(count, 0);
  // Gives an unset map size its default before a map is made from it.
  xk_Light_PrepareShadowMatrices(light);
  if (size_t(count) != light->shadowMaps.size()) {
    WaitForJobs(light);
    // Surplus maps go back to the renderer before the resize drops their pointers. Growing keeps
    // the present maps and adds null slots for Light::CreateShadowMaps to fill.
    for (size_t i = size_t(count); i < light->shadowMaps.size(); ++i) {
      ReleaseMap(light->shadowMaps[i]);
    }
    light->shadowMaps.resize(size_t(count), nullptr);
    light->splitDistances.resize(size_t(count), 0.0f);
    light->casterBuckets.resize(size_t(count));
    light->receiverBuckets.resize(size_t(count));
    // Buckets added by the resize start with a null light, so the back pointers are written again.
    for (size_t i = 0; i < size_t(count); ++i) light->casterBuckets[i].light = light->receiverBuckets[i].light = light;
    Light::CreateShadowMaps(light);
    // For split maps the sampler count follows the new number of maps, so the matrices are sized a
    // second time.
    xk_Light_PrepareShadowMatrices(light);
  }
  if (!light->blendState) {
    xk_Light_SetBlend(light, light->blendColour, light->useBlendColour);
  }
}

void Light::SetSplitShadowMaps(Light* light, bool on) {
  if (on) {
    light->shadowFlags |= XK_SHADOW_SPLIT;
  } else {
    light->shadowFlags &= ~XK_SHADOW_SPLIT;
  }
}

void Light::SetProjectedTextureFlag(Light* light) {
  light->shadowFlags |= XK_SHADOW_PROJECTED_TEXTURE;
  // With no maps a projected texture needs exactly one matrix of each kind. With maps present the
  // arrays are left to the next xk_Light_PrepareShadowMatrices.
  if (light->shadowMaps.empty()) {
    light->lightMatrices.assign(1, xkM44{});
    light->textureMatrices.assign(1, xkM44{});
  }
}

void Light::SetShadowCamera(Light* light, Lump* cameraLump) { light->shadowCamera = cameraLump; }

Light* xk_Light_Create(const FlareRecord* flareSource, const FloatColour& colour, Lump* lump, int kind, float range,
                       float innerCone, float outerCone, float nearZ, uint32_t shadowFlags, xkImage* projectedImage,
                       uint32_t mapWidth, uint32_t mapHeight, float depthBias, float boxWidth, float boxHeight) {
  Light* light = new Light;
  light->colour.Assign(colour);
  light->lump = lump;
  light->kind = kind;
  light->range = range;
  light->innerCone = innerCone;
  light->outerCone = outerCone;
  light->nearZ = nearZ;
  // The casting bit is held back for xk_Light_SetupShadows. Set here, a requested size of 0 would
  // make a 512 map while slots are added, and that map would be kept although the light's size
  // then becomes 128.
  light->shadowFlags = shadowFlags & ~XK_SHADOW_CASTS;
  light->projectedImage = projectedImage;
  light->mapWidth = mapWidth;
  light->mapHeight = mapHeight;
  light->depthBias = depthBias;
  light->boxWidth = boxWidth;
  light->boxHeight = boxHeight;
  if (projectedImage) {
    Light::SetProjectedTextureFlag(light);
  }
  if (flareSource) {
    light->flare = new FlareRecord{};
    // Only the six words are taken; the value and the keys start at zero, and the renderer, when
    // there is one, is then handed the record.
    std::copy(std::begin(flareSource->words), std::end(flareSource->words), light->flare->words);
    if (ISceneRenderer* renderer = xk_Scene_GetRenderer()) {
      renderer->PrepareFlare(light->flare);
    }
  }
  if (shadowFlags & XK_SHADOW_CASTS) {
    xk_Light_SetupShadows(light, mapWidth, mapHeight, nearZ, range);
  }
  return light;
}

Light* xk_Light_Copy(const Light* source, Lump* lump) {
  Light* light = xk_Light_Create(nullptr, source->colour, lump, source->kind, source->range, source->innerCone,
                                 source->outerCone, source->nearZ, source->shadowFlags, source->projectedImage,
                                 source->mapWidth, source->mapHeight, source->depthBias, source->boxWidth,
                                 source->boxHeight);
  if (source->flare) {
    // Copies the whole record, keys included, which is why xk_Light_Create was given no flare to
    // prepare.
    light->flare = new FlareRecord(*source->flare);
  }
  light->shadowFlags = source->shadowFlags;
  // xk_Light_Create made at most one map. For a caster with four, this keeps that one and asks the
  // renderer for three more; none is shared with the source.
  Light::SetNumShadowMaps(light, int(source->shadowMaps.size()));
  xk_Light_SetBlend(light, source->blendColour, source->useBlendColour);
  std::copy(std::begin(source->params), std::end(source->params), light->params);
  light->shadowStrength = source->shadowStrength;
  light->splitBlend = source->splitBlend;
  light->splitNear = source->splitNear;
  light->splitFar = source->splitFar;
  light->followLump = source->followLump;
  light->followDistance = source->followDistance;
  light->fixedPosition = source->fixedPosition;
  light->shadowCamera = source->shadowCamera;
  std::copy(std::begin(source->attenuation), std::end(source->attenuation), light->attenuation);
  return light;
}

void xk_Light_SetParamsAB(Light* light, float a, float b) {
  light->params[0] = a;
  light->params[1] = b;
}

void xk_Light_SetParamsCD(Light* light, float c, float d) {
  light->params[2] = c;
  light->params[3] = d;
}

float xk_Light_GetSplitFar(const Light* light) { return light->splitFar; }
float xk_Light_GetSplitNear(const Light* light) { return light->splitNear; }
float xk_Light_GetSplitBlend(const Light* light) { return light->splitBlend; }

xkImage* xk_Light_GetShadowMap(const Light* light, int index) {
  return index >= 0 && size_t(index) < light->shadowMaps.size() ? light->shadowMaps[size_t(index)] : nullptr;
}

float xk_Light_GetSplitDistance(const Light* light, int index) {
  return index >= 0 && size_t(index) < light->splitDistances.size() ? light->splitDistances[size_t(index)] : 0.0f;
}

void xk_Light_SetBlend(Light* light, uint32_t blendColour, bool use) {
  light->blendColour = blendColour;
  light->useBlendColour = use ? 1 : 0;
  // Without a renderer the blend state keeps its old value; Light::SetNumShadowMaps asks again
  // while it is null.
  if (ISceneRenderer* renderer = xk_Scene_GetRenderer()) {
    light->blendState = renderer->GetLightBlendState(blendColour, use);
  }
}

bool xk_Light_SetupShadows(Light* light, uint32_t width, uint32_t height, float nearZ, float range) {
  light->nearZ = nearZ;
  light->range = range;
  // While the casting bit is clear this only adds an empty slot, so the map is made at the end, at
  // the size stored next.
  if (light->shadowMaps.empty()) {
    Light::SetNumShadowMaps(light, 1);
  }
  // The minimum is applied before the default is looked for, so a size of 0 becomes 128 here, not
  // 512.
  light->mapWidth = std::max(width, kMinMapSize);
  light->mapHeight = std::max(height, kMinMapSize);
  xk_Light_PrepareShadowMatrices(light);
  light->shadowFlags |= XK_SHADOW_CASTS;
  // Needed again after the bit: without a projected texture the sampler count has gone from 0 to
  // 1, and Light::HasShadowMaps is false while the matrix arrays are empty.
  xk_Light_PrepareShadowMatrices(light);
  return Light::CreateShadowMaps(light);
}

// Leaves the shadow flags alone, so a casting light still casts by its flags but has no maps until
// xk_Light_EnableShadows or a similar call makes them.
void xk_Light_ReleaseShadows(Light* light) {
  WaitForJobs(light);
  for (xkImage*& map : light->shadowMaps) {
    ReleaseMap(map);
  }
  light->shadowMaps.clear();
  light->lightMatrices.clear();
  light->textureMatrices.clear();
  light->splitDistances.clear();
  light->casterBuckets.clear();
  light->receiverBuckets.clear();
}

bool xk_Light_EnableShadows(Light* light) {
  // Must come before the maps are asked for, since Light::CreateShadowMaps makes none without it.
  light->shadowFlags |= XK_SHADOW_CASTS;
  if (light->shadowMaps.empty()) {
    Light::SetNumShadowMaps(light, 1);
  }
  return Light::CreateShadowMaps(light);
}

bool xk_Light_SetShadowMapSize(Light* light, uint32_t width, uint32_t height) {
  light->mapWidth = width;
  light->mapHeight = height;
  return xk_Light_RecreateShadowMaps(light);
}

bool xk_Light_RecreateShadowMaps(Light* light) {
  WaitForJobs(light);
  xk_Light_PrepareShadowMatrices(light);
  // Going from 512 to 1024 empties every slot for the call below to refill; an unchanged size
  // keeps the maps and only fills gaps.
  if (light->madeMapWidth != light->mapWidth || light->madeMapHeight != light->mapHeight) {
    for (xkImage*& map : light->shadowMaps) {
      ReleaseMap(map);
    }
  }
  return Light::CreateShadowMaps(light);
}

void xk_Light_ResetShadows(Light* light) {
  light->shadowPassState = 0;
  xk_Light_ReleaseShadows(light);
}

void xk_Light_UpdateShadows(Light* light) {
  xk_Light_PrepareShadowMatrices(light);
  if (ISceneRenderer* renderer = xk_Scene_GetRenderer();
      renderer && (Light::HasShadowMaps(light) || (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE))) {
    renderer->UpdateShadows(light);
  }
}

void xk_Light_Update(Light* light, Lump* lump, xkM34* worldMatrix) {
  xk_Light_UpdateShadows(light);
  // A follow lump takes precedence: while one is set the fixed position is ignored, even for kinds
  // that do not follow.
  if (light->followLump) {
    if (light->kind == XK_LIGHT_DIRECTIONAL && lump->type == XK_LUMP_TYPE_LIGHT) {
      const xkV3& target = light->followLump->world.t;
      const float* z = worldMatrix->m[2];
      // Row 2 is the light's own z axis, and the light is put followDistance back along it: target
      // z 10, axis (0, 0, 1) and distance 4 give z = 6. The rotation is untouched.
      worldMatrix->t = {target.x - light->followDistance * z[0], target.y - light->followDistance * z[1],
                        target.z - light->followDistance * z[2]};
    }
  } else if (light->fixedPosition) {
    worldMatrix->t = *light->fixedPosition;
  }
  if (light->kind == XK_LIGHT_SPOT) {
    // Cones are full angles, hence the halving. Inner 22.5 and outer 45 degrees give cosines of
    // about 0.981 and 0.924 and a scale of about 17.6, so (cosine - spotCosine) * spotScale runs
    // from 0 at the outer edge to 1 at the inner.
    const float outer = std::cos(light->outerCone * 0.5f * kDegToRad);
    const float inner = std::cos(light->innerCone * 0.5f * kDegToRad);
    light->spotCosine = outer;
    light->spotScale = 1.0f / (inner - outer);
  }
}

} // namespace XK
