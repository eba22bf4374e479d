// The program text of an effect and the register layout of its values.
#include <algorithm>

#include "platform/gpu/effect/effect_local.h"

namespace XK {

// A matrix needs one register per stored row or column, anything else one per element. With 4 rows
// and 3 columns that is 3 registers column-major or 4 row-major; elements of 0 means no array and
// counts as 1.
uint32_t xk_Effect_RegisterCount(const GpuEffectParamDesc& desc, bool rowMajor) {
  const bool matrix = desc.paramClass == GpuEffectParamClass::MatrixColumns || desc.paramClass == GpuEffectParamClass::MatrixRows;
  const uint32_t stride = matrix ? (rowMajor ? desc.rows : desc.columns) : 1;
  return stride * std::max(desc.elements, 1u);
}

// Fewer values than the parameter holds also fit.
bool xk_Effect_ValuesFit(const GpuEffectParamDesc& desc, uint32_t count) {
  return desc.paramClass != GpuEffectParamClass::Object && count <= desc.rows * desc.columns * std::max(desc.elements, 1u);
}

// Maps the i-th float of row-by-row input to its place among four-float registers. For a 4x3
// matrix, i = 5 is row 1, column 2: slot 9 column-major, 6 row-major. Rows and columns must be
// nonzero, since both divide.
uint32_t xk_Effect_ValueSlot(const GpuEffectValue& v, uint32_t i) {
  const GpuEffectParamDesc& d = v.desc;
  const uint32_t perElement = d.rows * d.columns;
  const uint32_t element = i / perElement, within = i % perElement;
  const uint32_t row = within / d.columns, column = within % d.columns;
  const bool matrix = d.paramClass == GpuEffectParamClass::MatrixColumns || d.paramClass == GpuEffectParamClass::MatrixRows;
  if (!matrix) return element * 4 + column;
  // Column-major matrices keep one column per register, row-major ones one row.
  if (v.rowMajor) return (element * d.rows + row) * 4 + column;
  return (element * d.columns + column) * 4 + row;
}

// On failure nothing is written; a short input leaves the remaining slots as they were.
bool xk_Effect_StoreValues(GpuEffectValue* value, const float* values, uint32_t count) {
  if (!xk_Effect_ValuesFit(value->desc, count)) return false;
  for (uint32_t i = 0; i < count; ++i) value->registers[xk_Effect_ValueSlot(*value, i)] = values[i];
  return true;
}

// Explicit registers tie the declarations to the layout that xk_Effect_ValueSlot fills.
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
  // Restarts line numbering so that compiler messages count from the start of the effect's own
  // code, not the generated declarations.
  text += "#line 1\n";
  text += description.code;
  return text;
}

}  // namespace XK
