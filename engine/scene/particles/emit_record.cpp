// The "EMIT" record of the classic emitter: versions 0x0100 to 0x0108 are read, 0x0108 written.

#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/particles/particle_emitter.h"
#include "engine/scene/particles/particle_record_local.h"
#include "engine/scene/save_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace XK {
namespace {

// Reads and writes one emitter record, turning nine layouts into a single in-memory form. The
// reader takes the version first, lets it decide which fields are present and how the direction is
// stored, and leaves every other field at the value the emitter already had. Materials and the
// model are made last, after the cursor has been checked for running past its end, so a truncated
// record creates neither. The loader wraps the reader and drops the emitter on failure. The writer
// emits the newest layout, so its field order has to match the path the reader takes for that
// version.
constexpr uint16_t kEmitOldest = 0x0100;
constexpr uint16_t kEmitNewest = 0x0108;
constexpr size_t kOldModelField = 32;

xkV3 ReadV3(MemReader* c) {
  xkV3 v;
  v.x = xk_Mem_ReadFloat(c);
  v.y = xk_Mem_ReadFloat(c);
  v.z = xk_Mem_ReadFloat(c);
  return v;
}

float Length(const xkV3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero vector comes back unchanged instead of being divided by its length.
xkV3 Unit(const xkV3& v) {
  const float length = Length(v);
  return length > 0.0f ? xkV3{v.x / length, v.y / length, v.z / length} : v;
}

// The direction block: three forms over the versions.
void ReadDirection(ParticleEmitter* e, MemReader* c, uint16_t version) {
  // The oldest form holds two velocity bounds. Their mean gives direction and speed, and the
  // length of their difference gives the variation: (0,2,0) and (0,4,0) become direction (0,1,0),
  // speed 3, variation 2.
  if (version <= 0x0102) {
    const xkV3 v0 = ReadV3(c), v1 = ReadV3(c);
    const xkV3 mean{(v0.x + v1.x) / 2, (v0.y + v1.y) / 2, (v0.z + v1.z) / 2};
    e->direction = Unit(mean);
    e->speed = Length(mean);
    e->speedVariation = Length({v1.x - v0.x, v1.y - v0.y, v1.z - v0.z});
  } else if (version == 0x0103) {
    // Here one velocity carries both direction and speed, and the variation follows as its own
    // float.
    const xkV3 v = ReadV3(c);
    e->direction = Unit(v);
    e->speed = Length(v);
    e->speedVariation = xk_Mem_ReadFloat(c);
  } else {
    // From 0x0104 on the direction is stored separately from the speed and is taken as it stands,
    // without being normalised.
    e->direction = ReadV3(c);
    e->speed = xk_Mem_ReadFloat(c);
    e->speedVariation = xk_Mem_ReadFloat(c);
  }
  e->coneMin = xk_Mem_ReadFloat(c);
  e->coneMax = xk_Mem_ReadFloat(c);
}

bool ReadModelName(MemReader* c, bool modernFile, std::string* name) {
  if (modernFile) return xk_Record_ReadName(c, true, name);
  // The remaining size is tested before the field is touched, since the bytes are read straight
  // from the buffer and not through a checked read.
  if (size_t(c->end - c->at) < kOldModelField) {
    c->overrun = true;
    return false;
  }
  const char* field = reinterpret_cast<const char*>(c->at);
  // A name that fills all 32 bytes has no terminator, so the scan is bounded by the field size.
  name->assign(field, strnlen(field, kOldModelField));
  // The cursor moves by the whole field however short the name is: "rock" still consumes 32 bytes.
  c->at += kOldModelField;
  return true;
}

// Both layers get the same image and differ in blend mode and material name. The reference each
// layer held is released before it is overwritten.
void SetLayerImages(ParticleEmitter* e, const std::string& path, uint8_t blend0, uint8_t blend1) {
  for (int i = 0; i < 2; ++i) {
    ReferenceCount::Release(e->layers[i].material);
    e->layers[i].material = xk_Record_MakeMaterial(i ? "Layer_1" : "Layer_0", path.c_str(), i ? blend1 : blend0, false);
  }
}

void UseModel(ParticleEmitter* e, const std::string& path) {
  e->model = xk_Model_LoadByName(path.c_str());
  // A missing model is logged but does not fail the load; layer 0 then keeps the material made
  // from the texture.
  if (!e->model) {
    xk_Log_Printf("EMIT: model \"%s\" not found\n", path.c_str());
    return;
  }
  ReferenceCount::Release(e->layers[0].material);
  Material* face = xk_Model_GetFaceMaterial(e->model, 0);
  // The layer owns a reference that is released later, so a material borrowed from the model needs
  // one of its own. A model without a face material gets a new one in the birth colour, which must
  // have been read by then.
  if (face) face->AddRef();
  else face = new Material("Emitter material", e->colourBirth);
  e->layers[0].material = face;
}

}  // namespace

// Returns 0 or ERR_BAD_DATA. On failure the emitter may be partly filled, so the caller should
// discard it.
int xk_ParticleEmitter_Read(ParticleEmitter* e, MemReader* c, const std::string& folder, bool modernFile) {
  const uint16_t version = xk_Mem_ReadU16(c);
  if (c->overrun) return ERR_BAD_DATA;
  if (version < kEmitOldest || version > kEmitNewest) {
    xk_Log_Printf("EMIT: unknown record version 0x%04x\n", version);
    return ERR_BAD_DATA;
  }
  e->shape = uint32_t(xk_Mem_ReadInt(c));
  // Records before 0x0106 have no such word and keep the emitter's existing render mode, which
  // still decides below whether a model is used.
  if (version >= 0x0106) e->renderMode = uint32_t(xk_Mem_ReadInt(c));
  e->cullRadius = xk_Mem_ReadFloat(c);
  e->keepOut = xk_Mem_ReadFloat(c);
  e->attractionRange = xk_Mem_ReadFloat(c);
  e->attractionStrength = xk_Mem_ReadFloat(c);
  std::string texture;
  if (!xk_Record_ReadName(c, false, &texture)) return ERR_BAD_DATA;
  e->timeLeft = xk_Mem_ReadFloat(c);
  e->acceleration = ReadV3(c);
  e->sizeBirth = xk_Mem_ReadFloat(c);
  // Version 0x0100 stores one size, so its particles keep their birth size until death.
  e->sizeDeath = version == 0x0100 ? e->sizeBirth : xk_Mem_ReadFloat(c);
  e->maxSpeed = xk_Mem_ReadFloat(c);
  ReadDirection(e, c, version);
  // The record holds the pair twice. Both rounds store into the same two fields, so the second
  // pair is the one kept, but both must be read to keep the cursor in step.
  for (int pair = 0; pair < 2; ++pair) {
    e->shapeA = xk_Mem_ReadFloat(c);
    e->shapeB = xk_Mem_ReadFloat(c);
  }
  e->rate = xk_Mem_ReadFloat(c);
  if (version == 0x0108) e->sortBias = xk_Mem_ReadFloat(c);
  e->dampingRate = xk_Mem_ReadFloat(c);
  e->colourBirth = uint32_t(xk_Mem_ReadInt(c));
  e->colourDeath = uint32_t(xk_Mem_ReadInt(c));
  const uint8_t blend0 = uint8_t(xk_Mem_ReadInt(c));
  const uint8_t blend1 = uint8_t(xk_Mem_ReadInt(c));
  e->switchAge = xk_Mem_ReadFloat(c);
  e->particleLife = xk_Mem_ReadFloat(c);
  e->flags = uint32_t(xk_Mem_ReadInt(c));
  if (version >= 0x0102) {
    e->streakBase = xk_Mem_ReadFloat(c);
    e->streakWidth = xk_Mem_ReadFloat(c);
    e->streakPerSpeed = xk_Mem_ReadFloat(c);
    e->spriteAspect = xk_Mem_ReadFloat(c);
  } else {
    // Older records get neutral factors of 1 here; streakPerSpeed is not touched and keeps its
    // earlier value.
    e->streakBase = e->streakWidth = e->spriteAspect = 1.0f;
  }
  if (version >= 0x0107) {
    e->randomMin = xk_Mem_ReadFloat(c);
    e->randomMax = xk_Mem_ReadFloat(c);
  }
  std::string modelName;
  bool hasModel = false;
  if (version >= 0x0105) {
    hasModel = xk_Mem_ReadInt(c) != 0;
    if (hasModel && !ReadModelName(c, modernFile, &modelName)) return ERR_BAD_DATA;
  }
  // One test covers all the plain reads above, because the overrun flag stays set once a read has
  // gone past the end.
  if (c->overrun) return ERR_BAD_DATA;
  // Point arrays are set by code only: whatever the shape words held, no file names points.
  e->points = nullptr;
  e->pointCount = 0;
  std::string path = folder + texture;
  if (version >= 0x0105) std::replace(path.begin(), path.end(), '/', '\\');
  // An empty texture name must give an empty path; joined to the folder it would name the folder
  // itself.
  SetLayerImages(e, texture.empty() ? std::string() : path, blend0, blend1);
  // This has to follow SetLayerImages, because it replaces the material that call put in layer 0.
  // A stored model name is ignored in other render modes.
  if (hasModel && e->renderMode == 1) UseModel(e, folder + modelName);
  return 0;
}

LumpObject* xk_ParticleEmitter_Load(SceneReadState& state, Lump*) {
  auto* e = new ParticleEmitter;
  // Scene versions above 1023 use the newer name encoding; 1023 and below use the fixed 32-byte
  // field.
  if (int error = xk_ParticleEmitter_Read(e, state.cursor, state.folder, state.version > 1023)) {
    state.error = error;
    e->Release();
    return nullptr;
  }
  return e;
}

void xk_ParticleEmitter_Save(ParticleEmitter* e, SaveStream* s) {
  s->WriteU16(kEmitNewest);
  s->WriteU32(e->shape);
  s->WriteU32(e->renderMode);
  s->WriteF32(e->cullRadius);
  s->WriteF32(e->keepOut);
  s->WriteF32(e->attractionRange);
  s->WriteF32(e->attractionStrength);
  xk_Record_WriteName(s, xk_Record_TextureName(e->layers[0].material), false);
  s->WriteF32(e->timeLeft);
  s->WriteV3(e->acceleration);
  s->WriteF32(e->sizeBirth);
  s->WriteF32(e->sizeDeath);
  s->WriteF32(e->maxSpeed);
  s->WriteV3(e->direction);
  s->WriteF32(e->speed);
  s->WriteF32(e->speedVariation);
  s->WriteF32(e->coneMin);
  s->WriteF32(e->coneMax);
  // The pair is written twice to match the two rounds of the reader.
  for (int pair = 0; pair < 2; ++pair) {
    s->WriteF32(e->shapeA);
    s->WriteF32(e->shapeB);
  }
  s->WriteF32(e->rate);
  s->WriteF32(e->sortBias);
  s->WriteF32(e->dampingRate);
  s->WriteU32(e->colourBirth);
  s->WriteU32(e->colourDeath);
  // Each layer writes a full word, 0 when it has no material or the material has no layers; the
  // reader keeps the low 8 bits.
  for (const EmitLayer& layer : e->layers)
    s->WriteU32(layer.material && !layer.material->layers.empty() ? layer.material->layers[0].blendMode : 0);
  s->WriteF32(e->switchAge);
  s->WriteF32(e->particleLife);
  s->WriteU32(e->flags);
  s->WriteF32(e->streakBase);
  s->WriteF32(e->streakWidth);
  s->WriteF32(e->streakPerSpeed);
  s->WriteF32(e->spriteAspect);
  s->WriteF32(e->randomMin);
  s->WriteF32(e->randomMax);
  // The flag follows the render mode and not the model pointer, so mode 1 without a model writes
  // an empty name.
  const bool hasModel = e->renderMode == 1;
  s->WriteU32(hasModel ? 1 : 0);
  if (hasModel) {
    std::string name = e->model && e->model->name ? e->model->name : "";
    // Directories are cut off at the last separator of either kind, "props/rock" becoming "rock",
    // because the reader puts the scene folder in front again.
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    xk_Record_WriteName(s, name, true);
  }
}

void ParticleEmitter::Save(SaveStream* stream) { xk_ParticleEmitter_Save(this, stream); }

}  // namespace XK
