// sound_synth's command line: the two folders, and what it refuses.

#include "tools/common/tests/command_line_cases.h"
#include "tools/sound_synth/sound_synth_options.h"

// A row gives the arguments, the expected status and a word expected with it: -1 for a good line,
// 0 for help and 2 for a refusal. The source must exist, as the no-such-folder row shows.
TEST(SoundSynthCommandLine, RefusesBadInputNamingIt) {
  const char* here = XK_TEST_SOURCE_DIR;
  ExpectCommandLineCases<SoundSynthOptions>("sound_synth", ParseSoundSynthCommandLine,
    {{"good", {here, "out"}, -1, ""},
     {"help", {"--help"}, 0, "MUSIC"},
     {"missing output", {here}, 2, "output"},
     {"missing source", {}, 2, "source"},
     {"source not a folder", {"no-such-folder", "out"}, 2, "no-such-folder"},
     {"extra argument", {here, "out", "more"}, 2, "more"},
     {"unknown option", {"--rate", "8000", here, "out"}, 2, "--rate"}});
}
