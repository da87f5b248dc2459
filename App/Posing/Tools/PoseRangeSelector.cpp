/*
 * Tests directions against yaw and pitch limits and picks the first matching entry of an ordered
 * list. FindRange changes nothing; the caller passes its choice to SetCurrent, which stores the
 * extra angle that Contains adds to both limits in later searches. The previous choice thereby
 * influences the next one.
 */
#include "App/Posing/Tools/PoseRangeSelector.h"

#include <cmath>

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Vector3;

void PoseRange::Describe(managed::ClassBuilder<PoseRange>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PoseRange", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("clipName", &PoseRange::clipName, kFieldPublic);
    d.Field("direction", &PoseRange::direction, kFieldPublic);
    d.Field("yawRange", &PoseRange::yawRange, kFieldPublic);
    d.Field("pitchRange", &PoseRange::pitchRange, kFieldPublic);
    d.Field("extraAngle", &PoseRange::extraAngle, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PoseRange::Contains>("Contains").Params({"direction"});
    d.Method<&PoseRange::SetExtraAngle>("SetExtraAngle").Params({"angle"});
}
MANAGED_CLASS_DEFINE(PoseRange)

bool PoseRange::Contains(Vector3 d)
{
    const Vector3 zero = Vector3::get_zero();
    // The limits are tested before the extra angle is added, so a range with a limit of 0 stays
    // empty even while it is the current one.
    if (direction == zero || yawRange <= 0.0f || pitchRange <= 0.0f)
        return false;
    // Yaw is compared with the height removed from both directions. With a limit of 75 and an
    // extra angle of 5, a direction 78 degrees off is accepted by the current range and refused by
    // the others.
    if (yawRange < 180.0f)
    {
        Vector3 heading(direction.x, 0.0f, direction.z);
        if (heading == zero)
            heading = Vector3::get_forward();
        if (Vector3::Angle(Vector3(d.x, 0.0f, d.z), heading) > yawRange + extraAngle)
            return false;
    }
    if (pitchRange >= 180.0f)
        return true;
    const Vector3 up = Vector3::get_up();
    // Elevation is compared as the angle from straight up, so yaw has no part in it. For a level
    // central direction (90) and a direction 40 degrees above level (50), the difference is 40,
    // inside a limit of 45.
    return std::fabs(Vector3::Angle(up, d) - Vector3::Angle(up, direction)) < pitchRange + extraAngle;
}

void PoseRangeSelector::Describe(managed::ClassBuilder<PoseRangeSelector>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PoseRangeSelector", kAppAssembly).Flags(kTypeSealed);
    d.Field("hysteresis", &PoseRangeSelector::hysteresis, kFieldPublic);
    d.Field("ranges", &PoseRangeSelector::ranges, kFieldPublic);
    d.Method<&PoseRangeSelector::FindRange>("FindRange").Params({"direction"});
    d.Method<&PoseRangeSelector::SetCurrent>("SetCurrent").Params({"range"});
    d.Method<&PoseRangeSelector::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&PoseRangeSelector::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(PoseRangeSelector)

PoseRangeSelector::PoseRangeSelector() : ranges(managed::NewArray<Ref<PoseRange>>(0)) {}

Ref<PoseRange> PoseRangeSelector::FindRange(Vector3 direction)
{
    const int32_t count = ranges ? ranges->GetLength() : 0;
    if (count == 0)
        return nullptr;
    // Stops one short of the end, so a single range is returned without being tested.
    for (int32_t i = 0; i + 1 < count; ++i)
        if ((*ranges)[i]->Contains(direction))
            return (*ranges)[i];
    return (*ranges)[count - 1];
}

void PoseRangeSelector::SetCurrent(PoseRange* range)
{
    if (!ranges)
        return;
    // The whole list is rewritten, which takes the margin from the previous range. A null argument
    // clears it everywhere, and a changed hysteresis counts only from the next call.
    for (const Ref<PoseRange>& each : *ranges)
        each->SetExtraAngle(each.Get() == range ? hysteresis : 0.0f);
}

void PoseRangeSelector::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kPoseRangeSelectorManualUrl).Get());
}

void PoseRangeSelector::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kPoseRangeSelectorReferenceUrl).Get());
}
} // namespace Posing
