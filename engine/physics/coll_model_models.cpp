/*
 * Connects the collision layer to the engine's models. The install function fills a
 * CollModelAccess with the local functions and hands it over; from then on they turn model faces,
 * materials, bounds and shapes into the collision layer's own form. Face and override materials
 * both pass through SetMaterial, so they are reduced in the same way.
 */
#include "engine/physics/coll_model_models.h"

#include "engine/materials/material.h"
#include "engine/physics/coll_model.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/model_shape.h"

namespace {

using XK::CollModelFace;
using XK::Model;

constexpr uint8_t kNoChecksum = 0x20; // model flag: no checksum can be computed
constexpr uint32_t kCollisionFlags =
    XK::COLL_MATERIAL_TWO_SIDED | XK::COLL_MATERIAL_NO_COLLISION | XK::COLL_MATERIAL_NO_CONTACTS;

// A model without geometry counts as having no faces, which keeps callers from asking for one.
int TriangleCount(const Model* model) { return model->geometry ? XK::xk_Model_GetFaceCount(model) : 0; }

// A null material clears only hasMaterial and leaves the other fields as they were, so readers
// must test it first.
void SetMaterial(const XK::Material* material, CollModelFace* out)
{
    out->hasMaterial = material != nullptr;
    if (!material)
        return;
    out->material = material;
    out->materialFlags = material->flags & kCollisionFlags;
    out->materialBits = material->collisionBits;
    out->substance = XK::xk_Material_GetSubstance(material);
}

void Triangle(const Model* model, int f, CollModelFace* out)
{
    *out = {};
    XK::ModelFace face;
    XK::xk_Model_GetFace(model, f, &face);
    for (int k = 0; k < 3; ++k)
        XK::xk_Model_GetPosition(model, int(face.index[k]), &out->corners[k]);
    // Keeps the low byte only: 0x1C0 would become 0xC0.
    out->flags = uint8_t(face.aux);
    SetMaterial(XK::xk_Model_GetFaceMaterial(model, f), out);
}

void OverrideMaterial(const XK::ReferenceCount* material, CollModelFace* out)
{
    SetMaterial(dynamic_cast<const XK::Material*>(material), out);
}

// A stored checksum of zero means none is cached, and one is computed without being stored in the
// model. On false the output is left untouched.
bool Checksum(Model* model, bool rotated, uint32_t* out)
{
    if (model->flags & kNoChecksum)
        return false;
    *out = model->checksum ? model->checksum
                           : XK::xk_Model_ComputeGeometryChecksum(
                                 model, XK::XK_CHECKSUM_FACES | (rotated ? XK::XK_CHECKSUM_ROTATE : 0u));
    return true;
}

bool Bounds(const Model* model, XK::xkBox* out)
{
    XK::xk_Model_GetBounds(model, out, nullptr);
    // A box with min above max on some axis counts as empty; a flat one, with min equal to max,
    // still passes.
    return out->min.x <= out->max.x && out->min.y <= out->max.y && out->min.z <= out->max.z;
}

XK::xkShape* Shape(Model* model, int method)
{
    XK::xkShape* shape = XK::xk_Shape_CreateFromModel(nullptr, model, method);
    if (shape)
        XK::xk_Shape_UpdateBounds(shape);
    return shape;
}

} // namespace

void xk_Physics_InstallModelCollisionAccess()
{
    XK::CollModelAccess access;
    access.triangleCount = TriangleCount;
    access.triangle = Triangle;
    access.checksum = Checksum;
    access.shape = Shape;
    access.material = OverrideMaterial;
    access.bounds = Bounds;
    XK::xk_CollModel_SetAccess(access);
}
