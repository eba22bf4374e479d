#pragma once
// Reading and editing a model's geometry: vertex and face access in the exchange forms,
// bounds, the vertex-format change that adds or removes streams, baking a transform, committing
// changes to the device buffers and loading a model named in a scene file. Indices are not
// checked (callers pass valid ones); every accessor needs the geometry. Main thread.
#include <cstdint>

#include "engine/scene/model/model.h"

namespace XK {

class Lump;
struct MemReader;
struct xkPoseRecord;

void xk_Model_GetVertex(const Model* model, int i, ModelVertex* out);
void xk_Model_SetVertex(Model* model, int i, const ModelVertex& in);
void xk_Model_GetPosition(const Model* model, int i, xkV3* out);
void xk_Model_SetPosition(Model* model, int i, const xkV3& in);
void xk_Model_GetFace(const Model* model, int f, ModelFace* out);
uint16_t xk_Model_GetFaceAux(const Model* model, int f);
void xk_Model_GetFaces(const Model* model, const ModelFace** out);
int xk_Model_GetFaceCount(const Model* model);
int xk_Model_GetVertexCount(const Model* model);
Material* xk_Model_GetFaceMaterial(const Model* model, int f);
// The plane through the face's corners; with a posed lump and a skeleton, the posed corners.
void xk_Model_GetFacePlane(Lump* posedLump, Model* model, int f, xkPlane* out);
void xk_Model_GetPosedFacePlane(Lump* posedLump, Model* model, int f, xkPlane* out);
void xk_Model_GetBounds(const Model* model, xkBox* box, float* radius);
void xk_Model_GetBoxAddress(Model* model, xkBox** out);
void xk_Model_GetVertexFormatFields(const Model* model, int* positions, int* bonePairs, int* normals, int* colours,
                                    int* texSets);

// A box moves the model box, centre and every mesh centre; a radius other than 0 replaces it.
void xk_Model_SetBounds(Model* model, const xkBox* box, float radius);
// A negative bone-pair count takes every count from the mesh materials. True when the format
// changed; false without geometry.
bool xk_Model_SetVertexFormat(Model* model, int bonePairs);
void xk_Model_ResizeVertexStreams(ModelGeometry* geometry, int positions, int bonePairs, int normals, int colours,
                                  int texSets);
// Bakes the matrix into the geometry (through the edit data when the model keeps it). 0.
int xk_Model_Transform(Model* model, const xkM34& matrix);
// Option bit 0 rebuilds the vertex buffer when faces changed. 0, or the device error (mark kept).
int xk_Model_CommitChanges(Model* model, uint32_t options);

// The application's hook for models named in scene files: (lump or null, path, bare name).
using SceneModelHook = Model* (*)(Lump* lump, const char* path, const char* name);
void xk_Model_SetSceneModelHook(SceneModelHook hook);
// Reads a model name from a scene record (a 32-byte field below scene version 0x0400, else a
// length, the bytes and padding to four) and loads it. Null when the name does not fit or the
// model cannot be had.
Model* xk_Model_LoadReferenced(MemReader* cursor, Lump* lump, int sceneVersion, const char* folder);

} // namespace XK
