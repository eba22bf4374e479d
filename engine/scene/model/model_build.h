#pragma once
// Building a model's drawable geometry from its edit data: face planes, smoothed corner normals,
// bounds, one mesh per material (split where too large), welded render vertices, the streams,
// strips and device buffers. Runs on the thread that owns the model.
#include <cstdint>

#include "engine/scene/model/model.h"

namespace XK {

// Option bits of xk_Model_BuildGeometry.
inline constexpr uint32_t XK_BUILD_REBUILD = 0x01 | 0x80 | 0x100;
inline constexpr uint32_t XK_BUILD_REFRESH_POSITIONS = 0x02;
inline constexpr uint32_t XK_BUILD_PLANES = 0x04 | 0x08;
inline constexpr uint32_t XK_BUILD_NORMALS = 0x04 | 0x10;
inline constexpr uint32_t XK_BUILD_BOUNDS = 0x20;
inline constexpr uint32_t XK_BUILD_CHECK_FORMAT = 0x400;
inline constexpr uint32_t XK_BUILD_SKIN = 0x800;
// Every step but 0x40: what the loaders and editors pass.
inline constexpr uint32_t XK_BUILD_ALL = 0x0FFFFFBF;

// 0, 30 without edit data, or the error of a format change or upload.
int xk_Model_BuildGeometry(Model* model, Model* source, uint32_t options);
int xk_Model_BuildDrawableGeometry(Model* model);
void xk_Model_RefreshPositions(Model* model);
void xk_EditData_WeldVertices(Model* model);
void xk_EditFaces_ComputePlanes(Model* model);
void xk_EditFaces_SmoothCornerNormals(Model* model);
void xk_Model_ComputeBounds(Model* model);

} // namespace XK
