#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Selectable.h"

// The on/off control (a check box, or a radio button inside a toggle group)
// and the group that keeps its members exclusive. A click or a submit flips
// the toggle, fades its check mark and raises its event with the new state.
// The check mark fades through CrossFadeAlpha.
namespace VeltoEngine::UI
{
class ToggleGroup;

enum class ToggleTransition : int32_t
{
    None = 0,
    Fade = 1,
};

class ToggleEvent final : public Events::VeltoEvent<bool>
{
    MANAGED_CLASS(ToggleEvent, Events::VeltoEvent<bool>)
};

class Toggle : public Selectable, public UIEvents::IPointerClickHandler, public UIEvents::ISubmitHandler, public ICanvasElement
{
    MANAGED_CLASS(Toggle, Selectable)

public:
    Toggle();

    managed::Ref<ToggleGroup> get_group() const { return m_Group; }
    // Leaves the old group, joins this one (when active); a toggle that is
    // on turns the new group's other members off.
    void set_group(ToggleGroup* value);
    bool get_isOn() const { return m_IsOn; }
    void set_isOn(bool value) { Set(value, true); }

    void OnPointerClick(UIEvents::PointerEventData* eventData) override;
    void OnSubmit(UIEvents::BaseEventData* eventData) override;

    // The toggle never queues itself; these do nothing.
    void Rebuild(CanvasUpdate) override {}
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    managed::Ref<Transform> get_transform() override;
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDidApplyAnimationProperties() override;

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    managed::Ref<Graphic> graphic;
    managed::Ref<ToggleGroup> m_Group;
    managed::Ref<ToggleEvent> onValueChanged;
    bool m_IsOn = false;

private:
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
    void Set(bool value) { Set(value, true); }
    // Stores the value; a toggle in a group that is turned on, or that is
    // the last one on where the group forbids switch-off, stays on and turns
    // the others off.
    void Set(bool value, bool sendCallback);
    void PlayEffect(bool instant);
    void InternalToggle();
};

class ToggleGroup : public UIEvents::UIBehaviour
{
    MANAGED_CLASS(ToggleGroup, UIEvents::UIBehaviour)

public:
    using ToggleList = ListOf<Toggle>;
    using ToggleSequence = managed::Collections::Generic::IEnumerable<managed::Ref<Toggle>>;

    ToggleGroup();

    bool get_allowSwitchOff() const { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }

    // Turns every other member off, in member order. A toggle that is not a
    // member raises System.ArgumentException.
    void NotifyToggleOn(Toggle* toggle);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn();
    // The members that are on, read as the sequence is walked.
    managed::Ref<ToggleSequence> ActiveToggles();
    // Even where switch-off is not allowed; the setting stays as it was.
    void SetAllTogglesOff();

    bool m_AllowSwitchOff = false;
    managed::Ref<ToggleList> m_Toggles;

private:
    void ValidateToggleIsInGroup(Toggle* toggle);
};

// The walk behind ActiveToggles: each enumeration starts over the group's
// member list and stops at the members that are on when it reaches them.
class ActiveToggleWalk final : public managed::Object,
                               public managed::Collections::Generic::IEnumerable<managed::Ref<Toggle>>,
                               public managed::Collections::Generic::IEnumerator<managed::Ref<Toggle>>
{
    MANAGED_CLASS(ActiveToggleWalk, managed::Object)

public:
    ActiveToggleWalk() = default;
    explicit ActiveToggleWalk(ToggleGroup::ToggleList* toggles) : m_Toggles(toggles) {}

    managed::Ref<managed::IEnumerator> GetEnumerator() override;
    managed::Ref<managed::Collections::Generic::IEnumerator<managed::Ref<Toggle>>> GetTypedEnumerator() override;
    bool MoveNext() override;
    managed::Ref<Toggle> GetTypedCurrent() override { return m_Current; }
    managed::Ref<managed::Object> GetCurrent() override { return managed::Ref<managed::Object>(m_Current.Get()); }
    void Reset() override
    {
        m_Cursor = 0;
        m_Current = nullptr;
    }
    void Dispose() override {}

private:
    managed::Ref<ToggleGroup::ToggleList> m_Toggles;
    int32_t m_Cursor = 0;
    managed::Ref<Toggle> m_Current;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::ToggleTransition)
