// movie_make's command line: the scene, the output and an optional shot, and what it refuses.

#include "tools/common/tests/command_line_cases.h"
#include "tools/movie_make/movie_make_options.h"

// Each case holds a label, the arguments after the program name, the expected status and a piece
// of text tied to the refusal, such as the option's name. Status -1 means the program would go on.
TEST(MovieMakeCommandLine, RefusesBadInputNamingIt) {
  // Has to name a real file, because the scene argument is checked for existence; otherwise the
  // good cases would be refused.
  const char* scene = XK_ANIMATIC;
  ExpectCommandLineCases<MovieMakeOptions>("movie_make", ParseMovieMakeCommandLine,
    {{"good", {scene, "out.avi"}, -1, ""},
     {"with a shot", {scene, "out.avi", "--shot", "12", "shot.png"}, -1, ""},
     {"help", {"--help"}, 0, "--shot"},
     {"missing output", {scene}, 2, "output"},
     {"missing scene file", {"no-such.txt", "out.avi"}, 2, "no-such.txt"},
     {"shot frame not a number", {scene, "out.avi", "--shot", "twelve", "shot.png"}, 2, "--shot"},
     {"negative shot frame", {scene, "out.avi", "--shot", "-3", "shot.png"}, 2, "--shot"},
     {"shot without its file", {scene, "out.avi", "--shot", "12"}, 2, "--shot"},
     {"unknown option", {"--fps", "30", scene, "out.avi"}, 2, "--fps"}});
}

TEST(MovieMakeCommandLine, ReadsTheShot) {
  const char* argv[] = {"movie_make", XK_ANIMATIC, "out.avi", "--shot", "12", "shot.png"};
  MovieMakeOptions options;
  std::string text;
  // The count of 6 includes the program name. Streaming text shows the parser's message if the
  // assertion fails.
  ASSERT_EQ(ParseMovieMakeCommandLine(6, argv, &options, &text), -1) << text;
  EXPECT_EQ(options.shotFrame, 12);
  EXPECT_EQ(options.shotFile, "shot.png");
}
