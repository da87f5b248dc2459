#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Screens
{
class MainMenu;

// Draws the main menu's mode buttons where the menu lays them out: each
// frame, the mode button of entry k (1 to 5, the object named
// ContentNames::kModeButtonNames[k]) is placed on the button plane so that
// the menu camera shows it over the menu's button rectangle k (screen points
// from the top left; as shares of the screen the menu read at its start, so
// that a screen turned since gets the same layout), its face (first child) scaled to that rectangle and its
// box collider sized to it, at the depth of the plane. The button object's
// own uniform scale (its press animation) is left alone. Sits beside the
// MainMenu and the Camera on the menu camera's object. Main thread only.
class MenuButtonLayout final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MenuButtonLayout, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kLaidOutButtons = 5;

    MenuButtonLayout() = default;

    void LateUpdate();
    // Lays out the buttons once from the menu's rectangles; false while the
    // menu has not laid them out yet (a zero screen size).
    bool Apply();

    // The distance of the buttons' plane (their faces' fronts) from the
    // camera along its view.
    float planeDistance = 5.0f;
    // The buttons' thickness along the view.
    float depth = 0.02f;
};
} // namespace Screens
