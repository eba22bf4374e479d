// content_lint <data folder>: checks the game content (the folder holding Board\, Cards\,
// Factions\, the weights file and text.XML) and prints every broken rule. Exit status 1 when
// any rule is broken.

#include "tools/content_lint/content_lint.h"

#include "tools/common/command_line.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  std::string folder;
  CLI::App app{"Checks the game content and prints every broken rule.", "content_lint"};
  xk_Tool_SetExitStatus(app, "when the content passes", "when any rule is broken");
  app.add_option("folder", folder, "the data folder holding Board\\, Cards\\, Factions\\, the weights file and text.XML")
      ->required()
      ->check(CLI::ExistingDirectory);
  if (const int status = xk_Tool_Parse(app, argc, argv); status >= 0) return status;
  const std::vector<CLintProblem> problems = LintContent(folder.c_str());
  for (const CLintProblem& problem : problems)
    std::fprintf(stderr, "content_lint: %s: %s\n", problem.rule.c_str(), problem.detail.c_str());
  if (problems.empty())
    std::printf("content_lint: %s passes\n", folder.c_str());
  return problems.empty() ? kToolExitOk : kToolExitFailed;
}
