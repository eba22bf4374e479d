#pragma once
// Small board scenes built in code for the board tests and benchmarks: scene descriptions whose
// model records name boxes ("box:x0,y0,z0,x1,y1,z1") that a scene-model hook builds, every mesh
// drawn with one tile material that declares the colour constants the board writes.

#include <string>
#include <vector>

#include "engine/scene/writer/scene_writer.h"

namespace XK {
class Material;
}

namespace BoardTest {

XK::SceneNode Group(const char* name, std::vector<XK::SceneNode> children = {}, XK::xkV3 at = {});
// A model lump showing the box from min to max (in the lump's space).
XK::SceneNode Tile(const char* name, XK::xkV3 min, XK::xkV3 max, std::vector<XK::SceneNode> children = {},
                   XK::xkV3 at = {});
// A country tile as the content tools make it: a group holding "<name>01" and a "troop" anchor.
XK::SceneNode Country(const std::string& name, float x0, float z0, float x1, float z1);

// The tile material every box draws with; its two colour constants in pass 0.
XK::Material* TileMaterial();
// The constant's four values of a material (pass 0), or all -1 when it has none.
std::vector<float> Constant(const XK::Material* material, const char* name);

// Installs (and removes) the scene-model hook that builds the boxes.
void InstallBoxModels();
void RemoveBoxModels();

} // namespace BoardTest
