// A human's placements play their sound into three handles used in turn: the oldest sound is
// stopped before its handle plays again, and the game stops the ones still playing when it ends,
// so no finished sound later clears a handle of a game that is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/rules/decision.h"
#include "game/rules/tests/test_game.h"

namespace {

// Hands out a distinct instance for each play and records what was stopped.
class CHandleSound : public IGameSound {
public:
  void PlayEffectIntoHandle(int effect, GameSoundHandle* handle) override
  {
    *handle = reinterpret_cast<GameSoundHandle>(&m_instances[played.size()]);
    played.push_back(effect);
    handles.push_back(handle);
  }
  void StopAndRelease(GameSoundHandle* handle) override
  {
    if (*handle) stopped.push_back(*handle);
    *handle = nullptr;
  }
  GameSoundHandle Instance(size_t play) { return reinterpret_cast<GameSoundHandle>(&m_instances[play]); }

  std::vector<int> played;
  std::vector<GameSoundHandle*> handles;
  std::vector<GameSoundHandle> stopped;

private:
  alignas(8) uint64_t m_instances[16] = {};
};

TEST(PlacementSound, FourPlacementsReuseTheOldestHandleAndTheGameStopsTheRest)
{
  CHandleSound sound;
  {
    TestGame::CFixture f(2, {{TestBoard::Country{{{0, 1}}}, TestBoard::Country{{{0, 0}}}}}, GAMETYPE_CLASSIC, nullptr, nullptr, {},
                         nullptr, &sound);
    f.Own({0, 0}, 0, 3);
    f.Own({0, 1}, 1, 3);
    f.Game().SetCurrentPlayer(&f.Player(0));
    f.Player(0).SetTurnState(TURNSTATE_REINFORCE);
    f.Player(0).AddReinforcements(4);
    for (int i = 0; i < 4; ++i) {
      auto* reinforce = new CGame_DecisionReinforce(&f.Player(0), &f.Board());
      reinforce->SetCountry({0, 0});
      reinforce->SetTroops(1);
      f.Game().SubmitDecision(reinforce);
    }
    EXPECT_EQ(f.Board().GetTroopsAtRef({0, 0}), 7);
    ASSERT_EQ(sound.played, (std::vector<int>{12, 13, 12, 13})) << "Classic alternates the two placement sounds";
    EXPECT_EQ(sound.handles[3], sound.handles[0]) << "the fourth placement takes the first's handle";
    EXPECT_NE(sound.handles[0], sound.handles[1]);
    EXPECT_NE(sound.handles[1], sound.handles[2]);
    EXPECT_EQ(sound.stopped, (std::vector<GameSoundHandle>{sound.Instance(0)})) << "the first sound stopped before the fourth played";
  }
  std::vector<GameSoundHandle> ended(sound.stopped.begin() + 1, sound.stopped.end());
  std::sort(ended.begin(), ended.end());
  std::vector<GameSoundHandle> playing{sound.Instance(1), sound.Instance(2), sound.Instance(3)};
  std::sort(playing.begin(), playing.end());
  EXPECT_EQ(ended, playing) << "the game's end stopped the sounds still playing";
}

} // namespace

namespace {

class CMarkerView : public IBoardView {
public:
  void RebuildFeatureMarkers() override { ++rebuilds; }
  int rebuilds = 0;
};

} // namespace

// A claim of an empty country in a manual set-up gives it to the claimer: the feature markers
// are rebuilt for the new holder. A reinforcement once every country is held leaves them alone.
TEST(PlacementSound, AClaimInTheSetUpRebuildsTheFeatureMarkers)
{
  CMarkerView view;
  TestGame::CFixture f(2, {{TestBoard::Country{{{0, 1}}}, TestBoard::Country{{{0, 0}}}}}, GAMETYPE_CLASSIC, nullptr, nullptr, {},
                       &view);
  f.Player(0).AddReinforcements(4);
  const auto place = [&f](const CCountryRef& country) {
    CGame_DecisionReinforce reinforce(&f.Player(0), &f.Board());
    reinforce.SetCountry(country);
    reinforce.SetTroops(1);
    f.Rules().ApplyReinforce(reinforce, f.Board());
  };
  place({0, 0});
  EXPECT_EQ(f.Board().GetOwnerAtRef({0, 0}), 0);
  EXPECT_EQ(view.rebuilds, 1);
  f.Own({0, 1}, 1, 1);
  f.Game().SetCurrentPlayer(&f.Player(0));
  f.Player(0).SetTurnState(TURNSTATE_REINFORCE);
  place({0, 0});
  EXPECT_EQ(view.rebuilds, 1);
}
