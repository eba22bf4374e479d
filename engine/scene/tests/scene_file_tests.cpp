// Scene files: the record format and the old table format, round trips through the writer, and
// bad files (every truncation, random mutations, malformed fields) that must fail cleanly.

#include "engine/scene/scene_file.h"

#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/spline.h"
#include "engine/scene/tests/scene_fixtures.h"
#include "engine/scene/world.h"
#include "engine/scene/writer/scene_writer.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>

namespace XK {
namespace {

using XK::Test::FullSceneFile;
using XK::Test::SceneStandIns;

// Builds scene files in memory, loads them into a lump and checks either the resulting tree or,
// for files that must be refused, that the target is unchanged and nothing is left behind. Leaks
// are found by comparing a census of process-wide counters from before and after a load, so both
// must be taken with the same test-owned lumps alive. Readers and model hooks are process-wide
// too: they have to be installed before a load that needs them and removed afterwards. The table
// format is tested alone and then against the record format, by loading one scene from both.
std::string ChildNames(const Lump* lump) {
  std::string out;
  for (const Lump* c = lump->firstChild; c; c = c->nextSibling) {
    out += c->name ? (std::string(c->name).size() > 20 ? "<long>" : c->name) : "<unnamed>";
    out += ' ';
  }
  return out;
}

// The last argument is the folder put in front of model paths, as the paths recorded in the LOD
// test show.
int Load(Lump* lump, const std::vector<uint8_t>& bytes) {
  return Lump_LoadFromMemory(lump, bytes.data(), bytes.size(), "SCENES\\");
}

std::vector<uint8_t> Save(const Lump* lump) {
  SaveStream out;
  EXPECT_EQ(xk_SceneWriter_SaveLumps(lump, &out), 0);
  return out.Bytes();
}

// Every count a bad load could leave behind.
struct Census {
  std::array<int, XK_LUMP_TYPE_COUNT> types{};
  int lumps = 0;
  int segments = 0;
  int collisions = 0;
  static Census Take() {
    Census c;
    for (int t = 0; t < XK_LUMP_TYPE_COUNT; ++t) {
      c.types[size_t(t)] = Lump_GetTypeCount(t);
    }
    c.lumps = Lump_GetLiveCount();
    c.segments = xk_Spline_LiveSegments();
    c.collisions = SceneStandIns::LiveCollisions();
    return c;
  }
  // The defaulted comparison covers each member, so a counter added to the struct and filled in by
  // Take is checked by the leak tests without further changes.
  bool operator==(const Census&) const = default;
};

TEST(SceneFile, FullSceneLoadsIntoExpectedTree) {
  SceneStandIns standIns;
  Lump root;
  ASSERT_EQ(Load(&root, FullSceneFile()), 0);
  EXPECT_STREQ(root.name, "scene");
  EXPECT_EQ(root.sceneValue, 0xABCDu);
  EXPECT_EQ(root.local.t.z, 3.0f);
  // The file's root record has filled the caller's lump itself, so these are the children of that
  // record and not a single loaded root. Names over 20 characters print as "<long>".
  EXPECT_EQ(ChildNames(&root), "<unnamed> Five5 Eight888 <long> lights ");

  Lump* unnamed = Lump_GetChild(&root, 0);
  EXPECT_EQ(unnamed->flags & 0x0F800800u, 0x0F800800u); // codes 1 to 6
  Lump* five = Lump_GetChild(&root, 1);
  EXPECT_EQ(five->type, XK_LUMP_TYPE_SPLINE);
  EXPECT_FALSE(five->flags & XK_LUMP_FLAG_MIRRORED); // code 7 with a positive determinant
  auto* spline = static_cast<Spline*>(five->object);
  EXPECT_EQ(spline->segmentCount, 3);
  EXPECT_TRUE(spline->closed);
  auto* empty = static_cast<Spline*>(Lump_GetChild(five, 0)->object);
  EXPECT_EQ(empty->segmentCount, 0);
  Lump* eight = Lump_GetChild(&root, 2);
  EXPECT_EQ(eight->type, XK_LUMP_TYPE_MODEL);
  EXPECT_EQ(XK::Test::StandInModelName(eight), "BOARD\\TEMPLE");
  EXPECT_EQ(eight->flags & (XK_LUMP_FLAG_BILLBOARD | XK_LUMP_FLAG_WORLD_SPACE),
            XK_LUMP_FLAG_BILLBOARD | XK_LUMP_FLAG_WORLD_SPACE);
  Lump* longName = Lump_GetChild(&root, 3);
  EXPECT_EQ(std::string(longName->name), std::string(255, 'L'));
  EXPECT_EQ(longName->sortBias, 0.5f);
  EXPECT_TRUE(longName->flags & XK_LUMP_FLAG_HAS_COLLISION);

  Lump* lights = Lump_GetChild(&root, 4);
  // Ten lights in file order. After the loop, light points at the eleventh child, the CAML record.
  const int kinds[] = {0, 1, 2, 3, 4, 1, 0, 2, 3, 4};
  Lump* light = lights->firstChild;
  for (int kind : kinds) {
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, XK_LUMP_TYPE_LIGHT) << light->name;
    EXPECT_EQ(Lump_GetLightKind(light), kind) << light->name;
    light = light->nextSibling;
  }
  ASSERT_NE(light, nullptr);
  EXPECT_STREQ(light->name, "CAML");
  EXPECT_EQ(light->type, XK_LUMP_TYPE_LIGHT); // retyped, without object
  EXPECT_EQ(light->object, nullptr);
  // Child 5 is the sixth light, the second one of kind 1 in the list above.
  EXPECT_EQ(static_cast<Light*>(Lump_GetChild(lights, 5)->object)->range, 6000.0f); // old directional
}

TEST(SceneFile, SaveLoadSaveIsByteIdentical) {
  SceneStandIns standIns;
  Lump first;
  ASSERT_EQ(Load(&first, FullSceneFile()), 0);
  // The collision tail is the dynamics layer's to write; this tree is saved without it.
  const std::vector<uint8_t> saved = Save(&first);
  Lump second;
  ASSERT_EQ(Load(&second, saved), 0);
  // Equal bytes mean that what the first save wrote survived the load: a saved field lost or
  // altered on the way in would change the second save.
  EXPECT_EQ(Save(&second), saved);
}

TEST(SceneFile, ShortNamesBeforeVersion0x400) {
  SceneNode node;
  node.hasName = true;
  node.name = "Fifteen15Chars_";
  SceneNode child;
  child.saveType = xk_SaveType("NULL");
  node.saveType = xk_SaveType("NULL");
  node.children.push_back(child);
  SaveStream out;
  // 0x3FF is the last version before 0x400. The name has exactly 15 characters, the longest that
  // this version accepts.
  ASSERT_EQ(xk_SceneWriter_Write(node, 0x3FF, &out), 0);
  Lump lump;
  ASSERT_EQ(Load(&lump, out.Bytes()), 0);
  EXPECT_STREQ(lump.name, "Fifteen15Chars_");
  // The child record follows the name, so finding it also shows that the reader consumed the short
  // name field at its right size.
  EXPECT_EQ(Lump_CountChildren(&lump), 1);
  node.name += "X"; // 16 characters do not fit
  SaveStream tooLong;
  EXPECT_NE(xk_SceneWriter_Write(node, 0x3FF, &tooLong), 0);
  // A refused tree leaves the stream empty, not with the start of a file in it.
  EXPECT_EQ(tooLong.Size(), 0u);
}

TEST(SceneFile, BadFilesFailAndLeaveTheWorldAlone) {
  SceneStandIns standIns;
  const std::vector<uint8_t> good = FullSceneFile();
  // Overwrites bytes in place on a copy, so the file keeps its length and the offsets of later
  // fields still hold.
  auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + long(offset));
    return file;
  };
  // Offsets in the fixture: 4 root name length, 8 "scene", 16 flag terminator, 69 save type.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int code;
  };
  SceneNode unknownType;
  unknownType.saveType = xk_SaveType("WHAT");
  SceneNode lineType;
  lineType.saveType = xk_SaveType("LINE");
  SceneNode badLight;
  badLight.saveType = xk_SaveType("LITg");
  badLight.objectData = XK::Test::LightRecord(XK_LIGHT_SPOT);
  // Puts the kind 9 into a spot light record that is otherwise well formed, so the kind alone must
  // cause the refusal.
  badLight.objectData[4] = 9;
  auto fileOf = [](const SceneNode& node) {
    SaveStream s;
    xk_SceneWriter_Write(node, 0x400, &s);
    return s.Bytes();
  };
  // The codes tell the faults apart: 15 for the magic, 30 for an empty buffer, 60 for truncated or
  // malformed content and 69 for a known save type that has no reader. The patched name length {0,
  // 1, 0, 0} is little-endian 256, one above the limit of 255.
  const Case cases[] = {
      {"wrong magic", patched(0, {0x34, 0x12}), 15},
      {"empty", {}, 30},
      {"header only", {0x45, 0x23}, 60},
      {"flag code 13", patched(16, {13}), 60},
      {"name longer than 255", patched(4, {0, 1, 0, 0}), 60},
      {"unknown save type", fileOf(unknownType), 60},
      {"save type without reader", fileOf(lineType), 69},
      {"light of kind 9", fileOf(badLight), 60},
  };
  World world("bad files");
  Lump* target = new Lump(0, "target");
  Lump_AttachAsLastChild(target, world.root);
  // Taken after the world and the target exist, so both are part of each count compared below.
  const Census before = Census::Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lump_LoadFromMemory(target, c.file.data(), c.file.size(), ""), c.code);
    EXPECT_EQ(target->firstChild, nullptr);
    // The target keeps its name even when the fault comes late: with the bad flag code at offset
    // 16, the root name at offset 8 lies before it and is still not applied.
    EXPECT_STREQ(target->name, "target");
    EXPECT_EQ(target->type, XK_LUMP_TYPE_NULL);
    EXPECT_TRUE(Census::Take() == before);
  }
  SceneStandIns* none = nullptr;
  (void)none;
  xk_LumpType_RegisterReader(xk_SaveType("MODL"), nullptr);
  EXPECT_EQ(Load(target, good), 69); // a model record without a model reader
  // The spline Five5 comes before the model record in the file, so this also shows that segments
  // read before the failure are given back.
  EXPECT_TRUE(Census::Take() == before);
}

