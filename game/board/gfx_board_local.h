#pragma once
// Helpers the board's source files share: loading scenes that stay out of picks, releasing
// lumps, the country bounds filter and the names of wrap copies.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/maths/types.h"

class CGame;
class CGFX;
struct CGFX_CountryRecord;
class CGFX_Base;
namespace XK {
struct Font;
class Lump;
class Material;
struct FloatColour;
}

inline constexpr const char* kLeftCopyName = "leftCopy";
inline constexpr const char* kRightCopyName = "rightCopy";

// The scene of that name with the no-pick flag on its whole tree, or null (logged with `what`).
XK::Lump* BoardLoadScene(const char* name, const char* what);
// Unlinks and deletes the lump with its subtree; the pointer becomes null.
void BoardReleaseLump(XK::Lump** lump);
// A deep copy of the lump and its subtree (models shared).
XK::Lump* BoardCopyLump(const XK::Lump* source);
// The bounds filter of countries: leaves out wrap copies, arrows, icons and every marker or
// feature model that stands on a country, so that what is measured is the country's own tile.
bool BoardCountryBoundsFilter(const XK::Lump* lump);
// The country's box in its parent's space through the filter; false when it holds no model.
bool BoardCountryBox(XK::Lump* lump, XK::xkBox* box);
// The font of that kind, or the first of the others that loaded, or the engine's built-in one:
// text the board writes still shows when font files are missing.
XK::Font* BoardTextFont(const CGFX_Base& gfx, uint8_t kind);
// Where the lump stands in world space, from its chain of local matrices (the cached world
// matrices are only current after a drawn frame).
XK::xkV3 BoardWorldPosition(const XK::Lump* lump);
// Where a country's troop label stands in world space: its troop marker, else its centre.
XK::xkV3 BoardLabelPoint(const CGFX_CountryRecord& record);
// The direct child of that name (any case), or null.
XK::Lump* BoardFindChild(XK::Lump* parent, const char* name);
// The feature models standing on a country lump (or on one of its copies): every lump named
// "scene_root" in its subtree, on the anchor or the lump itself, the wrap copies' subtrees left
// out, in walk order.
inline constexpr const char* kFeatureSceneName = "scene_root";
void BoardForEachFeatureScene(XK::Lump* target, const std::function<void(XK::Lump*)>& visit);
// The turn states in which a player moves troops between their own countries.
bool BoardIsMoveState(int turnState);
// The set-up's turn states: the capital placed, the countries picked and populated.
bool BoardIsSetupState(int turnState);
// The materials the subtree's models use, each once, in walk order (the meshes' own materials).
std::vector<XK::Material*> BoardMaterials(XK::Lump* root);
// How far a country lump has been shifted along X (onto a wrap copy's place) since the load.
float BoardCountryShift(const CGFX_CountryRecord& record);
// A player's bright (first) or dim (second) faction colour, packed ARGB; `neutral` for no owner.
uint32_t BoardPlayerColour(const CGFX* gfx, const CGame* game, int owner, bool bright, const XK::FloatColour& neutral);
// Writes the values into every pass constant of that name (count 1, 2 or 4 floats); a material
// without it is unchanged.
void BoardWriteConstant(XK::Material* material, const char* name, const float* values, int count);
