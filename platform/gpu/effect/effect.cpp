// The effect object: values, techniques, parameter blocks and the draw sequence.
#include "platform/gpu/effect/effect.h"

#include <algorithm>

#include "platform/gpu/effect/effect_impl_local.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/hlsl_translate.h"
#include "platform/gpu/shader/shader_cache.h"

namespace XK {
namespace {

// A handle carries its kind in the top 8 bits and its index plus one in the low 24, so the first
// technique (kind 2, index 0) is 0x02000001. Kinds start at 1, which leaves 0 free to mean "no
// such object".
constexpr uint32_t kKindShift = 24;
constexpr uint32_t kIndexMask = (1u << kKindShift) - 1;
enum HandleKind : uint32_t { kParameter = 1, kTechnique, kPass, kAnnotation, kBlock };

GpuEffectHandle MakeHandle(HandleKind kind, uint32_t index) { return kind << kKindShift | (index + 1); }
// Fails on a handle of another kind or with empty low bits, leaving *index untouched; the empty
// case would otherwise wrap around to a huge index. Callers still check the index against their
// own list.
bool SplitHandle(GpuEffectHandle h, HandleKind kind, uint32_t* index) {
  if (h >> kKindShift != kind || (h & kIndexMask) == 0) return false;
  *index = (h & kIndexMask) - 1;
  return true;
}

// A technique holds at most this many passes.
constexpr uint32_t kPassesPerTechnique = 256;

// 64-bit FNV-1a over the three strings, used as the shader cache key.
uint64_t HashText(std::string_view a, std::string_view b, std::string_view c) {
  uint64_t h = 14695981039346656037ull;
  for (std::string_view s : {a, b, c}) {
    for (char ch : s) h = (h ^ uint8_t(ch)) * 1099511628211ull;
    // The separator after each string keeps the boundaries in the hash, so "ab" + "c" and "a" +
    // "bc" feed it different bytes.
    h = (h ^ 0xFF) * 1099511628211ull;
  }
  return h;
}

// The default receiver of a pass's states: forwards each call to the device and drops the result
// code. It does not own the device.
class DeviceStates final : public IGpuEffectStates {
 public:
  explicit DeviceStates(IGpuDevice* device) : m_device(device) {}
  void SetRenderState(GpuRenderState state, uint32_t value) override { m_device->SetRenderState(state, value); }
  void SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) override {
    m_device->SetSamplerState(sampler, state, value);
  }
  void SetTexture(uint32_t stage, GpuTexture texture) override { m_device->SetTexture(stage, texture); }
  void SetVertexProgram(GpuProgram program) override { m_device->SetVertexProgram(program); }
  void SetPixelProgram(GpuProgram program) override { m_device->SetPixelProgram(program); }
  void SetVertexConstants(uint32_t first, const float* data, uint32_t count) override {
    m_device->SetVertexConstants(first, data, count);
  }
  void SetPixelConstants(uint32_t first, const float* data, uint32_t count) override {
    m_device->SetPixelConstants(first, data, count);
  }

 private:
  IGpuDevice* m_device;
};

}  // namespace

// Returns null for a handle of another kind or past the end. The value found may belong to this
// effect or to a shared pool, so writing through it can be seen by other effects.
GpuEffectValue* GpuEffect::Impl::Value(GpuEffectHandle h, uint32_t* index) const {
  uint32_t i;
  if (!SplitHandle(h, kParameter, &i) || i >= values.size()) return nullptr;
  if (index) *index = i;
  return values[i];
}

// Copies the value as it stands after a set, so callers must store first and record second.
// Setting during a recording therefore also changes the live value.
void GpuEffect::Impl::Record(uint32_t parameter) {
  if (!recording) return;
  const GpuEffectValue& v = *values[parameter];
  recorded.push_back({parameter, v.registers, v.texture});
}

// A rejected store returns before Record, so a block holds only values that were accepted.
int GpuEffect::Impl::StoreNumbers(GpuEffectHandle h, const float* data, uint32_t count) {
  uint32_t index;
  GpuEffectValue* v = Value(h, &index);
  if (!v || !xk_Effect_StoreValues(v, data, count)) return kGpuErrorInvalidCall;
  Record(index);
  return kGpuOk;
}

