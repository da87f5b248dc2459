#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"

class ShaderPassContext;

// The base of components that draw themselves straight into a camera's
// screen space, without a canvas. The GUI layer that collects the enabled
// elements and calls Draw is not here yet: the manager hooks do nothing.
// The class cannot be made by itself. Main thread.
class GUIElement : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

public:
    static constexpr int32_t kPersistentTypeID = 133;

    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Draws the element into the camera's pixel rectangle.
    virtual void Draw(const Rectf& cameraRect, ShaderPassContext& passContext) = 0;
    // Where the element lies, in screen pixels.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
};

void RegisterClass_GUIElement(const char* moduleName);
