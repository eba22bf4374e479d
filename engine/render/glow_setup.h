#pragma once
// The glow filter's parameters and its tap quads: the tint the composite adds with, and five
// full-screen quads (horizontal and vertical, at full and at half size, and the three vertical
// passes merged) whose eight coordinate pairs per vertex carry the blur taps. Also the dynamic gamma interface, which this system never
// starts: its step passes the value through.
//
// Main thread; buffer fills and releases take the render lock.
#include <cstdint>

namespace XK {

struct GlowParams {
  uint32_t glowColour = 0xFFFFFFFF;
  float intensity = 0.7f;
  float blurScale = 1.0f;
  float reserved = 2.0f;
  uint32_t tint = 0;  // alpha 0; red, green and blue of glowColour each times intensity
};
const GlowParams& xk_Glow_Params();
// The glow state word. Its glow-allowed bit, set when the display creates the device and cleared
// by XK_DISPLAY_NO_SCREEN_TARGETS, also asks for the screen helper targets.
uint32_t& xk_Glow_State();
inline constexpr uint32_t kGlowAllowed = 0x1;

// One tap-quad vertex: position, then eight (u, v) pairs (76 bytes).
struct GlowTapVertex {
  float x, y, z;
  float uv[8][2];
};
static_assert(sizeof(GlowTapVertex) == 76);
inline constexpr uint32_t XK_GLOW_TAP_FORMAT = 0x10001;

// The tint of a colour at an intensity.
uint32_t xk_Glow_ComputeTint(uint32_t glowColour, float intensity);
// Whether the player's picture settings draw the glow (they do unless told otherwise); without
// it a frame skips the filter's copy, blurs and composite.
void xk_Glow_SetWanted(bool wanted);
bool xk_Glow_Wanted();
// Stores the parameters, recomputes the tint and refills the quads for the back buffer's size.
void xk_Glow_SetParams(uint32_t glowColour, float intensity, float blurScale, float reserved);
// The four vertices of a strip over the screen with the taps spread along v (vertical) or u, one
// step per pixel of width x height (times the blur scale); the half-pixel offset of the centres is
// that of a target of targetWidth x targetHeight (0: the same size).
void xk_Glow_ComputeTapQuad(GlowTapVertex vertices[4], float width, float height, bool vertical,
                            float targetWidth = 0.0f, float targetHeight = 0.0f);
// At display start: the quads when glow is allowed and the device takes more than 3 textures.
void xk_Glow_Create();
// The quads' steps follow the full and half sizes; their centre offsets follow the target each is
// drawn into (screen_targets in render_targets.h): the half-size horizontal quad the half-size
// texture, the others the quarter-size textures.
void xk_Glow_FillQuads(float fullWidth, float fullHeight, float halfWidth, float halfHeight);
void xk_Glow_Release();
// The three vertical passes of the blur (steps of `fullStep`, `halfStep` and `fullStep` texels of
// the quarter-size texture) as one pass of the same eight-tap filter: its weights are fixed, so
// each tap's place (texels from the middle, in `offsets`) sets how it splits between two texels.
// The kernel's far tail beyond the taps' reach is moved onto the last texel they reach; false when
// that tail is above 1 % (a wide blur scale), and the three passes are kept.
bool xk_Glow_MergedVerticalTaps(double fullStep, double halfStep, float offsets[8]);
// Whether quad 4 holds that merged pass for the display's size and blur scale.
bool xk_Glow_HasMergedVerticalPass();
// 0: horizontal full, 1: vertical full, 2: horizontal half, 3: vertical half, 4: the merged
// vertical pass; null when absent.
struct xkVertexBuffer* xk_Glow_Quad(int which);
// Global vertex constant 20 from the tint (red, green, blue, alpha in [0, 1]).
void xk_Glow_SetTintConstant(uint32_t argb);
// The screen-fade names of the tint constant and the quads' release, as the glow composite and
// the engine's shut-down call them.
inline void xk_ScreenFade_SetColourConstant(uint32_t argb) { xk_Glow_SetTintConstant(argb); }
inline void xk_ScreenFade_Release() { xk_Glow_Release(); }

float xk_DynamicGamma_Step(float value);
bool xk_DynamicGamma_IsStarted();
bool xk_DynamicGamma_IsActive();
void xk_DynamicGamma_ResetValue();
void xk_DynamicGamma_Stop();
void xk_DynamicGamma_ReportUnsupported();

} // namespace XK
