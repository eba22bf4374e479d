// The PC board view's frame: the opening sweep, then the camera's opening flight, then the board
// ready for input with the labels drawn; the lights that follow the camera; the HUD's flashes;
// the ambience's volume rule, channels and pause.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "engine/scene/lump.h"
#include "game/board/board_ambience.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/board_fixture.h"
#include "game/board/tests/camera_test_host.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

// ---- The frame

class CLabelCountingBoard final : public CGFX_Board_PC {
public:
  CLabelCountingBoard() : CGFX_Board_PC(nullptr) {}
  void DrawCountryLabels(CBoard*, XK::Font*) override { ++labelDraws; }
  int labelDraws = 0;
};

class BoardFrameTest : public CBoardFixture {
protected:
  void SetUp() override
  {
    CBoardFixture::SetUp();
    view.viewport->scene = &root;
    frameBoard.SetViewport(view.viewport);
    frameBoard.SetCameraClock(&clock);
    clock.seconds = 0.1f;
  }
  void TearDown() override
  {
    view.viewport->scene = nullptr;
    CBoardFixture::TearDown();
  }

  XK::Lump root{XK::XK_LUMP_TYPE_NULL, "SceneRootLump"};
  CCameraViewport view;
  CManualClock clock;
  CLabelCountingBoard frameBoard;
};

TEST_F(BoardFrameTest, TheSweepThenTheOpeningFlightMakeTheBoardReadyAndOnlyThenLabelsDraw)
{
  ASSERT_TRUE(frameBoard.LoadBoard(nullptr, WriteStandardMap("maps/frame_map").c_str()));
  XK::Lump* other = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "other");
  XK::Lump_AttachToParent(other, &root);

  // The sweep runs 0.3 per second from its first frame: 3.4 s at 0.1 s a frame.
  int frames = 0;
  for (; frames < 100 && frameBoard.sweepProgress < 1.0f; ++frames) {
    frameBoard.UpdateFrame(nullptr);
    const bool swept = frameBoard.sweepProgress >= 1.0f;
    frameBoard.Draw(nullptr, nullptr);
    EXPECT_EQ(frameBoard.labelDraws, swept ? 1 : 0) << "labels only once the sweep has ended";
    EXPECT_EQ(root.firstChild, frameBoard.mapModel) << "the board draws first";
  }
  EXPECT_EQ(frames, 35);
  EXPECT_FLOAT_EQ(frameBoard.sweepProgress, 1.0f);
  EXPECT_TRUE(frameBoard.sweepDone);
  EXPECT_FALSE(frameBoard.boardReady);

  // The opening flight ends at the zoomed-out overview; every country in the default colour.
  for (frames = 0; frames < 1000 && !frameBoard.boardReady; ++frames) {
    frameBoard.UpdateFrame(nullptr);
    frameBoard.Draw(nullptr, nullptr);
  }
  ASSERT_TRUE(frameBoard.boardReady);
  EXPECT_GT(frameBoard.labelDraws, 0);
  EXPECT_FLOAT_EQ(frameBoard.GetCamera()->GetPosition().y, frameBoard.GetCamera()->GetZoomedOutHeight());
  for (const CGFX_ContinentRecord& continent : frameBoard.continents)
    for (const CGFX_CountryRecord& record : continent.countries)
      EXPECT_EQ(record.colour.red, frameBoard.defaultCountryColour.red);
  frameBoard.UpdateFrame(nullptr);
  EXPECT_FLOAT_EQ(frameBoard.sweepProgress, 1.0f) << "held at its end";
}

// The frame that loaded the game and the first drawn one last seconds; the sweep still runs its
// 3.3 s for the player to see, one long frame at a time counting as a short one.
TEST_F(BoardFrameTest, LongFramesDoNotCutTheSweepShort)
{
  ASSERT_TRUE(frameBoard.LoadBoard(nullptr, WriteStandardMap("maps/long_frame_map").c_str()));
  clock.seconds = 6.0f;
  frameBoard.UpdateFrame(nullptr);
  EXPECT_FLOAT_EQ(frameBoard.sweepProgress, 0.0f) << "the sweep's clock starts on its first frame";
  frameBoard.UpdateFrame(nullptr);
  EXPECT_LE(frameBoard.sweepProgress, 0.1f) << "a long frame counts as a short one";
  EXPECT_TRUE(frameBoard.sweepStarted);

  clock.seconds = 1.0f / 30.0f;
  float seconds = 0.0f;
  for (; seconds < 10.0f && frameBoard.sweepProgress < 1.0f; seconds += clock.seconds) {
    if (std::fabs(seconds - 1.5f) < clock.seconds / 2) {
      EXPECT_NEAR(frameBoard.sweepProgress, 0.075f + 1.5f * 0.3f, 0.02f) << "halfway, still sweeping";
    }
    frameBoard.UpdateFrame(nullptr);
  }
  EXPECT_NEAR(seconds, 3.1f, 0.1f) << "the rest of the 3.3 s at 30 frames a second";
  EXPECT_TRUE(frameBoard.sweepDone);
  for (int frame = 0; frame < 1000 && !frameBoard.boardReady; ++frame)
    frameBoard.UpdateFrame(nullptr);
  EXPECT_TRUE(frameBoard.boardReady) << "the board is ready once the opening flight after the sweep ends";
}