TEST(SceneFile, EveryTruncationFailsWithoutLeaks) {
  SceneStandIns standIns;
  const std::vector<uint8_t> good = FullSceneFile();
  Lump target(0, "target");
  const Census before = Census::Take();
  // Stops one byte short of the whole file, so each length, 0 included, must fail; no trailing
  // part of the file is optional.
  for (size_t length = 0; length < good.size(); ++length) {
    const int result = Lump_LoadFromMemory(&target, good.data(), length, "");
    ASSERT_NE(result, 0) << "length " << length;
    ASSERT_EQ(target.firstChild, nullptr);
    const Census after = Census::Take();
    // An assertion and not an expectation, because a single leak would make the comparison fail
    // for the remaining lengths as well.
    ASSERT_TRUE(after == before) << "length " << length << " lumps " << after.lumps - before.lumps << " segments "
                                 << after.segments - before.segments << " collisions "
                                 << after.collisions - before.collisions;
  }
}

TEST(SceneFile, RandomMutationsFailOrLoadWithoutLeaks) {
  SceneStandIns standIns;
  const std::vector<uint8_t> good = FullSceneFile();
  const Census before = Census::Take();
  // The fixed seed gives the same files on each run, so the round number printed on a failure is
  // enough to find the file again.
  std::mt19937 random(1234);
  int loaded = 0;
  for (int round = 0; round < 10000; ++round) {
    std::vector<uint8_t> file = good;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The right side of an assignment is evaluated first, so the new value is drawn before the
      // position; this order is part of what makes a round repeatable. An edit may happen to write
      // the value already there.
      file[random() % file.size()] = uint8_t(random());
    }
    // A new lump for each round, because a mutated file that still loads changes the lump it is
    // loaded into.
    auto lump = std::make_unique<Lump>();
    if (Lump_LoadFromMemory(lump.get(), file.data(), file.size(), "") == 0) {
      ++loaded;
    } else {
      ASSERT_EQ(lump->firstChild, nullptr) << "round " << round;
    }
    // Must go before the census, or the tree of a successful load would count as a leak.
    lump.reset();
    ASSERT_TRUE(Census::Take() == before) << "round " << round;
  }
  EXPECT_GT(loaded, 0); // some edits only change values
}

