/*
 * Builds the skinned model from its text source and fills in by hand the clip that bends it.
 */
#include "engine/scene/model/tests/gl_skinned_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/model_pack/model_source.h"

namespace XK::Test {

Model* BuildSkinnedTestModel() {
  std::ifstream in(XK_MODEL_SOURCES "/skinned_test.txt");
  std::ostringstream text;
  text << in.rdbuf();
  ModelPack::BuiltModel built;
  std::string error;
  if (!ModelPack::BuildModelSource(text.str(), &built, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return built.model;
}

AnimationClip BentClip() {
  AnimationClip clip;
  clip.frameCount = 1;
  clip.tracks = 3;
  clip.root = {{0, 0, 0}};
  // A quaternion holds half the angle: 60 degrees about z is sin 30 = 0.5 and cos 30 = 0.866.
  const float s = std::sin(0.5235988f), c = std::cos(0.5235988f);
  clip.rotations = {{0, 0, 0, 1}, {0, 0, s, c}, {0, 0, s, c}};
  return clip;
}

} // namespace XK::Test
