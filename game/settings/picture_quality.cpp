/*
 * Turns a quality number into a level, the level into glow and shadow settings, and hands those to
 * the engine, keeping a copy for later readers.
 */
#include "game/settings/picture_quality.h"

#include "engine/render/glow_setup.h"

#include <algorithm>
#include <cstring>

namespace {
PictureSettings g_applied;
}

PictureQuality xk_PictureQuality_Level(int value)
{
  return PictureQuality(std::clamp(value, int(kPictureFull), int(kPictureFast)));
}

PictureSettings xk_PictureQuality_Settings(PictureQuality level, int numShadow, int shadowQual)
{
  PictureSettings settings;
  settings.level = level;
  // With shadowQual 0 the map starts one halving down, so the reduced level ends at two.
  settings.shadows = {std::max(numShadow, 0), shadowQual >= 1 ? 0 : 1};
  if (level >= kPictureReduced) {
    settings.glow = false;
    settings.shadows.lights = std::min(settings.shadows.lights, 1);
    settings.shadows.sizeHalvings += 1;
  }
  // The branch above ran too: 3 lights end at 0, with glow off.
  if (level >= kPictureFast)
    settings.shadows.lights = 0;
  return settings;
}

bool xk_PictureQuality_IsSoftwareRenderer(const char* renderer)
{
  if (!renderer)
    return false;
  // Matches anywhere in the string, case-sensitively, since drivers append details to the name.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(renderer, name))
      return true;
  return false;
}

void xk_PictureQuality_Apply(const PictureSettings& settings)
{
  g_applied = settings;
  XK::xk_Glow_SetWanted(settings.glow);
  XK::xk_Shadow_SetQuality(settings.shadows);
}

const PictureSettings& xk_PictureQuality_Applied()
{
  return g_applied;
}
