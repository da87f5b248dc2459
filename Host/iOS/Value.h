#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Host/iOS/Object.h"

namespace ios
{

class Array;
class Dictionary;

// One property value: nothing, a bool, an integer, a real number, a text, or
// an object (arrays and dictionaries are objects, so that a value may hold
// either and notifications may carry them by reference).
class Value
{
public:
    enum class Kind
    {
        kNull,
        kBool,
        kInteger,
        kReal,
        kString,
        kObject,
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_Kind(Kind::kBool), m_Integer(value ? 1 : 0) {}
    Value(int value) : m_Kind(Kind::kInteger), m_Integer(value) {}
    Value(int64_t value) : m_Kind(Kind::kInteger), m_Integer(value) {}
    Value(double value) : m_Kind(Kind::kReal), m_Real(value) {}
    Value(const char* text) : m_Kind(Kind::kString), m_String(text != nullptr ? text : "") {}
    Value(std::string text) : m_Kind(Kind::kString), m_String(std::move(text)) {}
    template <class T> Value(const Ref<T>& object) : m_Kind(object ? Kind::kObject : Kind::kNull), m_Object(object) {}

    Kind GetKind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == Kind::kNull; }
    bool IsString() const { return m_Kind == Kind::kString; }
    bool IsNumber() const { return m_Kind == Kind::kBool || m_Kind == Kind::kInteger || m_Kind == Kind::kReal; }

    // Numbers convert among themselves; a text converts to a number as its
    // leading digits do (0 when there are none); anything else gives 0/false.
    bool AsBool() const;
    int64_t AsInteger() const;
    double AsReal() const;
    // The text, or empty for anything but a text.
    const std::string& AsString() const;
    Object* AsObject() const { return m_Object.Get(); }
    Array* AsArray() const;
    Dictionary* AsDictionary() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    Kind m_Kind = Kind::kNull;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_String;
    Ref<Object> m_Object;
};

class Array : public Object
{
public:
    Array() = default;
    explicit Array(std::vector<Value> values) : m_Values(std::move(values)) {}

    size_t Count() const { return m_Values.size(); }
    const Value& At(size_t index) const;
    void Add(Value value) { m_Values.push_back(std::move(value)); }
    const std::vector<Value>& Values() const { return m_Values; }

private:
    std::vector<Value> m_Values;
};

// Text keys to values, kept in insertion order (a key set again keeps its place).
class Dictionary : public Object
{
public:
    size_t Count() const { return m_Entries.size(); }
    bool Contains(const std::string& key) const;
    // The value, or a null value when the key is absent.
    const Value& Get(const std::string& key) const;
    void Set(const std::string& key, Value value);
    bool Remove(const std::string& key);
    const std::vector<std::pair<std::string, Value>>& Entries() const { return m_Entries; }

private:
    std::vector<std::pair<std::string, Value>> m_Entries;
};

} // namespace ios
