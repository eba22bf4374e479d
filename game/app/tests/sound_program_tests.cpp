// What a player hears, through the real program under a virtual display with its sound output
// recorded (SDL's disk audio driver): the main menu's music and its focus and choice sounds at the
// volumes the player set, a conquest's takeover effect in a seeded game, and a human's win starts
// the winner's game-over loop.
#include "game/app/tests/program_run.h"
#include "game/app/tests/program_sound.h"

#include <cstdint>
#include <cstdio>
#include <optional>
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
    SmallWindow(m_dir);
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

// Share of the recording's level a sound must have where it plays: above what related sounds
// reach (the game-start fanfare opens on the first takeover's note: about 0.46), below what the
// music and the other effects over it leave (a takeover over the in-game music: about 0.63).
constexpr double kHeard = 0.55;
// Below this a sound is not in the recording: the menu music scores up to about 0.4 against the
// menu sounds where they would be, silence scores 0.
constexpr double kNotHeard = 0.5;
// A battle's death sounds play together, one for each side that lost troops, over the battle's
// rumble: one of them reaches about 0.46 of the level there, where the game's other sounds and
// music score no more than about 0.1 against them.
constexpr double kHeardInBattle = 0.3;

// The main menu, reached from the start screen: the focus moves down twice and up once, the row it
// stands on (Quick Game) is chosen and left with Escape; in the options a click steps the
// controller vibration; Load Game's empty quick-game row answers with a message box. The menus play
// their focus, choice, back, step and message sounds; the front end plays its music loop. Each case first
// sets the player's sound and music volumes in the options (a click steps a volume on, Left steps
// it down; Escape leaves and keeps them), then starts the program again to hear the menu: the
// effects follow the sound volume only and the music the music volume only.
TEST_F(ProgramSounds, TheMainMenuSoundsAtThePlayersVolumes)
{
  struct Case {
    int sound, music;
  };
  const std::string toMain = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 60\n";
  for (const Case c : {Case{0, 5}, Case{5, 0}}) {
    SCOPED_TRACE("sound " + std::to_string(c.sound) + ", music " + std::to_string(c.music));
    fs::remove_all(UserDir());
    std::string options = toMain + "click_row main 5\nframes 10\n";
    for (const auto& [row, volume] : {std::pair{3, c.sound}, std::pair{4, c.music}}) {
      // A click takes the row and steps it on to 6; Left steps it back down.
      options += "click_row options " + std::to_string(row) + "\nframes 6\n";
      for (int step = volume; step < 6; ++step)
        options += "key left\nframes 4\n";
      options += PointRow("options", row, "row" + std::to_string(row) + ".txt");
    }
    RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                                       Script("options.txt", options + "key escape\nframes 10\nquit\n"));
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(ReadRow("row3.txt").value, std::to_string(c.sound)) << run.out;
    ASSERT_EQ(ReadRow("row4.txt").value, std::to_string(c.music)) << run.out;
    run = Play(toMain + "key down\nframes 30\nkey down\nframes 30\nkey up\nframes 30\nkey return\nframes 30\nkey escape\nframes 30\n"
               "click_row main 5\nframes 30\nclick_row options 5\nframes 30\nkey escape\nframes 10\n"
               "click_row main 3\nframes 10\nclick_row load_game 2\nframes 60\nquit\n",
               300);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    const std::vector<float> heard = XK::ProgramSound::ReadRecording(Recording());
    const auto expect = [](const std::string& what, const XK::Test::SoundMatch& match, bool played) {
      if (played)
        EXPECT_GT(match.score, kHeard) << what << " not heard; best at " << double(match.at) / XK::ProgramSound::kOutputRate << " s";
      else
        EXPECT_LT(match.score, kNotHeard) << what << " heard at " << double(match.at) / XK::ProgramSound::kOutputRate << " s";
    };
    for (const char* sound : {"Focus", "Choose", "Back", "Step", "Message"}) {
      const std::string effect = std::string("Frontend/Menu_") + sound + "1_1";
      expect(effect, XK::ProgramSound::FindAnyEffect(heard, {effect}), c.sound > 0);
    }
    expect("the menu music", XK::Test::FindSound(heard, XK::ProgramSound::MusicOpening("Tolm_MenuLoop_Mix01", 2.0)), c.music > 0);
  }
}

// A seeded Classic game of one human and one computer, played until the human's first conquest
// moves its troops in: every conquest plays one of the four takeover effects as the country
// changes hands.
TEST_F(ProgramSounds, AConquestPlaysItsTakeoverEffect)
{
  const std::string script = "seed 20261215\n" + StartClassicGameScript() + "play_to_turn_state 20 900000\nframes 60\nquit\n";
  const RunResult run = Play(script, 1130);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const XK::Test::SoundMatch match =
      XK::ProgramSound::FindAnyEffect(Heard(), {"Common/Territory_Takeover1_1", "Common/Territory_Takeover2_1",
                                                "Common/Territory_Takeover3_1", "Common/Territory_Takeover4_1"});
  EXPECT_GT(match.score, kHeard) << "best at " << double(match.at) / XK::ProgramSound::kOutputRate << " s";
}

