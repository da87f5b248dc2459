#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Manipulation
{
// Turns a part so that the finger's motion matches the view: at each press
// it finds which of its own six axis directions points most nearly at the
// camera (the face) and how it is rolled against the camera's right axis
// (the quadrant), and a table turns the horizontal and vertical steps into
// turns about its forward, up and right axes as they were at the press,
// through its own position.
class PartDragController07 final : public PartDragController
{
    MANAGED_CLASS(PartDragController07, PartDragController)

public:
    static constexpr float kRingGain = 2.0f;
    static constexpr float kAxisGain = 1.74f;

    PartDragController07();

    void PressBegan();
    void PressMoved();
    // The release, for the pointer and for the guided sequences.
    void EndDrag();
    // The scripted press and move: dx and dy stand for the drag axes.
    void BeginDrag();
    void DragBy(float dx, float dy);
    void OnFrameChanged() override;
    void Undo() override;

    // Face and quadrant from the controller's pose against the camera, and
    // the axes the drag turns about.
    void ChooseViewMapping();
    // One turn step: b is minus the horizontal amount, a minus the vertical
    // one.
    void ApplyViewDrag(float a, float b);

    managed::Ref<RotationStack> undoRotations;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<VeltoEngine::GameObject> part;
    int32_t faceIndex = 0;
    VeltoEngine::Vector3 dragForward{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 dragUp{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 dragRight{0.0f, 0.0f, 0.0f};
    int32_t rollQuadrant = 0;

private:
    void Start();
    void Update();
    void OnDisable();
    void Press();
    void Drag(float h, float v);
    bool RecordIfPartTurned();
};
} // namespace Manipulation
