/*
 * Packs small folder trees, signs them with a test key and checks what the engine's file layer
 * then serves from them. The fixture keeps two temporary folders: one with the sources to pack,
 * and one that becomes the current directory, where archives and loose fallback files are written.
 * A test packs, saves, mounts with xk_WAD_Init, reads by archive name and shuts down before the
 * next xk_WAD_Init. Mounts, public key and current directory belong to the whole process, so
 * set-up and tear-down must stay paired. The last test stands outside the fixture and mounts the
 * archive made by the build.
 */
#include "tools/wad_pack/wad_pack.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/file_search.h"
#include "engine/foundation/files/sha256.h"
#include "engine/foundation/files/wad.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// The C++ standard fixes the mt19937 sequence, so a seed gives the same bytes on each run. Noise
// like this does not shrink under zlib, which sends the packer down its raw branch.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, 0);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Each line carries the length so far modulo 977: the first is "country 0 ..." with 29 bytes, the
// next "country 29 ...". Only the cut at the end depends on n, so a shorter text is a prefix of a
// longer one.
std::string Compressible(size_t n) {
  std::string s;
  while (s.size() < n) s += "country " + std::to_string(s.size() % 977) + " links north, east;\n";
  s.resize(n);
  return s;
}

// A throw-away key shared by the tests of this binary.
const fs::path& TestKey() {
  // Must come before key, whose initialiser writes into this folder. Both are built on the first
  // call and last until the program ends, so the slow RSA key generation runs once.
  static XK::Test::TempDir dir;
  static fs::path key = [] {
    fs::path k = dir.Path() / "key.pem";
    std::string error;
    EXPECT_TRUE(xk_WadPack_GenerateKey(k, &error)) << error;
    return k;
  }();
  return key;
}

// Failures come back as marker texts that equal none of the sources, so a single EXPECT_EQ covers
// open, length and content. An empty entry gives "", which stays distinct from "<missing>".
std::string ReadEntry(const char* name) {
  XK::FileHandle* h = xk_File_Open(name, "rb");
  if (!h) return "<missing>";
  std::string bytes(static_cast<size_t>(h->length), 0);
  const int got = xk_File_Read(bytes.data(), h->length, h);
  xk_fclose(h);
  return got == h->length ? bytes : "<short>";
}

class WadArchive : public ::testing::Test {
protected:
  void SetUp() override {
    m_previous = fs::current_path();
    fs::current_path(dir.Path());
    // Between them the entries reach both packer branches: the two long texts shrink, while the
    // noise, the empty file and the 11-byte XML do not and are stored raw. Tests refer to Big.txt
    // as files[2], so add new entries at the end.
    files = {
      {"Data_Core/Maps/World.txt", Compressible(5000)},
      {"Data_Core/Maps/Noise.bin", RandomBytes(70000, 1)},
      {"Data_Core/Big.txt", Compressible(300000)},
      {"Data_Core/Empty.txt", ""},
      {"Data_Core/Text/Lang.xml", "<?xml?><a/>"},
    };
    for (const auto& [path, bytes] : files) source.Write(path, bytes);
    std::vector<uint8_t> modulus;
    std::string error;
    ASSERT_TRUE(xk_WadPack_PublicModulus(TestKey(), &modulus, &error)) << error;
    xk_WAD_SetPublicKey(modulus.data(), static_cast<int>(modulus.size()));
    xk_FileIO_Init();
  }

  void TearDown() override {
    // Unmounts first, then drops the test key so that later tests do not verify against it, and
    // leaves the temporary folder before the fixture's members are destroyed.
    xk_WAD_Shutdown();
    xk_WAD_SetPublicKey(nullptr, 0);
    fs::current_path(m_previous);
  }

  // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
  // After a failure the test goes on with whatever bytes were built.
  std::vector<uint8_t> Pack(bool compress, const char* folder = "Data_Core") {
    std::vector<uint8_t> archive;
    std::string error;
    WadPackOptions options;
    options.compress = compress;
    EXPECT_TRUE(xk_WadPack_Build(source.Path() / folder, options, &archive, &error)) << error;
    EXPECT_TRUE(xk_WadPack_Sign(&archive, TestKey(), &error)) << error;
    return archive;
  }

