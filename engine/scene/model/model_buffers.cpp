/*
 * Packs a geometry's separate vertex streams into interleaved device vertices and keeps the
 * buffers, their byte count and the meshes' draw records in step. xk_ModelGeometry_SetVertices
 * comes first: it settles the format word, then sizes and fills the streams.
 * xk_Model_UploadGeometry then makes the vertex buffer and the index buffers. Stream counts,
 * stride and byte layout all follow from the format word, so after changing it
 * xk_ModelGeometry_ComputeVertexFormat has to run again before an upload.
 */
#include "engine/scene/model/model_buffers.h"

#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/materials/material.h"
#include "engine/maths/vector.h"
#include "engine/render/render_device.h"
#include "engine/render/vertex_format.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_format.h"
#include "engine/scene/model/skeleton.h"

namespace XK {

// Maps -1..1 to 0..254 with truncation: 1 gives 254, 0 gives 127 and -1 gives 0. Components should
// not exceed unit length, because the mask wraps large values instead of clamping them.
uint32_t xk_PackNormalBytes(const xkV3& n) {
  auto byte = [](float c) { return uint32_t(int(127.0f + 127.0f * c)) & 0xFF; };
  return byte(n.x) << 16 | byte(n.y) << 8 | byte(n.z);
}

// Signed two's complement fields, x lowest. An x of 1 gives 1023 (0x3FF), and -1 gives -1023,
// which the mask turns into 0x401; a z of 1 gives 511.
uint32_t xk_PackNormal11_11_10(const xkV3& n) {
  const uint32_t x = uint32_t(int(n.x * 1023.5f)) & 0x7FF;
  const uint32_t y = uint32_t(int(n.y * 1023.5f)) & 0x7FF;
  const uint32_t z = uint32_t(int(n.z * 511.5f)) & 0x3FF;
  return x | y << 11 | z << 22;
}

// Fixed point covering about -16 to 16: 1.0 becomes 2047 and 16.0 becomes 32767, the largest
// int16_t.
int16_t xk_PackTexCoord16(float value) { return int16_t(int(value * 2047.9375f)); }

void xk_ModelGeometry_ComputeVertexFormat(ModelGeometry* geometry) {
  for (const ModelMesh& mesh : geometry->meshes) {
    if (mesh.material && mesh.material->attachment && (mesh.material->attachment[3] & 0x10)) {
      // One such material gives the whole geometry three normals per vertex, because all meshes
      // share one buffer and one layout.
      geometry->vertexFormat |= 0x180;
    }
  }
  geometry->vertexSize = int(xk_VertexFormat_GetVertexSize(geometry->vertexFormat));
  for (ModelMesh& mesh : geometry->meshes) {
    mesh.draw.format = geometry->vertexFormat;
    mesh.draw.stride = uint32_t(geometry->vertexSize);
    mesh.draw.declaration = 0;
  }
}

namespace {

template <typename T>
void Put(uint8_t*& at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
  at += sizeof(T);
}

// Blend data: bytes from the index and weight streams, 255 or unchanged where the layout says.
void WriteBlend(uint8_t*& at, const ModelGeometry* g, int i, int pairs) {
  // -1 marks an absent stream; the copy loop below leaves such bytes of the vertex untouched.
  auto idx = [&](int s) -> int { return g->boneIndices[s].empty() ? -1 : g->boneIndices[s][size_t(i)]; };
  auto wgt = [&](int s) -> int { return g->boneWeights[s].empty() ? -1 : g->boneWeights[s][size_t(i)]; };
  int bytes[8];
  int n = 0;
  switch (pairs) {
  case 1: n = 4, bytes[0] = idx(0), bytes[1] = bytes[2] = bytes[3] = 255; break;
  case 2: n = 4, bytes[0] = wgt(0), bytes[1] = wgt(1), bytes[2] = idx(0), bytes[3] = idx(1); break;
  // Three pairs take eight bytes like four do; the fourth weight and index are skipped, not
  // zeroed.
  case 3:
    n = 8, bytes[0] = wgt(0), bytes[1] = wgt(1), bytes[2] = wgt(2), bytes[3] = -1;
    bytes[4] = idx(0), bytes[5] = idx(1), bytes[6] = idx(2), bytes[7] = -1;
    break;
  case 4:
    n = 8;
    for (int s = 0; s < 4; ++s) {
      bytes[s] = wgt(s);
      bytes[4 + s] = idx(s);
    }
    break;
  default: return;
  }
  for (int k = 0; k < n; ++k) {
    if (bytes[k] >= 0) {
      at[k] = uint8_t(bytes[k]);
    }
  }
  at += n;
}

} // namespace

// An absent stream still advances the cursor, so later elements keep their offsets and the total
// matches vertexSize. One position, one unpacked normal, one colour and one float texture set take
// 12 + 12 + 4 + 8 = 36 bytes.
void xk_ModelGeometry_WriteVertex(uint8_t* at, const ModelGeometry* g, int i) {
  const uint32_t f = g->vertexFormat;
  const VertexFormatCounts c = xk_VertexFormat_Counts(f);
  const size_t v = size_t(i);
  for (int s = 0; s < c.positions; ++s) {
    if (!g->positions[s].empty()) {
      std::memcpy(at, &g->positions[s][v], 12);
    }
    at += 12;
  }
  WriteBlend(at, g, i, c.bonePairs);
  const uint32_t packing = f >> 9 & 3;
  for (int s = 0; s < c.normals; ++s) {
    const bool has = !g->normals[s].empty();
    if (packing == 0) {
      if (has) {
        std::memcpy(at, &g->normals[s][v], 12);
      }
      at += 12;
    } else {
      if (has) {
        const uint32_t word = packing == 1 ? xk_PackNormalBytes(g->normals[s][v]) : xk_PackNormal11_11_10(g->normals[s][v]);
        std::memcpy(at, &word, 4);
      }
      at += 4;
    }
  }
  for (int s = 0; s < c.colours; ++s) {
    if (!g->colours[s].empty()) {
      std::memcpy(at, &g->colours[s][v], 4);
    }
    at += 4;
  }
  const bool shortCoords = f & 0x20000;
  for (int s = 0; s < c.texSets; ++s) {
    const bool has = s < 3 && !g->texCoords[s].empty();
    if (shortCoords) {
      if (has) {
        const int16_t uv[2] = {xk_PackTexCoord16(g->texCoords[s][v].x), xk_PackTexCoord16(g->texCoords[s][v].y)};
        std::memcpy(at, uv, 4);
      }
      at += 4;
    } else {
      if (has) {
        std::memcpy(at, &g->texCoords[s][v], 8);
      }
      at += 8;
    }
  }
}

// Keeps a buffer that is already large enough, so vertexBufferBytes may exceed what the current
// vertices need. With no buffer yet, a size of zero returns the error.
int xk_ModelGeometry_CreateVertexBuffer(ModelGeometry* g) {
  RenderLockScope lock;
  const uint32_t bytes = uint32_t(g->vertexSize) * uint32_t(g->vertexCount);
  if (g->vertexBuffer.id && g->vertexBufferBytes >= bytes) {
    return 0;
  }
  IGpuDevice* device = xk_Render_Device();
  if (g->vertexBuffer.id) {
    if (device) {
      device->ReleaseBuffer(g->vertexBuffer);
    }
    g->byteAccount -= g->vertexBufferBytes;
    g->vertexBuffer = {};
    g->vertexBufferBytes = 0;
    // The meshes hold copies of the handle, which must not outlive the release.
    for (ModelMesh& mesh : g->meshes) mesh.draw.vertices = {};
  }
  if (!device || bytes == 0 || device->CreateVertexBuffer(bytes, kGpuUsageWriteOnly, &g->vertexBuffer) != kGpuOk) {
    g->vertexBuffer = {};
    return ERR_OUT_OF_MEMORY;
  }
  g->vertexBufferBytes = bytes;
  g->byteAccount += bytes;
  for (ModelMesh& mesh : g->meshes) mesh.draw.vertices = g->vertexBuffer;
  return 0;
}

int xk_ModelGeometry_FillVertexBuffer(ModelGeometry* g) {
  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  void* data = nullptr;
  if (!device || !g->vertexBuffer.id ||
      device->LockBuffer(g->vertexBuffer, 0, g->vertexBufferBytes, 0, &data) != kGpuOk || !data) {
    return XK_MODEL_LOCK_FAILED;
  }
  auto* at = static_cast<uint8_t*>(data);
  for (int i = 0; i < g->vertexCount; ++i) {
    xk_ModelGeometry_WriteVertex(at + size_t(i) * size_t(g->vertexSize), g, i);
  }
  device->UnlockBuffer(g->vertexBuffer);
  return 0;
}

namespace {

// The caller passes the size MakeIndexBuffer added to byteAccount for this buffer. The account
// drops even when the device is gone.
void ReleaseIndexBuffer(IGpuDevice* device, ModelGeometry* g, GpuBuffer* buffer, uint32_t bytes) {
  if (buffer->id) {
    if (device) {
      device->ReleaseBuffer(*buffer);
    }
    g->byteAccount -= bytes;
  }
  *buffer = {};
}

GpuBuffer MakeIndexBuffer(IGpuDevice* device, ModelGeometry* g, const std::vector<uint16_t>& indices, uint32_t count) {
  GpuBuffer buffer;
  const uint32_t bytes = count * 2;
  if (count == 0 || device->CreateIndexBuffer(bytes, kGpuUsageWriteOnly, GpuFormat::Index16, &buffer) != kGpuOk) {
    return {};
  }
  g->byteAccount += bytes;
  void* data = nullptr;
  if (device->LockBuffer(buffer, 0, bytes, 0, &data) == kGpuOk && data) {
    // Indices missing from the list become 0: with 6 present and a count of 24, 12 bytes are
    // copied and 36 zeroed.
    const size_t have = std::min<size_t>(indices.size(), count);
    std::memcpy(data, indices.data(), have * 2);
    std::memset(static_cast<uint8_t*>(data) + have * 2, 0, (count - have) * 2);
    device->UnlockBuffer(buffer);
  }
  return buffer;
}

uint32_t ListBufferCount(const ModelMesh& mesh) { return uint32_t(mesh.listCount) * (mesh.listFourFold ? 4u : 1u); }

// The record also remembers the index counts of the last upload, from which the release code works
// out buffer sizes. listIndexCount leaves out the four-fold factor.
void UpdateDrawRecord(ModelMesh& mesh, const ModelGeometry* g) {
  xkMesh& d = mesh.draw;
  d.stripIndexCount = uint32_t(mesh.stripCount);
  d.stripVertexCount = uint32_t(mesh.stripSpan);
  d.stripFirstVertex = uint32_t(mesh.stripBase);
  d.stripIndices = mesh.stripBuffer;
  d.listIndexCount = uint32_t(mesh.listCount);
  d.listVertexCount = uint32_t(mesh.listSpan);
  d.listFirstVertex = uint32_t(mesh.listBase);
  d.listFirstIndex = 0;
  d.listIndices = mesh.listBuffer;
  d.vertices = g->vertexBuffer;
  d.format = g->vertexFormat;
  d.stride = uint32_t(g->vertexSize);
}

} // namespace

// The vertex steps take the render lock again while it is held here, so it must be re-entrant. If
// one fails, the index buffers stay as they were. Success means a device exists, which
// MakeIndexBuffer relies on.
int xk_Model_UploadGeometry(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g) {
    return ERR_MODEL_NO_GEOMETRY;
  }
  RenderLockScope lock;
  int result = xk_ModelGeometry_CreateVertexBuffer(g);
  if (result == 0) {
    result = xk_ModelGeometry_FillVertexBuffer(g);
  }
  if (result != 0) {
    return result;
  }
  IGpuDevice* device = xk_Render_Device();
  for (ModelMesh& mesh : g->meshes) {
    // Old sizes come from the draw record, because stripCount and listCount may already describe
    // new data.
    ReleaseIndexBuffer(device, g, &mesh.stripBuffer, mesh.draw.stripIndexCount * 2);
    ReleaseIndexBuffer(device, g, &mesh.listBuffer, uint32_t(mesh.draw.listIndexCount) * (mesh.listFourFold ? 8u : 2u));
    mesh.stripBuffer = MakeIndexBuffer(device, g, mesh.strip, uint32_t(mesh.stripCount));
    mesh.listBuffer = MakeIndexBuffer(device, g, mesh.list, ListBufferCount(mesh));
    UpdateDrawRecord(mesh, g);
  }
  return 0;
}

