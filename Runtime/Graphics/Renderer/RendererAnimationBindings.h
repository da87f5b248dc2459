#pragma once

#include <cstdint>

#include "Runtime/Animation/Binding/AnimationBinding.h"

// The renderer's animation bindings, registered for `Renderer` with the
// animation module when the class initialises (and only when that module is
// installed):
//   21 material slots: object-reference curves on "m_Materials.Array.data[i]",
//      bound to slot i;
//   22 material properties: float curves on "material.NAME" and
//      "material.NAME.C" through the renderer's own property block, bound to
//      the packed property reference (RendererAnimationPaths.h) with the
//      property's id;
//   26 "m_ReceiveShadows" (bool) and "m_SortingOrder" (generic properties).
constexpr int32_t kRendererMaterialSlotBindingKind = 21;
constexpr int32_t kRendererMaterialPropertyBindingKind = 22;
constexpr int32_t kRendererGenericBindingKind = 26;

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& /*curve*/) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve& /*curve*/, float /*value*/) const override {}
    // Slots past the renderer's materials are left alone and read 0.
    void SetPPtrValue(const BoundCurve& curve, InstanceID value) const override;
    InstanceID GetPPtrValue(const BoundCurve& curve) const override;
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override;
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override;
};

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    // The renderer's own block when it has the property, else the first
    // material that has it, else 0.
    float GetFloatValue(const BoundCurve& curve) const override;
    // Into the renderer's own block (made when missing); its hash is
    // recomputed.
    void SetFloatValue(const BoundCurve& curve, float value) const override;
    void SetPPtrValue(const BoundCurve& /*curve*/, InstanceID /*value*/) const override {}
    InstanceID GetPPtrValue(const BoundCurve& /*curve*/) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override;
    AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const override;
};

class GenericPropertyBindingT;

// Makes and registers the three bindings when the animation module is
// installed (nothing otherwise), and frees them.
struct RendererAnimationBindings
{
    static void Initialize();
    static void Cleanup();
    // Null outside Initialize and Cleanup, or without the animation module.
    static const RendererAnimationBinding* GetMaterialSlotBinding();
    static const RendererMaterialAnimationBinding* GetMaterialPropertyBinding();
    static const GenericPropertyBindingT* GetGenericBinding();
};
