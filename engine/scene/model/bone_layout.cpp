// Bone names, layouts and remap tables.
#include "engine/scene/model/bone_layout.h"

#include <string.h>
#include <strings.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace XK {
namespace {

// names holds indices from xk_BoneName_Intern, so comparing two layouts is a comparison of bytes.
// remaps belongs to the target layout and is indexed by the source layout.
struct BoneLayout {
  std::vector<uint8_t> names;
  std::vector<uint8_t> parents;  // empty without parents
  std::array<std::unique_ptr<std::vector<uint8_t>>, XK_BONE_LAYOUT_COUNT> remaps;
};

std::array<std::unique_ptr<std::string>, XK_BONE_NAME_COUNT> g_names;
std::array<std::unique_ptr<BoneLayout>, XK_BONE_LAYOUT_COUNT> g_layouts;

const BoneLayout* Layout(int index) {
  return index >= 0 && index < XK_BONE_LAYOUT_COUNT ? g_layouts[size_t(index)].get() : nullptr;
}

// The first bone of the layout with that name index; -1 when none (an unnamed bone matches nothing).
int FindName(const BoneLayout& layout, uint8_t name) {
  if (name == XK_BONE_NONE) return -1;
  for (size_t j = 0; j < layout.names.size(); ++j)
    if (layout.names[j] == name) return int(j);
  return -1;
}

// Tries the bone's own name in the target, then its parent's, and so on upwards. If a finger is
// missing there but its parent, the hand, is bone 7, the result is 7. With no match at all it is
// 0, the target's first bone.
uint8_t RemapBone(const BoneLayout& from, const BoneLayout& to, size_t bone) {
  size_t current = bone;
  // A proper parent chain has at most names.size() bones, so this bound only matters when parents
  // form a loop.
  for (size_t steps = 0; steps <= from.names.size(); ++steps) {
    if (const int j = FindName(to, from.names[current]); j >= 0) return uint8_t(j);
    if (from.parents.empty()) return 0;
    const uint8_t parent = from.parents[current];
    // Parent bytes come from the caller unchecked; one beyond the bone count would index past both
    // vectors.
    if (parent == XK_BONE_NONE || parent >= from.names.size()) return 0;
    current = parent;
  }
  return 0;  // a parent loop
}

} // namespace

int xk_BoneName_Intern(const char* name) {
  // A name may fill all 32 bytes without a terminator, so the length is limited before copying.
  const std::string copy(name, strnlen(name, XK_BONE_NAME_LENGTH));
  int free = -1;
  for (int i = 0; i < XK_BONE_NONE; ++i) {
    const auto& entry = g_names[size_t(i)];
    // The first spelling is kept: interning "Hand" and then "HAND" gives one index, and
    // xk_BoneName_Get returns "Hand".
    if (entry && strncasecmp(entry->c_str(), copy.c_str(), XK_BONE_NAME_LENGTH) == 0) return i;
    if (!entry && free < 0) free = i;
  }
  if (free < 0) return -1;
  g_names[size_t(free)] = std::make_unique<std::string>(copy);
  return free;
}

const char* xk_BoneName_Get(int index) {
  return index >= 0 && index < XK_BONE_NONE && g_names[size_t(index)] ? g_names[size_t(index)]->c_str() : nullptr;
}

int xk_BoneLayout_Register(const char* bones, int count, int stride, const uint8_t* parents) {
  if (!bones || count < 0 || count > 255) return -1;
  std::vector<uint8_t> names;
  for (int i = 0; i < count; ++i) {
    const char* name = bones + ptrdiff_t(i) * stride;
    if (!*name) return -1;
    const int index = xk_BoneName_Intern(name);
    // A full name table does not fail the registration; the bone is stored without a name and then
    // matches nothing in a remap.
    names.push_back(index < 0 ? XK_BONE_NONE : uint8_t(index));
  }
  int free = -1;
  for (int i = 0; i < XK_BONE_LAYOUT_COUNT; ++i) {
    const auto& layout = g_layouts[size_t(i)];
    // The existing layout keeps the parents of its first registration, even if it had none and
    // this call supplies some.
    if (layout && layout->names == names) return i;
    if (!layout && free < 0) free = i;
  }
  if (free < 0) return -1;
  auto layout = std::make_unique<BoneLayout>();
  layout->names = std::move(names);
  if (parents)
    for (int i = 0; i < count; ++i) layout->parents.push_back(parents[ptrdiff_t(i) * stride]);
  g_layouts[size_t(free)] = std::move(layout);
  return free;
}

const uint8_t* xk_BoneLayout_GetRemap(int from, int to) {
  const BoneLayout* source = Layout(from);
  if (!source || !Layout(to)) return nullptr;
  // Layout() returns const, so the target is fetched again to store the table in it; the check
  // above has already proved the slot filled.
  BoneLayout* target = g_layouts[size_t(to)].get();
  auto& table = target->remaps[size_t(from)];
  if (!table) {
    table = std::make_unique<std::vector<uint8_t>>(source->names.size());
    for (size_t i = 0; i < source->names.size(); ++i) (*table)[i] = RemapBone(*source, *target, i);
  }
  // The table is never resized once built, so the pointer stays valid until xk_BoneLayouts_Reset.
  return table->data();
}

int xk_BoneLayout_BoneCount(int layout) {
  const BoneLayout* l = Layout(layout);
  return l ? int(l->names.size()) : 0;
}

const char* xk_BoneLayout_GetBoneName(int layout, int bone) {
  const BoneLayout* l = Layout(layout);
  if (!l || bone < 0 || size_t(bone) >= l->names.size()) return nullptr;
  return xk_BoneName_Get(l->names[size_t(bone)]);
}

// 96 registers leave 20 after the first 76, room for 10 bones; an odd register left over is not
// used.
int xk_BoneLayout_MaxBones(int windowCount) { return windowCount > 76 ? (windowCount - 76) / 2 : 0; }

// Invalidates all name and remap pointers handed out, and all indices, since later registrations
// fill the slots again from 0.
void xk_BoneLayouts_Reset() {
  for (auto& layout : g_layouts) layout.reset();
  for (auto& name : g_names) name.reset();
}

} // namespace XK
