#pragma once
// The map-feature tests' stage: the input fixture's small game on a map whose connection lump
// carries the feature sites (missile, temple with its shrines, volcano, and optionally the dam
// with its halves), with player colours of the tests' own.

#include <initializer_list>
#include <string>

#include "engine/foundation/core/colour.h"
#include "game/board/tests/board_input_fixture.h"

class CBoardFeatureMarkers;
struct CCountryRef;
namespace XK {
class Lump;
}

namespace BoardTest {

// Player p's colour in the feature tests: a distinct red per player, opaque.
bool FeatureTestColour(int player, XK::FloatColour* colour);

class CFeatureBoardFixture : public CBoardInputFixture {
protected:
  using CBoardInputFixture::CBoardInputFixture;

  // Loads the feature map and rebuilds its feature set with the tests' colours.
  void LoadFeatures(bool withDam);
  CBoardFeatureMarkers& Markers();
  // A feature model standing on a loaded country as the map load places one: an anchor lump of
  // that name holding a "scene_root" with one child lump per name. Returns the scene root.
  XK::Lump* StandFeatureModel(const CCountryRef& country, const char* anchor, std::initializer_list<const char*> parts);
};

} // namespace BoardTest
