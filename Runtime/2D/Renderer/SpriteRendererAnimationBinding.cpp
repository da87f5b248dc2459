/*
 * Lets animation curves swap the sprite of a sprite renderer. One binding object, held in
 * s_Binding, is registered with the animation interface and serves every curve: it keeps no state
 * per renderer and finds the renderer in the curve it is given. The getter returns null before
 * registration and again after unregistration, which frees the object.
 */
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"

#include <new>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Allocator/Memory.h"

namespace
{
SpriteRendererAnimationBinding* s_Binding = nullptr;

// A null target or one of another class gives null, so a write to it does nothing and a read gives
// kInstanceIDNone.
SpriteRenderer* RendererOf(const BoundCurve& curve)
{
    Object* target = curve.targetObject;
    return target != nullptr && target->IsDerivedFrom<SpriteRenderer>() ? static_cast<SpriteRenderer*>(target) : nullptr;
}
} // namespace

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundCurve& curve, InstanceID value) const
{
    if (SpriteRenderer* renderer = RendererOf(curve))
        renderer->SetSpriteByID(value);
}

InstanceID SpriteRendererAnimationBinding::GetPPtrValue(const BoundCurve& curve) const
{
    const SpriteRenderer* renderer = RendererOf(curve);
    return renderer != nullptr ? renderer->GetSpriteID() : kInstanceIDNone;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const
{
    if (!isReference || attribute != "m_Sprite")
        return false;
    outBinding.attribute = 0;
    return true;
}

AnimationValueType SpriteRendererAnimationBinding::GetBindingValueType(Object* /*target*/, const GenericBinding& /*binding*/,
                                                                       int32_t& /*outBoundIndex*/) const
{
    return AnimationValueType::Reference(TypeOf<Sprite>());
}

void RegisterSpriteRendererAnimationBinding()
{
    IAnimationInterface* animation = GetAnimationInterface();
    // Without an animation interface nothing is made, and a second call keeps the first binding.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(SpriteRendererAnimationBinding), alignof(SpriteRendererAnimationBinding)))
        SpriteRendererAnimationBinding();
    animation->RegisterBinding(TypeOf<SpriteRenderer>(), kSpriteRendererAnimationBindingKind, s_Binding);
}

void UnregisterSpriteRendererAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // Placement new made the object, so its destructor runs by hand before the memory goes back
    // under the same label.
    s_Binding->~SpriteRendererAnimationBinding();
    VELTO_FREE(kMemAnimation, s_Binding);
    s_Binding = nullptr;
}

const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return s_Binding;
}
