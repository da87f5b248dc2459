#pragma once

#include "Runtime/Animation/Binding/AnimationBinding.h"

// Float curves named "blendShape." + a blend shape's name drive the weight
// of that channel of a skinned mesh renderer's mesh: the key is the CRC-32
// of the name after the prefix, bound to the first channel of the mesh whose
// name hash is the key.
class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& curve) const override;
    void SetFloatValue(const BoundCurve& curve, float value) const override;
    void SetPPtrValue(const BoundCurve& /*curve*/, InstanceID /*value*/) const override {}
    InstanceID GetPPtrValue(const BoundCurve& /*curve*/) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override;
    // Null without a mesh, without channels or without a matching channel.
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override;
    // "m_BlendShapeWeights.Array.data[i]" -> "blendShape." + channel i's name
    // when the mesh has that channel ("blendShape." alone for a negative i).
    core::string PathToAttributeName(Object* target, const core::string& propertyPath) const override;
    core::string BoundToPropertyPath(const BoundCurve& curve) const override;
};

// The binding kind of blend-shape curves on `SkinnedMeshRenderer`.
constexpr int32_t kBlendshapePropertyBindingKind = 20;

// Made and registered by the skinned mesh renderer's class set-up when the
// animation module is installed, freed at its clean-up ("Animation").
void RegisterBlendshapePropertyBinding();
void UnregisterBlendshapePropertyBinding();
const BlendshapePropertyBinding* GetBlendshapePropertyBinding();
