// The blocks of HLSL text that make up the body of a generated vertex program.
#include <cstdio>

#include "engine/materials/shaders/shader_text.h"
#include "engine/materials/shaders/vertex_shader_local.h"

namespace XK {
namespace {

// A vector unpacked from 0..1 storage when the normals are packed.
void Unpack(const VertexShaderJob& j, std::string* t, const char* target, const char* source) {
  // util_vector0 is (0, 0.5, 2, 1), so this is v * 2 - 1: a stored 0 becomes -1, 0.5 becomes 0 and
  // 1 stays 1.
  if (j.packedNormals) xk_ShaderText_Line(t, "\t%s = (In.%s * util_vector0.zzz) - util_vector0.www;", target, source);
  else xk_ShaderText_Line(t, "\t%s = In.%s;", target, source);
}

// q_temp = q * v and v' = q_temp * conjugate(q) for the unit quaternion `quaternion`.
void RotateByQuaternion(std::string* t, const char* v) {
  // This is w * v + cross(q, v), with the cross product written as swizzles. For a quarter turn
  // about z, q = (0, 0, 0.707, 0.707) and v = (1, 0, 0) give q_temp.xyz = (0.707, 0.707, 0), and
  // the caller's second half turns that into (0, 1, 0).
  xk_ShaderText_Line(t, "\tq_temp.xyz = (quaternion.www * %s.xyz) + (quaternion.yzx * %s.zxy) - (quaternion.zxy * %s.yzx);",
                     v, v, v);
  // The scalar part of q * v is minus this dot product. It is kept with a positive sign, which is
  // why callers add q_temp.w * quaternion.xyz instead of subtracting it.
  xk_ShaderText_Line(t, "\tq_temp.w = dot(quaternion.xyz, %s.xyz);", v);
}

// Expects `quaternion` to hold the first bone and unpacked_normal to be set already. It overwrites
// q_temp, so the position's use of q_temp must be finished before. No translation is added,
// because a normal is a direction.
void RotateNormalByFirstBone(std::string* t) {
  RotateByQuaternion(t, "unpacked_normal");
  xk_ShaderText_Put(t, "\tunpacked_normal.xyz = (q_temp.xyz * quaternion.www) + (q_temp.www * quaternion.xyz);");
  xk_ShaderText_Put(t, "\tunpacked_normal.xyz += (-q_temp.yzx * quaternion.zxy) + (q_temp.zxy * quaternion.yzx);");
}

// Alpha starts at 1 and is multiplied by each source that is switched on: vertex alpha 0.5 and
// material alpha 0.5 give 0.25. Vertex alpha also needs a format with colours, since In.colour0 is
// read. The text declares out_alpha, so it can stand only once in a scope.
void AlphaLines(const VertexShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "\tfloat out_alpha = 1.0f;");
  if (j.State(XK_VRS_ALPHA_FROM_VERTEX) && j.colours) xk_ShaderText_Put(t, "\tout_alpha *= In.colour0.a;");
  if (j.State(XK_VRS_ALPHA_FROM_MATERIAL)) xk_ShaderText_Put(t, "\tout_alpha *= material_diffuse.w;");
  xk_ShaderText_Put(t, "\tOut.col.w = out_alpha;");
}

// Produces an expression, not a statement. Packed coordinates are scaled by util_vector2.z =
// 1/2048, so a stored 1024 reads as 0.5. The longest result for a one-digit set has 35 characters,
// which fits the callers' 48-byte buffers.
void Texcoord(const VertexShaderJob& j, int set, char* out, size_t size) {
  if (j.packedTexcoords) std::snprintf(out, size, "(In.texcoord%d.xy * util_vector2.zz)", set);
  else std::snprintf(out, size, "In.texcoord%d.xy", set);
}

}  // namespace

