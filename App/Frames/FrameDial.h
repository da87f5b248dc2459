#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Vector.h"

// The rotary frame dial: one full turn of the sprite dial covers all frames
// of the second frame editor (found by the editor tag), each frame owning a
// sector of 360 / frameCount degrees. A separate knob sprite marks the
// dial's direction and grows and lights up while the dial is held; a touch
// that begins on the centre object does not turn the dial. Its press, drag
// and release are the engine's cursor messages for its collider; positions
// come from the first touch through the main camera. The dial's sprite goes
// through EditorSpriteRenderer, bounds through EditorSceneGeometry. A
// release puts the knob's own material back only when a touch lit it, so a
// first touch on the centre never leaves the knob without one. Main thread
// only.
namespace Frames
{
class FrameEditorB;

class FrameDial final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameDial, VeltoEngine::MonoBehaviour)

public:
    // The knob's scale while the dial is held, times its own.
    static constexpr float kHeldKnobScale = 1.99f;

    FrameDial() = default;

    void Start();
    // "OnCursorPress", "OnCursorDrag", "OnCursorRelease". A second finger
    // makes the press and the drag steps do nothing.
    void MouseDown();
    void MouseDrag();
    void MouseUp();

    managed::Ref<VeltoEngine::GameObject> knob;
    managed::Ref<VeltoEngine::GameObject> centerObject;
    VeltoEngine::Vector3 knobDirection{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 touchDirection{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 touchPoint{0.0f, 0.0f, 0.0f};
    float turnAngle = 0.0f;
    VeltoEngine::Vector3 turnAxis{0.0f, 0.0f, 0.0f};
    bool turning = true;
    managed::Ref<VeltoEngine::Material> knobHighlightMaterial;
    managed::Ref<VeltoEngine::GameObject> editorHost;
    int32_t frameCount = 0;
    int32_t frame = 0;
    int32_t previousFrame = 1;
    int32_t lastFrame = 1;
    float dialValue = 0.0f;
    float sectorAngle = 0.0f;
    managed::Ref<VeltoEngine::Material> savedMaterial;
    VeltoEngine::Vector3 knobScale{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Sprite> pressedSprite;
    managed::Ref<VeltoEngine::Sprite> normalSprite;
    VeltoEngine::Vector3 restPosition{0.0f, 0.0f, 0.0f};
    bool held = false;

private:
    FrameEditorB& Editor();
    // The knob's bounds centre minus the dial's, z 0.
    VeltoEngine::Vector3 KnobDirection();
    // The first touch through the main camera at depth 0.
    VeltoEngine::Vector3 TouchInWorld();
};
} // namespace Frames
