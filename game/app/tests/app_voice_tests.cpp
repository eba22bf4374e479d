// The program's voice rows ask the registered voice chat about an engine network player, and
// answer offline while none is registered; the voice chat of a session is registered while the
// session is open.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/net/data_dist.h"
#include "engine/net/tests/net_test_support.h"
#include "engine/net/voice/voice_chat.h"
#include "game/app/app_voice.h"

using namespace XK;

namespace {

// Player 1 talks; every player has voice and a headset.
class ScriptedVoice final : public IVoiceChat {
public:
  void SetLocalUser(uint64_t) override {}
  void Initialise() override {}
  void AddPlayer(NetPlayer*) override {}
  void RemovePlayer(NetPlayer*) override {}
  void ReceiveVoice(const NetPacket&) override {}
  void Update() override {}
  int StartRecording() override { return 0; }
  void StopRecording() override {}
  bool IsRecording() const override { return false; }
  bool HasHeadset(const NetPlayer*) const override { return true; }
  bool IsTalking(const NetPlayer* player) const override { return player->id == 1; }
  bool IsVoiceEnabled(const NetPlayer*) const override { return true; }
  void MutePlayer(NetPlayer*) override {}
  void UnmutePlayer(NetPlayer*) override {}
  bool IsSupported() const override { return true; }
  bool IsVoiceActive() const override { return true; }
  float GetVolume() const override { return 1.0f; }
  void SetVolume(float) override {}
};

struct Rows {
  bool headset, enabled, talking;
  bool operator==(const Rows& o) const { return headset == o.headset && enabled == o.enabled && talking == o.talking; }
};

Rows RowsOf(NetContext* ctx, int netPlayer) {
  return {xk_App_VoiceHasHeadset(ctx, netPlayer), xk_App_VoiceIsEnabled(ctx, netPlayer), xk_App_VoiceIsTalking(ctx, netPlayer)};
}

}  // namespace

TEST(AppVoice, ARegisteredVoiceChatAnswersTheRowsAndNoneGivesTheOfflineAnswers) {
  nettest::SimNet net(2);
  NetPlayer* player = nullptr;
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], 1, &player), 0);
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], 2, &player), 0);
  const Rows offline{false, false, false};
  EXPECT_EQ(RowsOf(net[0], 1), offline) << "nothing registered";

  ScriptedVoice voice;
  xk_VoiceChat_Register(&voice);
  EXPECT_EQ(RowsOf(net[0], 1), (Rows{true, true, true}));
  EXPECT_EQ(RowsOf(net[0], 2), (Rows{true, true, false}));
  EXPECT_EQ(RowsOf(net[0], 5), offline) << "no such player";
  EXPECT_EQ(RowsOf(net[0], -1), offline);
  EXPECT_EQ(RowsOf(nullptr, 1), offline) << "no network game";
  xk_VoiceChat_Register(nullptr);
  EXPECT_EQ(RowsOf(net[0], 1), offline);
}

TEST(AppVoice, TheSessionsVoiceChatIsRegisteredWhileTheSessionIsOpen) {
  setenv("TOLMARAN_VOICE_INPUT", "none", 1);
  nettest::SimNet net(2);
  {
    CAppVoiceChat voice;
    voice.Update(net[0], false);
    EXPECT_EQ(xk_VoiceChat_Get(), nullptr);
    voice.Update(net[0], true);
    ASSERT_TRUE(voice.IsRunning());
    EXPECT_NE(xk_VoiceChat_Get(), nullptr);
    voice.Update(net[0], true);
    voice.Update(net[0], false);
    EXPECT_FALSE(voice.IsRunning());
    EXPECT_EQ(xk_VoiceChat_Get(), nullptr);
    voice.Update(net[0], true);
  }
  EXPECT_EQ(xk_VoiceChat_Get(), nullptr) << "the last one went with its owner";
  unsetenv("TOLMARAN_VOICE_INPUT");
}
