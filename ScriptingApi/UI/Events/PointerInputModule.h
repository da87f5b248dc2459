#pragma once

#include <cstdint>

#include "ScriptingApi/UI/Events/BaseInputModule.h"

// The pointer layer the concrete modules share: move and drag processing
// over the pointer records. Main thread only.
namespace VeltoEngine::UIEvents
{
class PointerInputModule : public BaseInputModule
{
    MANAGED_CLASS(PointerInputModule, BaseInputModule)

public:
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    // Without the threshold any move starts a drag; with it, a move of at
    // least the threshold from the press does.
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    // Enter and exit towards the current hit; a locked cursor hovers nothing.
    virtual void ProcessMove(PointerEventData* pointerEvent);
    // Begins the drag once the pointer moved far enough, then drags; a
    // pressed object that is not the drag target is released and loses its
    // click.
    virtual void ProcessDrag(PointerEventData* pointerEvent);
};
} // namespace VeltoEngine::UIEvents
