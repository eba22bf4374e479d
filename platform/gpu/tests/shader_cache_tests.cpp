#include "platform/gpu/shader/shader_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/tests/shader_table.h"
#include "testsupport/disk_flushes.h"
#include "testsupport/planted_file.h"
#include "testsupport/temp_dir.h"

namespace XK {
namespace {

TEST(ShaderCache, SecondTranslationComesFromTheFile) {
  XK::Test::TempDir dir;
  const GpuShaderCache cache((dir.Path() / "shaders").string());
  std::string glsl, errors;
  ASSERT_EQ(xk_Shader_TranslateCached(&cache, 0x1234, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  std::string stored;
  ASSERT_TRUE(cache.Load(GpuStage::Vertex, 0x1234, &stored));
  EXPECT_EQ(stored, glsl);
  // The cache answers by hash: different source text under the same hash returns the stored program.
  std::string again;
  EXPECT_EQ(xk_Shader_TranslateCached(&cache, 0x1234, "not hlsl", "vs_main", "vs_3_0", &again, &errors), kGpuOk);
  EXPECT_EQ(again, glsl);
  EXPECT_FALSE(cache.Load(GpuStage::Pixel, 0x1234, &stored));
}

TEST(ShaderCache, FailuresAreNotCached) {
  XK::Test::TempDir dir;
  const GpuShaderCache cache(dir.Path().string());
  std::string glsl, errors;
  EXPECT_EQ(xk_Shader_TranslateCached(&cache, 7, "broken(", "vs_main", "vs_3_0", &glsl, &errors), kGpuErrorCompile);
  EXPECT_FALSE(errors.empty());
  std::string stored;
  EXPECT_FALSE(cache.Load(GpuStage::Vertex, 7, &stored));
}

// An entry names the translator as its files stand now: the identity the build wrote is the one
// its script makes of the translator's sources and libraries as they are, so an edited
// translator, with no version to bump, never serves the entries of the one before.
TEST(ShaderCache, EntriesNameTheTranslatorAsItsFilesStandNow) {
  XK::Test::TempDir dir;
  const std::string header = (dir.Path() / "identity.h").string();
  const std::string command = std::string(XK_CMAKE) + " \"-DFILES=" XK_TRANSLATOR_FILES "\" -DNAME=kIdentity \"-DOUTPUT=" +
                              header + "\" -P \"" XK_FILE_IDENTITY_SCRIPT "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string text = dir.Read("identity.h");
  const size_t quote = text.find('"');
  ASSERT_NE(quote, std::string::npos) << text;
  const std::string identity = text.substr(quote + 1, 16);
  const GpuShaderCache cache(dir.Path().string());
  ASSERT_EQ(cache.Store(GpuStage::Vertex, 1, "void main() {}\n"), kGpuOk);
  const std::string entry = dir.Read("vs0000000000000001.glsl");
  EXPECT_EQ(entry.rfind("// xk translated program " + identity + " ", 0), 0u) << entry;
}

// Entries are not flushed to the disk, so a power cut may leave one empty, cut short or
// damaged; another translator's entries (a changed translator, an older build) stand in the
// same place. None is served: each is translated again and replaced.
TEST(ShaderCache, DamagedAndForeignEntriesAreMadeAgain) {
  XK::Test::TempDir dir;
  const GpuShaderCache cache(dir.Path().string());
  std::string glsl, errors;
  ASSERT_EQ(xk_Shader_TranslateCached(&cache, 9, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  const std::string name = std::filesystem::path(cache.PathOf(GpuStage::Vertex, 9)).filename().string();
  const std::string whole = dir.Read(name);
  const size_t header = whole.find('\n') + 1;
  ASSERT_GT(whole.size(), header + 10);
  std::string flipped = whole;
  flipped[header + 5] ^= 0x20;
  // The first line: "// xk translated program <translator> <hash> <length> <checksum>".
  const size_t translator = std::string_view("// xk translated program ").size();
  std::string foreign = whole;
  for (size_t i = translator; i < translator + 16; ++i) foreign[i] = foreign[i] == '0' ? '1' : '0';
  std::string otherHash = whole;
  otherHash[translator + 16 + 16] = 'a';
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"header only", whole.substr(0, header)},
      {"cut short after the header", whole.substr(0, header + (whole.size() - header) / 2)},
      {"one character changed", flipped},
      {"another translator's", foreign},
      {"an older build's", "// xk translated program 2 0000000000000009\n" + whole.substr(header)},
      {"another shader's", otherHash},
      {"grown after its program", whole + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(name, c.text);
    std::string stored;
    EXPECT_FALSE(cache.Load(GpuStage::Vertex, 9, &stored));
    std::string again;
    ASSERT_EQ(xk_Shader_TranslateCached(&cache, 9, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &again, &errors), kGpuOk);
    EXPECT_EQ(again, glsl);
    EXPECT_EQ(dir.Read(name), whole);
    EXPECT_TRUE(cache.Load(GpuStage::Vertex, 9, &stored));
  }
}

// The cache is made again from its source when an entry is lost: storing is not worth a flush
// to the disk (a first start stores some sixty programs), but the entry is still written whole.
TEST(ShaderCache, EntriesAreWrittenWithoutFlushingTheDisk) {
  XK::Test::TempDir dir;
  const GpuShaderCache cache((dir.Path() / "shaders").string());
  const uint64_t flushes = XK::Test::DiskFlushes();
  for (uint64_t hash = 1; hash <= 3; ++hash) ASSERT_EQ(cache.Store(GpuStage::Pixel, hash, "void main() {}\n"), kGpuOk);
  EXPECT_EQ(XK::Test::DiskFlushes(), flushes);
  std::string stored;
  ASSERT_TRUE(cache.Load(GpuStage::Pixel, 2, &stored));
  EXPECT_EQ(stored, "void main() {}\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "shaders"), {}), 3);
}

TEST(ShaderCache, UnwritableFolderStillTranslates) {
  XK::Test::TempDir dir;
  dir.Write("file", "x");
  const GpuShaderCache cache((dir.Path() / "file" / "sub").string());
  std::string glsl, errors;
  EXPECT_EQ(cache.Store(GpuStage::Vertex, 1, "text"), kGpuErrorIo);
  EXPECT_EQ(xk_Shader_TranslateCached(&cache, 1, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  EXPECT_FALSE(glsl.empty());
}

// An entry's old temporary name holding a FIFO (which held the start) or a link to another file:
// the entry is stored all the same, and nothing is written into or through what stands there.
TEST(ShaderCache, WhatStandsUnderAnEntrysTemporaryNameIsLeftAlone) {
  for (const XK::Test::Planted kind : {XK::Test::Planted::Fifo, XK::Test::Planted::Link}) {
    SCOPED_TRACE(XK::Test::PlantedName(kind));
    XK::Test::TempDir dir;
    const GpuShaderCache cache(dir.Path().string());
    const std::filesystem::path victim = dir.Write("victim.txt", "precious");
    const XK::Test::PlantedFile planted(cache.PathOf(GpuStage::Vertex, 5) + ".tmp", kind, victim);
    std::string glsl, errors, stored;
    ASSERT_EQ(xk_Shader_TranslateCached(&cache, 5, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
    EXPECT_TRUE(XK::Test::IsPlainFile(cache.PathOf(GpuStage::Vertex, 5)));
    ASSERT_TRUE(cache.Load(GpuStage::Vertex, 5, &stored));
    EXPECT_EQ(stored, glsl);
    EXPECT_EQ(dir.Read("victim.txt"), "precious");
    EXPECT_FALSE(planted.WrittenInto());
  }
}

}  // namespace
}  // namespace XK