void xk_ModelGeometry_ReleaseDevice(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g) {
    return;
  }
  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  if (device) {
    // Unbinds first, so the device does not keep a released buffer as its current stream or
    // indices.
    device->SetStreamSource(0, {}, 0, 0);
    device->SetIndices({});
  }
  for (ModelMesh& mesh : g->meshes) {
    ReleaseIndexBuffer(device, g, &mesh.stripBuffer, mesh.draw.stripIndexCount * 2);
    ReleaseIndexBuffer(device, g, &mesh.listBuffer, uint32_t(mesh.draw.listIndexCount) * (mesh.listFourFold ? 8u : 2u));
    mesh.draw = {};
  }
  if (g->vertexBuffer.id) {
    if (device) {
      device->ReleaseBuffer(g->vertexBuffer);
    }
    g->byteAccount -= g->vertexBufferBytes;
  }
  g->vertexBuffer = {};
  g->vertexBufferBytes = 0;
}

// Device buffers go first, as that step finds the geometry through model->geometry. Each mesh then
// gives back the material reference that xk_ModelMesh_FinishList took.
void xk_Model_FreeGeometry(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g) {
    return;
  }
  xk_ModelGeometry_ReleaseDevice(model);
  for (ModelMesh& mesh : g->meshes) {
    ReferenceCount::Release(mesh.material);
    mesh.material = nullptr;
  }
  xk_ModelSkeleton_Free(g->skeleton);
  delete g;
  model->geometry = nullptr;
}