// Registers hold floats, so integers are converted first: 5 becomes 5.0, or 1.0 when asBool is
// set. Integers beyond 2^24 in magnitude may be rounded.
int GpuEffect::Impl::StoreIntegers(GpuEffectHandle h, const int32_t* data, uint32_t count, bool asBool) {
  std::vector<float> f(count);
  for (uint32_t i = 0; i < count; ++i) f[i] = asBool ? (data[i] ? 1.0f : 0.0f) : float(data[i]);
  return StoreNumbers(h, f.data(), count);
}

const std::vector<EffectAnnotation>* GpuEffect::Impl::AnnotationsOf(GpuEffectHandle h) const {
  uint32_t i;
  if (SplitHandle(h, kParameter, &i) && i < description.parameters.size()) return &description.parameters[i].annotations;
  if (SplitHandle(h, kTechnique, &i) && i < description.techniques.size()) return &description.techniques[i].annotations;
  return nullptr;
}

// Pushes the current values to the state receiver. BeginPass calls this once, so a value set while
// a pass is open waits for the next BeginPass.
void GpuEffect::Impl::UploadValues() {
  const uint32_t registers = description.registerCount;
  if (registers) {
    for (size_t i = 0; i < description.parameters.size(); ++i) {
      const EffectParameter& p = description.parameters[i];
      if (!p.registerCount) continue;
      // A register is four floats: a parameter at register 3 with two registers fills floats 12 to
      // 19 of the block.
      std::copy(values[i]->registers.begin(), values[i]->registers.end(), constants.begin() + p.firstRegister * 4);
    }
    // Both stages get the same whole block, so a parameter has one register number in vertex and
    // pixel programs alike.
    states->SetVertexConstants(0, constants.data(), registers);
    states->SetPixelConstants(0, constants.data(), registers);
  }
  for (size_t i = 0; i < description.parameters.size(); ++i) {
    const EffectParameter& p = description.parameters[i];
    if (p.desc.type != GpuEffectParamType::Sampler) continue;
    // A sampler whose texture name matched no parameter gets a default handle, so the stage does
    // not keep what an earlier draw bound there.
    const GpuTexture texture = samplerTexture[i] >= 0 ? values[size_t(samplerTexture[i])]->texture : GpuTexture{};
    states->SetTexture(p.sampler.registerIndex, texture);
  }
}

// Works in three steps: translate every program, match vertex outputs to pixel inputs, then create
// the device objects. The matching edits the translated vertex text, so it has to come before
// creation. On failure, programs already created stay in the list and the destructor releases
// them.
bool GpuEffect::Impl::BuildPrograms(const GpuEffectOptions& options, int* result, std::string* errors) {
  const std::string text = xk_Effect_ProgramText(description, options.macros);
  std::vector<std::string> glsl(description.programs.size());
  for (size_t i = 0; i < description.programs.size(); ++i) {
    const EffectProgram& p = description.programs[i];
    std::string why;
    if (xk_Shader_TranslateCached(options.cache, HashText(text, p.entry, p.profile), text, p.entry, p.profile, &glsl[i],
                                  &why) != kGpuOk) {
      *result = kGpuErrorCompile;
      *errors = "program " + p.entry + " (" + p.profile + "): " + why;
      return false;
    }
  }
  // A vertex program writes zero to what a pixel program of the same pass reads and it does not write.
  for (const EffectTechnique& t : description.techniques)
    for (const EffectPass& pass : t.passes)
      if (pass.vertexProgram >= 0 && pass.pixelProgram >= 0)
        xk_Shader_SupplyInterpolators(glsl[size_t(pass.pixelProgram)], &glsl[size_t(pass.vertexProgram)]);
  // Without a device the effect is still parsed and translated, so errors in the text are
  // reported, but no program objects exist.
  if (!device) return true;
  for (size_t i = 0; i < description.programs.size(); ++i) {
    GpuProgram program;
    std::string why;
    const int code = description.programs[i].pixel ? device->CreatePixelProgram(glsl[i], &program, &why)
                                                   : device->CreateVertexProgram(glsl[i], &program, &why);
    if (code != kGpuOk) {
      *result = code;
      *errors = "program " + description.programs[i].entry + ": " + why;
      return false;
    }
    // Pushed in description order, because passes refer to programs by their index there.
    programs.push_back(program);
  }
  return true;
}

