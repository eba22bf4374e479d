// Finding and loading materials by name through the material search paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/foundation/core/error.h"
#include "engine/foundation/data/data_path.h"
#include "engine/materials/material_lookup.h"
#include "engine/materials/mt2_handler.h"
#include "engine/materials/tests/material_fixture.h"
#include "engine/materials/tests/mtl_bytes.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {
namespace {

// Runs inside a temporary folder whose "MATS" folder is the material search path.
class MaterialLookup : public MaterialTest {
 protected:
  // The search path "MATS" is relative, so the working directory has to move into the temporary
  // folder for lookups to find the files a test writes. The old directory is kept for TearDown.
  void SetUp() override {
    xk_Mat2XML_RegisterHandlers();
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    info = xk_DataPath_Construct();
    xk_DataPath_AddPath(info, kMaterialPaths, "MATS", 0, 0.0f);
  }
  void TearDown() override {
    // Materials and images go first, while the data path still exists. The working directory is
    // restored last but before dir is destroyed, since Windows does not remove a folder that is a
    // process's current directory.
    MaterialTest::TearDown();
    xk_DataPath_Destroy();
    std::filesystem::current_path(m_previous);
  }
  void WriteBinary(const char* name) {
    Bytes file;
    file.U16(0x0500).U32(1).Layer50("", 0, 1.0f, 0).Trailer50(0x400);
    dir.Write(std::string("MATS/") + name, std::string(file.data.begin(), file.data.end()));
  }
  TempDir dir;
  ApplicationInfo* info = nullptr;

 private:
  std::filesystem::path m_previous;
};

// The layered flag shows which reader ran: it is clear on the material from the XML file and set
// on the one from the binary file. The lower-case queries also check that case does not matter.
TEST_F(MaterialLookup, AnXmlFileComesBeforeABinaryFileOfTheSameName) {
  WriteBinary("BOTH.MTL");
  dir.Write("MATS/BOTH.MT2", "<Material><Pass/></Material>");
  WriteBinary("ONLY.MTL");
  std::string path;
  EXPECT_EQ(xk_Material_ResolveFileName("both", &path), XK_MATERIAL_FILE_MT2);
  EXPECT_EQ(path, "MATS\\BOTH.MT2");
  EXPECT_EQ(xk_Material_ResolveFileName("only", &path), XK_MATERIAL_FILE_MTL);
  EXPECT_EQ(xk_Material_ResolveFileName("none", &path), XK_MATERIAL_FILE_NONE);
  Material* both = xk_Material_Load("both");
  ASSERT_NE(both, nullptr);
  EXPECT_FALSE(both->flags2 & XK_MATFLAG2_LAYERED);
  Material* only = xk_Material_Load("only");
  ASSERT_NE(only, nullptr);
  EXPECT_TRUE(only->flags2 & XK_MATFLAG2_LAYERED);
  EXPECT_EQ(xk_Material_Load("none"), nullptr);
}

TEST_F(MaterialLookup, ASecondLoadReturnsTheSameMaterialWithOneMoreReference) {
  WriteBinary("ROCK.MTL");
  Material* first = xk_Material_Load("rock");
  ASSERT_NE(first, nullptr);
  // Taken as a baseline, so the test does not depend on how many references a first load leaves.
  const int32_t count = first->Count();
  EXPECT_EQ(xk_Material_Load("ROCK"), first);
  EXPECT_EQ(first->Count(), count + 1);
  EXPECT_EQ(xk_Material_Load("rock.mtl"), first) << "the lookup name ends at the first '.'";
  // With this flag set the listed material is passed over. The load makes another, which goes to
  // the head of the list.
  first->flags |= XK_MATFLAG_RELOAD;
  Material* again = xk_Material_Load("rock");
  EXPECT_NE(again, first) << "a reload flag reads the file again";
  EXPECT_EQ(xk_Materials_First(), again);
}

TEST_F(MaterialLookup, NamesWithABackslashMatchTheFullPathOthersTheShortName) {
  auto* made = new Material("MODELS\\Board\\Wood", 0xFF808080u);
  EXPECT_EQ(xk_Material_FindLoaded("wood"), made);
  EXPECT_EQ(xk_Material_FindLoaded("models\\board\\wood"), made);
  // A backslash in the query means a comparison with the whole path, so a partial path fails
  // although its last part matches.
  EXPECT_EQ(xk_Material_FindLoaded("board\\wood"), nullptr);
  // No file of this name was written, so the load can succeed only through the list of live
  // materials.
  EXPECT_EQ(xk_Material_Load("Wood"), made) << "a material made in code is found while it lives";
}

TEST_F(MaterialLookup, BasedOffOfReadsTheBaseIntoTheSameMaterialAndRefusesACycle) {
  dir.Write("MATS/BASE.MT2", R"(<Material><DoubleSided Value="TRUE"/><Pass Number="0"><NeedsTimeInfo Value="TRUE"/></Pass></Material>)");
  dir.Write("MATS/CHILD.MT2",
            R"(<Material><BasedOffOf Name="base"/><Pass Number="0"><NeedsScreenPos Value="TRUE"/></Pass><Pass/></Material>)");
  Material* child = xk_Material_Load("child");
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->flags & XK_MATFLAG_DOUBLE_SIDED);
  // The base's pass 0 and the child's pass 0 are one pass, and the child's unnumbered pass is the
  // second; without the sharing there would be three.
  ASSERT_EQ(child->passCount, 2);
  // One bit comes from the base's setting and the other from the child's, so both must be present.
  EXPECT_EQ(child->passes[0]->needs & ((1u << 12) | (1u << 6)), (1u << 12) | (1u << 6)) << "pass 0 is shared by number";

