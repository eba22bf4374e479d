// The effects' particle emitters: a "particles" block read from the props source, its bad lines
// refused with the line named, and the record the engine's emitter loader reads back as written.
#include <gtest/gtest.h>

#include "engine/foundation/bits/bit_pack.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "tools/board_builder/board_props.h"

#include <string>

namespace BoardBuilder {
namespace {

// Follows an emitter through its whole path: ParseProps turns source text into a PropEmitter,
// EmitterNode packs that into a scene node, and xk_Emitter_Load rebuilds an engine emitter from
// the node's bytes. The tests check the parsed fields, the refusals and the loaded emitter in
// turn. This burst is shared by the parsing test and the read-back test, so a number changed here
// has to change in both.
constexpr const char* kBurst = R"(effect explosion_test
particles flash 0 0.1 0
  texture Spark
  capacity 90
  burst 60 70
  speed 1.2 2.0
  spread -150 0 0 -30 360 0
  accel 0 -2.5 0
  life 0.6 1.0
  size 0.06 0.01
  colour 1 0.8 0.3 1  0.8 0.1 0.1 0
  disc 0 0.1
  blend 1
)";

// Samples one value from most kinds of line, often the last of a group, so that a parser which
// stops early or shifts its numbers by one place is caught.
TEST(BoardParticles, AParticlesBlockIsReadIntoItsEffect) {
  Props props;
  std::string error;
  ASSERT_TRUE(ParseProps(kBurst, &props, &error)) << error;
  ASSERT_EQ(props.scenes.size(), 1u);
  ASSERT_EQ(props.scenes[0].emitters.size(), 1u);
  const PropEmitter& e = props.scenes[0].emitters[0];
  EXPECT_EQ(e.name, "flash");
  EXPECT_FLOAT_EQ(e.position.y, 0.1f);
  EXPECT_EQ(e.texture, "Spark");
  EXPECT_EQ(e.capacity, 90);
  EXPECT_FALSE(e.stream);
  EXPECT_FLOAT_EQ(e.count[1], 70.0f);
  // The six spread numbers are a low x y z followed by a high x y z, so index 3 is the high x:
  // -30, against the low x of -150.
  EXPECT_FLOAT_EQ(e.spread[3], -30.0f);
  EXPECT_TRUE(e.disc);
  EXPECT_FLOAT_EQ(e.colour[7], 0.0f);
}

// Each text has one bad line, and the message must name that line and not the block's first. The
// limits are tested at their edges too: "attract 4 0.5 0.5" is refused because the keep-out radius
// must be strictly below the range, and "burst 9 3" because its low count is above its high one.
TEST(BoardParticles, BadParticlesLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"part plain\nparticles p\n  burst 5 5\n", "line 2: particles outside a scene or effect"},
      {"effect e\nparticles p\n  attract 4 0.5 0.5\n",
       "line 3: attract: needs a strength, a positive range and a keep-out radius below the range"},
      {"effect e\nparticles p\n  attract 4 2 0.1 1\n", "line 3: attract: a target needs x y z"},
      {"effect e\nparticles p\n  burst 9 3\n", "line 3: burst: needs a positive low and high count"},
      {"effect e\nparticles p\n  life 0 1\n", "line 3: life: needs a positive low and high life"},
      {"effect e\nparticles p\n  colour 1 1 1 2 0 0 0 0\n", "line 3: colour: channels run from 0 to 1"},
      {"effect e\nparticles p\n  blend 3\n", "line 3: blend: is 0 (alpha) or 1 (added)"},
      {"effect e\nparticles p\n  glitter 1\n", "line 3: unknown particles setting glitter"},
      {"effect e\nparticles p\n  speed 1 2 3\n", "line 3: speed: unexpected 3"},
      {"effect e\nparticles p 1 2\n", "line 2: an emitter's position needs x y z"},
  };
  for (const Case& c : cases) {
    Props props;
    std::string error;
    EXPECT_FALSE(ParseProps(c.text, &props, &error)) << c.text;
    // The whole message is compared, so rewording one in the parser means changing it here as
    // well.
    EXPECT_EQ(error, c.expected) << c.text;
  }
}