GpuEffect::GpuEffect() : m(std::make_unique<Impl>()) {}

// Releases the programs through the device they came from, so the device must outlive the effect.
GpuEffect::~GpuEffect() {
  if (m->device)
    for (GpuProgram p : m->programs) m->device->ReleaseProgram(p);
}

// Returns null on failure, with the code in *result and the reason in *errors; both pointers must
// be valid. Parameters are set up first, then annotations and pass limits, then programs, and the
// state receiver last.
std::unique_ptr<GpuEffect> GpuEffect::Create(IGpuDevice* device, std::string_view text, const GpuEffectOptions& options,
                                             int* result, std::string* errors) {
  *result = kGpuOk;
  errors->clear();
  std::unique_ptr<GpuEffect> effect(new GpuEffect());
  Impl& m = *effect->m;
  m.device = device;
  if (!xk_Effect_Parse(text, options.macros, &m.description, errors)) {
    *result = kGpuErrorCompile;
    return nullptr;
  }
  const auto& parameters = m.description.parameters;
  // Sized once, before addresses are taken: the values list points into this vector, and a later
  // resize would leave those pointers dangling.
  m.own.resize(parameters.size());
  m.samplerTexture.assign(parameters.size(), -1);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const EffectParameter& p = parameters[i];
    GpuEffectValue* value = &m.own[i];
    // A shared parameter uses the pool's value instead of its own slot, so effects created with
    // the same pool see each other's changes. Without a pool it is treated as an ordinary
    // parameter.
    if (p.desc.shared && options.pool) {
      value = options.pool->Find(p.desc.name, p.desc, true, errors);
      if (!value) { *result = kGpuErrorCompile; return nullptr; }
    }
    // A pooled value that already has registers or text keeps its current contents, so loading
    // another effect does not reset it.
    if (value->registers.empty() && value->text.empty()) {  // first declaration: the initial value
      value->desc = p.desc;
      value->rowMajor = p.rowMajor;
      value->registers.assign(size_t(p.registerCount) * 4, 0.0f);
      value->text = p.initialText;
      if (p.registerCount) xk_Effect_StoreValues(value, p.initial.data(), uint32_t(p.initial.size()));
    }
    m.values.push_back(value);
    // Resolves the sampler's texture name to a parameter index now, so that drawing needs no name
    // lookup. The entry stays -1 if nothing matches.
    if (p.desc.type == GpuEffectParamType::Sampler)
      for (size_t t = 0; t < parameters.size(); ++t)
        if (parameters[t].desc.name == p.sampler.texture) m.samplerTexture[i] = int(t);
    // The flat list stores addresses inside the description, and a position in it is the
    // annotation's handle index. The description must not be changed after this.
    for (const EffectAnnotation& a : p.annotations) m.annotations.push_back(&a);
  }
  for (const EffectTechnique& t : m.description.techniques) {
    for (const EffectAnnotation& a : t.annotations) m.annotations.push_back(&a);
    for (const EffectPass& pass : t.passes)
      for (const EffectAnnotation& a : pass.annotations) m.annotations.push_back(&a);
    if (t.passes.size() > kPassesPerTechnique) {
      *result = kGpuErrorCompile;
      *errors = "technique '" + t.name + "' has more than 256 passes";
      return nullptr;
    }
  }
  // Room for every register at four floats each; UploadValues copies the parameters into it.
  m.constants.assign(size_t(m.description.registerCount) * 4, 0.0f);
  if (!m.BuildPrograms(options, result, errors)) return nullptr;
  if (device) {
    m.deviceStates = std::make_unique<DeviceStates>(device);
    m.states = m.deviceStates.get();
  }
  return effect;
}

GpuEffectHandle GpuEffect::GetParameterByName(GpuEffectHandle parent, std::string_view name) const {
  if (parent) return 0;  // parameters have no members here
  const auto& parameters = m->description.parameters;
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].desc.name == name) return MakeHandle(kParameter, uint32_t(i));
  return 0;
}

GpuEffectHandle GpuEffect::GetParameter(uint32_t index) const {
  return index < m->description.parameters.size() ? MakeHandle(kParameter, index) : 0;
}

uint32_t GpuEffect::ParameterCount() const { return uint32_t(m->description.parameters.size()); }

