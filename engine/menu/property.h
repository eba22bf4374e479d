// The property tree: named, typed values shared between the program and the menu scripts.
//
// A CLubeProperty holds one value and remembers whether it changed since it was last
// acknowledged; a CLubeProperties is a table of them by name, bound to scripts as
// "XK_CLubePropertyManager". Values may be child tables, which the tree links but does not own:
// whoever creates a child table frees it after unlinking it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace XK {

class CLubeProperties;

class IProperty {
public:
    virtual void SetBool(bool value) = 0;
    virtual void SetString(const char* value) = 0;
    virtual void SetDouble(double value) = 0;
    virtual void SetFloat(float value) = 0;
    virtual void SetS8(std::int8_t value) = 0;
    virtual void SetU8(std::uint8_t value) = 0;
    virtual void SetS16(std::int16_t value) = 0;
    virtual void SetU16(std::uint16_t value) = 0;
    virtual void SetS32(std::int32_t value) = 0;
    virtual void SetU32(std::uint32_t value) = 0;

    // Whether the getter of the type gives the value; strings compare by text, false when
    // either is missing.
    virtual bool EqualsBool(bool value) = 0;
    virtual bool EqualsString(const char* value) = 0;
    virtual bool EqualsDouble(double value) = 0;
    virtual bool EqualsFloat(float value) = 0;
    virtual bool EqualsS8(std::int8_t value) = 0;
    virtual bool EqualsU8(std::uint8_t value) = 0;
    virtual bool EqualsS16(std::int16_t value) = 0;
    virtual bool EqualsU16(std::uint16_t value) = 0;
    virtual bool EqualsS32(std::int32_t value) = 0;
    virtual bool EqualsU32(std::uint32_t value) = 0;

    // Conversions of the stored value; the narrow ones cut the 32-bit conversion. GetString
    // answers the property's own text (valid until it changes), or null for other types.
    virtual std::uint32_t GetU32() = 0;
    virtual std::int32_t GetS32() = 0;
    virtual std::uint16_t GetU16() = 0;
    virtual std::int16_t GetS16() = 0;
    virtual std::uint8_t GetU8() = 0;
    virtual std::int8_t GetS8() = 0;
    virtual float GetFloat() = 0;
    virtual double GetDouble() = 0;
    virtual const char* GetString() = 0;
    virtual bool GetBool() = 0;

protected:
    ~IProperty() = default;
};

enum PropertyType : int {
    kPropertyUnset = 0,
    kPropertyUnsigned = 1,
    kPropertySigned = 2,
    kPropertyFloat = 3,
    kPropertyString = 4,
    kPropertyBool = 5,
    kPropertyTable = 6,
};

class CLubeProperty final : public IProperty {
public:
    void SetBool(bool value) override;
    void SetString(const char* value) override;
    void SetDouble(double value) override;
    void SetFloat(float value) override;
    void SetS8(std::int8_t value) override { SetS32(value); }
    void SetU8(std::uint8_t value) override { SetU32(value); }
    void SetS16(std::int16_t value) override { SetS32(value); }
    void SetU16(std::uint16_t value) override { SetU32(value); }
    void SetS32(std::int32_t value) override;
    void SetU32(std::uint32_t value) override;
    // Links a child table (not owned); the changed flag is set only when it was not a table.
    void SetTable(CLubeProperties* table);

    bool EqualsBool(bool value) override { return GetBool() == value; }
    bool EqualsString(const char* value) override;
    bool EqualsDouble(double value) override { return GetDouble() == value; }
    bool EqualsFloat(float value) override { return GetFloat() == value; }
    bool EqualsS8(std::int8_t value) override { return GetS8() == value; }
    bool EqualsU8(std::uint8_t value) override { return GetU8() == value; }
    bool EqualsS16(std::int16_t value) override { return GetS16() == value; }
    bool EqualsU16(std::uint16_t value) override { return GetU16() == value; }
    bool EqualsS32(std::int32_t value) override { return GetS32() == value; }
    bool EqualsU32(std::uint32_t value) override { return GetU32() == value; }

    std::uint32_t GetU32() override;
    std::int32_t GetS32() override { return static_cast<std::int32_t>(GetU32()); }
    std::uint16_t GetU16() override { return static_cast<std::uint16_t>(GetU32()); }
    std::int16_t GetS16() override { return static_cast<std::int16_t>(GetS32()); }
    std::uint8_t GetU8() override { return static_cast<std::uint8_t>(GetU32()); }
    std::int8_t GetS8() override { return static_cast<std::int8_t>(GetS32()); }
    float GetFloat() override { return static_cast<float>(GetDouble()); }
    double GetDouble() override;
    const char* GetString() override;
    bool GetBool() override;

    PropertyType GetType() const { return m_type; }
    // The child table, or null when the value is not a table.
    CLubeProperties* GetTable() const { return m_type == kPropertyTable ? m_value.table : nullptr; }
    bool IsChanged() const { return m_changed; }
    void Acknowledge() { m_changed = false; }

private:
    union Value {
        std::uint32_t u;
        std::int32_t s;
        float f;
        bool b;
        CLubeProperties* table;
    };

    // Replaces the type and value and sets the changed flag.
    void Store(PropertyType type, Value value);

    Value m_value{};
    std::string m_text;
    PropertyType m_type = kPropertyUnset;
    bool m_changed = false;
};

}  // namespace XK
