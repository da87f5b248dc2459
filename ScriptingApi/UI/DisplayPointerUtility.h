#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Vector.h"

// Pointer positions corrected for several displays and for a main display
// rendered at another size than its own, over GetScreenQueries().
namespace VeltoEngine::UI
{
class DisplayPointerUtility final : public managed::Object
{
    MANAGED_CLASS(DisplayPointerUtility, managed::Object)

public:
    // A drag does not cross displays: when the display under screenPosition
    // is not the one the press was on, false and position is left alone.
    // Otherwise position is the point relative to that display (the plain
    // screen position on display 0) and true.
    static bool GetRelativePointerPositionForDrag(int32_t pressDisplayIndex, Vector2 screenPosition, Vector2& position);
    // The pointer record's form: its press raycast's display and its screen
    // position.
    template <class PointerEventData> static bool GetRelativePointerPositionForDrag(PointerEventData* eventData, Vector2& position)
    {
        return GetRelativePointerPositionForDrag(eventData->pointerPressRaycast.displayIndex, eventData->position, position);
    }
    // The input's mouse position; outside the rendered area of a main display
    // rendered lower than its system height, raised by the difference.
    static Vector2 GetMousePositionOnMainDisplay();
};
} // namespace VeltoEngine::UI
