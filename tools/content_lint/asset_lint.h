#pragma once
// The asset check of content_lint: loads every asset the game and its scripts name from a built
// content folder, through the program's own loaders, as the program finds them (its application
// info, its data paths): the board's scenes and effects (game/board/board_asset_names.h), each
// map's scene and its continents' city models, the factions' conquest explosions, the capitals of
// every player slot, the battle dice of every faction (scenes, recorded rolls, throw and die sounds,
// game/board/dice_asset_names.h), the game's sound effects (each decoded whole through the engine's
// decoders), the default movie, the loading-screen picture of every map, the images the menu
// scripts name and the board's HUD images. Every one that does not load is a problem.

#include "tools/content_lint/content_lint.h"

#include <string>
#include <vector>

// `builtRoot` is the folder holding DATA_CORE (the content build's staging folder, the same tree
// the archive is packed from). Starts and shuts down a headless engine; the main thread only.
std::vector<CLintProblem> LintAssets(const std::string& builtRoot);
