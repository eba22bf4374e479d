/*
 * Thins several meshes as one surface. The Thinner constructor welds all vertices into one table
 * of positions and keeps every face with its mesh number. Run then tries vertex after vertex:
 * TryRemove picks where a vertex may go, and Collapse checks the move and carries it out by
 * changing face indices. Write deals the faces left back to their meshes. Positions are fixed once
 * welded, so a vertex is either kept exactly or dropped.
 */
#include "tools/board_builder/board_simplify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace BoardBuilder {
namespace {

constexpr float kCreaseCos = 0.94f; // faces bent by more than about 20 degrees meet at a crease
constexpr float kBendCos = 0.985f;  // no face turns by more than about 10 degrees from its first place
// A removal can make room for another one beside it, so the vertices are tried again, up to this
// many times.
constexpr int kPasses = 6;

float Length(const xkV3& a) { return std::sqrt(Dot(a, a)); }

// The distance of p from the segment a-b.
float SegmentDistance(const xkV3& p, const xkV3& a, const xkV3& b) {
  const xkV3 ab = Sub(b, a), ap = Sub(p, a);
  // The clamp measures to the segment's end rather than to the endless line: for a = (0,0,0), b =
  // (2,0,0), p = (3,1,0), 6/4 becomes 1 and the distance is about 1.41, not 1. A segment of no
  // length counts as the point a.
  const float along = Dot(ab, ab) > 0 ? std::clamp(Dot(ap, ab) / Dot(ab, ab), 0.0f, 1.0f) : 0.0f;
  return Length(Sub(ap, {ab.x * along, ab.y * along, ab.z * along}));
}

class Thinner {
public:
  Thinner(const std::vector<Mesh*>& meshes, float tolerance) : tolerance_(tolerance) {
    // The key is the bits of the three coordinates, so meshes that share a point must have
    // computed it to the same last bit.
    std::map<std::array<uint32_t, 3>, int> welded;
    for (size_t m = 0; m < meshes.size(); ++m) {
      std::vector<int> index(meshes[m]->vertices.size());
      for (size_t v = 0; v < index.size(); ++v) {
        const xkV3& p = meshes[m]->vertices[v];
        std::array<uint32_t, 3> key;
        std::memcpy(key.data(), &p, sizeof key);
        const auto [at, added] = welded.emplace(key, int(positions_.size()));
        if (added) positions_.push_back(p);
        index[v] = at->second;
      }
      for (const Mesh::Face& f : meshes[m]->faces) {
        // Normal reads positions_, which already holds all of this mesh's points here.
        Face face{{index[size_t(f.index[0])], index[size_t(f.index[1])], index[size_t(f.index[2])]}, f.group, int(m), true, {}};
        face.normal = Normal(face.v);
        faces_.push_back(face);
      }
    }
    around_.resize(positions_.size());
    for (size_t f = 0; f < faces_.size(); ++f)
      for (const int v : faces_[f].v) around_[size_t(v)].push_back(int(f));
    error_.assign(positions_.size(), 0.0f);
  }

  void Run() {
    for (int pass = 0; pass < kPasses; ++pass) {
      bool moved = false;
      // Each try sees the removals made earlier in the same pass.
      for (size_t v = 0; v < positions_.size(); ++v) moved |= TryRemove(int(v));
      if (!moved) break;
    }
  }

  void Write(const std::vector<Mesh*>& meshes) const {
    for (size_t m = 0; m < meshes.size(); ++m) {
      Mesh out;
      // Where each welded vertex landed in this mesh, -1 until a face first uses it. A point
      // shared by two meshes is written to both from the same position.
      std::vector<int> index(positions_.size(), -1);
      for (const Face& f : faces_) {
        if (!f.alive || f.mesh != int(m)) continue;
        Mesh::Face face{{}, f.group};
        for (int k = 0; k < 3; ++k) {
          int& i = index[size_t(f.v[k])];
          if (i < 0) i = int(out.vertices.size()), out.vertices.push_back(positions_[size_t(f.v[k])]);
          face.index[k] = i;
        }
        out.faces.push_back(face);
      }
      *meshes[m] = std::move(out);
    }
  }

private:
  struct Face {
    int v[3];
    uint16_t group;
    int mesh;
    bool alive;
    xkV3 normal; // where the face first faced, unit length
  };

  // A face without area gets the zero vector, whose dot product with anything is 0: it fails the
  // bend test in Collapse and counts as creased in TryRemove.
  xkV3 Normal(const int (&v)[3]) const {
    const xkV3 n = Cross(Sub(positions_[size_t(v[1])], positions_[size_t(v[0])]),
                         Sub(positions_[size_t(v[2])], positions_[size_t(v[0])]));
    const float length = Length(n);
    return length > 0 ? xkV3{n.x / length, n.y / length, n.z / length} : xkV3{0, 0, 0};
  }

  bool Has(const Face& f, int v) const { return f.v[0] == v || f.v[1] == v || f.v[2] == v; }

  // Collapse leaves the faces it kills in the lists of their other corners, so the lists are
  // filtered here.
  std::vector<int> Alive(int v) const {
    std::vector<int> faces;
    for (const int f : around_[size_t(v)])
      if (faces_[size_t(f)].alive && Has(faces_[size_t(f)], v)) faces.push_back(f);
    return faces;
  }

