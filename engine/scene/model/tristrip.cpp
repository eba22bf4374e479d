/*
 * Turns a mesh's triangle list into one strip plus a shorter list of leftovers, and back again.
 * Going forward, StripMesh expands the stored 16-bit indices to absolute ones, links triangles
 * that share an edge, grows strips greedily across those links and joins them into one run;
 * triangles no strip took stay in the list. Going back, the strip is unrolled and the list is
 * appended behind it. Both directions keep one winding rule: the triangle ending at position j
 * swaps its last two indices when j is odd, so a strip has to begin at an even position.
 */
#include "engine/scene/model/tristrip.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/model/model_buffers.h"
#include "engine/scene/progress.h"

namespace XK {

namespace {

struct Neighbour {
  int triangle;
  uint32_t corners[3]; // the two shared corners first, in the neighbour's winding, then the third
};

// Slots from `count` on are never filled and must not be read.
struct TriangleLinks {
  Neighbour slot[3];
  int count = 0;
};

// The smaller index goes in the high half, so both directions of an edge give one key: (7, 3) and
// (3, 7) both become 3 << 32 | 7.
uint64_t EdgeKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return uint64_t(a) << 32 | b;
}

// Up to three triangles sharing exactly two indices with each triangle, lowest triangle first.
std::vector<TriangleLinks> FindNeighbours(const uint32_t* tris, int count) {
  std::unordered_map<uint64_t, std::vector<int>> byEdge;
  byEdge.reserve(size_t(count) * 3);
  for (int t = 0; t < count; ++t) {
    const uint32_t* c = tris + 3 * t;
    for (int e = 0; e < 3; ++e) {
      byEdge[EdgeKey(c[e], c[(e + 1) % 3])].push_back(t);
    }
  }
  std::vector<TriangleLinks> links(static_cast<size_t>(count));
  std::vector<int> candidates;
  for (int t = 0; t < count; ++t) {
    const uint32_t* c = tris + 3 * t;
    candidates.clear();
    for (int e = 0; e < 3; ++e) {
      for (int u : byEdge[EdgeKey(c[e], c[(e + 1) % 3])]) {
        if (u != t) candidates.push_back(u);
      }
    }
    std::sort(candidates.begin(), candidates.end());
    // A triangle that meets this one along several edges was gathered once per edge. Sorting puts
    // the repeats side by side, as unique needs, and also gives the lowest-first order.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    TriangleLinks& link = links[size_t(t)];
    for (int u : candidates) {
      // An edge used by many triangles can offer more candidates than there are slots; the
      // higher-numbered ones are passed over.
      if (link.count == 3) break;
      const uint32_t* d = tris + 3 * u;
      int theirs = 0;
      int shared = 0;
      for (int k = 0; k < 3; ++k) {
        if (d[k] == c[0] || d[k] == c[1] || d[k] == c[2]) {
          theirs |= 1 << k;
          ++shared;
        }
      }
      // Three shared corners mean the same index set, and a triangle that repeats an index has no
      // area; neither can extend a strip.
      if (shared != 2 || d[0] == d[1] || d[1] == d[2] || d[0] == d[2]) continue;
      Neighbour& n = link.slot[link.count++];
      n.triangle = u;
      // `theirs` has one bit per shared corner: 3 is corners 0 and 1, 6 is 1 and 2, 5 is 0 and 2.
      // For d = (4, 9, 7) sharing 4 and 7 the mask is 5, the third corner is 1 and the stored
      // order is 7, 4, 9, a rotation, so the winding is kept.
      const int third = theirs == 3 ? 2 : theirs == 6 ? 0 : 1; // the corner not shared
      n.corners[0] = d[(third + 1) % 3];
      n.corners[1] = d[(third + 2) % 3];
      n.corners[2] = d[third];
    }
  }
  return links;
}

} // namespace

