#pragma once
// The map-feature tests' stage: the input fixture's small game on a map whose connection lump
// carries the feature sites (missile, temple with its shrines, volcano, and optionally the dam
// with its halves), with player colours of the tests' own.

#include <string>

#include "engine/foundation/core/colour.h"
#include "game/board/tests/board_input_fixture.h"

class CBoardFeatureMarkers;

namespace BoardTest {

// Player p's colour in the feature tests: a distinct red per player, opaque.
bool FeatureTestColour(int player, XK::FloatColour* colour);

class CFeatureBoardFixture : public CBoardInputFixture {
protected:
  // Loads the feature map and rebuilds its feature set with the tests' colours.
  void LoadFeatures(bool withDam);
  CBoardFeatureMarkers& Markers();
};

} // namespace BoardTest
