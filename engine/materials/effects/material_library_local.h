#pragma once
// The steps of reading the effect material library.

#include <string>

#include "engine/foundation/data/xml.h"
#include "engine/materials/effects/effect_material.h"

namespace XK {

struct LibraryEntry {
  XMLElement* element = nullptr;  // the material, or the CLONE
  XMLElement* parent = nullptr;   // the CLONE's material; null for a plain entry
  std::string fullName;           // "\" before each matched component
};

// Walks the components of a normalised path name from the root; false when one matches nothing.
bool xk_MaterialLibrary_FindEntry(XMLDocument* document, const std::string& pathName, LibraryEntry* out);
// A material element: name, shader and values; false without Name.
bool xk_MaterialLibrary_ReadMaterial(EffectMaterial* material, XMLDocument* document, XMLElement* element,
                                     const std::string& fullName);
// A CLONE element over its parent's values; false without Name.
bool xk_MaterialLibrary_ReadClone(EffectMaterial* material, XMLDocument* document, XMLElement* element,
                                  const std::string& fullName);

}  // namespace XK
