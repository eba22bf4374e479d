/*
 * Gives each distinct ordered list of bone names a layout index and works out which bone of one
 * layout drives each bone of another. Registering compares names only, so a later skeleton with
 * the same names shares the parents stored for the first. Remaps are built on first request and
 * cached until the reset empties both tables.
 */
#include "engine/scene/model/skeleton_registry.h"

#include <cstring>
#include <map>
#include <string>

namespace XK {

namespace {

struct Layout {
  std::vector<std::string> names;
  std::vector<int8_t> parents;
};

std::vector<Layout> g_layouts;
std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> g_remaps;

} // namespace

uint16_t xk_VertexLayout_Register(const std::vector<SkeletonBone>& bones) {
  Layout layout;
  for (const SkeletonBone& b : bones) {
    layout.names.emplace_back(b.name, strnlen(b.name, 32));
    layout.parents.push_back(b.parent);
  }
  for (size_t i = 0; i < g_layouts.size(); ++i) {
    if (g_layouts[i].names == layout.names) return uint16_t(i);
  }
  if (g_layouts.size() >= size_t(XK_SKELETON_LAYOUT_SLOTS)) return 0;
  g_layouts.push_back(std::move(layout));
  return uint16_t(g_layouts.size() - 1);
}

const std::vector<uint8_t>& xk_VertexLayout_GetRemap(uint16_t to, uint16_t from) {
  static const std::vector<uint8_t> kNone;
  if (to >= g_layouts.size() || from >= g_layouts.size()) return kNone;
  auto [it, made] = g_remaps.try_emplace({to, from});
  if (!made) return it->second;
  const Layout& a = g_layouts[to];
  const Layout& b = g_layouts[from];
  std::vector<uint8_t>& remap = it->second;
  remap.assign(a.names.size(), 0xFF);
  for (size_t i = 0; i < a.names.size(); ++i) {
    int bone = int(i);
    // If the other layout has "hand" but no "finger", a finger below the hand takes the hand's
    // index. The step bound ends the climb even when parent links form a loop.
    for (size_t steps = 0; bone >= 0 && steps <= a.names.size(); ++steps) {
      size_t match = 0;
      while (match < b.names.size() && b.names[match] != a.names[size_t(bone)]) ++match;
      if (match < b.names.size()) {
        remap[i] = uint8_t(match);
        break;
      }
      bone = a.parents[size_t(bone)];
    }
  }
  return remap;
}

void xk_VertexLayout_Reset() {
  g_layouts.clear();
  g_remaps.clear();
}

} // namespace XK
