#pragma once
// Scene-file fixtures for the reader tests, the fuzz target's seeds and the benchmarks: a record
// file with every record kind the scene reads itself, and the stand-ins for the readers other
// areas register (models by name, collision geometry).

#include "engine/scene/writer/scene_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK::Test {

// Installs a "MODL" reader that keeps the model name in a small object whose Save writes it back,
// and collision hooks that keep the geometry's bytes. Undone by the destructor.
class SceneStandIns {
public:
  SceneStandIns();
  ~SceneStandIns();
  SceneStandIns(const SceneStandIns&) = delete;
  SceneStandIns& operator=(const SceneStandIns&) = delete;
  // Collision geometries alive.
  static int LiveCollisions();
};

// The model name a stand-in model object carries (empty for other objects).
std::string StandInModelName(const class Lump* lump);

// A record file (version 0x400) holding every record kind the scene reads itself, names of
// length 0, 5, 8 and 255, every flag code and every tail tag.
SceneNode FullSceneDescription();
std::vector<uint8_t> FullSceneFile();
// A spline record with n points.
std::vector<uint8_t> SplineRecord(int points, bool closed);
// A "LITg" record of a kind.
std::vector<uint8_t> LightRecord(int kind);

} // namespace XK::Test
