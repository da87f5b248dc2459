#include "App/Posing/Tools/EffectorAnchorModifier.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Posing
{
using VeltoEngine::Vector3;

void EffectorAnchor::Describe(managed::ClassBuilder<EffectorAnchor>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EffectorAnchor", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("effectorKind", &EffectorAnchor::effectorKind, kFieldPublic);
    d.Field("weight", &EffectorAnchor::weight, kFieldPublic);
    d.Field("localPosition", &EffectorAnchor::localPosition, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(EffectorAnchor)

void EffectorAnchorModifier::Describe(managed::ClassBuilder<EffectorAnchorModifier>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EffectorAnchorModifier", kAppAssembly).Flags(kTypeSealed);
    d.Field("anchors", &EffectorAnchorModifier::anchors, kFieldPublic);
    d.Method<&EffectorAnchorModifier::StartEntry>("StartEntry", kMethodFamily);
    d.Method<&EffectorAnchorModifier::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual);
    d.Method<&EffectorAnchorModifier::Start>("Start", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(EffectorAnchorModifier)

namespace
{
managed::Ref<FullBodyEffector> AnchoredEffector(FullBodySolver& solver, const EffectorAnchor* anchor)
{
    if (anchor == nullptr)
        managed::RaiseNullReferenceException();
    managed::Ref<FullBodyEffector> effector = solver.GetEffector(static_cast<EffectorKind>(anchor->effectorKind));
    if (!effector || !IsPresent(effector->bone.Get()))
        managed::RaiseNullReferenceException();
    return effector;
}
} // namespace

void EffectorAnchorModifier::StartEntry()
{
    WeightedBehaviourBase::StartEntry();
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver || !anchors)
        managed::RaiseNullReferenceException();
    FullBodySolver& solver = *fullBodyIk->solver;
    VeltoEngine::Transform& own = *TransformOf(this);
    for (int32_t i = 0; i < anchors->GetLength(); ++i)
    {
        EffectorAnchor* anchor = (*anchors)[i].Get();
        managed::Ref<FullBodyEffector> effector = AnchoredEffector(solver, anchor);
        anchor->localPosition = own.InverseTransformPoint(effector->bone->get_position());
        if (anchor->effectorKind == static_cast<int32_t>(EffectorKind::Body))
            effector->moveChildNodes = false;
    }
}

void EffectorAnchorModifier::ModifyOffset()
{
    if (!anchors)
        managed::RaiseNullReferenceException();
    FullBodySolver& solver = *fullBodyIk->solver;
    VeltoEngine::Transform& own = *TransformOf(this);
    for (int32_t i = 0; i < anchors->GetLength(); ++i)
    {
        EffectorAnchor* anchor = (*anchors)[i].Get();
        managed::Ref<FullBodyEffector> effector = AnchoredEffector(solver, anchor);
        const Vector3 target = own.TransformPoint(anchor->localPosition);
        const Vector3 reached = effector->bone->get_position() + effector->positionOffset;
        effector->positionOffset = effector->positionOffset + (target - reached) * (weight * anchor->weight);
    }
}
} // namespace Posing
