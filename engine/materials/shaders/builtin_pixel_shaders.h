#pragma once
// The built-in pixel programs: 46 fixed HLSL texts for 2D drawing, post-processing, video frames,
// depth and normal passes and a few special materials, compiled when the display starts and
// chosen by number (or by name) before a draw. Index -1 means no pixel program.
//
// Render lock held.

#include <cstdint>
#include <string_view>

#include "platform/gpu/gpu_types.h"

namespace XK {

inline constexpr int kBuiltInPixelShaderCount = 46;

// The numbering is fixed; callers may use the numbers or these names.
enum BuiltInPixelShader : int {
  XK_PS_NONE = -1,
  XK_PS_COLOUR_X2 = 0,
  XK_PS_TEXTURE,
  XK_PS_TEXTURE_COLOUR_X2,
  XK_PS_TEXTURE_COLOUR_X2_NO_ALPHA,
  XK_PS_TEXTURE_COLOUR_X2_VERTEX_ALPHA,
  XK_PS_TEXTURE_DIFFERENCE,
  XK_PS_TEXTURE_SUM,
  XK_PS_TEXTURE_PRODUCT,
  XK_PS_FILTER8_MASKED,
  XK_PS_FILTER8,
  XK_PS_TEXTURE_VERTEX_ALPHA,
  XK_PS_SUBTRACT_MASKED_SPECULAR,
  XK_PS_TEXTURE_COLOUR_X2_TEXTURE_ALPHA,
  XK_PS_SUBTRACT_X2_SPECULAR,
  XK_PS_TEXTURE_ALPHA_SCALED,
  XK_PS_TEXTURE_PRODUCT_X2,
  XK_PS_TEXTURE_COLOUR,
  XK_PS_TEXTURE_COLOUR_SPECULAR,
  XK_PS_TEXTURE_COLOUR_X2_QUARTER_ALPHA,
  XK_PS_TEXTURE_PRODUCT_X2_DIFFUSE,
  XK_PS_TEXTURE_COLOUR_X2_SPECULAR,
  XK_PS_TEXTURE_COLOUR_X2_DOUBLE_SPECULAR,
  XK_PS_GREY,
  XK_PS_TEXTURE_COPY,
  XK_PS_COLOUR_X2_COPY,
  XK_PS_ENVIRONMENT_DIFFUSE,
  XK_PS_ENVIRONMENT,
  XK_PS_SWIZZLE_RBGA,
  XK_PS_SWIZZLE_RBGA_COPY,
  XK_PS_SWIZZLE_GRBA,
  XK_PS_SWIZZLE_BRGA,
  XK_PS_SWIZZLE_BGRA,
  XK_PS_COLOUR,
  XK_PS_COLOUR_COPY,
  XK_PS_CROSSFADE,
  XK_PS_CROSSFADE_TINTED,
  XK_PS_DEPTH,
  XK_PS_TEXTURE_COLOUR_MASK,
  XK_PS_CLEAR_COLOUR,
  XK_PS_NORMAL_TO_COLOUR,
  XK_PS_VIDEO_PLANES,
  XK_PS_VIDEO_PACKED_MASKED,
  XK_PS_VIDEO_PLANES_MASKED,
  XK_PS_TEXTURE_MASK_WIPE,
  XK_PS_ZERO,
  XK_PS_DESATURATE,
};

// The HLSL text of an index (entry "ps_main"), or null outside 0..45.
const char* xk_BuiltInPixelShader_Text(int index);
// The lower-case name of an index ("texture_colour_x2"), or null outside 0..45.
const char* xk_BuiltInPixelShader_Name(int index);
// The index of a name, or -1 when no built-in program has it.
int xk_BuiltInPixelShader_Find(std::string_view name);

// Detects the pixel profile (returning its error, 273 or 274, unchanged) and compiles the 46
// texts through the pixel cache. A text that fails leaves its handle none. 0 on success.
int xk_PixelShaders_BuildBuiltIn();
// The program of an index (none for a failed text, -1 or an index out of range).
GpuProgram xk_BuiltInPixelShader_Get(int index);
// Sets the program of an index, or no pixel program for -1; an index outside -1..45 does nothing.
void xk_SetBuiltInPixelShader(int index);
// Forgets the handles (the device is going away; the programs die with the pixel cache).
void xk_PixelShaders_ForgetBuiltIn();

}  // namespace XK
