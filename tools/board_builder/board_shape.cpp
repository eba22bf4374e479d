#include "tools/board_builder/board_shape.h"

#include "tools/board_builder/board_warp.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace BoardBuilder {
namespace {

constexpr float kMaxBlur = 0.12f;     // world units
constexpr int kSamples = 3;           // lattice points a cell
constexpr int kReach = 2;             // cells beyond which a cell adds nothing to the field
constexpr uint16_t kWallGroup = 0x4000;

float Cdf(float x, float blur) { return 0.5f * std::erfc(-x / (blur * float(M_SQRT2))); }

// The blurred indicator of the unit interval [start, start + 1] at x.
float Span(float x, float start, float blur) { return Cdf(x - start, blur) - Cdf(x - start - 1.0f, blur); }

// Appends a triangle turned so that its front (the engine's outward side, (b - a) x (c - a))
// faces `towards`; a triangle with a repeated corner is left out.
void AddFacing(Mesh* mesh, int a, int b, int c, const xkV3& towards, uint16_t group) {
  if (a == b || b == c || a == c) return;
  const xkV3& pa = mesh->vertices[size_t(a)];
  const xkV3 n = Cross(Sub(mesh->vertices[size_t(b)], pa), Sub(mesh->vertices[size_t(c)], pa));
  if (Dot(n, towards) < 0) std::swap(b, c);
  mesh->faces.push_back({{a, b, c}, group});
}

// One corner of a clipped triangle: a lattice point, or where a level crosses a lattice edge.
struct Corner {
  int vertex;
  int level = -1; // 0 lo, 1 hi; -1 for a lattice point
  int edge = -1;  // which side of the triangle the crossing lies on
};

class Cutter {
public:
  Cutter(const MapSource::Map& map, const Layout& layout, const CellTest& in, int u0, int v0, int u1, int v1,
         const Cut& cut, Mesh* mesh)
      : layout_(layout), cut_(cut), mesh_(mesh), i0_(u0 * kSamples), j0_(v0 * kSamples),
        width_((u1 - u0) * kSamples + 1), height_((v1 - v0) * kSamples + 1) {
    values_.resize(size_t(width_) * size_t(height_));
    for (int j = 0; j < height_; ++j)
      for (int i = 0; i < width_; ++i) values_[size_t(j * width_ + i)] = Membership(map, layout, in, U(i), V(j));
  }

  void Run() {
    MarkMergeable();
    for (int j = 0; j + 1 < height_; ++j) {
      for (int i = 0; i + 1 < width_; ++i) {
        if (merged_[size_t(Square(i, j))])
          continue;
        if (mergeable_[size_t(Square(i, j))] && MergeRectangle(i, j))
          continue;
        const int a = Id(i, j), b = Id(i + 1, j), c = Id(i + 1, j + 1), d = Id(i, j + 1);
        Triangle(a, b, c);
        Triangle(a, c, d);
      }
    }
  }

private:
  int Square(int i, int j) const { return j * (width_ - 1) + i; }

  // A lattice square wholly inside the cut where the surface is flat: no crossing, one height.
  bool Flat(int i, int j) const {
    const bool sloped = cut_.slope.lowY != cut_.slope.highY;
    const float from = sloped ? std::max(cut_.lo, cut_.slope.highLevel) : cut_.lo;
    for (const int id : {Id(i, j), Id(i + 1, j), Id(i + 1, j + 1), Id(i, j + 1)})
      if (F(id) < from || F(id) >= cut_.hi)
        return false;
    return true;
  }

  // Squares that may join a larger polygon: flat, and every square round them flat too, so
  // each vertex a merged polygon keeps or drops touches flat faces only and the model build
  // gives the kept ones the same straight-up normal as before.
  void MarkMergeable() {
    const int squaresWide = width_ - 1, squaresHigh = height_ - 1;
    std::vector<char> flat(size_t(squaresWide) * size_t(squaresHigh));
    for (int j = 0; j < squaresHigh; ++j)
      for (int i = 0; i < squaresWide; ++i)
        flat[size_t(Square(i, j))] = Flat(i, j);
    mergeable_.assign(flat.size(), 0);
    merged_.assign(flat.size(), 0);
    for (int j = 1; j + 1 < squaresHigh; ++j)
      for (int i = 1; i + 1 < squaresWide; ++i) {
        bool all = true;
        for (int dj = -1; dj <= 1 && all; ++dj)
          for (int di = -1; di <= 1 && all; ++di)
            all = flat[size_t(Square(i + di, j + dj))] != 0;
        mergeable_[size_t(Square(i, j))] = all;
      }
  }

