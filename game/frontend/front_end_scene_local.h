#pragma once
// Helpers the front-end background scene and map share: their description files and the lumps
// of the models they load.

#include "engine/foundation/data/script_file.h"
#include "engine/maths/types.h"

#include <memory>

namespace XK {
class Lump;
class Material;
}

struct FrontEndScriptCloser {
  void operator()(XK::ScriptFile* file) const { xk_Script_Close(file); }
};
using FrontEndScript = std::unique_ptr<XK::ScriptFile, FrontEndScriptCloser>;

// Opens a description file by name (retried with ".TXT"); null when neither opens.
FrontEndScript FrontEndOpenScript(const char* name);
// Reads a model name and loads it; null (logged with the file's name) when it fails.
XK::Lump* FrontEndLoadModel(XK::ScriptFile* file, const char* what);
// The first material of a lump's model, or null.
XK::Material* FrontEndFirstMaterial(const XK::Lump* lump);
// Reads four rows of three floats; false (out untouched) when one is missing or not finite.
bool FrontEndReadMatrix(XK::ScriptFile* file, XK::xkM34* out);
