#pragma once
// Particle emitters of the board's effect scenes (conquest explosions, win effects): read from a
// "particles" block of the props source and written as the engine's general emitter records.
//
//   particles burst [X Y Z]             an emitter lump of the effect scene, at (X, Y, Z)
//     texture \Textures\Spark            the sprite's texture (a data-path name)
//     capacity 80                       the most particles alive at once
//     burst 60 70                       a burst of 60 to 70 particles when the effect restarts,
//     stream 20 30                      or a stream of 20 to 30 a second while it is shown
//     speed 1.2 2.0                     launch speed range
//     spread -150 0 0 -30 360 0         launch turn about X, Y, Z: minimum then maximum, degrees;
//                                       the launch runs along +Z before the turn (X -90 is up)
//     accel 0 -2.5 0                    acceleration
//     life 0.6 1.0                      particle life range, seconds
//     size 0.06 0.01                    sprite size at birth and at death
//     colour 1 0.8 0.3 1  0.8 0.1 0.1 0 red, green, blue, alpha at birth and at death (0 to 1)
//     disc 0 0.1                        spawn on a ring between the two radii (else a point)
//     blend 1                           0 alpha blended, 1 added to what is behind
//     attract 6 3 0.1 [X Y Z]           particles drawn towards a target: strength (speed gained
//                                       a second), range and keep-out radius; the target is a
//                                       child lump "target" at (X, Y, Z) from the emitter, which
//                                       the game may replace by a point of its own
//
// Pure functions; any thread.

#include "engine/maths/types.h"
#include "engine/scene/writer/scene_writer.h"

#include <string>

namespace BoardBuilder {

struct PropEmitter {
  std::string name;
  XK::xkV3 position{0, 0, 0};
  std::string texture;
  int capacity = 64;
  bool stream = false;
  float count[2] = {32, 32};
  float speed[2] = {1, 1};
  float spread[6] = {0, 0, 0, 0, 0, 0};
  XK::xkV3 accel{0, 0, 0};
  float life[2] = {1, 1};
  float size[2] = {0.05f, 0.05f};
  float colour[8] = {1, 1, 1, 1, 1, 1, 1, 0};
  bool disc = false;
  float radius[2] = {0, 0};
  int blend = 1;
  bool attract = false;
  float attraction[3] = {0, 0, 0};  // strength, range, keep-out radius
  XK::xkV3 target{0, 0, 0};
};

// Reads one setting line of a "particles" block into the emitter; false with `error` saying what
// the line lacks (ranges must run from low to high, counts and lives be positive).
bool ParseEmitterLine(const std::string& line, PropEmitter* emitter, std::string* error);

// The emitter lump of a scene: its name, position and "EMT2" record.
XK::SceneNode EmitterNode(const PropEmitter& emitter);

}  // namespace BoardBuilder
