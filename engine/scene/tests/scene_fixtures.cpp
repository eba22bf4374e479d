/*
 * Builds scene data in memory and supplies the outside readers that reading it back calls on.
 * FullSceneDescription assembles a tree of SceneNode values, with spline and light payloads
 * obtained by saving real objects through SaveStream, and FullSceneFile passes that tree to the
 * scene writer to get bytes. Reading those bytes is meant to happen while a SceneStandIns is
 * alive, since its constructor registers the model reader and the two collision hooks. The hooks
 * share one counter, through which a test can see whether geometry was freed.
 */
#include "engine/scene/tests/scene_fixtures.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/core/colour.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/spline.h"

namespace XK::Test {
namespace {

// Goes up on each successful ReadCollision and down in FreeCollision, so a return to its earlier
// value shows that nothing leaked. SceneStandIns does not reset it, so compare against a value
// taken beforehand.
int g_liveCollisions = 0;

class StandInModel : public LumpObject {
public:
  explicit StandInModel(std::string modelName) : name(std::move(modelName)) {}
  int Gather(GatherContext*, Lump*) override { return 0; }
  void Save(SaveStream* out) override { out->WriteLengthText(name); }
  std::string name;
};

LumpObject* ReadStandInModel(SceneReadState& state, Lump*) {
  MemReader* cursor = state.cursor;
  const uint32_t length = uint32_t(xk_Mem_ReadInt(cursor));
  // Text is padded to a multiple of four: length 5 gives (0 - 5) & 3 = 3, so 8 bytes are taken,
  // while length 12 stays 12.
  const size_t padded = size_t(length) + ((0 - size_t(length)) & 3);
  // The padded size is compared, not the length, because the cursor moves past the padding too.
  if (cursor->overrun || length > 255 || padded > size_t(cursor->end - cursor->at)) {
    state.error = 60;
    return nullptr;
  }
  std::string name(reinterpret_cast<const char*>(cursor->at), length);
  cursor->at += padded;
  return new StandInModel(name);
}

// Collision geometry stand-in: u32 format, u32 byte count, the bytes.
void* ReadCollision(MemReader* cursor, int, Lump*) {
  xk_Mem_ReadInt(cursor);
  const uint32_t count = uint32_t(xk_Mem_ReadInt(cursor));
  if (cursor->overrun || count > size_t(cursor->end - cursor->at)) {
    // Failure is reported through the cursor, as this hook receives no SceneReadState to put an
    // error in.
    cursor->overrun = true;
    return nullptr;
  }
  auto* bytes = new std::vector<uint8_t>(cursor->at, cursor->at + count);
  cursor->at += count;
  ++g_liveCollisions;
  return bytes;
}

void FreeCollision(void* geometry) {
  --g_liveCollisions;
  delete static_cast<std::vector<uint8_t>*>(geometry);
}

SceneNode Node(const char* name, uint32_t saveType, std::vector<uint8_t> data = {}) {
  SceneNode node;
  // A null name and an empty one both store "", so hasName alone tells them apart.
  node.hasName = name != nullptr;
  node.name = name ? name : "";
  node.saveType = saveType;
  node.objectData = std::move(data);
  return node;
}

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
  SaveStream s;
  for (uint32_t w : words) {
    s.WriteU32(w);
  }
  return s.Bytes();
}

} // namespace

SceneStandIns::SceneStandIns() {
  xk_LumpType_RegisterReader(xk_SaveType("MODL"), ReadStandInModel);
  LumpHooks hooks;
  hooks.readCollision = ReadCollision;
  hooks.freeCollision = FreeCollision;
  xk_Lump_SetHooks(hooks);
}

SceneStandIns::~SceneStandIns() {
  // Lumps holding test geometry should be gone by now, while FreeCollision is still the installed
  // hook.
  xk_LumpType_RegisterReader(xk_SaveType("MODL"), nullptr);
  xk_Lump_SetHooks({});
}

int SceneStandIns::LiveCollisions() { return g_liveCollisions; }

std::string StandInModelName(const Lump* lump) {
  const auto* model = dynamic_cast<const StandInModel*>(lump->object);
  // The cast gives null for a lump without an object as well as for another object type, so both
  // yield an empty string. The lump itself must not be null.
  return model ? model->name : std::string();
}

