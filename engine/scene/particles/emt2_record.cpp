// The "EMT2" record of the general emitter: header, texture and model names, then the normal or
// the lightning body.

#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/particle_record_local.h"
#include "engine/scene/save_stream.h"

#include <algorithm>
#include <string>

namespace XK {
namespace {

// Loads and saves an emitter whose body takes one of two forms, chosen by a flag in the header.
// Loading reads everything into a local parameter block and checks it before the emitter is
// allocated, so the error returns have nothing to clean up. Reading and writing pass small
// function objects to the same body visitors, which keeps the field order of both directions in
// one place. The bolt limits settled here are used later, when lightning bolts are started.
constexpr uint16_t kEmt2Version = 0x0100;
constexpr int kEmt2ReservedHeader = 6;
// The loader skips this many words after a normal body and the writer fills them with zeros, so
// both loops must use the same count.
constexpr int kEmt2ReservedTail = kEmt2NormalWords - 132;
// Capacity is a particle count; more than this is a damaged record, not an emitter.
constexpr uint32_t kEmt2MaxCapacity = 65535;

// The overloads take non-const references, so a visited field must have exactly one of these three
// types; another type fails to compile instead of being read at the wrong width.
struct BodyReader {
  MemReader* cursor;
  void operator()(float& v) const { v = xk_Mem_ReadFloat(cursor); }
  void operator()(int32_t& v) const { v = xk_Mem_ReadInt(cursor); }
  void operator()(uint32_t& v) const { v = uint32_t(xk_Mem_ReadInt(cursor)); }
};

struct BodyWriter {
  SaveStream* stream;
  void operator()(const float& v) const { stream->WriteF32(v); }
  void operator()(const int32_t& v) const { stream->WriteI32(v); }
  void operator()(const uint32_t& v) const { stream->WriteU32(v); }
};

// Returns a null object so that a caller can log, set the error and leave in one statement.
LumpObject* Fail(SceneReadState& state, const char* why) {
  xk_Log_Printf("EMT2: %s\n", why);
  state.error = ERR_BAD_DATA;
  return nullptr;
}

std::string ModelName(const Model* model) {
  if (!model || !model->name) return {};
  std::string name = model->name;
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

LumpObject* xk_Emitter_Load(SceneReadState& state, Lump*) {
  MemReader* cursor = state.cursor;
  const uint32_t capacity = uint32_t(xk_Mem_ReadInt(cursor));
  const uint16_t version = xk_Mem_ReadU16(cursor);
  const uint32_t flags = uint32_t(xk_Mem_ReadInt(cursor));
  for (int i = 0; i < kEmt2ReservedHeader; ++i) xk_Mem_ReadInt(cursor);
  // Tested before the version and capacity, whose values mean nothing if the header was cut short.
  if (cursor->overrun) return Fail(state, "record ends in its header");
  if (version != kEmt2Version) return Fail(state, "unknown record version");
  // The comparison is unsigned, so a stored -1 is seen as 4294967295 and rejected. It also keeps
  // the later cast to int32_t within range.
  if (capacity > kEmt2MaxCapacity) return Fail(state, "particle capacity out of range");
  std::string texture, modelName;
  if (!xk_Record_ReadName(cursor, false, &texture) || !xk_Record_ReadName(cursor, true, &modelName))
    return Fail(state, "bad texture or model name");

  DoItAllParams params;
  // Defaults come first, because a field the chosen body does not visit keeps its default.
  xk_DoItAllParams_SetDefaults(&params);
  if (flags & kEmitterLightning) {
    xk_Emt2_VisitLightningBody(params, BodyReader{cursor});
  } else {
    xk_Emt2_VisitNormalBody(params, BodyReader{cursor});
    for (int i = 0; i < kEmt2ReservedTail; ++i) xk_Mem_ReadInt(cursor);
  }
  if (cursor->overrun) return Fail(state, "record ends in its body");
  // A stored scale of zero is taken as 1.
  if (params.spriteScale == 0.0f) params.spriteScale = 1.0f;
  // The capacities size point arrays later, so they are capped here: 5000 becomes 4096.
  params.bolt.rootCapacity = std::min(params.bolt.rootCapacity, kBoltMaxPoints);
  params.bolt.branchCapacity = std::min(params.bolt.branchCapacity, kBoltMaxPoints);

  auto* e = new DoItAllParticleEmitter(int32_t(capacity));
  e->params = params;
  // The pool-member bit is stripped, so a loaded emitter does not start out marked as belonging to
  // a pool.
  e->flags = flags & ~kEmitterPoolMember;
  if (!modelName.empty()) {
    const std::string path = state.folder + modelName;
    e->model = xk_Model_LoadByName(path.c_str());
    // A missing model is logged and the emitter is still returned, with a null model.
    if (!e->model) xk_Log_Printf("EMT2: model \"%s\" not found\n", path.c_str());
  }
  // Whatever material the new emitter holds is given up before the pointer is replaced.
  xk_Record_ReleaseMaterial(e->material);
  const bool lightning = flags & kEmitterLightning;
  e->material = xk_Record_MakeMaterial(lightning ? "Particle 2 Lightning Material" : "Loaded Particle 2 Material",
                                       texture.c_str(), uint8_t(params.blendMode), true);
  // A starting value taken from phase 0; each bolt release then draws a new limit for the current
  // phase.
  e->fadeLimit = params.bolt.fadeLimitMin[0];
  xk_Emitter_StartLife(e);
  return e;
}

void xk_Emitter_Save(DoItAllParticleEmitter* e, SaveStream* stream) {
  stream->WriteU32(uint32_t(e->capacity));
  stream->WriteU16(kEmt2Version);
  stream->WriteU32(e->flags);
  for (int i = 0; i < kEmt2ReservedHeader; ++i) stream->WriteU32(0);
  xk_Record_WriteName(stream, xk_Record_TextureName(e->material), false);
  xk_Record_WriteName(stream, ModelName(e->model), true);
  // Works on a copy, so the blend mode taken from the live material reaches the record without
  // changing the emitter's own parameters.
  DoItAllParams params = e->params;
  if (!e->material || e->material->layers.empty()) params.blendMode = 0;
  else params.blendMode = int8_t(e->material->layers[0].blendMode);
  // The same flag was written in the header, so the loader picks the matching body.
  if (e->flags & kEmitterLightning) {
    xk_Emt2_VisitLightningBody(params, BodyWriter{stream});
  } else {
    xk_Emt2_VisitNormalBody(params, BodyWriter{stream});
    for (int i = 0; i < kEmt2ReservedTail; ++i) stream->WriteU32(0);
  }
}

void DoItAllParticleEmitter::Save(SaveStream* stream) { xk_Emitter_Save(this, stream); }

}  // namespace XK
