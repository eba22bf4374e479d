// Loading effect materials from the library by path name.
#include <strings.h>

#include "engine/foundation/log/log.h"
#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/material_library_local.h"

namespace XK {
namespace {

// Loads an effect material by path name. An already registered material just gains a use;
// otherwise the XML library is parsed, the path is walked to an element, that element's values are
// copied into the material's fixed table, and the effect is created and its parameters resolved.
// The steps run in that order because each works on the result of the one before, and the document
// has to outlive the reading because the found entry points into it. A material that fails any
// step is released and never registered.
std::string ElementName(const XMLElement* element, const XMLDocument* document) {
  char name[64];
  xk_XML_ReadName(element, sizeof(name), name, document);
  return name;
}

// Leaves out untouched when the attribute is absent, so callers keep whatever the string held
// before.
bool Attribute(XMLDocument* document, XMLElement* element, const char* name, std::string* out) {
  xk_XML_ParseAttributes(document, element);
  const XMLAttribute* a = xk_XML_FindAttribute(name, element, document);
  if (!a) return false;
  *out = xk_XML_Narrow(*xk_XML_AttributeValue(a)).substr(0, kEffectMaterialNameChars);
  return true;
}

// An element without a Name matches no component, not even an empty one.
bool NameIs(XMLDocument* document, XMLElement* element, const std::string& component) {
  std::string name;
  return Attribute(document, element, "Name", &name) && strcasecmp(name.c_str(), component.c_str()) == 0;
}

// Each attribute of each PARAM child of the element, in order.
template <class Fn>
void ForEachParam(XMLDocument* document, XMLElement* element, Fn fn) {
  for (XMLElement* child = element->firstChild; child; child = child->next) {
    if (strcasecmp(ElementName(child, document).c_str(), "PARAM") != 0) continue;
    xk_XML_ParseAttributes(document, child);
    for (XMLAttribute* a = child->firstAttribute; a; a = a->next)
      fn(xk_XML_Narrow(*xk_XML_AttributeName(a)).substr(0, kEffectMaterialNameChars),
         xk_XML_Narrow(*xk_XML_AttributeValue(a)).substr(0, kEffectMaterialNameChars));
  }
}

// Appends without looking for an equal name, so a name given twice in one material takes two
// slots. ReadClone does its own search first.
void AddEntry(EffectMaterial* material, const std::string& name, const std::string& value) {
  if (material->paramCount >= kEffectMaterialMaxParams) return;  // further values are ignored
  EffectParamEntry& e = material->table[material->paramCount++];
  e.name = name;
  e.value = value;
  e.flags = kEffectParamChanged;
}

}  // namespace

bool xk_MaterialLibrary_FindEntry(XMLDocument* document, const std::string& pathName, LibraryEntry* out) {
  *out = {};
  XMLElement* current = document->first;
  size_t start = 1;  // after the leading backslash
  // Each pass goes down one level. For "\Fx\Frosted" the first pass finds the group Fx; the second
  // tries Glass, which does not match, and then finds Frosted among the CLONE children of Glass. A
  // clone is therefore reached without naming its parent in the path.
  while (start <= pathName.size()) {
    size_t end = pathName.find('\\', start);
    if (end == std::string::npos) end = pathName.size();
    const std::string component = pathName.substr(start, end - start);
    start = end + 1;
    XMLElement* found = nullptr;
    XMLElement* parent = nullptr;
    // A child's own name is tried before its clones, and its clones before the next sibling, so
    // with duplicate names the first in this order wins.
    for (XMLElement* child = current->firstChild; child && !found; child = child->next) {
      if (NameIs(document, child, component)) { found = child; break; }
      for (XMLElement* clone = child->firstChild; clone; clone = clone->next) {
        if (strcasecmp(ElementName(clone, document).c_str(), "CLONE") == 0 && NameIs(document, clone, component)) {
          found = clone;
          parent = child;
          break;
        }
      }
    }
    if (!found) return false;
    // The spelling comes from the requested path, not from the library, so the letter case of the
    // first load becomes the material's name.
    out->fullName += "\\" + component;
    out->element = current = found;
    // Null again at every level unless a clone matched there, so out->parent describes the last
    // component only.
    out->parent = parent;
  }
  // An empty path name never enters the loop and ends here with no element, hence false.
  return out->element != nullptr;
}

bool xk_MaterialLibrary_ReadMaterial(EffectMaterial* material, XMLDocument* document, XMLElement* element,
                                     const std::string& fullName) {
  std::string name;
  if (!Attribute(document, element, "Name", &name)) return false;
  material->name = fullName;
  // The result is ignored: a missing Shader does not fail the read itself.
  Attribute(document, element, "Shader", &material->shader);
  ForEachParam(document, element, [&](const std::string& n, const std::string& v) { AddEntry(material, n, v); });
  material->needs[3] |= XK_EFFECTMAT_VALID;
  return true;
}

bool xk_MaterialLibrary_ReadClone(EffectMaterial* material, XMLDocument* document, XMLElement* element,
                                  const std::string& fullName) {
  std::string name;
  // ReadMaterial has already set a name; clearing it leaves the material nameless if this read
  // fails.
  material->name.clear();
  if (!Attribute(document, element, "Name", &name)) return false;
  material->name = fullName;
  ForEachParam(document, element, [&](const std::string& n, const std::string& v) {
    bool replaced = false;
    for (int i = 0; i < material->paramCount; ++i) {
      EffectParamEntry& e = material->table[i];
      // Goes on after a match instead of stopping, because the table may hold the same name more
      // than once and every copy has to take the clone's value.
      if (strcasecmp(e.name.c_str(), n.c_str()) != 0) continue;
      e.value = v;
      e.flags |= kEffectParamChanged;
      replaced = true;
    }
    if (!replaced) AddEntry(material, n, v);
  });
  material->needs[3] |= XK_EFFECTMAT_VALID | XK_EFFECTMAT_REGISTERED;
  return true;
}

EffectMaterial* xk_MaterialLibrary_Load(const char* pathName) {
  const std::string name = xk_EffectMaterial_NormaliseName(pathName);
  if (EffectMaterial* loaded = xk_EffectMaterials_Find(name.c_str())) {
    xk_EffectMaterial_AddUse(loaded);
    return loaded;
  }
  XMLDocument* document = xk_XML_Load(xk_Effect_MakePath("materials").c_str());
  if (!document) {
    xk_Log_Printf("EFFECT: [%s] no effect material library", name.c_str());
    return nullptr;
  }
  EffectMaterial* material = nullptr;
  LibraryEntry entry;
  if (!document->first || strcasecmp(ElementName(document->first, document).c_str(), "MaterialLibrary") != 0) {
    xk_Log_Printf("EFFECT: [%s] the library's root is not MaterialLibrary", name.c_str());
  } else if (!xk_MaterialLibrary_FindEntry(document, name, &entry)) {
    xk_Log_Printf("EFFECT: [%s] not in the effect material library", name.c_str());
  } else {
    material = new EffectMaterial();
    // A clone needs its parent's shader and values in the table first, so that its own can replace
    // them. Both reads get the clone's full name.
    const bool read = entry.parent
                          ? xk_MaterialLibrary_ReadMaterial(material, document, entry.parent, entry.fullName) &&
                                xk_MaterialLibrary_ReadClone(material, document, entry.element, entry.fullName)
                          : xk_MaterialLibrary_ReadMaterial(material, document, entry.element, entry.fullName);
    if (entry.parent) material->needs[3] |= XK_EFFECTMAT_CLONE;
    // Each step runs only if the one before succeeded, so parameters are resolved only once the
    // effect exists.
    const bool valid = read && material->HasFlag(XK_EFFECTMAT_VALID) && xk_EffectMaterial_CreateEffect(material) &&
                       xk_EffectMaterial_ResolveParameters(material);
    if (!valid) {
      xk_Log_Printf("EFFECT: [%s] cannot be used", name.c_str());
      // ReadClone may already have set the registered flag although nothing was registered, so
      // flag and count are reset before the release.
      material->useCount = 0;
      material->needs[3] &= uint8_t(~XK_EFFECTMAT_REGISTERED);
      xk_EffectMaterial_Release(material);
      material = nullptr;
    }
  }
  // Reached on success and failure alike; the element pointers in entry must not be used after
  // this.
  xk_XML_Free(document);
  if (!material) return nullptr;
  xk_EffectMaterials_Register(material);
  // This one use belongs to the caller, who gives it back with xk_EffectMaterial_Release.
  material->useCount = 1;
  material->needs[3] |= XK_EFFECTMAT_REGISTERED;
  return material;
}

}  // namespace XK
