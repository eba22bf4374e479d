#pragma once
// Command-line conventions every tool shares, on CLI11.
//
// Exit statuses: 0 when the tool did its job, 1 when it could not (a file it could not read or
// write, a source or a load that failed, a shot not written), 2 for a bad command line. Every
// tool's help ends with a line that says so in its own words (xk_Tool_SetExitStatus).
//
// xk_Tool_ParseCommandLine parses argv with `app`, then runs `check` (which may throw
// CLI::ValidationError for rules that span several options). It returns -1 when the program goes
// on; 0 after --help, with the help in *text; 2 after a bad number, a value out of range, a
// missing value, an unknown option or a failed check, with "<tool>: <message naming it>" and a
// pointer to --help in *text. xk_Tool_PrintParseResult prints such a text (help on standard
// output, errors on standard error) and returns the status. xk_Tool_Parse does both.

#include <CLI/CLI.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>

enum : int {
  kToolExitOk = 0,
  kToolExitFailed = 1,
  kToolExitUsage = 2,
};

int xk_Tool_ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string* text,
                             const std::function<void()>& check = {});
int xk_Tool_PrintParseResult(int status, const std::string& text);
// Parses and prints what the parse gave; -1 when the program goes on, else the exit status.
int xk_Tool_Parse(CLI::App& app, int argc, const char* const* argv, const std::function<void()>& check = {});

// Ends the help with "Exit status: 0 <done>, 1 <failed>, 2 for a bad command line[; <more>].",
// after any footer the tool set before.
void xk_Tool_SetExitStatus(CLI::App& app, const std::string& done, const std::string& failed, const std::string& more = "");

// A number as the help shows it: whole numbers in full, others in the shortest usual form.
template <typename T>
std::string xk_Tool_FormatNumber(T value) {
  if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else {
    std::ostringstream out;
    out << value;
    return out.str();
  }
}

// An inclusive range of T, shown in the help as "[min, max]"; a value that is not a T within it
// is refused with "<value> is not a number in [min, max]".
template <typename T>
CLI::Validator xk_Tool_Range(T min, T max) {
  const std::string shown = "[" + xk_Tool_FormatNumber(min) + ", " + xk_Tool_FormatNumber(max) + "]";
  return CLI::Validator(
      [min, max, shown](std::string& input) {
        T value{};
        if (CLI::detail::lexical_cast(input, value) && !(value < min) && !(max < value)) return std::string();
        return input + " is not a number in " + shown;
      },
      shown);
}
