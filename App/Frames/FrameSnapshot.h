#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Frames
{
// One captured pose of the figure: a frame of an animation, an entry of the
// pose library or a step of the pose undo history. A plain record; the frame
// editors capture, apply and store it. Its arrays belong to it: every copy
// copies elements into the target's own arrays, never resizing or replacing
// them, so a shorter source (an array emptied by a failed read) leaves the
// target's remaining elements as they were, and a longer one raises
// System.IndexOutOfRangeException once the target is full.
class FrameSnapshot final : public managed::Object
{
    MANAGED_CLASS(FrameSnapshot, managed::Object)

public:
    static constexpr int32_t kPartCapacity = 50;
    static constexpr int32_t kBoneCapacity = 100;

    // Frame count 1, zero positions, identity part rotations, bone and
    // reference rotations (0, 0, 0, 0), not edited.
    FrameSnapshot();
    // A copy of the source in arrays of its own (fields in the order of
    // CopyTo). A null source raises System.ArgumentNullException.
    explicit FrameSnapshot(FrameSnapshot* source);
    // The reference rotation given; every component of every array 0 (part
    // rotations too), frame count 1, not edited.
    explicit FrameSnapshot(VeltoEngine::Quaternion reference);

    // Copies frameCount, partPositions, partRotations, referenceRotation,
    // bonePositions, boneRotations and edited, in that order.
    void CopyTo(FrameSnapshot* target);
    // As CopyTo without the bone arrays, which the target keeps.
    void CopyPoseTo(FrameSnapshot* target);

    // Meaningful only in the first snapshot of a frame list handed from one
    // editor to the other; 1 everywhere else.
    int32_t frameCount = 1;
    managed::Ref<managed::Array<VeltoEngine::Vector3>> partPositions;
    managed::Ref<managed::Array<VeltoEngine::Quaternion>> partRotations;
    managed::Ref<managed::Array<VeltoEngine::Vector3>> bonePositions;
    managed::Ref<managed::Array<VeltoEngine::Quaternion>> boneRotations;
    VeltoEngine::Quaternion referenceRotation{0.0f, 0.0f, 0.0f, 0.0f};
    // A key frame: the user set this frame's pose.
    bool edited = false;

private:
    // The four arrays at their capacities, every component 0.
    void CreateArrays();
};
} // namespace Frames
