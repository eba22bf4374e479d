#include "game/board/board_picture_level.h"

#include <cstring>
#include <map>
#include <string>

#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "game/settings/picture_quality.h"

std::string xk_Board_PictureLevelMaterialName(const std::string& folder, const char* name, int level)
{
  std::string base = name ? name : "";
  const size_t size = base.size();
  if (size > 2 && base[size - 2] == '_' && base[size - 1] >= '0' && base[size - 1] <= '9')
    base.resize(size - 2);
  return folder + (level > 0 ? base + "_" + std::to_string(level) : base);
}

void xk_Board_UsePictureLevelMaterials(XK::Lump* scene, const char* scenePath)
{
  const std::string path = scenePath ? scenePath : "";
  const size_t slash = path.find_last_of("\\/");
  if (!scene || slash == std::string::npos)
    return;
  const std::string folder = path.substr(0, slash + 1);
  const int level = xk_PictureQuality_Applied().level;
  // Each wanted material once (null where the level has none), held until every model has it.
  std::map<std::string, XK::Material*> wanted;
  for (XK::Lump* lump = scene; lump; lump = XK::Lump_NextInTree(lump, scene)) {
    XK::Model* model = lump->GetModel();
    if (!model || !model->geometry)
      continue;
    for (size_t m = 0; m < model->geometry->meshes.size(); ++m) {
      XK::Material* used = model->geometry->meshes[m].material;
      if (!used || !used->GetName())
        continue;
      const std::string name = xk_Board_PictureLevelMaterialName(folder, used->GetName(), level);
      auto found = wanted.find(name);
      if (found == wanted.end()) {
        std::string file;
        XK::Material* material = XK::xk_Material_ResolveFileName(name.c_str(), &file) != XK::XK_MATERIAL_FILE_NONE
                                     ? XK::xk_Material_Load(name.c_str())
                                     : nullptr;
        found = wanted.emplace(name, material).first;
      }
      if (found->second && found->second != used)
        XK::xk_Model_ReplaceMaterial(model, found->second, used);
    }
  }
  for (auto& [name, material] : wanted)
    if (material)
      XK::xk_Material_Release(material);
}
