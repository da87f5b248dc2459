#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

// The base of the interactive controls: the interactable flag (its own and
// the canvas groups' above it), four visual states driven by pointer and
// selection events and shown on a target graphic (colour tint, sprite swap or
// animator triggers), and directional navigation over every enabled
// selectable. Main thread only.
namespace VeltoEngine::UI
{
class Image;
class Selectable;

// How a control reaches its neighbours.
struct Navigation
{
    MANAGED_STRUCT(Navigation)

    // Bits: Automatic is both axes.
    enum class Mode : int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Automatic = 3,
        Explicit = 4,
    };

    Mode get_mode() const { return m_Mode; }
    void set_mode(Mode value) { m_Mode = value; }
    managed::Ref<Selectable> get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = managed::Ref<Selectable>(value); }
    managed::Ref<Selectable> get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = managed::Ref<Selectable>(value); }
    managed::Ref<Selectable> get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = managed::Ref<Selectable>(value); }
    managed::Ref<Selectable> get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = managed::Ref<Selectable>(value); }

    // Automatic, no explicit targets.
    static Navigation get_defaultNavigation();
    // The modes, and each target under engine-object equality.
    bool Equals(const Navigation& other) const;

    // A value made without the default has no mode, as in managed code.
    Mode m_Mode = Mode::None;
    managed::Ref<Selectable> m_SelectOnUp;
    managed::Ref<Selectable> m_SelectOnDown;
    managed::Ref<Selectable> m_SelectOnLeft;
    managed::Ref<Selectable> m_SelectOnRight;
};

// The colours of the four states, their multiplier and the fade time.
struct ColorBlock
{
    MANAGED_STRUCT(ColorBlock)

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    // From colour bytes: white; 245; 200; 200 at half alpha; 1; 0.1 s.
    static ColorBlock get_defaultColorBlock();
    // The colours under the colours' tolerant equality, the two floats
    // exactly.
    bool Equals(const ColorBlock& other) const;
    static bool op_Equality(ColorBlock lhs, ColorBlock rhs) { return lhs.Equals(rhs); }
    static bool op_Inequality(ColorBlock lhs, ColorBlock rhs) { return !lhs.Equals(rhs); }

    // A block made without the default is all zero, as in managed code.
    Color m_NormalColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color m_HighlightedColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color m_PressedColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color m_DisabledColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_ColorMultiplier = 0.0f;
    float m_FadeDuration = 0.0f;
};

// The sprites of the three non-normal states.
struct SpriteState
{
    MANAGED_STRUCT(SpriteState)

    managed::Ref<Sprite> get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Sprite* value) { m_HighlightedSprite = managed::Ref<Sprite>(value); }
    managed::Ref<Sprite> get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Sprite* value) { m_PressedSprite = managed::Ref<Sprite>(value); }
    managed::Ref<Sprite> get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Sprite* value) { m_DisabledSprite = managed::Ref<Sprite>(value); }

    // Each sprite under engine-object equality.
    bool Equals(const SpriteState& other) const;

    managed::Ref<Sprite> m_HighlightedSprite;
    managed::Ref<Sprite> m_PressedSprite;
    managed::Ref<Sprite> m_DisabledSprite;
};

// The animator trigger names of the four states.
class AnimationTriggers final : public managed::Object
{
    MANAGED_CLASS(AnimationTriggers, managed::Object)

public:
    AnimationTriggers();

    managed::Ref<managed::String> get_normalTrigger() const { return m_NormalTrigger; }
    void set_normalTrigger(managed::String* value) { m_NormalTrigger = managed::Ref<managed::String>(value); }
    managed::Ref<managed::String> get_highlightedTrigger() const { return m_HighlightedTrigger; }
    void set_highlightedTrigger(managed::String* value) { m_HighlightedTrigger = managed::Ref<managed::String>(value); }
    managed::Ref<managed::String> get_pressedTrigger() const { return m_PressedTrigger; }
    void set_pressedTrigger(managed::String* value) { m_PressedTrigger = managed::Ref<managed::String>(value); }
    managed::Ref<managed::String> get_disabledTrigger() const { return m_DisabledTrigger; }
    void set_disabledTrigger(managed::String* value) { m_DisabledTrigger = managed::Ref<managed::String>(value); }

    managed::Ref<managed::String> m_NormalTrigger;
    managed::Ref<managed::String> m_HighlightedTrigger;
    managed::Ref<managed::String> m_PressedTrigger;
    managed::Ref<managed::String> m_DisabledTrigger;
};

