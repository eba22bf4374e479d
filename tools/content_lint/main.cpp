// content_lint <data folder>: checks the game content (the folder holding Board\, Cards\,
// Factions\, the weights file and text.XML) and prints every broken rule. Exit status 1 when
// any rule is broken.

#include "tools/content_lint/content_lint.h"

#include <cstdio>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_lint <data folder>\n");
    return 2;
  }
  const std::vector<CLintProblem> problems = LintContent(argv[1]);
  for (const CLintProblem& problem : problems)
    std::fprintf(stderr, "content_lint: %s: %s\n", problem.rule.c_str(), problem.detail.c_str());
  if (problems.empty())
    std::printf("content_lint: %s passes\n", argv[1]);
  return problems.empty() ? 0 : 1;
}
