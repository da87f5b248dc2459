/*
 * Answers the script side's screen properties from the manager current at each call, caching
 * nothing, so a changed size shows at once. The safe area is written even without a manager, so
 * its result pointer must be valid.
 */
#include "Runtime/Graphics/ScreenManager/Screen.bindings.h"

#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

int32_t Screen_get_width()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

void Screen_get_safeArea_Injected(Rectf* result)
{
    ScreenManager* screen = GetScreenManager();
    *result = screen != nullptr ? screen->GetSafeArea() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}
