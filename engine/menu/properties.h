// A table of the property tree, and its script face "XK_CLubePropertyManager".
//
// Scripts read and write it like a table: missing names read as nil, nil removes a name, numbers
// arrive as floats, a read-only table refuses writes with a script error. Main thread only.
#pragma once

#include "engine/menu/property.h"
#include "engine/script/lua_class.h"

#include <map>
#include <memory>
#include <string>

namespace XK {

class IProperties {
public:
    // The property of the name, created unset when absent.
    virtual IProperty* GetOrCreate(const char* name) = 0;
    virtual void Remove(const char* name) = 0;
    // The same as GetOrCreate.
    virtual IProperty* Get(const char* name) = 0;
    virtual int Count() = 0;
    virtual void RemoveAll() = 0;

protected:
    ~IProperties() = default;
};

class CLubeProperties final : public IProperties, public CLuaClass<CLubeProperties> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeProperties> kLuaMethods[];

    CLubeProperties() = default;
    CLubeProperties(const CLubeProperties&) = delete;
    CLubeProperties& operator=(const CLubeProperties&) = delete;

    CLubeProperty* GetOrCreate(const char* name) override;
    void Remove(const char* name) override;
    CLubeProperty* Get(const char* name) override { return GetOrCreate(name); }
    int Count() override { return static_cast<int>(m_entries.size()); }
    void RemoveAll() override { m_entries.clear(); }

    // The property of the name, or null; nothing is created.
    CLubeProperty* Find(const char* name) const;
    // Whether any property here or in a child table changed since it was acknowledged.
    bool AnyChanged() const;
    // Clears every changed flag, in child tables too.
    void AcknowledgeAll();

    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The script metamethods.
    int Index(IStack& stream);
    int NewIndex(IStack& stream);
    int Length(IStack& stream);
    int ToString(IStack& stream);
    int Collect(IStack& stream);

private:
    std::map<std::string, std::unique_ptr<CLubeProperty>> m_entries;
    bool m_readOnly = false;
};

}  // namespace XK
