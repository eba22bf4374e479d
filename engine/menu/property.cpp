// One property value: setting with change tracking, and the conversions of the getters.
#include "engine/menu/property.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace XK {

namespace {

// A float truncated toward zero into 32 bits; out of range saturates and not-a-number gives 0,
// where a plain conversion would be undefined.
std::uint32_t TruncateFloat(float value)
{
    if (std::isnan(value))
        return 0;
    // The range runs from the lowest signed to the highest unsigned 32-bit value, so one result
    // serves both getters. -1.5 becomes -1, then the bits 4294967295, which GetS32 turns back into
    // -1; 5e9 stops at 4294967295.
    const double clamped = std::fmax(std::fmin(std::trunc(double(value)), 4294967295.0), -2147483648.0);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped));
}

}  // namespace

// Sets the changed flag unconditionally, so the test for an equal value belongs in the setters.
void CLubeProperty::Store(PropertyType type, Value value)
{
    m_text.clear();
    m_type = type;
    m_value = value;
    m_changed = true;
}

void CLubeProperty::SetBool(bool value)
{
    // The type is tested first, so the union is read only through the member last stored. Setting
    // true over an unsigned 1 still counts as a change, because the type differs.
    if (m_type != kPropertyBool || m_value.b != value)
        Store(kPropertyBool, Value{.b = value});
}

void CLubeProperty::SetString(const char* value)
{
    const char* text = value ? value : "";
    if (m_type == kPropertyString && m_text == text)
        return;
    Store(kPropertyString, Value{});
    // Must follow Store, which clears m_text.
    m_text = text;
}

void CLubeProperty::SetDouble(double value)
{
    // Kept in float precision: 0.5 comes back from GetDouble exactly, 0.1 as about 0.1000000015.
    SetFloat(static_cast<float>(value));
}

void CLubeProperty::SetFloat(float value)
{
    // Not-a-number never compares equal to itself, so storing it again marks a change each time.
    if (m_type != kPropertyFloat || m_value.f != value)
        Store(kPropertyFloat, Value{.f = value});
}

void CLubeProperty::SetS32(std::int32_t value)
{
    if (m_type != kPropertySigned || m_value.s != value)
        Store(kPropertySigned, Value{.s = value});
}

void CLubeProperty::SetU32(std::uint32_t value)
{
    if (m_type != kPropertyUnsigned || m_value.u != value)
        Store(kPropertyUnsigned, Value{.u = value});
}

void CLubeProperty::SetTable(CLubeProperties* table)
{
    // Read before Store replaces the type. The flag then stays set only when a table takes the
    // place of another type.
    const bool wasTable = m_type == kPropertyTable;
    Store(kPropertyTable, Value{.table = table});
    m_changed = m_changed && !wasTable;
}

bool CLubeProperty::EqualsString(const char* value)
{
    const char* text = GetString();
    return text && value && std::strcmp(text, value) == 0;
}

std::uint32_t CLubeProperty::GetU32()
{
    switch (m_type) {
    case kPropertyUnsigned:
    case kPropertySigned:
        // Both integer types give the same 32 bits: a signed -1 reads as 4294967295 here, and
        // GetS32 casts it back to -1.
        return m_value.u;
    case kPropertyFloat:
        return TruncateFloat(m_value.f);
    case kPropertyString:
        // Parsing stops at the first character that is not part of a whole number: "12abc" gives
        // 12, "2.9" gives 2, and text without a leading number gives 0.
        return static_cast<std::uint32_t>(std::strtoll(m_text.c_str(), nullptr, 10));
    case kPropertyBool:
        return m_value.b ? 1 : 0;
    default:
        return 0;
    }
}

double CLubeProperty::GetDouble()
{
    switch (m_type) {
    case kPropertyUnsigned:
        return m_value.u;
    case kPropertySigned:
        return m_value.s;
    case kPropertyFloat:
        return m_value.f;
    case kPropertyString:
        return std::atof(m_text.c_str());
    case kPropertyBool:
        return m_value.b ? 1.0 : 0.0;
    // Unset and table values count as 0.
    default:
        return 0.0;
    }
}

const char* CLubeProperty::GetString()
{
    return m_type == kPropertyString ? m_text.c_str() : nullptr;
}

bool CLubeProperty::GetBool()
{
    switch (m_type) {
    case kPropertyUnsigned:
    case kPropertySigned:
        return m_value.u != 0;
    case kPropertyFloat:
        return m_value.f != 0.0f;
    case kPropertyBool:
        return m_value.b;
    // Text is not parsed here: the string "1" gives false, although GetU32 gives 1 for it.
    default:
        return false;
    }
}

}  // namespace XK
