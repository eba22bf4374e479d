// The model file: round trips, header and slot rules, the placeholder, and bad files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

// Keeps edit data on loading, which the round trips compare, and counts the linked models before
// and after. A test that forgets a release, or a reader that leaves a half-read model behind,
// fails in TearDown.
class ModelFile : public ::testing::Test {
protected:
  void SetUp() override {
    xk_ModelFlags() = XK_MODELFLAGS_KEEP_EDIT_DATA;
    baseline_ = xk_Models_LinkedCount();
  }
  void TearDown() override {
    xk_ModelFlags() = 0;
    EXPECT_EQ(xk_Models_LinkedCount(), baseline_) << "every model released";
  }
  int baseline_ = 0;
};

// Counts, indices, strips and lists must match exactly; the tolerance is for positions alone. A
// failed ASSERT leaves only this helper, not the test that called it.
void ExpectSameGeometry(Model* a, Model* b, float tolerance) {
  ASSERT_NE(b->geometry, nullptr);
  ASSERT_EQ(a->geometry->vertexCount, b->geometry->vertexCount);
  ASSERT_EQ(a->geometry->faces.size(), b->geometry->faces.size());
  for (size_t f = 0; f < a->geometry->faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a->geometry->faces[f].index[k], b->geometry->faces[f].index[k]);
  }
  for (int v = 0; v < a->geometry->vertexCount; ++v) {
    ModelVertex x{}, y{};
    xk_Model_GetVertex(a, v, &x);
    xk_Model_GetVertex(b, v, &y);
    EXPECT_NEAR(x.position.x, y.position.x, tolerance);
    EXPECT_NEAR(x.position.y, y.position.y, tolerance);
    EXPECT_NEAR(x.position.z, y.position.z, tolerance);
  }
  ASSERT_EQ(a->geometry->MeshCount(), b->geometry->MeshCount());
  for (int m = 0; m < a->geometry->MeshCount(); ++m) {
    EXPECT_EQ(a->geometry->meshes[size_t(m)].strip, b->geometry->meshes[size_t(m)].strip);
    EXPECT_EQ(a->geometry->meshes[size_t(m)].list, b->geometry->meshes[size_t(m)].list);
  }
}

TEST_F(ModelFile, PlainAndCompressedRoundTrips) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    Model* model = MakeSkinnedBar(6);
    if (compressed) model->flags2 |= XK_MODEL2_COMPRESSED;
    Model* loaded = RoundTrip(model, true);
    // Compressed positions are rounded to steps of the box, so a small error is allowed: for an x
    // extent of 2 it is 2 / 65534, about 0.00003. The x extent serves for all three axes. Plain
    // files must give back the exact values.
    const float tolerance = compressed ? (model->box.max.x - model->box.min.x) / 65534.0f : 0.0f;
    ExpectSameGeometry(model, loaded, tolerance);
    EXPECT_EQ(loaded->checksum, model->checksum);
    ASSERT_NE(loaded->geometry->skeleton, nullptr);
    EXPECT_EQ(loaded->geometry->skeleton->boneCount, 2);
    ASSERT_NE(loaded->editData, nullptr);
    EXPECT_EQ(loaded->editData->FaceCount(), model->editData->FaceCount());
    ASSERT_NE(loaded->editData->skin, nullptr);
    EXPECT_EQ(loaded->geometry->boneWeights[0], model->geometry->boneWeights[0]);
    model->Release();
    loaded->Release();
  }
}

TEST_F(ModelFile, FlatAxisQuantisesToItsValue) {
  Model* model = MakeCube(true);
  // Puts every vertex at the same x, so that axis has no extent to scale by. The value must come
  // back exactly, not as a division by zero or a rounded number.
  for (xkV3& p : model->geometry->positions[0]) p.x = 3.25f;
  model->flags2 |= XK_MODEL2_COMPRESSED;
  Model* loaded = RoundTrip(model, false);
  for (const xkV3& p : loaded->geometry->positions[0]) EXPECT_EQ(p.x, 3.25f);
  model->Release();
  loaded->Release();
}

TEST_F(ModelFile, DefaultSlotHasNoMaterialAndNamesResolve) {
  auto* stone = new Material("stone");
  // The lookup hands out a reference of its own, hence the AddRef, and returns null for an unknown
  // name. It has no captures because it is passed as a plain function.
  xk_Model_SetMaterialLookup([](const char* name, Model*) -> Material* {
    for (Material* m = xk_Materials_First(); m; m = m->next) {
      if (std::strcmp(m->GetName(), name) == 0) {
        m->AddRef();
        return m;
      }
    }
    return nullptr;
  });
  Model* model = MakeCube(true);
  // Faces 0 to 5 keep no material and 6 to 11 get stone, which splits the cube into two meshes.
  for (size_t f = 6; f < model->editData->faces.size(); ++f) model->editData->faces[f].material = stone;
  ASSERT_EQ(xk_Model_BuildGeometry(model, nullptr, 0x0FFFFFBF), 0);
  ASSERT_EQ(model->geometry->MeshCount(), 2);
  std::vector<uint8_t> bytes;
  xk_Model_Write(&bytes, model, false, true);
  // The writer names a mesh without material "Default"; the reader takes any case.
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("Default");
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same seven letters, so nothing after it in the file moves.
  std::memcpy(bytes.data() + at, "default", 7);
  Model* loaded = xk_Model_ReadFromMemory(bytes.data(), bytes.size(), "x/Cube.MDL", 0);
  // The name is taken from the path, without folder and extension.
  EXPECT_STREQ(loaded->name, "Cube");
  int withStone = 0, without = 0;
  for (const ModelMesh& m : loaded->geometry->meshes) (m.material == stone ? withStone : without) += 1;
  EXPECT_EQ(withStone, 1);
  EXPECT_EQ(without, 1);
  loaded->Release();
  model->Release();
  // The lookup is global, so it is removed before the next test.
  xk_Model_SetMaterialLookup(nullptr);
  stone->Release();
}

