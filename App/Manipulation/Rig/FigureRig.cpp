/*
 * Feeds the positions of named joints into a curve and places a row of driven objects along it.
 * Start looks up the joints, the curve and the editor object once, and a capture works on those
 * cached references, so it depends on Start having succeeded. Each capture writes the control
 * points first and samples the curve afterwards, so the driven objects follow the joints' current
 * positions. The busy flag covers the whole pass, including the optional aiming step. Update
 * repeats the pass in editor-A scenes while playback is not busy.
 */
#include "App/Manipulation/Rig/FigureRig.h"

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/ManipulationServices.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Controllers/SceneChoice.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// A joint that cannot be found raises here, which ends Start before its first capture.
Ref<Transform> RigJoint(const char* name)
{
    Ref<GameObject> found = GameObject::Find(managed::String::Create(name).Get());
    if (!Posing::IsPresent(found.Get()))
        managed::RaiseNullReferenceException();
    return managed::Cast<Transform>(found->get_transform().Get());
}

// Element i of an array the scene filled; the managed index failure past its
// end.
template <class A> auto& RigElement(const Ref<A>& array, int32_t index)
{
    if (!array)
        managed::RaiseNullReferenceException();
    if (index < 0 || index >= array->GetLength())
        managed::RaiseIndexOutOfRangeException();
    return array->Data()[index];
}

// Adds axis by axis without wrapping, so 350 plus 20 gives 370.
Vector3 AddEuler(Vector3 a, Vector3 b)
{
    return a + b;
}
} // namespace

