#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Manipulation
{
// Keeps its object where it lay relative to the segment between two
// transforms when a drag controller moves the segment. The placement is a
// step along the segment from its start and a world offset from there; the
// offset does not turn with the segment, only its start point slides.
class SegmentFollower final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SegmentFollower, VeltoEngine::MonoBehaviour)

public:
    // Takes the current placement as the one to keep. The step is searched
    // forward from the segment's start in steps of 0.1 and stops at the
    // first sample that is not nearer to the object than the one before
    // (the segment's length counts as the first distance).
    void Calibrate();
    // Puts the object back at its placement on the current segment; its
    // rotation is left alone.
    void Follow();

    managed::Ref<VeltoEngine::Transform> segmentStart;
    managed::Ref<VeltoEngine::Transform> segmentEnd;
    float offsetDistance = 0.0f;
    VeltoEngine::Vector3 offsetDirection{0.0f, 0.0f, 0.0f};
    float stepAlongSegment = 0.0f;

private:
    void Start();
    void Update();
};

// Copies a target's world position onto its own object every frame, and the
// target's world rotation as its own local rotation.
class TransformFollower final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TransformFollower, VeltoEngine::MonoBehaviour)

public:
    managed::Ref<VeltoEngine::Transform> target;

private:
    void Update();
};
} // namespace Manipulation
