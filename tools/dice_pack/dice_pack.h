#pragma once
// dice_pack: the battle dice content from one readable source (content/dice/dice.txt) and the
// faction list: every faction's dice and Classic dice (alive and dead), the special die, the
// twelve thrown rolls (recorded from the rigid-body simulation by their seeds, exactly as
// `physics_sandbox --scene die --seed S --record` records them), the slide scene and the table
// positions. Everything is written under the install tree's Models folder, in "dice\...".
//
// Source lines ('#' starts a comment):
//   radius R / bevel_steps N         the die's rounded edges (side 1, as the simulated die)
//   pip_lift L                       how far the round pips stand off the faces
//   classic_body R G B               Classic dice bodies; dead_body, special_body likewise
//   scale S                          the dice's size on the table (the placements' scale)
//   pair_gap X / row_gap Z           attacker at -X, defender at +X; rows Z apart
//   roll NN SEED                     recorded roll NN (1 to 12) is the simulated throw SEED
//   death NAME [X Y Z]               an emitter of every dice set's death effect, shown where a
//     burst 20 26                    losing die is killed; the indented lines under it are the
//     tinted                         board builder's particles settings (board_particles.h), and
//                                    "tinted" multiplies its colours by the faction's colour
//
// The roll scenes hold "throw" (turns and moves the whole throw so that it rests at the origin,
// unturned) over "die" (the body the recording moves) over "dice-node_PIVOT" (turns the face
// that came up onto +y and lowers the die by the presentation's face lift).
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/maths/types.h"
#include "tools/board_builder/board_particles.h"

namespace DicePack {

// The presentation raises a die's face lump this much above its pivot.
inline constexpr float kFaceLift = 0.08f;

struct Roll {
  int number = 0;  // 1 to 12
  uint32_t seed = 0;
};

struct DeathEmitter {
  BoardBuilder::PropEmitter emitter;
  bool tinted = false;
};

struct Source {
  float radius = 0.12f;
  int bevelSteps = 4;
  float pipLift = 0.004f;
  std::array<float, 3> classicBody{0.95f, 0.93f, 0.88f};
  std::array<float, 3> deadBody{0.2f, 0.2f, 0.22f};
  std::array<float, 3> specialBody{0.86f, 0.68f, 0.22f};
  float scale = 0.3f;
  float pairGap = 0.5f;
  float rowGap = 0.45f;
  std::vector<Roll> rolls;  // all twelve, in number order once parsed
  std::vector<DeathEmitter> death;
};

struct FactionDice {
  std::string dice;         // "DICE" folder
  std::string classicDice;  // "CLASSIC_DICE" folder
  std::array<float, 3> colour{};
  std::vector<std::string> trails;  // "DICE_TRAILS" scene names
};

// Parses the source; false with "line N: ..." in *error. Every roll 1 to 12 must be given once.
bool ParseSource(const std::string& text, Source* out, std::string* error);
// The dice folders and first colour of every faction of the faction list's text, in list order.
std::vector<FactionDice> ReadFactionDice(const std::string& text);

// One built roll: the recording's bytes, the roll scene's bytes and the face that came up.
struct BuiltRoll {
  std::vector<uint8_t> recording;
  std::vector<uint8_t> scene;
  int face = 0;
};
// Records the seed's throw and builds its scene; false with *error when the throw found no face.
bool BuildRoll(const Roll& roll, BuiltRoll* out, std::string* error);

// The placement of die `place` (0-3) of `side` (0 attacker, 1 defender) with `count` dice on the
// table (1-4).
XK::xkM34 Placement(const Source& source, int side, int count, int place);

// The death effect of a dice set whose faction has `colour`: the root "death" over one emitter
// lump a death emitter.
XK::SceneNode DeathScene(const Source& source, const std::array<float, 3>& colour);

// Writes all the dice content under modelsDir; `litMaterial` is the text of the material written
// under every material name. False with *error on the first failure.
bool WriteDice(const Source& source, const std::vector<FactionDice>& factions, const std::string& litMaterial,
               const std::string& modelsDir, std::string* error);

}  // namespace DicePack
