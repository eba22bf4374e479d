// The mesh queues: material chains and instance batches with instancing off and on, overrides
// and translucent materials kept out of batches and chains, and the capacity of one frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/materials/material.h"
#include "engine/render/scene_view.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/mesh_queue.h"
#include "engine/scene/model/model_procedural.h"

namespace XK::Test {
namespace {

// A queue item has two links: next joins the items of one material, batchNext the instances of one
// mesh. The flag picks which to follow, and a null item gives 0.
int ChainLength(const MeshQueueItem* item, bool batch) {
  int n = 0;
  for (; item; item = batch ? item->batchNext : item->next) ++n;
  return n;
}

class MeshQueues : public ::testing::Test {
protected:
  void SetUp() override {
    xk_Batches_RegisterConsoleVariable();
    model_ = xk_Model_CreateCube("queued", 1.0f);
    material_ = new Material("own");
    // The mesh takes over the creation reference, so the fixture does not release the material
    // itself.
    model_->geometry->meshes[0].material = material_;
    for (int i = 0; i < 3; ++i) {
      lumps_.push_back(new Lump(XK_LUMP_TYPE_MODEL));
      Lump_SetObject(lumps_.back(), model_);
    }
  }
  // The reset comes first because it also clears the batch count held in the mesh, which must
  // still exist then. Instancing is a global switch and is turned off for the next test.
  void TearDown() override {
    xk_MeshQueue_Reset();
    xk_Batches_Enabled() = false;
    for (Lump* lump : lumps_) delete lump;
    model_->Release();
  }
  void GatherAll() {
    for (Lump* lump : lumps_) xk_Model_GatherMeshes(nullptr, lump, model_);
  }
  ModelMesh& Mesh() { return model_->geometry->meshes[0]; }
  Model* model_ = nullptr;
  Material* material_ = nullptr;
  std::vector<Lump*> lumps_;
};

TEST_F(MeshQueues, InstancingOnAndOff) {
  struct Case {
    bool instancing;
    // All three lumps share a mesh and material. Off, each has its own place in the material's
    // chain; on, one chained item stands for the batch of three. The queue counts three items
    // either way.
    int chained, batchCount, batched;
  } cases[] = {{false, 3, 0, 0}, {true, 1, 3, 3}};
  for (const Case& c : cases) {
    xk_Batches_Enabled() = c.instancing;
    GatherAll();
    MeshQueue& q = xk_MeshQueue();
    EXPECT_EQ(q.count, 3u);
    ASSERT_EQ(q.materials.size(), 1u);
    EXPECT_EQ(q.materials[0], material_);
    EXPECT_EQ(ChainLength(q.chains[material_].items, false), c.chained) << "instancing " << c.instancing;
    EXPECT_EQ(Mesh().batchCount, c.batchCount);
    EXPECT_EQ(ChainLength(xk_ModelMesh_BatchChain(&Mesh()), true), c.batched);
    // Also puts the mesh's batch count back to 0, so the next case starts afresh.
    xk_MeshQueue_Reset();
    EXPECT_EQ(Mesh().batchCount, 0);
  }
}

TEST_F(MeshQueues, OverriddenAndTranslucentMeshesAreNeverBatched) {
  xk_Batches_Enabled() = true;
  auto* forced = new Material("forced");
  lumps_[1]->materialOverride = forced;  // the lump takes the creation reference
  lumps_[1]->flags |= XK_LUMP_FLAG_FORCE_MATERIAL;
  GatherAll();
  MeshQueue& q = xk_MeshQueue();
  // The first and third lumps form the batch; the overridden middle one goes alone into the chain
  // of its forced material.
  EXPECT_EQ(Mesh().batchCount, 2);
  EXPECT_EQ(ChainLength(q.chains[forced].items, false), 1);
  xk_MeshQueue_Reset();

  // Set between two gathers, because the material's flags are looked at when a mesh is queued.
  material_->flags |= XK_MATFLAG_TRANSLUCENT;
  GatherAll();
  EXPECT_TRUE(q.chains[material_].items == nullptr) << "translucent and sorted: depth buckets only";
  EXPECT_EQ(Mesh().batchCount, 0);
}

// Queues one lump five times more than there is room for: the count must stop at the capacity and
// the chain must hold just as many, so a dropped mesh leaves no link behind.
TEST_F(MeshQueues, AFullQueueDropsFurtherMeshes) {
  MeshQueue& q = xk_MeshQueue();
  for (uint32_t i = 0; i < XK_MESH_QUEUE_CAPACITY + 5; ++i) xk_Model_GatherMeshes(nullptr, lumps_[0], model_);
  EXPECT_EQ(q.count, XK_MESH_QUEUE_CAPACITY);
  EXPECT_EQ(ChainLength(q.chains[material_].items, false), int(XK_MESH_QUEUE_CAPACITY));
}

} // namespace
} // namespace XK::Test
