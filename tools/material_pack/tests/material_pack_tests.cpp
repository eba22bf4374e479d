// The material packer: the shipped sources make materials that load as authored; bad sources are
// refused with the line at fault and leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/foundation/files/file_io.h"
#include "engine/images/image.h"
#include "engine/materials/mt2_handler.h"
#include "engine/materials/mtl_file.h"
#include "testsupport/temp_dir.h"
#include "tools/material_pack/material_source.h"

namespace XK::Test {
namespace {

// Packs the whole source folder into a new temporary folder before each test, so tests read
// freshly made files by name. Materials and images are not owned by the tests; TearDown finds them
// through the engine's lists.
class MaterialPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xk_FileIO_Init();
    xk_Mat2XML_RegisterHandlers();
    // Each entry in the folder must pack. A stray file that is no material source fails here, and
    // the fatal assertion keeps the test body from running.
    for (const auto& entry : std::filesystem::directory_iterator(XK_MATERIAL_SOURCES)) {
      std::string error;
      ASSERT_EQ(XK::MaterialPack::PackFile(entry.path().string(), out.Path().string(), &error), 0) << error;
    }
  }
  void TearDown() override {
    while (Material* m = xk_Materials_First()) delete m;
    while (xkImage* image = xk_Images_First()) xk_Image_Destroy(image);
  }
  // A file that cannot be opened gives an empty vector rather than an error, so callers have to
  // notice it themselves.
  std::vector<uint8_t> Bytes(const char* name) {
    std::ifstream in(out.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Takes a .MTL file through the loader. A failed load is recorded but the material is still
  // returned, so checks that follow may add further failures.
  Material* Binary(const char* name) {
    std::vector<uint8_t> image = Bytes(name);
    auto* material = new Material(name);
    EXPECT_TRUE(CreateFromOldMaterialMemoryBuffer(material, name, &image)) << name;
    return material;
  }
  // The emptiness check tells a file that was not packed from one that does not parse.
  Material* Xml(const char* name) {
    const std::vector<uint8_t> image = Bytes(name);
    EXPECT_FALSE(image.empty()) << name;
    return xk_Mat2XML_Parse(new Material(name), image.data(), image.size());
  }
  TempDir out;
};

TEST_F(MaterialPackTest, TheShippedBinaryMaterialsLoadAsDescribed) {
  Material* felt = Binary("Board_Felt.MTL");
  // ENV_MAPPED is masked out, so it may be set or not; the other bits must match exactly, and an
  // extra flag fails.
  EXPECT_EQ(felt->flags & ~XK_MATFLAG_ENV_MAPPED, XK_MATFLAG_MATERIAL_COLOUR | XK_MATFLAG_LIT | XK_MATFLAG_FOG |
                                                      XK_MATFLAG_FILTERED | XK_MATFLAG_MIPMAP);
  EXPECT_EQ(felt->passCount, 1);
  Material* sea = Binary("Sea.MTL");
  // The source format has force_translucent but no word for this flag, so it has to arise after
  // the source is read.
  EXPECT_TRUE(sea->flags & XK_MATFLAG_TRANSLUCENT);
  EXPECT_EQ(sea->passes[0]->blendState->colourWriteMask, 7u);
  EXPECT_TRUE(sea->layers[0].layerFlags & XK_LAYERFLAG_SCROLL);
  Material* glow = Binary("Glow.MTL");
  EXPECT_EQ(glow->layers[0].blendMode, 5);
  // 3 is what the source word "clamp" stands for.
  EXPECT_EQ(glow->layers[0].addressU, 3);
  Material* wood = Binary("Frame_Wood.MTL");
  // per_pixel is the one source word that reaches flags2, so this bit too is worked out later.
  EXPECT_TRUE(wood->flags2 & XK_MATFLAG2_NEEDS_EXTRA) << "specular";
}

TEST_F(MaterialPackTest, TheShippedXmlMaterialsGiveTheirPasses) {
  Material* parchment = Xml("Parchment.MT2");
  // Fatal on purpose: the next check indexes passes[0].
  ASSERT_EQ(parchment->passCount, 1);
  // The cast is unchecked and relies on materials parsed from XML holding passes of this type.
  EXPECT_NE(static_cast<Material2RenderingPass*>(parchment->passes[0])->code.find("ps_main"), std::string::npos);
  Material* sea = Xml("Sea_Surface.MT2");
  EXPECT_TRUE(sea->flags & XK_MATFLAG_TRANSLUCENT);
  EXPECT_TRUE(sea->flags & XK_MATFLAG_NO_CAST_SHADOWS);
  EXPECT_EQ(sea->passes[0]->depthStencilState->zWrite, 0);
  EXPECT_EQ(static_cast<Material2RenderingPass*>(sea->passes[0])->constants.size(), 1u);
  Material* board = Xml("Board_Shadowed.MT2");
  EXPECT_TRUE(board->passes[0]->needs & (1u << 24)) << "receives shadows";
  EXPECT_NE(board->shadowPass, nullptr);
}

TEST_F(MaterialPackTest, BadSourcesAreRefusedWithTheLineAndWriteNothing) {
  struct Case {
    const char* source;
    const char* error;
  };
  // The number in each error shows how far reading got: in the first case the layer and "lit" are
  // accepted before "shiny" fails. A missing mtl line is found only at the end, so that error has
  // no number.
  const Case cases[] = {
      {"mtl X.MTL\nlayer a\nflags lit shiny\n", "line 3: unknown flag \"shiny\""},
      {"mtl X.MTL\nlayer a opacity\n", "line 2: bad value for layer setting \"opacity\""},
      {"mtl X.MTL\nlayer a\nlayer b\nlayer c\n", "line 4: at most two layers"},
      {"mtl ../X.MTL\nlayer a\n", "line 1: the file name \"../X.MTL\" must not name a folder"},
      {"layer a\n", "no \"mtl\" line names the file to write"},
      {"mtl X.MTL\nsparkle\n", "line 2: unknown keyword \"sparkle\""},
  };
  // Serves as both source and output folder, so a stray X.MTL would be counted below.
  TempDir bad;
  for (const Case& c : cases) {
    // Each case overwrites the same bad.txt, so the loop leaves one source file behind.
    const std::filesystem::path source = bad.Write("bad.txt", c.source);
    std::string error;
    EXPECT_EQ(XK::MaterialPack::PackFile(source.string(), bad.Path().string(), &error), 1) << c.source;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // Pass is never closed, so the document is not well formed.
  const std::filesystem::path xml = bad.Write("Bad.MT2", "<Material><Pass></Material>");
  std::string error;
  EXPECT_EQ(XK::MaterialPack::PackFile(xml.string(), bad.Path().string(), &error), 1);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(bad.Path())) ++files;
  EXPECT_EQ(files, 2) << "only the two sources";
}

} // namespace
} // namespace XK::Test
