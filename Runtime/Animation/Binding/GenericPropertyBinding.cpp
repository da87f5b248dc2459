/*
 * Implements an animation binding as a table of named float properties kept in parallel arrays.
 * Register fills the table, GenerateBinding turns a curve's attribute name into a hash, and
 * GetBindingValueType turns that hash into a table index. The value calls then use this index
 * directly, so entries must keep their positions once curves are bound.
 */
#include "Runtime/Animation/Binding/GenericPropertyBinding.h"

#include <string>

#include "Runtime/Utilities/Crc32.h"

uint32_t AnimationAttributeHash(const char* name, size_t length)
{
    return Crc32Finish(Crc32Update(kCrc32Start, name, length));
}

bool GenericPropertyBindingT::Register(const char* name, AnimationValueType type, Getter getter, Setter setter, uint8_t flag)
{
    // A full table or a null name is refused. Duplicate names are not: Find returns the first
    // match, so the later entry is never reached.
    if (m_Count >= kCapacity || name == nullptr)
        return false;
    m_Hashes[m_Count] = AnimationAttributeHash(name, std::char_traits<char>::length(name));
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_Types[m_Count] = type;
    m_Flags[m_Count] = flag;
    ++m_Count;
    return true;
}

int32_t GenericPropertyBindingT::Find(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Hashes[i] == hash)
            return static_cast<int32_t>(i);
    return -1;
}

float GenericPropertyBindingT::GetFloatValue(const BoundCurve& curve) const
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // rejects both ends. A missing getter reads as 0.
    const uint32_t index = static_cast<uint32_t>(curve.boundIndex);
    if (index >= m_Count || curve.targetObject == nullptr || m_Getters[index] == nullptr)
        return 0.0f;
    return m_Getters[index](*curve.targetObject);
}

void GenericPropertyBindingT::SetFloatValue(const BoundCurve& curve, float value) const
{
    const uint32_t index = static_cast<uint32_t>(curve.boundIndex);
    if (index < m_Count && curve.targetObject != nullptr && m_Setters[index] != nullptr)
        m_Setters[index](*curve.targetObject, value);
}

bool GenericPropertyBindingT::GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const
{
    const uint32_t hash = AnimationAttributeHash(attribute);
    const int32_t entry = Find(hash);
    if (entry < 0 || isReference)
        return false;
    outBinding.attribute = hash;
    outBinding.isIntCurve = m_Flags[entry];
    return true;
}

AnimationValueType GenericPropertyBindingT::GetBindingValueType(Object* /*target*/, const GenericBinding& binding,
                                                                int32_t& outBoundIndex) const
{
    const int32_t entry = Find(binding.attribute);
    if (entry < 0 || binding.isPPtrCurve != 0)
        return AnimationValueType();
    // Written only on success; a failed bind leaves the caller's index as it was.
    outBoundIndex = entry;
    return m_Types[entry];
}