  bool Free(int i, int j) const { return mergeable_[size_t(Square(i, j))] && !merged_[size_t(Square(i, j))]; }

  // The widest run of free mergeable squares from (i, j), grown upwards while whole rows stay
  // free, drawn as a fan from its middle round every lattice point of its outline (so the
  // squares and polygons beside it meet it vertex to vertex, without cracks). False, drawing
  // nothing, when the fan would not have fewer triangles than the squares.
  bool MergeRectangle(int i, int j) {
    int w = 0;
    while (i + w + 1 < width_ && Free(i + w, j))
      ++w;
    int h = 1;
    for (bool grow = true; grow && j + h + 1 < height_; ) {
      for (int k = 0; k < w && grow; ++k)
        grow = Free(i + k, j + h);
      if (grow)
        ++h;
    }
    if (w * h <= w + h)
      return false;
    for (int dj = 0; dj < h; ++dj)
      for (int di = 0; di < w; ++di)
        merged_[size_t(Square(i + di, j + dj))] = 1;
    std::vector<int> outline;
    for (int k = 0; k < w; ++k) outline.push_back(LatticeVertex(Id(i + k, j)));
    for (int k = 0; k < h; ++k) outline.push_back(LatticeVertex(Id(i + w, j + k)));
    for (int k = w; k > 0; --k) outline.push_back(LatticeVertex(Id(i + k, j + h)));
    for (int k = h; k > 0; --k) outline.push_back(LatticeVertex(Id(i, j + k)));
    const float y = mesh_->vertices[size_t(outline.front())].y;
    mesh_->vertices.push_back(At(U(i) + 0.5f * float(w) / float(kSamples), V(j) + 0.5f * float(h) / float(kSamples), y));
    const int middle = int(mesh_->vertices.size()) - 1;
    for (size_t k = 0; k < outline.size(); ++k)
      AddFacing(mesh_, middle, outline[k], outline[(k + 1) % outline.size()], {0, 1, 0}, cut_.group);
    return true;
  }

  float U(int i) const { return float(i0_ + i) / float(kSamples); }
  float V(int j) const { return float(j0_ + j) / float(kSamples); }
  int Id(int i, int j) const { return j * width_ + i; }
  float F(int id) const { return values_[size_t(id)]; }
  bool Inside(float f) const { return f >= cut_.lo && f < cut_.hi; }
  float Level(int level) const { return level == 0 ? cut_.lo : cut_.hi; }

  xkV3 At(float u, float v, float y) const { return {layout_.X(u), y, layout_.Z(v)}; }

  int LatticeVertex(int id) {
    return Shared(Key(id, id, 0), [&] { return At(U(id % width_), V(id / width_), cut_.slope.At(F(id))); });
  }

  // The point on lattice edge (p, q) where the field reaches the level; computed from the lower
  // id first, so both triangles that share the edge get the same point.
  int Crossing(int p, int q, int level, bool wall = false) {
    const int a = std::min(p, q), b = std::max(p, q);
    return Shared(Key(a, b, level) | (wall ? 1ull << 63 : 0), [&] {
      const float s = (Level(level) - F(a)) / (F(b) - F(a));
      const float u = U(a % width_) + s * (U(b % width_) - U(a % width_));
      const float v = V(a / width_) + s * (V(b / width_) - V(a / width_));
      return At(u, v, wall ? cut_.wallBottom : cut_.slope.At(Level(level)));
    });
  }

  static uint64_t Key(int a, int b, int level) { return uint64_t(a) << 33 | uint64_t(b) << 2 | uint64_t(level) << 1; }

  template <class Make>
  int Shared(uint64_t key, Make make) {
    const auto found = shared_.find(key);
    if (found != shared_.end()) return found->second;
    mesh_->vertices.push_back(make());
    const int index = int(mesh_->vertices.size()) - 1;
    shared_.emplace(key, index);
    return index;
  }

