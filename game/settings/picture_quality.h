#pragma once
// The picture quality levels that the "quality" value of config.cfg names, and what each level
// leaves out so that a frame costs less: 0 is the full picture, each level above it draws less.
// A machine whose renderer is a software rasteriser (no graphics card) starts at the fastest
// level unless the file chooses one. Main thread; applied before scenes load.
#include "engine/scene/shadow_quality.h"

enum PictureQuality {
  kPictureFull = 0,     // every effect at the size the scenes give
  kPictureReduced = 1,  // no glow; one shadowed light, its map at half size; the board's ground
                        // in plain colours instead of its picture
  kPictureFast = 2,     // no glow and no shadows; the plain ground lit at its corners
};

struct PictureSettings {
  PictureQuality level = kPictureFull;  // the board's materials follow it (plain ground below 0)
  bool glow = true;
  XK::ShadowQuality shadows;
};

// The level a file's value stands for: below 0 is the full picture, above the last level the
// fastest.
PictureQuality xk_PictureQuality_Level(int value);
// What a level draws, with the file's "NumShadow" and "ShadowQual" (1 and above: the scenes'
// map size, 0: half of it) as the most it may draw.
PictureSettings xk_PictureQuality_Settings(PictureQuality level, int numShadow, int shadowQual);
// True for a renderer string that names a software rasteriser.
bool xk_PictureQuality_IsSoftwareRenderer(const char* renderer);
// Gives the settings to the engine and keeps them for the scenes that load after.
void xk_PictureQuality_Apply(const PictureSettings& settings);
// The settings last applied (the full picture before any).
const PictureSettings& xk_PictureQuality_Applied();
