#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Manipulation
{
using RotationArray = managed::Array<VeltoEngine::Quaternion>;

// Curls a small chain of joints at once: the vertical drag axis turns every
// transform of a group (a root and everything below it) about its own z
// axis by the same angle while the curl since the press stays inside its
// range. The group is highlighted, recorded and undone as one; only the
// first transform decides whether an edit happened. Talks to the second
// frame editor.
class PartDragController163 final : public PartDragController
{
    MANAGED_CLASS(PartDragController163, PartDragController)

public:
    static constexpr float kRingGain = 1.0f;
    static constexpr float kAxisGain = 1.32f;
    static constexpr char16_t kFeedbackCode = u'R';
    // The curl stays strictly between these, looking ahead by twice the
    // step.
    static constexpr float kCurlLow = -50.0f;
    static constexpr float kCurlHigh = 10.0f;
    // The slots a group is made for; a larger group gets as many as it has.
    static constexpr int32_t kGroupSlots = 3;

    PartDragController163();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    // The start rotations of each recorded edit, one set after the other;
    // every set has as many entries as startRotations.
    managed::Ref<RotationStack> undoRotationSets;
    managed::Ref<RotationArray> startRotations;
    managed::Ref<VeltoEngine::GameObject> groupRoot;
    float curlAccumulator = 0.0f;
    managed::Ref<Posing::TransformArray> groupTransforms;
    // The objects of the group that draw, in the group's order.
    managed::Ref<GameObjectArray> groupRenderers;

private:
    void Start();
    void Update();
    void OnDisable();
    bool ShowsSelection() const;
    void TakeStartRotations();
    // Records when the first transform left its start rotation.
    bool RecordIfCurled();
    // Every group renderer's first material: the highlight, or its own.
    void HighlightGroup();
    void RestoreGroupMaterials();
};
} // namespace Manipulation
