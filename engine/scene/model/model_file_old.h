#pragma once
// Reading the older model file layouts (0x0402 to 0x0601) and the fixes applied to old data.
#include <cstdint>

#include "engine/scene/model/model.h"

namespace XK {

struct ModelByteReader;

bool xk_ModelFile_IsOldVersion(uint16_t version);
// The body of an older file; null when it cannot be read.
Model* xk_Model_ReadOldVersion(ModelByteReader& r, uint16_t version, uint32_t flags, const char* path);
// Every mesh's box, centre and radius from the vertices its strip and list reference.
void xk_Model_RecomputeMeshBounds(Model* model);
// 0, or 77 without geometry or positions.
int xk_Model_RecomputeMeshCentres(Model* model);
void xk_EditData_RemoveDegenerateFaces(Model* model);
void xk_EditData_RemoveUnusedVertices(Model* model);

} // namespace XK