// A restored game: no sweep; a board saved ready takes labels and input at once, one saved
// before its opening flight ended flies it first.
TEST_F(BoardFrameTest, ARestoredGameSkipsTheSweep)
{
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "saved ready" : "saved before the flight ended");
    CLabelCountingBoard restored;
    restored.SetViewport(view.viewport);
    restored.SetCameraClock(&clock);
    ASSERT_TRUE(restored.LoadBoard(nullptr, WriteStandardMap("maps/restored_map").c_str()));
    restored.SkipOpeningSweep(ready);
    restored.UpdateFrame(nullptr);
    restored.Draw(nullptr, nullptr);
    EXPECT_FLOAT_EQ(restored.sweepProgress, 1.0f);
    EXPECT_EQ(restored.labelDraws, 1);
    EXPECT_EQ(restored.boardReady, ready);
    EXPECT_EQ(restored.sweepCount, 0);
    for (int frame = 0; frame < 1000 && !restored.boardReady; ++frame)
      restored.UpdateFrame(nullptr);
    EXPECT_TRUE(restored.boardReady);
  }
}

TEST_F(BoardFrameTest, LightsStandAtTheCamerasX)
{
  ASSERT_TRUE(frameBoard.LoadBoard(nullptr, WriteStandardMap("maps/light_map").c_str()));
  // A light tree of the board's own: a light under a plain lump.
  ASSERT_EQ(frameBoard.lights, nullptr);
  auto lights = std::make_unique<XK::Lump>(XK::XK_LUMP_TYPE_NULL, "lights");
  XK::Lump* holder = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "holder");
  XK::Lump* sun = new XK::Lump(XK::XK_LUMP_TYPE_LIGHT, "sun");
  holder->local.t = {1.0f, 2.0f, 3.0f};
  sun->local.t = {-7.0f, 14.0f, -10.0f};
  XK::Lump_AttachToParent(holder, lights.get());
  XK::Lump_AttachToParent(sun, lights.get());
  frameBoard.lights = lights.get();
  view.lump->local.t.x = 4.5f;
  frameBoard.MoveLightsWithCamera();
  frameBoard.lights = nullptr;
  EXPECT_FLOAT_EQ(sun->local.t.x, 4.5f);
  EXPECT_FLOAT_EQ(sun->local.t.y, 0.0f);
  EXPECT_FLOAT_EQ(sun->local.t.z, 0.0f);
  EXPECT_FLOAT_EQ(holder->local.t.x, 1.0f) << "only lights move";
}

// ---- The HUD's flashes

using BoardFlashTest = CBoardFixture;

TEST_F(BoardFlashTest, ACountryFlashRestartsTheTimerAndAContinentFlashDimsTheRestUntilItGoesOff)
{
  ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap("maps/flash_map").c_str()), BOARD_LOAD_OK);
  board.flashStyle = 0;
  board.flashTimer = 2.0f;
  board.SetCountryFlash(1, 2, true);
  EXPECT_EQ(board.flashStyle, 2);
  EXPECT_TRUE(board.GetCountryRecord(1, 2)->flashed);
  EXPECT_FLOAT_EQ(board.flashTimer, 0.0f);
  board.flashTimer = 0.5f;
  board.SetCountryFlash(1, 2, false);
  EXPECT_FALSE(board.GetCountryRecord(1, 2)->flashed);
  EXPECT_FLOAT_EQ(board.flashTimer, 0.5f);
  board.SetCountryFlash(5, 0, true); // outside the board: nothing

  board.singleHighlight = true;
  board.SetContinentFlash(0, true);
  EXPECT_EQ(board.flashStyle, 3);
  EXPECT_FALSE(board.singleHighlight);
  for (int c = 0; c < board.continentCount; ++c) {
    for (const CGFX_CountryRecord& record : board.continents[size_t(c)].countries) {
      EXPECT_EQ(record.flashed, c == 0);
      EXPECT_EQ(record.dimmed, c != 0);
    }
  }
  board.SetContinentFlash(0, false);
  for (const CGFX_ContinentRecord& continent : board.continents) {
    for (const CGFX_CountryRecord& record : continent.countries) {
      EXPECT_FALSE(record.flashed);
      EXPECT_FALSE(record.dimmed) << "the rest of the board stays grey after the flash";
    }
  }
}

// ---- The ambience