  void Save(const std::vector<uint8_t>& archive, const char* name) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a following mount. An existing file of that name is truncated and rewritten in place,
    // not replaced by a new file.
    std::ofstream(dir.Path() / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }

  // Every entry read whole, in small pieces and after a backward seek matches its source.
  void ExpectEntriesMatch() {
    for (const auto& [path, bytes] : files) {
      std::string name = path;
      // Turns "Data_Core/Maps/World.txt" into "DATA_CORE\MAPS\WORLD.TXT". The cast to unsigned
      // char is needed because toupper is undefined for negative values.
      for (char& c : name) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadEntry(name.c_str()), bytes);
      XK::FileHandle* h = xk_File_Open(name.c_str(), "rb");
      ASSERT_NE(h, nullptr);
      // Without this check a loose file with the same content could satisfy the comparisons.
      ASSERT_NE(h->entry, nullptr) << "served from the archive";
      std::string pieces;
      // Seven divides neither 5000 nor 300000, so reads end in a partial piece: 5000 bytes make
      // 714 full pieces and one of 2 bytes.
      char piece[7];
      size_t got = 0;
      while ((got = xk_FileIO_Functions().Fread(piece, 1, sizeof piece, h)) > 0) pieces.append(piece, got);
      EXPECT_EQ(pieces, bytes);
      // The seek test touches bytes 10 to 99, so the empty file and the 11-byte XML are left out.
      if (bytes.size() > 100) {
        ASSERT_EQ(xk_fseek(h, 10, SEEK_SET), 0);
        std::string again(90, 0);
        EXPECT_EQ(xk_File_Read(again.data(), 90, h), 90);
        EXPECT_EQ(again, bytes.substr(10, 90));
        EXPECT_EQ(xk_ftell(h), 100);
      }
      xk_fclose(h);
    }
  }

  XK::Test::TempDir dir;
  XK::Test::TempDir source;
  std::vector<std::pair<std::string, std::string>> files;

private:
  fs::path m_previous;
};

TEST_F(WadArchive, StoredAndCompressedEntriesReadBackByteForByte) {
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "stored");
    Save(Pack(compress), "DATA_CORE.WAD");
    xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
    ExpectEntriesMatch();
    EXPECT_EQ(ReadEntry("DATA_CORE\\MAPS\\..\\BIG.TXT"), files[2].second);
    EXPECT_EQ(ReadEntry("MAPS\\WORLD.TXT"), "<missing>") << "the first component must be the root";
    xk_WAD_Shutdown();
  }
}

TEST_F(WadArchive, EntriesOfTwoArchivesReadSideBySide) {
  // Dropping the first 1000 bytes shifts this text against the other Big.txt, and the tail marks
  // its end, so data crossing from one open entry to the other would show.
  source.Write("Other/Big.txt", Compressible(200000).substr(1000) + "other");
  Save(Pack(true), "DATA_CORE.WAD");
  Save(Pack(true, "Other"), "OTHER.WAD");
  xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
  ASSERT_NE(xk_WAD_Mount("OTHER"), nullptr);
  XK::FileHandle* a = xk_File_Open("DATA_CORE\\BIG.TXT", "rb");
  XK::FileHandle* b = xk_File_Open("OTHER\\BIG.TXT", "rb");
  ASSERT_TRUE(a && b);
  std::string fromA, fromB;
  char piece[4096];
  for (;;) {
    const size_t gotA = xk_FileIO_Functions().Fread(piece, 1, sizeof piece, a);
    fromA.append(piece, gotA);
    const size_t gotB = xk_FileIO_Functions().Fread(piece, 1, sizeof piece, b);
    fromB.append(piece, gotB);
    // The entries differ in length, 300000 against 199005 bytes, so one handle reports its end
    // many rounds earlier. Its further reads must keep giving 0 until the other is done too.
    if (!gotA && !gotB) break;
  }
  xk_fclose(a);
  xk_fclose(b);
  EXPECT_EQ(fromA, files[2].second);
  EXPECT_EQ(fromB, Compressible(200000).substr(1000) + "other");
}