  std::vector<int> Neighbours(const std::vector<int>& faces, int v) const {
    std::vector<int> out;
    for (const int f : faces)
      for (const int w : faces_[size_t(f)].v)
        if (w != v && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    return out;
  }

  // The faces of `faces` that hold the edge v-w.
  std::vector<int> OnEdge(const std::vector<int>& faces, int w) const {
    std::vector<int> out;
    for (const int f : faces)
      if (Has(faces_[size_t(f)], w)) out.push_back(f);
    return out;
  }

  bool TryRemove(int a) {
    const std::vector<int> faces = Alive(a);
    if (faces.empty()) return false;
    const std::vector<int> neighbours = Neighbours(faces, a);
    // The lines through a: open edges and creases. Any edge held by more than two faces, or
    // other than two lines, keeps the vertex where it is.
    std::vector<int> line;
    for (const int w : neighbours) {
      const std::vector<int> edge = OnEdge(faces, w);
      if (edge.size() > 2) return false;
      // At least one face holds w, since w came from these faces; a single one means an open edge.
      // The normals are the first ones, so creases stay put while the surface is thinned.
      const Face *f = &faces_[size_t(edge[0])], *g = edge.size() == 2 ? &faces_[size_t(edge[1])] : nullptr;
      if (!g || f->group != g->group || f->mesh != g->mesh || Dot(f->normal, g->normal) < kCreaseCos) line.push_back(w);
    }
    // No line means a is inside a smooth sheet and may go to any neighbour; two mean it lies along
    // one line. One is a line's end, three or more a junction.
    if (!line.empty() && line.size() != 2) return false;
    std::vector<int> targets = line.empty() ? neighbours : line;
    const xkV3 at = positions_[size_t(a)];
    // The nearest target is tried first, and the first one that passes is taken.
    std::sort(targets.begin(), targets.end(), [&](int p, int q) {
      return Dot(Sub(positions_[size_t(p)], at), Sub(positions_[size_t(p)], at)) <
             Dot(Sub(positions_[size_t(q)], at), Sub(positions_[size_t(q)], at));
    });
    for (const int b : targets) {
      float deviation = 0;
      if (!line.empty()) {
        const int other = line[0] == b ? line[1] : line[0];
        if (other == b) continue;
        // The line will run straight from `other` to b: with those at (0,0,0) and (2,0,0) and a at
        // (1,0,0.1), the outline moves by 0.1.
        deviation = SegmentDistance(at, positions_[size_t(other)], positions_[size_t(b)]);
      }
      if (Collapse(a, b, faces, neighbours, deviation)) return true;
    }
    return false;
  }

  // Moves a onto b when every condition of the header holds.
  bool Collapse(int a, int b, const std::vector<int>& faces, const std::vector<int>& neighbours, float deviation) {
    // An inner edge has two faces, so a and b may have just those faces' two far corners in
    // common. A third common neighbour would leave faces folded onto each other after the merge.
    const std::vector<int> shared = OnEdge(faces, b);
    std::vector<int> common;
    for (const int w : Neighbours(Alive(b), b))
      if (w != a && std::find(neighbours.begin(), neighbours.end(), w) != neighbours.end()) common.push_back(w);
    if (common.size() != shared.size()) return false;
    const xkV3 from = positions_[size_t(a)], to = positions_[size_t(b)];
    // This loop only checks, so a refusal leaves the surface untouched.
    for (const int f : faces) {
      const Face& face = faces_[size_t(f)];
      if (Has(face, b)) continue;
      int moved[3] = {face.v[0], face.v[1], face.v[2]};
      for (int& v : moved)
        if (v == a) v = b;
      const xkV3 n = Normal(moved);
      // Measured against the first normal, so small turns cannot add up: three of 4 degrees the
      // same way make 12 and are refused.
      if (Dot(n, face.normal) < kBendCos) return false;
      deviation = std::max(deviation, std::fabs(Dot(Sub(from, to), n)));
    }
    // With 0.01 already spent at a, 0.02 at b and a new deviation of 0.015, the move costs 0.035.
    const float error = std::max(error_[size_t(a)], error_[size_t(b)]) + deviation;
    if (error > tolerance_) return false;
    for (const int f : faces) {
      Face& face = faces_[size_t(f)];
      if (Has(face, b)) {
        face.alive = false;
        continue;
      }
      for (int& v : face.v)
        if (v == a) v = b;
      // Alive(b) must find the faces b takes over.
      around_[size_t(b)].push_back(f);
    }
    around_[size_t(a)].clear();
    // The changed faces reach all these neighbours, b among them, so later moves there start from
    // this error.
    for (const int w : neighbours) error_[size_t(w)] = std::max(error_[size_t(w)], error);
    return true;
  }

  float tolerance_;
  std::vector<xkV3> positions_;
  std::vector<float> error_;
  std::vector<Face> faces_;
  std::vector<std::vector<int>> around_; // the faces that held each vertex (some may have gone)
};

} // namespace

void Simplify(const std::vector<Mesh*>& meshes, float tolerance) {
  Thinner thinner(meshes, tolerance);
  thinner.Run();
  thinner.Write(meshes);
}

} // namespace BoardBuilder