// The index is valid for the description too, since Create adds one value per parameter in the
// same order.
int GpuEffect::GetParameterDesc(GpuEffectHandle parameter, GpuEffectParamDesc* out) const {
  uint32_t i;
  if (!m->Value(parameter, &i)) return kGpuErrorInvalidCall;
  *out = m->description.parameters[i].desc;
  return kGpuOk;
}

GpuEffectHandle GpuEffect::GetAnnotationByName(GpuEffectHandle object, std::string_view name) const {
  const std::vector<EffectAnnotation>* list = m->AnnotationsOf(object);
  if (!list) return 0;
  for (const EffectAnnotation& a : *list) {
    if (a.name != name) continue;
    // Searches by address, not by name, so equally named annotations on two objects get different
    // handles. Create listed every annotation, so the search finds it.
    const auto at = std::find(m->annotations.begin(), m->annotations.end(), &a);
    return MakeHandle(kAnnotation, uint32_t(at - m->annotations.begin()));
  }
  return 0;
}

// Accepts an annotation or a parameter handle, and either must be of string type; otherwise *out
// is left alone.
int GpuEffect::GetString(GpuEffectHandle object, std::string* out) const {
  uint32_t i;
  if (SplitHandle(object, kAnnotation, &i) && i < m->annotations.size()) {
    if (m->annotations[i]->type != GpuEffectParamType::String) return kGpuErrorInvalidCall;
    *out = m->annotations[i]->value;
    return kGpuOk;
  }
  const GpuEffectValue* v = m->Value(object);
  if (!v || v->desc.type != GpuEffectParamType::String) return kGpuErrorInvalidCall;
  *out = v->text;
  return kGpuOk;
}

GpuEffectHandle GpuEffect::GetTechniqueByName(std::string_view name) const {
  const auto& techniques = m->description.techniques;
  for (size_t i = 0; i < techniques.size(); ++i)
    if (techniques[i].name == name) return MakeHandle(kTechnique, uint32_t(i));
  return 0;
}

// Refused between Begin and End, because Begin has already reported the pass count of the current
// technique.
int GpuEffect::SetTechnique(GpuEffectHandle technique) {
  uint32_t t;
  if (m->begun || !SplitHandle(technique, kTechnique, &t) || t >= m->description.techniques.size()) return kGpuErrorInvalidCall;
  m->technique = t;
  return kGpuOk;
}

int GpuEffect::SetMatrix(GpuEffectHandle parameter, const float rowMajor[16]) {
  const GpuEffectValue* v = m->Value(parameter);
  // The shape is checked here because the caller's array has exactly 16 floats.
  if (!v || v->desc.rows != 4 || v->desc.columns != 4) return kGpuErrorInvalidCall;
  return m->StoreNumbers(parameter, rowMajor, 16);
}

int GpuEffect::SetFloat(GpuEffectHandle parameter, float value) { return m->StoreNumbers(parameter, &value, 1); }

int GpuEffect::SetFloatArray(GpuEffectHandle parameter, const float* values, uint32_t count) {
  return m->StoreNumbers(parameter, values, count);
}

int GpuEffect::SetInt(GpuEffectHandle parameter, int32_t value) { return m->StoreIntegers(parameter, &value, 1, false); }

int GpuEffect::SetIntArray(GpuEffectHandle parameter, const int32_t* values, uint32_t count) {
  return m->StoreIntegers(parameter, values, count, false);
}

int GpuEffect::SetBoolArray(GpuEffectHandle parameter, const int32_t* values, uint32_t count) {
  return m->StoreIntegers(parameter, values, count, true);
}

// Only stores the handle. It reaches a stage at the next BeginPass, through the samplers that name
// this parameter.
int GpuEffect::SetTexture(GpuEffectHandle parameter, GpuTexture texture) {
  uint32_t index;
  GpuEffectValue* v = m->Value(parameter, &index);
  if (!v || v->desc.type != GpuEffectParamType::Texture) return kGpuErrorInvalidCall;
  v->texture = texture;
  m->Record(index);
  return kGpuOk;
}

// Recordings do not nest; a second call before EndParameterBlock fails and leaves the running one
// intact.
int GpuEffect::BeginParameterBlock() {
  if (m->recording) return kGpuErrorInvalidCall;
  m->recording = true;
  m->recorded.clear();
  return kGpuOk;
}

