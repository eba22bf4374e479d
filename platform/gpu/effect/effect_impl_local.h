// The effect object's state behind GpuEffect's handles. Its functions live in effect.cpp; the
// tests' probe reads stored values back through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/effect/effect_local.h"

namespace XK {

struct GpuEffect::Impl {
  // One value recorded by a parameter block.
  struct BlockEntry {
    uint32_t parameter;
    std::vector<float> registers;
    GpuTexture texture;
  };

  IGpuDevice* device = nullptr;
  GpuEffectDescription description;
  std::vector<GpuEffectValue> own;       // one per parameter; shared ones live in the pool
  std::vector<GpuEffectValue*> values;
  std::vector<int> samplerTexture;       // per parameter: the texture parameter a sampler reads, or -1
  std::vector<const EffectAnnotation*> annotations;
  std::vector<GpuProgram> programs;
  uint32_t technique = 0;
  bool begun = false;
  int pass = -1;
  bool recording = false;
  std::vector<BlockEntry> recorded;
  std::vector<std::unique_ptr<std::vector<BlockEntry>>> blocks;
  std::vector<float> constants;
  std::unique_ptr<IGpuEffectStates> deviceStates;  // the device itself, when the effect has one
  IGpuEffectStates* states = nullptr;

  // The value behind a parameter handle (and its index); null for any other handle.
  GpuEffectValue* Value(GpuEffectHandle h, uint32_t* index = nullptr) const;
  // Adds the parameter's value to the block being recorded, if one is.
  void Record(uint32_t parameter);
  int StoreNumbers(GpuEffectHandle h, const float* data, uint32_t count);
  int StoreIntegers(GpuEffectHandle h, const int32_t* data, uint32_t count, bool asBool);
  // The annotations of a parameter or technique handle; null for any other.
  const std::vector<EffectAnnotation>* AnnotationsOf(GpuEffectHandle h) const;
  // Sends every numeric value to both stages' constants and every sampler's texture.
  void UploadValues();
  // Translates every program and, with a device, builds it; false with the code and reason.
  bool BuildPrograms(const GpuEffectOptions& options, int* result, std::string* errors);
};

}  // namespace XK
