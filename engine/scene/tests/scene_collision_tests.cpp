// Scene files read with the dynamics layer's own collision reader: the geometry of a root record
// must name the caller's lump (and the lumps under it), never the stand-in the record was read
// onto. Run under the sanitizers, a stale root shows as a read of freed memory.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/physics/collgeom.h"
#include "engine/physics/physics_hooks.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/writer/scene_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace XK {
namespace {

TestMesh& Mesh() {
  static TestMesh mesh = xk_TestMesh_Box({-1, -1, -1}, {1, 1, 1}, 12);
  return mesh;
}

// A model object standing for the test mesh, taken from a throw-away lump.
LumpObject* MeshObject() {
  Lump* holder = xk_TestMesh_MakeLump(&Mesh(), "holder");
  LumpObject* object = holder->object;
  object->AddRef();
  delete holder;
  return object;
}

LumpObject* ReadMeshRecord(SceneReadState&, Lump*) { return MeshObject(); }
LumpObject* LoadMeshModel(const char*, Lump*, bool) { return MeshObject(); }

// A version-3 chunk: read to its end, then the geometry is built from the lump tree it was read for.
std::vector<uint8_t> OldChunk() {
  SaveStream s;
  for (uint32_t word : {3u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) {
    s.WriteU32(word); // version, no entries, bounds, no old faces
  }
  std::vector<uint8_t> bytes = s.Bytes();
  bytes.insert(bytes.end(), {0, 0, 0}); // a node without children or split axes
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(0); // checksum, not compared
  }
  return bytes;
}

class SceneCollision : public ::testing::Test {
protected:
  void SetUp() override {
    xk_TestMesh_InstallAccess();
    xk_Physics_InstallLumpHooks();
    xk_LumpType_RegisterReader(xk_SaveType("MODL"), ReadMeshRecord);
    xk_Scene_SetOldSceneHooks({LoadMeshModel, nullptr});
  }
  void TearDown() override {
    xk_LumpType_RegisterReader(xk_SaveType("MODL"), nullptr);
    xk_Scene_SetOldSceneHooks({});
    xk_Lump_SetHooks({});
  }

  // The lumps a filtered box query over the root's geometry meets.
  static std::set<Lump*> LumpsMet(Lump* root) {
    EXPECT_TRUE(root->flags & XK_LUMP_FLAG_HAS_COLLISION);
    auto* geometry = static_cast<xkCollGeom*>(root->collisionData);
    if (!geometry) {
      return {};
    }
    std::set<Lump*> met;
    const xkBox box{{-5, -5, -5}, {5, 5, 5}};
    xk_CollGeom_QueryBox(
        geometry, box, nullptr, nullptr, nullptr,
        [](xkCollGeomEntry* entry, int, void* user) {
          static_cast<std::set<Lump*>*>(user)->insert(entry->lump);
          return 0;
        },
        nullptr, &met, 0x1, 0x0);
    return met;
  }
};

TEST_F(SceneCollision, RecordFormatRootGeometryNamesTheCallersLumps) {
  SceneNode root;
  root.hasName = true;
  root.name = "board";
  root.saveType = xk_SaveType("MODL");
  SceneNode child = root;
  child.name = "temple";
  child.matrix.t = {0.5f, 0, 0};
  root.children = {child};
  root.tail = {{1, OldChunk()}};
  SaveStream file;
  ASSERT_EQ(xk_SceneWriter_Write(root, 0x400, &file), 0);

  Lump target;
  const std::vector<uint8_t> bytes = file.Bytes();
  ASSERT_EQ(Lump_LoadFromMemory(&target, bytes.data(), bytes.size(), ""), 0);
  ASSERT_NE(target.firstChild, nullptr);
  EXPECT_EQ(LumpsMet(&target), (std::set<Lump*>{&target, target.firstChild}));
}

TEST_F(SceneCollision, OldFormatRootGeometryNamesTheCallersLump) {
  OldSceneRecord root;
  root.name = "board";
  root.objectName = "BOARD";
  root.kind = 1;
  root.level = -1;
  SaveStream file;
  xk_SceneWriter_WriteOld({root}, 0x208, &file);
  std::vector<uint8_t> bytes = file.Bytes();
  bytes.back() = 0;
  bytes[bytes.size() - 2] = 1; // the tail flag: collision geometry follows
  const std::vector<uint8_t> chunk = OldChunk();
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  bytes.insert(bytes.end(), 8, 0);

  Lump target;
  ASSERT_EQ(Lump_LoadFromMemory(&target, bytes.data(), bytes.size(), ""), 0);
  EXPECT_EQ(LumpsMet(&target), std::set<Lump*>{&target});
}

} // namespace
} // namespace XK
