#pragma once
// Flat marker meshes the lights and effects draw: three rings and five discs in the x-y plane,
// with their 64 x 64 gradient texture, built once on first use and kept until shut-down; and
// the random keys of a flare light.
//
// Main thread.
#include <cstdint>
#include <vector>

struct xkImage;

namespace XK {

struct FlareRecord;

// x, y, z, a float the builders leave as 0, u, v (24 bytes).
struct MarkerVertex {
  float x, y, z, unused, u, v;
};
struct MarkerMesh {
  std::vector<MarkerVertex> vertices;
  std::vector<uint16_t> indices;
};
inline constexpr int XK_MARKER_MESH_COUNT = 8;

// Builds the eight meshes and the texture once per run.
void xk_DebugPrims_Init();
void xk_DebugPrims_Create();
// Frees the meshes and the texture (shut-down, before the display goes).
void xk_DebugPrims_Release();
const MarkerMesh& xk_DebugPrims_Mesh(int slot);
// The marker texture (black - light grey - light grey - black down its rows), or null.
::xkImage* xk_DebugPrims_Texture();
// A disc of segments + 2 vertices (the centre, then the rim with its first point repeated).
void xk_DebugPrims_BuildCircle(int slot, int segments, float radius);
// A ring of 2 x segments + 2 vertices in outer-inner pairs.
void xk_DebugPrims_BuildRing(int slot, int segments, float inner, float outer);

// Fills the record's float (0) and ten keys from the engine's random generator seeded with the
// record's fourth word (0 seeds as 1); the generator is left where the draws end. Makes sure
// the markers exist.
void xk_Light_RandomiseKeys(FlareRecord* record);

} // namespace XK
