// The lump-type registry: save types, their lump types and registered readers, and the per-type
// source-name, clone and cast functions of the object kinds other areas own.

#include "engine/scene/lump_object.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/spline.h"

namespace XK {
namespace {

// Leaves state.error untouched, so AllocateUsingSaveType hands back null as a success: a lump of
// this type simply has no object.
LumpObject* ReadNothing(SceneReadState&, Lump*) { return nullptr; }

// Sets the error as well as returning null, because null alone also means success for ReadNothing.
LumpObject* ReadUnhandled(SceneReadState& state, Lump*) {
  state.error = ERR_UNSUPPORTED;
  return xk_ReportUnhandledLumpType();
}

struct SaveTypeEntry {
  uint32_t saveType;
  uint8_t lumpType;
  SaveTypeReader reader; // null: another area registers it
};

// The rows are fixed, but the reader column is filled in at run time by
// xk_LumpType_RegisterReader, so the table is not const. The light and camera rows share one
// reader; their lambdas only swap the arguments, since xk_Light_ReadForLump takes the lump first.
SaveTypeEntry g_entries[] = {
    {xk_SaveType("NULL"), XK_LUMP_TYPE_NULL, ReadNothing},
    {xk_SaveType("MODL"), XK_LUMP_TYPE_MODEL, nullptr},
    {xk_SaveType("SPLN"), XK_LUMP_TYPE_SPLINE, xk_Spline_Read},
    {xk_SaveType("SKIN"), XK_LUMP_TYPE_SKINNED_MODEL, nullptr},
    {xk_SaveType("LINE"), XK_LUMP_TYPE_POLYLINE, ReadUnhandled},
    {xk_SaveType("LOD_"), XK_LUMP_TYPE_LOD, ReadUnhandled},
    {xk_SaveType("LITd"), XK_LUMP_TYPE_DIRLIGHT, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("LITp"), XK_LUMP_TYPE_POINTLIGHT, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("LITs"), XK_LUMP_TYPE_SPOTLIGHT, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("LITf"), XK_LUMP_TYPE_FLARELIGHT, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("LITa"), XK_LUMP_TYPE_AMBIENTLIGHT, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("CAML"), XK_LUMP_TYPE_CAMERA, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("BNDS"), XK_LUMP_TYPE_BOUNDS, ReadUnhandled},
    {xk_SaveType("EMIT"), XK_LUMP_TYPE_PARTICLE_EMITTER, nullptr},
    {xk_SaveType("SHAD"), XK_LUMP_TYPE_STENCIL_SHADOW, ReadUnhandled},
    {xk_SaveType("LITg"), XK_LUMP_TYPE_LIGHT, [](SceneReadState& s, Lump* l) { return xk_Light_ReadForLump(l, s); }},
    {xk_SaveType("EMT2"), XK_LUMP_TYPE_PARTICLE_EMITTER2, nullptr},
};

// Returns a pointer into g_entries rather than a copy, so that xk_LumpType_RegisterReader can
// write through it.
SaveTypeEntry* Find(uint32_t saveType) {
  for (SaveTypeEntry& entry : g_entries) {
    if (entry.saveType == saveType) {
      return &entry;
    }
  }
  return nullptr;
}

// These two tables are indexed by lump type, not save type, and a null slot means nothing is
// registered. Check an index with ValidType before using it.
const char* (*g_sourceNames[XK_LUMP_TYPE_COUNT])(const Lump*) = {};
LumpCloneFn g_clones[XK_LUMP_TYPE_COUNT] = {};
Model* (*g_asModel)(LumpObject*) = nullptr;
LumpObject* (*g_asDoItAll)(LumpObject*) = nullptr;

bool ValidType(int lumpType) { return lumpType >= 0 && lumpType < XK_LUMP_TYPE_COUNT; }

// Save types in printable form for the log ("MODL"; other bytes as '?').
void SaveTypeText(uint32_t saveType, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    // Takes the lowest byte first: 0x4C444F4D gives 4D, 4F, 44, 4C, which prints as "MODL".
    const char c = char(saveType >> (8 * i));
    // Bytes from 0x80 up become '?' whether char is signed or not: as negative values they fail
    // the first test, as positive ones the second.
    out[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  out[4] = 0;
}

} // namespace

// Fills or replaces the reader of an existing row. It cannot add a save type: one without a row in
// g_entries gives false and changes nothing.
bool xk_LumpType_RegisterReader(uint32_t saveType, SaveTypeReader reader) {
  SaveTypeEntry* entry = Find(saveType);
  if (!entry) {
    return false;
  }
  entry->reader = reader;
  return true;
}

// -1 cannot clash with a real type, because the table stores types as unsigned bytes.
int xk_LumpType_FromSaveType(uint32_t saveType) {
  const SaveTypeEntry* entry = Find(saveType);
  return entry ? entry->lumpType : -1;
}

// Not a full inverse of xk_LumpType_FromSaveType: "LITd" maps to XK_LUMP_TYPE_DIRLIGHT, but that
// type gives 0 here, as do the camera, polyline and LOD types. Callers have to handle 0 as "no
// save type".
uint32_t xk_LumpType_SaveTypeFor(int lumpType) {
  switch (lumpType) {
  case XK_LUMP_TYPE_NULL: return xk_SaveType("NULL");
  case XK_LUMP_TYPE_MODEL: return xk_SaveType("MODL");
  case XK_LUMP_TYPE_SPLINE: return xk_SaveType("SPLN");
  case XK_LUMP_TYPE_SKINNED_MODEL: return xk_SaveType("SKIN");
  case XK_LUMP_TYPE_PARTICLE_EMITTER: return xk_SaveType("EMIT");
  case XK_LUMP_TYPE_LIGHT: return xk_SaveType("LITg");
  case XK_LUMP_TYPE_PARTICLE_EMITTER2: return xk_SaveType("EMT2");
  default: return 0;
  }
}

// Callers must look at state.error to detect failure, since a null result is also what a valid
// "NULL" lump gives. An object is returned only when no error is set.
LumpObject* AllocateUsingSaveType(uint32_t saveType, Lump* lump, SceneReadState& state) {
  const SaveTypeEntry* entry = Find(saveType);
  char text[5];
  SaveTypeText(saveType, text);
  if (!entry) {
    xk_Log_Printf("AllocateUsingSaveType: Invalid lump type '%s'\n", text);
    state.error = ERR_BAD_DATA;
    return nullptr;
  }
  // Set before the reader runs, because the reader is not given the save type: the lump's type is
  // what tells a shared reader which row matched. The failure paths below do not undo it.
  Lump_SetType(lump, entry->lumpType);
  if (!entry->reader) {
    xk_Log_Printf("AllocateUsingSaveType: no reader for save type '%s'\n", text);
    state.error = ERR_UNSUPPORTED;
    return nullptr;
  }
  LumpObject* object = entry->reader(state, lump);
  // A reader may run past the end of the data without noticing, so the cursor is checked here for
  // all of them. An error the reader set itself is kept, as it says more than ERR_BAD_DATA.
  if (state.cursor->overrun && !state.error) {
    state.error = ERR_BAD_DATA;
  }
  // An object can come back together with an error, for instance when the overrun was only found
  // above. Its reference is dropped here so that no half-read object reaches the caller.
  if (state.error && object) {
    object->Release();
    object = nullptr;
  }
  return object;
}

// Only logs; the null result lets a reader return this call directly, but setting state.error is
// left to the caller.
LumpObject* xk_ReportUnhandledLumpType() {
  xk_Log_Printf("LumpObject FindOrLoad: Unhandled Lump Type\n");
  return nullptr;
}

// A type out of range is ignored without a report, and a later registration replaces an earlier
// one.
void xk_LumpType_RegisterSourceName(int lumpType, const char* (*sourceName)(const Lump*)) {
  if (ValidType(lumpType)) {
    g_sourceNames[lumpType] = sourceName;
  }
}

// The declarator reads as a function that takes a lump type and returns a pointer to a source-name
// function. Null covers both an invalid type and one with nothing registered.
const char* (*xk_LumpType_GetSourceNameFn(int lumpType))(const Lump*) {
  return ValidType(lumpType) ? g_sourceNames[lumpType] : nullptr;
}

void xk_LumpType_RegisterClone(int lumpType, LumpCloneFn clone) {
  if (ValidType(lumpType)) {
    g_clones[lumpType] = clone;
  }
}

LumpCloneFn xk_LumpType_GetCloneFn(int lumpType) { return ValidType(lumpType) ? g_clones[lumpType] : nullptr; }

// Replaces both casts together, so passing null for one of them turns that cast off.
void xk_LumpType_RegisterCasts(Model* (*asModel)(LumpObject*), LumpObject* (*asDoItAll)(LumpObject*)) {
  g_asModel = asModel;
  g_asDoItAll = asDoItAll;
}

// Gives null until the casts are registered, so a null result does not prove that the object is no
// model.
Model* xk_LumpObject_AsModel(LumpObject* object) { return object && g_asModel ? g_asModel(object) : nullptr; }
LumpObject* xk_LumpObject_AsDoItAll(LumpObject* object) {
  return object && g_asDoItAll ? g_asDoItAll(object) : nullptr;
}

// The default for objects without lights: an empty set instead of null, so callers need no null
// check.
const LightSet* LumpObject::GetLightSet(Lump*) { return xk_LightSet_GetSharedEmpty(); }

// Built on first use and shared by all callers, which is why it is handed out as const.
const LightSet* xk_LightSet_GetSharedEmpty() {
  static const LightSet empty;
  return &empty;
}

} // namespace XK
