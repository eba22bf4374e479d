#pragma once
// Procedural models: the unit "Box" placeholder and cubes, and the polyline marker models (a
// diamond and a cone-shaped node marker) on lumps of their own.
#include "engine/scene/model/model.h"

namespace XK {

class Lump;

// Eight corners and twelve triangles from min to max, coloured from their material and built.
void xk_Model_BuildBox(const xkV3& min, const xkV3& max, Model* model);
// A cube of side `size` centred on the origin; null (error 14) when memory fails.
Model* xk_Model_CreateCube(const char* name, float size);
void xk_Model_SetFaceColoursFromMaterials(Model* model);
Model* xk_PolyLine_BuildDiamondModel(Material* material, float width, float height, float depth);
Model* xk_PolyLine_BuildNodeModel(Material* material, float radius, float length);
// Lumps named "PolyLineDiamond" and "PolyLineNode" holding the marker models; null on failure.
Lump* xk_PolyLine_CreateDiamondLump(float width, float height, float depth, Material* material);
Lump* xk_PolyLine_CreateNodeLump(float radius, float length, Material* material);

} // namespace XK
