// The HLSL translator: the engine's Direct3D 9-era HLSL (legacy semantics, sampler2D and tex2D,
// register(cN) and register(sN) constants, half, lit()) becomes GLSL 450 for the OpenGL device.
//
// The path is glslang's HLSL front end in DX9-compatible mode, SPIR-V, then SPIRV-Cross, with
// these rules on top, so that the device and the programs agree:
// - every global constant on a c register becomes a read of one vec4 array per stage,
//   `xk_VSConstants[256]` or `xk_PSConstants[224]`, set by first register and count; declarations
//   that overlap share the registers, as on the original hardware;
// - vertex inputs are named `xk_in_<SEMANTIC><n>` so the device binds them by declaration usage;
// - vertex outputs and pixel inputs pass between the stages as `vec4 xk_io_<SEMANTIC><n>` at a
//   location from their semantic (TEXCOORDn at n, COLORn at 16 + n, ...), whatever their width in
//   the program (`xk_v_<SEMANTIC><n>`), so the two stages link and unwritten components read zero;
// - colour outputs of vertex programs are saturated, gl_Position is moved by half a pixel
//   (`xk_PixelOffset`) to keep the pixel-centre convention, VPOS reads the integer pixel position;
// - every pixel program runs the alpha test (`xk_AlphaTest`: function, reference, enable) and, with
//   point sprites on (`xk_PointSprite`), reads TEXCOORD0 from the sprite coordinate;
// - lit() is replaced by a helper with the documented results.
//
// Thread: any; translations share no state after the first one initialises the front end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace XK {

enum class GpuStage { Vertex, Pixel };

// Translates one program. profile is "vs_..." or "ps_..." and picks the stage; entryPoint names
// the HLSL function. On success returns 0 with the GLSL in *glsl. On failure returns
// kGpuErrorCompile with the diagnostics in *errors (the output is then empty).
int xk_Shader_TranslateHlsl(std::string_view hlsl, std::string_view entryPoint, std::string_view profile,
                            std::string* glsl, std::string* errors);

// Direct3D reads zero where a pixel program reads an interpolator its vertex program does not
// write; OpenGL refuses to link such a pair. Adds each one missing from the vertex program's text
// (both translated by this translator) as an output written with zero. Returns false, with the
// text unchanged, when nothing is missing.
bool xk_Shader_SupplyInterpolators(std::string_view pixelGlsl, std::string* vertexGlsl);

// The stage a profile name selects; false for a name that is neither "vs_*" nor "ps_*".
bool xk_Shader_StageFromProfile(std::string_view profile, GpuStage* stage);


}  // namespace XK