// Must run before the skinning, stencil, lighting and coordinate lines that read unpacked_normal.
// The outputs are written before the change of space at the end, so they carry the normal and
// tangent as the vertex stores them.
void xk_VertexShader_NormalBlock(const VertexShaderJob& j, std::string* t) {
  Unpack(j, t, "unpacked_normal", "normal0");
  // The normal pass writes only its Normal member.
  if (j.KeyHas(XK_KEY_PIXEL_NORMAL) && !j.normalPass) xk_ShaderText_Put(t, "\tOut.VertexNormal = unpacked_normal;");
  if (j.KeyHas(XK_KEY_TANGENT_FRAME) && !j.normalPass) {
    xk_ShaderText_Put(t, "\tfloat3 tangent;");
    xk_ShaderText_Put(t, "\tfloat3 bi_tangent;");
    Unpack(j, t, "tangent", "tangent0");
    Unpack(j, t, "bi_tangent", "binormal0");
    xk_ShaderText_Put(t, "\tOut.VertexTangent.xyz = tangent;");
    // Of bi_tangent only its side is passed on, as a sign in w. Tangent (1, 0, 0) and normal (0,
    // 0, 1) have the cross product (0, -1, 0), so a bi_tangent of (0, -1, 0) gives 1 and (0, 1, 0)
    // gives -1. A dot product of exactly 0 gives -1.
    xk_ShaderText_Put(t, "\tOut.VertexTangent.w = (dot(cross(tangent, unpacked_normal), bi_tangent) > 0.0f) ? 1.0f : -1.0f;");
  }
  // The lighting block moves the vertex position by the same matrix under the same format bit.
  // Both must change together, or normals and light directions would be in different spaces.
  if (j.format & (1u << 22))
    xk_ShaderText_Put(t, "\tunpacked_normal.xyz = ApplyTranspose(unpacked_normal.xyz, (float3x3)model_camera_matrix);");
}

void xk_VertexShader_ParticleBlock(std::string* t) {
  // The order is fixed, because the temporaries are reused. vector_temp holds the expanded colour
  // until vector_source is complete, then the start colour and at last the size. The size divides
  // by the dot product with row 3 of model_screen_matrix, which is the w of the projected
  // position, so doubling that w halves the result. The format must supply both colour0 and
  // colour1.
  static const char* const kLines[] = {
      "\tvector_temp = (In.colour0 * util_vector0.zzzz) + util_vector0.wwww;",
      "\tpp_velocity = (vector_temp * pp_dir.wwww) + pp_dir;",
      "\tvector_temp2 = In.colour0.wwww * pp_misc2.xxxx;",
      "\tpp_velocity *= vector_temp2;",
      "\tvector_source = (pp_velocity * pp_motion.wwwx) + pp_motion.xzxy;",
      "\tvector_source.xyz += vector_temp.xyz * pp_misc.www;",
      "\tvector_temp3.x = (pp_misc.y * In.colour1.z) + pp_misc.z;",
      "\tvector_temp = pp_col_start * vector_temp3.x;",
      "\tvector_temp2 = pp_col_end * vector_temp3.x;",
      "\tvector_temp3.x = vector_source.w - pp_source.w;",
      "\tvector_temp += vector_temp3.x;",
      "\tOut.col = (vector_temp2 * pp_source) + vector_temp;",
      "\tvector_temp.x = dot(vector_source, model_screen_matrix[3]) * pp_misc.x;",
      "\tvector_temp2.x = (In.colour1.y * pp_misc2.y) + pp_misc.z;",
      "\tvector_temp.x = 1.0f / vector_temp.x;",
      "\tOut.PointSize.x = vector_temp.x, vector_temp2.x;",
  };
  for (const char* line : kLines) xk_ShaderText_Put(t, line);
}

