// The start values of the blend and depth-stencil records the pass builders fill.
#include "engine/materials/pass_build.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

// Supplies the blend and depth-stencil records with defaults: source-alpha blending with the alpha
// test off, and less-or-equal depth testing with writes on and a stencil that keeps its contents.
// A builder starts from these and changes what its pass needs.
xkAlphaDesc xk_BlendRecord_Start() {
  xkAlphaDesc record{};
  const auto source = static_cast<uint32_t>(GpuBlend::SrcAlpha);
  const auto destination = static_cast<uint32_t>(GpuBlend::InvSrcAlpha);
  const auto add = static_cast<uint32_t>(GpuBlendOp::Add);
  record.blend = {source, destination, add, source, destination, static_cast<int32_t>(add), 0};
  record.alphaTestEnable = 0;
  record.alphaFunc = static_cast<uint32_t>(GpuCompare::Always);
  record.colourWriteMask = 15;
  record.alphaBlendEnable = 1;
  return record;
}

xkDepthStencilDesc xk_DepthStencilRecord_Start() {
  const auto keep = static_cast<uint32_t>(GpuStencilOp::Keep);
  const auto always = static_cast<uint32_t>(GpuCompare::Always);
  return {{1, static_cast<uint32_t>(GpuCompare::LessEqual), 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, keep, keep, keep, always,
           keep, keep, keep, always}};
}

// Overwrites the first three words only, so the stencil settings after them stay as they were.
void xk_DepthStencilRecord_SetDepth(xkDepthStencilDesc* record, uint32_t enable, uint32_t func, uint32_t write) {
  record->words[0] = enable;
  record->words[1] = func;
  record->words[2] = write;
}

} // namespace XK
