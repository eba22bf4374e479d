#pragma once
// Shader profiles: which shader model the device runs, as the names and levels the engine keys
// its programs and precompiled caches by. The answers come from the GPU layer's capabilities.
//
// Levels: "vs_2_0"/"ps_2_0" 0, "vs_2_b"/"ps_2_b" 1, "vs_2_a"/"ps_2_a" 2, "vs_3_0"/"ps_3_0" 3; any
// other name 0 (names compared without regard to case). Render lock held.

#include <cstdint>
#include <string>
#include <string_view>

namespace XK {

// Error codes of the pixel profile detection.
inline constexpr int kShaderErrorNoPixelLevel = 273;      // the required level is -1
inline constexpr int kShaderErrorPixelLevelTooLow = 274;  // the device is below the required level

// The level of a profile name ("vs_3_0" 3, "VS_2_A" 2, "vs_4_0" 0).
int xk_Shader_ProfileLevel(std::string_view name);
// The profile name of a capability version (major << 8 | minor): 0x300 gives "vs_3_0".
std::string xk_Shader_ProfileName(char stage, uint32_t version);

// Detects the vertex profile of the current device, forgets the screen programs and loads the
// shipped vertex programs (xk_VertexShaderCache_Load); returns 0.
int xk_Shader_DetectVertexProfile();
int xk_Shader_GetVertexProfileLevel();
const char* xk_Shader_GetVertexProfileName();

// 0 (after loading the shipped pixel programs), kShaderErrorNoPixelLevel or
// kShaderErrorPixelLevelTooLow.
int xk_PixelShader_DetectProfile();
int xk_Shader_GetPixelProfileLevel();
const char* xk_Shader_GetPixelProfileName();
// The level the start-up parameters require (default 0; -1 refuses every device).
void xk_Shader_SetRequiredPixelLevel(int level);

}  // namespace XK
