#pragma once
// The picture level's materials on a map scene: the sea, the land and the country tiles draw
// with the map's own materials ("<map>_ground", "<map>_land", "<map>_country") at the full
// picture, and with the plain ones the board builder writes for each lower level
// ("<map>_ground_<level>", ...), which read no ground picture and light more cheaply. The board
// and the front end's turning map (the same scene) both use it. Main thread; on load.

namespace XK {
class Lump;
}

// Swaps the materials of every model below `scene` for those of the level last applied
// (game/settings/picture_quality.h). `scenePath` is the scene's file name ("\Models\<map>\<map>_map"),
// beside which the materials lie. Loaded models are shared by name, so any level's material is
// swapped for the wanted one, back to the full picture's too. A map without the level's materials
// keeps the ones it has (logged).
void xk_Board_UsePictureLevelMaterials(XK::Lump* scene, const char* scenePath);
