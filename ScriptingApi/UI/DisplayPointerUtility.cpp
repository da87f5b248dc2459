/*
 * Corrects pointer positions through the shared screen queries: one path rejects a drag that has
 * left the display it was pressed on, the other adjusts the mouse position when the main display
 * renders at a height other than its system height. Nothing is kept between calls.
 */
#include "ScriptingApi/UI/DisplayPointerUtility.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
bool DisplayPointerUtility::GetRelativePointerPositionForDrag(int32_t pressDisplayIndex, Vector2 screenPosition, Vector2& position)
{
    const Vector3 relative = GetScreenQueries().RelativeMouseAt(Vector3(screenPosition.x, screenPosition.y, 0.0f));
    // The z of the answer carries the display index as a float, so it is cut to an integer before
    // the comparison.
    if (static_cast<int32_t>(relative.z) != pressDisplayIndex)
        return false;
    position = pressDisplayIndex != 0 ? Vector2(relative.x, relative.y) : screenPosition;
    return true;
}

Vector2 DisplayPointerUtility::GetMousePositionOnMainDisplay()
{
    Vector3 position = Input::get_mousePosition();
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
    int32_t systemWidth = 0;
    int32_t systemHeight = 0;
    ScreenQueries& screen = GetScreenQueries();
    screen.DisplayRenderingSize(0, renderingWidth, renderingHeight);
    screen.DisplaySystemSize(0, systemWidth, systemHeight);
    if (renderingHeight != systemHeight)
    {
        const bool outside = position.y < 0.0f || position.y > static_cast<float>(renderingHeight) || position.x < 0.0f ||
                             position.x > static_cast<float>(renderingWidth);
        // Only y moves, even when x alone was outside. With 720 rendered rows on a 1080-row
        // display, y = -100 becomes 260.
        if (outside)
            position.y += static_cast<float>(systemHeight - renderingHeight);
    }
    return Vector2(position.x, position.y);
}

void DisplayPointerUtility::Describe(managed::ClassBuilder<DisplayPointerUtility>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "DisplayPointerUtility", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&DisplayPointerUtility::GetMousePositionOnMainDisplay>("GetMousePositionOnMainDisplay", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(DisplayPointerUtility)
} // namespace VeltoEngine::UI
