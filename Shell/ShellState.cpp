#include "Shell/ShellState.h"

#include "Shell/DisplayManager.h"

namespace
{
ShellFrameObserver& FrameObserver()
{
    static ShellFrameObserver observer;
    return observer;
}
} // namespace

ShellState& GetShellState()
{
    static ShellState state;
    return state;
}

ShellSurfaceSteps& GetShellSurfaceSteps()
{
    static ShellSurfaceSteps steps;
    return steps;
}

void ShellKeyboardStartReorientation()
{
    if (GetShellKeyboardHooks().startReorientation != nullptr)
        GetShellKeyboardHooks().startReorientation();
}

void ShellKeyboardFinishReorientation()
{
    if (GetShellKeyboardHooks().finishReorientation != nullptr)
        GetShellKeyboardHooks().finishReorientation();
}

void SetShellFrameObserver(ShellFrameObserver observer)
{
    FrameObserver() = std::move(observer);
}

void NotifyShellFrameRan()
{
    if (ShellFrameObserver& observer = FrameObserver())
        observer();
}

void ResetShellState()
{
    DisplayManager::Destroy();
    GetShellState() = ShellState();
    GetShellSurfaceSteps() = ShellSurfaceSteps();
    GetShellKeyboardHooks() = ShellKeyboardHooks();
    FrameObserver() = nullptr;
}
