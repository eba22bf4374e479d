/*
 * Declares the two positional arguments, which CLI11 stores straight into the caller's options,
 * and leaves help, errors and exit status to the shared helpers.
 */
#include "tools/sound_synth/sound_synth_options.h"

#include "tools/common/command_line.h"

int ParseSoundSynthCommandLine(int argc, const char* const* argv, SoundSynthOptions* out, std::string* text) {
  CLI::App app{"Renders the game's sound effects and music from their text sources to Ogg Vorbis.", "sound_synth"};
  app.footer("Effects are written to OUTPUT/SOUNDS/DEFAULT/<name>.OGG, music to OUTPUT/MUSIC/<name>.OGG.");
  xk_Tool_SetExitStatus(app, "when every sound was written", "when a source line or a file failed");
  // A missing source folder is refused during the parse, before anything is rendered.
  app.add_option("source", out->source, "the folder holding effects.txt and music.txt")->required()->check(CLI::ExistingDirectory);
  app.add_option("output", out->output, "the data folder to write into (made when missing)")->required();
  return xk_Tool_ParseCommandLine(app, argc, argv, text);
}