// Returns 0 if nothing was being recorded. A recording without any sets still gives a valid, empty
// block.
GpuEffectHandle GpuEffect::EndParameterBlock() {
  if (!m->recording) return 0;
  m->recording = false;
  m->blocks.push_back(std::make_unique<std::vector<Impl::BlockEntry>>(std::move(m->recorded)));
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  m->recorded.clear();
  return MakeHandle(kBlock, uint32_t(m->blocks.size() - 1));
}

int GpuEffect::ApplyParameterBlock(GpuEffectHandle block) {
  uint32_t b;
  if (!SplitHandle(block, kBlock, &b) || b >= m->blocks.size() || !m->blocks[b]) return kGpuErrorInvalidCall;
  // Entries replay in recorded order, so the last set of a parameter wins. They are written
  // directly, without Record, so applying a block during a recording adds nothing to it.
  for (const Impl::BlockEntry& e : *m->blocks[b]) {
    m->values[e.parameter]->registers = e.registers;
    m->values[e.parameter]->texture = e.texture;
  }
  return kGpuOk;
}

int GpuEffect::DeleteParameterBlock(GpuEffectHandle block) {
  uint32_t b;
  if (!SplitHandle(block, kBlock, &b) || b >= m->blocks.size() || !m->blocks[b]) return kGpuErrorInvalidCall;
  // The slot stays as null instead of being erased, since handles are positions: deleting the
  // first of three blocks must not shift the other two. The deleted handle is refused from then
  // on.
  m->blocks[b].reset();
  return kGpuOk;
}

// Opens the sequence Begin, BeginPass, EndPass, End, with the pass pair repeated as needed.
// *passes is 0 on failure, so a caller looping over it draws nothing.
int GpuEffect::Begin(uint32_t* passes, uint32_t) {
  *passes = 0;
  if (m->begun || m->description.techniques.empty()) return kGpuErrorInvalidCall;
  m->begun = true;
  *passes = uint32_t(m->description.techniques[m->technique].passes.size());
  return kGpuOk;
}

// Needs Begin first, no pass still open and a state receiver. The pass is marked open only after
// its index is checked, so a refused call changes nothing.
int GpuEffect::BeginPass(uint32_t pass) {
  if (!m->begun || m->pass >= 0 || !m->states) return kGpuErrorInvalidCall;
  const EffectTechnique& t = m->description.techniques[m->technique];
  if (pass >= t.passes.size()) return kGpuErrorInvalidCall;
  m->pass = int(pass);
  const EffectPass& p = t.passes[pass];
  // A negative index means the pass names no program for that stage, and the one set earlier
  // remains.
  if (p.vertexProgram >= 0) m->states->SetVertexProgram(m->programs[size_t(p.vertexProgram)]);
  if (p.pixelProgram >= 0) m->states->SetPixelProgram(m->programs[size_t(p.pixelProgram)]);
  for (const EffectStateAssignment& s : p.states) m->states->SetRenderState(s.state, s.value);
  // Sampler states are applied for every sampler parameter of the effect, whichever of them this
  // pass uses.
  for (const EffectParameter& parameter : m->description.parameters)
    if (parameter.desc.type == GpuEffectParamType::Sampler)
      for (const auto& [state, value] : parameter.sampler.states)
        m->states->SetSamplerState(parameter.sampler.registerIndex, state, value);
  m->UploadValues();
  return kGpuOk;
}

// Only closes the pass; the states, programs and textures it set are not restored.
int GpuEffect::EndPass() {
  if (m->pass < 0) return kGpuErrorInvalidCall;
  m->pass = -1;
  return kGpuOk;
}

// Refused while a pass is open, so EndPass must come first.
int GpuEffect::End() {
  if (!m->begun || m->pass >= 0) return kGpuErrorInvalidCall;
  m->begun = false;
  return kGpuOk;
}

int GpuEffect::OnLostDevice() { return kGpuOk; }
int GpuEffect::OnResetDevice() { return kGpuOk; }

// Null returns to the effect's own device forwarding. The receiver is held as a plain pointer, so
// it must stay alive while it is set.
void GpuEffect::SetStateManager(IGpuEffectStates* states) {
  m->states = states ? states : m->deviceStates.get();
}

}  // namespace XK
