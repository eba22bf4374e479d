// The application and its sound manager: a new game loads the in-game effects and plays the
// rules' sounds through the manager; the frame pass runs the music ducking (this program is
// machine 1 of two on a loopback, machine 0 talks into a tone, and while its voice is heard the
// menu music and the effects play at 0.4 of their level).

#include "engine/foundation/system/window.h"
#include "engine/net/voice/tests/voice_loopback.h"
#include "engine/sound/tests/sound_fixture.h"
#include "game/app/halden_sound.h"
#include "game/app/tests/app_harness.h"
#include "game/rules/game.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
float FrameSeconds() { return kFrame; }

class AppSound : public XK::Test::SoundTest, protected XK::VoiceTest::VoiceLoopback {
protected:
  void SetUp() override
  {
    SoundTest::SetUp();
    // The window has the focus: an inactive one mutes the sound.
    XK::OsEvent focus;
    focus.type = XK::OsEventType::FocusGained;
    XK::xk_Window_HandleEvent(focus);
    WriteData("MUSIC/Tolm_MenuLoop_Mix01.WAV", XK::Test::MakeWav({}, XK::Test::Pcm16(XK::Test::Sine(220.0f, 22050, 1.0f))));
    ASSERT_TRUE(Connect(XK::xk_Audio_CreateToneCapture(XK::kVoiceSampleRate, 440.0f, 0.5f, [this] { return m_captureTime; }),
                        &FrameSeconds));
    auto sound = std::make_unique<XK::CSound>();
    m_sound = sound.get();
    m_sound->Initialise(&m_soundApplication);
    m_harness.app->SetSound(std::move(sound));
  }
  void TearDown() override
  {
    XK::xk_VoiceChat_Register(nullptr);
    m_harness.app->SetSound(nullptr);
    chat[0].reset();
    chat[1].reset();
    SoundTest::TearDown();
    XK::xk_Window_Reset();
  }

  // One frame of both machines; machine 1's is the application's pass.
  void Frame()
  {
    m_captureTime += kFrame;
    for (size_t i = 0; i < 2; ++i) {
      Deliver(i);
      chat[i]->Update();
    }
    m_harness.app->UpdateAppState();
    Advance(kFrame);
    ++frame;
  }

  AppHarness::Harness m_harness;
  CHaldenSoundApplication m_soundApplication{*m_harness.app};
  XK::CSound* m_sound = nullptr;
  double m_captureTime = 0.0;
};

TEST_F(AppSound, VoiceFromARemotePlayerDucksTheMusic)
{
  m_harness.app->SetAppState(kAppFrontEnd);
  m_harness.app->UpdateAppState();
  ASSERT_NE(m_sound->MusicInstance(), nullptr) << "the menu music plays";
  const float music = m_sound->MusicInstance()->volume;
  EXPECT_GT(music, 0.0f);
  EXPECT_EQ(m_sound->DuckLevel(), 1.0f);

  XK::xk_VoiceChat_Register(chat[1].get());
  for (int i = 0; i < 30 && !XK::xk_VoiceChat_IsVoiceActive(); ++i)
    Frame();
  ASSERT_TRUE(XK::xk_VoiceChat_IsVoiceActive()) << "machine 0 was never heard";
  Frame();
  EXPECT_FLOAT_EQ(m_sound->DuckLevel(), 0.4f);
  EXPECT_FLOAT_EQ(m_sound->MusicInstance()->volume, 0.4f * music);
  EXPECT_FLOAT_EQ(XK::xk_Sound_GetMasterVolume(), 0.4f * m_sound->EffectsVolume() * 0.71f);
}

// The game-start effect loads with the manager; the others wait for a game, whose own sounds
// (here the airfield placed, a one-shot) then play on the manager.
TEST_F(AppSound, ANewGameLoadsTheEffectsAndPlaysTheRulesSoundsOnTheManager)
{
  WriteData("DATA_CORE/DATA_ALL_PLATFORMS/SOUNDS/DEFAULT/Common/Airstrip1_1.WAV",
            XK::Test::MakeWav({}, XK::Test::Pcm16(XK::Test::Sine(660.0f, 22050, 0.5f))));
  constexpr int kAirfieldPlaced = 59;
  EXPECT_EQ(m_sound->Effect(kAirfieldPlaced), nullptr);
  m_harness.app->CreateGame(m_harness.app->GetGameSession());
  ASSERT_NE(m_harness.app->GetCurrentGame(), nullptr);
  EXPECT_NE(m_sound->Effect(kAirfieldPlaced), nullptr) << "the in-game effects loaded";
  m_harness.app->GetCurrentGame()->GetServices().sound->PlayEffectOneShot(kAirfieldPlaced);
  EXPECT_EQ(m_sound->OneShots().size(), 1u) << "the rules' sound plays on the manager";
  m_harness.app->EndGame();
}

} // namespace
