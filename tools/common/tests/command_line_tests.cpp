// The shared command-line conventions: ranges read as the help shows them and refuse what lies
// outside, and every failure is one status with a message naming the option.
#include "tools/common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// `named` may stand anywhere in the text; "" is found in every text, so a case with it asks
// nothing of the message.
struct ParseCase {
  const char* name;
  std::vector<const char*> args;
  int status;
  const char* named;
};

// Every case gets its own app and values, so none sees what an earlier one parsed. For --frames
// the cases try 0 and 100001, the nearest whole numbers outside the range.
TEST(ToolCommandLine, RangesAreShownAndCheckedAsWritten) {
  // 99999999999 does not fit a 32-bit int, so the conversion fails before any comparison with the
  // bounds, yet the message is the same.
  const ParseCase cases[] = {
      {"inside", {"--frames", "100000", "--scale", "0.5"}, -1, ""},
      {"help shows whole numbers", {"--help"}, 0, "[1, 100000]"},
      {"help shows fractions", {"--help"}, 0, "[0.25, 2.5]"},
      {"help ends with the exit statuses", {"--help"}, 0, "Exit status: 0 when done, 1 when not, 2 for a bad command line."},
      {"below", {"--frames", "0"}, 2, "--frames: 0 is not a number in [1, 100000]"},
      {"above", {"--frames", "100001"}, 2, "100001 is not a number in [1, 100000]"},
      {"past the type", {"--frames", "99999999999"}, 2, "is not a number in [1, 100000]"},
      {"not a number", {"--scale", "half"}, 2, "half is not a number in [0.25, 2.5]"},
      {"fraction below", {"--scale", "0.1"}, 2, "--scale"},
      {"unknown option", {"--frame", "3"}, 2, "--frame"},
      {"missing value", {"--frames"}, 2, "--frames"},
      {"failed check", {"--frames", "7"}, 2, "odd"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLI::App app{"A tool.", "tool"};
    int frames = 1;
    double scale = 1.0;
    app.add_option("--frames", frames, "frames")->check(xk_Tool_Range(1, 100000));
    app.add_option("--scale", scale, "scale")->check(xk_Tool_Range(0.25, 2.5));
    // The footer must be set before the parse, which builds the help text when it meets --help.
    xk_Tool_SetExitStatus(app, "when done", "when not");
    std::vector<const char*> argv{"tool"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string text;
    // 7 lies within the range of --frames, so only this check can refuse it.
    const int status = xk_Tool_ParseCommandLine(app, int(argv.size()), argv.data(), &text, [&] {
      if (frames == 7) throw CLI::ValidationError("--frames", "odd");
    });
    EXPECT_EQ(status, c.status) << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    // Runs for every case, so error messages are held to it as well as the help.
    EXPECT_EQ(text.find("1797693"), std::string::npos) << "no double's bound in " << text;
  }
}

}  // namespace
