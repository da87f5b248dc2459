#pragma once

#include <cstdint>

#include "App/Screens/ConfigurableOrbitCamera.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Screens
{
// An immediate-mode panel in the top-left corner that edits a configurable
// orbit camera while the scene runs: six collapsible groups of sliders and
// toggles in a scroll view that grows with the open groups, each control
// read from and written straight into the camera's fields in the same pass
// (ranges kept ordered: a minimum never above its maximum). A button in the
// top-right corner loads the active scene again. Nothing is stored.
class CameraOptionsPanel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CameraOptionsPanel, VeltoEngine::MonoBehaviour)

public:
    CameraOptionsPanel() = default;

    // Every frame, so that the invert toggles take effect at once.
    void Update() { RefreshSigns(); }
    // The camera's four direction signs from its invert flags. A missing
    // camera raises the null-reference failure.
    void RefreshSigns();
    // The GUI pass (Algorithms of the panel). A missing camera stops it with
    // the null-reference failure at the first row that reads the camera,
    // after the reload button and the box.
    void OnGUI();

    managed::Ref<ConfigurableOrbitCamera> camera;
    int32_t panelHeight = 0;
    bool mainGroupOpen = false;
    bool inputGroupOpen = false;
    bool thirdGroupOpen = false;
    bool autoRotationGroupOpen = false;
    bool spinGroupOpen = false;
    bool collisionGroupOpen = false;
    int32_t labelWidth = 80;
    int32_t sliderWidth = 180;
    VeltoEngine::Vector2 scrollPosition{0.0f, 0.0f};

private:
    ConfigurableOrbitCamera& Camera();
    float SliderRow(const char* caption, float value, float left, float right);
    bool ToggleRow(const char* caption, bool value);
    void MainGroup();
    void InputGroup();
    void AutoRotationGroup();
    void SpinGroup();
    void CollisionGroup();
};
} // namespace Screens
