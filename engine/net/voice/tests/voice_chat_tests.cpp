#include "engine/net/voice/steam_voice_chat.h"

#include "engine/net/voice/tests/voice_loopback.h"
#include "engine/sound/tests/sound_fixture.h"
#include "platform/audio/audio.h"
#include "platform/audio/capture.h"
#include "testsupport/tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace XK;

// What the tests read inside a voice chat: a player id's talking level (seconds) and the playing
// sound of a channel (null before its first audio or after it stopped).
namespace XK {
struct VoiceChatProbe {
  static float TalkingLevel(const Steam_VoiceChat& chat, int playerId) { return chat.m_players.at(size_t(playerId)).talkingLevel; }
  static SoundInstance* ChannelInstance(const Steam_VoiceChat& chat, int channel) { return chat.m_channels.at(size_t(channel)).instance; }
};
} // namespace XK

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kOutputRate = 48000;
constexpr int kOutputFramesPerFrame = kOutputRate / 60;
constexpr float kToneHz = 440.0f;
constexpr float kToneAmplitude = 0.5f;

float FrameSeconds() { return float(kFrame); }

// Two machines on the loopback, on the sound system's null device; machine 0 talks into a tone.
class VoicePeers : public XK::Test::SoundTest, protected XK::VoiceTest::VoiceLoopback {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(Connect(xk_Audio_CreateToneCapture(kVoiceSampleRate, kToneHz, kToneAmplitude, [this] { return captureTime; }),
                        &FrameSeconds));
  }
  void TearDown() override {
    chat[0].reset();
    chat[1].reset();
    SoundTest::TearDown();
  }

  // One frame of both machines, then a frame's worth of machine 1's speakers (left channel).
  void Frame() {
    captureTime += kFrame;
    for (size_t i = 0; i < 2; ++i) {
      Deliver(i);
      chat[i]->Update();
    }
    Advance(float(kFrame));
    std::vector<float> out(size_t(kOutputFramesPerFrame) * 2);
    xk_Sound_GetDevice()->Render(out.data(), kOutputFramesPerFrame);
    for (size_t f = 0; f < out.size(); f += 2) speakers.push_back(out[f]);
    ++frame;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  int PacketsInFrame(int f) const {
    int n = 0;
    for (const Packet& p : sent) n += p.frame == f;
    return n;
  }
  double SpeakerRms(int fromFrame) const {
    const std::vector<float> part(speakers.begin() + ptrdiff_t(fromFrame) * kOutputFramesPerFrame, speakers.end());
    return XK::Test::MeasureTone(part, kOutputRate).rms;
  }

  std::vector<float> speakers;
  double captureTime = 50.0;
};

// The tone spoken into machine 0 comes out of machine 1's speakers at its pitch and level, in
// packets no longer than the provider's 1200 bytes, each marked as voice of this game.
TEST_F(VoicePeers, ToneReachesThePeersSpeakers) {
  Frames(90);
  ASSERT_FALSE(sent.empty());
  for (const Packet& p : sent) {
    EXPECT_LE(p.bytes.size(), kVoicePacketMaxBytes);
    EXPECT_TRUE(xk_Voice_IsVoicePacket(p.bytes.data(), uint32_t(p.bytes.size())));
    EXPECT_EQ(p.from, 0u) << "machine 1 has nothing to say";
    EXPECT_TRUE(xk_Net_AddressEqual(p.to, net.link.AddressOf(net[1])));
  }
  SoundInstance* instance = VoiceChatProbe::ChannelInstance(*chat[1], 0);
  ASSERT_NE(instance, nullptr) << "player 0's channel plays";
  EXPECT_EQ(VoiceChatProbe::ChannelInstance(*chat[1], 1), nullptr);
  EXPECT_EQ(VoiceChatProbe::ChannelInstance(*chat[0], 0), nullptr) << "nobody hears themselves";
  const double gain = instance->sourceVoice->GetVolume() * instance->sourceVoice->GetOutputLevel(0, 0);
  const std::vector<float> steady(speakers.begin() + 30 * kOutputFramesPerFrame, speakers.end());
  const XK::Test::ToneMeasure heard = XK::Test::MeasureTone(steady, kOutputRate);
  EXPECT_NEAR(heard.hz, kToneHz, kToneHz * 0.01);
  EXPECT_NEAR(XK::Test::DecibelsBetween(heard.rms, kToneAmplitude / std::sqrt(2.0) * gain), 0.0, 3.0);
}

