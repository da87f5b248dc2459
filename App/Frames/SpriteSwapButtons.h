#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Sprite.h"

// Small script components of the editor screens' UI buttons. Main thread
// only.
namespace Frames
{
// Shows one sprite in the normal state and another while pressed, on the UI
// Image of its own game object; its handlers are bound to the element's
// input events in the scene. The image's sprite setter redraws only when the
// sprite changes; an object without an Image raises the null-reference
// error; an unset sprite field clears the image's sprite.
class SpriteSwapButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SpriteSwapButton, VeltoEngine::MonoBehaviour)

public:
    SpriteSwapButton() = default;

    // The two have the same effect: the pressed sprite.
    void ShowPressedSprite();
    void ShowPressedSpriteAgain();
    void ShowNormalSprite();

    managed::Ref<VeltoEngine::Sprite> normalSprite;
    managed::Ref<VeltoEngine::Sprite> pressedSprite;

private:
    void ShowSprite(VeltoEngine::Sprite* sprite);
};

// A member of the same group with no behaviour of its own.
class SpriteSwapPlaceholder final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SpriteSwapPlaceholder, VeltoEngine::MonoBehaviour)

public:
    SpriteSwapPlaceholder() = default;
};
} // namespace Frames
