#pragma once
// Flat marker meshes the lights and effects draw: three rings and five discs in the x-y plane,
// built once on first use and kept until shut-down.
//
// Main thread.
#include <cstdint>
#include <vector>

namespace XK {

// x, y, z, a float the builders leave as 0, u, v (24 bytes).
struct MarkerVertex {
  float x, y, z, unused, u, v;
};
struct MarkerMesh {
  std::vector<MarkerVertex> vertices;
  std::vector<uint16_t> indices;
};
inline constexpr int XK_MARKER_MESH_COUNT = 8;

// Builds the eight meshes once per run.
void xk_DebugPrims_Init();
void xk_DebugPrims_Create();
void xk_DebugPrims_Release();
const MarkerMesh& xk_DebugPrims_Mesh(int slot);
// A disc of segments + 2 vertices (the centre, then the rim with its first point repeated).
void xk_DebugPrims_BuildCircle(int slot, int segments, float radius);
// A ring of 2 x segments + 2 vertices in outer-inner pairs.
void xk_DebugPrims_BuildRing(int slot, int segments, float inner, float outer);

} // namespace XK
