#pragma once

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Vector.h"

// Ready-made controls built in code: each builder makes a tree of new game
// objects with rect transforms, sized, coloured and wired so that the control
// works as soon as it is parented under a canvas. The root comes back
// unparented; the children already carry the root's layer.
namespace VeltoEngine::UI
{
class Text;

class DefaultControls final : public managed::Object
{
    MANAGED_CLASS(DefaultControls, managed::Object)

public:
    // The sprites the builders put on their images; any of them may be null
    // (the image is then drawn without a sprite).
    struct Resources
    {
        MANAGED_STRUCT(Resources)

        managed::Ref<Sprite> standard;
        managed::Ref<Sprite> background;
        managed::Ref<Sprite> inputField;
        managed::Ref<Sprite> knob;
        managed::Ref<Sprite> checkmark;
        managed::Ref<Sprite> dropdown;
        managed::Ref<Sprite> mask;
    };

    static managed::Ref<GameObject> CreatePanel(Resources resources);
    static managed::Ref<GameObject> CreateButton(Resources resources);
    static managed::Ref<GameObject> CreateText(Resources resources);
    static managed::Ref<GameObject> CreateImage(Resources resources);
    static managed::Ref<GameObject> CreateRawImage(Resources resources);
    static managed::Ref<GameObject> CreateSlider(Resources resources);
    static managed::Ref<GameObject> CreateScrollbar(Resources resources);
    static managed::Ref<GameObject> CreateToggle(Resources resources);
    static managed::Ref<GameObject> CreateInputField(Resources resources);
    // The template under it is left inactive; the list is copied from it.
    static managed::Ref<GameObject> CreateDropdown(Resources resources);
    static managed::Ref<GameObject> CreateScrollView(Resources resources);

    // The shared steps (private to managed code; public here for the tests).
    static managed::Ref<GameObject> CreateUIElementRoot(managed::String* name, Vector2 size);
    static managed::Ref<GameObject> CreateUIObject(managed::String* name, GameObject* parent);
    // Nothing without a parent; otherwise parented without keeping its world
    // position and given the parent's layer on every object of its tree.
    static void SetParentAndAlign(GameObject* child, GameObject* parent);
    static void SetLayerRecursively(GameObject* go, int32_t layer);
    static void SetDefaultTextValues(Text* lbl);
};

class DefaultControlsStatics final : public managed::Object
{
    MANAGED_CLASS(DefaultControlsStatics, managed::Object)

public:
    void Initialize();

    Vector2 s_ThickElementSize{};
    Vector2 s_ThinElementSize{};
    Vector2 s_ImageElementSize{};
    Color s_DefaultSelectableColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color s_PanelColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color s_TextColor{0.0f, 0.0f, 0.0f, 0.0f};
};
} // namespace VeltoEngine::UI