TEST(BoardAmbientVolume, FollowsTheCameraIntoBattlesAndBack)
{
  struct Case {
    const char* name;
    float volume;
    CAmbienceView view;
    float expected;
  };
  const auto View = [](bool human, int turn, int cameraState, float p, bool zooming = false) {
    CAmbienceView view;
    view.currentPlayerHuman = human;
    view.turnState = turn;
    view.cameraState = cameraState;
    view.zoomProgress = p;
    view.cameraZoomingIn = zooming;
    return view;
  };
  const Case cases[] = {
      {"computer's turn", 0.2f, View(false, TURNSTATE_ATTACK, 0, 0.5f), 1.0f},
      {"camera state 2", 0.2f, View(true, TURNSTATE_ATTACK, 2, 0.5f), 1.0f},
      {"zooming keeps it", 0.3f, View(true, TURNSTATE_ATTACK_SELECT_ATTACKERS, 1, 0.5f, true), 0.3f},
      {"into a battle", 1.0f, View(true, TURNSTATE_ATTACK_SELECT_ATTACKERS, 1, 0.25f), 0.75f},
      {"battle, silent", 0.005f, View(true, TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, 1, 0.25f), 0.005f},
      {"battle, arrived", 0.4f, View(true, TURNSTATE_MOVE_AFTER_ATTACK, 1, 1.0f), 0.4f},
      {"attack, moving", 0.5f, View(true, TURNSTATE_ATTACK, 0, 0.5f), 0.001f},
      {"attack, full stays", 1.0f, View(true, TURNSTATE_ATTACK, 0, 0.5f), 1.0f},
      {"attack, at rest", 0.5f, View(true, TURNSTATE_ATTACK, 0, 1.0f), 0.5f},
      {"back at rest", 0.5f, View(true, TURNSTATE_ATTACK, 1, 1.0f), 1.0f},
      {"flying back", 0.5f, View(true, TURNSTATE_ATTACK, 3, 0.4f), 0.4f},
      {"reinforcing", 0.1f, View(true, TURNSTATE_REINFORCE, 0, 0.5f), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(xk_Board_AmbientVolume(c.volume, c.view), c.expected);
  }
}

// Plays without a sound device: every instance a fresh token that finishes at once.
class CRecordingAmbience final : public CBoardAmbience {
public:
  std::vector<int> played;
  std::vector<float> volumes;
  int stops = 0;

protected:
  XK::SoundInstance* Play(int effect, bool, XK::SoundInstance** handle) override
  {
    played.push_back(effect);
    *handle = reinterpret_cast<XK::SoundInstance*>(&m_tokens[played.size() % 64]);
    return *handle;
  }
  void Stop(XK::SoundInstance** handle) override
  {
    stops += *handle != nullptr;
    *handle = nullptr;
  }
  bool HasFinished(const XK::SoundInstance*) const override { return true; }
  void SetVolume(XK::SoundInstance*, float volume) override { volumes.push_back(volume); }

private:
  char m_tokens[64] = {};
};

TEST(BoardAmbience, LoopsPlayChannelsDrawTheirEffectsAndAPauseSilencesEverything)
{
  CRecordingAmbience ambience;
  ambience.Seed(7);
  const CAmbienceView view;
  ambience.Update(false, 0.0f, view);
  ASSERT_GE(ambience.played.size(), 2u);
  EXPECT_EQ(ambience.played[0], 30);
  EXPECT_EQ(ambience.played[1], 31);
  EXPECT_GE(ambience.GetInterval(0), 1.0f);
  EXPECT_LE(ambience.GetInterval(0), 10.0f);
  EXPECT_GE(ambience.GetInterval(1), 2.0f);
  EXPECT_LE(ambience.GetInterval(1), 18.0f);

  // A minute of frames: every channel effect comes from its own set, and some draws stay silent
  // (a played effect finishes at once, so each elapsed interval is one draw).
  ambience.played.clear();
  for (int frame = 0; frame < 60 * 60 * 10; ++frame)
    ambience.Update(false, 0.1f, view);
  int first = 0, second = 0;
  for (int effect : ambience.played) {
    first += effect >= 32 && effect <= 34;
    second += effect >= 35 && effect <= 37;
    EXPECT_TRUE(effect >= 32 && effect <= 37) << effect;
  }
  // 3600 s over intervals of 5.5 s and 10 s on average: some 650 and 360 draws, a quarter silent.
  EXPECT_GT(first, 350);
  EXPECT_LT(first, 620);
  EXPECT_GT(second, 180);
  EXPECT_LT(second, 340);
  EXPECT_FLOAT_EQ(ambience.GetVolume(), 1.0f);

  // A pause stops and forgets the loops at once; the next frame in play starts them again.
  ambience.stops = 0;
  ambience.Update(true, 0.1f, view);
  EXPECT_EQ(ambience.stops, 2);
  EXPECT_EQ(ambience.GetLoop(0), nullptr);
  ambience.played.clear();
  ambience.Update(false, 0.0f, view);
  ASSERT_GE(ambience.played.size(), 2u);
  EXPECT_EQ(ambience.played[0], 30);
  EXPECT_EQ(ambience.played[1], 31);
}

} // namespace
} // namespace BoardTest
