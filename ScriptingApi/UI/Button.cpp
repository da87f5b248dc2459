/*
 * Funnels both input handlers into Press, which alone invokes the click event and does so only
 * while the button is active and interactable. OnSubmit then drives the look too, setting the
 * pressed state and starting OnFinishSubmit to end it.
 */
#include "ScriptingApi/UI/Button.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
void ButtonClickedEvent::Describe(managed::ClassBuilder<ButtonClickedEvent>& d)
{
    d.Name(kUINamespace, "ButtonClickedEvent", kUIAssembly).NestedIn<Button>().Serializable();
}
MANAGED_CLASS_DEFINE(ButtonClickedEvent)

Button::Button() : m_OnClick(managed::New<ButtonClickedEvent>()) {}

void Button::Press()
{
    if (!IsActive() || !IsInteractable())
        return;
    UISystemProfilerApi::AddMarker(managed::String::Create("Button.onClick").Get(), this);
    m_OnClick->Invoke();
}

void Button::OnPointerClick(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != UIEvents::PointerEventData::InputButton::Left)
        return;
    Press();
}

void Button::OnSubmit(UIEvents::BaseEventData*)
{
    Press();
    // Asked again after Press, because a click handler may have disabled the button; it then gets
    // neither the pressed look nor a coroutine.
    if (!IsActive() || !IsInteractable())
        return;
    DoStateTransition(SelectionState::Pressed, false);
    StartCoroutine(OnFinishSubmit().Get());
}

managed::Ref<managed::IEnumerator> Button::OnFinishSubmit()
{
    // Read once, so changing the colours during the wait doesn't alter its length.
    const float fadeTime = m_Colors.get_fadeDuration();
    float elapsedTime = 0.0f;
    // A fade of 0.1 at 0.04 per frame yields three times (0.04, 0.08, 0.12); a fade of 0 never
    // yields.
    while (elapsedTime < fadeTime)
    {
        elapsedTime += Time::get_unscaledDeltaTime();
        co_yield managed::Ref<managed::Object>();
    }
    DoStateTransition(get_currentSelectionState(), false);
}

void Button::Describe(managed::ClassBuilder<Button>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "Button", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Button")
        .Implements<UIEvents::IPointerClickHandler>()
        .Implements<UIEvents::ISubmitHandler>();
    // Data serialized under the name onClick also loads into this field, so the alias has to stay
    // for it.
    d.Field("m_OnClick", &Button::m_OnClick, kFieldPrivate).SerializeField().FormerlySerializedAs("onClick");
    d.Property<&Button::get_onClick, &Button::set_onClick>("onClick");
    d.Method<&Button::OnPointerClick>("OnPointerClick", kVirtual).Params({"eventData"});
    d.Method<&Button::OnSubmit>("OnSubmit", kVirtual).Params({"eventData"});
    d.Method<&Button::Press>("Press", kMethodPrivate);
    d.Method<&Button::OnFinishSubmit>("OnFinishSubmit", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(Button)
} // namespace VeltoEngine::UI