TEST(SceneFile, LoadByNameFromDisk) {
  SceneStandIns standIns;
  XK::Test::TempDir dir;
  const std::vector<uint8_t> good = FullSceneFile();
  // The paths given to the loader below have no extension, so finding this file depends on the
  // loader adding .CNT.
  dir.Write("BOARD.CNT", std::string(good.begin(), good.end()));
  dir.Write("EMPTY.CNT", "");
  const std::string board = (dir.Path() / "BOARD").string();
  std::unique_ptr<Lump> lump(Lump_Load(board.c_str()));
  ASSERT_NE(lump, nullptr);
  EXPECT_EQ(Lump_CountChildren(lump.get()), 5);
  EXPECT_EQ(Lump_Load((dir.Path() / "MISSING").string().c_str()), nullptr);
  Lump target;
  // The same missing file gives null from Lump_Load, which has no way to return a code, and 57
  // here. An empty file gives 30, like an empty buffer.
  EXPECT_EQ(Lump_LoadFile(&target, (dir.Path() / "MISSING").string().c_str()), 57);
  EXPECT_EQ(Lump_LoadFile(&target, (dir.Path() / "EMPTY").string().c_str()), 30);
  // A path of 300 characters is reported with the same code as a missing file.
  EXPECT_EQ(Lump_LoadFile(&target, std::string(300, 'x').c_str()), 57);
}