void xk_VertexShader_SkinningBlock(const VertexShaderJob& j, std::string* t) {
  // Outside 1 to 4 bones nothing is written and vector_source keeps what it held. The check also
  // keeps the loop inside the four weight names and the letters of "xyzw".
  if (j.bones < 1 || j.bones > 4) return;
  static const char* const kWeights[4] = {"In.bone_index0.x", "In.bone_index0.y", "In.bone_index0.z", "In.bone_index0.w"};
  // The layout depends on the bone count. One bone has just an index in x, two bones have weights
  // in xy and indices in zw, and three or four have weights in bone_index0 and indices in
  // bone_index1. The factor 255.0001 turns a byte read as 0..1 back into a whole number: 10/255
  // becomes slightly more than 10, where a product just below 10 could be cut to 9.
  if (j.bones == 1) xk_ShaderText_Put(t, "\tindex.x = In.bone_index0.x * util_vector2.x;");
  else if (j.bones == 2) xk_ShaderText_Put(t, "\tindex.xy = In.bone_index0.zw * util_vector2.xx;");
  else xk_ShaderText_Put(t, "\tindex.xyzw = In.bone_index1.xyzw * util_vector2.xxxx;");
  // The sum starts at (0, 0, 0, 1), since each bone adds its share. The w of 1 is needed by the
  // matrix transforms that follow.
  xk_ShaderText_Put(t, "\tvector_source.xyzw = util_vector1.yyyz;");
  for (uint32_t k = 0; k < j.bones; ++k) {
    char index[16];
    std::snprintf(index, sizeof index, "index.%c", "xyzw"[k]);
    // A bone takes two entries, the rotation at the index and the translation at the index plus
    // one. The stored index is used as it is, so it must already count entries rather than bones.
    xk_ShaderText_Line(t, "\tquaternion = QuaternionList[%s];", index);
    // Each bone rotates the original position, not the running sum, so the order of the bones does
    // not change the blended position.
    RotateByQuaternion(t, "In.position0");
    xk_ShaderText_Line(t, "\tq_out.xyz = (q_temp.xyz * quaternion.www) + QuaternionList[%s + 1].xyz;", index);
    xk_ShaderText_Put(t, "\tq_out.xyz += q_temp.www * quaternion.xyz;");
    xk_ShaderText_Put(t, "\tq_out.xyz += (-q_temp.yzx * quaternion.zxy) + (q_temp.zxy * quaternion.yzx);");
    // Blending normals is left out: with weights 0.5 and 0.5 the normal still follows bone 0
    // alone. The rotation is written in this pass of the loop because `quaternion` is replaced in
    // the next one.
    const bool rotateNormal = k == 0 && j.needNormal;
    // A single bone has no weight in the vertex, as bone_index0.x is its index. It counts in full.
    if (j.bones == 1) {
      if (rotateNormal) RotateNormalByFirstBone(t);
      xk_ShaderText_Put(t, "\tvector_source.xyz += q_out.xyz;");
      continue;
    }
    // The weights are not normalised here, so they must add up to 1 in the vertex data. A sum of
    // 0.9 would pull the vertex towards the origin.
    xk_ShaderText_Line(t, "\tvector_source.xyz += q_out.xyz * %s;", kWeights[k]);
    if (rotateNormal) RotateNormalByFirstBone(t);
  }
}

// Writes Out.position itself in both forms, from a position and an unpacked_normal that are set
// before.
void xk_VertexShader_StencilBlock(const VertexShaderJob& j, std::string* t) {
  // The render state decides what stencil_cast_info.xyz means: a direction for the first form, a
  // point for the second. Its w is the extrusion length in both.
  if (!j.State(XK_VRS_STENCIL_FROM_POINT)) {
    // step(0, x) is 1 for x >= 0, so a normal at right angles to the cast also moves. With cast
    // direction (0, -1, 0) and length 100, a normal (0, -1, 0) moves its vertex 100 down and (0,
    // 1, 0) leaves it in place. The offset's w is set to 0 so that the position keeps its own.
    static const char* const kDirectional[] = {
        "\t// Stencil shadow volume: vertices whose normal faces along the cast direction",
        "\t// are pushed away along it by the extrusion length",
        "\tvector_temp.x = dot(stencil_cast_info.xyz, unpacked_normal.xyz);",
        "\tvector_temp2 = step(0.0f, vector_temp.xxxx);",
        "\tvector_temp = stencil_cast_info * stencil_cast_info.wwww;",
        "\tvector_temp.w = 0.0f;",
        "\tvector_source += vector_temp * vector_temp2;",
        "\tOut.position = ApplyMatrix(vector_source.xyzw, model_screen_matrix);",
    };
    for (const char* line : kDirectional) xk_ShaderText_Put(t, line);
    return;
  }
  // The direction runs from the point to the vertex and is normalised, so the push has the same
  // length at any distance. From a point at y = 10, a vertex straight below at y = 4 with length
  // 50 ends at y = -46.
  static const char* const kPoint[] = {
      "\tvector_temp.xyz = normalize(vector_source.xyz - stencil_cast_info.xyz);",
      "\tscalar_temp = dot(vector_temp.xyz, unpacked_normal.xyz);",
      "\tvector_temp2 = step(0.0f, scalar_temp.xxxx);",
      "\tvector_temp = vector_temp * stencil_cast_info.wwww;",
      "\tvector_temp.w = 0.0f;",
      "\tvector_source = (vector_temp * vector_temp2) + In.position0;",
      "\tOut.position = ApplyMatrix(vector_source, model_screen_matrix);",
  };
  for (const char* line : kPoint) xk_ShaderText_Put(t, line);
}