int xk_TriStrip_Build(uint32_t* tris, int count, TriStripResult* out) {
  out->indices.clear();
  out->lengths.clear();
  const std::vector<TriangleLinks> links = FindNeighbours(tris, count);
  std::vector<uint8_t> taken(size_t(count), 0);
  std::vector<uint32_t> strip;
  std::vector<int> members;
  // Triangles with the fewest neighbours start first, as they have the fewest ways into another
  // strip. Those with none are never tried as a start.
  for (int wanted = 1; wanted <= 3; ++wanted) {
    for (int s = 0; s < count; ++s) {
      if (taken[size_t(s)] || links[size_t(s)].count != wanted) continue;
      const TriangleLinks& start = links[size_t(s)];
      const Neighbour* first = nullptr;
      for (int k = 0; k < start.count && !first; ++k) {
        if (!taken[size_t(start.slot[k].triangle)]) first = &start.slot[k];
      }
      if (!first) continue;
      // Orient the start so its last two indices are the edge it shares with `first`.
      const uint32_t* c = tris + 3 * s;
      int shared = 0;
      for (int k = 0; k < 3; ++k) {
        if (c[k] == first->corners[0] || c[k] == first->corners[1]) shared |= 1 << k;
      }
      // Rotating the corners keeps the winding where swapping two would flip it. With corners 0
      // and 1 shared the mask is 3, and the strip starts c[2], c[0], c[1].
      const int lead = shared == 3 ? 2 : shared == 5 ? 1 : 0;
      strip.assign({c[lead], c[(lead + 1) % 3], c[(lead + 2) % 3]});
      members.assign({s});
      taken[size_t(s)] = 1;
      int current = s;
      for (bool grown = true; grown;) {
        grown = false;
        const size_t L = strip.size();
        const bool odd = (L - 2) % 2 == 1;
        // The next triangle has to run along the last edge in the direction the alternating
        // winding gives it. After 0, 1, 2 the length 3 counts as odd and the wanted edge is 2 then
        // 1: triangle (2, 1, 3) fits and appends 3, while (1, 2, 3), wound the other way, does
        // not.
        const uint32_t want0 = odd ? strip[L - 1] : strip[L - 2];
        const uint32_t want1 = odd ? strip[L - 2] : strip[L - 1];
        const TriangleLinks& here = links[size_t(current)];
        for (int k = 0; k < here.count; ++k) {
          const Neighbour& n = here.slot[k];
          if (taken[size_t(n.triangle)] || n.corners[0] != want0 || n.corners[1] != want1) continue;
          strip.push_back(n.corners[2]);
          members.push_back(n.triangle);
          taken[size_t(n.triangle)] = 1;
          current = n.triangle;
          grown = true;
          break;
        }
      }
      // Nothing fitted, for instance because the neighbour is wound the other way. The start is
      // given back, so a later strip can still pick it up; otherwise it ends among the leftovers.
      if (members.size() < 2) {
        taken[size_t(s)] = 0;
        continue;
      }
      out->indices.insert(out->indices.end(), strip.begin(), strip.end());
      out->lengths.push_back(int32_t(strip.size()));
    }
  }
  int left = 0;
  for (int t = 0; t < count; ++t) {
    if (!taken[size_t(t)]) {
      std::copy(tris + 3 * t, tris + 3 * t + 3, tris + 3 * left);
      ++left;
    }
  }
  return left;
}

std::vector<uint32_t> xk_TriStrip_Join(const TriStripResult& strips) {
  std::vector<uint32_t> joined;
  size_t at = 0;
  for (size_t s = 0; s < strips.lengths.size(); ++s) {
    const uint32_t* strip = strips.indices.data() + at;
    const size_t length = size_t(strips.lengths[s]);
    if (s == 0) {
      joined.insert(joined.end(), strip, strip + 2);
    } else {
      const size_t previousLength = size_t(strips.lengths[s - 1]);
      // These repeats put the next strip's start at an even position. Strips a b c d and e f g
      // become a b c d d e e f g, where the second e sits at position 6; a first strip of five
      // takes one more repeat, so the next starts at 8. Every triangle across the seam has two
      // equal indices and covers nothing.
      joined.push_back(joined.back());
      if ((previousLength - 2) % 2 == 1) joined.push_back(joined.back());
      joined.push_back(strip[0]);
      joined.push_back(strip[0]);
      joined.push_back(strip[1]);
    }
    joined.insert(joined.end(), strip + 2, strip + length);
    at += length;
  }
  return joined;
}

// Appends without clearing the output, which lets xk_Model_UndoTriStrips add the leftover list
// behind. Fewer than three indices give no triangles.
void xk_TriStrip_ToTriangles(const uint32_t* strip, int count, std::vector<uint32_t>* triangles) {
  for (int j = 2; j < count; ++j) {
    const bool odd = (j - 2) % 2 == 1;
    const uint32_t a = strip[j - 2], b = odd ? strip[j] : strip[j - 1], c = odd ? strip[j - 1] : strip[j];
    if (a == b || b == c || a == c) continue;
    triangles->insert(triangles->end(), {a, b, c});
  }
}

