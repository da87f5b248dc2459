/*
 * Drives the interactive look and the directional navigation of a UI control. Pointer and
 * selection handlers record hover, press and selection flags; these are reduced to one selection
 * state, which is then shown as a colour tint, a sprite swap or an animation trigger. Being
 * non-interactable, either on its own or through a canvas group, overrides what is shown without
 * changing the recorded state. Enabled controls register in one shared static list, and a move
 * event searches that list for the best neighbour unless the neighbours are set explicitly. The
 * value types at the top carry the settings, and their equality tests let the setters skip changes
 * that change nothing. The Describe functions register the types, fields and methods with the
 * managed runtime.
 */
#include "ScriptingApi/UI/Selectable.h"

#include <limits>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Goes through the engine's own object equality instead of comparing raw pointers, so the
// comparisons of targets, sprites and game objects below all follow one rule.
bool SelectableSameObject(VeltoEngine::Object* a, VeltoEngine::Object* b)
{
    return VeltoEngine::Object::op_Equality(a, b);
}

// Maps 0..255 onto 0..1 by dividing each channel by 255, so 245 becomes about 0.961 and an alpha
// of 128 about 0.502. Nothing is clamped, so callers must keep the channels in range.
Color ColorFromBytes(int r, int g, int b, int a)
{
    return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 static_cast<float>(a) / 255.0f);
}
} // namespace

// Only the mode is set; the four explicit targets keep their initial values, which Automatic mode
// does not consult.
Navigation Navigation::get_defaultNavigation()
{
    Navigation navigation;
    navigation.m_Mode = Mode::Automatic;
    return navigation;
}

// The explicit targets count even when the mode ignores them, so replacing one under Automatic
// still makes the values differ and lets set_navigation store it.
bool Navigation::Equals(const Navigation& other) const
{
    return m_Mode == other.m_Mode && SelectableSameObject(m_SelectOnUp.Get(), other.m_SelectOnUp.Get()) &&
           SelectableSameObject(m_SelectOnDown.Get(), other.m_SelectOnDown.Get()) && SelectableSameObject(m_SelectOnLeft.Get(), other.m_SelectOnLeft.Get()) &&
           SelectableSameObject(m_SelectOnRight.Get(), other.m_SelectOnRight.Get());
}