// Must run before the position is transformed, since it moves vector_source.
void xk_VertexShader_BillboardBlock(const VertexShaderJob& j, std::string* t) {
  int layer = 0;
  // When the vertex has a normal but none of these key bits is set, the offsets come from a layer
  // whose source number is 4 or more. Otherwise layer 0 is used.
  if (j.normals && !j.KeyHas(XK_KEY_VERTEX_DIFFUSE) && !j.KeyHas(XK_KEY_VERTEX_SPECULAR) && !j.KeyHas(XK_KEY_NORMALS)) {
    layer = -1;
    // The loop does not stop at a match, so the last matching layer wins. Sources 0, 5 and 6 on
    // three layers select layer 2, and its offsets are read from coordinate set 6.
    for (uint32_t i = 0; i < j.key.LayerCount() && i < 8; ++i)
      if ((j.sources.Layer(int(i)) & 7) >= 4) layer = int(i);
  }
  if (layer < 0) return;  // no layer names the corner offsets
  char offset[48];
  Texcoord(j, j.sources.Layer(layer) & 7, offset, sizeof offset);
  xk_ShaderText_Line(t, "\tfloat2 billboard_offset = %s;", offset);
  // The offset is spread along the first two rows of camera_matrix, which keeps the quad in the
  // camera's plane. It is added with w = 0, so the position stays a point.
  xk_ShaderText_Put(t, "\tfloat3 x_displacment = camera_matrix[0].xyz * billboard_offset.x;");
  xk_ShaderText_Put(t, "\tfloat3 y_displacment = camera_matrix[1].xyz * billboard_offset.y;");
  xk_ShaderText_Put(t, "\tvector_source += float4( x_displacment + y_displacment, 0.0f );");
}

