/*
 * Opens front-end description files under an owning pointer and reads models and matrices from
 * them, reporting failure as null or false. The reads advance through the file, so callers make
 * them in the order the values are written.
 */
#include "game/frontend/front_end_scene_local.h"

#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/scene_file.h"

#include <cmath>

FrontEndScript FrontEndOpenScript(const char* name)
{
  return FrontEndScript(name ? xk_Script_Open(name) : nullptr);
}

XK::Lump* FrontEndLoadModel(XK::ScriptFile* file, const char* what)
{
  char name[256] = {};
  if (!xk_Script_ReadString(file, name, sizeof name) || !name[0]) {
    xk_Log_Printf("FRONTEND: [%s] names no %s\n", file->name ? file->name : "?", what);
    return nullptr;
  }
  XK::Lump* lump = XK::Lump_Load(name);
  if (!lump)
    xk_Log_Printf("FRONTEND: [%s] the %s could not be loaded\n", name, what);
  return lump;
}

XK::Material* FrontEndFirstMaterial(const XK::Lump* lump)
{
  XK::Model* model = lump ? lump->GetModel() : nullptr;
  XK::ModelGeometry* geometry = model ? model->geometry : nullptr;
  if (!geometry || geometry->meshes.empty())
    return nullptr;
  return geometry->meshes.front().material;
}

bool FrontEndReadMatrix(XK::ScriptFile* file, XK::xkM34* out)
{
  float values[12];
  if (!xk_Script_ReadMatrix(file, values))
    return false;
  // All twelve values are checked before the first write, so a bad one leaves the caller's matrix
  // whole.
  for (float v : values)
    if (!std::isfinite(v))
      return false;
  // Values 0 to 8 fill the 3 by 3 part row by row, so row 1, column 2 is values[5]; the last three
  // are the translation.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      out->m[row][column] = values[row * 3 + column];
  out->t = {values[9], values[10], values[11]};
  return true;
}
