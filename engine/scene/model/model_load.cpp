/*
 * Loads models by name and saves them to disk. A load resolves the name through the data path,
 * then tries the load hook, the models already in memory and the .MDL file in turn, with a failure
 * hook as the last resort. A save serialises to memory first and then replaces the target file.
 * The sharing switch and the save folder are file-wide state, set through their setters before the
 * calls that depend on them.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_file.h"
#include "platform/os/user_file_write.h"

namespace XK {

namespace {

bool g_sharing = true;
std::string g_saveFolder;

// Strips folder and extension: "props/Crate.old.mdl" becomes "Crate.old". The folder goes first,
// so a dot in a folder name is not taken for the extension.
std::string BareName(const std::string& path) {
  std::string name = path;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

} // namespace

void xk_Model_SetSharing(bool on) { g_sharing = on; }
void xk_Model_SetSaveFolder(const char* folder) { g_saveFolder = folder ? folder : ""; }

Model* xk_Model_LoadByName(const char* name) {
  if (!name) return nullptr;
  std::string resolved;
  ApplicationInfo* info = xk_DataPath_GetInstance();
  if (!info || xk_DataPath_FindModel(info, resolved, name) == 0) resolved = name;
  const ModelLoadHooks& hooks = xk_Model_LoadHooks();
  Model* hooked = nullptr;
  // A hook that returns true has the final word, even when it leaves the model null.
  if (hooks.load && hooks.load(resolved.c_str(), &hooked)) return hooked;
  const uint32_t hash = xk_Hash_NameNoCase(resolved.c_str());
  if (g_sharing) {
    Model* loaded = xk_Model_FindLoaded(BareName(resolved).c_str(), hash);
    // Private models are never handed out twice; a request for one goes on to read the file again.
    if (loaded && !(loaded->flags & XK_MODEL_PRIVATE)) {
      // The caller receives a reference of its own and must release it.
      loaded->AddRef();
      return loaded;
    }
  }
  Model* model = nullptr;
  if (FileHandle* file = xk_File_Open((resolved + ".MDL").c_str(), "rb")) {
    int length = 0;
    uint8_t* bytes = xk_File_ReadWhole(file, &length);
    xk_fclose(file);
    if (bytes) {
      model = xk_Model_ReadFromMemory(bytes, size_t(length), resolved.c_str(), hash);
      xk_File_FreeWhole(bytes);
      if (!model) xk_Log_Printf("MODEL: [%s.MDL] is not a model file this engine reads", resolved.c_str());
    }
    if (info) xk_DataPath_SetModelFolder(info, "");
  }
  if (!model && hooks.loadFailed) return hooks.loadFailed(resolved.c_str());
  return model;
}

// Cuts the extension inside the caller's buffer, so path must be writable. Returns 0 or the error
// code.
int xk_Model_Save(char* path, Model* model, bool withEditData, bool withGeometry) {
  char* dot = std::strrchr(path, '.');
  char* slash = std::strrchr(path, '/');
  char* backslash = std::strrchr(path, '\\');
  // A dot counts only after the last separator, so "v1.2/crate" stays whole.
  if (dot && dot > slash && dot > backslash) *dot = '\0';
  // 507 characters plus the extension make at most 511.
  const std::string target = std::string(path).substr(0, 507) + ".MDL";
  std::vector<uint8_t> bytes;
  xk_Model_Write(&bytes, model, withEditData, withGeometry);
  // Written beside the target and renamed over it, so a failed write leaves no half file.
  if (!xk_Os_ReplaceUserFile(target, bytes.data(), bytes.size())) {
    xk_SetLastError(ERR_FILE_NOT_FOUND);
    return ERR_FILE_NOT_FOUND;
  }
  return 0;
}

// The low 16 bits of options ask for edit data and the high 16 for geometry, so 0x10001 writes
// both.
int xk_Lump_SaveModel(Lump* lump, uint32_t options) {
  if (!lump || !lump->object || (lump->type != XK_LUMP_TYPE_MODEL && lump->type != XK_LUMP_TYPE_SKINNED_MODEL)) return 0;
  Model* model = lump->GetModel();
  if (!model) return 0;
  std::string path = g_saveFolder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += lump->name ? lump->name : "";
  auto* override = dynamic_cast<Material*>(lump->materialOverride);
  std::vector<EditFace*> filled;
  if (model->editData && override && !(lump->flags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK)) {
    for (EditFace& f : model->editData->faces) {
      if (!f.material) {
        // Lent for the duration of the save, so that the file names the override where a face has
        // no material.
        f.material = override;
        filled.push_back(&f);
      }
    }
  }
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  xk_Model_Save(buffer.data(), model, (options & 0xFFFF) != 0, (options >> 16) != 0);
  // Takes the override back out. The pointers hold only while the face vector is not reallocated.
  for (EditFace* f : filled) f->material = nullptr;
  return 0;
}

} // namespace XK
