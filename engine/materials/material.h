#pragma once
// XK::Material: how a surface is drawn. Colours, feature flags, texture layers and up to three
// rendering passes plus a shadow pass. A layered material (one with texture layers) has its passes
// made by fixed-function emulation; an XML material carries its passes as authored. Every material
// lives in one global chain so that it can be found by name and rebuilt after a device change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/reference_count.h"
#include "engine/materials/rendering_pass.h"
#include "engine/maths/types.h"
#include "engine/scene/lump.h"
#include "platform/gpu/gpu_types.h"

struct xkImage;

namespace XK {

// ---- flags
inline constexpr uint32_t XK_MATFLAG_OBJECT_COLOUR = 0x00000001;
inline constexpr uint32_t XK_MATFLAG_MATERIAL_COLOUR = 0x00000002;
inline constexpr uint32_t XK_MATFLAG_VERTEX_COLOUR = 0x00000004;
inline constexpr uint32_t XK_MATFLAG_LIT = 0x00000008;
inline constexpr uint32_t XK_MATFLAG_SPECULAR = 0x00000010;
inline constexpr uint32_t XK_MATFLAG_DOUBLE_SIDED = 0x00000040;
inline constexpr uint32_t XK_MATFLAG_FORCE_TRANSLUCENT = 0x00000080;
inline constexpr uint32_t XK_MATFLAG_NO_SORT = 0x00000100;
inline constexpr uint32_t XK_MATFLAG_FILE_0200 = 0x00000200;
inline constexpr uint32_t XK_MATFLAG_0400 = 0x00000400;
inline constexpr uint32_t XK_MATFLAG_NO_DEPTH_TEST = 0x00000800;
inline constexpr uint32_t XK_MATFLAG_DEPTH_GREATER = 0x00001000;
inline constexpr uint32_t XK_MATFLAG_FILE_2000 = 0x00002000;
inline constexpr uint32_t XK_MATFLAG_NO_COLLISION = 0x00004000;
inline constexpr uint32_t XK_MATFLAG_INVISIBLE = 0x00008000;
inline constexpr uint32_t XK_MATFLAG_MIPMAP = 0x00010000;
inline constexpr uint32_t XK_MATFLAG_FOG = 0x00020000;
inline constexpr uint32_t XK_MATFLAG_FILTERED = 0x00040000;
inline constexpr uint32_t XK_MATFLAG_ALPHA_TEST = 0x00080000;
inline constexpr uint32_t XK_MATFLAG_NO_RECEIVE_SHADOWS = 0x00100000;
inline constexpr uint32_t XK_MATFLAG_RELOAD = 0x00400000;
inline constexpr uint32_t XK_MATFLAG_00800000 = 0x00800000;
inline constexpr uint32_t XK_MATFLAG_ANISOTROPIC = 0x01000000;
inline constexpr uint32_t XK_MATFLAG_NO_CAST_SHADOWS = 0x02000000;
inline constexpr uint32_t XK_MATFLAG_ALPHA_FOG = 0x04000000;
inline constexpr uint32_t XK_MATFLAG_TRANSLUCENT = 0x08000000;
inline constexpr uint32_t XK_MATFLAG_ENV_MAPPED = 0x20000000;
inline constexpr uint32_t XK_MATFLAG_DEFAULT = 0x40000000;

// ---- flags2
inline constexpr uint32_t XK_MATFLAG2_FORCE_DEPTH_WRITE = 0x00000001;
inline constexpr uint32_t XK_MATFLAG2_PER_PIXEL = 0x00000002;
inline constexpr uint32_t XK_MATFLAG2_LAYERED = 0x00000004;
inline constexpr uint32_t XK_MATFLAG2_FOG_PASS = 0x00000008;
inline constexpr uint32_t XK_MATFLAG2_NEEDS_EXTRA = 0x00000010;
inline constexpr uint32_t XK_MATFLAG2_0020 = 0x00000020;
inline constexpr uint32_t XK_MATFLAG2_FAR_PLANE = 0x00000040;
inline constexpr uint32_t XK_MATFLAG2_PENDING_IMAGE = 0x00000080;

// The bits every constructor sets: material colour, lit, fogged, filtered.
inline constexpr uint32_t XK_MATFLAG_CONSTRUCTED = 0x0006000A;
// The packed value a new material (and every binary file read) starts from.
inline constexpr int16_t XK_MATERIAL_PACKED_DEFAULT = -16388;

// ---- layers
inline constexpr uint8_t XK_LAYERFLAG_DISABLED = 0x01;
inline constexpr uint8_t XK_LAYERFLAG_FRAME_CHOSEN = 0x02;
inline constexpr uint8_t XK_LAYERFLAG_FILE_OPTION = 0x04;
inline constexpr uint8_t XK_LAYERFLAG_FLIP_BY_TIME = 0x08;
inline constexpr uint8_t XK_LAYERFLAG_SCROLL = 0x10;
inline constexpr uint8_t XK_LAYERFLAG_CONVERTED = 0x60;
inline constexpr uint8_t XK_LAYERFLAG_VERTEX_ALPHA = 0x80;

// A material's colour: four floats. (Not XK::FloatColour, the counted colour of lights and lump
// overrides: two classes of one name broke the one-definition rule.)
struct MaterialColour {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;
  bool operator==(const MaterialColour&) const = default;
};

// One texture layer. The layer owns its transform block and one reference to its image.
struct xkMaterialLayer {
  xkM23* transform = nullptr;
  xkImage* image = nullptr;
  // The flip-book speed, or (with XK_LAYERFLAG_FRAME_CHOSEN) the chosen frame in the same bytes.
  union {
    float flipSpeed = 0.0f;
    int32_t flipFrame;
  };
  float opacity = 1.0f;
  float scrollU = 0.0f;
  float scrollV = 0.0f;
  int16_t addressU = 1; // 1 wrap, 2 mirror, 3 clamp, 4 border, 5 mirror once
  int16_t addressV = 1;
  uint8_t type = 0;
  uint8_t blendMode = 0;
  uint8_t columns = 0;
  uint8_t rows = 0;
  uint8_t coordSet = 0;
  uint8_t layerFlags = 0;
};

// How a layer's texture coordinates come about.
struct LayerTypeInfo {
  bool needsNormals;  // generated from normals: sets XK_MATFLAG_ENV_MAPPED and coordSetMask bit 2
  bool usesCoordSet;  // samples the layer's texture-coordinate set
  bool neverTranslucentFirst; // as the first layer it never makes the material translucent
  bool alphaTested;
};
// The treatment of a layer type (types past the table are mapped on coordSet).
LayerTypeInfo xk_MaterialLayer_TypeInfo(uint8_t type);

// Source and destination blend of a layer's emulated pass.
struct LayerBlendInfo {
  GpuBlend source;
  GpuBlend destination;
  bool reverseSubtract;
  bool sharesPreviousPass; // a second texture stage of the previous layer's pass
  bool needsExtra;         // sets XK_MATFLAG2_NEEDS_EXTRA
  bool vertexAlpha;        // alpha from vertex colour
};
// Values above 7 blend as mode 0.
LayerBlendInfo xk_MaterialLayer_BlendInfo(uint8_t blendMode);

// The pass storage of every material.
class MaterialBaseType {
public:
  static constexpr int kMaxPasses = 3;
  // Frees every compiled program, destroys the passes and the shadow pass.
  void ReleasePasses();

