// Shader selection of 2D drawing: the built-in pixel programs by number, and one vertex program
// per pre-transformed format that maps pixels to clip space (x * 2 / width - 1, 1 - y * 2 /
// height, from the screen constant at c3) and passes the colour and coordinate sets through.
// Positions move up by 1/64 pixel: the device stores rows top first, so an edge lying exactly on
// a row of pixel centres (a nine-patch's rows, a grid's) would otherwise follow the fill rule
// upside down, losing the shape's top row and drawing the row below its bottom.
#include "engine/render/draw2d/draw_shaders.h"

#include <map>
#include <string>

#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {
namespace {

std::string ScreenProgramText(xkVertexFormat format) {
  const bool colour = (format >> 11) & 3;
  const int sets = int((format >> 13) & 15);
  std::string members, copies;
  for (int i = 0; i < sets; ++i) {
    const std::string n = std::to_string(i);
    members += "\tfloat2 UV" + n + " : TEXCOORD" + n + ";\n";
    copies += "\tOut.UV" + n + " = In.UV" + n + ";\n";
  }
  return "float4 HomoSpace : register(c3);\n"
         "struct VS_IN\n{\n\tfloat3 Pos : POSITION;\n" + std::string(colour ? "\tfloat4 Col : COLOR0;\n" : "") + members +
         "};\nstruct VS_OUT\n{\n\tfloat4 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n" + members +
         "};\nVS_OUT vs_main( VS_IN In )\n{\n\tVS_OUT Out;\n"
         "\tOut.Pos = float4( In.Pos.x * HomoSpace.x - 1.0f, 1.0f - ( In.Pos.y - 0.015625f ) * HomoSpace.y, In.Pos.z, 1.0f );\n" +
         std::string(colour ? "\tOut.Col = In.Col;\n" : "\tOut.Col = 1.0f;\n") + copies + "\treturn Out;\n}\n";
}

// Programs of the current device by format (made on first use; a new device starts afresh).
GpuProgram ScreenProgram(xkVertexFormat format) {
  static const IGpuDevice* owner = nullptr;
  static std::map<xkVertexFormat, GpuProgram> programs;
  IGpuDevice* device = xk_Render_Device();
  if (!device) return {};
  if (device != owner) {
    programs.clear();
    owner = device;
  }
  const auto found = programs.find(format);
  if (found != programs.end()) return found->second;
  std::string glsl, errors;
  GpuProgram program;
  if (xk_Shader_TranslateHlsl(ScreenProgramText(format), "vs_main", "vs_2_0", &glsl, &errors) == 0) {
    device->CreateVertexProgram(glsl, &program, &errors);
  }
  programs[format] = program;
  return program;
}

}  // namespace

void xk_Draw2D_SelectShaders(int32_t pixelShader, xkVertexFormat format) {
  xk_SetBuiltInPixelShader(pixelShader);
  xk_SetVertexShaderCached(ScreenProgram(format));
}

}  // namespace XK