// Needs temp_mat_diffuse initialised, and vector_source and unpacked_normal in their final state.
// It collects the lights in total_diffuse and total_specular, then writes Out.col and, with vertex
// specular, Out.spec.
void xk_VertexShader_LightingBlock(const VertexShaderJob& j, std::string* t) {
  const bool specular = j.KeyHas(XK_KEY_VERTEX_SPECULAR);
  if (j.colours && j.State(XK_VRS_COLOUR_FROM_VERTEX)) xk_ShaderText_Put(t, "\ttemp_mat_diffuse.xyzw *= In.colour0.xyzw;");
  if (j.State(XK_VRS_COLOUR_FROM_MATERIAL)) xk_ShaderText_Put(t, "\ttemp_mat_diffuse.xyzw *= material_diffuse.xyzw;");
  // The sum starts with the emissive colour, so that part is not scaled by the material's diffuse
  // colour and remains when no light is on.
  xk_ShaderText_Put(t, "\ttotal_diffuse.xyzw = material_emissive.xyzw;");
  if (specular) {
    xk_ShaderText_Put(t, "\ttemp_mat_specular = material_specular;");
    // Starts at (0, 0, 0, 1). The w component is not a colour but a flag that lights multiply down
    // to 0.
    xk_ShaderText_Put(t, "\ttotal_specular = util_vector1.yyyz;");
  }
  if (j.format & (1u << 22))
    xk_ShaderText_Put(t, "\tvertex_pos_lighting_space.xyz = ApplyTranspose(vector_source, model_camera_matrix);");
  else
    xk_ShaderText_Put(t, "\tvertex_pos_lighting_space.xyz = vector_source.xyz;");
  // Four is the number of light register groups, light0 to light3. The low three bits of a kind
  // select the formula and bit 8 asks for specular, which counts only when the key has it too: 8
  // is kind 0 with specular. A kind without a branch, such as 4, adds no lines.
  for (int i = 0; i < j.vertexLights.count && i < 4; ++i) {
    const uint8_t kind = j.vertexLights.kinds[i] & 7;
    const bool lightSpecular = (j.vertexLights.kinds[i] & 8) && specular;
    // light_pos holds the direction in which the light travels, so the normal is negated: light
    // (0, -1, 0) on normal (0, 1, 0) gives NdotL = 1. For this kind the attenuation register is
    // used as the half vector. lit returns the diffuse term in y and the specular term in z, both
    // 0 for a face turned away.
    if (kind == 0 && lightSpecular) {
      xk_ShaderText_Line(t, "\tNdotL = dot(light%d_pos.xyz, -unpacked_normal.xyz);", i);
      xk_ShaderText_Line(t, "\tNdotH = dot(light%d_attenuation.xyz, -unpacked_normal.xyz);", i);
      xk_ShaderText_Put(t, "\tlighting_coefficients = lit(NdotL, NdotH, temp_mat_specular.w);");
      xk_ShaderText_Line(t, "\ttotal_diffuse += temp_mat_diffuse * light%d_colour * lighting_coefficients.yyyy;", i);
      // step(z, 0.7) is 1 up to 0.7 and 0 above it. A highlight of 0.9 from one light therefore
      // clears the flag in total_specular.w, and no later light can raise it again.
      xk_ShaderText_Put(t, "\tvector_temp.w = step(lighting_coefficients.z, 0.7f);");
      xk_ShaderText_Put(t, "\ttotal_specular.w *= vector_temp.w;");
      xk_ShaderText_Line(t, "\ttotal_specular.xyz += (temp_mat_specular * light%d_colour).xyz * lighting_coefficients.zzz;", i);
    } else if (kind == 0) {
      // Clamped at 0, because a negative product would take light away from the sum.
      xk_ShaderText_Line(t, "\tNdotL = max(dot(light%d_pos.xyz, -unpacked_normal.xyz), util_vector0.x);", i);
      xk_ShaderText_Line(t, "\tMxL = light%d_colour * temp_mat_diffuse;", i);
      xk_ShaderText_Put(t, "\ttotal_diffuse += NdotL * MxL;");
    } else if (kind == 1 && !lightSpecular) {
      xk_ShaderText_Line(t, "\tdir_to_light.xyz = light%d_pos.xyz - vertex_pos_lighting_space.xyz;", i);
      // The squared distance serves twice, for the normalisation in the next line and for the
      // falloff. Both must come before vector_temp is reused for the half vector.
      xk_ShaderText_Put(t, "\tvector_temp.x = dot(dir_to_light.xyz, dir_to_light.xyz);");
      xk_ShaderText_Put(t, "\tdir_to_light.xyz *= rsqrt(vector_temp.x);");
      // The falloff of the pixel programs, 1 - (distance / range)^2: the light's attenuation
      // register holds the half vector that the per-object light gather writes for a point light.
      xk_ShaderText_Line(t, "\tscalar_temp = vector_temp.x * light%d_colour.w * light%d_colour.w;", i, i);
      // The light colour's w acts as one over the range. For a range of 10 it is 0.1: at distance
      // 5 the result is 1 - 25 * 0.01 = 0.75, at 10 it is 0, and saturate keeps it at 0 further
      // out.
      xk_ShaderText_Put(t, "\tvector_temp3.x = saturate(1.0f - scalar_temp);");
      xk_ShaderText_Put(t, "\tvector_temp.xyz = normalize(normalize(model_space_eye_pos.xyz - vertex_pos_lighting_space.xyz) - dir_to_light.xyz);");
      xk_ShaderText_Put(t, "\tNdotL = dot(dir_to_light.xyz, unpacked_normal.xyz);");
      xk_ShaderText_Put(t, "\tNdotH = dot(vector_temp.xyz, unpacked_normal.xyz);");
      // The falloff scales all terms of lit at once, so y and z already include the distance when
      // they are added below.
      xk_ShaderText_Put(t, "\tvector_temp2 = max(lit(NdotL, NdotH, temp_mat_specular.x) * vector_temp3.xxxx, util_vector0.xxxx);");
      xk_ShaderText_Line(t, "\ttotal_diffuse += light%d_colour * temp_mat_diffuse * vector_temp2.yyyy;", i);
      xk_ShaderText_Put(t, "\tvector_temp2.w = vector_temp2.z < 0.7;");
      xk_ShaderText_Put(t, "\ttotal_specular.w *= vector_temp2.w;");
      xk_ShaderText_Line(t, "\ttotal_specular.xyz += (light%d_colour * temp_mat_specular).xyz * vector_temp2.zzz;", i);
    } else if (kind == 3) {
      // This kind ignores the normal and lights a vertex by distance alone.
      xk_ShaderText_Line(t, "\tdir_to_light.xyz = light%d_pos.xyz - vector_source.xyz;", i);
      xk_ShaderText_Put(t, "\tvector_temp.x = dot(dir_to_light.xyz, dir_to_light.xyz);");
      xk_ShaderText_Put(t, "\tvector_temp2.x = rsqrt(vector_temp.x);");
      // With distance d the vector is (1, d, d * d, 1/d), where d comes from d * d times 1/d.
      // After the reciprocal, the dot product is a.x + a.y / d + a.z / (d * d) for the attenuation
      // a. At d = 2, a = (0, 1, 0) gives 0.5 and a = (0, 0, 1) gives 0.25.
      xk_ShaderText_Put(t, "\tattenuation = float4(1.0f, vector_temp.x * vector_temp2.x, vector_temp.x, vector_temp2.x);");
      xk_ShaderText_Put(t, "\tattenuation = 1.0f / attenuation;");
      xk_ShaderText_Line(t, "\tattenuation = dot(attenuation.xyz, light%d_attenuation.xyz);", i);
      xk_ShaderText_Line(t, "\ttotal_diffuse += light%d_colour * temp_mat_diffuse * attenuation;", i);
    }
  }
  xk_ShaderText_Put(t, "\tOut.col.xyz = (global_ambient * temp_mat_diffuse) + total_diffuse;");
  if (j.State(XK_VRS_CLIP_PLANE)) {
    // The plane test is carried by alpha: for the plane (0, 1, 0, 5) a vertex at y = 6 keeps its
    // alpha and one at y = 4 gets 0. The usual alpha lines are left out in this case, as they
    // would overwrite the result.
    xk_ShaderText_Put(t, "\tscalar_temp = step(vsc_clip_plane.w, dot(vector_source.xyz, vsc_clip_plane.xyz));");
    xk_ShaderText_Put(t, "\tOut.col.w = scalar_temp * temp_mat_diffuse.w;");
  } else {
    if (specular) {
      xk_ShaderText_Put(t, "\tif(material_emissive.w < total_specular.w)");
      xk_ShaderText_Put(t, "\t\tscalar_temp=1.0f;");
      xk_ShaderText_Put(t, "\telse");
      xk_ShaderText_Put(t, "\t\tscalar_temp=0.0f;");
      xk_ShaderText_Put(t, "\tOut.col.w = scalar_temp * temp_mat_diffuse.w;");
    }
    AlphaLines(j, t);
  }
  if (specular) {
    xk_ShaderText_Put(t, "\tOut.spec.w = util_vector0.x;");
    xk_ShaderText_Put(t, "\tOut.spec.xyz = total_specular.xyz;");
  }
}

