// The order of the body of a generated vertex program (vsmain): locals, then the sections.
#include "engine/materials/shaders/shader_text.h"
#include "engine/materials/shaders/vertex_shader_local.h"

namespace XK {
namespace {

// Appends the text of vsmain in a fixed order: locals, normal, source position, screen position,
// shadow coordinates, colour, texture coordinates, fog and depth. The sections talk to each other
// only through names in the generated text, above all vector_source and Out, so a section that
// sets a name must be written ahead of those that read it. The tests on format, key and state have
// to agree with those of the header and output writers, or the text would use an undeclared name.
// The normal pass returns early with just a position and a normal.
void WriteLocals(const VertexShaderJob& j, std::string* t) {
  static const char* const kLocals[] = {
      "float\t\tNdotL;", "float\t\tNdotH;", "float4\t\tMxL;", "float\t\tscalar_temp;", "float4\t\tvector_temp;",
      "float4\t\tvector_temp2;", "float4\t\tvector_temp3;", "float4\t\tlighting_coefficients;",
      "float3\t\tposition_camera_space;", "float3\t\tnormal_camera_space;", "float3\t\tcamera_space_vert_pos;",
      "float4\t\tdir_to_light;", "float4\t\tattenuation;", "float4\t\ttotal_diffuse;", "float4\t\ttotal_specular;",
      "float4\t\ttemp_mat_diffuse = 1.0f;", "float4\t\ttemp_mat_specular;", "float4\t\tvector_source;",
      "float4\t\tvertex_pos_lighting_space;", "float3\t\tunpacked_normal;", "float4\t\tunpacked_texcoords;",
      "float4\t\tpp_velocity;", "float4\t\tquaternion;", "float4\t\tq_temp;", "float4\t\tq_out;", "float4\t\tindex;"};
  xk_ShaderText_Put(t, "VS_OUTPUT vsmain(VS_INPUT In)");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\t// These are declared here to help with the new shader compiler");
  for (const char* local : kLocals) xk_ShaderText_Line(t, "\t%s", local);
  xk_ShaderText_Put(t, "");
  xk_ShaderText_Put(t, "\tVS_OUTPUT Out=(VS_OUTPUT)0;");
  // These locals take the names of header constants that are left out for the same format bits, so
  // later sections read the same name whether the value came from the stream or from a register.
  if (j.format & (1u << 21)) xk_ShaderText_Put(t, "\tfloat4x4 model_screen_matrix = In.s2mat;");
  else if (j.format & (1u << 22)) xk_ShaderText_Put(t, "\txkM43 model_camera_matrix = In.s2m2c;");
  if (j.format & (1u << 23)) xk_ShaderText_Put(t, "\tfloat4 material_diffuse=In.s2colour;");
}

bool AnyLightProjects(const LightSet* lights) {
  if (!lights) return false;
  // Looks at the twenty header bytes 6 to 25. One byte with either of its top two bits set is
  // enough: 0x3F passes by, 0x40 counts.
  for (int b = 6; b < 26; ++b)
    if (lights->header[b] >= 0x40) return true;
  return false;
}

// Position, world and view positions, the billboard and the screen position (body step 3).
// The 4 x 3 matrices hold one column of the row-vector transform per register (translation in
// w), so a position goes through them as a row vector (ApplyTranspose); the 4 x 4 screen matrix
// holds one row per register and takes ApplyMatrix.
void WritePosition(const VertexShaderJob& j, std::string* t) {
  // The shadow and gobo lines read world_space_vertex, so projecting lights need it declared even
  // when the key does not ask for a world position.
  if (j.KeyHas(XK_KEY_WORLD_POSITION) || AnyLightProjects(j.lights))
    xk_ShaderText_Put(t, "\tfloat3 world_space_vertex = ApplyTranspose(vector_source, model_world_matrix);");
  if (j.KeyHas(XK_KEY_VIEW_POSITION))
    xk_ShaderText_Put(t, "\tfloat3 view_space_vertex = ApplyTranspose(vector_source, model_camera_matrix);");
  if (j.State(XK_VRS_BILLBOARD)) xk_VertexShader_BillboardBlock(j, t);
  // With the camera matrix in the stream, the position goes to camera space first and is then
  // projected. ViewPos has to be copied between the two steps, because the projection overwrites
  // Out.position; w is set to 1 because ApplyTranspose yields three components.
  if (j.format & (1u << 22)) {
    xk_ShaderText_Put(t, "\tOut.position.xyz = ApplyTranspose(vector_source, model_camera_matrix);");
    if (j.KeyHas(XK_KEY_VIEW_POSITION)) xk_ShaderText_Put(t, "\tOut.ViewPos = Out.position.xyz;");
    xk_ShaderText_Put(t, "\tOut.position.w = 1.0f;");
    xk_ShaderText_Put(t, "\tOut.position = ApplyMatrix(Out.position, projection);");
    return;
  }
  xk_ShaderText_Put(t, "\tOut.position = ApplyMatrix(vector_source, model_screen_matrix);");
  if (j.KeyHas(XK_KEY_WORLD_POSITION) && !j.depthPass && !j.normalPass)
    xk_ShaderText_Put(t, "\tOut.WorldPos = world_space_vertex;");
  if (j.KeyHas(XK_KEY_VIEW_POSITION) && !j.normalPass) xk_ShaderText_Put(t, "\tOut.ViewPos = view_space_vertex;");
}

// Shadow and gobo coordinates: each takes the next shadow matrix.
void WriteShadowCoordinates(const VertexShaderJob& j, std::string* t) {
  if (!j.perPixel || !(j.KeyHas(XK_KEY_PIXEL_DIFFUSE) || j.KeyHas(XK_KEY_PIXEL_SPECULAR)) || !j.lights) return;
  // The matrix number runs across gobo and shadow coordinates together. A split gobo light with
  // indexInKind 0 and 3 maps takes matrix 0 for GOBO_coords0 and 1 to 3 for shadow positions 0 to
  // 2; a plain light after it gets position 3 with matrix 4. The header declares eight matrices,
  // so the total must stay within that.
  int matrix = 0, coordinate = 0;
  auto project = [&](const char* member, int number) {
    xk_ShaderText_Line(t, "\tOut.%s%d = ApplyMatrix(float4(world_space_vertex, 1.0f), shadow_matrix%d);", member, number,
                       matrix++);
  };
  xk_LightKey_ForEach(*j.lights, [&](const KeyLight& l) {
    if (!xk_VertexShaderJob_LightProjects(j, l.flags)) return;
    if (l.flags & XK_LIGHTKEY_SPLIT) {
      if (l.flags & XK_LIGHTKEY_GOBO) project("GOBO_coords", l.indexInKind);
      for (int m = 0; m < xk_VertexShaderJob_ShadowCoordCount(l); ++m) project("ShadowSpaceVertexPos", coordinate++);
    } else {
      project("ShadowSpaceVertexPos", coordinate++);
    }
  });
}

}  // namespace

void xk_VertexShader_WriteBody(const VertexShaderJob& j, std::string* t) {
  WriteLocals(j, t);
  if (j.needNormal) xk_VertexShader_NormalBlock(j, t);
  if (j.vertexMode == 1) {
    xk_VertexShader_ParticleBlock(t);
  } else if (j.vertexMode != 2) {
    xk_ShaderText_Put(t, "\tvector_source = In.position0;");
    if (j.State(XK_VRS_SKINNED)) xk_VertexShader_SkinningBlock(j, t);
  }
  // The extrusion block stands in for the whole of WritePosition, and it needs a normal; a format
  // without one falls back to the ordinary position.
  if (j.State(XK_VRS_STENCIL_EXTRUDE) && j.normals) xk_VertexShader_StencilBlock(j, t);
  else WritePosition(j, t);
  if (j.normalPass) {
    // The cast to float3x3 drops the translation row, which must not move a direction.
    xk_ShaderText_Put(t, "\tOut.Normal = ApplyTranspose(unpacked_normal.xyz, (float3x3)proper_model_camera_matrix);");
    if (j.State(XK_VRS_FAR_PLANE)) xk_ShaderText_Put(t, "\tOut.position = Out.position.xyww;");
    xk_ShaderText_Put(t, "\treturn Out;");
    xk_ShaderText_Put(t, "}");
    return;
  }
  if (j.fog || j.alphaFog) xk_ShaderText_Put(t, "\tcamera_space_vert_pos = ApplyTranspose(vector_source, model_camera_matrix);");
  WriteShadowCoordinates(j, t);
  // A key that asks for vertex lighting still lands in a branch below when the format has no
  // normals.
  if (j.normals && (j.KeyHas(XK_KEY_VERTEX_DIFFUSE) || j.KeyHas(XK_KEY_VERTEX_SPECULAR))) {
    xk_VertexShader_LightingBlock(j, t);
  } else if (j.vertexMode == 1 || j.vertexMode == 2) {
    if (j.KeyHas(XK_KEY_VERTEX_DIFFUSE)) xk_ShaderText_Put(t, "\tOut.col = material_diffuse;");
    else xk_VertexShader_UnlitBlock(j, false, t);
  } else {
    xk_VertexShader_UnlitBlock(j, true, t);
  }
  for (uint32_t layer = 0; layer < j.key.LayerCount() && layer < 8; ++layer) xk_VertexShader_TexcoordBlock(j, int(layer), t);
  xk_VertexShader_FogBlock(j, t);
  // Copying w into z makes the depth 1 after the divide: (2, 1, 5, 10) becomes (2, 1, 10, 10). It
  // must precede the depth output, which copies z and w.
  if (j.State(XK_VRS_FAR_PLANE)) xk_ShaderText_Put(t, "\tOut.position = Out.position.xyww;");
  if (j.depthPass) {
    xk_ShaderText_Put(t, "\n\t// Output the depth of the vertex so that it can be writen to a depth buffer");
    xk_ShaderText_Put(t, "\tOut.Depth.xy = Out.position.zw;");
  }
  xk_ShaderText_Put(t, "\treturn Out;");
  xk_ShaderText_Put(t, "}");
}

}  // namespace XK
