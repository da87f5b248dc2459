/*
 * Keeps one pose as four fixed-size arrays plus a few plain fields, and copies poses between such
 * records. Each constructor allocates the arrays first, because CopyTo and CopyPoseTo write
 * through the target's existing arrays and allocate nothing. Both copies name their fields by
 * hand, so a new field must be added to them as well as to the managed description.
 */
#include "App/Frames/FrameSnapshot.h"

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"

namespace Frames
{
using managed::Array;
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// Element by element, as many as the source holds; the target keeps its
// length and its elements past the source's.
template <class T> void CopySnapshotElements(const Ref<Array<T>>& source, const Ref<Array<T>>& target)
{
    // The length comes from the source alone. With 60 source elements and a target of 50, elements
    // 0 to 49 are already overwritten when index 50 raises.
    const int32_t count = source->GetLength();
    for (int32_t i = 0; i < count; ++i)
        (*target)[i] = source->Data()[i];
}
} // namespace

void FrameSnapshot::Describe(managed::ClassBuilder<FrameSnapshot>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "FrameSnapshot", kAppAssembly).Flags(kTypeSealed);
    d.Field("frameCount", &FrameSnapshot::frameCount, kFieldPublic);
    d.Field("partPositions", &FrameSnapshot::partPositions, kFieldPublic);
    d.Field("partRotations", &FrameSnapshot::partRotations, kFieldPublic);
    d.Field("bonePositions", &FrameSnapshot::bonePositions, kFieldPublic);
    d.Field("boneRotations", &FrameSnapshot::boneRotations, kFieldPublic);
    d.Field("referenceRotation", &FrameSnapshot::referenceRotation, kFieldPublic);
    d.Field("edited", &FrameSnapshot::edited, kFieldPublic);
    d.Method<&FrameSnapshot::CopyTo>("CopyTo").Params({"target"});
    d.Method<&FrameSnapshot::CopyPoseTo>("CopyPoseTo").Params({"target"});
}
MANAGED_CLASS_DEFINE(FrameSnapshot)

FrameSnapshot::FrameSnapshot()
{
    CreateArrays();
    // New arrays hold (0, 0, 0, 0), which is not a rotation, so the part rotations are set to
    // identity here.
    for (Quaternion& rotation : *partRotations)
        rotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

FrameSnapshot::FrameSnapshot(FrameSnapshot* source)
{
    if (source == nullptr)
        managed::RaiseArgumentNullException("source");
    // Must come before CopyTo, which indexes this object's arrays. Where the source's arrays are
    // shorter, the zeros from here remain, not identity rotations.
    CreateArrays();
    source->CopyTo(this);
}

FrameSnapshot::FrameSnapshot(Quaternion reference) : referenceRotation(reference)
{
    CreateArrays();
}

void FrameSnapshot::CreateArrays()
{
    partPositions = managed::NewArray<Vector3>(kPartCapacity);
    partRotations = managed::NewArray<Quaternion>(kPartCapacity);
    bonePositions = managed::NewArray<Vector3>(kBoneCapacity);
    boneRotations = managed::NewArray<Quaternion>(kBoneCapacity);
}

void FrameSnapshot::CopyTo(FrameSnapshot* target)
{
    if (target == nullptr)
        managed::RaiseArgumentNullException("target");
    // Nothing is rolled back: if the part positions raise, frameCount is already changed while the
    // rotations and the edited flag are still the old ones.
    target->frameCount = frameCount;
    CopySnapshotElements(partPositions, target->partPositions);
    CopySnapshotElements(partRotations, target->partRotations);
    target->referenceRotation = referenceRotation;
    CopySnapshotElements(bonePositions, target->bonePositions);
    CopySnapshotElements(boneRotations, target->boneRotations);
    target->edited = edited;
}

void FrameSnapshot::CopyPoseTo(FrameSnapshot* target)
{
    if (target == nullptr)
        managed::RaiseArgumentNullException("target");
    target->frameCount = frameCount;
    CopySnapshotElements(partPositions, target->partPositions);
    CopySnapshotElements(partRotations, target->partRotations);
    target->referenceRotation = referenceRotation;
    target->edited = edited;
}
} // namespace Frames
