// Older model files, written by a small test-side writer: colour halving (0x0503), a mesh centre
// stored as NaN (0x0505), welding and degenerate faces (0x0402), and cut older files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_file.h"

namespace XK::Test {
namespace {

// Collects the bytes of an old model file in the order they are appended, then hands them to the
// current reader. The constructor writes the header, so a test adds only what follows it.
class OldFile {
public:
  explicit OldFile(uint16_t version) {
    U16(0x2345);
    U16(version);
    U32(0); // no edit data
    U32(1); // body size: any non-zero value
    // Files up to 0x0403 have one more header word; without it every later field would be read
    // four bytes off.
    if (version <= 0x0403) U32(0);
  }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  // Copies the value as it lies in memory, so the files have the byte order of the machine running
  // the test.
  void Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  // The model takes its name from the path without folder and extension, here "Old".
  Model* Read() { return xk_Model_ReadFromMemory(bytes.data(), bytes.size(), "old/Old.MDL", 0); }
  std::vector<uint8_t> bytes;
};

// One triangle in one mesh in layout A (0x0503 to 0x0506): 30- or 32-byte faces.
OldFile LayoutA(uint16_t version, uint32_t colour, float meshCentreX) {
  OldFile f(version);
  f.U32(0), f.U32(0);                    // no edit faces or vertices
  f.F32(1.5f);                           // radius
  for (float v : {0.f, 0.f, 0.f, 2.f, 2.f, 0.f, 1.f, 1.f, 0.f}) f.F32(v); // box and centre
  f.U16(1);
  char slot[32] = "default";
  f.Raw(slot, 32);
  f.U32(1);                              // faces
  f.U16(0);
  // The extra field makes the difference between the face sizes: 2 + 12 + 16 = 30 bytes in 0x0503
  // and 32 from 0x0504 on. The reader keeps its value as the face's aux.
  if (version >= 0x0504) f.U16(7);
  for (uint32_t i : {0u, 1u, 2u}) f.U32(i);
  f.Zeros(16);
  f.U32(3);                              // vertices
  const float positions[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  // Each vertex takes 12 bytes of position, 12 of normal, 16 zero bytes and 4 of colour, 44 in
  // all.
  for (const auto& p : positions) {
    for (float c : p) f.F32(c);
    for (float n : {0.f, 0.f, 1.f}) f.F32(n);
    f.Zeros(16);
    f.U32(colour);
  }
  f.U16(1);                              // meshes
  f.F32(meshCentreX), f.F32(0.0f), f.F32(0.0f);
  f.U32(0), f.U32(0), f.U32(0);          // no strip
  f.U32(0), f.U32(3), f.U32(3);          // the list
  for (uint32_t i : {0u, 1u, 2u}) f.U32(i);
  return f;
}

TEST(OldModelFile, Version0503HalvesColoursAndMakesThemOpaque) {
  // Each colour channel is halved and rounded down, so 0xFF becomes 0x7F, 0x80 becomes 0x40 and
  // 0x40 becomes 0x20. The stored alpha of 0 is replaced by 255 instead of being halved.
  Model* model = LayoutA(0x0503, 0x00FF8040, 1.0f).Read();
  ASSERT_STREQ(model->name, "Old");
  ASSERT_EQ(model->geometry->vertexCount, 3);
  ModelVertex v{};
  xk_Model_GetVertex(model, 0, &v);
  EXPECT_EQ(v.colour, 0xFF7F4020u) << "alpha 255, red 127, green 64, blue 32";
  EXPECT_EQ(model->geometry->meshes[0].material, nullptr) << "the \"default\" slot";
  model->Release();
}

// The NaN centre makes the reader work out the mesh bounds from the vertices. The box from (0, 0)
// to (2, 2) has its centre at (1, 1), and all three corners lie √2 from it.
TEST(OldModelFile, Version0505RecomputesANaNMeshCentre) {
  Model* model = LayoutA(0x0505, 0xFFFFFFFF, std::numeric_limits<float>::quiet_NaN()).Read();
  ASSERT_EQ(model->geometry->MeshCount(), 1);
  const ModelMesh& mesh = model->geometry->meshes[0];
  EXPECT_FLOAT_EQ(mesh.centre.x, 1.0f);
  EXPECT_FLOAT_EQ(mesh.centre.y, 1.0f);
  EXPECT_FLOAT_EQ(mesh.box.max.x, 2.0f);
  EXPECT_FLOAT_EQ(mesh.radius, std::sqrt(2.0f));
  EXPECT_EQ(model->geometry->faces[0].aux, 7);
  model->Release();
}

// A 0x0402 file of the given positions and faces, no materials.
OldFile Version0402(const std::vector<std::array<float, 3>>& positions, const std::vector<std::array<uint16_t, 3>>& faces) {
  OldFile f(0x0402);
  // Counts are 16-bit in this version: vertices, then faces, then materials.
  f.U16(uint16_t(positions.size()));
  f.U16(uint16_t(faces.size()));
  f.U16(0);
  f.U32(0), f.U32(0);
  for (const auto& p : positions) {
    for (float c : p) f.F32(c);
    f.Zeros(12);
    f.F32(0.25f), f.F32(0.75f);
    f.Zeros(4); // 36-byte records
  }
  for (const auto& face : faces) {
    for (uint16_t i : face) f.U16(i);
    f.Zeros(12);
    // A face record is 6 + 12 + 2 = 20 bytes. Its last field is the material index; with no
    // materials in the file, the 3 can only be seen again as the face's group.
    f.U16(3);
  }
  return f;
}

TEST(OldModelFile, Version0402WeldsEqualCornersAndKeepsAllDegenerateFaces) {
  // Vertices 1 and 3 are equal in every field, so five become four and both faces then refer to
  // the same corner.
  Model* model = Version0402({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{{0, 1, 2}}, {{3, 4, 2}}}).Read();
  ASSERT_NE(model->editData, nullptr);
  EXPECT_EQ(model->editData->VertexCount(), 4) << "the two corners at (1, 0, 0) welded";
  EXPECT_EQ(model->editData->faces[0].group, 3) << "the material index kept as the group";
  EXPECT_FLOAT_EQ(model->editData->faces[0].uv[0][1], 0.75f);
  EXPECT_EQ(model->geometry->faceCount, 2);
  model->Release();
  // All three points lie on one line, so leaving out degenerate faces would empty the model; both
  // are kept in that case.
  Model* flat = Version0402({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{{0, 1, 2}}, {{2, 1, 0}}}).Read();
  EXPECT_EQ(flat->editData->FaceCount(), 2) << "every face degenerate: none removed";
  flat->Release();
}

TEST(OldModelFile, CutOldFilesFailCleanly) {
  // The smallest complete file: it must load as an empty model and not be taken for a cut one.
  Model* empty = Version0402({}, {}).Read();
  ASSERT_NE(empty->editData, nullptr) << "a 0x0402 file of no vertices or faces";
  EXPECT_EQ(empty->editData->VertexCount(), 0);
  empty->Release();
  for (const OldFile& file : {LayoutA(0x0503, 0, 0.0f), LayoutA(0x0505, 0, 0.0f),
                              Version0402({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}}})}) {
    // Tries every length from 0 up to one byte short. A cut file may give null or a model, and a
    // model is released; what counts is that the reader returns each time.
    for (size_t size = 0; size < file.bytes.size(); ++size) {
      // Each cut is copied to a vector of its own length, so the bytes that were removed do not
      // still lie behind the end for the reader to find.
      std::vector<uint8_t> cut(file.bytes.begin(), file.bytes.begin() + std::ptrdiff_t(size));
      if (Model* m = xk_Model_ReadFromMemory(cut.data(), cut.size(), "cut.MDL", 0)) m->Release();
    }
  }
}

} // namespace
} // namespace XK::Test
