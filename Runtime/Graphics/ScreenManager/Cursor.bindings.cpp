/*
 * Forwards the script side's cursor calls to the screen manager current at the time of the call,
 * so a value set while none exists is dropped, not remembered.
 */
#include "Runtime/Graphics/ScreenManager/Cursor.bindings.h"

#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

void Cursor_set_visible(bool visible)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->ApplyCursorVisibility(visible);
}

int32_t Cursor_get_lockState()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetRequestedCursorLock() : 0;
}

void Cursor_set_lockState(int32_t mode)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetRequestedCursorLock(mode);
}
