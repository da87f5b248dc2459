/*
 * Holds the process-wide shell state, the replaceable surface steps and the frame observer in
 * function-local statics, built at first use. The notify and keyboard functions do nothing when
 * their callback is unset.
 */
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
    if (GetShellKeyboardServices().startReorientation != nullptr)
        GetShellKeyboardServices().startReorientation();
}

void ShellKeyboardFinishReorientation()
{
    if (GetShellKeyboardServices().finishReorientation != nullptr)
        GetShellKeyboardServices().finishReorientation();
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
    // The display manager goes first, while the state still holds the GL context and Metal device
    // that the next line releases.
    DisplayManager::Destroy();
    GetShellState() = ShellState();
    GetShellSurfaceSteps() = ShellSurfaceSteps();
    GetShellKeyboardServices() = ShellKeyboardServices();
    FrameObserver() = nullptr;
}