// The colour switches multiply all four components, alpha included. With alphaLines, w is written
// again from the alpha switches alone, so colour and alpha can come from different sources.
void xk_VertexShader_UnlitBlock(const VertexShaderJob& j, bool alphaLines, std::string* t) {
  xk_ShaderText_Put(t, "\tOut.col = 1.0f;");
  if (j.colours && j.State(XK_VRS_COLOUR_FROM_VERTEX)) xk_ShaderText_Put(t, "\tOut.col *= In.colour0;");
  if (j.State(XK_VRS_COLOUR_FROM_MATERIAL)) xk_ShaderText_Put(t, "\tOut.col *= material_diffuse;");
  if (alphaLines) AlphaLines(j, t);
}

void xk_VertexShader_TexcoordBlock(const VertexShaderJob& j, int layer, std::string* t) {
  const uint8_t b = j.sources.Layer(layer);
  // The low three bits name the source and the higher bits select how it is animated. The branches
  // go by priority: a generated source comes first, then the frame animations, and the matrix,
  // scroll and colour1 bits count only after those.
  const int s = b & 7;
  char info[32], uv[48];
  std::snprintf(info, sizeof info, "material_animation_info_%d", layer);
  Texcoord(j, s, uv, sizeof uv);
  auto set = [&](int slot, const char* value) { xk_ShaderText_Line(t, "\tSet2DTexcoordValue( %d, Out, %s );", slot, value); };
  // Reflects the camera space position about the normal and maps the result from -1..1 to 0..1, so
  // a component of 0 lands at 0.5. Without a normal in the format, source 4 falls through and is
  // treated as coordinate set 4.
  if (s == 4 && j.normals) {
    xk_ShaderText_Put(t, "\tposition_camera_space = normalize(ApplyTranspose(vector_source, model_camera_matrix));");
    xk_ShaderText_Put(t, "\tnormal_camera_space = normalize(ApplyTranspose(unpacked_normal.xyz, (float3x3)model_camera_matrix));");
    xk_ShaderText_Put(t, "\tvector_temp.xyz = (2.0f * dot(position_camera_space, normal_camera_space) * normal_camera_space) - position_camera_space;");
    set(layer, "(vector_temp.xy * util_vector0.yy) + util_vector0.yy");
  } else if (s == 5) {
    xk_ShaderText_Put(t, "\tposition_camera_space = normalize(ApplyTranspose(vector_source, model_camera_matrix));");
    set(layer, "(position_camera_space.xy * util_vector0.yy) + util_vector0.yy");
  } else if (s == 7 && j.normals) {
    // The normal is measured along the camera's first two rows. The negative factor flips the
    // result: a component of 1 gives 0 and -1 gives 1.
    xk_ShaderText_Put(t, "\tvector_temp.x = dot(unpacked_normal.xyz, camera_matrix[0].xyz);");
    xk_ShaderText_Put(t, "\tvector_temp.y = dot(unpacked_normal.xyz, camera_matrix[1].xyz);");
    set(layer, "(vector_temp.xy * -util_vector0.yy) + util_vector0.yy");
  } else if (s == 6 && j.normals) {
    // The projection registers of layer i are the animation registers 2i and 2i + 1; layers 2
    // and 3 name registers that do not exist, and their program does not compile.
    xk_ShaderText_Line(t, "\tvector_temp.x = dot(unpacked_normal.xyz, material_animation_info_%d.xyz);", 2 * layer);
    xk_ShaderText_Line(t, "\tvector_temp.y = dot(unpacked_normal.xyz, material_animation_info_%d.xyz);", 2 * layer + 1);
    // The position uses all four components, so the register's w acts as a translation. The normal
    // above uses only xyz.
    xk_ShaderText_Line(t, "\tvector_temp.z = dot(vector_source, material_animation_info_%d);", 2 * layer);
    xk_ShaderText_Line(t, "\tvector_temp.w = dot(vector_source, material_animation_info_%d);", 2 * layer + 1);
    set(layer, "vector_temp.xy * vector_temp.zw");
  } else if ((b & 0x10) && (b & 0x20)) {
    // The frame number comes from the vertex, in colour1.w scaled back from 0..1 to a byte. With
    // info.xy = (0.25, 0.25), frame 6 gives 1.5: the fraction 0.5 is the column offset and (1.5 -
    // 0.5) * 0.25 = 0.25 the row offset, which is column 2 of row 1. The corner in colour1.xy is
    // then shrunk to one cell.
    xk_ShaderText_Put(t, "\tvector_temp.x = In.colour1.w * util_vector2.x;");
    xk_ShaderText_Line(t, "\tvector_temp.zw = vector_temp.xx * %s.xy;", info);
    xk_ShaderText_Put(t, "\tvector_temp.x = frac(vector_temp.z);");
    xk_ShaderText_Line(t, "\tvector_temp.y = (vector_temp.w - vector_temp.x) * %s.y;", info);
    char value[96];
    std::snprintf(value, sizeof value, "(In.colour1.xy * %s.xy) + vector_temp.xy", info);
    set(layer, value);
  } else if (b & 0x10) {
    // Here the frame is the same for the whole draw, and info.z already holds the frame times the
    // cell width. With z = 1.5 and xy = (0.25, 0.25) the cell starts at (0.5, 0.25), and the
    // coordinate (1, 1) ends at (0.75, 0.5).
    xk_ShaderText_Line(t, "\tvector_temp.x = frac(%s.z);", info);
    xk_ShaderText_Line(t, "\tvector_temp.y = (%s.z - vector_temp.x) * %s.y;", info, info);
    char value[128];
    std::snprintf(value, sizeof value, "(%s * %s.xy) + vector_temp.xy", uv, info);
    set(layer, value);
  } else if (uint32_t(s) < j.formatSets || (b & 0x80)) {
    char value[192];
    if (b & 0x08) {
      if (j.packedTexcoords)
        xk_ShaderText_Line(t, "\tunpacked_texcoords = In.texcoord%d * float4(util_vector2.zz, 1.0f, 1.0f);", s);
      else
        xk_ShaderText_Line(t, "\tunpacked_texcoords = In.texcoord%d;", s);
      // The third factor is the coordinate's w, which is 1 when the vertex stores only two
      // components, so the matrix's third column moves the texture. Packed input is scaled in xy
      // only to leave that w alone.
      std::snprintf(value, sizeof value,
                    "float2(dot(unpacked_texcoords.xyw, material_matrix_%d_x.xyz), dot(unpacked_texcoords.xyw, material_matrix_%d_y.xyz))",
                    layer, layer);
      set(layer, value);
    } else if (b & 0x40) {
      // frac drops the whole turns of a scroll, so an offset of 12.25 adds only 0.25 and the
      // coordinates stay small.
      std::snprintf(value, sizeof value, "%s + frac(%s.xy)", uv, info);
      set(layer, value);
    } else if (b & 0x80) {
      set(s, "In.colour1.xy");
    } else {
      set(layer, uv);
    }
  }
}