bool xk_Model_HasStrips(const Model* model) {
  if (!model->geometry) return false;
  return std::any_of(model->geometry->meshes.begin(), model->geometry->meshes.end(),
                     [](const ModelMesh& m) { return m.stripCount != 0; });
}

namespace {

// Stores absolute indices as a base and 16-bit offsets. False (nothing stored) when their span
// does not fit 16 bits.
bool StoreIndices(const std::vector<uint32_t>& absolute, std::vector<uint16_t>* out, int32_t* count, int32_t* base,
                  int32_t* span) {
  // With no indices there is no minimum to use as a base. The leftover list arrives here empty
  // when strips took every triangle.
  if (absolute.empty()) {
    out->clear();
    *count = *base = *span = 0;
    return true;
  }
  const auto [lo, hi] = std::minmax_element(absolute.begin(), absolute.end());
  // Indices from 70000 to 70010 are stored as offsets 0 to 10 with base 70000 and span 11. The
  // widest spread accepted, 0xFFFF, gives a span of 65536.
  if (*hi - *lo > 0xFFFF) return false;
  out->resize(absolute.size());
  for (size_t i = 0; i < absolute.size(); ++i) (*out)[i] = uint16_t(absolute[i] - *lo);
  *count = int32_t(absolute.size());
  *base = int32_t(*lo);
  *span = int32_t(*hi - *lo + 1);
  return true;
}

void Absolute(const std::vector<uint16_t>& indices, int32_t count, int32_t base, std::vector<uint32_t>* out) {
  for (int32_t i = 0; i < count && size_t(i) < indices.size(); ++i) out->push_back(uint32_t(indices[size_t(i)]) + uint32_t(base));
}

// The new arrays are built in locals and swapped in at the end, so each early return leaves the
// mesh as it was.
void StripMesh(ModelMesh& mesh) {
  std::vector<uint32_t> tris;
  Absolute(mesh.list, mesh.listCount, mesh.listBase, &tris);
  TriStripResult strips;
  const int left = xk_TriStrip_Build(tris.data(), int(tris.size() / 3), &strips);
  if (strips.lengths.empty()) return;
  const std::vector<uint32_t> joined = xk_TriStrip_Join(strips);
  // The leftovers now fill the front of the array, so this cuts off just the part the strips have
  // made redundant.
  tris.resize(size_t(left) * 3);
  std::vector<uint16_t> strip, list;
  int32_t sc, sb, ss, lc, lb, ls;
  // A strip whose indices would not fit 16 bits keeps the mesh as a list.
  if (!StoreIndices(joined, &strip, &sc, &sb, &ss) || !StoreIndices(tris, &list, &lc, &lb, &ls)) return;
  mesh.strip.swap(strip);
  mesh.stripCount = sc, mesh.stripBase = sb, mesh.stripSpan = ss;
  mesh.list.swap(list);
  mesh.listCount = lc, mesh.listBase = lb, mesh.listSpan = ls;
}

} // namespace

void xk_Model_BuildTriStrips(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g) return;
  xk_Progress_BeginStage(2 * g->MeshCount());
  xk_Progress_SetText("Building tri strips.");
  for (ModelMesh& mesh : g->meshes) {
    StripMesh(mesh);
    xk_Progress_Step();
  }
  xk_Progress_EndStage();
}

void xk_Model_UndoTriStrips(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g) return;
  xk_Progress_BeginStage(2 * g->MeshCount());
  xk_Progress_SetText("Undoing tri-stripping data in the model.");
  for (ModelMesh& mesh : g->meshes) {
    xk_Progress_Step();
    if (mesh.stripCount == 0) continue;
    std::vector<uint32_t> strip, tris;
    Absolute(mesh.strip, mesh.stripCount, mesh.stripBase, &strip);
    xk_TriStrip_ToTriangles(strip.data(), int(strip.size()), &tris);
    // The strip's triangles come first, so the list's order from before stripping is not restored.
    Absolute(mesh.list, mesh.listCount, mesh.listBase, &tris);
    std::vector<uint16_t> list;
    int32_t lc, lb, ls;
    // Strip and list each had their own base; together they can span more than 16 bits, and then
    // the mesh stays stripped.
    if (!StoreIndices(tris, &list, &lc, &lb, &ls)) continue;
    mesh.strip.clear();
    mesh.stripCount = mesh.stripSpan = mesh.stripBase = 0;
    mesh.list.swap(list);
    mesh.listCount = lc, mesh.listBase = lb, mesh.listSpan = ls;
    xk_Progress_Step();
  }
  xk_Progress_EndStage();
  xk_Model_UploadGeometry(model);
}

} // namespace XK
