// movie_make: renders the intro animatic from its scene description and encodes it.
// `movie_make --help` describes the arguments.

#include "platform/gpu/gpu.h"
#include "platform/movie/movie.h"
#include "tools/common/command_line.h"
#include "tools/movie_make/animatic.h"
#include "tools/movie_make/movie_make_options.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
  MovieMakeOptions options;
  std::string text;
  // Help gives status 0 and a refused command line a positive one; both end the run here, and only
  // -1 goes on.
  if (const int status = ParseMovieMakeCommandLine(argc, argv, &options, &text); status >= 0) {
    return xk_Tool_PrintParseResult(status, text);
  }
  std::ifstream in(options.scene);
  if (!in) {
    std::fprintf(stderr, "movie_make: cannot read %s\n", options.scene.c_str());
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  XK::AnimaticScene scene;
  std::string error;
  if (!XK::xk_Animatic_Parse(source.str(), &scene, &error)) {
    std::fprintf(stderr, "movie_make: %s: %s\n", options.scene.c_str(), error.c_str());
    return 1;
  }
  // The fraction is dropped: 10 seconds at 15 fps make 150 frames, numbered 0 to 149.
  const int frames = int(scene.seconds * float(scene.fps));
  // The option parser cannot make this check, since the frame count is known only after the scene
  // is parsed. Without --shot the value is -1, which passes here and skips the block below.
  if (options.shotFrame >= frames) {
    std::fprintf(stderr, "movie_make: --shot: frame %d is past the movie's %d frames\n", options.shotFrame, frames);
    return kToolExitUsage;
  }
  if (options.shotFrame >= 0) {
    // Widening the first factor makes the whole product size_t arithmetic.
    std::vector<uint8_t> bgra(size_t(scene.width) * scene.height * 4);
    XK::xk_Animatic_Draw(scene, options.shotFrame, bgra.data());
    // The shot is written before encoding starts, so it remains even when the encoding then fails.
    if (XK::xk_Gpu_WritePng(options.shotFile.c_str(), bgra.data(), scene.width, scene.height) != 0) {
      std::fprintf(stderr, "movie_make: cannot write the shot %s\n", options.shotFile.c_str());
      return kToolExitFailed;
    }
  }
  // Encoded beside the output and renamed over it, so a failed run leaves no half-written movie.
  const std::filesystem::path output = options.output;
  // Staying in the output's own folder keeps the rename within one directory: movies/intro.avi is
  // encoded as movies/partial-intro.avi.
  const std::filesystem::path partial = output.parent_path() / ("partial-" + output.filename().string());
  std::error_code ec;
  // This result is not examined; ec is overwritten by the rename, whose result decides the exit
  // status.
  std::filesystem::create_directories(output.parent_path(), ec);
  if (!XK::xk_Movie_Encode(partial.string(), scene.width, scene.height, scene.fps, frames,
                           [&](int index, uint8_t* bgra) { XK::xk_Animatic_Draw(scene, index, bgra); }, &error)) {
    std::filesystem::remove(partial, ec);
    std::fprintf(stderr, "movie_make: %s\n", error.c_str());
    return 1;
  }
  std::filesystem::rename(partial, output, ec);
  if (ec) {
    std::fprintf(stderr, "movie_make: cannot write %s\n", options.output.c_str());
    return 1;
  }
  return 0;
}
