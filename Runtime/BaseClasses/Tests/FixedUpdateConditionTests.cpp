/*
 * Checks how many fixed steps one frame grants, using a TimeManager whose realtime clock stands
 * still and whose capture rate sets the frame length.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/FixedUpdateCondition.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

namespace
{
double s_ConditionClock = 0.0;
double ConditionClock()
{
    return s_ConditionClock;
}

// Fixed step 0.02, fixed time 0, frame time 0.05, no pending first step: the
// phase runs twice.
TEST(FixedUpdateCondition, TwoStepsAreDueAtFrameTimeFiveHundredths)
{
    EnsureObjectModelForTests();
    InitializeManagerContext();
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    time->SetRealtimeClock(&ConditionClock);
    time->ResetTime();
    // One frame lasts 1 / 20 = 0.05.
    time->SetCaptureFrameRate(20);
    time->Update();
    ASSERT_NEAR(time->GetFrameTime(), 0.05, 1e-7);
    ASSERT_EQ(time->StepFixedTime(), 1); // the pending first step, at time 0
    ASSERT_NEAR(time->GetFixedTime(), 0.0, 1e-9);

    std::vector<int32_t> answers;
    for (int i = 0; i < 3; ++i)
        answers.push_back(FixedUpdateCondition());
    // Steps at 0.02 and 0.04 fit within 0.05; the next, at 0.06, does not.
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 0}));
    // After the refusal the current time is the frame's 0.05 again, not the last step's 0.04.
    EXPECT_NEAR(time->GetCurTime(), 0.05, 1e-9);
    Object::DeleteInstance(time);
}
} // namespace
