#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

// Ranges of directions, each naming the animation clip to play while a
// direction (toward a target, say) lies in it.
namespace Posing
{
// One range: directions within a horizontal angle of its central direction
// and within an elevation difference of it. Limits of 180 degrees or more
// switch their test off; the selector widens the current range's limits by
// its hysteresis (extraAngle) so a direction on a border does not flicker
// between two ranges.
class PoseRange final : public managed::Object
{
    MANAGED_CLASS(PoseRange, managed::Object)

public:
    // A zero central direction or a limit of 0 or less contains nothing. A
    // central direction straight up or down tests its yaw against +z.
    bool Contains(VeltoEngine::Vector3 direction);
    void SetExtraAngle(float angle) { extraAngle = angle; }

    managed::Ref<managed::String> clipName;
    VeltoEngine::Vector3 direction{0.0f, 0.0f, 0.0f};
    float yawRange = 75.0f;
    float pitchRange = 45.0f;
    float extraAngle = 0.0f;
};

using PoseRangeArray = managed::Array<managed::Ref<PoseRange>>;

// The ranges in priority order, the last one the fallback for directions no
// other contains.
class PoseRangeSelector final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PoseRangeSelector, VeltoEngine::MonoBehaviour)

public:
    PoseRangeSelector();

    // The first range but the last that contains the direction, else the
    // last (untested); null without ranges. A missing range in the list
    // raises the null-reference failure.
    managed::Ref<PoseRange> FindRange(VeltoEngine::Vector3 direction);
    // Grants the hysteresis to that range (the same object) and takes it
    // from every other.
    void SetCurrent(PoseRange* range);

    float hysteresis = 5.0f;
    managed::Ref<PoseRangeArray> ranges;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
