/*
 * Checks the vehicle list across one sandbox's life and the start of the next, then the helpers
 * that sort part names and grow bounds. The list points at the caller's own vehicles, and a mass
 * change reaches the body through the vehicle's lump.
 */
#include "engine/physics/dynamics/objects/vehicles.h"

#include <gtest/gtest.h>

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {
namespace {

TEST(Vehicles, TheListFindsMarksAndWeighsItsCarsAndForgetsThemAtStartUp) {
  // Declared outside the block because car.parts is read after the first sandbox is gone.
  xkVehicle car{}, van{};
  {
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    car.lump = sandbox.AddBox({1.0f, 0.5f, 2.0f}, 1000.0f, xk_Sandbox_Pose(0, 1, 0))->lump;
    van.lump = sandbox.AddBox({1.0f, 1.0f, 2.5f}, 2000.0f, xk_Sandbox_Pose(5, 1, 0))->lump;
    car.wheelMass = 20.0f;
    xk_Vehicle_Add(&car);
    xk_Vehicle_Add(&van);
    EXPECT_EQ(xk_Vehicle_First(), &van);
    EXPECT_EQ(xk_Vehicle_OfLump(car.lump), &car);
    EXPECT_EQ(xk_Vehicle_OfLump(nullptr), nullptr);
    xk_Vehicle_MarkAll();
    EXPECT_EQ(car.marked, 1u);
    EXPECT_EQ(van.marked, 1u);

    const xkDynObject* body = xk_DynObject_Of(car.lump);
    // Read before the mass changes: going from 1000 to 1500 scales moments and wheel mass alike by
    // 1.5, so 20 becomes 30.
    const float momentY = body->moments.y;
    xk_Vehicle_SetMass(&car, 1500.0f);
    EXPECT_FLOAT_EQ(body->mass, 1500.0f);
    EXPECT_FLOAT_EQ(body->moments.y, momentY * 1.5f);
    EXPECT_FLOAT_EQ(car.wheelMass, 30.0f);
    xk_Vehicle_SetMass(&car, 0.0f);
    EXPECT_FLOAT_EQ(body->mass, XK_VEHICLE_LEAST_MASS);

    for (int i = 0; i < 40; ++i) ASSERT_NE(xk_Vehicle_AddPart(&car, van.lump), nullptr);
    EXPECT_EQ(car.parts->lump, van.lump);
  }
  // Shut-down took the parts' pool; the next start-up empties the list.
  EXPECT_EQ(car.parts, nullptr);
  PhysSandbox again;
  EXPECT_EQ(xk_Vehicle_First(), nullptr);
}

TEST(Vehicles, PartNamesAndBounds) {
  struct Case {
    const char* name;
    bool body;
  };
  for (const Case& c : {Case{"door_l", true}, Case{"LIT_head", false}, Case{"spoiler2", false}, Case{"flame_exhaust", false},
                        Case{"nose", false}, Case{"nosecone", true}, Case{"lit_head", true}}) {
    EXPECT_EQ(xk_Vehicle_IsBodyPart(c.name), c.body) << c.name;
  }
  // Starts inside out, so the first vertex replaces both corners.
  xkBox box = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  const xkV3 vertices[] = {{1, -2, 3}, {-1, 4, 0}, {0, 0, -5}};
  xk_Vehicle_AddBounds(&box, vertices, 3);
  EXPECT_EQ(box.min.x, -1.0f);
  EXPECT_EQ(box.min.y, -2.0f);
  EXPECT_EQ(box.min.z, -5.0f);
  EXPECT_EQ(box.max.x, 1.0f);
  EXPECT_EQ(box.max.y, 4.0f);
  EXPECT_EQ(box.max.z, 3.0f);
}

}  // namespace
}  // namespace XK
