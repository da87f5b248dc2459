#pragma once

#include "Runtime/Animation/Binding/AnimationBinding.h"

// Object-reference curves on "m_Sprite" swap a sprite renderer's sprite:
// every sprite renderer binds (key 0), and a written id goes through
// SpriteRenderer::SetSpriteByID.
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& /*curve*/) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve& /*curve*/, float /*value*/) const override {}
    void SetPPtrValue(const BoundCurve& curve, InstanceID value) const override;
    InstanceID GetPPtrValue(const BoundCurve& curve) const override;
    // Reference curves on exactly "m_Sprite" only.
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override;
    // A sprite reference on any target.
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override;
};

// The binding kind of sprite curves on `SpriteRenderer`.
constexpr int32_t kSpriteRendererAnimationBindingKind = 23;

// Made and registered by the sprite renderer's class set-up when the
// animation module is installed, freed at its clean-up ("Animation").
void RegisterSpriteRendererAnimationBinding();
void UnregisterSpriteRendererAnimationBinding();
const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
