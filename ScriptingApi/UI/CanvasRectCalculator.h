#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UIModule/Canvas.h"

// A rect transform's rectangle in a canvas's space, from its world corners;
// the corner arrays are made once per calculator and reused.
namespace VeltoEngine::UI
{
class CanvasRectCalculator final : public managed::Object
{
    MANAGED_CLASS(CanvasRectCalculator, managed::Object)

public:
    CanvasRectCalculator();

    // From the bottom-left to the top-right corner in the canvas
    // transform's local space; the zero rectangle without a canvas.
    Rect GetCanvasRect(RectTransform* t, Canvas* c);

private:
    managed::Ref<managed::Array<Vector3>> m_WorldCorners;
    managed::Ref<managed::Array<Vector3>> m_CanvasCorners;
};
} // namespace VeltoEngine::UI
