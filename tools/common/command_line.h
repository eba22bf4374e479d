#pragma once
// Command-line parsing shared by the build-time and developer tools, on CLI11.
//
// xk_Tool_ParseCommandLine parses argv with `app`, then runs `check` (which may throw
// CLI::ValidationError for rules that span several options). It returns -1 when the program goes
// on; 0 after --help, with the help in *text; 2 after a bad number, a value out of range, a
// missing value, an unknown option or a failed check, with "<tool>: <message naming it>" and a
// pointer to --help in *text. xk_Tool_PrintParseResult prints such a text (help on standard
// output, errors on standard error) and returns the status.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

int xk_Tool_ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string* text,
                             const std::function<void()>& check = {});
int xk_Tool_PrintParseResult(int status, const std::string& text);