// Meshes with their materials, and the faces, must be in place before this call: the materials
// influence the format, and without faces no tangents are computed.
void xk_ModelGeometry_SetVertices(int vertexCount, ModelGeometry* g, const ModelVertex* records) {
  g->vertexCount = vertexCount;
  g->vertexFormat = xk_Model_GetMeshFlags(g);
  xk_ModelGeometry_ComputeVertexFormat(g);
  VertexFormatCounts c = xk_VertexFormat_Counts(g->vertexFormat);
  Model* model = g->model;
  // The flag stays on the model, so later calls keep three normals even if the materials stop
  // asking for them.
  if ((model && (model->flags & XK_MODEL_NEEDS_TANGENTS)) || c.normals == 3) {
    if (model) {
      model->flags |= XK_MODEL_NEEDS_TANGENTS;
    }
    c.normals = 3;
    g->vertexFormat = (g->vertexFormat & ~0x180u) | 0x180u;
    xk_ModelGeometry_ComputeVertexFormat(g);
  }
  xk_Model_ResizeVertexStreams(g, c.positions, c.bonePairs, c.normals, c.colours, c.texSets);
  if (records) {
    for (int i = 0; i < vertexCount; ++i) {
      const size_t v = size_t(i);
      const ModelVertex& r = records[i];
      if (!g->positions[0].empty()) g->positions[0][v] = r.position;
      if (!g->normals[0].empty()) g->normals[0][v] = r.normal;
      if (!g->colours[0].empty()) g->colours[0][v] = r.colour;
      if (!g->texCoords[0].empty()) g->texCoords[0][v] = {r.uv0[0], r.uv0[1]};
      if (!g->texCoords[1].empty()) g->texCoords[1][v] = {r.uv1[0], r.uv1[1]};
    }
  }
  if (c.normals == 3) {
    xk_ModelGeometry_ComputeTangents(g);
  }
}

