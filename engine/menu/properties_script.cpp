// The script face of a property table: the metamethods of "XK_CLubePropertyManager".
#include "engine/menu/properties.h"

#include <lua5.1/lua.hpp>

#include <cstdio>
#include <string>

namespace XK {

const char* const CLubeProperties::kLuaTypeName = "XK_CLubePropertyManager";

// The row of nulls marks the end of the list.
const LuaMethodRow<CLubeProperties> CLubeProperties::kLuaMethods[] = {
    {"__index", &CLubeProperties::Index},
    {"__newindex", &CLubeProperties::NewIndex},
    {"__len", &CLubeProperties::Length},
    {"__tostring", &CLubeProperties::ToString},
    {"__gc", &CLubeProperties::Collect},
    {nullptr, nullptr},
};

namespace {

// A number as scripts print it.
void AppendNumber(std::string& text, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, value);
    text += buffer;
}

// The three number types share the default case through GetDouble, so a signed -1 prints as -1. A
// child table is only marked, not expanded, which keeps the text to one line per entry.
void AppendValue(std::string& text, CLubeProperty& property)
{
    switch (property.GetType()) {
    case kPropertyUnset:
        text += "[unset]";
        break;
    case kPropertyString:
        text += '"';
        text += property.GetString();
        text += '"';
        break;
    case kPropertyBool:
        text += property.GetBool() ? "true" : "false";
        break;
    case kPropertyTable:
        text += "[more properties]";
        break;
    default:
        AppendNumber(text, property.GetDouble());
        break;
    }
}

}  // namespace

int CLubeProperties::Index(IStack& stream)
{
    const char* key = nullptr;
    stream.PopCString(key);
    // Uses Find, not GetOrCreate, so reading an unknown name adds no entry. A missing name is
    // handled as unset and reads as nil.
    CLubeProperty* property = Find(key);
    switch (property ? property->GetType() : kPropertyUnset) {
    case kPropertyUnsigned:
        stream.PushU32(property->GetU32());
        break;
    case kPropertySigned:
        stream.PushS32(property->GetS32());
        break;
    case kPropertyFloat:
        stream.PushScalar(property->GetFloat());
        break;
    case kPropertyString:
        stream.PushCString(property->GetString());
        break;
    case kPropertyBool:
        stream.PushBool(property->GetBool());
        break;
    case kPropertyTable:
        PushObject(stream, property->GetTable());
        break;
    default:
        stream.PushNil();
        break;
    }
    return 1;
}

int CLubeProperties::NewIndex(IStack& stream)
{
    // Checked ahead of the nil case as well, since assigning nil removes an entry and is a write
    // too.
    if (m_readOnly)
        stream.Error("Attempt to write to read only property table");
    const char* key = nullptr;
    stream.PopCString(key);
    // With the key popped, the assigned value is now at position 1, which the type tests below
    // look at.
    if (stream.IsNil(1)) {
        Remove(key);
        stream.DropBottom(1);
        return 0;
    }
    // The entry is made before the value's type is known. A new name given an unsupported value,
    // such as a function, stays as an unset entry: it reads as nil but is counted by Length.
    CLubeProperty* property = GetOrCreate(key);
    // The float test takes every number and every text that reads as one.
    if (stream.IsFloat(1)) {
        // This test runs before the string test, so the text "12" is stored as the float 12. Whole
        // numbers above 2^24 can lose their last digits: 16777217 becomes 16777216.
        float value = 0.0f;
        stream.PopScalar(value);
        property->SetFloat(value);
    } else if (stream.IsBool(1)) {
        bool value = false;
        stream.PopBool(value);
        property->SetBool(value);
    } else if (stream.IsString(1)) {
        const char* value = nullptr;
        stream.PopCString(value);
        property->SetString(value);
    } else {
        // No setter runs for other types, so an existing property keeps its value and changed
        // flag; the value is only taken off the stream.
        stream.DropBottom(1);
    }
    return 0;
}

int CLubeProperties::Length(IStack& stream)
{
    // Counts the entries of this table only, unset ones included; a child table counts as one.
    stream.PushS32(Count());
    return 1;
}

int CLubeProperties::ToString(IStack& stream)
{
    std::string text = "System Properties\n";
    if (m_entries.empty())
        text += "\t*** empty **\n";
    // The map is ordered by name, so the lines come out sorted and not in order of creation.
    for (const auto& [name, property] : m_entries) {
        text += '\t';
        text += name;
        text += " = ";
        AppendValue(text, *property);
        text += '\n';
    }
    stream.PushCString(text.c_str());
    return 1;
}

// Leaves the entries alone: collecting the script object does not empty the table.
int CLubeProperties::Collect(IStack&)
{
    return 0;
}

}  // namespace XK
