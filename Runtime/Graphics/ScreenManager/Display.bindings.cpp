/*
 * Answers the display size calls by handing the native handle to whichever shell query is in the
 * table at that moment, and writes the caller's values only on success.
 */
#include "Runtime/Graphics/ScreenManager/Display.bindings.h"

namespace
{
void AskShellDisplay(bool (*query)(void*, int32_t*, int32_t*), void* nativeDisplay, int32_t* width, int32_t* height)
{
    if (nativeDisplay == nullptr || query == nullptr)
        return;
    // The query fills locals, so one that writes a width and then answers false still leaves the
    // caller's pair untouched.
    int32_t w = 0;
    int32_t h = 0;
    if (query(nativeDisplay, &w, &h))
    {
        *width = w;
        *height = h;
    }
}
} // namespace

void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    AskShellDisplay(GetShellDisplayQueries().systemSize, nativeDisplay, width, height);
}

void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    AskShellDisplay(GetShellDisplayQueries().renderingSize, nativeDisplay, width, height);
}

int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    (void)x;
    (void)y;
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}
