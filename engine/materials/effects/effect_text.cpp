// Names, paths and value lists of effect materials.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/materials/effects/effect_material.h"

namespace XK {
namespace {

// Turns material path names, file names and comma-separated value lists into the forms the effect
// material code works with. The folder kept here is shared state: xk_Effect_SetFolder must run
// before xk_Effect_MakePath for its prefix to apply, while the remaining functions depend only on
// their arguments.
std::string g_folder;

}  // namespace

std::string xk_EffectMaterial_NormaliseName(const char* pathName) {
  const std::string path = std::string(pathName).substr(0, kEffectMaterialNameChars);
  std::string out;
  size_t start = 0;
  // The <= admits an empty last component, which is dropped below, so "" and a trailing backslash
  // both end the loop cleanly.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (!component.empty() && component != "Materials:") out += "\\" + component;
    start = end + 1;
  }
  return out;
}

void xk_Effect_SetFolder(const char* folder) { g_folder = folder ? folder : ""; }

std::string xk_Effect_MakePath(const char* fileName) {
  std::string name(fileName);
  if (name.find(":\\") != std::string::npos) return name;
  if (g_folder.empty() || g_folder.back() == '\\') {
    if (!name.empty() && name.front() == '\\') name.erase(0, 1);
    return g_folder + name;
  }
  return g_folder + (name.empty() || name.front() != '\\' ? "\\" : "") + name;
}

int xk_Text_CountCommaValues(const char* text) {
  int commas = 0;
  for (const char* c = text; *c; ++c) commas += *c == ',';
  return commas + 1;
}

bool xk_EffectParam_ParseList(float* out, const char* text, int type, int count) {
  // A count mismatch returns before out is written, so the caller's values survive.
  if (xk_Text_CountCommaValues(text) != count) return false;
  const char* at = text;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    if (type == 3) {
      out[i] = std::strtof(at, &end);
    } else {
      const long v = std::strtol(at, &end, 10);
      out[i] = type == 1 ? (v != 0 ? 1.0f : 0.0f) : float(v);
    }
    if (end == at) out[i] = 0.0f;  // as a failed scan leaves the value
    // The search starts at the value, not at end, so leftover text is skipped: type 2 reads
    // "1.5,2" as 1 and 2.
    const char* comma = std::strchr(at, ',');
    at = comma ? comma + 1 : at + std::strlen(at);
  }
  return true;
}

}  // namespace XK
