#pragma once

#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/UI/Selectable.h"

// The push button: a left click, or a submit while selected, runs its click
// event; a submit also shows the pressed look for one fade of unscaled time.
namespace VeltoEngine::UI
{
class ButtonClickedEvent final : public Events::VeltoEvent<>
{
    MANAGED_CLASS(ButtonClickedEvent, Events::VeltoEvent<>)
};

class Button : public Selectable, public UIEvents::IPointerClickHandler, public UIEvents::ISubmitHandler
{
    MANAGED_CLASS(Button, Selectable)

public:
    Button();

    managed::Ref<ButtonClickedEvent> get_onClick() const { return m_OnClick; }
    void set_onClick(ButtonClickedEvent* value) { m_OnClick = managed::Ref<ButtonClickedEvent>(value); }

    void OnPointerClick(UIEvents::PointerEventData* eventData) override;
    void OnSubmit(UIEvents::BaseEventData* eventData) override;

    managed::Ref<ButtonClickedEvent> m_OnClick;

private:
    void Press();
    // Waits one frame at a time until a fade of unscaled time has passed,
    // then shows the state the button is in by then.
    managed::Ref<managed::IEnumerator> OnFinishSubmit();
};
} // namespace VeltoEngine::UI