  dir.Write("MATS/LOOPA.MT2", R"(<Material><Pass/><BasedOffOf Name="loopb"/></Material>)");
  dir.Write("MATS/LOOPB.MT2", R"(<Material><Pass/><BasedOffOf Name="loopa"/></Material>)");
  // Cleared so that an error left by an earlier call cannot satisfy the check at the end.
  xk_SetLastError(0);
  Material* loop = xk_Material_Load("loopa");
  // The repeated include is refused with an error, but the load still returns the material,
  // holding one pass from each file.
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->passCount, 2) << "each file read once";
  EXPECT_EQ(xk_LastError(), ERR_INVALID_PARAMETER);
}

// The base's shadow pass comes second, so it replaces the one the including file opened; the
// including file then goes on filling the pass that is in place.
TEST_F(MaterialLookup, ABaseWithItsOwnShadowPassReplacesTheOneBeingFilled) {
  dir.Write("MATS/SHADOWBASE.MT2", R"(<Material><ShadowPass><NeedsTimeInfo Value="TRUE"/></ShadowPass></Material>)");
  dir.Write("MATS/SHADOWED.MT2",
            R"(<Material><ShadowPass><BasedOffOf Name="shadowbase"/><NeedsScreenPos Value="TRUE"/></ShadowPass></Material>)");
  Material* shadowed = xk_Material_Load("shadowed");
  ASSERT_NE(shadowed, nullptr);
  ASSERT_NE(shadowed->shadowPass, nullptr);
  // One setting comes from the base's pass and one from the line after the include. Only one bit
  // would mean that the base was lost or that filling went on in the replaced pass.
  EXPECT_EQ(shadowed->shadowPass->needs & ((1u << 12) | (1u << 6)), (1u << 12) | (1u << 6));
}

TEST_F(MaterialLookup, AFailedBinaryReadLeavesNoHalfMadeMaterial) {
  // The explicit length is needed because the data begins with a zero byte; without it the string
  // would be empty.
  dir.Write("MATS/BROKEN.MTL", std::string("\x00\x05\x09\x00", 4));
  const int before = xk_Materials_Count();
  EXPECT_EQ(xk_Material_Load("broken"), nullptr);
  EXPECT_EQ(xk_Materials_Count(), before);
  dir.Write("MATS/SEALED.MT2", "MT2S....");
  EXPECT_EQ(xk_Material_Load("sealed"), nullptr);
  EXPECT_EQ(xk_Materials_Count(), before);
}

// A new material goes to the head of the list, so the order starts as c, b, a. Moving a and then b
// to the tail gives c, a, b, and head stays at the first one gathered. The fixture's TearDown
// deletes them, so the test does not.
TEST_F(MaterialLookup, GatheringMovesMaterialsToTheTailInOrder) {
  auto* a = new Material("a");
  auto* b = new Material("b");
  auto* c = new Material("c");
  Material* head = nullptr;
  xk_Material_AddToList(a, &head);
  xk_Material_AddToList(b, &head);
  EXPECT_EQ(head, a);
  std::vector<Material*> order;
  for (Material* m = xk_Materials_First(); m; m = m->next) order.push_back(m);
  EXPECT_EQ(order, (std::vector<Material*>{c, a, b}));
  Material* copy = xk_Material_CreateNamedCopy(c, "copy");
  EXPECT_STREQ(copy->GetName(), "copy");
  EXPECT_EQ(xk_Material_CreateNamedCopy(nullptr, "none"), nullptr);
}

} // namespace
} // namespace XK::Test