// The field strings are the names the runtime knows these members by, and each
// FormerlySerializedAs adds an older name. Changing a field string without keeping the previous
// one as a former name would cut the link to data stored under it.
void Navigation::Describe(managed::ClassBuilder<Navigation>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Navigation", kUIAssembly).Serializable();
    d.Field("m_Mode", &Navigation::m_Mode, kFieldPrivate).SerializeField().FormerlySerializedAs("mode");
    d.Field("m_SelectOnUp", &Navigation::m_SelectOnUp, kFieldPrivate).SerializeField().FormerlySerializedAs("selectOnUp");
    d.Field("m_SelectOnDown", &Navigation::m_SelectOnDown, kFieldPrivate).SerializeField().FormerlySerializedAs("selectOnDown");
    d.Field("m_SelectOnLeft", &Navigation::m_SelectOnLeft, kFieldPrivate).SerializeField().FormerlySerializedAs("selectOnLeft");
    d.Field("m_SelectOnRight", &Navigation::m_SelectOnRight, kFieldPrivate).SerializeField().FormerlySerializedAs("selectOnRight");
    d.Property<&Navigation::get_mode, &Navigation::set_mode>("mode");
    d.Property<&Navigation::get_selectOnUp, &Navigation::set_selectOnUp>("selectOnUp");
    d.Property<&Navigation::get_selectOnDown, &Navigation::set_selectOnDown>("selectOnDown");
    d.Property<&Navigation::get_selectOnLeft, &Navigation::set_selectOnLeft>("selectOnLeft");
    d.Property<&Navigation::get_selectOnRight, &Navigation::set_selectOnRight>("selectOnRight");
    d.Property<&Navigation::get_defaultNavigation>("defaultNavigation", kMethodPublic | kMethodStatic);
    d.Method<&Navigation::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(Navigation)

ColorBlock ColorBlock::get_defaultColorBlock()
{
    ColorBlock block;
    // The defaults step down in brightness from normal (1.0) through highlighted (about 0.961) to
    // pressed (about 0.784). Disabled uses the pressed grey but at roughly half alpha, which is
    // what tells the two apart.
    block.m_NormalColor = ColorFromBytes(255, 255, 255, 255);
    block.m_HighlightedColor = ColorFromBytes(245, 245, 245, 255);
    block.m_PressedColor = ColorFromBytes(200, 200, 200, 255);
    block.m_DisabledColor = ColorFromBytes(200, 200, 200, 128);
    block.m_ColorMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

// The multiplier and the fade duration are compared exactly, with no tolerance, so the smallest
// change to either makes set_colors store the block and notify.
bool ColorBlock::Equals(const ColorBlock& other) const
{
    return Color::op_Equality(m_NormalColor, other.m_NormalColor) && Color::op_Equality(m_HighlightedColor, other.m_HighlightedColor) &&
           Color::op_Equality(m_PressedColor, other.m_PressedColor) && Color::op_Equality(m_DisabledColor, other.m_DisabledColor) &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

void ColorBlock::Describe(managed::ClassBuilder<ColorBlock>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "ColorBlock", kUIAssembly).Serializable();
    d.Field("m_NormalColor", &ColorBlock::m_NormalColor, kFieldPrivate).SerializeField().FormerlySerializedAs("normalColor");
    // Two former names lead to this one field, the second being a separate name for the selected
    // look. That fits the state logic below, where selection and hover both end in Highlighted.
    d.Field("m_HighlightedColor", &ColorBlock::m_HighlightedColor, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("highlightedColor")
        .FormerlySerializedAs("m_SelectedColor");
    d.Field("m_PressedColor", &ColorBlock::m_PressedColor, kFieldPrivate).SerializeField().FormerlySerializedAs("pressedColor");
    d.Field("m_DisabledColor", &ColorBlock::m_DisabledColor, kFieldPrivate).SerializeField().FormerlySerializedAs("disabledColor");
    d.Field("m_ColorMultiplier", &ColorBlock::m_ColorMultiplier, kFieldPrivate).SerializeField();
    d.Field("m_FadeDuration", &ColorBlock::m_FadeDuration, kFieldPrivate).SerializeField().FormerlySerializedAs("fadeDuration");
    d.Property<&ColorBlock::get_normalColor, &ColorBlock::set_normalColor>("normalColor");
    d.Property<&ColorBlock::get_highlightedColor, &ColorBlock::set_highlightedColor>("highlightedColor");
    d.Property<&ColorBlock::get_pressedColor, &ColorBlock::set_pressedColor>("pressedColor");
    d.Property<&ColorBlock::get_disabledColor, &ColorBlock::set_disabledColor>("disabledColor");
    d.Property<&ColorBlock::get_colorMultiplier, &ColorBlock::set_colorMultiplier>("colorMultiplier");
    d.Property<&ColorBlock::get_fadeDuration, &ColorBlock::set_fadeDuration>("fadeDuration");
    d.Property<&ColorBlock::get_defaultColorBlock>("defaultColorBlock", kMethodPublic | kMethodStatic);
    d.Method<&ColorBlock::Equals>("Equals").Params({"other"});
    // The operators are registered as static special-name methods because that is how .NET
    // represents == and != on a type; the parameter names belong to the registered signature.
    d.Method<&ColorBlock::op_Equality>("op_Equality", kMethodPublic | kMethodStatic | kMethodSpecialName).Params({"point1", "point2"});
    d.Method<&ColorBlock::op_Inequality>("op_Inequality", kMethodPublic | kMethodStatic | kMethodSpecialName).Params({"point1", "point2"});
}
MANAGED_CLASS_DEFINE(ColorBlock)

bool SpriteState::Equals(const SpriteState& other) const
{
    return SelectableSameObject(m_HighlightedSprite.Get(), other.m_HighlightedSprite.Get()) && SelectableSameObject(m_PressedSprite.Get(), other.m_PressedSprite.Get()) &&
           SelectableSameObject(m_DisabledSprite.Get(), other.m_DisabledSprite.Get());
}

// The normal look has no sprite here: DoStateTransition passes null for it, which removes the
// override and not some stored sprite.
void SpriteState::Describe(managed::ClassBuilder<SpriteState>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "SpriteState", kUIAssembly).Serializable();
    d.Field("m_HighlightedSprite", &SpriteState::m_HighlightedSprite, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("highlightedSprite")
        .FormerlySerializedAs("m_SelectedSprite");
    d.Field("m_PressedSprite", &SpriteState::m_PressedSprite, kFieldPrivate).SerializeField().FormerlySerializedAs("pressedSprite");
    d.Field("m_DisabledSprite", &SpriteState::m_DisabledSprite, kFieldPrivate).SerializeField().FormerlySerializedAs("disabledSprite");
    d.Property<&SpriteState::get_highlightedSprite, &SpriteState::set_highlightedSprite>("highlightedSprite");
    d.Property<&SpriteState::get_pressedSprite, &SpriteState::set_pressedSprite>("pressedSprite");
    d.Property<&SpriteState::get_disabledSprite, &SpriteState::set_disabledSprite>("disabledSprite");
    d.Method<&SpriteState::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(SpriteState)

AnimationTriggers::AnimationTriggers()
    : m_NormalTrigger(managed::String::Create("Normal")),
      m_HighlightedTrigger(managed::String::Create("Highlighted")),
      m_PressedTrigger(managed::String::Create("Pressed")),
      m_DisabledTrigger(managed::String::Create("Disabled"))
{
}

// These are trigger names, not triggers. TriggerAnimation hands them to the animator as they are,
// so a renamed trigger in the animator needs the same change here. The constructor's values are
// the defaults.
void AnimationTriggers::Describe(managed::ClassBuilder<AnimationTriggers>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "AnimationTriggers", kUIAssembly).Serializable();
    d.Field("m_NormalTrigger", &AnimationTriggers::m_NormalTrigger, kFieldPrivate).SerializeField().FormerlySerializedAs("normalTrigger");
    d.Field("m_HighlightedTrigger", &AnimationTriggers::m_HighlightedTrigger, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("highlightedTrigger")
        .FormerlySerializedAs("m_SelectedTrigger");
    d.Field("m_PressedTrigger", &AnimationTriggers::m_PressedTrigger, kFieldPrivate).SerializeField().FormerlySerializedAs("pressedTrigger");
    d.Field("m_DisabledTrigger", &AnimationTriggers::m_DisabledTrigger, kFieldPrivate).SerializeField().FormerlySerializedAs("disabledTrigger");
    d.Property<&AnimationTriggers::get_normalTrigger, &AnimationTriggers::set_normalTrigger>("normalTrigger");
    d.Property<&AnimationTriggers::get_highlightedTrigger, &AnimationTriggers::set_highlightedTrigger>("highlightedTrigger");
    d.Property<&AnimationTriggers::get_pressedTrigger, &AnimationTriggers::set_pressedTrigger>("pressedTrigger");
    d.Property<&AnimationTriggers::get_disabledTrigger, &AnimationTriggers::set_disabledTrigger>("disabledTrigger");
}
MANAGED_CLASS_DEFINE(AnimationTriggers)

void SelectableStatics::Describe(managed::ClassBuilder<SelectableStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Selectable/Statics", kUIAssembly);
    // The static state lives in its own class, apart from Selectable, and is reached through
    // GetStatics; Selectable's Describe registers s_List a second time, under its own name.
    d.Field("s_List", &SelectableStatics::s_List, kFieldPrivate | kFieldStatic);
    d.Field("s_TransitionAnimator", &SelectableStatics::s_TransitionAnimator, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(SelectableStatics)

void SelectableStatics::Initialize()
{
    // The list must exist before the first OnEnable, which adds to it without checking for null.
    s_List = managed::New<Selectable::SelectableList>();
}

Selectable::Selectable()
    : m_AnimationTriggers(managed::New<AnimationTriggers>()),
      m_CanvasGroupCache(managed::New<CanvasGroupList>())
{
}

// Hands out the live shared list, not a copy. Adding or removing through the returned reference
// changes what FindSelectable sees for every control.
Ref<Selectable::SelectableList> Selectable::get_allSelectables()
{
    return managed::GetStatics<SelectableStatics>()->s_List;
}

// Compares the whole struct first, so assigning an equal value neither stores nor notifies. The
// transition, colour and sprite setters below follow the same pattern.
void Selectable::set_navigation(Navigation value)
{
    if (m_Navigation.Equals(value))
        return;
    m_Navigation = value;
    OnSetProperty();
}

void Selectable::set_transition(Transition value)
{
    if (m_Transition == value)
        return;
    m_Transition = value;
    OnSetProperty();
}

void Selectable::set_colors(ColorBlock value)
{
    if (m_Colors.Equals(value))
        return;
    m_Colors = value;
    OnSetProperty();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (m_SpriteState.Equals(value))
        return;
    m_SpriteState = value;
    OnSetProperty();
}

// SetClass both stores the value and reports whether that was a change, so the notification
// follows only a real one. DoStateTransition and InstantClearState read through this object in
// every transition mode, so it has to be non-null; the constructor supplies the first one.
void Selectable::set_animationTriggers(AnimationTriggers* value)
{
    if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
        OnSetProperty();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    if (SetPropertyUtility::SetClass(m_TargetGraphic, value))
        OnSetProperty();
}

// Turning the control off gives up the selection if this object holds it; turning it on works out
// the state again. Both paths then notify, and setting the current value again does nothing.
void Selectable::set_interactable(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_Interactable, value))
        return;
    if (!m_Interactable)
    {
        Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current();
        // The selection is cleared only when it is this object's own. Without the comparison,
        // disabling one control would take the focus away from another.
        if (VeltoEngine::Object::op_Implicit(system.Get()) && SelectableSameObject(system->get_currentSelectedGameObject().Get(), get_gameObject().Get()))
            system->SetSelectedGameObject(nullptr);
    }
    else
    {
        // While the control was off, the handlers kept the flags current but
        // EvaluateAndTransitionToSelectionState returned early, so the stored state may be out of
        // date. For example, a pointer that entered in the meantime now yields Highlighted. There
        // is no event to pass, so hover alone is enough.
        UpdateSelectionState(nullptr);
    }
    OnSetProperty();
}

// Gives null when the target graphic is some other kind of Graphic; DoSpriteSwap relies on this to
// do nothing in that case.
Ref<Image> Selectable::get_image()
{
    return managed::As<Image>(m_TargetGraphic.Get());
}

void Selectable::set_image(Image* value)
{
    m_TargetGraphic = Ref<Graphic>(value);
}

// The animator comes through a replaceable service function. When none is installed the result is
// null, and TriggerAnimation treats that as having no animator. The pointer is raw and is fetched
// anew for each use, not stored.
SelectableAnimator* Selectable::get_animator()
{
    return GetSelectableAnimatorServices().animator != nullptr ? GetSelectableAnimatorServices().animator(get_gameObject().Get()) : nullptr;
}

void Selectable::Awake()
{
    // A graphic that is already assigned is kept; the lookup on the same object is only a
    // fallback.
    if (!m_TargetGraphic)
        m_TargetGraphic = GetComponent<Graphic>();
}

// Works out whether the canvas groups permit interaction by climbing from this object towards the
// root. The climb ends at the first object with a non-interactable group or with one that ignores
// its parents. With no group at all the answer is yes. The result is cached in
// m_GroupsAllowInteraction, so a notification goes out only when it flips.
void Selectable::OnCanvasGroupChanged()
{
    bool groupAllowInteraction = true;
    Ref<Transform> t = managed::As<Transform>(get_transform().Get());
    while (t)
    {
        // One list is reused for each level of the climb. The loop below counts on it holding just
        // the groups of the current object.
        t->get_gameObject()->GetComponents<CanvasGroup>(m_CanvasGroupCache.Get());
        bool shouldBreak = false;
        for (int32_t i = 0; i < m_CanvasGroupCache->GetCount(); ++i)
        {
            CanvasGroup* group = m_CanvasGroupCache->GetItem(i).Get();
            if (!group->get_interactable())
            {
                groupAllowInteraction = false;
                shouldBreak = true;
            }
            // This ends the climb, not the loop over the current object, so the remaining groups
            // on the same object are still checked. An object with one group that ignores parents
            // and another that is non-interactable therefore still blocks interaction.
            if (group->get_ignoreParentGroups())
                shouldBreak = true;
        }
        if (shouldBreak)
            break;
        t = t->get_parent();
    }
    if (groupAllowInteraction != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = groupAllowInteraction;
        OnSetProperty();
    }
}

void Selectable::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    // A new parent can bring a different chain of canvas groups, so the cached permission has to
    // be worked out again.
    OnCanvasGroupChanged();
}

// Animation can write the fields without going through the setters, so this gives the notification
// that they would have given.
void Selectable::OnDidApplyAnimationProperties()
{
    OnSetProperty();
}

// Registers the control and shows its state at once, with no fade. Each enable adds one entry that
// OnDisable removes, so the two must stay paired or the control would appear in the list twice.
void Selectable::OnEnable()
{
    UIBehaviour::OnEnable();
    get_allSelectables()->Add(Ref<Selectable>(this));
    // Only the selection flag is consulted here. OnSelect sets that flag even on an inactive
    // control, so a control selected beforehand comes up highlighted.
    m_CurrentSelectionState = m_HasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    InternalEvaluateAndTransitionToSelectionState(true);
}

// Leaves the list first, so navigation can no longer pick this control, then drops the flags and
// the visual, and calls the base last.
void Selectable::OnDisable()
{
    get_allSelectables()->Remove(Ref<Selectable>(this));
    InstantClearState();
    UIBehaviour::OnDisable();
}

// Needs both flags: holding the button but sliding off the control is not pressed, and sliding
// back on is pressed again.
bool Selectable::IsPressed()
{
    if (!IsActive())
        return false;
    return m_IsPointerInside && m_IsPointerDown;
}

bool Selectable::IsPressed(UIEvents::BaseEventData*)
{
    return IsPressed();
}

// Selection always counts as highlighted while the control is active and not pressed. Hover
// depends on the event: with pointer data, the object the press began on decides; with any other
// event, being inside is enough.
bool Selectable::IsHighlighted(UIEvents::BaseEventData* eventData)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = m_HasSelection;
    if (Ref<UIEvents::PointerEventData> pointerData = managed::As<UIEvents::PointerEventData>(eventData))
    {
        Ref<GameObject> press = pointerData->get_pointerPress();
        Ref<GameObject> own = get_gameObject();
        // Three pointer cases qualify: a press that began here and was dragged outside, hovering
        // with the button up while this object is still the recorded press, and hovering with no
        // press at all. Dragging from button A onto button B therefore keeps A highlighted and
        // leaves B normal, since the press belongs to A.
        selected |= (m_IsPointerDown && !m_IsPointerInside && SelectableSameObject(press.Get(), own.Get())) ||
                    (!m_IsPointerDown && m_IsPointerInside && SelectableSameObject(press.Get(), own.Get())) ||
                    (!m_IsPointerDown && m_IsPointerInside && !VeltoEngine::Object::op_Implicit(press.Get()));
    }
    else
    {
        selected |= m_IsPointerInside;
    }
    return selected;
}

// Reduces the flags to one stored state, with Pressed taking precedence over Highlighted. Disabled
// is never stored here; it is substituted only when the state is shown.
void Selectable::UpdateSelectionState(UIEvents::BaseEventData* eventData)
{
    if (IsPressed())
        m_CurrentSelectionState = SelectionState::Pressed;
    else if (IsHighlighted(eventData))
        m_CurrentSelectionState = SelectionState::Highlighted;
    else
        m_CurrentSelectionState = SelectionState::Normal;
}

// The usual path after a pointer or selection event. The handlers set their flag before calling
// this, so the early return skips the state and the visual but loses no input.
void Selectable::EvaluateAndTransitionToSelectionState(UIEvents::BaseEventData* eventData)
{
    if (!IsActive() || !IsInteractable())
        return;
    UpdateSelectionState(eventData);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void Selectable::InternalEvaluateAndTransitionToSelectionState(bool instant)
{
    SelectionState transitionState = m_CurrentSelectionState;
    // The override goes into a local copy, so m_CurrentSelectionState still holds the underlying
    // state when interaction comes back.
    if (IsActive() && !IsInteractable())
        transitionState = SelectionState::Disabled;
    DoStateTransition(transitionState, instant);
}

// First collects the colour, sprite and trigger for the state, then applies only the one that the
// transition mode calls for.
void Selectable::DoStateTransition(SelectionState state, bool instant)
{
    Color tintColor;
    Ref<Sprite> transitionSprite;
    Ref<managed::String> triggerName;
    switch (state)
    {
    // The sprite stays null here on purpose of the Normal case: under SpriteSwap this clears the
    // override.
    case SelectionState::Normal:
        tintColor = m_Colors.get_normalColor();
        triggerName = m_AnimationTriggers->get_normalTrigger();
        break;
    case SelectionState::Highlighted:
        tintColor = m_Colors.get_highlightedColor();
        transitionSprite = m_SpriteState.get_highlightedSprite();
        triggerName = m_AnimationTriggers->get_highlightedTrigger();
        break;
    case SelectionState::Pressed:
        tintColor = m_Colors.get_pressedColor();
        transitionSprite = m_SpriteState.get_pressedSprite();
        triggerName = m_AnimationTriggers->get_pressedTrigger();
        break;
    case SelectionState::Disabled:
        tintColor = m_Colors.get_disabledColor();
        transitionSprite = m_SpriteState.get_disabledSprite();
        triggerName = m_AnimationTriggers->get_disabledTrigger();
        break;
    default:
        tintColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
        triggerName = managed::String::Create("");
        break;
    }
    // An object that is inactive in the hierarchy gets no visual change; OnEnable shows the state
    // when it becomes active again.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    case Transition::ColorTint:
        // The multiplier scales the tint before the fade starts. At the default of 1 the colours
        // are used as configured.
        StartColorTween(Color::op_Multiply(tintColor, m_Colors.get_colorMultiplier()), instant);
        break;
    case Transition::SpriteSwap:
        DoSpriteSwap(transitionSprite.Get());
        break;
    case Transition::Animation:
        TriggerAnimation(triggerName.Get());
        break;
    default:
        break;
    }
}

// Forgets hover, press and selection and takes the visual back to neutral without a fade.
// m_CurrentSelectionState is left alone, because OnEnable assigns it afresh.
void Selectable::InstantClearState()
{
    Ref<managed::String> triggerName = m_AnimationTriggers->get_normalTrigger();
    m_IsPointerInside = false;
    m_IsPointerDown = false;
    m_HasSelection = false;
    switch (m_Transition)
    {
    case Transition::ColorTint:
        // The neutral tint is plain white, not the configured normal colour, so a disabled
        // component leaves no tint of its own on the graphic.
        StartColorTween(Color(1.0f, 1.0f, 1.0f, 1.0f), true);
        break;
    case Transition::SpriteSwap:
        DoSpriteSwap(nullptr);
        break;
    case Transition::Animation:
        TriggerAnimation(triggerName.Get());
        break;
    default:
        break;
    }
}

void Selectable::StartColorTween(Color targetColor, bool instant)
{
    if (!VeltoEngine::Object::op_Implicit(m_TargetGraphic.Get()))
        return;
    // An instant change is a fade of zero length; otherwise the block's duration applies, 0.1 by
    // default.
    m_TargetGraphic->CrossFadeColor(targetColor, instant ? 0.0f : m_Colors.get_fadeDuration(), true, true);
}

void Selectable::DoSpriteSwap(Sprite* newSprite)
{
    Ref<Image> image = get_image();
    if (!VeltoEngine::Object::op_Implicit(image.Get()))
        return;
    image->set_overrideSprite(newSprite);
}

// Does nothing without a usable animator or with an empty trigger name. In those cases triggers
// set earlier are not reset either.
void Selectable::TriggerAnimation(managed::String* triggername)
{
    if (m_Transition != Transition::Animation)
        return;
    SelectableAnimator* animator = get_animator();
    if (animator == nullptr || !animator->IsActiveAndEnabled() || !animator->HasBoundPlayables() || triggername == nullptr ||
        triggername->GetLength() == 0)
        return;
    // All four triggers are cleared before the new one is set, so one still pending from a quick
    // earlier change cannot fire later. For example, Highlighted followed at once by Pressed
    // leaves only Pressed. Clearing after SetTrigger would wipe the new trigger as well.
    animator->ResetTrigger(m_AnimationTriggers->get_normalTrigger().Get());
    animator->ResetTrigger(m_AnimationTriggers->get_pressedTrigger().Get());
    animator->ResetTrigger(m_AnimationTriggers->get_highlightedTrigger().Get());
    animator->ResetTrigger(m_AnimationTriggers->get_disabledTrigger().Get());
    animator->SetTrigger(triggername);
}

void Selectable::Select()
{
    Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current();
    // A request made while the event system is in the middle of changing the selection is dropped,
    // so selection changes do not nest.
    if (!VeltoEngine::Object::op_Implicit(system.Get()) || system->get_alreadySelecting())
        return;
    system->SetSelectedGameObject(get_gameObject().Get());
}

void Selectable::OnPointerDown(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != UIEvents::PointerEventData::InputButton::Left)
        return;
    Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current();
    // Mode None keeps a click from taking the selection, but the press below is still recorded and
    // shown.
    if (IsInteractable() && m_Navigation.get_mode() != Navigation::Mode::None && VeltoEngine::Object::op_Implicit(system.Get()))
        system->SetSelectedGameObject(get_gameObject().Get(), eventData);
    // Recorded even when the control is not interactable. If set_interactable(true) comes while
    // the button is still held inside, the state becomes Pressed.
    m_IsPointerDown = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerUp(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != UIEvents::PointerEventData::InputButton::Left)
        return;
    // Clearing the flag before evaluating is what lets a release inside the control go from
    // Pressed to Highlighted, and a release outside fall back to Normal unless the control is
    // selected.
    m_IsPointerDown = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerEnter(UIEvents::PointerEventData* eventData)
{
    m_IsPointerInside = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerExit(UIEvents::PointerEventData* eventData)
{
    m_IsPointerInside = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnSelect(UIEvents::BaseEventData* eventData)
{
    m_HasSelection = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnDeselect(UIEvents::BaseEventData* eventData)
{
    m_HasSelection = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

// Finds where a direction from the centre meets the rectangle's edge, in the rectangle's local
// space. A null rectangle gives the origin, and a zero direction gives the centre.
Vector3 Selectable::GetPointOnRectEdge(RectTransform* rect, Vector2 dir)
{
    if (rect == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    if (dir.x != 0.0f || dir.y != 0.0f)
    {
        // Dividing by the larger component makes it exactly 1 or -1, which puts the point on the
        // border. With a centred 100 by 40 rectangle, (0.6, 0.8) becomes (0.75, 1) and the result
        // is (37.5, 20).
        const float scale = Mathf::Max(Mathf::Abs(dir.x), Mathf::Abs(dir.y));
        dir = Vector2(dir.x / scale, dir.y / scale);
    }
    const Rect r = rect->get_rect();
    const Vector2 center = r.get_center();
    return Vector3(center.x + r.get_width() * dir.x * 0.5f, center.y + r.get_height() * dir.y * 0.5f, 0.0f);
}

// Searches the shared list for the best neighbour in a world-space direction, measuring from this
// control's edge to each candidate's centre. Returns an empty reference when nothing lies that
// way.
Ref<Selectable> Selectable::FindSelectable(Vector3 dir)
{
    dir = Vector3::Normalize(dir);
    Ref<Transform> own = managed::As<Transform>(get_transform().Get());
    // The edge point is computed in local space, so the world direction is first turned back by
    // the control's rotation. TransformPoint then returns the point to world space, where the
    // candidates are compared.
    const Vector3 localDir = Quaternion::op_MultiplyVector3(Quaternion::Inverse(own->get_rotation()), dir);
    Ref<RectTransform> ownRect = managed::As<RectTransform>(own.Get());
    const Vector3 pos = own->TransformPoint(GetPointOnRectEdge(ownRect.Get(), Vector2(localDir.x, localDir.y)));
    float maxScore = -std::numeric_limits<float>::infinity();
    Ref<Selectable> bestPick;
    Ref<SelectableList> list = get_allSelectables();
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        Ref<Selectable> sel = list->GetItem(i);
        if (sel.Get() == this || !VeltoEngine::Object::op_Implicit(sel.Get()))
            continue;
        // Mode None works both ways: such a control does not search and is not found by others
        // either.
        if (!sel->IsInteractable() || sel->get_navigation().get_mode() == Navigation::Mode::None)
            continue;
        Ref<Transform> selTransform = managed::As<Transform>(sel->get_transform().Get());
        Ref<RectTransform> selRect = managed::As<RectTransform>(selTransform.Get());
        Vector3 selCenter(0.0f, 0.0f, 0.0f);
        if (selRect)
        {
            const Vector2 c = selRect->get_rect().get_center();
            selCenter = Vector3(c.x, c.y, 0.0f);
        }
        const Vector3 myVector = Vector3::op_Subtraction(selTransform->TransformPoint(selCenter), pos);
        const float dot = Vector3::Dot(dir, myVector);
        // Drops candidates beside or behind the edge point. With the edge at x = 50 and a move to
        // the right, a centre at x = 40 gives -10 and is skipped, even if the rectangles overlap.
        // A zero vector also stops here, so the division below never has a zero divisor.
        if (dot <= 0.0f)
            continue;
        // With a unit direction this equals the cosine of the angle divided by the distance, so
        // near and well-aligned candidates win. Moving right, a centre at offset (100, 0) scores
        // 100 / 10000 = 0.01, and one at (50, 50) scores 50 / 5000 = 0.01 too. The strict
        // comparison then keeps whichever comes first in the list.
        const float score = dot / myVector.SquaredLength();
        if (score > maxScore)
        {
            maxScore = score;
            bestPick = sel;
        }
    }
    return bestPick;
}

namespace
{
// Shared by the four directional lookups. Explicit mode returns its target as it is, even when
// empty, and does not fall back to a search. Otherwise the mode is tested as a bit mask, and a
// direction whose bit is missing finds nothing.
Ref<Selectable> FindSelectableAlong(Selectable& self, Navigation::Mode bit, Ref<Selectable> explicitTarget, Vector3 localDir)
{
    const Navigation navigation = self.get_navigation();
    if (navigation.get_mode() == Navigation::Mode::Explicit)
        return explicitTarget;
    if ((static_cast<int32_t>(navigation.get_mode()) & static_cast<int32_t>(bit)) != 0)
    {
        Ref<Transform> t = managed::As<Transform>(self.get_transform().Get());
        // Left, right, up and down are meant relative to the control, so a rotated control
        // searches along its own axes. FindSelectable expects a world direction, hence the
        // rotation.
        return self.FindSelectable(Quaternion::op_MultiplyVector3(t->get_rotation(), localDir));
    }
    return Ref<Selectable>();
}
} // namespace

Ref<Selectable> Selectable::FindSelectableOnLeft()
{
    return FindSelectableAlong(*this, Navigation::Mode::Horizontal, m_Navigation.get_selectOnLeft(), Vector3(-1.0f, 0.0f, 0.0f));
}

Ref<Selectable> Selectable::FindSelectableOnRight()
{
    return FindSelectableAlong(*this, Navigation::Mode::Horizontal, m_Navigation.get_selectOnRight(), Vector3(1.0f, 0.0f, 0.0f));
}

Ref<Selectable> Selectable::FindSelectableOnUp()
{
    return FindSelectableAlong(*this, Navigation::Mode::Vertical, m_Navigation.get_selectOnUp(), Vector3(0.0f, 1.0f, 0.0f));
}

Ref<Selectable> Selectable::FindSelectableOnDown()
{
    return FindSelectableAlong(*this, Navigation::Mode::Vertical, m_Navigation.get_selectOnDown(), Vector3(0.0f, -1.0f, 0.0f));
}

// An empty or inactive target leaves the selection where it is. This matters for explicit targets,
// which did not come from the list of enabled controls.
void Selectable::Navigate(UIEvents::AxisEventData* eventData, Selectable* sel)
{
    if (VeltoEngine::Object::op_Implicit(sel) && sel->IsActive())
        eventData->set_selectedObject(sel->get_gameObject().Get());
}

// The four lookups are virtual, so a subclass such as Scrollbar can supply its own neighbours or
// take over the whole move.
void Selectable::OnMove(UIEvents::AxisEventData* eventData)
{
    switch (eventData->get_moveDir())
    {
    case UIEvents::MoveDirection::Left:
        Navigate(eventData, FindSelectableOnLeft().Get());
        break;
    case UIEvents::MoveDirection::Up:
        Navigate(eventData, FindSelectableOnUp().Get());
        break;
    case UIEvents::MoveDirection::Right:
        Navigate(eventData, FindSelectableOnRight().Get());
        break;
    case UIEvents::MoveDirection::Down:
        Navigate(eventData, FindSelectableOnDown().Get());
        break;
    default:
        break;
    }
}

// Registers the managed view of the class. The flags passed here set the access and virtual
// dispatch seen from managed code, and the parameter names are part of that signature, so changes
// to a method should be carried over to its entry.
void Selectable::Describe(managed::ClassBuilder<Selectable>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    constexpr uint32_t kProtectedVirtual = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Selectable", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Selectable")
        .Implements<UIEvents::IMoveHandler>()
        .Implements<UIEvents::IPointerDownHandler>()
        .Implements<UIEvents::IPointerUpHandler>()
        .Implements<UIEvents::IPointerEnterHandler>()
        .Implements<UIEvents::IPointerExitHandler>()
        .Implements<UIEvents::ISelectHandler>()
        .Implements<UIEvents::IDeselectHandler>();
    d.StaticField("s_List", &SelectableStatics::s_List, kFieldPrivate | kFieldInitOnly);
    d.Field("m_Navigation", &Selectable::m_Navigation, kFieldPrivate).SerializeField().FormerlySerializedAs("navigation");
    d.Field("m_Transition", &Selectable::m_Transition, kFieldPrivate).SerializeField().FormerlySerializedAs("transition");
    d.Field("m_Colors", &Selectable::m_Colors, kFieldPrivate).SerializeField().FormerlySerializedAs("colors");
    d.Field("m_SpriteState", &Selectable::m_SpriteState, kFieldPrivate).SerializeField().FormerlySerializedAs("spriteState");
    d.Field("m_AnimationTriggers", &Selectable::m_AnimationTriggers, kFieldPrivate).SerializeField().FormerlySerializedAs("animationTriggers");
    d.Field("m_Interactable", &Selectable::m_Interactable, kFieldPrivate)
        .SerializeField()
        .Attribute<HoverTextAttribute>("Can the Selectable be interacted with?");
    d.Field("m_TargetGraphic", &Selectable::m_TargetGraphic, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("highlightGraphic")
        .FormerlySerializedAs("m_HighlightGraphic");
    // From here to the canvas group cache the fields are runtime state. They lack the
    // SerializeField mark carried by the settings above, and OnEnable, the handlers and the canvas
    // group check fill them in.
    d.Field("m_GroupsAllowInteraction", &Selectable::m_GroupsAllowInteraction, kFieldPrivate);
    d.Field("m_CurrentSelectionState", &Selectable::m_CurrentSelectionState, kFieldPrivate);
    d.Field("<isPointerInside>k__BackingField", &Selectable::m_IsPointerInside, kFieldPrivate);
    d.Field("<isPointerDown>k__BackingField", &Selectable::m_IsPointerDown, kFieldPrivate);
    d.Field("<hasSelection>k__BackingField", &Selectable::m_HasSelection, kFieldPrivate);
    d.Field("m_CanvasGroupCache", &Selectable::m_CanvasGroupCache, kFieldPrivate | kFieldInitOnly);
    d.Property<&Selectable::get_allSelectables>("allSelectables", kMethodPublic | kMethodStatic);
    d.Property<&Selectable::get_navigation, &Selectable::set_navigation>("navigation");
    d.Property<&Selectable::get_transition, &Selectable::set_transition>("transition");
    d.Property<&Selectable::get_colors, &Selectable::set_colors>("colors");
    d.Property<&Selectable::get_spriteState, &Selectable::set_spriteState>("spriteState");
    d.Property<&Selectable::get_animationTriggers, &Selectable::set_animationTriggers>("animationTriggers");
    d.Property<&Selectable::get_targetGraphic, &Selectable::set_targetGraphic>("targetGraphic");
    d.Property<&Selectable::get_interactable, &Selectable::set_interactable>("interactable");
    d.Property<&Selectable::get_image, &Selectable::set_image>("image");
    d.Property<&Selectable::get_currentSelectionState>("currentSelectionState", kMethodFamily);
    d.Property<&Selectable::get_isPointerInside, &Selectable::set_isPointerInside>("isPointerInside", kMethodFamily);
    d.Property<&Selectable::get_isPointerDown, &Selectable::set_isPointerDown>("isPointerDown", kMethodFamily);
    d.Property<&Selectable::get_hasSelection, &Selectable::set_hasSelection>("hasSelection", kMethodFamily);
    d.Method<&Selectable::IsInteractable>("IsInteractable", kVirtual);
    d.Method<&Selectable::InstantClearState>("InstantClearState", kProtectedVirtual);
    d.Method<&Selectable::DoStateTransition>("DoStateTransition", kProtectedVirtual).Params({"state", "instant"});
    d.Method<&Selectable::FindSelectableOnLeft>("FindSelectableOnLeft", kVirtual);
    d.Method<&Selectable::FindSelectableOnRight>("FindSelectableOnRight", kVirtual);
    d.Method<&Selectable::FindSelectableOnUp>("FindSelectableOnUp", kVirtual);
    d.Method<&Selectable::FindSelectableOnDown>("FindSelectableOnDown", kVirtual);
    d.Method<&Selectable::OnMove>("OnMove", kVirtual).Params({"eventData"});
    d.Method<&Selectable::OnPointerDown>("OnPointerDown", kVirtual).Params({"eventData"});
    d.Method<&Selectable::OnPointerUp>("OnPointerUp", kVirtual).Params({"eventData"});
    d.Method<&Selectable::OnPointerEnter>("OnPointerEnter", kVirtual).Params({"eventData"});
    d.Method<&Selectable::OnPointerExit>("OnPointerExit", kVirtual).Params({"eventData"});
    d.Method<&Selectable::OnSelect>("OnSelect", kVirtual).Params({"eventData"});
    d.Method<&Selectable::OnDeselect>("OnDeselect", kVirtual).Params({"eventData"});
    d.Method<&Selectable::Select>("Select", kVirtual);
    d.Method<&Selectable::FindSelectable>("FindSelectable").Params({"dir"});
    // IsPressed has two overloads, so the signature is spelled out to choose one; the bare member
    // pointer would be ambiguous.
    d.Method<bool(), &Selectable::IsPressed>("IsPressed", kMethodFamily);
    d.Method<bool(UIEvents::BaseEventData*), &Selectable::IsPressed>("IsPressed", kMethodFamily).Params({"eventData"});
    d.Method<&Selectable::UpdateSelectionState>("UpdateSelectionState", kMethodFamily).Params({"eventData"});
    d.Method<&Selectable::IsHighlighted>("IsHighlighted", kMethodFamily).Params({"eventData"});
    d.Method<&Selectable::EvaluateAndTransitionToSelectionState>("EvaluateAndTransitionToSelectionState", kMethodPrivate).Params({"eventData"});
    d.Method<&Selectable::InternalEvaluateAndTransitionToSelectionState>("InternalEvaluateAndTransitionToSelectionState", kMethodPrivate)
        .Params({"instant"});
    d.Method<&Selectable::OnSetProperty>("OnSetProperty", kMethodPrivate);
    d.Method<&Selectable::Navigate>("Navigate", kMethodPrivate).Params({"eventData", "sel"});
    d.Method<&Selectable::GetPointOnRectEdge>("GetPointOnRectEdge", kMethodPrivate | kMethodStatic).Params({"rect", "dir"});
    d.Method<&Selectable::StartColorTween>("StartColorTween", kMethodPrivate).Params({"targetColor", "instant"});
    d.Method<&Selectable::DoSpriteSwap>("DoSpriteSwap", kMethodPrivate).Params({"newSprite"});
    d.Method<&Selectable::TriggerAnimation>("TriggerAnimation", kMethodPrivate).Params({"triggername"});
    d.Method<&Selectable::Awake>("Awake", kHook);
    d.Method<&Selectable::OnEnable>("OnEnable", kHook);
    d.Method<&Selectable::OnDisable>("OnDisable", kHook);
    d.Method<&Selectable::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    d.Method<&Selectable::OnTransformParentChanged>("OnTransformParentChanged", kHook);
    d.Method<&Selectable::OnCanvasGroupChanged>("OnCanvasGroupChanged", kHook);
}
MANAGED_CLASS_DEFINE(Selectable)
} // namespace VeltoEngine::UI

// Writes the Describe function and the definition for an enum nested in a UI class. It spells out
// full names and defines a member of managed::ClassOf, so it has to be used outside the namespace,
// as here. The enum's own name becomes the registered name through #Enum.
#define VELTO_DESCRIBE_NESTED_ENUM(Outer, Enum, Last)                                                                                      \
    void managed::ClassOf<VeltoEngine::UI::Outer::Enum>::Describe(ClassBuilder<VeltoEngine::UI::Outer::Enum>& d)                           \
    {                                                                                                                                     \
        d.Name(VeltoEngine::kUINamespace, #Enum, VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Outer>().Defines(0, Last);            \
    }                                                                                                                                     \
    MANAGED_ENUM_DEFINE(VeltoEngine::UI::Outer::Enum)

// The last argument is the highest value of the enum, passed on with 0 as the lower bound:
// Transition, for instance, is registered with 0 and 3. An added enumerator beyond that bound
// needs the number raised.
VELTO_DESCRIBE_NESTED_ENUM(Navigation, Mode, 4)
VELTO_DESCRIBE_NESTED_ENUM(Selectable, Transition, 3)
VELTO_DESCRIBE_NESTED_ENUM(Selectable, SelectionState, 3)
#undef VELTO_DESCRIBE_NESTED_ENUM