// A seeded Classic game whose human moves first, played until its first conquest moves its
// troops in: every battle before has been the human's, whose conquests burst no explosion, so
// the death sounds heard are the battles' losses, each shown at its country on the board (shot
// "program_sound_loss.png", taken as the first loss rises from its label, a few frames after the
// roll: the battles are unanimated).
TEST_F(ProgramSounds, ABattlesLossesPlayTheirDeathSoundAndShowAtTheCountry)
{
  const std::string script = "seed 1\n" + StartClassicGameScript() + "play_to_turn_state 21 900000\nclick_row attack_dialog 6\n" +
                             "frames 10\n" + ShotTo("loss.png") + "play_to_turn_state 20 900000\nframes 60\nquit\n";
  const RunResult run = Play(script, 1130);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  ASSERT_NE(LogLines(UserDir(), "(seat 0 of 2, a local human)"), "") << "the computer moved first";
  EXPECT_NE(LogLines(UserDir(), "BOARD: a battle's loss of "), "") << "no loss was shown on the board";
  KeepShot("loss.png", "program_sound_loss.png");
  const XK::Test::SoundMatch match = XK::ProgramSound::FindAnyEffect(
      Heard(), {"Common/Map_Explosion1_1", "Common/Map_Explosion2_1", "Common/Map_Explosion3_1", "Common/Map_Explosion4_1",
                "Common/Map_Explosion5_1", "Common/Map_Explosion6_1"});
  EXPECT_GT(match.score, kHeardInBattle) << "best at " << double(match.at) / XK::ProgramSound::kOutputRate << " s";
}

// The first career mission, seeded, played by the human through the board and the HUD to its win:
// at game over the camera draws out and the winner's effect starts its looped fanfare, and the
// board's highlight colour becomes the winner's. The loop starts as the camera arrives; the
// recording is played in real time, so the script stays on the game-over screen until it has
// grown by the loop and a second more since the camera came to rest (its watch line).
TEST_F(ProgramSounds, AHumansWinPlaysTheWinnersLoopAndTheBoardTakesItsColour)
{
  const std::string loop = "Common/Game_Win_Loop1_1";
  const fs::path seen = m_dir.Path() / "seen", heardOut = m_dir.Path() / "loop_heard";
  const std::string script = "seed 1\nwait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 1\nframes 10\n"
                             "pacing 0\nclick_row career_new 3\nframes 30\nkey return\nwait_state 11 180000\nplay_game 13 1200000\n"
                             "watch " + seen.string() + "\nwait_file " + heardOut.string() + " 120000\nframes 10\n" + ShotTo("won.png") +
                             "play_game 5 120000\nquit\n";
  // Stereo 32-bit float frames: the loop's and a second's.
  const uintmax_t loopBytes = (XK::ProgramSound::Effect(loop).size() + XK::ProgramSound::kOutputRate) * 2 * sizeof(float);
  ASSERT_GT(loopBytes, XK::ProgramSound::kOutputRate * 2 * sizeof(float)) << loop << " is missing";
  CameraRest rest;
  std::optional<uintmax_t> restedAt;  // the recording's size once the camera rested
  const StateMarker loopPlayed(
      heardOut,
      [&] {
        std::error_code error;
        const uintmax_t size = fs::file_size(Recording(), error);
        if (error)
          return false;
        if (!restedAt && rest.Still(ReadWatchLine(seen)))
          restedAt = size;
        return restedAt && size >= *restedAt + loopBytes;
      },
      1130);
  const RunResult run = Play(script, 1130);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  int winner = -1;
  ASSERT_EQ(std::sscanf(LogLines(UserDir(), "GAME: the game ended; player").c_str(), "GAME: the game ended; player %d won", &winner), 1)
      << run.out;
  ASSERT_NE(LogLines(UserDir(), ("GAME: player " + std::to_string(winner) + " is a local human").c_str()), "")
      << "the computer won: " << LogLines(UserDir(), "GAME: player");
  KeepShot("won.png", "program_sound_won.png");
  float red = 1.0f, green = 1.0f, blue = 1.0f;
  int coloured = -1;
  ASSERT_EQ(std::sscanf(LogLines(UserDir(), "BOARD: the highlight colour is player").c_str(),
                        "BOARD: the highlight colour is player %d's (%f %f %f)", &coloured, &red, &green, &blue),
            4)
      << "the board kept its highlight colour";
  EXPECT_EQ(coloured, winner);
  EXPECT_LT(red + green + blue, 2.9f) << "the winner's colour is not white";
  const XK::Test::SoundMatch match = XK::ProgramSound::FindAnyEffect(Heard(), {loop});
  EXPECT_GT(match.score, kHeard) << "best at " << double(match.at) / XK::ProgramSound::kOutputRate << " s";
}

} // namespace
} // namespace XK::ProgramRun