void FigureRig::Describe(managed::ClassBuilder<FigureRig>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FigureRig", kAppAssembly).Flags(kTypeSealed);
    d.Field("drivenObjects", &FigureRig::drivenObjects, kFieldPublic);
    d.Field("curveParameters", &FigureRig::curveParameters, kFieldPublic);
    // The joints, the curve, the busy flag and the editor object stay out of serialization because
    // Start sets them again.
    d.Field("jointB", &FigureRig::jointB, kFieldPrivate | kFieldNotSerialized);
    d.Field("jointC", &FigureRig::jointC, kFieldPrivate | kFieldNotSerialized);
    d.Field("jointD", &FigureRig::jointD, kFieldPrivate | kFieldNotSerialized);
    d.Field("jointE", &FigureRig::jointE, kFieldPrivate | kFieldNotSerialized);
    d.Field("jointA", &FigureRig::jointA, kFieldPrivate | kFieldNotSerialized);
    d.Field("jointLast", &FigureRig::jointLast, kFieldPrivate | kFieldNotSerialized);
    d.Field("curve", &FigureRig::curve, kFieldPrivate | kFieldNotSerialized);
    d.Field("busy", &FigureRig::busy, kFieldPrivate | kFieldNotSerialized);
    d.Field("editorObject", &FigureRig::editorObject, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FigureRig::CaptureJointPoints>("CaptureJointPoints");
    d.Method<&FigureRig::Start>("Start", kMethodPrivate);
    d.Method<&FigureRig::Update>("Update", kMethodPrivate);
    d.Method<&FigureRig::OrientAlongCurve>("OrientAlongCurve", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FigureRig)

void FigureRig::Start()
{
    editorObject = GameObject::FindWithTag(managed::String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
    const bool sixPoints = IsSecondEditorAScene();
    jointB = RigJoint(ContentNames::kRigJointBName);
    jointC = RigJoint(ContentNames::kRigJointCName);
    jointD = RigJoint(ContentNames::kRigJointDName);
    // RigJoint raises on a missing object, so the extra joint is looked up only where the curve
    // has six points. Elsewhere jointE stays unset, and CaptureJointPoints repeats the same scene
    // test before reading it.
    if (sixPoints)
        jointE = RigJoint(ContentNames::kRigJointEName);
    jointA = RigJoint(ContentNames::kRigJointAName);
    jointLast = RigJoint(ContentNames::kRigJointLastName);
    curve = get_gameObject()->GetComponent<Screens::ControlPointCurve>();
    // Has to come before the capture, which would return without placing anything if busy were
    // still set.
    busy = false;
    CaptureJointPoints();
}

void FigureRig::Update()
{
    if (!IsEditorAScene())
        return;
    // Only the per-frame refresh stands back during playback. A direct call to CaptureJointPoints,
    // such as the one from RigNavigation, is not held up by this test.
    if (GetFrameEditor(FrameEditorId::A).IsPlaybackBusy(editorObject.Get()))
        return;
    CaptureJointPoints();
}

void FigureRig::CaptureJointPoints()
{
    if (busy)
        return;
    busy = true;
    const bool sixPoints = IsSecondEditorAScene();
    Screens::ControlPointCurve& onCurve = RequirePresent(curve);
    // The curve's own point array, written in place.
    RigElement(onCurve.points, 0) = RequirePresent(jointA).get_position();
    RigElement(onCurve.points, 1) = RequirePresent(jointB).get_position();
    RigElement(onCurve.points, 2) = RequirePresent(jointC).get_position();
    RigElement(onCurve.points, 3) = RequirePresent(jointD).get_position();
    if (sixPoints)
    {
        // The last joint ends the curve in both layouts: it is point 5 behind jointE here and
        // point 4 in the shorter curve.
        RigElement(onCurve.points, 4) = RequirePresent(jointE).get_position();
        RigElement(onCurve.points, 5) = RequirePresent(jointLast).get_position();
    }
    else
    {
        RigElement(onCurve.points, 4) = RequirePresent(jointLast).get_position();
    }

    Ref<Transform> rig = Posing::TransformOf(this);
    const int32_t driven = sixPoints ? 6 : 5;
    // Parameter i belongs to driven object i, so both arrays need at least this many entries.
    for (int32_t i = 0; i < driven; ++i)
    {
        const float t = RigElement(curveParameters, i);
        const Vector3 placed = rig->InverseTransformPoint(onCurve.GetWorldPoint(t));
        RequirePresent(RigElement(drivenObjects, i)).set_position(placed);
    }

    // OrientAlongCurve clears busy on both of its exits, so the flag is cleared here only when
    // that pass is skipped.
    if (IsFirstEditorAScene())
        OrientAlongCurve();
    else
        busy = false;
}

// Each object is aimed at the next, and the change, old angles minus new, is added to that next
// object before it is aimed in turn. On one axis, if the first goes from 10 to 30, the difference
// is -20 and a second at 50 is set to 30. If aiming then turns the second to 45, the third gets
// -15.
void FigureRig::OrientAlongCurve()
{
    Transform& first = RequirePresent(RigElement(drivenObjects, 1));
    Transform& second = RequirePresent(RigElement(drivenObjects, 2));
    Transform& third = RequirePresent(RigElement(drivenObjects, 3));
    Transform& fourth = RequirePresent(RigElement(drivenObjects, 4));
    FrameEditorServices& editorA = GetFrameEditor(FrameEditorId::A);

    const Vector3 a1 = first.get_localEulerAngles();
    first.LookAtUp(second.get_position());
    const Vector3 d1 = a1 - first.get_localEulerAngles();
    const int32_t count = drivenObjects->GetLength();
    for (int32_t k = 0; k < count; ++k)
    {
        // Index 2 is the second object and takes the correction every time. Index 0 lies before
        // the chain and is left alone while an undo is in progress.
        if (k == 2 || (k == 0 && !editorA.IsUndoInProgress(editorObject.Get())))
        {
            Transform& turned = RequirePresent(drivenObjects->Data()[k]);
            turned.set_localEulerAngles(AddEuler(turned.get_localEulerAngles(), d1));
        }
    }

    // Read after the loop above, so the second object's angles already hold d1 and the first
    // correction carries on into d2.
    const Vector3 a2 = second.get_localEulerAngles();
    second.LookAtUp(third.get_position());
    const Vector3 d2 = a2 - second.get_localEulerAngles();
    third.set_localEulerAngles(AddEuler(third.get_localEulerAngles(), d2));

    // This link is measured in world angles, unlike the two before it, so d3 has to be added to
    // the fourth object's world angles as well.
    const Vector3 w3 = third.get_eulerAngles();
    third.LookAtUp(fourth.get_position());
    const Vector3 d3 = w3 - third.get_eulerAngles();
    // During an undo the third object is still aimed but the fourth keeps its rotation. Without
    // clearing busy on this exit, later captures would return at once.
    if (editorA.IsUndoInProgress(editorObject.Get()))
    {
        busy = false;
        return;
    }
    fourth.set_eulerAngles(AddEuler(fourth.get_eulerAngles(), d3));
    busy = false;
}
} // namespace Manipulation
