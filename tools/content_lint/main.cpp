// content_lint <data folder>: checks the game content (the folder holding Board\, Cards\,
// Factions\, the weights file and text.XML) and prints every broken rule. Exit status 1 when
// any rule is broken.

#include "tools/content_lint/content_lint.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  std::string folder;
  CLI::App app{"Checks the game content and prints every broken rule; exit status 1 when any rule is broken.", "content_lint"};
  app.add_option("folder", folder, "the data folder holding Board\\, Cards\\, Factions\\, the weights file and text.XML")
      ->required()
      ->check(CLI::ExistingDirectory);
  CLI11_PARSE(app, argc, argv);
  const std::vector<CLintProblem> problems = LintContent(folder.c_str());
  for (const CLintProblem& problem : problems)
    std::fprintf(stderr, "content_lint: %s: %s\n", problem.rule.c_str(), problem.detail.c_str());
  if (problems.empty())
    std::printf("content_lint: %s passes\n", folder.c_str());
  return problems.empty() ? 0 : 1;
}
