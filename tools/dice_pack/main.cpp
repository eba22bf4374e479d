// dice_pack: writes the battle dice content (dice of every faction, the special die, the twelve
// recorded rolls, the slide scene and the table positions) into the install tree's Models folder
// from content/dice/dice.txt and the faction list; `dice_pack --help` lists the arguments.

#include <cstdio>

#include "tools/common/command_line.h"
#include "tools/common/read_file.h"
#include "tools/dice_pack/dice_pack.h"

int main(int argc, char** argv) {
  std::string sourcePath, factionsPath, litPath, out;
  CLI::App app{"Writes the battle dice content from its source and the faction list.", "dice_pack"};
  xk_Tool_SetExitStatus(app, "when every file was written", "when a source is unreadable or broken, a throw finds no face or a file cannot be written");
  app.add_option("--source", sourcePath, "the dice source")->required();
  app.add_option("--factions", factionsPath, "the faction list (dice folders and colours)")->required();
  app.add_option("--lit-material", litPath, "the material written under every dice material name (.MT2)")->required();
  app.add_option("--out", out, "the install tree's Models folder")->required();
  CLI11_PARSE(app, argc, argv);

  std::string sourceText, factionsText, lit, error;
  for (const auto& [path, text] : {std::pair{&sourcePath, &sourceText}, {&factionsPath, &factionsText}, {&litPath, &lit}}) {
    if (!xk_Tool_ReadFile(*path, text)) {
      std::fprintf(stderr, "dice_pack: cannot read %s\n", path->c_str());
      return kToolExitFailed;
    }
  }
  DicePack::Source source;
  if (!DicePack::ParseSource(sourceText, &source, &error)) {
    std::fprintf(stderr, "dice_pack: %s: %s\n", sourcePath.c_str(), error.c_str());
    return kToolExitFailed;
  }
  if (!DicePack::WriteDice(source, DicePack::ReadFactionDice(factionsText), lit, out, &error)) {
    std::fprintf(stderr, "dice_pack: %s\n", error.c_str());
    return kToolExitFailed;
  }
  return kToolExitOk;
}
