/*
 * Converts property values between kinds, compares them, and looks up elements in the array and
 * dictionary that values can hold. Lookups that find nothing return a reference to a shared
 * constant, so callers need no null check. Dictionary searches run through the entries in order,
 * so their cost grows with the number of keys. Nothing here locks.
 */
#include "Host/iOS/Value.h"

#include <cstdlib>

namespace ios
{

namespace
{
const Value kNullValue;
const std::string kEmptyText;
} // namespace

// For texts, "YES", "true" and "2x" give true; "yes" and "0.5" give false, as their leading
// integer is 0.
bool Value::AsBool() const
{
    switch (m_Kind)
    {
    case Kind::kBool:
    case Kind::kInteger:
        return m_Integer != 0;
    case Kind::kReal:
        return m_Real != 0.0;
    case Kind::kString:
        return m_String == "true" || m_String == "YES" || std::atoll(m_String.c_str()) != 0;
    default:
        return false;
    }
}

// A bool is stored as 0 or 1 in the integer field, so both kinds share a case. A real loses its
// fraction toward zero: -2.7 gives -2.
int64_t Value::AsInteger() const
{
    switch (m_Kind)
    {
    case Kind::kBool:
    case Kind::kInteger:
        return m_Integer;
    case Kind::kReal:
        return static_cast<int64_t>(m_Real);
    case Kind::kString:
        return std::strtoll(m_String.c_str(), nullptr, 10);
    default:
        return 0;
    }
}

double Value::AsReal() const
{
    switch (m_Kind)
    {
    case Kind::kBool:
    case Kind::kInteger:
        return static_cast<double>(m_Integer);
    case Kind::kReal:
        return m_Real;
    case Kind::kString:
        return std::strtod(m_String.c_str(), nullptr);
    default:
        return 0.0;
    }
}

const std::string& Value::AsString() const
{
    return m_Kind == Kind::kString ? m_String : kEmptyText;
}

// Needs no kind check: a value without an object holds a null reference, and the cast of null is
// null.
Array* Value::AsArray() const
{
    return dynamic_cast<Array*>(m_Object.Get());
}

Dictionary* Value::AsDictionary() const
{
    return dynamic_cast<Dictionary*>(m_Object.Get());
}

// Kinds must match first, so 1, 1.0 and true all differ from one another. A NaN does not equal
// itself.
bool operator==(const Value& a, const Value& b)
{
    if (a.m_Kind != b.m_Kind)
        return false;
    switch (a.m_Kind)
    {
    case Value::Kind::kNull:
        return true;
    case Value::Kind::kBool:
    case Value::Kind::kInteger:
        return a.m_Integer == b.m_Integer;
    case Value::Kind::kReal:
        return a.m_Real == b.m_Real;
    case Value::Kind::kString:
        return a.m_String == b.m_String;
    case Value::Kind::kObject:
        return a.m_Object == b.m_Object;
    }
    return false;
}

const Value& Array::At(size_t index) const
{
    return index < m_Values.size() ? m_Values[index] : kNullValue;
}

bool Dictionary::Contains(const std::string& key) const
{
    for (const auto& entry : m_Entries)
        if (entry.first == key)
            return true;
    return false;
}

// The reference points into the entry list; adding or removing a key can invalidate it.
const Value& Dictionary::Get(const std::string& key) const
{
    for (const auto& entry : m_Entries)
        if (entry.first == key)
            return entry.second;
    return kNullValue;
}

void Dictionary::Set(const std::string& key, Value value)
{
    for (auto& entry : m_Entries)
    {
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    }
    m_Entries.emplace_back(key, std::move(value));
}

bool Dictionary::Remove(const std::string& key)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->first == key)
        {
            // Later entries move up and keep their order. The iterator is invalid from here on, so
            // the loop has to end.
            m_Entries.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace ios
