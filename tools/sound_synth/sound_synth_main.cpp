// sound_synth: renders the game's effects and music from their text sources to Ogg Vorbis.
// `sound_synth --help` describes the arguments.

#include "platform/audio/ogg_encode.h"
#include "tools/common/command_line.h"
#include "tools/common/replace_file.h"
#include "tools/sound_synth/sound_synth_options.h"
#include "tools/sound_synth/synth.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each rate goes to both the synth and the encoder, and the two must agree: one second made at
// 22050 but labelled 32000 would play in about 0.69 s, at a higher pitch.
constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 32000;

// Clamps before scaling, because a sample beyond 1 would not fit 16 bits. The range is symmetric:
// 1 gives 32767, -1 gives -32767 and 0.8 gives 26214.
std::vector<int16_t> ToPcm(const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    pcm[i] = int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, samples[i])) * 32767.0f));
  }
  return pcm;
}

// Samples of a stereo sound must already be interleaved. An error in making the folder is not
// reported by itself; it shows when the file cannot be written. An empty encoding counts as a
// failure as well.
bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate) {
  const std::vector<uint8_t> ogg = XK::xk_Audio_EncodeOggVorbis(ToPcm(samples), channels, rate);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ogg.empty() ||
      !xk_Tool_ReplaceFile(path.string().c_str(), std::string_view(reinterpret_cast<const char*>(ogg.data()), ogg.size()))) {
    std::fprintf(stderr, "sound_synth: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

// Calls `row(lineNumber, line)` for every line that is neither blank nor a comment.
template <typename Row>
bool ForEachRow(const std::filesystem::path& file, Row row) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "sound_synth: cannot read %s\n", file.string().c_str());
    return false;
  }
  std::string line;
  int number = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so the number in a message matches the text file.
    ++number;
    // A comment needs its '#' in the first column. '\r' is in the set so that an empty line with a
    // Windows ending still counts as blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') {
      continue;
    }
    // The row is called before ok is tested, so one bad row does not stop the later ones and a run
    // reports them all.
    ok = row(number, line) && ok;
  }
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  SoundSynthOptions options;
  std::string text;
  if (const int status = ParseSoundSynthCommandLine(argc, argv, &options, &text); status >= 0) {
    return xk_Tool_PrintParseResult(status, text);
  }
  const std::filesystem::path source = options.source;
  const std::filesystem::path output = options.output;
  const bool effects = ForEachRow(source / "effects.txt", [&](int number, const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::string recipe;
    // The rest of the line is the recipe; its leading space is skipped when the synth reads it.
    std::getline(in, recipe);
    const std::vector<float> samples = XK::xk_Synth_Effect(recipe, kEffectRate);
    if (samples.empty()) {
      std::fprintf(stderr, "sound_synth: effects.txt:%d: bad recipe\n", number);
      return false;
    }
    return WriteOgg(output / "SOUNDS" / "DEFAULT" / (name + ".OGG"), samples, 1, kEffectRate);
  });
  const bool music = ForEachRow(source / "music.txt", [&](int number, const std::string& line) {
    XK::MusicPiece piece;
    if (!XK::xk_Synth_ParsePiece(line, &piece)) {
      std::fprintf(stderr, "sound_synth: music.txt:%d: bad piece\n", number);
      return false;
    }
    return WriteOgg(output / "MUSIC" / (piece.name + ".OGG"), XK::xk_Synth_Music(piece, kMusicRate), 2, kMusicRate);
  });
  // Both files have been worked through by now, so a failure in the effects does not hold back the
  // music.
  return effects && music ? 0 : 1;
}
