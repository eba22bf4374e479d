/*
 * Turns the device's capability versions into a profile name and level for each stage and holds
 * them in two file-level records that the getters read. Before the first detection the getters
 * answer with the 2_0 defaults. A detection stores the new record first and loads that stage's
 * program cache last, so name and level are already current while the cache loads.
 */
#include "engine/materials/shaders/shader_profile.h"

#include <cctype>

#include "engine/images/image_device.h"
#include "engine/materials/shaders/screen_shaders.h"
#include "engine/materials/shaders/shader_compile.h"

namespace XK {
namespace {

struct Profile {
  std::string name;
  int level = 0;
};

Profile g_vertex{"vs_2_0", 0};
Profile g_pixel{"ps_2_0", 0};
int g_requiredPixelLevel = 0;

Profile Detect(char stage, uint32_t version) {
  Profile p;
  p.name = xk_Shader_ProfileName(stage, version);
  p.level = xk_Shader_ProfileLevel(p.name);
  return p;
}

}  // namespace

int xk_Shader_ProfileLevel(std::string_view name) {
  // Also keeps substr(2) within the string.
  if (name.size() != 6) return 0;
  std::string lower;
  // The cast matters: tolower is undefined for a negative char.
  for (char c : name) lower += char(std::tolower(uint8_t(c)));
  const std::string_view tail = std::string_view(lower).substr(2);
  if (tail == "_2_b") return 1;
  if (tail == "_2_a") return 2;
  if (tail == "_3_0") return 3;
  return 0;
}

std::string xk_Shader_ProfileName(char stage, uint32_t version) {
  // Only the low 16 bits count: 0xFFFE0300 still reads as 3 and 0.
  const uint32_t major = version >> 8 & 0xFF, minor = version & 0xFF;
  // A device without programs of this stage still runs the translated ones: name the lowest.
  if (major < 2) return std::string(1, stage) + "s_2_0";
  return std::string(1, stage) + "s_" + std::to_string(major) + "_" + std::to_string(minor);
}

int xk_Shader_DetectVertexProfile() {
  xk_ScreenShaders_Release();  // the screen programs belong to the previous device
  g_vertex = Detect('v', xk_D3DDevice().caps.vertexShaderVersion);
  xk_VertexShaderCache_Load();
  return 0;
}

int xk_Shader_GetVertexProfileLevel() { return g_vertex.level; }
const char* xk_Shader_GetVertexProfileName() { return g_vertex.name.c_str(); }

int xk_PixelShader_DetectProfile() {
  if (g_requiredPixelLevel == -1) return kShaderErrorNoPixelLevel;
  g_pixel = Detect('p', xk_D3DDevice().caps.pixelShaderVersion);
  // g_pixel is already replaced here, so after this refusal the getters describe the refused
  // device.
  if (g_pixel.level < g_requiredPixelLevel) return kShaderErrorPixelLevelTooLow;
  xk_PixelShaderCache_Load();
  return 0;
}

int xk_Shader_GetPixelProfileLevel() { return g_pixel.level; }
const char* xk_Shader_GetPixelProfileName() { return g_pixel.name.c_str(); }
void xk_Shader_SetRequiredPixelLevel(int level) { g_requiredPixelLevel = level; }

}  // namespace XK
