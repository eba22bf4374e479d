// The program text of an effect and the register layout of its values.
#include <algorithm>

#include "platform/gpu/effect/effect_local.h"

namespace XK {

uint32_t xk_Effect_RegisterCount(const GpuEffectParamDesc& desc, bool rowMajor) {
  const bool matrix = desc.paramClass == GpuEffectParamClass::MatrixColumns || desc.paramClass == GpuEffectParamClass::MatrixRows;
  const uint32_t stride = matrix ? (rowMajor ? desc.rows : desc.columns) : 1;
  return stride * std::max(desc.elements, 1u);
}

namespace {

// The register and component of value i (in setter order) of a numeric parameter.
void Place(const GpuEffectValue& v, uint32_t i, uint32_t* reg, uint32_t* component) {
  const GpuEffectParamDesc& d = v.desc;
  const uint32_t perElement = d.rows * d.columns;
  const uint32_t element = i / perElement, within = i % perElement;
  const uint32_t row = within / d.columns, column = within % d.columns;
  const bool matrix = d.paramClass == GpuEffectParamClass::MatrixColumns || d.paramClass == GpuEffectParamClass::MatrixRows;
  if (!matrix) { *reg = element; *component = column; return; }
  // Column-major matrices keep one column per register, row-major ones one row.
  if (v.rowMajor) { *reg = element * d.rows + row; *component = column; }
  else { *reg = element * d.columns + column; *component = row; }
}

}  // namespace

bool xk_Effect_StoreValues(GpuEffectValue* value, const float* values, uint32_t count) {
  const GpuEffectParamDesc& d = value->desc;
  if (d.paramClass == GpuEffectParamClass::Object) return false;
  if (count > d.rows * d.columns * std::max(d.elements, 1u)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t reg, component;
    Place(*value, i, &reg, &component);
    value->registers[reg * 4 + component] = values[i];
  }
  return true;
}

bool xk_Effect_LoadValues(const GpuEffectValue& value, float* values, uint32_t count) {
  const GpuEffectParamDesc& d = value.desc;
  if (d.paramClass == GpuEffectParamClass::Object) return false;
  if (count > d.rows * d.columns * std::max(d.elements, 1u)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t reg, component;
    Place(value, i, &reg, &component);
    values[i] = value.registers[reg * 4 + component];
  }
  return true;
}

std::string xk_Effect_ProgramText(const GpuEffectDescription& description, const std::vector<GpuEffectMacro>& macros) {
  std::string text;
  for (const GpuEffectMacro& m : macros) text += "#define " + m.name + " " + m.definition + "\n";
  for (const EffectParameter& p : description.parameters) {
    const GpuEffectParamDesc& d = p.desc;
    const std::string array = d.elements ? "[" + std::to_string(d.elements) + "]" : "";
    if (d.type == GpuEffectParamType::Sampler) {
      text += p.sampler.hlslType + " " + d.name + " : register(s" + std::to_string(p.sampler.registerIndex) + ");\n";
    } else if (d.paramClass != GpuEffectParamClass::Object) {
      text += std::string(p.rowMajor ? "row_major " : "") + p.hlslType + " " + d.name + array + " : register(c" +
              std::to_string(p.firstRegister) + ");\n";
    }
  }
  text += "#line 1\n";
  text += description.code;
  return text;
}

}  // namespace XK
