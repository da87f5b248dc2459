/*
 * Passes on the time manager's answer to whether another fixed step is due, or 0 without a
 * manager, so that the loop ends.
 */
#include "Runtime/BaseClasses/FixedUpdateCondition.h"

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"

int32_t FixedUpdateCondition()
{
    TimeManager* timeManager = GetTimeManager();
    DebugAssertMsg(timeManager != nullptr, "the player loop runs with a time manager");
    // Still needed where the assertion does not stop execution.
    if (timeManager == nullptr)
        return 0;
    return timeManager->StepFixedTime();
}