// ---- The old table format

OldSceneRecord Old(const char* name, uint16_t kind, int16_t level, std::vector<uint8_t> following = {}) {
  // The level places an entry in the tree: -1 is the root, 0 a child of the root, 1 a child of the
  // nearest level-0 entry before it. The following bytes carry data that belongs to the entry,
  // such as a light's settings or a spline record.
  OldSceneRecord r;
  r.name = name;
  r.kind = kind;
  r.level = level;
  r.following = std::move(following);
  return r;
}

// Five 4-byte values, 20 bytes in all: a zero word, the colour, the range and the two cone angles.
std::vector<uint8_t> LightExtension(uint32_t argb, float range, float inner, float outer) {
  SaveStream s;
  s.WriteU32(0);
  s.WriteU32(argb);
  s.WriteF32(range);
  s.WriteF32(inner);
  s.WriteF32(outer);
  return s.Bytes();
}

std::vector<uint8_t> OldFile(const std::vector<OldSceneRecord>& records, int version = 0x207) {
  SaveStream s;
  xk_SceneWriter_WriteOld(records, version, &s);
  return s.Bytes();
}

// Plays the part of the model loader: a path containing MISSING fails with null, and other paths
// give an object that does nothing.
LumpObject* LoadStandInModel(const char* path, Lump*, bool) {
  if (std::string(path).find("MISSING") != std::string::npos) {
    return nullptr;
  }
  struct Model : LumpObject {
    int Gather(GatherContext*, Lump*) override { return 0; }
    void Save(SaveStream*) override {}
  };
  return new Model;
}

TEST(OldSceneFile, LevelsBuildTheTreeAndKindsMakeObjects) {
  xk_Scene_SetOldSceneHooks({LoadStandInModel, nullptr});
  std::vector<OldSceneRecord> records = {
      Old("root", 0, -1),
      Old("first", 0, 0),
      Old("spot", 18, 1, LightExtension(0x80FF0000, 50.0f, 10.0f, 30.0f)),
      Old("path", 2, 1, XK::Test::SplineRecord(2, false)),
      Old("second", 1, 0),
      Old("odd", 77, 0),
  };
  // Two bits at once, 0x1 and 0x2, which must come back as the two lump flags NO_BOUNDS and USER1.
  records[1].flagBits = 0x3;
  records[1].sceneValue = 99;
  records[3].matrix.t = {5, 5, 5};    // splines keep the identity matrix
  records[4].objectName = "TEMPLE";
  // Read back below as the billboard flag on the model's lump.
  records[4].option = 1;
  World world("old");
  Lump* target = new Lump(0, "target");
  Lump_AttachAsLastChild(target, world.root);
  const std::vector<uint8_t> file = OldFile(records);
  ASSERT_EQ(Lump_LoadFromMemory(target, file.data(), file.size(), "SCENES\\"), 0);
  EXPECT_STREQ(target->name, "target"); // entry 0 is the caller's lump
  // The entry named odd is still in the tree although its kind 77 is unknown; it becomes a lump
  // with its active flag off.
  EXPECT_EQ(ChildNames(target), "first second odd ");
  Lump* first = Lump_GetChild(target, 0);
  EXPECT_EQ(ChildNames(first), "spot path ");
  EXPECT_EQ(first->flags & (XK_LUMP_FLAG_NO_BOUNDS | XK_LUMP_FLAG_USER1), XK_LUMP_FLAG_NO_BOUNDS | XK_LUMP_FLAG_USER1);
  EXPECT_EQ(first->sceneValue, 99u);
  Lump* spot = Lump_GetChild(first, 0);
  EXPECT_EQ(Lump_GetLightKind(spot), XK_LIGHT_SPOT);
  EXPECT_EQ(static_cast<Light*>(spot->object)->outerCone, 30.0f);
  Lump* path = Lump_GetChild(first, 1);
  EXPECT_EQ(path->type, XK_LUMP_TYPE_SPLINE);
  EXPECT_EQ(path->local.t.x, 0.0f);
  Lump* second = Lump_GetChild(target, 1);
  EXPECT_EQ(second->type, XK_LUMP_TYPE_MODEL);
  EXPECT_TRUE(second->flags & XK_LUMP_FLAG_BILLBOARD);
  EXPECT_FALSE(Lump_GetChild(target, 2)->flags & XK_LUMP_FLAG_ACTIVE); // unknown kind
  // The hooks are process-wide, so they are cleared to keep this loader out of later tests.
  xk_Scene_SetOldSceneHooks({});
}

