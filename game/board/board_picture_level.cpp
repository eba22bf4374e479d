/*
 * Walks a map scene's lumps and, for each of three material kinds, swaps any other level's
 * material on a mesh for the one of the applied picture level. Each kind has its own load, tree
 * walk and release, so a kind whose material fails to load is skipped and the others still go
 * ahead.
 */
#include "game/board/board_picture_level.h"

#include <string>
#include <strings.h>

#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "game/settings/picture_quality.h"

namespace {

// Whether a material is the map's ground or tile material of any picture level: the base name
// ("<map>_ground", its folder left out) or it followed by "_<level>".
bool IsLevelMaterial(const XK::Material* material, const std::string& path)
{
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // base.
  const std::string base = path.substr(path.find_last_of("\\/") + 1);
  const char* name = material ? material->GetName() : nullptr;
  if (!name || strncasecmp(name, base.c_str(), base.size()) != 0)
    return false;
  const char* rest = name + base.size();
  // With base "x_ground", "X_Ground" and "x_ground_2" pass, while "x_ground_12" and "x_ground_old"
  // do not: a level must stay a single digit.
  return !*rest || (rest[0] == '_' && rest[1] >= '0' && rest[1] <= '9' && !rest[2]);
}

} // namespace

void xk_Board_UsePictureLevelMaterials(XK::Lump* scene, const char* scenePath)
{
  // The materials' names are the scene's less its "map".
  const std::string path = scenePath ? scenePath : "";
  if (!scene || path.size() <= 3)
    return;
  // "\Models\x\x_map" becomes "\Models\x\x_", ready for the kind to be added.
  const std::string workName = path.substr(0, path.size() - 3);
  const int level = xk_PictureQuality_Applied().level;
  for (const char* kind : {"ground", "land", "country"}) {
    const std::string base = workName + kind;
    const std::string name = level > 0 ? base + "_" + std::to_string(level) : base;
    XK::Material* wanted = XK::xk_Material_Load(name.c_str());
    if (!wanted) {
      xk_Log_Printf("BOARD: [%s] no %s material for picture level %d\n", name.c_str(), kind, level);
      continue;
    }
    for (XK::Lump* lump = scene; lump; lump = XK::Lump_NextInTree(lump, scene)) {
      XK::Model* model = lump->GetModel();
      if (!model || !model->geometry)
        continue;
      for (size_t m = 0; m < model->geometry->meshes.size(); ++m) {
        XK::Material* used = model->geometry->meshes[m].material;
        if (used != wanted && IsLevelMaterial(used, base))
          XK::xk_Model_ReplaceMaterial(model, wanted, used);
      }
    }
    XK::xk_Material_Release(wanted);
  }
}
