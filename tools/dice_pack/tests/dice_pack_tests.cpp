/*
 * Checks the dice content from text to playback: the parser's refusals, the shipped faction list,
 * the recorded rolls, the death effect and the table placements. Most tests read the shipped files
 * through ReadContent and ShippedSource, so they guard the content as well as the code. The roll
 * test goes furthest, loading the built bytes into a scene and playing the recording on it.
 */
#include "tools/dice_pack/dice_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/maths/matrix.h"
#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"
#include "engine/scene/scene_file.h"
#include "tools/physics_sandbox/throw_recorder.h"

namespace DicePack {
namespace {

// A file that cannot be opened yields an empty string, which then shows up as a failed parse or an
// empty faction list. Binary mode keeps the line ends as they are on disk.
std::string ReadContent(const char* path) {
  std::ifstream in(std::string(XK_CONTENT_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function returning void. After a failed
// parse the caller gets a default Source without rolls.
Source ShippedSource() {
  Source source;
  std::string error;
  EXPECT_TRUE(ParseSource(ReadContent("dice/dice.txt"), &source, &error)) << error;
  return source;
}

TEST(DicePackSource, BadLinesAreRefusedWithTheirLine) {
  std::string rolls;
  for (int i = 1; i <= 12; ++i) rolls += "roll " + std::to_string(i) + " " + std::to_string(i) + "\n";
  const struct {
    std::string text;
    const char* message;
  } kCases[] = {
      {"radius 0.6\n" + rolls, "line 1: bad radius"},
      {"wobble 1\n" + rolls, "line 1: unknown directive wobble"},
      {rolls + "roll 3 99\n", "line 13: bad roll"},
      {rolls + "roll 13 5\n", "line 13: bad roll"},
      {"classic_body 1 2 0\n" + rolls, "line 1: bad classic_body"},
      {"scale 0.3 extra\n" + rolls, "line 1: bad scale"},
      {"roll 1 4\n", "every roll 1 to 12"},
      {"death\n" + rolls, "line 1: bad death"},
      {"death shards 0 1\n" + rolls, "line 1: bad death"},
      {"death shards\n  burst 9 3\n" + rolls, "line 2: burst: needs a positive low and high count"},
      {"death shards\n  tinted red\n" + rolls, "line 2: unknown particles setting tinted"},
      {"  burst 9 3\n" + rolls, "line 1: unknown directive burst"},
  };
  for (const auto& c : kCases) {
    Source source;
    std::string error;
    EXPECT_FALSE(ParseSource(c.text, &source, &error)) << c.text;
    // The table gives only a part of each message, so wording after that part may change without
    // breaking the case.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Gives the rolls in falling order, with seed 100 + number, so index 0 holds seed 101 only if
  // the parser sorted them.
  std::string reversed;
  for (int i = 12; i >= 1; --i) reversed += "roll " + std::to_string(i) + " " + std::to_string(100 + i) + "\n";
  Source source;
  std::string error;
  ASSERT_TRUE(ParseSource(reversed, &source, &error)) << error;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(source.rolls[size_t(i)].seed, uint32_t(101 + i));
}

TEST(DicePackFactions, EveryShippedFactionNamesItsDiceFolders) {
  const std::vector<FactionDice> factions = ReadFactionDice(ReadContent("DATA_CORE/DATA_ALL_PLATFORMS/Factions/factions.txt"));
  ASSERT_GE(factions.size(), 6u);
  EXPECT_EQ(factions[0].dice, "crimson");
  EXPECT_EQ(factions[0].classicDice, "classic_crimson");
  EXPECT_NEAR(factions[0].colour[0], 184.0f / 255.0f, 1e-5f);
  EXPECT_EQ(factions[0].trails, (std::vector<std::string>{"trail_crimson", "sparks_crimson"}));
  for (const FactionDice& f : factions) {
    EXPECT_FALSE(f.dice.empty());
    EXPECT_FALSE(f.classicDice.empty());
  }
}

// Every shipped roll, played to its end through the .RB2 player in its own scene, rests with the
// pivot unturned (the presentation's face 1 up) at the table's origin, soon enough for the
// results, and is the very recording physics_sandbox makes from its seed.
TEST(DicePackRolls, EveryRollRestsUprightAtTheOriginThroughThePlayer) {
  // The loop binds to a member of the returned Source, which keeps that temporary alive until the
  // loop ends.
  for (const Roll& roll : ShippedSource().rolls) {
    SCOPED_TRACE(roll.number);
    BuiltRoll built;
    std::string error;
    ASSERT_TRUE(BuildRoll(roll, &built, &error)) << error;
    // Recording the seed a second time and comparing bytes also requires the simulation to give
    // the same result on every run.
    XK::RecordedThrow direct;
    ASSERT_TRUE(XK::xk_ThrowRecorder_Record(roll.seed, &direct, &error)) << error;
    EXPECT_EQ(built.recording, direct.file);

    xkRB2Anim* animation = xk_RB2_Parse(built.recording.data(), built.recording.size());
    ASSERT_NE(animation, nullptr);
    EXPECT_LE(animation->duration, 2.4f);
    auto scene = std::make_unique<XK::Lump>();
    ASSERT_EQ(XK::Lump_LoadFromMemory(scene.get(), built.scene.data(), built.scene.size(), ""), 0);
    XK::Lump* pivot = XK::Lump_FindByName(scene.get(), "dice-node_PIVOT");
    ASSERT_NE(pivot, nullptr);
    xkRB2Instance* playback = xk_RB2_CreateInstance(animation, scene.get());
    xk_RB2_SetInstanceFlags(playback, XK::RB2_PLAY_ONCE);
    xk_RB2_SetInstanceTime(playback, 0.0f);
    // Measured from the pivot up to the scene's root, so the correction on "throw" and the turn on
    // the pivot are both included along with the recorded motion.
    XK::xkM34 start;
    XK::Lump_GetRelativeMatrix(&start, pivot, scene.get());
    EXPECT_GT(start.t.y, 1.0f);  // it falls onto the table
    xk_RB2_SetInstanceTime(playback, animation->duration);
    XK::xkM34 rest;
    XK::Lump_GetRelativeMatrix(&rest, pivot, scene.get());
    EXPECT_GT(rest.m[1][1], 0.9994f);  // +y up: within two degrees
    // Together with the check on y this fixes the whole rotation, since two axes of a rotation
    // determine the third.
    EXPECT_GT(rest.m[0][0], 0.9994f);  // unturned
    EXPECT_NEAR(rest.t.x, 0.0f, 1e-3f);
    EXPECT_NEAR(rest.t.z, 0.0f, 1e-3f);
    // Half the die's side less the face lift is 0.42, the height at which the slide scene starts;
    // the margin allows for the simulation not settling exactly.
    EXPECT_NEAR(rest.t.y, 0.5f - kFaceLift, 0.02f);
    xk_RB2_Free(animation);
  }
}

// Each set's death effect is the shipped emitters, the tinted ones in the set's faction colour.
TEST(DicePackDeath, TheDeathEffectTintsOnlyItsTintedEmitters) {
  const Source source = ShippedSource();
  // Stops here on a different count, as the next lines index both emitters.
  ASSERT_EQ(source.death.size(), 2u);
  EXPECT_TRUE(source.death[0].tinted);  // the shards, in the faction's colour
  EXPECT_FALSE(source.death[1].tinted);  // the dust
  // Three different factors, so swapped channels would show up in the comparison below.
  const std::array<float, 3> colour{0.5f, 0.25f, 1.0f};
  const XK::SceneNode scene = DeathScene(source, colour);
  ASSERT_EQ(scene.children.size(), 2u);
  for (size_t i = 0; i < source.death.size(); ++i) {
    BoardBuilder::PropEmitter expected = source.death[i].emitter;
    if (source.death[i].tinted)
      for (int c = 0; c < 3; ++c) {
        expected.colour[c] *= colour[size_t(c)];
        expected.colour[4 + c] *= colour[size_t(c)];
      }
    EXPECT_EQ(scene.children[i].name, expected.name);
    EXPECT_EQ(scene.children[i].objectData, BoardBuilder::EmitterNode(expected).objectData) << expected.name;
    // The data must differ from the untinted emitter exactly when the emitter is tinted, which
    // catches both a missing tint and a stray one.
    EXPECT_EQ(scene.children[i].objectData != BoardBuilder::EmitterNode(source.death[i].emitter).objectData,
              source.death[i].tinted) << expected.name;
  }
}

TEST(DicePackPlacements, PairsStandSideBySideInRows) {
  const Source source = ShippedSource();
  for (int count = 1; count <= 4; ++count) {
    for (int place = 0; place < count; ++place) {
      const XK::xkM34 a = Placement(source, 0, count, place), d = Placement(source, 1, count, place);
      EXPECT_LT(a.t.x, 0.0f);
      EXPECT_GT(d.t.x, 0.0f);
      // Exact equality holds because both sides compute z by the same expression; only the sign of
      // x depends on the side.
      EXPECT_EQ(a.t.z, d.t.z);
      EXPECT_NEAR(a.m[0][0], source.scale, 1e-6f);
      // Place 0 has no die before it. For the others the previous place must lie one row gap
      // further along +z.
      if (place > 0) {
        EXPECT_NEAR(Placement(source, 0, count, place - 1).t.z - a.t.z, source.rowGap, 1e-5f);
      }
    }
  }
}

}  // namespace
}  // namespace DicePack
