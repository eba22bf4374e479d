#pragma once
// The picture level's materials on a board scene: every material a model of the scene carries
// ("<name>", beside the scene) draws as it is at the full picture, and as "<name>_<level>" at a
// lower level where the board builder wrote one: the sea, the land and the country tiles read no
// ground picture below the full picture, and at the fastest level the rims, links and map
// features are lit at the triangles' corners. The board, its prop scenes and the front end's
// turning map (the same scene) all use it. Main thread; on load.

#include <string>

namespace XK {
class Lump;
}

// Swaps the materials of every model below `scene` for those of the level last applied
// (game/settings/picture_quality.h). `scenePath` is the scene's file name
// ("\Models\<map>\<map>_map"), beside which its materials lie. Loaded models are shared by name,
// so any level's material is swapped for the wanted one, back to the full picture's too. A
// material without one for the level keeps the one it has.
void xk_Board_UsePictureLevelMaterials(XK::Lump* scene, const char* scenePath);

// The name of the level's material for the material `name` (its folder and the level suffix
// "_<digit>" it may carry left out): "<folder>\<base>" at level 0, "<folder>\<base>_<level>"
// below. `folder` ends in its separator.
std::string xk_Board_PictureLevelMaterialName(const std::string& folder, const char* name, int level);