  void Triangle(int a, int b, int c) {
    const int t[3] = {a, b, c};
    Corner corners[9];
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      const int p = t[k], q = t[(k + 1) % 3];
      if (Inside(F(p))) corners[n++] = {LatticeVertex(p)};
      // Crossings of the two levels along p -> q, in the order met.
      std::pair<float, int> met[2];
      int m = 0;
      for (int level = 0; level < 2; ++level) {
        if (level == 1 && cut_.hi > 1.5f) continue;
        if ((F(p) >= Level(level)) != (F(q) >= Level(level))) met[m++] = {(Level(level) - F(p)) / (F(q) - F(p)), level};
      }
      if (m == 2 && met[1].first < met[0].first) std::swap(met[0], met[1]);
      for (int x = 0; x < m; ++x) corners[n++] = {Crossing(p, q, met[x].second), met[x].second, k};
    }
    if (n < 3) return;
    const xkV3 up = {0, 1, 0};
    for (int k = 1; k + 1 < n; ++k) AddFacing(mesh_, corners[0].vertex, corners[k].vertex, corners[k + 1].vertex, up, cut_.group);
    if (!cut_.walls) return;
    // The outline inside this triangle: two lo crossings on different sides, one after the other.
    int inside = -1;
    for (int k = 0; k < 3; ++k)
      if (F(t[k]) >= cut_.lo) inside = t[k];
    for (int k = 0; k < n; ++k) {
      const Corner& p = corners[k];
      const Corner& q = corners[(k + 1) % n];
      if (p.level != 0 || q.level != 0 || p.edge == q.edge) continue;
      const int pe = t[p.edge], pf = t[(p.edge + 1) % 3], qe = t[q.edge], qf = t[(q.edge + 1) % 3];
      const int pBottom = Crossing(pe, pf, 0, true), qBottom = Crossing(qe, qf, 0, true);
      const int pTop = Wall(pe, pf), qTop = Wall(qe, qf);
      const xkV3 mid = mesh_->vertices[size_t(p.vertex)];
      const xkV3 in = At(U(inside % width_), V(inside / width_), mid.y);
      const xkV3 out = Sub(mid, in);
      AddFacing(mesh_, pTop, qTop, qBottom, out, kWallGroup);
      AddFacing(mesh_, pTop, qBottom, pBottom, out, kWallGroup);
    }
  }

  // The top corner of a wall: the outline point again, as a vertex of its own so that the wall's
  // normals do not bend the surface's.
  int Wall(int p, int q) {
    const int a = std::min(p, q), b = std::max(p, q);
    const int outline = Crossing(a, b, 0);
    return Shared(Key(a, b, 0) | 1ull, [&] { return mesh_->vertices[size_t(outline)]; });
  }

  const Layout& layout_;
  const Cut& cut_;
  Mesh* mesh_;
  int i0_, j0_, width_, height_;
  std::vector<float> values_;
  std::vector<char> mergeable_, merged_; // per lattice square
  std::unordered_map<uint64_t, int> shared_;
};

} // namespace

float Slope::At(float f) const {
  if (f <= lowLevel) return lowY;
  if (f >= highLevel) return highY;
  return lowY + (highY - lowY) * (f - lowLevel) / (highLevel - lowLevel);
}

Layout MakeLayout(const MapSource::Map& map) {
  Layout layout;
  layout.rows = int(map.grid.size());
  for (const std::string& row : map.grid) layout.columns = std::max(layout.columns, int(row.size()));
  layout.cell = std::min(12.0f / float(std::max(layout.columns, 1)), 6.5f / float(std::max(layout.rows, 1)));
  layout.wraps = map.scene.find("Earth_Modern") != std::string::npos;
  layout.blur = std::min(1.0f / 3.0f, kMaxBlur / layout.cell);
  return layout;
}

char CellAt(const MapSource::Map& map, const Layout& layout, int row, int column) {
  if (layout.wraps && layout.columns > 0) column = ((column % layout.columns) + layout.columns) % layout.columns;
  if (row < 0 || row >= int(map.grid.size()) || column < 0) return '.';
  const std::string& cells = map.grid[size_t(row)];
  return column < int(cells.size()) && cells[size_t(column)] != ' ' ? cells[size_t(column)] : '.';
}

