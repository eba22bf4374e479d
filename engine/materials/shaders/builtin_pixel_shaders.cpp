/*
 * Keeps one program handle per built-in text in a shared array, which is filled once the pixel
 * profile is known, read when a draw picks a number, and emptied when the device goes.
 */
#include "engine/materials/shaders/builtin_pixel_shaders.h"

#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_profile.h"

namespace XK {
namespace {

GpuProgram g_programs[kBuiltInPixelShaderCount];

}  // namespace

int xk_PixelShaders_BuildBuiltIn() {
  if (int code = xk_PixelShader_DetectProfile()) return code;
  for (int i = 0; i < kBuiltInPixelShaderCount; ++i)
    g_programs[i] = xk_PixelShader_FindOrCompile(xk_BuiltInPixelShader_Text(i), 0, 0);
  return 0;
}

GpuProgram xk_BuiltInPixelShader_Get(int index) {
  return index >= 0 && index < kBuiltInPixelShaderCount ? g_programs[index] : GpuProgram{};
}

void xk_SetBuiltInPixelShader(int index) {
  // Lets -1 through: the getter answers it with an empty handle.
  if (index < -1 || index >= kBuiltInPixelShaderCount) return;
  xk_Shaders_SetPixelProgram(xk_BuiltInPixelShader_Get(index));
}

void xk_PixelShaders_ForgetBuiltIn() {
  for (GpuProgram& p : g_programs) p = {};
}

}  // namespace XK
