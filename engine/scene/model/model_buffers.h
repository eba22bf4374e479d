#pragma once
// Device buffers of a model's geometry: the packed device vertex layout chosen by the vertex
// format word, one vertex buffer per geometry and a strip and a list index buffer per mesh; the
// vertex streams filled from exchange records; the tangent frame. Device calls run under the
// render lock; the data side runs on the thread that builds the model.
#include <cstdint>

#include "engine/scene/model/model.h"

namespace XK {

// Returned by a failed vertex-buffer lock.
inline constexpr int XK_MODEL_LOCK_FAILED = 12;

void xk_ModelGeometry_ComputeVertexFormat(ModelGeometry* geometry);
// Writes vertex `index` in the device layout of the geometry's format; absent streams leave
// their bytes unwritten.
void xk_ModelGeometry_WriteVertex(uint8_t* destination, const ModelGeometry* geometry, int index);
// 0, or 14 when the buffer cannot be created (or there is no device).
int xk_ModelGeometry_CreateVertexBuffer(ModelGeometry* geometry);
// 0, or 12 when the buffer cannot be locked.
int xk_ModelGeometry_FillVertexBuffer(ModelGeometry* geometry);
// Vertex buffer, then every mesh's index buffers; the first failing vertex step's code.
int xk_Model_UploadGeometry(Model* model);
void xk_ModelGeometry_ReleaseDevice(Model* model);
// Releases the buffers, streams, skeleton, mesh materials, meshes and faces; geometry null.
void xk_Model_FreeGeometry(Model* model);
// Sets the vertex count, chooses the format from the mesh materials, sizes the streams and
// copies the records (when given) into the first stream of each kind.
void xk_ModelGeometry_SetVertices(int vertexCount, ModelGeometry* geometry, const ModelVertex* records);
void xk_ModelGeometry_ComputeTangents(ModelGeometry* geometry);
// Rebuilds and refills the vertex buffer when the face mark is set, clearing it on success.
int xk_ModelGeometry_RefreshVertexBuffer(ModelGeometry* geometry);

// The packed forms of the device layout.
uint32_t xk_PackNormalBytes(const xkV3& n);
uint32_t xk_PackNormal11_11_10(const xkV3& n);
int16_t xk_PackTexCoord16(float value);

} // namespace XK
