/*
 * Turns HLSL texts into GPU programs on demand and keeps each result while the same device stays
 * current.
 */
#include "engine/render/fixed_programs.h"

#include <map>
#include <string>

#include "engine/foundation/log/log.h"
#include "engine/render/render_device.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {

GpuProgram xk_FixedProgram_Get(const char* hlsl, bool vertex) {
  static const IGpuDevice* owner = nullptr;
  static std::map<const char*, GpuProgram> programs;
  IGpuDevice* device = xk_Render_Device();
  if (!device) return {};
  // Programs belong to the device that made them, so a new device empties the cache before the
  // lookup.
  if (device != owner) {
    programs.clear();
    owner = device;
  }
  const auto found = programs.find(hlsl);
  if (found != programs.end()) return found->second;
  std::string glsl, errors;
  GpuProgram program;
  if (xk_Shader_TranslateHlsl(hlsl, vertex ? "vs_main" : "ps_main", vertex ? "vs_2_0" : "ps_2_0", &glsl, &errors) == 0)
    vertex ? device->CreateVertexProgram(glsl, &program, &errors) : device->CreatePixelProgram(glsl, &program, &errors);
  if (!program.id) xk_Log_Printf("RENDER: [fixed program] %s", errors.c_str());
  // A failed result is stored too, so it is not translated and logged again at each call.
  programs[hlsl] = program;
  return program;
}

}  // namespace XK
