#include "engine/physics/coll_model_models.h"

#include "engine/physics/coll_model.h"
#include "engine/physics/collgeom.h"
#include "engine/maths/collision/form.h"
#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_procedural.h"

#include <gtest/gtest.h>

namespace {

// A built cube of side 2 on a model lump: the collision geometry sees its twelve triangles, and a
// ray from above hits the top face at y = 1.
TEST(CollModelModels, CubeModelIsHitFromAbove)
{
    xk_Physics_InstallModelCollisionAccess();
    XK::Model* cube = XK::xk_Model_CreateCube("CollisionCube", 2.0f);
    ASSERT_NE(cube, nullptr);
    auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
    auto* lump = new XK::Lump(XK::XK_LUMP_TYPE_MODEL, "cube");
    XK::Lump_SetObject(lump, cube);
    cube->Release(); // the lump holds it now
    XK::Lump_AttachAsLastChild(lump, root);
    lump->local.t = {0, 3, 0};

    xkCollGeom* geometry = xk_CollGeom_Build(root);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->entryCount, 1);
    EXPECT_EQ(geometry->entries[0].faceCount, 12);
    const xkCollGeomSegment ray{{0.2f, 10, -0.3f}, {0, -1, 0}, 1};
    float best = 3.4e38f, uv[2];
    XK::Lump* hit = nullptr;
    int face = -1;
    ASSERT_TRUE(xk_CollGeom_Intersect(geometry, ray, nullptr, true, false, &best, &hit, &face, uv));
    EXPECT_EQ(hit, lump);
    EXPECT_NEAR(best, 6.0f, 1e-5f); // the top face at y = 3 + 1
    xk_CollGeom_Free(geometry);
    delete root;
    XK::xk_CollModel_SetAccess({});
}

// The shape accessor measures the model itself: the box method gives the cube's bounds, ready for
// use, and an unknown method gives nothing.
TEST(CollModelModels, ShapesAreMadeFromTheModel)
{
    xk_Physics_InstallModelCollisionAccess();
    XK::Model* cube = XK::xk_Model_CreateCube("ShapeCube", 2.0f);
    ASSERT_NE(cube, nullptr);
    XK::xkShape* box = XK::xk_CollModel_CreateShape(cube, 0);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->forms, nullptr);
    EXPECT_NEAR(box->bounds.min.x, -1.0f, 0.01f); // bounds keep a small margin
    EXPECT_NEAR(box->bounds.max.y, 1.0f, 0.01f);
    XK::xk_Shape_Free(box);
    EXPECT_EQ(XK::xk_CollModel_CreateShape(cube, 8), nullptr);
    XK::xk_CollModel_SetAccess({});
    EXPECT_EQ(XK::xk_CollModel_CreateShape(cube, 0), nullptr);
    cube->Release();
}

// A triangle carries its face's flag byte and its material's collision bits and substance; a
// lump's override is described the same way when it is a material, and not at all otherwise.
TEST(CollModelModels, TrianglesCarryFaceFlagsAndTheirMaterialsCollisionBits)
{
    xk_Physics_InstallModelCollisionAccess();
    const XK::CollModelAccess& access = XK::xk_CollModel_GetAccess();
    XK::Model* cube = XK::xk_Model_CreateCube("FlagCube", 2.0f);
    ASSERT_NE(cube, nullptr);
    auto* material = new XK::Material("FlagStone");
    ASSERT_TRUE(XK::xk_Model_ReplaceMaterial(cube, material, XK::xk_Model_GetFaceMaterial(cube, 0)));
    material->Release(); // the model holds it now
    material->collisionBits = 0x5;
    XK::xk_Material_SetSubstance(7, material);
    cube->geometry->faces[0].aux = 0x60;

    XK::CollModelFace face;
    access.triangle(cube, 0, &face);
    EXPECT_EQ(face.flags, 0x60);
    EXPECT_TRUE(face.hasMaterial);
    EXPECT_EQ(face.materialBits, 0x5u);
    EXPECT_EQ(face.substance, 7);

    XK::CollModelFace overridden;
    access.material(material, &overridden);
    EXPECT_TRUE(overridden.hasMaterial);
    EXPECT_EQ(overridden.materialBits, 0x5u);
    EXPECT_EQ(overridden.substance, 7);
    XK::ReferenceCount colour;
    XK::CollModelFace bare;
    access.material(&colour, &bare);
    EXPECT_FALSE(bare.hasMaterial);

    cube->Release();
    XK::xk_CollModel_SetAccess({});
}

} // namespace
