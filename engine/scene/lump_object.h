#pragma once
// Lump objects: the reference-counted payload of a lump (model, skinned model, light, camera,
// spline, polyline, particle emitter, quad block array), and the lump-type registry that turns a
// scene record's four-character save type into a lump type and a loaded object.
//
// The renderer, the lighting code and the picker talk to objects only through the seventeen
// virtual operations below. A lump holds one reference to its object and tells it when it is
// attached (OnAttach) and detached (OnDetach); the object lives while any holder keeps a
// reference (XK::ReferenceCount: a new object has one owner).
//
// The registry has one entry per known save type with its lump type; the reader of an entry is
// registered by the area that owns the object kind (lights and splines here; models, skinned
// models and particle emitters by their own areas at start-up). Register readers on the main
// thread before loading; the registry is read by one loader at a time.

#include "engine/foundation/core/reference_count.h"
#include "engine/maths/types.h"

#include <cstdint>
#include <string>

namespace XK {

class Lump;
class Model;
class SaveStream;
struct Frustum;
struct LightSet;
struct MemReader;

// The renderer's per-pass records, opaque here.
struct GatherContext;
struct RenderView;
struct CaptureItem;
struct SceneCaptureState;

// Clip bits of the visibility tests: bit 0 crossing the volume's boundary, bit 1 wholly inside,
// bit 3 crossing the near plane (with bit 0); 0 outside; 4 not tested.
inline constexpr uint32_t XK_CLIP_CROSSING = 0x1;
inline constexpr uint32_t XK_CLIP_INSIDE = 0x2;
inline constexpr uint32_t XK_CLIP_NOT_TESTED = 0x4;
inline constexpr uint32_t XK_CLIP_NEAR = 0x8;

class LumpObject : public ReferenceCount {
public:
  ~LumpObject() override = default;
  // 1-3: the renderer's gather kinds; result bit 1 = do not descend.
  virtual int Gather(GatherContext* context, Lump* lump) = 0;
  virtual int GatherSecond(GatherContext*, Lump*) { return 0; }
  virtual int GatherThird(GatherContext*, Lump*) { return 0; }
  // 4: draws one item the object queued.
  virtual void Render(RenderView*, CaptureItem*) {}
  // 5: writes the object's own record data (scene-file object data).
  virtual void Save(SaveStream* writer) = 0;
  // 6: the model whose geometry, bounds and materials stand for the object.
  virtual Model* GetModel() { return nullptr; }
  // 7: debug drawing.
  virtual void RenderDebug(Lump*, RenderView*) {}
  // 8: capture; result bit 1 = do not descend.
  virtual int Capture(Lump*, uint32_t /*clip*/, SceneCaptureState*) { return 0; }
  // 9: draws an item from the depth-sorted list.
  virtual void RenderSorted(void* /*user*/, CaptureItem*, int /*pass*/) {}
  // 10: whether the light on lightLump reaches this object on lump.
  virtual bool IsLitBy(Lump* /*lightLump*/, Lump*) { return false; }
  // 11: builds the lump's light set from the view's light list.
  virtual void GatherLights(RenderView*, Lump*) {}
  // 12: the light set used to draw the lump (the shared empty set by default).
  virtual const LightSet* GetLightSet(Lump* lump);
  // 13, 14: clip bits; the base answers 4 (not tested) and sets no lump flag.
  virtual uint32_t TestVisibility(const Frustum*, Lump*, uint32_t* /*result*/) { return XK_CLIP_NOT_TESTED; }
  virtual uint32_t TestSweptVisibility(const xkV3& /*movement*/, const Frustum*, Lump*, uint32_t* /*result*/) {
    return XK_CLIP_NOT_TESTED;
  }
  // 15, 16: the lump lets the object go / takes it.
  virtual void OnDetach(Lump*) {}
  virtual void OnAttach(Lump*) {}
  // What the object's drawing of the lump shows beyond the lump's world matrix and its meshes (a
  // pose): a value that changes whenever that does, so a shadow map drawn before can be kept
  // while it stays. 0 for an object whose shape never changes.
  virtual uint64_t ShapeStamp(const Lump*) const { return 0; }
};

// The process-wide, zero-filled light set of a lump lit by nothing.
const LightSet* xk_LightSet_GetSharedEmpty();

// Run-time casts (null for objects of another class). The model areas answer through the
// object kind they register (see xk_LumpType_RegisterCasts); without one they give null.
Model* xk_LumpObject_AsModel(LumpObject* object);
LumpObject* xk_LumpObject_AsDoItAll(LumpObject* object);
void xk_LumpType_RegisterCasts(Model* (*asModel)(LumpObject*), LumpObject* (*asDoItAll)(LumpObject*));

// ---- Save types and the registry

// A save type as the little-endian u32 of its four ASCII bytes in file order ("MODL" = 0x4C444F4D).
constexpr uint32_t xk_SaveType(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

// What an object reader gets: the record cursor (positioned after the save type), the scene
// version, the folder of the scene file (for readers that load files by name) and an error slot.
struct SceneReadState {
  MemReader* cursor;
  int version;
  std::string folder;
  int error = 0; // a reader that fails sets a non-zero engine error code here
};

// Reads an object's record for a lump that already has the entry's type. Returns the new object
// (holding the one reference the lump takes over) or null: with state.error 0 the record simply
// has no object, else the read failed.
using SaveTypeReader = LumpObject* (*)(SceneReadState& state, Lump* lump);

// Installs the reader of a known save type ("MODL", "SKIN", "EMIT", "EMT2", ...). False for a
// save type the registry does not know.
bool xk_LumpType_RegisterReader(uint32_t saveType, SaveTypeReader reader);
// The lump type of a save type, or -1 when unknown.
int xk_LumpType_FromSaveType(uint32_t saveType);
// The save type a lump of this type is written with, or 0 when none is defined.
uint32_t xk_LumpType_SaveTypeFor(int lumpType);

// Looks the save type up, retypes the lump (moving its count) and makes its object through the
// entry's reader. Unknown save types ("Invalid lump type"), types without reader ("Unhandled
// Lump Type") and failed reads set state.error (ERR_BAD_DATA or ERR_UNSUPPORTED) and give null:
// scene data never ends the program. The lump keeps its type for an unknown save type.
LumpObject* AllocateUsingSaveType(uint32_t saveType, Lump* lump, SceneReadState& state);

// Logs "Unhandled Lump Type" under "LumpObject FindOrLoad" and returns null.
LumpObject* xk_ReportUnhandledLumpType();

// Per-type source names for Lump_GetSourceName (models, emitters register theirs).
void xk_LumpType_RegisterSourceName(int lumpType, const char* (*sourceName)(const Lump* lump));
const char* (*xk_LumpType_GetSourceNameFn(int lumpType))(const Lump*);

// Per-type clone of the objects other areas own (emitters, quad block arrays, skinned models):
// a new object (the clone gives up its creation reference) or, with *shared set, the source's own.
using LumpCloneFn = LumpObject* (*)(const Lump* source, Lump* target, bool* shared);
void xk_LumpType_RegisterClone(int lumpType, LumpCloneFn clone);
LumpCloneFn xk_LumpType_GetCloneFn(int lumpType);

} // namespace XK
