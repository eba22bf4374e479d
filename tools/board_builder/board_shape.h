#pragma once
// The shapes of a 3D board, taken from its map source's country grid.
//
// Each country's outline comes from a smooth membership field: the country's cells, seen through
// the warp of board_warp.h, blurred by a Gaussian of up to a third of a cell, so corners round off
// and the outline wanders like a coastline instead of following the grid. The fields of all countries add up to at most one at any point, so the parts
// where one field is above one half never overlap: every tile is cut where its own field passes
// a level a little above one half, which leaves a narrow groove between neighbours and keeps each
// cell's centre (where the warp shows it) inside its own tile. The cut is exact on a fine lattice
// (three samples a cell, each square split into two triangles on which the field is linear), and
// corner points on a lattice edge are shared by both triangles that meet there, so every surface
// is closed. Where the surface is flat well inside the cut (a tile's top, the land under the tiles), runs of squares are drawn
// as one fan round every lattice point of their outline instead: the same surface, closed and
// without T-junctions, with faces by the outline rather than by the area, which is what the
// software rasteriser pays for in every frame and every wrap copy.
//
// Space: x grows to the east (grid columns), z to the north (grid row 0 is the northern edge),
// y is up; the grid is centred on the origin. Pure functions; any thread.

#include "engine/maths/types.h"
#include "tools/map_builder/map_source.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BoardBuilder {

using XK::xkV3;

inline xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline xkV3 Cross(const xkV3& a, const xkV3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const xkV3& a, const xkV3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where the grid lies: `cell` world units a cell, centred on the origin.
struct Layout {
  int columns = 0;
  int rows = 0;
  float cell = 0;
  bool wraps = false; // the map wraps round east to west: fields are periodic in x
  float blur = 1.0f / 3.0f; // the fields' Gaussian, in cells
  float X(float column) const { return (column - 0.5f * float(columns)) * cell; }
  float Z(float row) const { return (0.5f * float(rows) - row) * cell; }
  float Width() const { return float(columns) * cell; }
  float Depth() const { return float(rows) * cell; }
};

// Fits the grid into about 12 x 6.5 world units, the view of the board camera at rest. The blur is
// a third of a cell, but at most 0.12 units, so that the large cells of a small map keep their
// shapes (and thin rims) rather than turning into pills.
Layout MakeLayout(const MapSource::Map& map);

// The cell character at (row, column), '.' outside the grid; columns wrap when the layout does.
char CellAt(const MapSource::Map& map, const Layout& layout, int row, int column);

// The smooth membership of grid point (column u, row v), in cell units, to the cells that `in`
// picks: 1 deep inside, 0 far away, one half on a straight edge between picked and other cells.
using CellTest = std::function<bool(char)>;
float Membership(const MapSource::Map& map, const Layout& layout, const CellTest& in, float u, float v);

// Triangles in world space; faces wind so that their front faces the direction the engine's
// model build takes as outward (positive y for a face seen from above).
struct Mesh {
  struct Face {
    int index[3];
    uint16_t group; // smoothing group
  };
  std::vector<xkV3> vertices;
  std::vector<Face> faces;
};

// Heights of a cut surface: y as a function of the field value, linear between the levels.
struct Slope {
  float lowLevel, lowY;   // at and below lowLevel
  float highLevel, highY; // at and above highLevel
  float At(float f) const;
};

// The part of the lattice square range [u0, u1) x [v0, v1) (cell units) where lo <= f < hi,
// as a surface at the slope's heights, appended to `mesh`. With `wallBottom` set, the edges where
// f == lo also get a wall straight down to that y, facing away from the surface.
struct Cut {
  float lo = 0.5f;
  float hi = 2.0f; // above any field value: no upper edge
  Slope slope{0, 0, 1, 0};
  bool walls = false;
  float wallBottom = 0;
  uint16_t group = 1;
};
void AddCut(const MapSource::Map& map, const Layout& layout, const CellTest& in, int u0, int v0, int u1, int v1,
            const Cut& cut, Mesh* mesh);

// Grid points (cell units) deep inside a country: the first is the troop label's place (as far
// from the country's edge as can be, near its middle), the next ones spread out from it.
std::vector<std::pair<float, float>> PlacesInside(const MapSource::Map& map, const Layout& layout, char cell,
                                                  int count);

// The cell bounds of a country: first and one-past-last column and row.
struct CellBox {
  int u0, v0, u1, v1;
};
CellBox CountryCells(const MapSource::Map& map, char cell);

} // namespace BoardBuilder