float Membership(const MapSource::Map& map, const Layout& layout, const CellTest& in, float u, float v) {
  std::tie(u, v) = WarpPoint(layout, u, v);
  const int c0 = int(std::floor(u)), r0 = int(std::floor(v));
  float sum = 0;
  for (int r = r0 - kReach; r <= r0 + kReach; ++r) {
    const float across = Span(v, float(r), layout.blur);
    for (int c = c0 - kReach; c <= c0 + kReach; ++c)
      if (in(CellAt(map, layout, r, c))) sum += across * Span(u, float(c), layout.blur);
  }
  return sum;
}

void AddCut(const MapSource::Map& map, const Layout& layout, const CellTest& in, int u0, int v0, int u1, int v1,
            const Cut& cut, Mesh* mesh) {
  Cutter(map, layout, in, u0, v0, u1, v1, cut, mesh).Run();
}

CellBox CountryCells(const MapSource::Map& map, char cell) {
  CellBox box{1 << 30, 1 << 30, -1, -1};
  for (int r = 0; r < int(map.grid.size()); ++r)
    for (int c = 0; c < int(map.grid[size_t(r)].size()); ++c)
      if (map.grid[size_t(r)][size_t(c)] == cell) {
        box.u0 = std::min(box.u0, c), box.v0 = std::min(box.v0, r);
        box.u1 = std::max(box.u1, c + 1), box.v1 = std::max(box.v1, r + 1);
      }
  return box;
}

std::vector<std::pair<float, float>> PlacesInside(const MapSource::Map& map, const Layout& layout, char cell,
                                                  int count) {
  struct Candidate {
    float u, v, depth;
  };
  const CellBox box = CountryCells(map, cell);
  std::vector<Candidate> candidates;
  float cu = 0, cv = 0;
  int cells = 0;
  for (int r = box.v0; r < box.v1; ++r)
    for (int c = box.u0; c < box.u1; ++c)
      if (CellAt(map, layout, r, c) == cell) cu += float(c) + 0.5f, cv += float(r) + 0.5f, ++cells;
  cu /= float(cells), cv /= float(cells);
  // Cell centres and corners, with their distance to the nearest cell of anything else.
  for (int y = 2 * box.v0; y <= 2 * box.v1; ++y) {
    for (int x = 2 * box.u0; x <= 2 * box.u1; ++x) {
      const float u = 0.5f * float(x), v = 0.5f * float(y);
      float depth = 4.0f;
      for (int r = int(v) - 5; r <= int(v) + 5; ++r)
        for (int c = int(u) - 5; c <= int(u) + 5; ++c) {
          if (CellAt(map, layout, r, c) == cell) continue;
          const float dx = std::max({float(c) - u, 0.0f, u - float(c + 1)});
          const float dy = std::max({float(r) - v, 0.0f, v - float(r + 1)});
          depth = std::min(depth, std::sqrt(dx * dx + dy * dy));
        }
      if (depth > 0) candidates.push_back({u, v, depth});
    }
  }
  std::vector<std::pair<float, float>> places;
  while (int(places.size()) < count && !candidates.empty()) {
    const Candidate* best = nullptr;
    float bestScore = -1e9f;
    for (const Candidate& k : candidates) {
      const float centre = std::hypot(k.u - cu, k.v - cv);
      float score = std::min(k.depth, 1.5f) - 0.15f * centre;
      if (!places.empty()) {
        float spread = 1e9f;
        for (const auto& [pu, pv] : places) spread = std::min(spread, std::hypot(k.u - pu, k.v - pv));
        // Depth counts only until a model fits (half a cell); beyond that, distance from the
        // places already taken wins, so a small country still gets its features off its troops.
        score = std::min(k.depth, 0.5f) + std::min(spread, 2.0f) - 0.05f * centre;
      }
      if (score > bestScore) bestScore = score, best = &k;
    }
    places.emplace_back(best->u, best->v);
  }
  return places;
}

} // namespace BoardBuilder
