#pragma once
// The skinned test model of the model sources (a capped cylinder of height 2 over three bones
// along y) and a one-frame clip that bends it: the middle and tip bones turned 60 degrees about z,
// so the upper half leans left.
#include "engine/scene/model/skeleton.h"

namespace XK {
class Model;
}

namespace XK::Test {

// The built model (one reference for the caller), or null with the build error reported.
Model* BuildSkinnedTestModel();
AnimationClip BentClip();

} // namespace XK::Test
