/*
 * Gives shader tests their own vertex declaration hooks, backed by a list that grows as formats
 * are first asked for. Registering a format returns its place in the list plus one, and the set
 * hook turns that number back into a declaration. Zero is kept for failure, and setting it does
 * nothing.
 */
#include "engine/materials/shaders/tests/shader_test_device.h"

#include <vector>

#include "engine/render/vertex_format.h"

namespace XK::Test {
namespace {

struct Declaration {
  uint32_t format;
  GpuDeclaration declaration;
};
std::vector<Declaration> g_declarations;

}  // namespace

void ShaderDeviceTest::InstallDeclarationHooks() {
  // Indices handed out before this call become invalid, so formats must be registered again after
  // the hooks are installed.
  g_declarations.clear();
  ShaderDeviceHooks hooks;
  hooks.registerVertexFormat = [](uint32_t format) -> uint32_t {
    for (size_t i = 0; i < g_declarations.size(); ++i)
      if (g_declarations[i].format == format) return uint32_t(i + 1);
    std::vector<GpuVertexElement> elements;
    std::string text;
    xk_VertexFormat_BuildDeclaration(format, &elements, &text);
    GpuDeclaration declaration;
    if (xk_Shaders_Device()->CreateVertexDeclaration(elements.data(), &declaration) != kGpuOk) return 0;
    g_declarations.push_back({format, declaration});
    return uint32_t(g_declarations.size());
  };
  hooks.setVertexDeclaration = [](uint32_t index) {
    if (index && index <= g_declarations.size()) xk_Shaders_Device()->SetVertexDeclaration(g_declarations[index - 1].declaration);
  };
  xk_Shaders_SetDeviceHooks(&hooks);
}

}  // namespace XK::Test
