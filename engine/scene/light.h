#pragma once
// Lights (XK::Light), the lump object of a type-17 lump, and light sets: the packed list of at
// most four lights with its 28-byte descriptor header that the shader code reads.
//
// Kinds: 0 point, 1 directional, 2 spot, 3 flare, 4 ambient. Lights register with a world
// (engine/scene/world.h), which updates them each frame and hands the active ones to the
// renderer. Shadow-map images and blend states belong to the renderer and come through
// engine/scene/render_services.h; without a renderer a light has no maps and lights unshadowed.
//
// Determinism: every light gets a creation serial number; light sets order lights of equal sort
// key by it, so light order, shader keys and caches are the same from run to run.
// Lights are changed on the main thread (or a loading thread while no frame renders).

#include "engine/foundation/core/colour.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump_object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

class Light;
class World;
struct xkImage;

enum LightKind : int32_t {
  XK_LIGHT_POINT = 0,
  XK_LIGHT_DIRECTIONAL = 1,
  XK_LIGHT_SPOT = 2,
  XK_LIGHT_FLARE = 3,
  XK_LIGHT_AMBIENT = 4,
};

// The lumps one split of a split shadow light takes part with, chosen by the filter from a world
// list: the split's frustum, for casters the vector their volumes are swept along, and the list.
// Filled by the split's crop task, read by its render task.
struct ShadowableFilter;
struct CastableFilter;
template <class Filter>
struct LumpBucket {
  Frustum frustum{};
  xkV3 sweep{};
  std::vector<Lump*> lumps;
  Light* light = nullptr;
};

// Shadow flag bits.
inline constexpr uint32_t XK_SHADOW_CASTS = 0x1;
inline constexpr uint32_t XK_SHADOW_16BIT = 0x2;
inline constexpr uint32_t XK_SHADOW_PROJECTED_TEXTURE = 0x4;
inline constexpr uint32_t XK_SHADOW_SPLIT = 0x8;
inline constexpr uint32_t XK_SHADOW_RUNTIME = 0x10; // never saved

// A flare light's description: six words (the fourth the random seed), a float and ten keys of
// an element colour, a marker number (0-7) and a size (0.5-2.0) that the renderer draws.
struct FlareKey {
  uint32_t colour;
  int32_t marker;
  float size;
};
struct FlareRecord {
  uint32_t words[6];
  float value;
  FlareKey keys[10];
};

// Header bytes: 0 light count (at most 4); 1..5 count per kind 0..4; 6..25 four descriptor bytes
// per kind (kind k at 6 + 4k, in set order); 26..27 zero. Descriptor byte: bits 0-2 the number of
// shadow maps (capped at 7) when bit 7 is set; bit 3 shadow flag bit 4; bit 4 split maps with
// bit 7; bit 6 projected texture; bit 7 the light casts shadows and has all its maps.
inline constexpr int XK_LIGHT_KEY_SIZE = 28;
inline constexpr int XK_LIGHT_SET_MAX = 4;

struct LightSet {
  uint8_t header[XK_LIGHT_KEY_SIZE] = {};
  std::vector<Light*> lights;
};

class Light : public LumpObject {
public:
  Light();
  ~Light() override;
  // Pushes the lump on the per-kind gathered list; 0.
  int Gather(GatherContext* context, Lump* lump) override;
  // Writes the "LITg" record.
  void Save(SaveStream* writer) override;
  void OnAttach(Lump* lump) override { this->lump = lump; }
  // Clears the lump and leaves the world the light is registered with.
  void OnDetach(Lump* lump) override;

  static bool CastsShadows(const Light* light);
  // The colour the shaders light with: the colour's red, green and blue times its alpha, the
  // light's intensity.
  static FloatColour LitColour(const Light* light);
  static bool HasShadowMaps(const Light* light);
  static bool HasSplitShadowMaps(const Light* light);
  // Samplers the light's matrices need: 1 for a projected texture or unsplit shadows, plus the
  // number of maps for split maps.
  static int CountShadowMaps(const Light* light);
  static void SetNumShadowMaps(Light* light, int count);
  static void SetSplitShadowMaps(Light* light, bool on);
  static void SetProjectedTextureFlag(Light* light);
  static void SetShadowCamera(Light* light, Lump* cameraLump);
  // Makes a map for every empty slot of a light that casts shadows; false (logged) when one could
  // not be made. Waits for the light's jobs first.
  static bool CreateShadowMaps(Light* light);