// Talking shows on both machines within two frames of the first packet and stops a tenth of a
// second after the last one; the music ducks on the listening machine meanwhile.
TEST_F(VoicePeers, TalkingFollowsThePackets) {
  xk_VoiceChat_Register(chat[1].get());
  int first = -1;
  while (first < 0 && frame < 10) {
    Frame();
    if (!sent.empty()) first = sent.front().frame;
  }
  ASSERT_GE(first, 0);
  if (!chat[1]->IsTalking(Player(1, 0))) Frame();
  EXPECT_LE(frame - first, 2);
  EXPECT_TRUE(chat[1]->IsTalking(Player(1, 0)));
  EXPECT_TRUE(chat[0]->IsTalking(Player(0, 0))) << "the speaker's own indicator";
  EXPECT_FALSE(chat[1]->IsTalking(Player(1, 1)));
  EXPECT_TRUE(xk_VoiceChat_IsVoiceActive());
  EXPECT_FALSE(chat[0]->IsVoiceActive()) << "machine 0 plays nobody";
  Frames(20);

  chat[0]->StopRecording();
  const int last = sent.back().frame;
  Frames(2);  // the last packet arrives at machine 1's next frame
  ASSERT_EQ(sent.back().frame, last);
  for (int f = 0; f < 10; ++f) {
    const double since = (frame - 1 - last) * kFrame;  // from machine 1's frame that read it
    SCOPED_TRACE(since);
    if (since < 0.1 - kFrame / 2) {
      EXPECT_TRUE(chat[1]->IsTalking(Player(1, 0)));
    }
    if (since > 0.1 + kFrame / 2) {
      EXPECT_FALSE(chat[1]->IsTalking(Player(1, 0)));
      EXPECT_FALSE(xk_VoiceChat_IsVoiceActive());
    }
    Frame();
  }
  EXPECT_FALSE(chat[0]->IsTalking(Player(0, 0)));
}

// Muting the speaker on the listening machine silences it at once and keeps it silent; the
// music no longer ducks for it. Unmuting brings the voice back.
TEST_F(VoicePeers, MuteStopsPlayback) {
  Frames(30);
  ASSERT_GT(SpeakerRms(20), 0.05);
  chat[1]->MutePlayer(Player(1, 0));
  EXPECT_TRUE(chat[1]->IsPlayerMuted(Player(1, 0)));
  const int muted = frame;
  Frames(30);
  EXPECT_EQ(SpeakerRms(muted), 0.0);
  EXPECT_FALSE(chat[1]->IsVoiceActive());
  EXPECT_FALSE(sent.empty() || sent.back().frame < frame - 2) << "machine 0 still talks";
  chat[1]->UnmutePlayer(Player(1, 0));
  const int unmuted = frame;
  Frames(30);
  EXPECT_GT(SpeakerRms(unmuted + 10), 0.05);
}

// A muted local player sends nothing, and a quiet microphone sends nothing either.
TEST_F(VoicePeers, SilenceAndMutedMicrophonesSendNothing) {
  chat[0]->MutePlayer(Player(0, 0));
  Frames(20);
  EXPECT_TRUE(sent.empty());
  chat[0]->UnmutePlayer(Player(0, 0));
  Frames(5);
  EXPECT_FALSE(sent.empty());

  VoiceChatDesc desc;
  desc.net = net[0];
  desc.link = Link(0);
  desc.frameSeconds = &FrameSeconds;
  desc.capture = xk_Audio_CreateToneCapture(kVoiceSampleRate, kToneHz, 0.002f, [this] { return captureTime; });
  chat[0] = xk_VoiceChat_Create(std::move(desc));
  chat[0]->AddPlayer(Player(0, 0));
  sent.clear();
  Frames(30);
  EXPECT_TRUE(sent.empty()) << "a tone at -54 dB stays below the gate";
}

// A long hitch leaves more than one packet holds: it goes out as several, each within the
// limit and each frame whole, and all of it is played.
TEST_F(VoicePeers, ALongCaptureIsSplitAcrossPackets) {
  Frames(5);
  captureTime += 0.95;
  Frame();
  const int hitch = frame - 1;
  ASSERT_GE(PacketsInFrame(hitch), 2);
  int frames = 0;
  for (const Packet& p : sent) {
    if (p.frame != hitch) continue;
    EXPECT_LE(p.bytes.size(), kVoicePacketMaxBytes);
    const int n = xk_Voice_CountFrames(p.bytes.data() + kVoicePacketHeaderBytes,
                                       uint32_t(p.bytes.size() - kVoicePacketHeaderBytes));
    EXPECT_GT(n, 0);
    frames += n;
  }
  EXPECT_NEAR(frames, (0.95 + kFrame) * 50, 2.0) << "20 ms frames";
}

