#pragma once

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

// The legacy screen-space GUI: GUIElement, the base of the elements a camera
// draws over its view, and GUILayer, the camera component that answers
// which element lies under a screen position (through the engine's layer).
namespace VeltoEngine
{
class GUIElement : public Behaviour
{
    MANAGED_CLASS(GUIElement, Behaviour)
};

class GUILayer final : public Behaviour
{
    MANAGED_CLASS(GUILayer, Behaviour)

public:
    void Construct() {}
    // The element under the position, or null; z is not used.
    managed::Ref<GUIElement> HitTest(Vector3 screenPosition);
    managed::Ref<GUIElement> HitTest(float x, float y);

private:
    managed::Ref<GUIElement> HitTest_Injected(Vector2* screenPosition);
};
} // namespace VeltoEngine