TEST_F(ModelFile, HeaderRulesAndPlaceholder) {
  Model* model = MakeCube(true);
  std::vector<uint8_t> bytes;
  xk_Model_Write(&bytes, model, false, true);
  model->Release();

  std::vector<uint8_t> future = bytes;
  // Bytes 2 and 3 hold the version, low byte first, so this makes it 0x0700. A file from a newer
  // version sets an error yet still returns a model, the unit box, so callers can't take a
  // non-null result as success.
  future[2] = 0x00, future[3] = 0x07;
  xk_ClearLastError();
  Model* box = xk_Model_ReadFromMemory(future.data(), future.size(), "future.MDL", 0);
  EXPECT_EQ(xk_LastError(), 59);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->name, "Box");
  EXPECT_EQ(box->geometry->faceCount, 12);
  EXPECT_NEAR(box->box.max.x - box->box.min.x, 1.0f, 1e-3f);
  box->Release();

  // This short header and the wrong first byte below give no placeholder, only null and an error
  // code of their own.
  const uint8_t shortForm[] = {0x34, 0x12, 0x02, 0x06, 0, 0, 0, 0, 0, 0, 2, 0};
  xk_ClearLastError();
  EXPECT_EQ(xk_Model_ReadFromMemory(shortForm, sizeof shortForm, "s.MDL", 0), nullptr);
  EXPECT_EQ(xk_LastError(), 53);

  std::vector<uint8_t> badMagic = bytes;
  badMagic[0] = 0x11;
  xk_ClearLastError();
  EXPECT_EQ(xk_Model_ReadFromMemory(badMagic.data(), badMagic.size(), "m.MDL", 0), nullptr);
  EXPECT_EQ(xk_LastError(), 30);

  // Bounds: minimum x 5 and maximum x -5 are swapped and the centre becomes their midpoint.
  std::vector<uint8_t> flipped = bytes;
  // The sum is 32, where minimum x lies. Maximum x follows three floats later at 44 and centre x
  // at 56. Inserting a field before the bounds in the format shifts all three.
  const size_t bounds = 4 + 4 + 4 + 4 + 12 + 4; // header, counts, has-geometry, radius
  const float five = 5.0f, minusFive = -5.0f, centre = 9.0f;
  std::memcpy(flipped.data() + bounds, &five, 4);
  std::memcpy(flipped.data() + bounds + 12, &minusFive, 4);
  // The stored 9 lies outside the box, so getting 0 back shows that the centre was worked out
  // again and not read.
  std::memcpy(flipped.data() + bounds + 24, &centre, 4);
  Model* fixed = xk_Model_ReadFromMemory(flipped.data(), flipped.size(), "flip.MDL", 0);
  EXPECT_FLOAT_EQ(fixed->box.min.x, -5.0f);
  EXPECT_FLOAT_EQ(fixed->box.max.x, 5.0f);
  EXPECT_FLOAT_EQ(fixed->centre.x, 0.0f);
  fixed->Release();
}

TEST_F(ModelFile, SaveCutsTheCallersExtension) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "xk_model_save";
  std::filesystem::create_directories(folder);
  std::string path = (folder / "thing.dat").string();
  // Saving shortens the path in the caller's own memory, so it needs a writable, null-terminated
  // buffer and not a string's c_str().
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  Model* model = MakeCube(true);
  EXPECT_EQ(xk_Model_Save(buffer.data(), model, true, true), 0);
  EXPECT_STREQ(buffer.data(), (folder / "thing").string().c_str());
  EXPECT_TRUE(std::filesystem::exists(folder / "thing.MDL"));
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(folder / "thing.MDL.tmp"));
  model->Release();
  std::filesystem::remove_all(folder);
}

TEST_F(ModelFile, TruncationsAndMutationsFailCleanly) {
  Model* model = MakeSkinnedBar(3);
  std::vector<uint8_t> bytes;
  xk_Model_Write(&bytes, model, true, true);
  model->Release();
  // Tries every length from 0 up to one byte short. Each cut gets a buffer of just that size, so a
  // memory checker can notice a read past its end.
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
    // Null and a partly filled model are both accepted; what counts is that reading ends normally
    // and the result can be released.
    if (Model* m = xk_Model_ReadFromMemory(cut.data(), cut.size(), "cut.MDL", 0)) {
      EXPECT_TRUE(m->geometry == nullptr || std::strcmp(m->name, "Box") == 0 || m->geometry->vertexCount >= 0);
      m->Release();
    }
  }
  // The fixed seed makes each run try the same mutations, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> mutated = bytes;
    // One to eight bytes are overwritten. The same place may be hit twice or get its old value, so
    // some rounds change less.
    const int changes = 1 + int(random() % 8);
    for (int c = 0; c < changes; ++c) mutated[random() % mutated.size()] = uint8_t(random());
    if (Model* m = xk_Model_ReadFromMemory(mutated.data(), mutated.size(), "mutated.MDL", 0)) m->Release();
  }
}

} // namespace
} // namespace XK::Test