  std::vector<std::unique_ptr<xkPassProgram>> programs[kMaxPasses];
  const xkPassProgram* lastProgram[kMaxPasses] = {};
  RenderingPass* passes[kMaxPasses] = {};
  int passCount = 0;
  std::vector<std::unique_ptr<xkPassProgram>> shadowPrograms;
  const xkPassProgram* lastShadowProgram = nullptr;
  Material2RenderingPass* shadowPass = nullptr;
  uint32_t reserved[2] = {};
};

class Material;
struct xkZone;

// The next and previous links of an object in a global chain.
template <class T>
struct ChainLink {
  T* next = nullptr;
  T* previous = nullptr;
};

class Material : public DynElementRef, public ClearMemory, public ReferenceCount, public MaterialBaseType,
                 public ChainLink<Material> {
public:
  // Named material with a packed colour (bytes blue, green, red, alpha); passes built at once.
  Material(const char* name, uint32_t packedColour);
  // White material whose layer 0 takes the image and blend mode; passes not built.
  Material(const char* name, xkImage* image, uint8_t blendMode);
  // White material whose layer 0 takes the image; passes built.
  Material(const char* name, xkImage* image);
  // White material with one empty layer; passes not built.
  explicit Material(const char* name);
  Material();
  ~Material() override;

  // Keeps the name (a ".xxx" extension cut off), its short form and its hash; null clears them.
  void SetName(const char* name);
  const char* GetPathName() const { return pathName; }
  const char* GetName() const { return shortName; }
  void AddFlags(uint32_t bits, uint32_t bits2) {
    flags |= bits;
    flags2 |= bits2;
  }
  // The layer, or null at or past the layer count.
  xkMaterialLayer* GetLayer(int index);
  // Releases the layers from `first` on and sizes the vector to `first` layers (a larger value
  // adds default layers). With 0 the material is no longer layered.
  void RemoveLayersFrom(int first);
  // Holds one reference to `object`, releasing the one held before.
  void SetLinkedObject(ReferenceCount* object);
  void UnlinkFromChain();
  // Moves the material to the end of the global chain.
  void MoveToTail();

  struct SmallRecord {
    uint32_t first = 0;
    uint32_t second = 0;
  };
  SmallRecord records[4];
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  uint32_t word1 = 0;
  MaterialColour emissiveColour;
  MaterialColour diffuseColour;
  MaterialColour specularColour;
  uint32_t coordSetMask = 0;
  char* pathName = nullptr;
  const char* shortName = nullptr;
  uint32_t word2 = 0;
  ReferenceCount* linkedObject = nullptr;
  const uint8_t* attachment = nullptr;
  std::string userText;
  uint32_t vertexNeeds = 0;
  uint32_t fileValue1 = 0;
  uint32_t fileValue2 = 0;
  uint32_t word3 = 0;
  uint32_t nameHash = 0;
  int32_t surfaceType = 0;
  uint32_t collisionBits = 0;   // tested with the collision material mask and value
  xkZone* zone = nullptr;       // the trigger zone the material's faces belong to, or null
  int16_t halfWord = 0;
  int16_t packedValue = 0;
  std::vector<xkMaterialLayer> layers;

private:
  void InitDefaults(const char* name, uint32_t packedColour, xkImage* image, uint8_t blendMode, bool buildPasses);
  void LinkAtHead();
};

// The first material of the global chain (the newest), or null; walk on with `next`.
Material* xk_Materials_First();
int xk_Materials_Count();

// Sets the layer's image: one reference on the new image's root, the old one released.
void xk_MaterialLayer_SetImage(xkImage* image, xkMaterialLayer* layer);
// Gives the layer a copy of `transform`, growing the layers to reach it. Returns 0, or
// ERR_OUT_OF_MEMORY when the block cannot be had.
int xk_SetMaterialTransformPtr(Material* material, int layerIndex, const xkM23* transform);
// The substance number of the material's faces (a surface type, set from the material file's
// "Substance" element), and its replacement.
int32_t xk_Material_GetSubstance(const Material* material);
void xk_Material_SetSubstance(int32_t number, Material* material);
// True when the material's user text holds `text`.
bool xk_Material_FindUserText(const Material* material, const char* text);
// Makes `target` a copy of `source`: colours, flags, values, layers (own references), name and,
// for an XML source, cloned passes; a layered source leaves the copy's passes to be built.
void xk_Material_CopyFrom(Material* target, const Material* source);
// Builds the material's passes (emulated from its layers, or finished from its XML passes) with
// the build options (XK_BUILD_OPTIONS_DEFAULT, pass_build.h): 0, or 30 when a sampler state
// cannot be made.
int xk_Material_BuildPasses(Material* material, int32_t options = -17);
// Lets the image loader rebuild a material whose first image was still loading.
void xk_Materials_InstallLoaderRebuild();

// The engine's default material ("Default", grey, object colour) made at start-up.
Material* xk_Material_CreateDefault();
Material* xk_Material_GetDefault();
void xk_Material_ReleaseDefault();
// Installs the default material's start-up and shut-down hooks.
void xk_Materials_InstallEngineHooks();

} // namespace XK
