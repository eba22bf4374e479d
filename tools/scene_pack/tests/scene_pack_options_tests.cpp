// scene_pack's command line: its three forms, and what it refuses.

#include "tools/common/tests/command_line_cases.h"
#include "tools/scene_pack/scene_pack_options.h"

// In each row the arguments come without the program name, followed by the expected status and a
// piece of text that goes with it. Status -1 marks a line that is accepted, 0 the help and 2 a
// refusal. Three bare files are refused because the bare form means one source, then one output;
// several sources need --out-dir.
TEST(ScenePackCommandLine, RefusesBadInputNamingIt) {
  ExpectCommandLineCases<ScenePackOptions>("scene_pack", ParseScenePackCommandLine,
    {{"source and output", {"a.txt", "A.CNT"}, -1, ""},
     {"out-dir", {"--out-dir", "scenes", "a.txt", "b.txt"}, -1, ""},
     {"check", {"--check", "a.txt"}, -1, ""},
     {"help", {"--help"}, 0, "--out-dir"},
     {"one file alone", {"a.txt"}, 2, "files"},
     {"three files alone", {"a.txt", "b.txt", "C.CNT"}, 2, "--out-dir"},
     {"out-dir without value", {"--out-dir"}, 2, "--out-dir"},
     {"out-dir without sources", {"--out-dir", "scenes"}, 2, "files"},
     {"check and out-dir", {"--check", "--out-dir", "scenes", "a.txt"}, 2, "--check"},
     {"unknown option", {"--verbose", "a.txt", "A.CNT"}, 2, "--verbose"}});
}

TEST(ScenePackCommandLine, FillsEachForm) {
  // The program name counts towards argc, so two arguments make 3.
  const char* single[] = {"scene_pack", "a.txt", "A.CNT"};
  ScenePackOptions options;
  std::string text;
  ASSERT_EQ(ParseScenePackCommandLine(3, single, &options, &text), -1) << text;
  EXPECT_EQ(options.sources, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(options.output, "A.CNT");
  const char* folder[] = {"scene_pack", "--out-dir", "out", "a.txt", "b.txt"};
  // A fresh object keeps the first form's values out of the second check.
  ScenePackOptions many;
  ASSERT_EQ(ParseScenePackCommandLine(5, folder, &many, &text), -1) << text;
  EXPECT_EQ(many.sources, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(many.outputFolder, "out");
}
