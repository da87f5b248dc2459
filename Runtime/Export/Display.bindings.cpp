/*
 * Answers display size requests through query functions that SetShellDisplayQueries registers in
 * one shared, file-wide set.
 */
#include "Runtime/Export/Display.bindings.h"

namespace
{
ShellDisplayQueries s_ShellDisplayQueries;

// The caller's width and height change only when the query succeeds, so callers must preset them.
// The query writes to locals first, which keeps a failed query's partial result out.
void AskShellDisplay(bool (*query)(void*, int32_t*, int32_t*), void* nativeDisplay, int32_t* width, int32_t* height)
{
    if (nativeDisplay == nullptr || query == nullptr)
        return;
    int32_t w = 0;
    int32_t h = 0;
    if (query(nativeDisplay, &w, &h))
    {
        *width = w;
        *height = h;
    }
}
} // namespace

void SetShellDisplayQueries(const ShellDisplayQueries* queries)
{
    // Copies the set, so the caller's struct may go afterwards; null restores the default one.
    s_ShellDisplayQueries = queries != nullptr ? *queries : ShellDisplayQueries();
}

const ShellDisplayQueries& GetShellDisplayQueries()
{
    return s_ShellDisplayQueries;
}

void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    AskShellDisplay(s_ShellDisplayQueries.systemSize, nativeDisplay, width, height);
}

void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    AskShellDisplay(s_ShellDisplayQueries.renderingSize, nativeDisplay, width, height);
}

int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    (void)x;
    (void)y;
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}
