#pragma once
// Triangle strips: the stripifier that grows strips over shared edges, joining a mesh's strips
// into one with repeated indices, and undoing a strip back into list triangles.
#include <cstdint>
#include <vector>

#include "engine/scene/model/model.h"

namespace XK {

struct TriStripResult {
  std::vector<uint32_t> indices; // every strip's indices, one strip after another
  std::vector<int32_t> lengths;  // indices per strip
};

// Grows strips over `triangles` (index triples, count triangles). The triangles left in no strip
// are moved, in order, to the front of `triangles`; returns their count.
int xk_TriStrip_Build(uint32_t* triangles, int count, TriStripResult* out);
// One strip from several: repeated indices between them keep every triangle's winding.
std::vector<uint32_t> xk_TriStrip_Join(const TriStripResult& strips);
// The triangles of a strip, dropping those with two equal indices.
void xk_TriStrip_ToTriangles(const uint32_t* strip, int count, std::vector<uint32_t>* triangles);

bool xk_Model_HasStrips(const Model* model);
void xk_Model_BuildTriStrips(Model* model);
void xk_Model_UndoTriStrips(Model* model);

} // namespace XK
