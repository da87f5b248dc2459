/*
 * Implements an on/off control, the group that keeps its members mutually exclusive, and the walk
 * over a group's members that are on. Clicks, submits and animation all end in Set, which stores
 * the state, lets the group object or switch other members off, fades the graphic and then tells
 * listeners. A toggle holds a reference to its group, while the group lists only toggles that
 * registered while active, so membership follows OnEnable and OnDisable. NotifyToggleOn raises for
 * a toggle that is not in the list, so registration has to come first. The Describe functions
 * publish the types to the managed runtime.
 */
#include "ScriptingApi/UI/Toggle.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Asks the engine object's own conversion to bool instead of testing the pointer; group and
// graphic references go through it here before they are dereferenced.
bool ToggleIsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}
} // namespace

// The event is nested in Toggle on the managed side, although the C++ class stands directly in the
// namespace.
void ToggleEvent::Describe(managed::ClassBuilder<ToggleEvent>& d)
{
    d.Name(kUINamespace, "ToggleEvent", kUIAssembly).NestedIn<Toggle>().Serializable();
}
MANAGED_CLASS_DEFINE(ToggleEvent)

Toggle::Toggle() : onValueChanged(managed::New<ToggleEvent>()) {}

Ref<Transform> Toggle::get_transform()
{
    return managed::As<Transform>(Component::get_transform().Get());
}

void Toggle::set_group(ToggleGroup* value)
{
    SetToggleGroup(value, true);
    // Snaps the graphic, since joining a group must not show up as a fade.
    PlayEffect(true);
}

// Leaves the current group, optionally stores the new one, then joins it if this toggle is active.
// With setMemberValue false the stored reference survives: OnDisable passes null to leave the
// list, and OnEnable later passes m_Group to rejoin it.
void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    // Kept before m_Group can be overwritten, because the last test compares the new group with
    // the old one.
    Ref<ToggleGroup> oldGroup = m_Group;
    if (ToggleIsLive(m_Group.Get()))
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        m_Group = Ref<ToggleGroup>(newGroup);
    if (ToggleIsLive(newGroup) && IsActive())
        newGroup->RegisterToggle(this);
    // Follows the registration, which NotifyToggleOn requires. Rejoining the same group on enable
    // does not notify, so the other members keep their state.
    if (ToggleIsLive(newGroup) && !VeltoEngine::Object::op_Equality(newGroup, oldGroup.Get()) && m_IsOn && IsActive())
        newGroup->NotifyToggleOn(this);
}

