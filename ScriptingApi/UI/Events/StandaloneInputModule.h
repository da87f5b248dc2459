#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/UI/Events/PointerInputModule.h"

// The general input module: each frame the update-selected event to the
// selection, navigation (move with repeat, submit, cancel) from named axes
// and buttons, then pointer events for every touch or, without touches,
// for the three mouse buttons. Main thread only.
namespace VeltoEngine::UIEvents
{
namespace input_module_detail
{
// The press and release of one pointer record, shared by the modules: down
// (or the nearest click handler) becomes the press target, click counting
// on unscaled time, the potential drag; up, click or drop, end-drag, and the
// exit rule of a touch (nearest exit handler only) or a mouse (hover moves
// to what is under the pointer). `touch` picks the enter and exit rules;
// `lastEvent` receives the record of the press or release.
void ProcessPress(PointerInputModule& module, PointerEventData* data, bool pressed, bool released, bool touch,
                  managed::Ref<PointerEventData>& lastEvent);
// Every direct touch of the frame: its record, press and release, then move
// and drag while it lasts; a released finger's record goes. True when the
// frame has touches.
bool ProcessTouches(PointerInputModule& module, managed::Ref<PointerEventData>& lastEvent);
// Ends a drag still running on the record (focus lost) and clears it.
void EndDragAndClear(managed::Ref<PointerEventData>& lastEvent);
} // namespace input_module_detail

class StandaloneInputModule : public PointerInputModule
{
    MANAGED_CLASS(StandaloneInputModule, PointerInputModule)

public:
    // Where the operating-system family comes from: the engine's system
    // information unless a source is set (null restores it).
    using OperatingSystemFamilySource = int32_t (*)();

    StandaloneInputModule();

    // Always 0: one module handles mouse and keyboard together.
    int32_t get_inputMode() const { return 0; }
    bool get_allowActivationOnMobileDevice() const { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    bool get_forceModuleActive() const { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    float get_inputActionsPerSecond() const { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() const { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
    managed::Ref<managed::String> get_horizontalAxis() const { return m_HorizontalAxis; }
    void set_horizontalAxis(managed::String* value) { m_HorizontalAxis = managed::Ref<managed::String>(value); }
    managed::Ref<managed::String> get_verticalAxis() const { return m_VerticalAxis; }
    void set_verticalAxis(managed::String* value) { m_VerticalAxis = managed::Ref<managed::String>(value); }
    managed::Ref<managed::String> get_submitButton() const { return m_SubmitButton; }
    void set_submitButton(managed::String* value) { m_SubmitButton = managed::Ref<managed::String>(value); }
    managed::Ref<managed::String> get_cancelButton() const { return m_CancelButton; }
    void set_cancelButton(managed::String* value) { m_CancelButton = managed::Ref<managed::String>(value); }

    void UpdateModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void ActivateModule() override;
    void DeactivateModule() override;
    void Process() override;

protected:
    // The object under the mouse in the last mouse step.
    managed::Ref<GameObject> GetCurrentFocusedGameObject() const { return m_CurrentFocusedGameObject; }

public:
    // Without focus on a desktop family nothing is processed.
    bool ShouldIgnoreEventsOnNoFocus();
    bool SendUpdateEventToSelectedObject();
    // Moves once at the press, again after the repeat delay, then at the
    // repeat rate; a change of direction starts the series again.
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    // Every direct touch of the frame; true when there were touches.
    bool ProcessTouchEvents();
    void ProcessMouseEvent();
    Vector2 GetRawMoveVector();

    managed::Ref<managed::String> m_HorizontalAxis;
    managed::Ref<managed::String> m_VerticalAxis;
    managed::Ref<managed::String> m_SubmitButton;
    managed::Ref<managed::String> m_CancelButton;
    float m_InputActionsPerSecond = 10.0f;
    float m_RepeatDelay = 0.5f;
    bool m_ForceModuleActive = false;
    float m_PrevActionTime = 0.0f;
    Vector2 m_LastMoveVector{};
    int32_t m_ConsecutiveMoveCount = 0;
    Vector2 m_LastMousePosition{};
    Vector2 m_MousePosition{};
    managed::Ref<GameObject> m_CurrentFocusedGameObject;
    managed::Ref<PointerEventData> m_InputPointerEvent;
};

// The seam the sources above are installed through (null: the default stated
// there).
struct InputModulePlatformServices
{
    StandaloneInputModule::OperatingSystemFamilySource operatingSystemFamily = nullptr;
};
VELTO_SEAM(InputModulePlatformServices, GetInputModulePlatformServices, "(tests)")
} // namespace VeltoEngine::UIEvents
