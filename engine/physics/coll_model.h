#pragma once
// How the collision layer reads a model's triangles. The models area installs the accessors at
// start-up; until then no lump counts as a model for collision (a geometry built without them is
// empty). Tests install their own meshes.

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {
class Material;
class Model;
class ReferenceCount;
struct xkShape;

// The collision-relevant parts of a face's material.
inline constexpr uint32_t COLL_MATERIAL_TWO_SIDED = 0x40;
inline constexpr uint32_t COLL_MATERIAL_NO_COLLISION = 0x4000;
inline constexpr uint32_t COLL_MATERIAL_NO_CONTACTS = 0x800000;

// One model triangle in the model's own frame.
struct CollModelFace {
    xkV3 corners[3];
    uint8_t flags = 0;            // the face's flag byte (0x20, 0x40, 0x80: edges not to be tested)
    bool hasMaterial = false;
    const Material* material = nullptr;
    uint32_t materialFlags = 0;   // COLL_MATERIAL_* bits of the material's flag word
    uint32_t materialBits = 0;    // the material's collision bits
    int32_t substance = 0;        // the material's substance number
};

struct CollModelAccess {
    int (*triangleCount)(const Model* model) = nullptr;
    // Face index in [0, triangleCount).
    void (*triangle)(const Model* model, int face, CollModelFace* out) = nullptr;
    // The model's geometry checksum (the cached one when it has one; rotated form when asked);
    // false when none can be computed.
    bool (*checksum)(Model* model, bool rotated, uint32_t* out) = nullptr;
    // A new shape of one form approximating the model by a shape method (0 box, 1-5 hulls,
    // 6 sphere, 7 capsule), bounds up to date; null for an unknown method. Free with
    // xk_Shape_Free.
    xkShape* (*shape)(Model* model, int method) = nullptr;
    // Fills the material fields of a face from a lump's material override; one that is not a
    // material leaves the face without one.
    void (*material)(const ReferenceCount* material, CollModelFace* out) = nullptr;
    // The box around the model's triangles in its own frame; false when the model has none.
    bool (*bounds)(const Model* model, xkBox* out) = nullptr;
};

// Installs the accessors (copied). Main thread, while no query runs.
void xk_CollModel_SetAccess(const CollModelAccess& access);
const CollModelAccess& xk_CollModel_GetAccess();
// The triangle count of a model through the accessors; 0 without them or without a model.
int xk_CollModel_TriangleCount(const Model* model);
// The model's box through the accessors; false without them, without a model or without a box.
bool xk_CollModel_Bounds(const Model* model, xkBox* out);
// A model's shape through the accessors (see CollModelAccess::shape); null without them, without
// a model or for an unknown method.
xkShape* xk_CollModel_CreateShape(Model* model, int method);

} // namespace XK