// An unchanged value returns early, with no fade and no event. Otherwise the group has its say
// before the effect and the callback, so both work from the settled m_IsOn.
void Toggle::Set(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    // Stored before the group is asked: when B goes on and A is switched off in turn, AnyTogglesOn
    // already finds B on and lets A go off.
    m_IsOn = value;
    if (ToggleIsLive(m_Group.Get()) && IsActive())
    {
        // Switching off the last member that is on is refused unless the group allows it. With
        // only A on, Set(false) stores false, finds no toggle on and puts true back.
        if (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->get_allowSwitchOff()))
        {
            m_IsOn = true;
            m_Group->NotifyToggleOn(this);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (sendCallback)
    {
        UISystemProfilerApi::AddMarker(managed::String::Create("Toggle.onValueChanged").Get(), this);
        // Passes m_IsOn, not value: after a refused switch-off the listeners are still called,
        // with true.
        onValueChanged->Invoke(m_IsOn);
    }
}

void Toggle::PlayEffect(bool instant)
{
    if (!ToggleIsLive(graphic.Get()))
        return;
    // The target alpha is 1 for on and 0 for off; an instant change uses duration 0, a fade 0.1.
    graphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle()
{
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!get_isOn());
}

void Toggle::OnPointerClick(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != UIEvents::PointerEventData::InputButton::Left)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(UIEvents::BaseEventData*)
{
    InternalToggle();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group.Get(), false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    // Takes the toggle off the group's list but keeps m_Group for the next enable.
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start()
{
    PlayEffect(true);
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (ToggleIsLive(graphic.Get()))
    {
        // Animation writes m_IsOn directly, so the previous state is read back from the graphic's
        // alpha: about 0 means off, anything else on.
        const bool oldValue = !Mathf::Approximately(graphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (m_IsOn != oldValue)
        {
            // Puts the old state back first, or Set would see no change and return. With alpha 0
            // and m_IsOn animated to true, m_IsOn becomes false and Set(true) then runs the whole
            // change.
            m_IsOn = oldValue;
            Set(!oldValue);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

void Toggle::Describe(managed::ClassBuilder<Toggle>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Toggle", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Toggle")
        .Implements<UIEvents::IPointerClickHandler>()
        .Implements<UIEvents::ISubmitHandler>()
        .Implements<ICanvasElement>();
    d.Field("toggleTransition", &Toggle::toggleTransition, kFieldPublic);
    d.Field("graphic", &Toggle::graphic, kFieldPublic);
    d.Field("m_Group", &Toggle::m_Group, kFieldPrivate).SerializeField();
    d.Field("onValueChanged", &Toggle::onValueChanged, kFieldPublic);
    d.Field("m_IsOn", &Toggle::m_IsOn, kFieldPrivate).SerializeField().Attribute<HoverTextAttribute>("Is the toggle currently on or off?");
    d.Property<&Toggle::get_group, &Toggle::set_group>("group");
    d.Property<&Toggle::get_isOn, &Toggle::set_isOn>("isOn");
    d.Method<&Toggle::OnPointerClick>("OnPointerClick", kVirtual).Params({"eventData"});
    d.Method<&Toggle::OnSubmit>("OnSubmit", kVirtual).Params({"eventData"});
    d.Method<&Toggle::Rebuild>("Rebuild", kVirtual).Params({"executing"});
    d.Method<&Toggle::LayoutComplete>("LayoutComplete", kVirtual);
    d.Method<&Toggle::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    d.Property<&Toggle::get_transform>("transform");
    d.Method<&Toggle::IsDestroyed>("IsDestroyed");
    d.Method<&Toggle::SetToggleGroup>("SetToggleGroup", kMethodPrivate).Params({"newGroup", "setMemberValue"});
    // Set is overloaded, so the signature is spelled out to select the function.
    d.Method<void(bool), &Toggle::Set>("Set", kMethodPrivate).Params({"value"});
    d.Method<void(bool, bool), &Toggle::Set>("Set", kMethodPrivate).Params({"value", "sendCallback"});
    d.Method<&Toggle::PlayEffect>("PlayEffect", kMethodPrivate).Params({"instant"});
    d.Method<&Toggle::InternalToggle>("InternalToggle", kMethodPrivate);
    d.Method<&Toggle::OnEnable>("OnEnable", kHook);
    d.Method<&Toggle::OnDisable>("OnDisable", kHook);
    d.Method<&Toggle::Start>("Start", kHook);
    d.Method<&Toggle::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
}
MANAGED_CLASS_DEFINE(Toggle)

ToggleGroup::ToggleGroup() : m_Toggles(managed::New<ToggleList>()) {}

// Raises an ArgumentException for null as well as for a toggle that is not registered.
void ToggleGroup::ValidateToggleIsInGroup(Toggle* toggle)
{
    if (toggle != nullptr && m_Toggles->Contains(Ref<Toggle>(toggle)))
        return;
    const core::string text = "Toggle '" + UIEvents::event_data_detail::EventObjectText(toggle) + "' is not a member of toggle group '" +
                              UIEvents::event_data_detail::EventObjectText(this) + "'.";
    managed::Raise<managed::ArgumentException>(text.c_str());
}

// Switches off every member except the given one; the membership check runs before any state
// changes.
void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    ValidateToggleIsInGroup(toggle);
    // By index: a member's listener may change the list.
    for (int32_t i = 0; i < m_Toggles->GetCount(); ++i)
    {
        // The Ref keeps the member alive during set_isOn, even if a listener drops it from the
        // list.
        Ref<Toggle> member = m_Toggles->GetItem(i);
        if (member.Get() == toggle)
            continue;
        member->set_isOn(false);
    }
}

// Keeps each toggle once, so registering again changes nothing.
void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    if (!m_Toggles->Contains(Ref<Toggle>(toggle)))
        m_Toggles->Add(Ref<Toggle>(toggle));
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    m_Toggles->Remove(Ref<Toggle>(toggle));
}

// Sees registered toggles only; one that left the list on disable does not count, even if its own
// state is on.
bool ToggleGroup::AnyTogglesOn()
{
    for (int32_t i = 0; i < m_Toggles->GetCount(); ++i)
        if (m_Toggles->GetItem(i)->get_isOn())
            return true;
    return false;
}

Ref<ToggleGroup::ToggleSequence> ToggleGroup::ActiveToggles()
{
    return managed::New<ActiveToggleWalk>(m_Toggles.Get());
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool oldAllowSwitchOff = m_AllowSwitchOff;
    // Lifts the rule for the length of the loop; otherwise Set would turn the last member straight
    // back on.
    m_AllowSwitchOff = true;
    for (int32_t i = 0; i < m_Toggles->GetCount(); ++i)
        m_Toggles->GetItem(i)->set_isOn(false);
    m_AllowSwitchOff = oldAllowSwitchOff;
}

void ToggleGroup::Describe(managed::ClassBuilder<ToggleGroup>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "ToggleGroup", kUIAssembly).Attribute<AddComponentMenu>("UI/Toggle Group");
    d.Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff, kFieldPrivate).SerializeField();
    // Not marked for serialization, unlike m_AllowSwitchOff: toggles fill the list again as they
    // are enabled.
    d.Field("m_Toggles", &ToggleGroup::m_Toggles, kFieldPrivate | kFieldInitOnly);
    d.Property<&ToggleGroup::get_allowSwitchOff, &ToggleGroup::set_allowSwitchOff>("allowSwitchOff");
    d.Method<&ToggleGroup::ValidateToggleIsInGroup>("ValidateToggleIsInGroup", kMethodPrivate).Params({"toggle"});
    d.Method<&ToggleGroup::NotifyToggleOn>("NotifyToggleOn").Params({"toggle"});
    d.Method<&ToggleGroup::RegisterToggle>("RegisterToggle").Params({"toggle"});
    d.Method<&ToggleGroup::UnregisterToggle>("UnregisterToggle").Params({"toggle"});
    d.Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn");
    d.Method<&ToggleGroup::ActiveToggles>("ActiveToggles");
    d.Method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff");
}
MANAGED_CLASS_DEFINE(ToggleGroup)

Ref<managed::IEnumerator> ActiveToggleWalk::GetEnumerator()
{
    // Hands out a new walk, so enumerations do not share a cursor.
    return managed::New<ActiveToggleWalk>(m_Toggles.Get());
}

Ref<managed::Collections::Generic::IEnumerator<Ref<Toggle>>> ActiveToggleWalk::GetTypedEnumerator()
{
    return managed::New<ActiveToggleWalk>(m_Toggles.Get());
}

// Advances to the next toggle that is on, testing states as it goes. For off, on, off, on from
// cursor 0, the first call stops at index 1 with the cursor at 2, the second at index 3, and the
// third clears m_Current and returns false.
bool ActiveToggleWalk::MoveNext()
{
    while (m_Cursor < m_Toggles->GetCount())
    {
        Ref<Toggle> toggle = m_Toggles->GetItem(m_Cursor++);
        if (toggle->get_isOn())
        {
            m_Current = toggle;
            return true;
        }
    }
    m_Current = nullptr;
    return false;
}

void ActiveToggleWalk::Describe(managed::ClassBuilder<ActiveToggleWalk>& d)
{
    using namespace managed;
    using Sequence = Collections::Generic::IEnumerable<Ref<Toggle>>;
    using Walk = Collections::Generic::IEnumerator<Ref<Toggle>>;
    d.Name(kUINamespace, "ToggleGroup/ActiveToggleWalk", kUIAssembly)
        .Flags(kTypeSealed)
        .Implements<Sequence>()
        .Implements<Walk>();
    d.Field("m_Toggles", &ActiveToggleWalk::m_Toggles, kFieldPrivate);
    d.Field("m_Cursor", &ActiveToggleWalk::m_Cursor, kFieldPrivate);
    d.Field("m_Current", &ActiveToggleWalk::m_Current, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(ActiveToggleWalk)
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::ToggleTransition>::Describe(ClassBuilder<VeltoEngine::UI::ToggleTransition>& d)
{
    d.Name(VeltoEngine::kUINamespace, "ToggleTransition", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Toggle>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::ToggleTransition)
