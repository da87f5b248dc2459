/*
 * Connects the input manager to the player loop: free functions registered at named loop points
 * look the manager up on each call and forward to one of its methods, so they keep no pointer that
 * could outlive it.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
void UpdateInputManagerSystem()
{
    // While the world is not playing, axes keep their last values, yet the key bits still follow
    // what the platform reports.
    if (InputManager* input = GetInputManager(); input != nullptr && GetCachedWorldPlayingFlag())
        input->UpdateAxes();
}

void CheckTexFieldInputSystem()
{
    if (InputManager* input = GetInputManager())
        input->StoreTextFieldInputForFrame();
}

void InputEndFrameSystem()
{
    if (InputManager* input = GetInputManager())
        input->ClearFrameInput();
}

void ResetInputAxisSystem()
{
    if (InputManager* input = GetInputManager())
        input->ResetInputAxisIfTextFieldStarted();
}
} // namespace

void RegisterInputModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(InputManager));
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdateInputManager", &UpdateInputManagerSystem);
    registration.JoinPlayerLoopSystem("PreUpdate/CheckTexFieldInput", &CheckTexFieldInputSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/InputEndFrame", &InputEndFrameSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/ResetInputAxis", &ResetInputAxisSystem);
}