void xk_VertexShader_FogBlock(const VertexShaderJob& j, std::string* t) {
  if (!j.fog && !j.alphaFog) return;
  // The fog depends on the distance from the camera, not on depth along the view, so turning the
  // camera does not change it. camera_space_vert_pos must be set before.
  xk_ShaderText_Put(t, "\tfloat fog_distance = length(camera_space_vert_pos.xyz);");
  if (j.fog) {
    // fog_values.y is the distance where the factor reaches 0 and x the slope. With (0.01, 100), a
    // vertex at 25 gets 0.75 and one at 150 gets -0.5, as nothing is clamped here.
    xk_ShaderText_Put(t, "\tfloat fog_factor = (fog_values.y - fog_distance) * fog_values.x;");
    xk_ShaderText_Line(t, "\t%s = fog_factor;", j.layers == 1 ? "Out.texcoords.z" : j.alphaFog ? "Out.FogValues.x" : "Out.Fog");
  }
  if (j.alphaFog) {
    xk_ShaderText_Put(t, "\tfloat alpha_fog_factor = (fog_values.w - fog_distance) * fog_values.z;");
    // The member must match the output struct. A single layer has room behind its coordinate, in w
    // if fog has taken z. With other layer counts the two fogs share FogValues, and a fog on its
    // own has its own member.
    const char* member = j.layers == 1 ? (j.fog ? "Out.texcoords.w" : "Out.texcoords.z") : (j.fog ? "Out.FogValues.y" : "Out.AlphaFog");
    xk_ShaderText_Line(t, "\t%s = alpha_fog_factor;", member);
  }
}

}  // namespace XK
