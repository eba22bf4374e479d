// The blend preset table and the device-start step that builds it.
#include "engine/render/draw2d/blend_presets.h"

#include <initializer_list>

#include "engine/render/device_helpers.h"
#include "platform/gpu/gpu_types.h"

namespace XK {
namespace {

BlendPreset g_presets[kBlendPresetCount];
bool g_presetsBuilt = false;

constexpr uint32_t Bit(GpuBlend b) { return 1u << uint32_t(b); }

// One alternative of a row: the blend and the caps it needs (source caps: any of the bits).
struct Alternative {
  GpuBlend source;
  GpuBlendOp op;
  GpuBlend destination;
  uint32_t needSource;  // any of these bits; 0: none needed
  uint32_t needDestination;
  bool needOps;
};

bool Allowed(const Alternative& a, const BlendCaps& caps) {
  return (!a.needSource || (caps.sourceBlend & a.needSource)) &&
         (!a.needDestination || (caps.destinationBlend & a.needDestination) == a.needDestination) &&
         (!a.needOps || caps.blendOps);
}

// The first allowed alternative; the last is taken unconditionally. exactCount alternatives
// from the start count as preferred.
BlendPreset Choose(std::initializer_list<Alternative> alternatives, size_t exactCount, const BlendCaps& caps) {
  size_t i = 0;
  for (const Alternative& a : alternatives) {
    if (i + 1 == alternatives.size() || Allowed(a, caps)) {
      return {uint32_t(a.source), uint32_t(a.op), uint32_t(a.destination), uint8_t(i < exactCount)};
    }
    ++i;
  }
  return {};
}

using enum GpuBlend;
constexpr GpuBlendOp kAdd = GpuBlendOp::Add;
constexpr Alternative kNormal{SrcAlpha, kAdd, InvSrcAlpha, 0, 0, false};

BlendPreset Modulate(const BlendCaps& caps) {
  return Choose({{DestColor, kAdd, Zero, Bit(DestColor), Bit(Zero), false},
                 {Zero, kAdd, SrcColor, Bit(Zero), Bit(SrcColor), false},
                 {SrcColor, kAdd, InvSrcColor, Bit(SrcColor), Bit(InvSrcColor), false},
                 kNormal},
                3, caps);
}

}  // namespace

BlendCaps xk_BlendCaps_All() { return {0xFFFFFFFFu, 0xFFFFFFFFu, true}; }

void xk_RenderState_InitPresets(const BlendCaps& caps) {
  g_presetsBuilt = true;
  g_presets[0] = Choose({kNormal}, 1, caps);
  g_presets[1] = Choose({{SrcAlpha, kAdd, One, Bit(SrcAlpha), Bit(One), false},
                         {One, kAdd, One, Bit(One), Bit(One), false},
                         kNormal},
                        1, caps);
  g_presets[2] = Modulate(caps);
  g_presets[3] = Choose({{SrcAlpha, GpuBlendOp::RevSubtract, One, Bit(Zero) | Bit(SrcColor), Bit(One), true},
                         {Zero, kAdd, InvSrcColor, Bit(Zero) | Bit(SrcColor), Bit(One), false},
                         kNormal},
                        1, caps);
  g_presets[4] = Choose({{Zero, kAdd, InvSrcColor, Bit(Zero), Bit(InvSrcColor), false}, {Zero, kAdd, Zero, 0, 0, false}},
                        1, caps);
  g_presets[5] = Choose({{One, kAdd, One, 0, 0, false}}, 1, caps);
  g_presets[6] = Modulate(caps);
  g_presets[7] = Choose({kNormal}, 1, caps);
  g_presets[8] = {};
}

const BlendPreset& xk_RenderState_Preset(int32_t index) {
  // Drawing before any device start (tests, tools) blends as a device offering everything.
  if (!g_presetsBuilt) xk_RenderState_InitPresets(xk_BlendCaps_All());
  return g_presets[index >= 0 && index < kBlendPresetCount ? index : 0];
}

void xk_Device_ReadCaps() {
  xk_DeviceCaps_Read();
  xk_RenderState_InitPresets(xk_BlendCaps_All());
}

}  // namespace XK