// Packets that are damaged, foreign, or from nobody with voice play nothing and leave every
// talking indicator as it was.
TEST_F(VoicePeers, BadPacketsAreDropped) {
  Frames(10);
  ASSERT_FALSE(sent.empty());
  const std::vector<uint8_t> good = sent.back().bytes;
  inbox.clear();
  chat[1] = nullptr;
  VoiceChatDesc desc;
  desc.net = net[1];
  desc.capture = xk_Audio_CreateNullCapture(kVoiceSampleRate);
  desc.frameSeconds = &FrameSeconds;
  chat[1] = xk_VoiceChat_Create(std::move(desc));

  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::vector<uint8_t> cut = good;
  cut.pop_back();
  std::vector<uint8_t> oversize = good;
  oversize.resize(kVoicePacketMaxBytes + 1, 0);
  const NetAddress stranger = xk_Net_InetAddress((const uint8_t[4]){10, 9, 9, 9}, 50000);
  const NetAddress machine0 = net.link.AddressOf(net[0]);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    NetAddress from;
  } cases[] = {
    {"header only", std::vector<uint8_t>(good.begin(), good.begin() + kVoicePacketHeaderBytes), machine0},
    {"a datagram", with(0, 20), machine0},
    {"not voice", with(kVoicePacketOffsetKind, 1), machine0},
    {"another game", with(kVoicePacketOffsetGameId, uint8_t(good[kVoicePacketOffsetGameId] ^ 1)), machine0},
    {"cut short", cut, machine0},
    {"over 1200 bytes", oversize, machine0},
    {"unknown sender", good, stranger},
    {"from this machine", good, net.link.AddressOf(net[1])},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetPacket packet{};
    packet.data = c.bytes.data();
    packet.size = uint32_t(c.bytes.size());
    packet.source = c.from;
    chat[1]->ReceiveVoice(packet);
    EXPECT_EQ(VoiceChatProbe::TalkingLevel(*chat[1], 0), 0.0f);
    EXPECT_EQ(VoiceChatProbe::TalkingLevel(*chat[1], 1), 0.0f);
    EXPECT_EQ(VoiceChatProbe::ChannelInstance(*chat[1], 0), nullptr);
  }

  NetPacket packet{};
  packet.data = good.data();
  packet.size = uint32_t(good.size());
  packet.source = machine0;
  Player(1, 0)->noVoice = 1;
  chat[1]->ReceiveVoice(packet);
  EXPECT_EQ(VoiceChatProbe::TalkingLevel(*chat[1], 0), 0.0f) << "a member whose players have no voice";
  Player(1, 0)->noVoice = 0;
  chat[1]->ReceiveVoice(packet);
  EXPECT_GT(VoiceChatProbe::TalkingLevel(*chat[1], 0), 0.0f) << "the same packet from a player with voice";
  EXPECT_NE(VoiceChatProbe::ChannelInstance(*chat[1], 0), nullptr);
}

// Before a voice chat is installed every forwarder answers false or does nothing; a destroyed
// one leaves the slot empty again.
TEST_F(VoicePeers, ForwardersAnswerFalseUntilRegistered) {
  xk_VoiceChat_Register(nullptr);
  Frames(10);
  NetPlayer* speaker = Player(1, 0);
  ASSERT_TRUE(chat[1]->IsTalking(speaker));
  auto forwarders = [&] {
    return std::vector<bool>{xk_VoiceChat_HasHeadset(speaker), xk_VoiceChat_IsTalking(speaker),
                             xk_VoiceChat_IsVoiceEnabled(speaker), xk_VoiceChat_IsVoiceActive()};
  };
  EXPECT_EQ(forwarders(), std::vector<bool>(4, false));
  const float level = VoiceChatProbe::TalkingLevel(*chat[1], 0);
  xk_VoiceChat_Update();
  xk_VoiceChat_AddPlayer(speaker);
  xk_VoiceChat_RemovePlayer(speaker);
  NetPacket packet{};
  xk_VoiceChat_ReceiveVoice(packet);
  EXPECT_EQ(VoiceChatProbe::TalkingLevel(*chat[1], 0), level) << "nothing reached the object";

  xk_VoiceChat_Register(chat[1].get());
  EXPECT_EQ(forwarders(), std::vector<bool>(4, true));
  chat[1].reset();
  EXPECT_EQ(xk_VoiceChat_Get(), nullptr);
  EXPECT_EQ(forwarders(), std::vector<bool>(4, false));
}

} // namespace

namespace {

// A microphone that refuses to start.
class DeadCapture final : public IAudioCapture {
 public:
  int SampleRate() const override { return kVoiceSampleRate; }
  bool Start() override { return false; }
  void Stop() override {}
  bool IsStarted() const override { return false; }
  int Read(int16_t*, int) override { return 0; }
};

// A microphone that cannot start is reported, not taken for a recording one.
TEST_F(VoicePeers, AMicrophoneThatCannotStartIsReported) {
  VoiceChatDesc desc;
  desc.net = net[0];
  desc.capture = std::make_unique<DeadCapture>();
  desc.frameSeconds = &FrameSeconds;
  chat[0] = xk_VoiceChat_Create(std::move(desc));
  EXPECT_NE(chat[0]->StartRecording(), 0);
  EXPECT_FALSE(chat[0]->IsRecording());
  chat[0]->AddPlayer(Player(0, 0));
  Frames(5);
  EXPECT_TRUE(sent.empty());
}

} // namespace
