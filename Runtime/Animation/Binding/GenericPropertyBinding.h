#pragma once

#include <cstdint>

#include "Runtime/Animation/Binding/AnimationBinding.h"

// A table of up to 16 named float-valued properties of one class, each with
// a getter and a setter on the target object: an attribute binds when its
// CRC-32 names an entry (float curves only), the bound index being the
// entry's. An entry's flag marks a whole-number property: a binding made
// from it is an integer curve.
class GenericPropertyBindingT final : public IAnimationBinding
{
public:
    static constexpr uint32_t kCapacity = 16;
    using Getter = float (*)(Object& target);
    using Setter = void (*)(Object& target, float value);

    // Appends an entry; false (nothing stored) when the table is full.
    bool Register(const char* name, AnimationValueType type, Getter getter, Setter setter, uint8_t flag);
    uint32_t GetCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& curve) const override;
    void SetFloatValue(const BoundCurve& curve, float value) const override;
    void SetPPtrValue(const BoundCurve& /*curve*/, InstanceID /*value*/) const override {}
    InstanceID GetPPtrValue(const BoundCurve& /*curve*/) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override;
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override;

private:
    // The entry of the hash, -1 when none.
    int32_t Find(uint32_t hash) const;

    uint32_t m_Hashes[kCapacity] = {};
    Getter m_Getters[kCapacity] = {};
    Setter m_Setters[kCapacity] = {};
    AnimationValueType m_Types[kCapacity] = {};
    uint8_t m_Flags[kCapacity] = {};
    uint32_t m_Count = 0;
};
