/*
 * Picks a clip by the direction of a target point, cross-fades to it and then solves two IK
 * components toward the same point. Start attempts the set-up and LateUpdate repeats it until
 * isSetUp is true. The check must pass before SelectRange, which uses the selector and the first
 * bone without testing them again. SelectRange measures from the first bone before this frame's
 * two solver updates run, and lastRange keeps it from restarting a clip while the range is
 * unchanged.
 */
#include "App/Posing/Tools/RangePoseDriver.h"

#include <string>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Vector3;

namespace
{
// The first bone's transform of a component's chain solver; null when the
// solver is no chain solver or has no first bone.
Ref<VeltoEngine::Transform> FirstChainBone(IkSolverComponent& component)
{
    // The cast gives null for another kind of solver, which CheckValid relies on to tell a wrong
    // solver from a missing bone.
    const Ref<BoneChainSolver> chain = managed::As<BoneChainSolver>(component.GetSolver().Get());
    if (!chain || !chain->bones || chain->bones->GetLength() == 0)
        return nullptr;
    const Ref<IkPoint>& first = (*chain->bones)[0];
    return first ? first->transform : nullptr;
}
} // namespace

void RangePoseDriver::Describe(managed::ClassBuilder<RangePoseDriver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "RangePoseDriver", kAppAssembly).Flags(kTypeSealed);
    d.Field("selector", &RangePoseDriver::selector, kFieldPublic);
    d.Field("firstIk", &RangePoseDriver::firstIk, kFieldPublic);
    d.Field("secondIk", &RangePoseDriver::secondIk, kFieldPublic);
    d.Field("mixingTransform", &RangePoseDriver::mixingTransform, kFieldPublic);
    d.Field("targetPosition", &RangePoseDriver::targetPosition, kFieldPublic);
    d.Field("currentRange", &RangePoseDriver::currentRange, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastRange", &RangePoseDriver::lastRange, kFieldPrivate | kFieldNotSerialized);
    d.Field("legacyAnimation", &RangePoseDriver::legacyAnimation, kFieldPrivate | kFieldNotSerialized);
    d.Field("isSetUp", &RangePoseDriver::isSetUp, kFieldPrivate | kFieldNotSerialized);
    d.Method<&RangePoseDriver::CheckValid>("CheckValid").Params({"log"});
    d.Method<&RangePoseDriver::SelectRange>("SelectRange");
    d.Method<&RangePoseDriver::SetUp>("SetUp", kMethodPrivate);
    d.Method<&RangePoseDriver::Start>("Start", kMethodPrivate);
    d.Method<&RangePoseDriver::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&RangePoseDriver::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&RangePoseDriver::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(RangePoseDriver)

bool RangePoseDriver::FailCheck(bool log, const char* message)
{
    // The flag belongs to IkLog, not to this driver, so once it is set no further message is sent
    // from here, whichever check fails. The result is false in either case, so that callers can
    // return it directly.
    if (log && !IkLog::get_warningShown())
        IkLog::Warn(managed::String::Create(message).Get(), this, true);
    return false;
}

bool RangePoseDriver::CheckValid(bool log)
{
    if (!IsPresent(selector.Get()))
        return FailCheck(log, KitTexts::kRangeDriverNoSelector);
    // The order matters: a component is tested for presence before its solver is asked for, and
    // the checks below rely on both. Only the first solver has to be a chain, because only its
    // first bone is measured from.
    if (!IsPresent(firstIk.Get()) || !IsPresent(secondIk.Get()) || !firstIk->GetSolver() || !secondIk->GetSolver())
        return FailCheck(log, KitTexts::kRangeDriverNoIk);
    if (!managed::As<BoneChainSolver>(firstIk->GetSolver().Get()))
        return FailCheck(log, KitTexts::kRangeDriverNotChain);
    if (!IsPresent(FirstChainBone(*firstIk).Get()))
        return FailCheck(log, KitTexts::kRangeDriverNoFirstBone);
    return true;
}

void RangePoseDriver::SetUp()
{
    if (!CheckValid(true))
        return;
    FigureAnimation& animation = GetFigureAnimation();
    legacyAnimation = animation.FindLegacyAnimation(this, true);
    // A missing animation warns but does not stop the set-up: the two solvers still reach for the
    // target, only without clips. A clip that cannot be limited is likewise reported and passed
    // over, and the remaining ranges are still handled.
    if (!IsPresent(legacyAnimation.Get()))
        FailCheck(true, KitTexts::kRangeDriverNoAnimation);
    else if (selector->ranges)
    {
        for (const Ref<PoseRange>& range : *selector->ranges)
        {
            if (animation.AddMixingTransform(legacyAnimation.Get(), range->clipName.Get(), mixingTransform.Get(), true))
                continue;
            // Leaves before the message is built when it would not be shown.
            if (IkLog::get_warningShown())
                continue;
            // A range without a clip name is reported with an empty one. The string copies the
            // characters before the temporary UTF-8 text is destroyed at the end of the statement.
            const std::string name = range->clipName ? managed::String::ToUTF8(range->clipName.Get()).c_str() : "";
            FailCheck(true, (KitTexts::kRangeDriverNoClipBefore + name + KitTexts::kRangeDriverNoClipAfter).c_str());
        }
    }
    // Reached only after the check has passed, so a driver that is not set up leaves both
    // components enabled. From here on, the updates in LateUpdate do the solving.
    firstIk->Disable();
    secondIk->Disable();
    isSetUp = true;
}

void RangePoseDriver::Start()
{
    SetUp();
}

void RangePoseDriver::SelectRange()
{
    // Turned into the driver's own space so that the ranges turn with the figure: a target
    // straight ahead of the driver lies along +z whichever way it faces in the world.
    const Vector3 fromFirstBone = targetPosition - FirstChainBone(*firstIk)->get_position();
    const Vector3 local = TransformOf(this)->InverseTransformDirection(fromFirstBone);
    currentRange = selector->FindRange(local);
    // Without ranges there is no clip to change to: the clip and the
    // current range stay as they are.
    if (!currentRange || currentRange.Get() == lastRange.Get())
        return;
    // Without an animation only the fade is skipped. The range still becomes the current one and
    // gets its hysteresis.
    if (IsPresent(legacyAnimation.Get()))
        GetFigureAnimation().CrossFade(legacyAnimation.Get(), currentRange->clipName.Get());
    // Done after the search, so the wider limits count from the next one. With a yaw limit of 75
    // and a hysteresis of 5, the range then holds up to 80 degrees, unless a range earlier in the
    // list contains the direction.
    selector->SetCurrent(currentRange.Get());
    lastRange = currentRange;
}

void RangePoseDriver::LateUpdate()
{
    if (!isSetUp)
        SetUp();
    // The set-up's parts may have been removed since: the check runs again
    // every frame (its warning shows once).
    if (!isSetUp || !CheckValid(true))
        return;
    SelectRange();
    const Ref<IkSolverBase> first = firstIk->GetSolver();
    const Ref<IkSolverBase> second = secondIk->GetSolver();
    // Both targets are overwritten at every frame, so the driver's own targetPosition is the one
    // to set; a value put on either solver is lost here.
    first->targetPosition = targetPosition;
    second->targetPosition = targetPosition;
    first->Update();
    second->Update();
}

void RangePoseDriver::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kRangePoseDriverManualUrl).Get());
}

void RangePoseDriver::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kRangePoseDriverReferenceUrl).Get());
}
} // namespace Posing
