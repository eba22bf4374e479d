/*
 * Keeps named effect values in a list searched by name, so that requests with the same name and
 * shape share one value.
 */
#include "platform/gpu/effect/effect_local.h"

namespace XK {

struct GpuEffectPool::Entry {
  std::string name;
  GpuEffectValue value;
};

GpuEffectPool::GpuEffectPool() = default;
GpuEffectPool::~GpuEffectPool() = default;

// Null means either a clashing shape, which sets error, or an absent name with make false, which
// leaves error alone.
GpuEffectValue* GpuEffectPool::Find(std::string_view name, const GpuEffectParamDesc& desc, bool make, std::string* error) {
  for (const auto& e : m_entries) {
    if (e->name != name) continue;
    const GpuEffectParamDesc& d = e->value.desc;
    if (d.type != desc.type || d.rows != desc.rows || d.columns != desc.columns || d.elements != desc.elements ||
        d.paramClass != desc.paramClass) {
      *error = "shared parameter '" + std::string(name) + "' is declared with another type elsewhere in the pool";
      return nullptr;
    }
    return &e->value;
  }
  if (!make) return nullptr;
  auto entry = std::make_unique<Entry>();
  entry->name = name;
  entry->value.desc = desc;
  // Each entry is its own heap object, so growing the list does not move values already handed
  // out.
  m_entries.push_back(std::move(entry));
  return &m_entries.back()->value;
}

}  // namespace XK