  uint32_t sortKey = 0;
  int32_t kind = XK_LIGHT_POINT;
  FloatColour colour;
  float range = 0.0f;
  float nearZ = 0.0f;
  float innerCone = 0.0f; // degrees, full angle
  float outerCone = 0.0f;
  FlareRecord* flare = nullptr; // own copy, or null
  float attenuation[3] = {0.0f, 0.4f, 0.0f};
  xkImage* projectedImage = nullptr;
  std::string projectedImageName; // as the light record names it (the image layer loads it)
  Lump* lump = nullptr;
  float boxWidth = 0.0f;
  float boxHeight = 0.0f;
  float depthBias = 0.0f;
  uint32_t blendColour = 0xFF000000;
  uint8_t useBlendColour = 1;
  float spotCosine = 0.0f;
  float spotScale = 0.0f;
  uint32_t mapWidth = 0;
  uint32_t mapHeight = 0;
  float mapSize[4] = {};  // width, height as floats, and their inverses
  uint32_t madeMapWidth = 0; // the size the light's present maps were made at
  uint32_t madeMapHeight = 0;
  uint32_t shadowPassState = 0;
  void* blendState = nullptr; // the renderer's shared blend state for the light
  Lump* followLump = nullptr;
  float followDistance = 0.0f;
  const xkV3* fixedPosition = nullptr;
  float shadowStrength = 1.0f;
  float params[4] = {1.0f, 1.0f, 0.0f, 0.0f}; // projection parameters A to D
  std::vector<xkM44> textureMatrices;
  std::vector<xkM44> lightMatrices;
  Lump* shadowCamera = nullptr;
  std::vector<xkImage*> shadowMaps;
  float splitBlend = 0.5f;
  float splitNear = 0.1f;
  float splitFar = 2000.0f;
  std::vector<float> splitDistances;
  std::vector<LumpBucket<CastableFilter>> casterBuckets;     // one per split map
  std::vector<LumpBucket<ShadowableFilter>> receiverBuckets;
  uint32_t shadowFlags = 0;
  World* world = nullptr;
  uint32_t serial = 0; // creation order, the tie-break of light sets
};

// Makes a light (one reference for the caller). With shadows asked for, sets them up (maps from
// the renderer when one is installed).
Light* xk_Light_Create(const FlareRecord* flareSource, const FloatColour& colour, Lump* lump, int kind, float range,
                       float innerCone, float outerCone, float nearZ, uint32_t shadowFlags, xkImage* projectedImage,
                       uint32_t mapWidth, uint32_t mapHeight, float depthBias, float boxWidth, float boxHeight);
// A new light with every parameter of the source; its own maps, matrices and flare copy, no lump,
// no world.
Light* xk_Light_Copy(const Light* source, Lump* lump);
// The "LITg" record (current format). Null with state.error set for a truncated record or a kind
// outside 0..4 (the record has no length, so the rest of the file cannot be found).
LumpObject* xk_Light_Read(SceneReadState& state, Lump* lump);
// The old 16-byte record of "LITd", "LITp", "LITs", "LITf", "LITa" (lumpType 6 to 10); "CAML"
// (11) reads nothing and gives null. The lump ends as type 17.
LumpObject* xk_Light_ReadOld(SceneReadState& state, Lump* lump, int lumpType);
// Chooses between the two by the lump's type.
LumpObject* xk_Light_ReadForLump(Lump* lump, SceneReadState& state);
// Writes the current record of a light.
void xk_Light_Write(const Light* light, SaveStream* writer);

void xk_Light_SetParamsAB(Light* light, float a, float b);
void xk_Light_SetParamsCD(Light* light, float c, float d);
float xk_Light_GetSplitFar(const Light* light);
float xk_Light_GetSplitNear(const Light* light);
float xk_Light_GetSplitBlend(const Light* light);
xkImage* xk_Light_GetShadowMap(const Light* light, int index);
float xk_Light_GetSplitDistance(const Light* light, int index);
void xk_Light_SetBlend(Light* light, uint32_t blendColour, bool use);
// Sets shadow flag bit 0 with at least one map of at least 128 x 128.
bool xk_Light_SetupShadows(Light* light, uint32_t width, uint32_t height, float nearZ, float range);
void xk_Light_ReleaseShadows(Light* light);
// Sets shadow flag bit 0, gives the light one map when it has none and makes the missing maps.
bool xk_Light_EnableShadows(Light* light);
// Stores the map size as given (no minimum) and recreates the maps.
bool xk_Light_SetShadowMapSize(Light* light, uint32_t width, uint32_t height);
// Releases the maps made at another size than the light's, then makes the missing ones.
bool xk_Light_RecreateShadowMaps(Light* light);
// Map size 0 becomes 512; refreshes the float sizes and sizes the matrix arrays for the samplers.
void xk_Light_PrepareShadowMatrices(Light* light);
// Clears the shadow pass state, then releases the shadows.
void xk_Light_ResetShadows(Light* light);
// Per frame: the matrices, then the renderer's shadow update when the light has complete maps or a
// projected texture.
void xk_Light_UpdateShadows(Light* light);
// Per-frame: shadows (renderer), placement behind a follow lump or at a fixed position, spot terms.
void xk_Light_Update(Light* light, Lump* lump, xkM34* worldMatrix);

// Sort keys, sort (ties by creation serial) and header packing of a set's first four lights.
void xk_LightSet_Build(LightSet* set);
// Samplers needed by the first four lights of a list.
int xk_CountLightShadowMaps(const std::vector<Light*>& lights);

// The gathered lists of the light kinds (point, directional, spot and flare, ambient), linked
// through the lumps' list links; the renderer empties them before a gather.
struct GatheredLights {
  Lump* point = nullptr;
  Lump* directional = nullptr;
  Lump* spot = nullptr;
  Lump* ambient = nullptr;
};
GatheredLights* xk_Light_GatheredLists();

} // namespace XK
