/*
 * Declares the command line with CLI11 and fills MovieMakeOptions from it. The scene and output
 * paths are bound straight to the result, while the shot goes through a local pair and is copied
 * over only after its frame number passes the check.
 */
#include "tools/movie_make/movie_make_options.h"

#include "tools/common/command_line.h"

#include <utility>

int ParseMovieMakeCommandLine(int argc, const char* const* argv, MovieMakeOptions* out, std::string* text) {
  CLI::App app{"Renders the intro animatic from its scene description and encodes it.", "movie_make"};
  app.footer("The movie is encoded beside OUTPUT and renamed over it, so a failed run leaves no half-written movie.");
  xk_Tool_SetExitStatus(app, "when the movie (and the shot) was written", "when the scene, the encoding or a write failed");
  // Must outlive the parse call below, since both the option and the lambda refer to it.
  std::pair<int, std::string> shot{-1, ""};
  app.add_option("scene", out->scene, "the scene description (content/movies/animatic.txt)")->required()->check(CLI::ExistingFile);
  app.add_option("output", out->output, "the movie file to write")->required();
  app.add_option("--shot", shot, "FRAME PNG: also writes that frame (0-based, within the movie) as a PNG, to look at");
  return xk_Tool_ParseCommandLine(app, argc, argv, text, [&] {
    // The count tells an absent --shot, which leaves -1 here, from a negative frame that was
    // really typed.
    if (app.count("--shot") > 0 && shot.first < 0)
      throw CLI::ValidationError("--shot", "frame " + std::to_string(shot.first) + " is not a frame number");
    out->shotFrame = shot.first;
    out->shotFile = shot.second;
  });
}
