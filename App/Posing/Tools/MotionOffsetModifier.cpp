/*
 * Turns the motion of one transform relative to another into offsets on a full-body solver's
 * effectors. ModifyOffset goes ahead only if the IK component restores its bones each frame, then
 * hands the solver, the weight and one time step to the bodies in array order. Apply measures a
 * velocity in the reference transform's axes, splits it against the root's up and adds the result
 * to the linked effectors. A body remembers its last relative position and smoothed velocity, so
 * each push depends on the call before it.
 */
#include "App/Posing/Tools/MotionOffsetModifier.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void EffectorLink::Describe(managed::ClassBuilder<EffectorLink>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EffectorLink", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("effector", &EffectorLink::effector, kFieldPublic);
    d.Field("weight", &EffectorLink::weight, kFieldPublic);
}
MANAGED_CLASS_DEFINE(EffectorLink)

void MotionOffsetBody::Describe(managed::ClassBuilder<MotionOffsetBody>& d)
{
    using namespace managed;
    // Registered as nested in MotionOffsetModifier, although the C++ class stands at namespace
    // level.
    d.Name(kPosingNamespace, "MotionOffsetBody", kAppAssembly).NestedIn<MotionOffsetModifier>().Flags(kTypeSealed).Serializable();
    d.Field("tracked", &MotionOffsetBody::tracked, kFieldPublic);
    d.Field("relativeTo", &MotionOffsetBody::relativeTo, kFieldPublic);
    d.Field("links", &MotionOffsetBody::links, kFieldPublic);
    d.Field("verticalWeight", &MotionOffsetBody::verticalWeight, kFieldPublic);
    d.Field("horizontalWeight", &MotionOffsetBody::horizontalWeight, kFieldPublic);
    d.Field("smoothing", &MotionOffsetBody::smoothing, kFieldPublic);
    // These three are run-time state and are not serialized, so a loaded body takes its first
    // sample afresh.
    d.Field("lastRelative", &MotionOffsetBody::lastRelative, kFieldPrivate | kFieldNotSerialized);
    d.Field("smoothedVelocity", &MotionOffsetBody::smoothedVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("firstUpdate", &MotionOffsetBody::firstUpdate, kFieldPrivate | kFieldNotSerialized);
    d.Method<&MotionOffsetBody::Apply>("Apply").Params({"solver", "w", "dt"});
}
MANAGED_CLASS_DEFINE(MotionOffsetBody)

MotionOffsetBody::MotionOffsetBody() : links(managed::NewArray<managed::Ref<EffectorLink>>(0)) {}

void MotionOffsetBody::Apply(FullBodySolver* solver, float w, float dt)
{
    // A body with either transform unset is skipped quietly, whereas a null solver is a failure.
    if (!IsPresent(tracked.Get()) || !IsPresent(relativeTo.Get()))
        return;
    if (solver == nullptr)
        managed::RaiseNullReferenceException();
    // Expressed in relativeTo's axes, so when both transforms move or turn together as one rigid
    // piece, rel stays the same and no push arises.
    const Vector3 rel = relativeTo->InverseTransformDirection(tracked->get_position() - relativeTo->get_position());
    // There is no earlier sample on the first call. Seeding it with rel gives a velocity of zero;
    // measured from the origin instead, a transform 1.5 units away would read as 75 units per
    // second at a dt of 0.02.
    if (firstUpdate)
    {
        lastRelative = rel;
        firstUpdate = false;
    }
    Vector3 velocity = (rel - lastRelative) / dt;
    // Zero smoothing uses the raw velocity. With smoothing 10 and dt 0.02, each call goes 0.2 of
    // the way from the stored velocity to the new one.
    if (smoothing > 0.0f)
    {
        velocity = Vector3::Lerp(smoothedVelocity, velocity, smoothing * dt);
        smoothedVelocity = velocity;
    }
    const Vector3 world = relativeTo->TransformDirection(velocity);

    managed::Ref<Transform> root = solver->get_RootOwner();
    if (!root)
        managed::RaiseNullReferenceException();
    const Vector3 up = root->get_up();
    // With up (0,1,0) and world (3,2,0), along is (0,2,0) and the rest is (3,0,0); a vertical
    // weight of 0.5 and a horizontal weight of 1 then give the offset (3,1,0).
    const Vector3 along = Vector3::Project(world, up);
    const Vector3 vertical = verticalWeight == 0.0f ? Vector3::get_zero() : along * verticalWeight;
    const Vector3 horizontal = horizontalWeight == 0.0f ? Vector3::get_zero() : (world - along) * horizontalWeight;
    const Vector3 offset = vertical + horizontal;

    // A missing array counts as empty, and the loop passes over null links and effectors the
    // solver does not return.
    const int32_t count = links ? links->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        EffectorLink* link = (*links)[i].Get();
        if (link == nullptr)
            continue;
        managed::Ref<FullBodyEffector> effector = solver->GetEffector(static_cast<EffectorKind>(link->effector));
        if (!effector)
            continue;
        // Added rather than assigned, so bodies and links that share an effector sum up. An offset
        // of (0,2,0) with w 0.5 and link weight 0.1 adds (0,0.1,0).
        effector->positionOffset = effector->positionOffset + offset * (w * link->weight);
    }
    lastRelative = rel;
}

void MotionOffsetModifier::Describe(managed::ClassBuilder<MotionOffsetModifier>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "MotionOffsetModifier", kAppAssembly).Flags(kTypeSealed);
    d.Field("bodies", &MotionOffsetModifier::bodies, kFieldPublic);
    d.Method<&MotionOffsetModifier::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual);
    d.Method<&MotionOffsetModifier::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&MotionOffsetModifier::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(MotionOffsetModifier)

MotionOffsetModifier::MotionOffsetModifier() : bodies(managed::NewArray<managed::Ref<MotionOffsetBody>>(0)) {}

void MotionOffsetModifier::ModifyOffset()
{
    FullBodyBipedIkComponent& component = *fullBodyIk;
    if (!component.restoreBonesEachFrame)
    {
        // Without the restore the pushed pose carries into the next frame's
        // measurement.
        if (!IkLog::get_warningShown())
            IkLog::Warn(managed::String::Create(KitTexts::kMotionOffsetNeedsFixTransforms).Get(), TransformOf(this).Get(), false);
        return;
    }
    if (!component.solver)
        managed::RaiseNullReferenceException();
    // Read once, so that all bodies of this pass work with the same step.
    const float dt = get_DeltaTime();
    const int32_t count = bodies ? bodies->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (MotionOffsetBody* body = (*bodies)[i].Get())
            body->Apply(component.solver.Get(), weight, dt);
}

void MotionOffsetModifier::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kMotionOffsetManualUrl).Get());
}

void MotionOffsetModifier::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kMotionOffsetReferenceUrl).Get());
}
} // namespace Posing