TEST(OldSceneFile, FailuresAbandonTheFile) {
  xk_Scene_SetOldSceneHooks({LoadStandInModel, nullptr});
  // The failing model is the third entry, so the lump made for the second one has to be given back
  // as well.
  std::vector<OldSceneRecord> missingModel = {Old("root", 0, -1), Old("a", 0, 0), Old("m", 1, 1)};
  missingModel[2].objectName = "MISSING";
  std::vector<OldSceneRecord> secondRoot = {Old("root", 0, -1), Old("a", 0, 0), Old("b", 0, -1)};
  std::vector<OldSceneRecord> deep = {Old("root", 0, -1)};
  // Levels 0 to 69, each entry a child of the one before it, to outgrow the parent stack.
  for (int level = 0; level < 70; ++level) {
    deep.push_back(Old("d", 0, int16_t(level)));
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"no records", OldFile({})},
      {"model that cannot be loaded", OldFile(missingModel)},
      {"a second root", OldFile(secondRoot)},
      {"deeper than the parent stack", OldFile(deep)},
  };
  Lump target(0, "target");
  const Census before = Census::Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Lump_LoadFromMemory(&target, c.file.data(), c.file.size(), ""), 0);
    EXPECT_EQ(target.firstChild, nullptr);
    EXPECT_TRUE(Census::Take() == before);
  }
  const std::vector<uint8_t> good = OldFile({Old("root", 0, -1), Old("a", 0, 0), Old("l", 17, 1, LightExtension(0, 1, 2, 3))});
  // The last entry's light extension ends the file, so the longer prefixes cut into data that
  // follows an entry and not just into the table.
  for (size_t length = 0; length < good.size(); ++length) {
    ASSERT_NE(Lump_LoadFromMemory(&target, good.data(), length, ""), 0) << length;
    ASSERT_TRUE(Census::Take() == before) << length;
  }
  // The full file loads, which shows that the prefixes failed for their length and not for some
  // other fault in the file.
  EXPECT_EQ(Lump_LoadFromMemory(&target, good.data(), good.size(), ""), 0);
  xk_Scene_SetOldSceneHooks({});
}

std::vector<std::string> g_modelPaths;

LumpObject* RecordModelPath(const char* path, Lump* lump, bool skinned) {
  g_modelPaths.push_back(path);
  // Passes the call on so that each model loads and the file is read to its end; a null here would
  // abandon it at the first model.
  return LoadStandInModel(path, lump, skinned);
}

// In LOD mode a model comes from the sub-folder of its own record index minus one.
TEST(OldSceneFile, LodModeLoadsModelsFromTheRecordsSubFolder) {
  xk_Scene_SetOldSceneHooks({RecordModelPath, nullptr});
  g_modelPaths.clear();
  // Counting the root as entry 0, near is entry 2 and comes from LOD1, and far is entry 3 and
  // comes from LOD2.
  std::vector<OldSceneRecord> records = {Old("root", 0, -1), Old("lod", 8, 0), Old("near", 1, 1), Old("far", 1, 1)};
  records[2].objectName = "NEAR";
  records[3].objectName = "FAR";
  Lump target(0, "target");
  const std::vector<uint8_t> file = OldFile(records);
  ASSERT_EQ(Lump_LoadFromMemory(&target, file.data(), file.size(), "SCENES\\"), 0);
  EXPECT_EQ(g_modelPaths, (std::vector<std::string>{"SCENES\\LOD1\\NEAR", "SCENES\\LOD2\\FAR"}));
  xk_Scene_SetOldSceneHooks({});
}

} // namespace
} // namespace XK