TEST(BoardParticles, TheEngineReadsTheRecordBackAsWritten) {
  Props props;
  std::string error;
  ASSERT_TRUE(ParseProps(kBurst, &props, &error)) << error;
  const XK::SceneNode node = EmitterNode(props.scenes[0].emitters[0]);
  EXPECT_EQ(node.saveType, XK::xk_SaveType("EMT2"));
  EXPECT_EQ(node.name, "flash");

  // The reader points straight into the node's bytes, so the node has to outlive the load.
  XK::MemReader cursor{node.objectData.data(), node.objectData.data() + node.objectData.size()};
  XK::SceneReadState state{&cursor, 0x400, "", 0};
  XK::LumpObject* object = XK::xk_Emitter_Load(state, nullptr);
  ASSERT_EQ(state.error, 0);
  ASSERT_NE(object, nullptr);
  // A record longer than the loader expects would load without an error, so only the cursor's
  // final place shows that writer and loader agree on the length.
  EXPECT_EQ(cursor.at, cursor.end) << "nothing left over";
  auto* emitter = static_cast<XK::DoItAllParticleEmitter*>(object);
  EXPECT_EQ(emitter->capacity, 90);
  EXPECT_TRUE(emitter->flags & XK::kEmitterColourFade);
  EXPECT_FALSE(emitter->flags & XK::kEmitterContinuous) << "a burst";
  EXPECT_TRUE(emitter->flags & XK::kEmitterDisc);
  const XK::DoItAllParams& p = emitter->params;
  // The source's "burst 60 70" travels in channels 2 and 3 of the first key, low count first.
  EXPECT_FLOAT_EQ(p.keys[0].channel[2], 60.0f);
  EXPECT_FLOAT_EQ(p.keys[0].channel[3], 70.0f);
  EXPECT_FLOAT_EQ(p.keys[0].sizeMin, 0.06f);
  EXPECT_FLOAT_EQ(p.keys[0].colourB[0], 0.8f);
  EXPECT_FLOAT_EQ(p.accelMin[1], -2.5f);
  EXPECT_FLOAT_EQ(p.particleLife[1], 1.0f);
  EXPECT_FLOAT_EQ(p.spreadMin[0], -150.0f);
  EXPECT_EQ(p.blendMode, 1);
  EXPECT_FALSE(emitter->flags & XK::kEmitterTarget) << "no target without attract";
  EXPECT_TRUE(node.children.empty());
  object->Release();
}

// An attracting emitter (the dice's win effect) carries the target flag, its strength, keep-out
// and range in its first key, and the child lump the engine attracts towards until the game
// gives it a point of its own.
TEST(BoardParticles, AnAttractingEmitterCarriesItsTargetLump) {
  Props props;
  std::string error;
  ASSERT_TRUE(ParseProps("scene dice/win/win\nparticles streak\n  burst 10 20\n  attract 6 3 0.1 1 0 0\n", &props, &error))
      << error;
  // The scene has an emitter and no lump, and still parses: an emitter is enough to keep a scene
  // from being refused as empty.
  ASSERT_EQ(props.scenes.size(), 1u);
  EXPECT_FALSE(props.scenes[0].effect) << "a model scene may hold emitters too";
  const XK::SceneNode node = EmitterNode(props.scenes[0].emitters[0]);
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(node.children[0].name, "target");
  EXPECT_FLOAT_EQ(node.children[0].matrix.t.x, 1.0f);
  XK::MemReader cursor{node.objectData.data(), node.objectData.data() + node.objectData.size()};
  XK::SceneReadState state{&cursor, 0x400, "", 0};
  XK::LumpObject* object = XK::xk_Emitter_Load(state, nullptr);
  ASSERT_NE(object, nullptr);
  auto* emitter = static_cast<XK::DoItAllParticleEmitter*>(object);
  EXPECT_TRUE(emitter->flags & XK::kEmitterTarget);
  const XK::DoItAllKey& key = emitter->params.keys[0];
  EXPECT_FLOAT_EQ(key.channel[4], 6.0f);
  // The key's order is not the source's. "attract 6 3 0.1" gives strength, range, keep-out, but
  // the channels hold strength 6 in 4, keep-out 0.1 in 5 and range 3 in 6.
  EXPECT_FLOAT_EQ(key.channel[5], 0.1f);
  EXPECT_FLOAT_EQ(key.channel[6], 3.0f);
  object->Release();
}

}  // namespace
}  // namespace BoardBuilder
