#include "platform/gpu/shader/shader_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>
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

// The translator's identity as the build's script makes it from the translator's sources under
// `root` (with the headers of ours they include) and `definitions`: its 16 digits, and the files
// the script read ("" and a failure when it did not run).
struct MadeIdentity {
  std::string digits;
  std::string read;
};
MadeIdentity MakeIdentity(const XK::Test::TempDir& dir, const std::string& root, const std::string& definitions) {
  const std::string header = (dir.Path() / "identity.h").string(), depfile = (dir.Path() / "identity.d").string();
  const std::string command = std::string(XK_CMAKE) + " \"-DFILES=" XK_TRANSLATOR_FILES "\" \"-DROOT=" + root +
                              "\" \"-DSOURCES=" XK_TRANSLATOR_SOURCES "\" \"-DDEFINITIONS=" + definitions +
                              "\" -DNAME=kIdentity \"-DOUTPUT=" + header + "\" \"-DDEPFILE=" + depfile +
                              "\" -DTARGET=identity -P \"" XK_FILE_IDENTITY_SCRIPT "\"";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << command;
    return {};
  }
  const std::string text = dir.Read("identity.h");
  const size_t quote = text.find('"');
  if (quote == std::string::npos || quote + 17 > text.size()) {
    ADD_FAILURE() << text;
    return {};
  }
  return {text.substr(quote + 1, 16), dir.Read("identity.d")};
}

// The identity this build stamps its entries with: the first line of an entry it stores.
std::string StampedIdentity(const XK::Test::TempDir& dir) {
  const GpuShaderCache cache(dir.Path().string());
  EXPECT_EQ(cache.Store(GpuStage::Vertex, 1, "void main() {}\n"), kGpuOk);
  const std::string entry = dir.Read("vs0000000000000001.glsl");
  const std::string_view prefix = "// xk translated program ";
  EXPECT_EQ(entry.rfind(prefix, 0), 0u) << entry;
  return entry.substr(prefix.size(), 16);
}

// An entry names the translator as its files stand now: the identity the build wrote is the one
// its script makes of the translator's sources, headers and libraries as they are, so an edited
// translator, with no version to bump, never serves the entries of the one before.
TEST(ShaderCache, EntriesNameTheTranslatorAsItsFilesStandNow) {
  XK::Test::TempDir dir;
  const MadeIdentity made = MakeIdentity(dir, XK_TRANSLATOR_ROOT, XK_TRANSLATOR_DEFINITIONS);
  EXPECT_EQ(made.digits, StampedIdentity(dir));
  // The header whose constant counts are written into every program is among what it read.
  EXPECT_NE(made.read.find("/platform/gpu/gpu_types.h"), std::string::npos) << made.read;
}

// What shapes a translated program changes the translator's identity, and with it the first line
// its entries must have: a constant register count (each program's constant array is that long)
// or the translator's compile definitions. The identity is made from a copy of the sources and
// the headers they include, faithful (the same identity) until one is changed; the entries of the
// build as it stands are then another translator's, which the cache does not serve but makes again.
TEST(ShaderCache, AChangedConstantCountOrDefinitionMakesTheEntriesAgain) {
  XK::Test::TempDir dir;
  const std::string stamped = StampedIdentity(dir);
  const MadeIdentity asBuilt = MakeIdentity(dir, XK_TRANSLATOR_ROOT, XK_TRANSLATOR_DEFINITIONS);
  ASSERT_EQ(asBuilt.digits, stamped);
  // The copy: every file the script read below the source tree, at the same place below the
  // copy's, and the header to change whether the script read it or not.
  const std::filesystem::path root = XK_TRANSLATOR_ROOT, copy = dir.Path() / "tree";
  std::istringstream read(asBuilt.read.substr(asBuilt.read.find(':') + 1) + " " + (root / "platform/gpu/gpu_types.h").string());
  for (std::string file; read >> file;) {
    const std::filesystem::path relative = std::filesystem::path(file).lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::filesystem::create_directories((copy / relative).parent_path());
    std::filesystem::copy_file(file, copy / relative, std::filesystem::copy_options::overwrite_existing);
  }
  ASSERT_EQ(MakeIdentity(dir, copy.string(), XK_TRANSLATOR_DEFINITIONS).digits, stamped) << "the copy is not the translator";
  const std::string original = dir.Read("tree/platform/gpu/gpu_types.h");
  ASSERT_FALSE(original.empty());

  std::string glsl, errors;
  const GpuShaderCache cache((dir.Path() / "cache").string());
  ASSERT_EQ(xk_Shader_TranslateCached(&cache, 3, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &glsl, &errors), kGpuOk);
  const std::string name = "cache/" + std::filesystem::path(cache.PathOf(GpuStage::Vertex, 3)).filename().string();
  const std::string entry = dir.Read(name);
  const struct {
    const char* change;
    std::string from, to, definitions;
  } cases[] = {
      {"vertex constants", "kGpuVertexConstantCount = 256;", "kGpuVertexConstantCount = 257;", XK_TRANSLATOR_DEFINITIONS},
      {"pixel constants", "kGpuPixelConstantCount = 224;", "kGpuPixelConstantCount = 225;", XK_TRANSLATOR_DEFINITIONS},
      {"a definition", "", "", XK_TRANSLATOR_DEFINITIONS "|XK_ANOTHER_TRANSLATOR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    std::string changed = original;
    if (!c.from.empty()) {
      const size_t at = changed.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.from;
      changed.replace(at, c.from.size(), c.to);
    }
    dir.Write("tree/platform/gpu/gpu_types.h", changed);
    const std::string other = MakeIdentity(dir, copy.string(), c.definitions).digits;
    ASSERT_EQ(other.size(), 16u);
    EXPECT_NE(other, stamped);
    // This build's entry as the changed translator would stamp it: not served, made again.
    std::string theirs = entry;
    theirs.replace(std::string_view("// xk translated program ").size(), 16, other);
    dir.Write(name, theirs);
    std::string stored;
    EXPECT_FALSE(cache.Load(GpuStage::Vertex, 3, &stored));
    ASSERT_EQ(xk_Shader_TranslateCached(&cache, 3, XK::Test::kQuadVertex, "vs_main", "vs_3_0", &stored, &errors), kGpuOk);
    EXPECT_EQ(dir.Read(name), entry);
  }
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