namespace XK {
namespace {

// A lump tree's shape: names, types, flags, scene values, translations, light kinds, children.
std::string Shape(const Lump* lump) {
  std::string out = std::string(lump->name ? lump->name : "") + ":" + std::to_string(lump->type) + ":" +
                    std::to_string(lump->flags) + ":" + std::to_string(lump->sceneValue) + ":" +
                    std::to_string(lump->local.t.x) + "," + std::to_string(lump->local.t.z) + ":" +
                    std::to_string(Lump_GetLightKind(lump)) + "[";
  for (const Lump* c = lump->firstChild; c; c = c->nextSibling) {
    out += Shape(c);
  }
  // The brackets keep the nesting visible: a child and a sibling with the same fields give
  // different strings, "a[b[]]" against "a[]b[]".
  return out + "]";
}

TEST(OldSceneFile, MatchesTheRecordFormatOfTheSameScene) {
  SaveStream oldLight;
  for (uint32_t word : {0u, 0xFFFFFFFFu}) {
    oldLight.WriteU32(word);
  }
  for (float value : {100.0f, 20.0f, 40.0f}) {
    oldLight.WriteF32(value);
  }
  // Kinds 0, 2, 16 and 17 here must give the same lumps as the save types NULL, SPLN, LITd and
  // LITp further down.
  std::vector<OldSceneRecord> records = {
      Old("root", 0, -1),
      Old("group", 0, 0),
      Old("sun", 16, 1, oldLight.Bytes()),
      Old("path", 2, 1, XK::Test::SplineRecord(3, false)),
      Old("lamp", 17, 0, oldLight.Bytes()),
  };
  records[1].flagBits = 0x2;
  records[1].sceneValue = 5;
  records[1].matrix.t = {1, 2, 3};
  records[2].matrix.t = {0, 9, 0};
  const std::vector<uint8_t> oldFile = OldFile(records);

  auto node = [](const char* name, const char* type, std::vector<uint8_t> data = {}) {
    SceneNode n;
    n.hasName = true;
    n.name = name;
    // Packs the four characters with the first one in the lowest byte, so "NULL" becomes
    // 0x4C4C554E. The casts to uint8_t keep a character with its top bit set from spreading into
    // the higher bytes.
    n.saveType = uint32_t(uint8_t(type[0])) | uint32_t(uint8_t(type[1])) << 8 | uint32_t(uint8_t(type[2])) << 16 |
                 uint32_t(uint8_t(type[3])) << 24;
    n.objectData = std::move(data);
    return n;
  };
  // The same light values as above but without the leading zero word, which belongs to the table
  // format's extension.
  SaveStream oldRecord;
  oldRecord.WriteU32(0xFFFFFFFF);
  for (float value : {100.0f, 20.0f, 40.0f}) {
    oldRecord.WriteF32(value);
  }
  SceneNode root = node("root", "NULL");
  SceneNode group = node("group", "NULL");
  // Flag code 2 has to set the same lump flag as flagBits 0x2 in the table.
  group.flagCodes = {2};
  group.sceneValue = 5;
  group.matrix.t = {1, 2, 3};
  SceneNode sun = node("sun", "LITd", oldRecord.Bytes());
  sun.matrix.t = {0, 9, 0};
  // Children are stored by value, so the sun must be complete, matrix included, before it is
  // copied into the group, and the group before it is copied into the root.
  group.children = {sun, node("path", "SPLN", XK::Test::SplineRecord(3, false))};
  root.children = {group, node("lamp", "LITp", oldRecord.Bytes())};
  SaveStream recordFile;
  ASSERT_EQ(xk_SceneWriter_Write(root, 0x400, &recordFile), 0);

  // The table format leaves the caller's lump with its own name, while the record format takes the
  // name from the file. Only this lump is therefore named in advance, so that both shapes start
  // with "root".
  Lump fromOld(0, "root");
  Lump fromRecord;
  ASSERT_EQ(Load(&fromOld, oldFile), 0);
  ASSERT_EQ(Load(&fromRecord, recordFile.Bytes()), 0);
  EXPECT_EQ(Shape(&fromOld), Shape(&fromRecord));
}

} // namespace
} // namespace XK
