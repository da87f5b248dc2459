/*
 * Places objects relative to other transforms: one follower keeps a stored offset from a line
 * segment, the other copies a target. SegmentFollower measures its placement in Calibrate, which
 * Start runs once, and Follow rebuilds the position from the stored numbers. TransformFollower
 * stores no measurement and reads its target anew on each Update.
 */
#include "App/Manipulation/Rig/SegmentFollower.h"

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void SegmentFollower::Describe(managed::ClassBuilder<SegmentFollower>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "SegmentFollower", kAppAssembly).Flags(kTypeSealed);
    d.Field("segmentStart", &SegmentFollower::segmentStart, kFieldPublic);
    d.Field("segmentEnd", &SegmentFollower::segmentEnd, kFieldPublic);
    d.Field("offsetDistance", &SegmentFollower::offsetDistance, kFieldPrivate);
    d.Field("offsetDirection", &SegmentFollower::offsetDirection, kFieldPrivate);
    d.Field("stepAlongSegment", &SegmentFollower::stepAlongSegment, kFieldPrivate);
    d.Method<&SegmentFollower::Calibrate>("Calibrate");
    d.Method<&SegmentFollower::Follow>("Follow");
    d.Method<&SegmentFollower::Start>("Start", kMethodPrivate);
    d.Method<&SegmentFollower::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SegmentFollower)

void SegmentFollower::Start()
{
    Calibrate();
}

// Empty on purpose of the class's contract: the object moves when Follow is called, not once per
// frame.
void SegmentFollower::Update() {}

void SegmentFollower::Calibrate()
{
    const Vector3 a = RequirePresent(segmentStart).get_position();
    const Vector3 b = RequirePresent(segmentEnd).get_position();
    Ref<Transform> own = Posing::TransformOf(this);
    const Vector3 o = own->get_position();
    const Vector3 u = Vector3::Normalize(b - a);
    float best = Vector3::Distance(b, a);
    float step = 0.1f;
    // With the segment from 0 to 1 on x and the object at (0.32, 0.5, 0), the distances at 0.1,
    // 0.2 and 0.3 fall to about 0.5, and the slightly larger one at 0.4 ends the search. The step
    // is not limited to the segment's length.
    for (;;)
    {
        const Vector3 sample = a + u * step;
        const float distance = Vector3::Distance(o, sample);
        // Written as "not smaller" so that a NaN distance ends the search.
        if (!(distance < best))
            break;
        best = distance;
        step += 0.1f;
    }
    stepAlongSegment = step;
    offsetDistance = best;
    offsetDirection = Vector3::Normalize(o - (a + u * step));
}

// Relies on an earlier Calibrate; with the three stored values still zero the object would land on
// the segment's start. The step is a world distance and not a fraction, so 0.4 stays 0.4 when the
// segment grows from 1 to 2.
void SegmentFollower::Follow()
{
    const Vector3 a = RequirePresent(segmentStart).get_position();
    const Vector3 b = RequirePresent(segmentEnd).get_position();
    const Vector3 u = Vector3::Normalize(b - a);
    const Vector3 placed = a + u * stepAlongSegment + offsetDirection * offsetDistance;
    Posing::TransformOf(this)->set_position(placed);
}

void TransformFollower::Describe(managed::ClassBuilder<TransformFollower>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "TransformFollower", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &TransformFollower::target, kFieldPublic);
    d.Method<&TransformFollower::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TransformFollower)

void TransformFollower::Update()
{
    Transform& followed = RequirePresent(target);
    // Both values are read before the first write, so moving this object cannot alter them even if
    // the target hangs below it.
    const Vector3 position = followed.get_position();
    const VeltoEngine::Quaternion rotation = followed.get_rotation();
    Ref<Transform> own = Posing::TransformOf(this);
    own->set_position(position);
    own->set_localRotation(rotation);
}
} // namespace Manipulation
