#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Screens
{
class MainMenu;
}

namespace Manipulation
{
// One of the main menu's mode buttons: shrinks to 0.9 while pressed, grows to
// 1.1 when released (0.1 s each, eased by 3u^2 - 2u^3), and at the end of the
// release animation opens the mode its object's name stands for through the
// main camera's MainMenu. A locked mode's button (3 and above while the
// stored gate flag is not 1) snaps back to full size. Main thread only.
class ModeButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ModeButton, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kPressedScale = 0.9f;
    static constexpr float kReleasedScale = 1.1f;
    static constexpr float kDuration = 0.1f;

    ModeButton() = default;

    void Start();
    void PressBegan();
    void PressEnded();
    void Update();

    bool pressed = false;
    bool animating = false;
    bool releasePending = false;
    float fromScale = 0.0f;
    float toScale = 0.0f;
    float duration = 0.0f;
    float startTime = 0.0f;
    float progress = 0.0f;
    managed::Ref<Screens::MainMenu> mainMenu;

private:
    void BeginAnimation(float target);
    void OpenNamedMode();
};
} // namespace Manipulation