void xk_ModelGeometry_ComputeTangents(ModelGeometry* g) {
  if (xk_VertexFormat_Counts(g->vertexFormat).normals != 3 || g->faces.empty() || g->normals[1].empty() ||
      g->normals[2].empty() || g->positions[0].empty() || g->texCoords[0].empty()) {
    return;
  }
  const size_t n = size_t(g->vertexCount);
  std::vector<xkV3> tan(n, xkV3{}), bin(n, xkV3{});
  std::fill(g->normals[1].begin(), g->normals[1].end(), xkV3{});
  std::fill(g->normals[2].begin(), g->normals[2].end(), xkV3{});
  for (size_t f = g->faces.size(); f-- > 0;) {
    const ModelFace& face = g->faces[f];
    const uint32_t a = face.index[0], b = face.index[1], l = face.index[2];
    if (a >= n || b >= n || l >= n) {
      continue;
    }
    const auto& P = g->positions[0];
    const auto& T = g->texCoords[0];
    xkV3 e1, e2;
    xk_V3_SubtractInto(&e1, P[b], P[a]);
    xk_V3_SubtractInto(&e2, P[l], P[a]);
    const float du1 = T[b].x - T[a].x, dv1 = T[b].y - T[a].y;
    const float du2 = T[l].x - T[a].x, dv2 = T[l].y - T[a].y;
    // k is the determinant of the texture-space edges. Positions (0,0,0), (2,0,0), (0,2,0) with
    // coordinates (0,0), (1,0), (0,1) give k = 1, t = (2,0,0) and s = (0,2,0). When k is 0 the
    // mapping has no area and the face adds nothing.
    const float k = dv2 * du1 - dv1 * du2;
    const float r = k == 0.0f ? 0.0f : 1.0f / k;
    xkV3 t, s;
    xk_V3_ScaleInto(&t, e1, dv2);
    xk_V3_AddScaled(&t, e2, -dv1);
    xk_V3_Scale(&t, r);
    xk_V3_ScaleInto(&s, e2, du1);
    xk_V3_AddScaled(&s, e1, -du2);
    xk_V3_Scale(&s, r);
    for (uint32_t v : {a, b, l}) {
      xk_V3_Add(&tan[v], t);
      xk_V3_Add(&bin[v], s);
    }
  }
  for (size_t v = 0; v < n; ++v) {
    const xkV3& normal = g->normals[0][v];
    xkV3 t = tan[v];
    // Removes the part of the tangent along the normal, which assumes a unit normal. The bitangent
    // is normalised but not made perpendicular.
    xk_V3_AddScaled(&t, normal, -xk_V3_Dot(normal, tan[v]));
    xkV3 b = bin[v];
    if (xk_V3_LengthSquared(t) > 1.1920929e-7f) {
      xk_V3_Normalise(&t);
    }
    if (xk_V3_LengthSquared(b) > 1.1920929e-7f) {
      xk_V3_Normalise(&b);
    }
    g->normals[1][v] = t;
    g->normals[2][v] = b;
  }
}

// The vertices mark is cleared on every call, but only the faces mark leads to an upload. After a
// failure that mark stays, so the next call tries again.
int xk_ModelGeometry_RefreshVertexBuffer(ModelGeometry* g) {
  g->changeMarks &= ~XK_MODEL_VERTICES_CHANGED;
  if (!(g->changeMarks & XK_MODEL_FACES_CHANGED)) {
    return 0;
  }
  int result = xk_ModelGeometry_CreateVertexBuffer(g);
  if (result == 0) {
    result = xk_ModelGeometry_FillVertexBuffer(g);
  }
  if (result == 0) {
    g->changeMarks &= ~XK_MODEL_FACES_CHANGED;
  }
  return result;
}

} // namespace XK
