/*
 * Registers the two components with the managed runtime and swaps the sprite of a button's Image.
 * The three handlers differ in name and in the sprite field they read, and all go through
 * ShowSprite, which keeps no state between calls.
 */
#include "App/Frames/SpriteSwapButtons.h"

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/UI/Image.h"

namespace Frames
{
void SpriteSwapButton::Describe(managed::ClassBuilder<SpriteSwapButton>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "SpriteSwapButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("normalSprite", &SpriteSwapButton::normalSprite, kFieldPublic);
    d.Field("pressedSprite", &SpriteSwapButton::pressedSprite, kFieldPublic);
    d.Method<&SpriteSwapButton::ShowPressedSprite>("ShowPressedSprite");
    d.Method<&SpriteSwapButton::ShowPressedSpriteAgain>("ShowPressedSpriteAgain");
    d.Method<&SpriteSwapButton::ShowNormalSprite>("ShowNormalSprite");
}
MANAGED_CLASS_DEFINE(SpriteSwapButton)

void SpriteSwapButton::ShowSprite(VeltoEngine::Sprite* sprite)
{
    // Looked up again on each call, so an Image added or replaced after the button was made is the
    // one that gets the sprite, and no cached reference can go stale.
    managed::Ref<VeltoEngine::UI::Image> image = GetComponent<VeltoEngine::UI::Image>();
    if (!image)
        managed::RaiseNullReferenceException();
    image->set_sprite(sprite);
}

void SpriteSwapButton::ShowPressedSprite()
{
    ShowSprite(pressedSprite.Get());
}

void SpriteSwapButton::ShowPressedSpriteAgain()
{
    ShowSprite(pressedSprite.Get());
}

void SpriteSwapButton::ShowNormalSprite()
{
    ShowSprite(normalSprite.Get());
}

void SpriteSwapPlaceholder::Describe(managed::ClassBuilder<SpriteSwapPlaceholder>& d)
{
    d.Name(kFramesNamespace, "SpriteSwapPlaceholder", kAppAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(SpriteSwapPlaceholder)
} // namespace Frames
