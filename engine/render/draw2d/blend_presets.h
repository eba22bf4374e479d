#pragma once
// The render-state preset table the 2D draw list blends by: nine rows of (source blend, blend
// operation, destination blend, exact flag), built once per device start from what the device
// can blend. Rows 0-3 are the menu scripts' normal, additive, modulate and subtractive.
// Render lock held.

#include <cstdint>

namespace XK {

struct BlendPreset {
  uint32_t source, op, destination;  // GpuBlend / GpuBlendOp values; 0 in the all-zero row
  uint8_t exact;                     // 1: the preferred choice; 0: a fallback
};
inline constexpr int kBlendPresetCount = 9;

// What the device can blend: one bit per GpuBlend value (1 << value) for source and destination
// factors, and whether blend operations other than ADD are available.
struct BlendCaps {
  uint32_t sourceBlend;
  uint32_t destinationBlend;
  bool blendOps;
};
// Every factor and operation (what the devices here offer).
BlendCaps xk_BlendCaps_All();

// Clears and fills the table: each row takes the first alternative the caps allow.
void xk_RenderState_InitPresets(const BlendCaps& caps);
// A row of the table (row 0 outside 0-8).
const BlendPreset& xk_RenderState_Preset(int32_t index);
// Device start: reads the capability record and builds the preset table.
void xk_Device_ReadCaps();

}  // namespace XK
