// The program's voice rows ask the registered voice chat about an engine network player, and
// answer offline while none is registered; the voice chat of a session is registered while the
// session is open.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine/net/data_dist.h"
#include "engine/net/tests/net_test_support.h"
#include "engine/net/voice/voice_chat.h"
#include "game/app/app_voice.h"
#include "game/session/session_services.h"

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

// The state the mute and push-to-talk rows read and change: it starts from the player's voice
// bytes (a local push-to-talk player with its key up), belongs to that player only (a new player
// of a reused id starts afresh), and reaches the player's voice byte and the voice chat's mute.
TEST(AppVoice, APlayersVoiceStateStartsFromItsVoiceBytesAndReachesTheVoiceChat) {
  setenv("TOLMARAN_VOICE_INPUT", "none", 1);
  nettest::SimNet net(2);
  NetPlayer* local = nullptr;
  NetPlayer* remote = nullptr;
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], 1, &local), 0);
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], 2, &remote), 0);
  local->flags |= NET_PLAYER_LOCAL;
  local->voice[0] = local->voice[1] = 2;
  remote->voice[0] = remote->voice[1] = 1;
  {
    CAppVoiceChat voice;
    CNetVoiceState* own = voice.StateOf(net[0], 1);
    CNetVoiceState* other = voice.StateOf(net[0], 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ((std::array<unsigned, 3>{own->voiceMode, own->humanVoiceMode, own->voiceMuted}), (std::array<unsigned, 3>{2, 2, 1}));
    EXPECT_EQ((std::array<unsigned, 3>{other->voiceMode, other->humanVoiceMode, other->voiceMuted}), (std::array<unsigned, 3>{1, 1, 0}));
    EXPECT_EQ(voice.StateOf(net[0], 5), nullptr) << "no such player";
    EXPECT_EQ(voice.StateOf(nullptr, 1), nullptr) << "no network game";

    // The rows: this machine's push-to-talk player mutes itself, the other player is muted.
    own->voiceMode = 0;
    other->voiceMuted = 1;
    voice.Update(net[0], true);
    ASSERT_NE(xk_VoiceChat_Get(), nullptr);
    EXPECT_EQ(local->voice[0], 0);
    EXPECT_TRUE(xk_VoiceChat_Get()->IsPlayerMuted(remote));
    other->voiceMuted = 0;
    voice.Update(net[0], true);
    EXPECT_FALSE(xk_VoiceChat_Get()->IsPlayerMuted(remote));

    ASSERT_EQ(xk_DD_RemovePlayer(net[0], 2), 0);
    ASSERT_EQ(xk_DD_CreatePlayer(net[0], 2, &remote), 0);
    other = voice.StateOf(net[0], 2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ((std::array<unsigned, 3>{other->voiceMode, other->humanVoiceMode, other->voiceMuted}), (std::array<unsigned, 3>{0, 0, 0}));
  }
  unsetenv("TOLMARAN_VOICE_INPUT");
}