TEST_F(WadArchive, AnyDamageOrForgeryServesTheLooseCopy) {
  const std::vector<uint8_t> good = Pack(true);
  dir.Write("Data_Core/Maps/World.txt", "loose copy");
  const size_t n = good.size();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
  // The offsets hit the header (0 and 9), the name block (40), entry data (n / 2 and n - 600) and
  // the 512-byte signature (the last four). With a 2048-bit key the signature's upper 256 bytes
  // are zero padding, so n - 1 checks that the padding counts as well.
  for (size_t at : {size_t(0), size_t(9), size_t(40), n / 2, n - 600, n - 512, n - 300, n - 1}) {
    std::vector<uint8_t> flipped = good;
    flipped[at] ^= 0x01;
    bad.emplace_back("byte " + std::to_string(at) + " flipped", flipped);
  }
  // 300 bytes are fewer than the signature alone takes.
  bad.emplace_back("truncated", std::vector<uint8_t>(good.begin(), good.begin() + 300));

  // A signature whose recovered value has the digest in its low 32 bytes and junk above:
  // it passes a check of the low bytes alone.
  std::vector<uint8_t> body(good.begin(), good.end() - 512);
  XK::Sha256 sha;
  uint8_t digest[32];
  xk_Sha256_Init(&sha);
  xk_Sha256_Update(&sha, body.data(), body.size());
  xk_Sha256_Final(&sha, digest);
  std::vector<uint8_t> value(digest, digest + 32);
  // 200 bytes stay below the 256-byte modulus, so undoing the signature gives back this exact
  // value, junk included, instead of a reduced remainder.
  value.resize(200, 0x5A);
  std::vector<uint8_t> signature;
  std::string error;
  ASSERT_TRUE(xk_WadPack_RawSign(value, TestKey(), &signature, &error)) << error;
  std::vector<uint8_t> forged = body;
  forged.insert(forged.end(), signature.begin(), signature.end());
  bad.emplace_back("low-bytes forgery", forged);

  // The genuine signature plus the modulus: the same remainder, but not a signature.
  {
    std::vector<uint8_t> modulus;
    ASSERT_TRUE(xk_WadPack_PublicModulus(TestKey(), &modulus, &error)) << error;
    std::vector<uint8_t> shifted = good;
    unsigned carry = 0;
    for (size_t i = 0; i < 512; ++i) {
      // Adds little-endian numbers byte by byte: 0xF0 + 0x20 = 0x110 stores 0x10 and carries 1.
      // The modulus fills 256 of the 512 bytes, so the final carry has room.
      const unsigned sum = shifted[n - 512 + i] + (i < modulus.size() ? modulus[i] : 0u) + carry;
      shifted[n - 512 + i] = static_cast<uint8_t>(sum);
      carry = sum >> 8;
    }
    bad.emplace_back("signature plus the modulus", shifted);
  }

  // Exponent-3 style forgery: a small signature whose cube has the digest in its low bytes.
  std::vector<uint8_t> cube = body;
  cube.resize(body.size() + 512, 0);
  std::copy(digest, digest + 32, cube.end() - 512);
  bad.emplace_back("small-exponent forgery", cube);

  for (const auto& [what, bytes] : bad) {
    SCOPED_TRACE(what);
    Save(bytes, "DATA_CORE.WAD");
    xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
    EXPECT_EQ(ReadEntry("DATA_CORE\\MAPS\\WORLD.TXT"), "loose copy");
    // No loose Big.txt exists in this test; a null result shows that the damaged archive offers
    // none of its entries, not just that one file was overridden.
    EXPECT_EQ(xk_WAD_FindFile("DATA_CORE\\BIG.TXT"), nullptr);
    xk_WAD_Shutdown();
  }
}

