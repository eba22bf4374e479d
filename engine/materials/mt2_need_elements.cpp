// The need elements: each sets or clears one bit of the current pass's shader key, or a flag of
// the material, from its "Value".
#include <cstring>

#include "engine/materials/mt2_local.h"
#include "engine/materials/mt2_keywords.h"

namespace XK::Mat2Elements {

namespace {

// Selects the word that a row's bit belongs to. FlagsInverted is for a flag that states the
// opposite of its element, so TRUE clears the bit.
enum class Target { Needs, Needs2, Flags, FlagsInverted };

struct NeedElement {
  const char* name;
  Target target;
  uint32_t bit;
  bool byDefault;   // the value when "Value" is absent
  // This bit is in needs2 even though the first one is in needs, and it is cleared together with
  // the first as well. Zero means there is no second bit.
  uint32_t alsoNeeds2; // a second bit set with the first (fog)
};

// The names are part of the file format and are matched exactly, so respelling one stops existing
// files from setting its bit. Rows may share a bit: "NeedsModelSpaceVertexNormal" and
// "NeedsVertexNormal" both use bit 4, and the element that comes later in the file decides.
constexpr NeedElement kNeeds[] = {
    {"FogEnabled", Target::Needs, 1u << 0, true, 1u << 11},
    {"AlphaFogEnabled", Target::Needs, 1u << 1, false, 1u << 10},
    {"Translucent", Target::Needs, 1u << 2, false, 0},
    {"NeedsVertexColour", Target::Needs, 1u << 3, false, 0},
    {"NeedsModelSpaceVertexNormal", Target::Needs, 1u << 4, false, 0},
    {"NeedsVertexNormal", Target::Needs, 1u << 4, false, 0},
    {"NeedsWorldVertexPos", Target::Needs, 1u << 5, false, 0},
    {"NeedsScreenPos", Target::Needs, 1u << 6, false, 0},
    {"NeedsReflectionMap", Target::Needs, 1u << 8, false, 0},
    {"NeedsWorldEyePos", Target::Needs, 1u << 9, false, 0},
    {"NeedsWorldLightDir", Target::Needs, 1u << 10, false, 0},
    {"NeedsLightColour", Target::Needs, 1u << 11, false, 0},
    {"NeedsTimeInfo", Target::Needs, 1u << 12, false, 0},
    {"NeedsPerVertexDiffuseLighting", Target::Needs, 1u << 13, false, 0},
    {"NeedsPerVertexSpecularLighting", Target::Needs, 1u << 14, false, 0},
    {"NeedsPerPixelDiffuseLighting", Target::Needs, 1u << 15, false, 0},
    {"NeedsPerPixelSpecularLighting", Target::Needs, 1u << 16, false, 0},
    {"NeedsPerPixelAmbientLighting", Target::Needs, 1u << 17, false, 0},
    {"NeedsSpecularMask", Target::Needs, 1u << 18, false, 0},
    {"NeedsPerPixelDiffuseColour", Target::Needs, 1u << 19, false, 0},
    {"NeedsWorldSpaceVertexNormal", Target::Needs, 1u << 20, false, 0},
    {"NeedsTangentFrame", Target::Needs, 1u << 21, false, 0},
    {"VertexAlphaUnmodifiedByMaterialAlpha", Target::Needs, 1u << 22, false, 0},
    {"ReceivesShadows", Target::Needs, 1u << 24, false, 0},
    {"NeedsLightingSpaceEyePos", Target::Needs, 1u << 25, false, 0},
    {"NeedsLightingSpaceVertexPos", Target::Needs, 1u << 27, false, 0},
    {"NeedsLightingSpaceVertexNormal", Target::Needs, 1u << 28, false, 0},
    {"NeedsAmbientLight", Target::Needs, 1u << 30, false, 0},
    {"NeedsSeperateObjectColour", Target::Needs2, 1u << 1, false, 0},
    {"NeedsCustomConstants", Target::Needs2, 1u << 9, false, 0},
    {"NoSortAlpha", Target::Flags, XK_MATFLAG_NO_SORT, false, 0},
    {"DoubleSided", Target::Flags, XK_MATFLAG_DOUBLE_SIDED, false, 0},
    {"CastsShadows", Target::FlagsInverted, XK_MATFLAG_NO_CAST_SHADOWS, true, 0},
};

// Touches only the given bit: clearing 0x4 in 0x5 leaves 0x1.
void Apply(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

} // namespace

void AddNeedHandlers() {
  // All rows share one handler, so a new need element only takes a new row in the table.
  for (const NeedElement& n : kNeeds) xk_Mat2XML_AddStartHandler(n.name, NeedStart);
}

void NeedStart(Mat2XMLHandler& h, const Attributes& attributes) {
  const NeedElement* need = nullptr;
  // startElement stored the tag's name in h.element just before this call, and that name picks the
  // row.
  for (const NeedElement& n : kNeeds)
    if (h.element == n.name) need = &n;
  if (!need) return;
  bool on = need->byDefault;
  // Only the exact text "TRUE" switches on. "true" and "1" both count as off, even for a row that
  // is on by default.
  for (const auto& [name, value] : attributes)
    if (name == "Value") on = xk_Mat2Keyword_Boolean(value);
  switch (need->target) {
    // Flags belong to the material, so these elements work outside a pass as well, and the last
    // one read holds for all passes.
    case Target::Flags: return Apply(h.material->flags, need->bit, on);
    // "CastsShadows" without a value is on, which clears the no-cast flag; "FALSE" sets it.
    case Target::FlagsInverted: return Apply(h.material->flags, need->bit, !on);
    case Target::Needs:
      // A need describes one pass, so outside a pass there is nothing to change and the element is
      // ignored.
      if (!h.currentPass) return;
      Apply(h.currentPass->needs, need->bit, on);
      // "FogEnabled" with "FALSE" clears bit 0 of needs and bit 11 of needs2, so the two stay in
      // step.
      if (need->alsoNeeds2) Apply(h.currentPass->needs2, need->alsoNeeds2, on);
      return;
    case Target::Needs2:
      if (h.currentPass) Apply(h.currentPass->needs2, need->bit, on);
      return;
  }
}

} // namespace XK::Mat2Elements
