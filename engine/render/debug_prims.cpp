// The marker meshes.
#include "engine/render/debug_prims.h"

#include <array>
#include <cmath>

#include "engine/foundation/random/random.h"
#include "engine/images/image.h"
#include "engine/render/debug_texture.h"
#include "engine/scene/light.h"

namespace XK {
namespace {

constexpr float kDegreesToRadians = 0.01745329252f;

std::array<MarkerMesh, XK_MARKER_MESH_COUNT> g_meshes;
::xkImage* g_texture = nullptr;
// Not cleared by xk_DebugPrims_Release, so after a release xk_DebugPrims_Init does nothing and
// only a direct xk_DebugPrims_Create builds the meshes again.
bool g_created = false;
constexpr int32_t kMarkerGradient[5] = {4, int32_t(0xFF000000), int32_t(0xFFC0C0C0), int32_t(0xFFC0C0C0),
                                        int32_t(0xFF000000)};

// Null for a slot out of range; the builders then return without a change and xk_DebugPrims_Mesh
// gives an empty mesh.
MarkerMesh* Slot(int slot) { return slot >= 0 && slot < XK_MARKER_MESH_COUNT ? &g_meshes[size_t(slot)] : nullptr; }

// The angle runs from +y towards +x: 0 degrees is (0, radius), 90 is (radius, 0).
MarkerVertex OnCircle(float degrees, float radius, float u, float v) {
  const float a = degrees * kDegreesToRadians;
  return {std::sin(a) * radius, std::cos(a) * radius, 0, 0, u, v};
}

} // namespace

void xk_DebugPrims_Init() {
  if (g_created) return;
  g_created = true;
  xk_DebugPrims_Release();
  xk_DebugPrims_Create();
}

void xk_DebugPrims_Create() {
  if (!g_texture) g_texture = xk_DebugTexture_Create(kMarkerGradient);
  xk_DebugPrims_BuildRing(0, 16, 16, 18);
  xk_DebugPrims_BuildRing(1, 20, 32, 40);
  xk_DebugPrims_BuildRing(2, 24, 48, 60);
  const int discs[5] = {48, 12, 24, 36, 60};
  for (int i = 0; i < 5; ++i) xk_DebugPrims_BuildCircle(3 + i, discs[i], float(discs[i]));
}

void xk_DebugPrims_Release() {
  for (MarkerMesh& mesh : g_meshes) mesh = MarkerMesh{};
  if (g_texture) xk_Image_Release(g_texture);
  g_texture = nullptr;
}

::xkImage* xk_DebugPrims_Texture() { return g_texture; }

const MarkerMesh& xk_DebugPrims_Mesh(int slot) {
  static const MarkerMesh empty;
  const MarkerMesh* mesh = Slot(slot);
  return mesh ? *mesh : empty;
}

void xk_DebugPrims_BuildCircle(int slot, int segments, float radius) {
  MarkerMesh* mesh = Slot(slot);
  if (!mesh || segments < 1) return;
  *mesh = MarkerMesh{};
  mesh->vertices.push_back({0, 0, 0, 0, 0.5f, 0.5f});
  // The rim runs from 360 degrees down to 0, so its last point lies on the first but has its own
  // u. Four segments give five points with u from 0.2 to 1.
  for (int k = 1; k <= segments + 1; ++k)
    mesh->vertices.push_back(OnCircle(360.0f - float(k - 1) * 360.0f / float(segments), radius,
                                      float(k) / float(segments + 1), 0));
  // The highest index is segments + 1, which must fit 16 bits.
  for (int i = 0; i < segments; ++i) mesh->indices.insert(mesh->indices.end(), {0, uint16_t(i + 2), uint16_t(i + 1)});
}

void xk_DebugPrims_BuildRing(int slot, int segments, float inner, float outer) {
  MarkerMesh* mesh = Slot(slot);
  if (!mesh || segments < 1) return;
  *mesh = MarkerMesh{};
  for (int k = 0; k <= segments; ++k) {
    // u goes to and fro between 0 and 1; an even segment count makes the last pair match the
    // first.
    const float a = 360.0f - float(k) * 360.0f / float(segments), u = float(k % 2);
    mesh->vertices.push_back(OnCircle(a, outer, u, 0));
    mesh->vertices.push_back(OnCircle(a, inner, u, 1));
  }
  // n is the outer vertex of a pair and n + 1 the inner: the first segment is 0, 1, 2 and 2, 1, 3.
  for (int i = 0; i < 2 * segments; i += 2) {
    const auto n = uint16_t(i);
    mesh->indices.insert(mesh->indices.end(), {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1),
                                               uint16_t(n + 3)});
  }
}

void xk_Light_RandomiseKeys(FlareRecord* record) {
  xk_DebugPrims_Init();
  xk_Random_SetSeed(record->words[3]);
  record->value = 0.0f;
  // Five draws a key in a fixed order; changing the order changes the keys a seed gives.
  for (FlareKey& key : record->keys) {
    const int r1 = xk_Random_Next(), r2 = xk_Random_Next(), r3 = xk_Random_Next();
    // Two random bits become 0, 32, 64 or 96 in each channel: 1, 2, 3 give 0xFF204060.
    key.colour = 0xFF000000u | uint32_t(r1 & 3) << 21 | uint32_t(r2 & 3) << 13 | uint32_t(r3 & 3) << 5;
    // Scales a draw below 32768 to a mesh slot from 0 to 7: 20000 gives 4.
    key.marker = xk_Random_Next() * 8 / 32768;
    key.size = xk_Random_Float(0.5f, 2.0f);
  }
}

} // namespace XK
