// What a player hears, through the real program under a virtual display with its sound output
// recorded (SDL's disk audio driver): a conquest's takeover effect sounds in a seeded game.
#include "game/app/tests/program_run.h"
#include "game/app/tests/program_sound.h"

#include <string>
#include <vector>

namespace XK::ProgramRun {
namespace {

class ProgramSounds : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    // A small window: the software rasteriser draws it quickly.
    m_dir.Write("user/config.cfg", "[width]\n640\n[height]\n360\n[fullscreen]\n0\n");
  }

  fs::path Recording() const { return m_dir.Path() / "sound.raw"; }

  RunResult Play(const std::string& script, int seconds)
  {
    return RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("play.txt", script), seconds,
                       XK::ProgramSound::DiskAudio(Recording()));
  }

  // The whole run's sound, at least a few seconds of it.
  std::vector<float> Heard() const
  {
    std::vector<float> heard = XK::ProgramSound::ReadRecording(Recording());
    EXPECT_GT(heard.size(), size_t(5 * XK::ProgramSound::kOutputRate)) << "the program played no sound";
    return heard;
  }
};

// Share of the recording's level a sound must have where it plays: well above what unrelated
// audio reaches (a few hundredths), below what the music and other effects over it leave.
constexpr double kHeard = 0.5;

// A seeded Classic game of one human and one computer, played until the human's first conquest
// moves its troops in: every conquest plays one of the four takeover effects as the country
// changes hands.
TEST_F(ProgramSounds, AConquestPlaysItsTakeoverEffect)
{
  if (kTooSlowForAHumansTurn)
    GTEST_SKIP() << "a human's turn is too slow under the sanitizer";
  const std::string script = "seed 20261215\n" + StartClassicGameScript() + "play_to_turn_state 20 900000\nframes 60\nquit\n";
  const RunResult run = Play(script, 1200);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const XK::Test::SoundMatch match =
      XK::ProgramSound::FindAnyEffect(Heard(), {"Common/Territory_Takeover1_1", "Common/Territory_Takeover2_1",
                                                "Common/Territory_Takeover3_1", "Common/Territory_Takeover4_1"});
  EXPECT_GT(match.score, kHeard) << "best at " << double(match.at) / XK::ProgramSound::kOutputRate << " s";
}

} // namespace
} // namespace XK::ProgramRun
