/*
 * Shared helpers for the board's scene trees and turn states: they load, copy, search, measure and
 * release lumps, gather materials and group turn states. No state is kept here; each call works on
 * the pointers it is given. A tree made by BoardCopyLump belongs to the caller, and
 * BoardReleaseLump detaches and deletes one.
 */
#include "game/board/gfx_board_local.h"
#include "game/rules/turn_state.h"

#include <algorithm>
#include <strings.h>

#include "engine/foundation/log/log.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_bounds.h"
#include "engine/scene/model/model.h"
#include "engine/scene/scene_file.h"
#include "game/board/board_asset_names.h"
#include "game/board/gfx_board.h"

XK::Lump* BoardLoadScene(const char* name, const char* what)
{
  XK::Lump* lump = XK::Lump_Load(name);
  if (!lump) {
    xk_Log_Printf("BOARD: [%s] %s could not be loaded\n", name, what);
    return nullptr;
  }
  XK::Lump_SetFlagsOnTree(lump, XK::XK_LUMP_FLAG_NO_PICK);
  return lump;
}

void BoardReleaseLump(XK::Lump** lump)
{
  if (!*lump)
    return;
  // Unlinked before the delete so that no parent is left pointing at freed memory. The caller's
  // pointer is then nulled, which makes a second release harmless.
  XK::Lump_Unlink(*lump);
  delete *lump;
  *lump = nullptr;
}

XK::Lump* BoardCopyLump(const XK::Lump* source) { return new XK::Lump(*source); }

// Returns false for lumps that must not stretch a country's box; the left and right copies, for
// one, stand a map width aside. The whole name must match, ignoring case: "City" is left out,
// "city2" is measured.
bool BoardCountryBoundsFilter(const XK::Lump* lump)
{
  static constexpr const char* kLeftOut[] = {
      "leftCopy", "rightCopy", "arrow",      "attack_icon",  "dead_military", "city",  "capital", "W_capital",
      "troop",    "Scene Root", "scene_root", "shock_horror", "explode",       "blood", "solar",
      kBoardAirfieldModelName,
  };
  if (!lump->name)
    return true;
  for (const char* name : kLeftOut) {
    if (strcasecmp(lump->name, name) == 0)
      return false;
  }
  return true;
}

// Turns the zero that means success into true. On false the box should not be used.
bool BoardCountryBox(XK::Lump* lump, XK::xkBox* box)
{
  return XK::Lump_GetWorldBoundingBox(BoardCountryBoundsFilter, lump, box) == 0;
}

// Looks at direct children only, and the first match wins. A null parent gives null.
XK::Lump* BoardFindChild(XK::Lump* parent, const char* name)
{
  for (XK::Lump* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->nextSibling) {
    if (child->name && strcasecmp(child->name, name) == 0)
      return child;
  }
  return nullptr;
}

// The next lump is found from the current one after the visit, so the callback must not delete or
// unlink the lump it gets.
void BoardForEachFeatureScene(XK::Lump* target, const std::function<void(XK::Lump*)>& visit)
{
  for (XK::Lump* lump = target ? target->GetFirstChild() : nullptr; lump;) {
    const bool copy = lump->name && (strcasecmp(lump->name, kLeftCopyName) == 0 || strcasecmp(lump->name, kRightCopyName) == 0);
    if (copy || (lump->name && strcasecmp(lump->name, kFeatureSceneName) == 0)) {
      if (!copy)
        visit(lump);
      // A feature model's own lumps hold no further models.
      lump = XK::Lump_NextSkippingChildren(lump, target);
      continue;
    }
    lump = XK::Lump_NextInTree(lump, target);
  }
}

// Meshes can share a material, so the search before each insert keeps a caller from treating one
// twice. Order is that of first appearance in the tree.
std::vector<XK::Material*> BoardMaterials(XK::Lump* root)
{
  std::vector<XK::Material*> found;
  for (XK::Lump* lump = root; lump; lump = XK::Lump_NextInTree(lump, root)) {
    XK::Model* model = lump->GetModel();
    XK::ModelGeometry* geometry = model ? model->geometry : nullptr;
    if (!geometry)
      continue;
    for (const XK::ModelMesh& mesh : geometry->meshes) {
      if (mesh.material && std::find(found.begin(), found.end(), mesh.material) == found.end())
        found.push_back(mesh.material);
    }
  }
  return found;
}

// TURNSTATE_MOVE_AFTER_ATTACK is not among these; IsCountryPickable handles it separately.
bool BoardIsMoveState(int turnState)
{
  return turnState == TURNSTATE_MOVE || turnState == TURNSTATE_REWARD_ADDITIONAL_MOVE ||
         turnState == TURNSTATE_REWARD_STARTING_MOVE;
}

bool BoardIsSetupState(int turnState)
{
  return turnState == TURNSTATE_PLACE_CAPITAL || turnState == TURNSTATE_PICK_TERRITORIES ||
         turnState == TURNSTATE_POPULATE_TERRITORIES;
}

XK::xkV3 BoardWorldPosition(const XK::Lump* lump)
{
  XK::xkM34 toWorld;
  XK::Lump_GetRelativeMatrix(&toWorld, lump, nullptr);
  return toWorld.t;
}

XK::xkV3 BoardLabelPoint(const CGFX_CountryRecord& record)
{
  return record.troop ? BoardWorldPosition(record.troop) : record.centre;
}
