// Loading materials by name, and the copies and gathering built on the global chain.
#include "engine/materials/material_lookup.h"

#include <strings.h>

#include <cstring>

#include "engine/foundation/core/hash.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/materials/mt2_handler.h"
#include "engine/materials/mtl_file.h"

namespace XK {

namespace {

MaterialProvider g_provider = nullptr;
MaterialFallback g_fallback = nullptr;
uint32_t g_modelFlags = 0;
constexpr uint32_t kModelFlagReadMaterialFiles = 0x02;

// A null never matches, not even another null, so a material without a name is passed over.
bool SameNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

} // namespace

int xk_Material_ResolveFileName(const char* name, std::string* out) {
  out->clear();
  if (!name) return XK_MATERIAL_FILE_NONE;
  ApplicationInfo* info = xk_DataPath_GetInstance();
  // Without the application info there are no search paths, and the name is handed back unchanged.
  // xk_Material_Load then tries it as a plain path.
  if (!info) {
    *out = name;
    return XK_MATERIAL_FILE_NONE;
  }
  const int kind = xk_DataPath_FindMaterial(info, *out, name);
  // The ending follows the kind that was found, not the one the caller wrote: "stone.mtl" found as
  // kind 4 comes out as "stone.MT2".
  if (kind == XK_MATERIAL_FILE_MT2 || kind == XK_MATERIAL_FILE_MTL) {
    xk_Path_StripExtension(*out);
    *out += kind == XK_MATERIAL_FILE_MT2 ? ".MT2" : ".MTL";
  }
  return kind;
}

// Adds no reference. A caller that keeps the result has to call AddRef, as xk_Material_ReadFile
// does.
Material* xk_Material_FindLoaded(const char* name) {
  if (!name) return nullptr;
  // Only a backslash marks a full path. A path that is not found ends in null and is not tried
  // again as a short name.
  if (std::strchr(name, '\\')) {
    const uint32_t hash = xk_Hash_StringNoCase(name);
    // The hash rejects most materials cheaply. The string comparison is still needed, because
    // different names can share a hash.
    for (Material* m = xk_Materials_First(); m; m = m->next)
      if (m->nameHash == hash && SameNoCase(m->GetPathName(), name)) return m;
    return nullptr;
  }
  for (Material* m = xk_Materials_First(); m; m = m->next)
    if (SameNoCase(m->GetName(), name)) return m;
  return nullptr;
}

// There are three outcomes: true with the bytes filled, false with a material in `found`, or false
// with `found` null when nothing could be read.
bool xk_Material_ReadFile(const char* path, std::vector<uint8_t>* bytes, Material** found) {
  *found = nullptr;
  std::string lookup(path ? path : "");
  // The provider and the chain are asked without the extension, so "art\stone.MT2" becomes
  // "art\stone". With no dot, find returns npos and the whole string is kept.
  lookup = lookup.substr(0, lookup.find('.'));
  if (g_provider && g_provider(lookup.c_str(), found)) return false;
  *found = nullptr;
  if (!(g_modelFlags & kModelFlagReadMaterialFiles)) {
    Material* loaded = xk_Material_FindLoaded(lookup.c_str());
    // A material flagged for reload does not count as loaded, so its file is read again.
    if (loaded && !(loaded->flags & XK_MATFLAG_RELOAD)) {
      loaded->AddRef();
      *found = loaded;
      return false;
    }
  }
  int size = 0;
  uint8_t* block = path ? xk_File_LoadWhole(path, &size) : nullptr;
  if (!block) return false;
  bytes->assign(block, block + size);
  xk_File_FreeWhole(block);
  return true;
}

// The new material belongs to this function until it is returned, so the paths that return null
// release it first.
Material* xk_Material_CreateFromBuffer(std::vector<uint8_t>* image, const char* path, bool xml) {
  auto* material = new Material(path);
  if (xml) {
    // An XML image that begins with these four bytes is refused. The size is tested first so that
    // memcmp does not read past a shorter image.
    if (image->size() >= 4 && std::memcmp(image->data(), "MT2S", 4) == 0) {
      material->Release();
      return nullptr;
    }
    return xk_Mat2XML_Parse(material, image->data(), image->size());
  }
  if (CreateFromOldMaterialMemoryBuffer(material, path, image)) return material;
  material->Release();
  return nullptr;
}

Material* xk_Material_Load(const char* name) {
  std::string path;
  // Only kind 4 is parsed as XML. Kind 5 and a name that was not resolved both go to the binary
  // reader.
  const bool xml = xk_Material_ResolveFileName(name, &path) == XK_MATERIAL_FILE_MT2;
  std::vector<uint8_t> image;
  Material* found = nullptr;
  // Once bytes were read their result is final: if no material can be made from them the caller
  // gets null, and the fallback is not asked.
  if (xk_Material_ReadFile(path.c_str(), &image, &found)) return xk_Material_CreateFromBuffer(&image, path.c_str(), xml);
  if (found) return found;
  // The fallback receives the name as the caller gave it, not the resolved path.
  return g_fallback ? g_fallback(name) : nullptr;
}

Material* xk_Material_CreateFrom(const char* name, const Material* source) {
  auto* material = new Material();
  xk_Material_CopyFrom(material, source);
  // Has to follow the copy, which sets the source's name. A null name therefore keeps that name.
  if (name) material->SetName(name);
  return material;
}

Material* xk_Material_CreateNamedCopy(const Material* source, const char* name) {
  return source ? xk_Material_CreateFrom(name, source) : nullptr;
}

Material* xk_Material_CreateFromImage(const char* name, xkImage* image) { return new Material(name, image); }

void xk_Material_AddToList(Material* material, Material** head) {
  // A material that already heads the list stays in place, since moving it to the tail would put
  // it behind the materials that follow it.
  if (!material || !head || *head == material) return;
  material->MoveToTail();
  if (!*head) *head = material;
}

Material* xk_Material_MatchesName(Material* material, const char* name) {
  if (!material || !name) return nullptr;
  return SameNoCase(material->GetPathName(), name) || SameNoCase(material->GetName(), name) ? material : nullptr;
}

void xk_Material_RebuildIfLayered(Material* material) {
  // Passes of a layered material are derived from its layers and go stale when those change. Other
  // materials keep the passes they have.
  if (material && (material->flags2 & XK_MATFLAG2_LAYERED)) xk_Material_BuildPasses(material);
}

void xk_Material_AddRef(Material* material) {
  if (material) material->AddRef();
}
void xk_Material_Release(Material* material) { ReferenceCount::Release(material); }
void xk_Material_SetLayerCount(Material* material, int count) {
  // Can only shorten the list: a count of 2 keeps layers 0 and 1 and drops the rest.
  if (material) material->RemoveLayersFrom(count);
}

void xk_Material_SetProvider(MaterialProvider provider) { g_provider = provider; }
void xk_Material_SetFallback(MaterialFallback fallback) { g_fallback = fallback; }
uint32_t& xk_ModelFlags() { return g_modelFlags; }

} // namespace XK
