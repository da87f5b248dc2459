#pragma once

#include <cstdint>

#include "ScriptingApi/UI/Events/PointerInputModule.h"

// The touch-only module the standalone module replaced: touches, or the
// left mouse button as a touch where the device has none; no navigation.
// Kept so that scenes holding it still load and run. Main thread only.
namespace VeltoEngine::UIEvents
{
class TouchInputModule : public PointerInputModule
{
    MANAGED_CLASS(TouchInputModule, PointerInputModule)

public:
    bool get_allowActivationOnStandalone() const { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }
    bool get_forceModuleActive() const { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }

    // The mouse stands in for touches when the device has none.
    bool UseFakeInput();

    void UpdateModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void DeactivateModule() override;
    void Process() override;
    managed::Ref<managed::String> ToString() override;

    void FakeTouches();
    void ProcessTouchEvents();

    bool m_ForceModuleActive = false;
    Vector2 m_LastMousePosition{};
    Vector2 m_MousePosition{};
    managed::Ref<PointerEventData> m_InputPointerEvent;
};
} // namespace VeltoEngine::UIEvents
