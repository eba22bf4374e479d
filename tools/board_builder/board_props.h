#pragma once
// Props: the small models of the board (arrows, icons, feature models, map-feature parts), read
// from one readable source. Each block is a scene (written to Models\<path>.CNT with its models
// beside it) or a part (a model that the map scenes place on a country). The lines of a lump are
// model_pack directives (see tools/model_pack/model_source.h).
//
//   scene attack_arrow/attack_arrow     a scene; its root lump is named after the last part
//   scene city/city city/Europe/city    a scene written under each path (one shape, two names)
//   root scene_root                     optional: the root lump's name instead (a feature model
//                                       is found on its country by "scene_root")
//   players 6                           optional: the scene is written once per player slot,
//                                       "%d" in its path standing for the slot (0 to N-1), and
//                                       "PLAYER" in a material line for that slot's faction colour
//   lump head [X Y Z]                   a child of the root holding the model built from the
//     material Arrow 0.8 0.1 0.1        lines that follow, at (X, Y, Z)
//     extrude 0.05 0 -0.1 0.44 0 0 0.1
//   part missile                        a map-feature part (its lines as a lump's)
//   effect dam_activated                a scene written to Effects\<path>.CNT (beside Models)
//   particles burst [X Y Z]             a particle emitter of the scene or effect (board_particles.h)
//
// '#' starts a comment. Pure functions; any thread.

#include "tools/board_builder/board_particles.h"
#include "tools/model_pack/model_source.h"

#include <array>
#include <string>
#include <vector>

namespace BoardBuilder {

using XK::xkV3;

struct PropLump {
  std::string name;
  xkV3 position{0, 0, 0};
  std::string directives; // model_pack source lines, without the model line
};

struct PropScene {
  std::string path;  // "attack_arrow/attack_arrow" or "capital/%d/capital"
  std::vector<std::string> alsoAt;  // further paths the same scene is written under
  int players = 0;   // 0: one scene
  std::vector<PropLump> lumps;
  bool effect = false;  // written under the Effects folder beside Models
  std::vector<PropEmitter> emitters;
  std::string root;     // the root lump's name; empty: the path's last part
};

struct Props {
  std::vector<PropScene> scenes;
  std::vector<PropLump> parts;
  const PropLump* Part(const std::string& name) const;
};

// Parses the props source; false with "line N: ..." in `error`.
bool ParseProps(const std::string& text, Props* out, std::string* error);

// Builds one lump's model named `modelName`; "PLAYER" in its material lines becomes `player`
// (red, green, blue from 0 to 1). False with `error` naming the lump.
bool BuildPropModel(const PropLump& lump, const std::string& modelName, const std::array<float, 3>& player,
                    XK::ModelPack::BuiltModel* out, std::string* error);

// Faction colours from the faction list's text: the first <COLOURS> line of each faction, in list
// order, as red, green, blue from 0 to 1.
std::vector<std::array<float, 3>> ReadFactionColours(const std::string& text);

} // namespace BoardBuilder
