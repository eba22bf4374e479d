// The tables of the property tree: entries by name and the recursive change tracking.
#include "engine/menu/properties.h"

namespace XK {

CLubeProperty* CLubeProperties::GetOrCreate(const char* name)
{
    // The map inserts an empty pointer for a new name, which is filled just below, so stored
    // entries are not null. A null name shares the entry of the empty string.
    std::unique_ptr<CLubeProperty>& entry = m_entries[name ? name : ""];
    if (!entry)
        entry = std::make_unique<CLubeProperty>();
    return entry.get();
}

// Destroys the property, so pointers to it from GetOrCreate or Find become invalid. A linked child
// table is not freed.
void CLubeProperties::Remove(const char* name)
{
    m_entries.erase(name ? name : "");
}

CLubeProperty* CLubeProperties::Find(const char* name) const
{
    const auto found = m_entries.find(name ? name : "");
    return found != m_entries.end() ? found->second.get() : nullptr;
}

// Goes depth first and stops at the first change found. The recursion relies on the tables forming
// a tree, without cycles.
bool CLubeProperties::AnyChanged() const
{
    for (const auto& [name, property] : m_entries) {
        if (property->IsChanged())
            return true;
        if (const CLubeProperties* child = property->GetTable(); child && child->AnyChanged())
            return true;
    }
    return false;
}

void CLubeProperties::AcknowledgeAll()
{
    for (const auto& [name, property] : m_entries) {
        // The link's own flag and the child's entries are separate, so both are cleared.
        property->Acknowledge();
        if (CLubeProperties* child = property->GetTable())
            child->AcknowledgeAll();
    }
}

}  // namespace XK
