// Effects: programs, parameters and states described together in one effect file, drawn through
// the GPU layer's device.
//
// The effect file is read in the subset the engine's effects use:
// - parameters: `[static|const|uniform|shared|extern|row_major|column_major]* type name[N]
//   [: SEMANTIC] [<annotations>] [= initialiser];` of the numeric types (float, half, int, bool in
//   scalars, vectors of 2-4 and matrices NxM, `matrix`, `vector`), textures, samplers with a
//   `sampler_state { Texture = <t>; MinFilter = Linear; ... }` block, and strings;
// - structures, functions and `static` globals, kept as program code;
// - techniques of passes: `technique T [<annotations>] { pass P [<annotations>] { State = value;
//   VertexShader = compile vs_3_0 main(); PixelShader = compile ps_3_0 main(); } }`;
// - annotations `<type name = value; ...>` on parameters, techniques and passes.
// Macros given at creation stand for their definitions both in program code (as `#define`s) and
// in the effect's own statements (`compile DEBUG_SAFE_VS_2_0 main()`). Preprocessor directives in
// the file itself are refused. Anything else is refused with the line and what was expected.
//
// Programs: each compile statement becomes an HLSL program of the effect's code, with every
// numeric parameter on its own constant registers (in declaration order from c0, the same for
// both stages) and every sampler on its own sampler register; the HLSL translator makes it a
// device program. Parameters declared `shared` live in a pool: every effect of the pool sees one
// value, whichever effect sets it.
//
// Parameter values follow the effect interface the engine was written for: matrices are given
// row by row for row vectors, float arrays element after element (a float3 takes 3 floats, an
// element of a float4 array 4); ints and bools are given as 32-bit integers.
//
// Threads: an effect and its pool belong to the render lock's holder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace XK {

class IGpuDevice;
class GpuShaderCache;
struct GpuEffectDescription;
struct GpuEffectValue;
class GpuEffectPool;

// Handles of parameters, annotations, techniques and parameter blocks; 0 is none. A handle
// belongs to the effect that gave it.
using GpuEffectHandle = uint32_t;

enum class GpuEffectParamClass : uint32_t { Scalar, Vector, MatrixRows, MatrixColumns, Object };
enum class GpuEffectParamType : uint32_t { Void, Bool, Int, Float, String, Texture, Sampler };

struct GpuEffectParamDesc {
  std::string name;
  std::string semantic;
  GpuEffectParamClass paramClass = GpuEffectParamClass::Scalar;
  GpuEffectParamType type = GpuEffectParamType::Void;
  uint32_t rows = 0, columns = 0;
  uint32_t elements = 0;  // 0: not an array
  uint32_t annotations = 0;
  uint32_t bytes = 0;     // of the value: rows x columns x max(elements, 1) x 4
  bool shared = false;
};

struct GpuEffectMacro {
  std::string name;
  std::string definition;
};

// Where an effect sends its device states: the device itself by default; an engine with state
// caches installs its own so the caches stay true.
class IGpuEffectStates {
 public:
  virtual ~IGpuEffectStates() = default;
  virtual void SetRenderState(GpuRenderState state, uint32_t value) = 0;
  virtual void SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) = 0;
  virtual void SetTexture(uint32_t stage, GpuTexture texture) = 0;
  virtual void SetVertexProgram(GpuProgram program) = 0;
  virtual void SetPixelProgram(GpuProgram program) = 0;
  virtual void SetVertexConstants(uint32_t first, const float* data, uint32_t count) = 0;
  virtual void SetPixelConstants(uint32_t first, const float* data, uint32_t count) = 0;
};

// What creation takes besides the text.
struct GpuEffectOptions {
  std::vector<GpuEffectMacro> macros;
  GpuEffectPool* pool = nullptr;           // where shared parameters live; null: each effect keeps its own
  const GpuShaderCache* cache = nullptr;   // translated programs, by a hash of their text; null: none
};

class GpuEffect {
 public:
  ~GpuEffect();
  GpuEffect(const GpuEffect&) = delete;
  GpuEffect& operator=(const GpuEffect&) = delete;

  // Reads the text, translates and builds every program on the device. On failure returns null
  // with kGpuErrorCompile (or the device's code) in *result and the reason, with its line, in
  // *errors. A null device reads and checks the text but builds no program.
  static std::unique_ptr<GpuEffect> Create(IGpuDevice* device, std::string_view text, const GpuEffectOptions& options,
                                           int* result, std::string* errors);

  // Parameters of the effect, by name (parent 0), or members of an array parameter by index.
  GpuEffectHandle GetParameterByName(GpuEffectHandle parent, std::string_view name) const;
  GpuEffectHandle GetParameter(uint32_t index) const;  // 0 past the last
  uint32_t ParameterCount() const;
  int GetParameterDesc(GpuEffectHandle parameter, GpuEffectParamDesc* out) const;
  // Annotations of a parameter or technique, and the text of a string annotation or parameter.
  GpuEffectHandle GetAnnotationByName(GpuEffectHandle object, std::string_view name) const;
  int GetString(GpuEffectHandle stringObject, std::string* out) const;

  GpuEffectHandle GetTechniqueByName(std::string_view name) const;
  // The first technique is current until another is set.
  int SetTechnique(GpuEffectHandle technique);

  // Value setters; kGpuErrorInvalidCall for an unknown handle, a type the value does not fit or
  // more values than the parameter holds (fewer set the leading ones).
  int SetMatrix(GpuEffectHandle parameter, const float rowMajor[16]);
  int SetFloat(GpuEffectHandle parameter, float value);
  int SetFloatArray(GpuEffectHandle parameter, const float* values, uint32_t count);
  int SetInt(GpuEffectHandle parameter, int32_t value);
  int SetIntArray(GpuEffectHandle parameter, const int32_t* values, uint32_t count);
  int SetBoolArray(GpuEffectHandle parameter, const int32_t* values, uint32_t count);
  int SetTexture(GpuEffectHandle parameter, GpuTexture texture);

  // Parameter blocks: the values set between begin and end are recorded (and set) and can be set
  // again together with one apply. End returns the block's handle, 0 without a begin.
  int BeginParameterBlock();
  GpuEffectHandle EndParameterBlock();
  int ApplyParameterBlock(GpuEffectHandle block);
  int DeleteParameterBlock(GpuEffectHandle block);

  // Drawing: begin gives the current technique's pass count; each pass sets its programs,
  // constants, textures and states from the values set before it.
  int Begin(uint32_t* passes, uint32_t flags);
  int BeginPass(uint32_t pass);
  int EndPass();
  int End();

  // Device loss: the device keeps programs and textures through a reset, so nothing is dropped;
  // kept for the engine's loss sequence.
  int OnLostDevice();
  int OnResetDevice();

  void SetStateManager(IGpuEffectStates* states);  // null: the device itself

 private:
  friend struct GpuEffectProbe;  // the tests read stored values back
  GpuEffect();
  struct Impl;
  std::unique_ptr<Impl> m;
};

// Shared parameters of several effects; outlives them.
class GpuEffectPool {
 public:
  GpuEffectPool();
  ~GpuEffectPool();
  GpuEffectPool(const GpuEffectPool&) = delete;
  GpuEffectPool& operator=(const GpuEffectPool&) = delete;

  // The value behind a shared name, made by the first effect that declares it. Null when the
  // name is new and make is false. A declaration of another type or size is refused.
  GpuEffectValue* Find(std::string_view name, const GpuEffectParamDesc& desc, bool make, std::string* error);

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> m_entries;
};

}  // namespace XK
