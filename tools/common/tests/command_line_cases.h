#pragma once
// A table of command lines for a tool's parser: each case gives the arguments, the status the
// parser must return (-1 when the program goes on) and a text its message must name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CommandLineCase {
  const char* name;
  std::vector<const char*> args;
  int status;
  const char* named;
};

// parse(argc, argv, &options, &text) is the tool's parser; every case starts from fresh options.
template <typename Options, typename Parse>
void ExpectCommandLineCases(const char* tool, Parse parse, const std::vector<CommandLineCase>& cases) {
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> argv{tool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    std::string text;
    EXPECT_EQ(parse(static_cast<int>(argv.size()), argv.data(), &options, &text), c.status) << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
}
