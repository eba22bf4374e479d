// content_lint <data folder>: checks the game content (the folder holding Board\, Cards\,
// Factions\, the weights file and text.XML) and prints every broken rule. Exit status 1 when
// any rule is broken.

#include "tools/content_lint/asset_lint.h"
#include "tools/content_lint/content_lint.h"

#include "tools/common/command_line.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  std::string folder, assets;
  CLI::App app{"Checks the game content and prints every broken rule.", "content_lint"};
  xk_Tool_SetExitStatus(app, "when the content passes", "when any rule is broken");
  app.add_option("folder", folder, "the data folder holding Board\\, Cards\\, Factions\\, the weights file and text.XML")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--assets", assets, "also loads every asset the game and its scripts name from this built folder "
                                     "(the one holding DATA_CORE)")
      ->check(CLI::ExistingDirectory);
  if (const int status = xk_Tool_Parse(app, argc, argv); status >= 0) return status;
  std::vector<CLintProblem> problems = LintContent(folder.c_str());
  if (!assets.empty())
    for (CLintProblem& problem : LintAssets(assets))
      problems.push_back(std::move(problem));
  for (const CLintProblem& problem : problems)
    std::fprintf(stderr, "content_lint: %s: %s\n", problem.rule.c_str(), problem.detail.c_str());
  if (problems.empty())
    std::printf("content_lint: %s passes\n", folder.c_str());
  return problems.empty() ? kToolExitOk : kToolExitFailed;
}
