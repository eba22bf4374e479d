#pragma once
// The fixed vertex programs of pre-transformed (screen-space) vertex formats and the
// eight-coordinate screen quad. Each is compiled on first use through the source-hash cache and
// kept until the device goes away.
//
// Render lock held.

#include <cstdint>
#include <string>

namespace XK {

// The six screen programs, by what they carry.
enum class ScreenShader : int {
  Colour,                     // position and colour
  ColourTexture,              // colour and one coordinate set
  ColourTextureTranslated,    // ... with a translation register (c4)
  ConstantColourTexture,      // one set, colour from the constant at c20
  ConstantColourTranslated,   // one set, translation, colour from the constant at c16
  ColourTwoTextures,          // colour and two sets
  Count
};

// The HLSL text of a screen program, and of the screen quad.
std::string xk_ScreenShader_Text(ScreenShader which);
std::string xk_QuadVertexShader_Text();

// Chooses, compiles on first use and sets the screen program of a pre-transformed format, then
// sets the format's declaration. Returns -1; cachedIndex unchanged when the format has colour and
// more than two coordinate sets (no program is set then).
int xk_ScreenShaders_Select(bool withTranslation, uint32_t format, int cachedIndex);
// Sets the screen-quad program (compiled on first use); 0.
int xk_SetQuadVertexShader();
// Forgets every screen program (the device is going away).
void xk_ScreenShaders_Release();

}  // namespace XK