// What the animation transition asks of the animator on a control's object
// (by default the managed Animator, SelectableAnimator.cpp).
class SelectableAnimator
{
public:
    virtual ~SelectableAnimator() = default;
    virtual bool IsActiveAndEnabled() = 0;
    virtual bool HasBoundPlayables() = 0;
    virtual void ResetTrigger(managed::String* name) = 0;
    virtual void SetTrigger(managed::String* name) = 0;
};
// The animator on the object, or null.
using SelectableAnimatorSource = SelectableAnimator* (*)(GameObject* gameObject);

class Selectable : public UIEvents::UIBehaviour,
                   public UIEvents::IMoveHandler,
                   public UIEvents::IPointerDownHandler,
                   public UIEvents::IPointerUpHandler,
                   public UIEvents::IPointerEnterHandler,
                   public UIEvents::IPointerExitHandler,
                   public UIEvents::ISelectHandler,
                   public UIEvents::IDeselectHandler
{
    MANAGED_CLASS(Selectable, UIEvents::UIBehaviour)

public:
    enum class Transition : int32_t
    {
        None = 0,
        ColorTint = 1,
        SpriteSwap = 2,
        Animation = 3,
    };
    enum class SelectionState : int32_t
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Disabled = 3,
    };
    using SelectableList = ListOf<Selectable>;
    using CanvasGroupList = ListOf<CanvasGroup>;

    Selectable();

    // Every enabled selectable, in enabling order.
    static managed::Ref<SelectableList> get_allSelectables();

    Navigation get_navigation() const { return m_Navigation; }
    void set_navigation(Navigation value);
    Transition get_transition() const { return m_Transition; }
    void set_transition(Transition value);
    ColorBlock get_colors() const { return m_Colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() const { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    managed::Ref<AnimationTriggers> get_animationTriggers() const { return m_AnimationTriggers; }
    void set_animationTriggers(AnimationTriggers* value);
    managed::Ref<Graphic> get_targetGraphic() const { return m_TargetGraphic; }
    void set_targetGraphic(Graphic* value);
    bool get_interactable() const { return m_Interactable; }
    // Turning it off drops the event system's selection of this object;
    // turning it on recomputes the state.
    void set_interactable(bool value);
    // The target graphic when it is an image.
    managed::Ref<Image> get_image();
    // Stored as is: no change test, no transition.
    void set_image(Image* value);
    SelectableAnimator* get_animator();
    SelectionState get_currentSelectionState() const { return m_CurrentSelectionState; }
    bool get_isPointerInside() const { return m_IsPointerInside; }
    void set_isPointerInside(bool value) { m_IsPointerInside = value; }
    bool get_isPointerDown() const { return m_IsPointerDown; }
    void set_isPointerDown(bool value) { m_IsPointerDown = value; }
    bool get_hasSelection() const { return m_HasSelection; }
    void set_hasSelection(bool value) { m_HasSelection = value; }

    // In slot order.
    virtual bool IsInteractable() { return m_GroupsAllowInteraction && m_Interactable; }
    virtual void InstantClearState();
    virtual void DoStateTransition(SelectionState state, bool instant);
    virtual managed::Ref<Selectable> FindSelectableOnLeft();
    virtual managed::Ref<Selectable> FindSelectableOnRight();
    virtual managed::Ref<Selectable> FindSelectableOnUp();
    virtual managed::Ref<Selectable> FindSelectableOnDown();
    void OnMove(UIEvents::AxisEventData* eventData) override;
    void OnPointerDown(UIEvents::PointerEventData* eventData) override;
    void OnPointerUp(UIEvents::PointerEventData* eventData) override;
    void OnPointerEnter(UIEvents::PointerEventData* eventData) override;
    void OnPointerExit(UIEvents::PointerEventData* eventData) override;
    void OnSelect(UIEvents::BaseEventData* eventData) override;
    void OnDeselect(UIEvents::BaseEventData* eventData) override;
    virtual void Select();

    // The best scored enabled, interactable, navigable selectable in the
    // world direction, seen from this control's edge.
    managed::Ref<Selectable> FindSelectable(Vector3 dir);
    bool IsPressed();
    // The older form; the record plays no part.
    bool IsPressed(UIEvents::BaseEventData* eventData);
    void UpdateSelectionState(UIEvents::BaseEventData* eventData);
    bool IsHighlighted(UIEvents::BaseEventData* eventData);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnTransformParentChanged() override;
    void OnCanvasGroupChanged() override;

    Navigation m_Navigation = Navigation::get_defaultNavigation();
    Transition m_Transition = Transition::ColorTint;
    ColorBlock m_Colors = ColorBlock::get_defaultColorBlock();
    SpriteState m_SpriteState{};
    managed::Ref<AnimationTriggers> m_AnimationTriggers;
    bool m_Interactable = true;
    managed::Ref<Graphic> m_TargetGraphic;
    bool m_GroupsAllowInteraction = true;
    SelectionState m_CurrentSelectionState = SelectionState::Normal;
    bool m_IsPointerInside = false;
    bool m_IsPointerDown = false;
    bool m_HasSelection = false;
    managed::Ref<CanvasGroupList> m_CanvasGroupCache;

protected:
    void OnSetProperty() { InternalEvaluateAndTransitionToSelectionState(false); }
    void EvaluateAndTransitionToSelectionState(UIEvents::BaseEventData* eventData);
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    void Navigate(UIEvents::AxisEventData* eventData, Selectable* sel);
    static Vector3 GetPointOnRectEdge(RectTransform* rect, Vector2 dir);

private:
    void StartColorTween(Color targetColor, bool instant);
    void DoSpriteSwap(Sprite* newSprite);
    void TriggerAnimation(managed::String* triggername);
};

// The animator source of the animation transition: by default the managed
// Animator on the object (SelectableAnimator.cpp); tests answer it
// themselves. A null source finds no animator.
struct SelectableAnimatorServices
{
    SelectableAnimatorSource animator = nullptr;
};
VELTO_SEAM_DEFAULT(SelectableAnimatorServices, GetSelectableAnimatorServices, "(tests)")

class SelectableStatics final : public managed::Object
{
    MANAGED_CLASS(SelectableStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<Selectable::SelectableList> s_List;
    // The managed Animator the animation transition was last answered
    // (SelectableAnimator.cpp), held as a static so that the runtime lets go
    // of it at shut-down.
    managed::Ref<Component> s_TransitionAnimator;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::Navigation::Mode)
MANAGED_ENUM(VeltoEngine::UI::Selectable::Transition)
MANAGED_ENUM(VeltoEngine::UI::Selectable::SelectionState)

namespace VeltoEngine::UI::selectable_detail
{
// The navigation of a control with a value along one axis (its class names
// `Axis`, `get_axis`, `get_reverseValue`, `get_value`, `get_stepSize` and
// `Set`): with automatic navigation the two directions of its own axis are
// its own, never a neighbour's.
template <class Control> bool KeepsMovesAlong(Control& control, typename Control::Axis axis)
{
    return control.get_navigation().get_mode() == Navigation::Mode::Automatic && control.get_axis() == axis;
}

// Stores the direction through the control's property; with the flag, flips
// the control's own layout to match (axes when the axis changed, then the new
// axis when the sense changed; positioning kept, children too).
template <class Control> void SetDirection(Control& control, typename Control::Direction direction, bool includeRectLayouts)
{
    const typename Control::Axis oldAxis = control.get_axis();
    const bool oldReverse = control.get_reverseValue();
    control.set_direction(direction);
    if (!includeRectLayouts)
        return;
    managed::Ref<RectTransform> rect = managed::As<RectTransform>(control.get_transform().Get());
    if (control.get_axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect.Get(), true, true);
    if (control.get_reverseValue() != oldReverse)
        RectTransformUtility::FlipLayoutOnAxis(rect.Get(), static_cast<int32_t>(control.get_axis()), true, true);
}

// A move along the control's axis with no neighbour that way steps the value
// (against the direction on a reversed control); any other move navigates.
template <class Control> void MoveAlongAxis(Control& control, UIEvents::AxisEventData* eventData)
{
    if (!control.IsActive() || !control.IsInteractable())
    {
        control.Selectable::OnMove(eventData);
        return;
    }
    using Axis = typename Control::Axis;
    const bool horizontal = control.get_axis() == Axis::Horizontal;
    // +1 where the value grows along the axis, -1 where it shrinks.
    float sense = 0.0f;
    bool free = false;
    switch (eventData->get_moveDir())
    {
    case UIEvents::MoveDirection::Left:
        free = horizontal && !control.FindSelectableOnLeft();
        sense = -1.0f;
        break;
    case UIEvents::MoveDirection::Right:
        free = horizontal && !control.FindSelectableOnRight();
        sense = 1.0f;
        break;
    case UIEvents::MoveDirection::Up:
        free = !horizontal && !control.FindSelectableOnUp();
        sense = 1.0f;
        break;
    case UIEvents::MoveDirection::Down:
        free = !horizontal && !control.FindSelectableOnDown();
        sense = -1.0f;
        break;
    default:
        return;
    }
    if (!free)
    {
        control.Selectable::OnMove(eventData);
        return;
    }
    if (control.get_reverseValue())
        sense = -sense;
    control.Set(sense > 0.0f ? control.get_value() + control.get_stepSize() : control.get_value() - control.get_stepSize(), true);
}
} // namespace VeltoEngine::UI::selectable_detail