std::vector<uint8_t> SplineRecord(int points, bool closed) {
  Spline* spline = xk_Spline_New();
  for (int i = 0; i < points; ++i) {
    const xkV3 in{1, float(i), 0}, out{0, 1, float(i)};
    xk_Spline_AddPoint(spline, {float(i), 0, float(-i)}, &in, &out);
  }
  if (closed) {
    xk_Spline_Close(spline);
  }
  SaveStream s;
  spline->Save(&s);
  spline->Release();
  return s.Bytes();
}

std::vector<uint8_t> LightRecord(int kind) {
  Light* light = xk_Light_Create(nullptr, FloatColour(0.5f, 0.25f, 1.0f, 2.0f), nullptr, kind, 250.0f, 20.0f, 40.0f,
                                 2.0f, 0, nullptr, 256, 256, 0.002f, 30.0f, 40.0f);
  SaveStream s;
  light->Save(&s);
  light->Release();
  return s.Bytes();
}

SceneNode FullSceneDescription() {
  SceneNode root = Node("scene", xk_SaveType("NULL"));
  root.sceneValue = 0xABCD;
  root.matrix.t = {1, 2, 3};

  SceneNode unnamed = Node(nullptr, xk_SaveType("NULL"));
  // Codes 1 to 12 are spread over three nodes: 1 to 6 here, 7 on "Five5" and 8 to 12 on
  // "Eight888".
  unnamed.flagCodes = {1, 2, 3, 4, 5, 6};
  SceneNode five = Node("Five5", xk_SaveType("SPLN"), SplineRecord(3, true));
  five.flagCodes = {7}; // a positive determinant: not mirrored in the end
  SceneNode eight = Node("Eight888", xk_SaveType("MODL"));
  {
    SaveStream name;
    name.WriteLengthText("BOARD\\TEMPLE");
    eight.objectData = name.Bytes();
  }
  eight.flagCodes = {8, 9, 10, 11, 12};
  SceneNode longName = Node(std::string(255, 'L').c_str(), xk_SaveType("NULL"));
  longName.tail = {
      {2, {}},                                   // no payload
      {3, Bytes({0x3F000000})},                  // sort bias 0.5
      {-1, Bytes({12, 1, 2, 3})},                // application data: 12 bytes skipped
      {1, Bytes({7, 3, 0x00AABBCC})},            // collision: format 7, 3 bytes (+1 padding byte)
  };
  longName.tail[3].payload.resize(longName.tail[3].payload.size() - 1); // exactly 3 payload bytes
  SceneNode lights = Node("lights", xk_SaveType("NULL"));
  for (int kind = XK_LIGHT_POINT; kind <= XK_LIGHT_AMBIENT; ++kind) {
    lights.children.push_back(Node(("LITg" + std::to_string(kind)).c_str(), xk_SaveType("LITg"), LightRecord(kind)));
  }
  const char* oldTypes[] = {"LITd", "LITp", "LITs", "LITf", "LITa"};
  for (const char* type : oldTypes) {
    // The first character lands in the low byte, so "LITd" becomes 0x6454494C. Going through
    // uint8_t keeps a negative char from setting the higher bytes.
    const uint32_t saveType = uint32_t(uint8_t(type[0])) | uint32_t(uint8_t(type[1])) << 8 |
                              uint32_t(uint8_t(type[2])) << 16 | uint32_t(uint8_t(type[3])) << 24;
    // The last three words are float bits for 100, 20 and 40.
    lights.children.push_back(Node(type, saveType, Bytes({0xFF204060, 0x42C80000, 0x41A00000, 0x42200000})));
  }
  lights.children.push_back(Node("CAML", xk_SaveType("CAML")));
  SceneNode emptySpline = Node("empty", xk_SaveType("SPLN"), SplineRecord(0, false));
  five.children.push_back(emptySpline);
  // The list copies the nodes, so their children, flags and tails must be complete before this
  // line.
  root.children = {unnamed, five, eight, longName, lights};
  return root;
}

std::vector<uint8_t> FullSceneFile() {
  SaveStream s;
  xk_SceneWriter_Write(FullSceneDescription(), 0x400, &s);
  return s.Bytes();
}

} // namespace XK::Test