TEST_F(WadArchive, SearchesListArchiveEntriesThenTheDisk) {
  Save(Pack(true), "DATA_CORE.WAD");
  dir.Write("Data_Core/Loose.txt", "x");
  dir.Write("Data_Core/Loose.bin", "x");
  xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
  auto list = [](const char* directory, const char* pattern) {
    std::vector<std::string> names;
    // A failed search returns here without a close, as there is nothing open to close. Callers see
    // the same empty list as for a search without matches.
    if (xk_File_FindFirst(directory, pattern) != 0) return names;
    while (const char* name = xk_File_FindNextEntry()) names.emplace_back(name);
    EXPECT_EQ(xk_File_FindClose(directory), 0);
    return names;
  };
  using V = std::vector<std::string>;
  const V all = list("DATA_CORE\\", "*.*");
  // Archive names appear in the packer's upper case, disk names as they are spelled on disk.
  for (const char* name : {"MAPS", "TEXT", "BIG.TXT", "EMPTY.TXT", "Loose.txt", "Loose.bin"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
  }
  const V txt = list("DATA_CORE", "*.TXT");
  EXPECT_NE(std::find(txt.begin(), txt.end(), "MAPS"), txt.end()) << "*.TXT lists every directory";
  EXPECT_EQ(std::find(txt.begin(), txt.end(), "Loose.bin"), txt.end());
  EXPECT_NE(std::find(txt.begin(), txt.end(), "Loose.txt"), txt.end());
  // MAPS fits "MAP?" but lacks the ".TXT", so the directory that "*.TXT" let through is filtered
  // here.
  const V maps = list("DATA_CORE", "MAP?.TXT");
  EXPECT_TRUE(maps.empty());

  // Searches nest: the second becomes the current one, and the first stays open beneath it until
  // the second is closed. The refused close below leaves both open, as the two successful ones
  // after it show.
  ASSERT_EQ(xk_File_FindFirst("DATA_CORE", nullptr), 0);
  ASSERT_EQ(xk_File_FindFirst("DATA_CORE\\MAPS", "*.TXT"), 0);
  EXPECT_STREQ(xk_File_FindNextFile(), "WORLD.TXT");
  EXPECT_EQ(xk_File_FindClose("DATA_CORE"), XK::ERR_BAD_DATA) << "only the newest search closes";
  EXPECT_EQ(xk_File_FindClose("data_core\\maps\\"), 0);
  EXPECT_EQ(xk_File_FindClose("DATA_CORE"), 0);
  EXPECT_EQ(xk_File_FindFirst("NOWHERE", "*.*"), XK::ERR_FILE_NOT_FOUND);

  std::string found;
  EXPECT_EQ(xk_File_FindAnywhere("DATA_CORE\\BIG.TXT", found), 0);
  EXPECT_EQ(xk_File_FindAnywhere("DATA_CORE\\LOOSE.TXT", found), 0);
  EXPECT_EQ(found, "Data_Core/Loose.txt");
  EXPECT_EQ(xk_File_FindAnywhere("DATA_CORE\\NONE.TXT", found), XK::ERR_FILE_NOT_FOUND);
}

// Entries are served only from the file that was checked, and only while its bytes are the
// checked ones: the archive's name is never opened again.
TEST_F(WadArchive, OnlyTheCheckedBytesAreServedAfterMounting) {
  const std::string& big = files[2].second;
  // Packed without compression, so entry text stands verbatim in the archive bytes, where bigAt
  // can search for it.
  const std::vector<uint8_t> original = Pack(false);
  source.Write("Data_Core/Big.txt", "another archive's text");
  // Signed with the same key, so this archive would verify too. Only holding on to the file that
  // was mounted can tell the two apart.
  const std::vector<uint8_t> other = Pack(false);
  dir.Write("Data_Core/Big.txt", "loose copy");
  auto bigAt = [&](const std::vector<uint8_t>& archive) {
    const std::string probe = big.substr(150000, 64);
    return std::search(archive.begin(), archive.end(), probe.begin(), probe.end()) - archive.begin();
  };

  SCOPED_TRACE("replaced by a rename after mounting");
  Save(original, "DATA_CORE.WAD");
  xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
  Save(other, "NEW.WAD");
  // A rename puts a different file behind the name and leaves the opened one intact, which calling
  // Save on the same name would not do.
  fs::rename(dir.Path() / "NEW.WAD", dir.Path() / "DATA_CORE.WAD");
  EXPECT_EQ(ReadEntry("DATA_CORE\\BIG.TXT"), big);
  xk_WAD_Shutdown();

  SCOPED_TRACE("another archive of that name after a change of directory");
  Save(original, "DATA_CORE.WAD");
  XK::Test::TempDir elsewhere;
  Save(other, "DATA_CORE.WAD");
  fs::copy_file(dir.Path() / "DATA_CORE.WAD", elsewhere.Path() / "DATA_CORE.WAD");
  Save(original, "DATA_CORE.WAD");
  xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
  // From here the relative name DATA_CORE.WAD leads to the other archive.
  fs::current_path(elsewhere.Path());
  EXPECT_EQ(ReadEntry("DATA_CORE\\BIG.TXT"), big);
  fs::current_path(dir.Path());
  xk_WAD_Shutdown();

  SCOPED_TRACE("changed in place after mounting");
  Save(original, "DATA_CORE.WAD");
  xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
  {
    // Opening with both in and out keeps the existing content, so 11 bytes change and the file
    // size does not. The enclosing block closes the stream, and so flushes it, before the entry is
    // read.
    std::fstream file(dir.Path() / "DATA_CORE.WAD", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(bigAt(original));
    file.write("forged text", 11);
  }
  const std::string served = ReadEntry("DATA_CORE\\BIG.TXT");
  // The exact result of the first read is left open; it must be neither the full original nor
  // contain the forged bytes.
  EXPECT_NE(served, big);
  EXPECT_EQ(served.find("forged text"), std::string::npos);
  EXPECT_EQ(ReadEntry("DATA_CORE\\BIG.TXT"), "loose copy") << "the changed archive serves nothing more";
  xk_WAD_Shutdown();
}

// Random damage to the tables of a correctly signed archive is refused, never read out of bounds.
TEST_F(WadArchive, SignedButDamagedTablesAreRefused) {
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(xk_WadPack_Build(source.Path() / "Data_Core", WadPackOptions{}, &archive, &error));
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> damaged = archive;
    // The header, names, offsets and records of this tree take 239 bytes, so an index below 200
    // lands in them and not in entry data. The fixed seed makes a failing round repeatable.
    for (int k = 0; k < 3; ++k) damaged[rng() % 200] = static_cast<uint8_t>(rng());
    // Signing after the damage lets the signature check pass, so the table checks have to catch
    // it.
    ASSERT_TRUE(xk_WadPack_Sign(&damaged, TestKey(), &error));
    Save(damaged, "DATA_CORE.WAD");
    xk_WAD_Init("DATA_CORE", nullptr, false, false, false);
    for (const auto& [path, bytes] : files) {
      std::string name = path;
      for (char& c : name) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The result is ignored, since some damage leaves an entry readable; the round passes if the
      // calls return.
      ReadEntry(name.c_str());
    }
    xk_WAD_Shutdown();
  }
}

} // namespace

namespace {

// The build's own archive verifies with the key compiled into the engine and carries the
// compiled text table.
TEST(BuiltContent, DataCoreVerifiesWithTheCompiledInKey) {
  // Sets no public key, so it depends on the fixture's TearDown having cleared the test key when
  // both run in one process.
  XK::Test::TempDir dir;
  const auto previous = fs::current_path();
  fs::copy_file(XK_BUILT_DATA_CORE, dir.Path() / "DATA_CORE.WAD");
  fs::current_path(dir.Path());
  xk_FileIO_Init();
  xk_WAD_Init("DATA_CORE", nullptr, false, true, false);
  EXPECT_NE(xk_WAD_FindFile("DATA_CORE\\DATA_ALL_PLATFORMS\\TEXT_001.BSF"), nullptr);
  xk_WAD_Shutdown();
  fs::current_path(previous);
}

} // namespace
