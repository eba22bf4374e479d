#pragma once
// Helpers the board's source files share: loading scenes that stay out of picks, releasing
// lumps, the country bounds filter and the names of wrap copies.

#include <vector>

#include "engine/maths/types.h"

namespace XK {
class Lump;
class Material;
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
// Where the lump stands in world space, from its chain of local matrices (the cached world
// matrices are only current after a drawn frame).
XK::xkV3 BoardWorldPosition(const XK::Lump* lump);
// The direct child of that name (any case), or null.
XK::Lump* BoardFindChild(XK::Lump* parent, const char* name);
// The turn states in which a player moves troops between their own countries.
bool BoardIsMoveState(int turnState);
// The materials the subtree's models use, each once, in walk order (the meshes' own materials).
std::vector<XK::Material*> BoardMaterials(XK::Lump* root);
