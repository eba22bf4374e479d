/*
 * Turns what CLI11 throws into a status and a text, so the caller decides when to print. Unknown
 * options are looked for first, then CLI11 parses, and the caller's check runs last, on filled-in
 * values. One catch serves all three steps, so their failures read alike.
 */
#include "tools/common/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace {

// strtod must use up the whole argument: "-5" and "-1e3" are numbers, "-5x" and "" are not.
bool IsNumber(const std::string& arg) {
  char* end = nullptr;
  std::strtod(arg.c_str(), &end);
  return end != arg.c_str() && *end == 0;
}

// CLI11 checks the positional values before it reports an unknown option, so "--rate 8000 SOURCE"
// would blame "8000"; an unknown option is named first.
void RefuseUnknownOptions(const CLI::App& app, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return;
    if (arg.size() < 2 || arg[0] != '-' || IsNumber(arg)) continue;
    // Only the name is looked up: "--rate=8000" gives "--rate", and without '=' the whole argument
    // is kept.
    if (!app.get_option_no_throw(arg.substr(0, arg.find('=')))) throw CLI::ExtrasError({arg});
  }
}

} // namespace

int xk_Tool_ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string* text,
                             const std::function<void()>& check) {
  try {
    RefuseUnknownOptions(app, argc, argv);
    app.parse(argc, argv);
    if (check) check();
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help, with exit code 0, which tells it apart from a failure.
    if (e.get_exit_code() == 0) {
      *text = app.help();
      return kToolExitOk;
    }
    *text = app.get_name() + ": " + e.what() + "\nRun with --help for the options.";
    return kToolExitUsage;
  }
  return -1;
}

int xk_Tool_PrintParseResult(int status, const std::string& text) {
  std::fprintf(status == kToolExitOk ? stdout : stderr, "%s\n", text.c_str());
  return status;
}

int xk_Tool_Parse(CLI::App& app, int argc, const char* const* argv, const std::function<void()>& check) {
  std::string text;
  const int status = xk_Tool_ParseCommandLine(app, argc, argv, &text, check);
  return status < 0 ? status : xk_Tool_PrintParseResult(status, text);
}

void xk_Tool_SetExitStatus(CLI::App& app, const std::string& done, const std::string& failed, const std::string& more) {
  const std::string before = app.get_footer();
  app.footer((before.empty() ? "" : before + "\n") + "Exit status: 0 " + done + ", 1 " + failed + ", 2 for a bad command line" +
             (more.empty() ? "" : "; " + more) + ".");
}
