/*
 * Tests the frame clock and the fixed-step clock of TimeManager against a fake source of real
 * time. Frame moves s_FakeNow forward and then runs Update, so each expected delta can be worked
 * out by hand. When a capture frame rate is set, the step comes from that rate and the fake clock
 * no longer affects it, which is why some tests advance frames by zero seconds.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
double s_FakeNow = 0.0;
double FakeClock()
{
    return s_FakeNow;
}

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeManagerContext();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        // Starting at 100 instead of 0 means that elapsed times come out right only if the
        // starting time is subtracted.
        s_FakeNow = 100.0;
        m_Time->SetRealtimeClock(&FakeClock);
        m_Time->ResetTime();
    }
    void TearDown() override { Object::DeleteInstance(m_Time); }

    // Advances the fake clock, then runs the frame step.
    void Frame(double seconds)
    {
        s_FakeNow += seconds;
        m_Time->Update();
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, DefaultsAndSlot)
{
    EXPECT_EQ(m_Time, GetTimeManager());
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetFixedTimestep());
    EXPECT_FLOAT_EQ(0.03f, m_Time->GetMaximumParticleTimestep());
    EXPECT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0, m_Time->GetCaptureFrameRate());
    m_Time->SetFixedTimestep(0.05f);
    // The particle limit was 0.03, below the new fixed step of 0.05, so the getter now reports the
    // larger value.
    EXPECT_FLOAT_EQ(0.05f, m_Time->GetMaximumParticleTimestep()) << "never below the fixed step";
}

TEST_F(TimeManagerTest, StepFixedTimeRunsEachDueStepThenReturnsToTheFrameClock)
{
    // Twenty frames a second gives steps of 1/20 = 0.05, even though Frame adds no time.
    m_Time->SetCaptureFrameRate(20);
    Frame(0.0);
    EXPECT_NEAR(0.05, m_Time->GetFrameTime(), 1e-7);

    std::vector<int> answers;
    std::vector<double> times;
    // Four calls are expected; the limit of five ends the test if StepFixedTime never answers 0.
    for (int i = 0; i < 5; ++i)
    {
        int answer = m_Time->StepFixedTime();
        answers.push_back(answer);
        times.push_back(m_Time->GetCurTime());
        if (answer == 0)
            break;
        EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
        EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
        EXPECT_FLOAT_EQ(50.0f, m_Time->GetInvDeltaTime());
    }
    // The pending first step runs without advancing, then 0.02 and 0.04 are
    // due at frame time 0.05 and 0.06 is not.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), answers);
    EXPECT_NEAR(0.0, times[0], 1e-9);
    EXPECT_NEAR(0.02, times[1], 1e-9);
    EXPECT_NEAR(0.04, times[2], 1e-9);
    EXPECT_NEAR(0.05, times[3], 1e-9) << "the frame clock is active again";
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FALSE(m_Time->IsFixedStepDue());
}

TEST_F(TimeManagerTest, FrameStepIsClampedScaledAndCountsFrames)
{
    Frame(0.5);
    EXPECT_FLOAT_EQ(0.0f, m_Time->GetDeltaTime()) << "the first frame after a reset repeats the previous (zero) step";
    Frame(0.1);
    EXPECT_NEAR(0.1, m_Time->GetDeltaTime(), 1e-6);
    EXPECT_NEAR(0.1, m_Time->GetCurTime(), 1e-6);
    EXPECT_NEAR(0.02, m_Time->GetSmoothDeltaTime(), 1e-6) << "a fifth of the way from the first frame's 0 to 0.1";
    Frame(5.0);
    EXPECT_NEAR(1.0 / 3.0, m_Time->GetDeltaTime(), 1e-6) << "clamped to the maximum timestep";
    // The smoothed value moves a fifth of the way to each new step: 0.02 + (0.3333 - 0.02) / 5 is
    // about 0.0827.
    EXPECT_NEAR(0.02 + (1.0 / 3.0 - 0.02) / 5.0, m_Time->GetSmoothDeltaTime(), 1e-6);
    m_Time->SetTimeScale(2.0f);
    Frame(0.1);
    // Scaling applies to the game's step only: 0.1 real seconds at scale 2 give 0.2, while the
    // unscaled delta stays 0.1.
    EXPECT_NEAR(0.2, m_Time->GetDeltaTime(), 1e-6);
    EXPECT_NEAR(0.1, m_Time->GetUnscaledDeltaTime(), 1e-6);
    m_Time->SetResynchronise();
    Frame(3.0);
    EXPECT_NEAR(0.2, m_Time->GetDeltaTime(), 1e-6) << "after a pause change the previous step repeats";
    EXPECT_EQ(5, m_Time->GetFrameCount());
    EXPECT_EQ(5, m_Time->GetRenderFrameCount());
    // Real time is neither clamped nor scaled: 0.5 + 0.1 + 5.0 + 0.1 + 3.0 = 8.7.
    EXPECT_NEAR(8.7, m_Time->GetRealtimeSinceStartup(), 1e-9);
    EXPECT_NEAR(3.0, m_Time->GetRealTimeSincePreviousFrame(), 1e-9);
}

TEST_F(TimeManagerTest, CaptureFrameRateAdvancesByExactSteps)
{
    m_Time->SetCaptureFrameRate(25);
    m_Time->SetTimeScale(0.5f);
    for (int i = 0; i < 10; ++i)
        Frame(1.0);
    // Each step is 1/25 * 0.5 = 0.02, so ten frames make 0.2, although the fake clock moved ten
    // seconds.
    EXPECT_NEAR(0.2, m_Time->GetCurTime(), 1e-6);
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetSmoothDeltaTime());
}

TEST_F(TimeManagerTest, NegativeTimeScaleIsRefused)
{
    LogCapture log;
    m_Time->SetTimeScale(-1.0f);
    // A negative scale leaves the old value in place instead of being clamped to zero. Zero itself
    // is accepted.
    EXPECT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ((std::vector<std::string>{"Time.timeScale is out of range. The value cannot be less than 0.0"}), log.Messages(kLogTypeError));
    m_Time->SetTimeScale(0.0f);
    EXPECT_EQ(0.0f, m_Time->GetTimeScale());
}

TEST_F(TimeManagerTest, InverseDeltaIsOneForTinySteps)
{
    Frame(0.0);
    // The step is zero here, so 1 is returned in place of a division by zero; after a 0.25 step
    // the result is 1 / 0.25 = 4.
    EXPECT_EQ(1.0f, m_Time->GetInvDeltaTime());
    Frame(0.25);
    EXPECT_FLOAT_EQ(4.0f, m_Time->GetInvDeltaTime());
}

TEST_F(TimeManagerTest, LevelLoadOffsetRestartsTimeSinceLevelLoad)
{
    m_Time->SetCaptureFrameRate(10);
    Frame(0.0);
    Frame(0.0);
    m_Time->DidFinishLoadingLevel();
    // Two frames of 0.1 have passed, and the offset is minus that time. After one more frame the
    // time since the load is 0.3 - 0.2 = 0.1.
    EXPECT_NEAR(-0.2, m_Time->GetLevelLoadOffset(), 1e-6);
    Frame(0.0);
    EXPECT_NEAR(0.1, m_Time->GetTimeSinceLevelLoad(), 1e-6);
    m_Time->ResetTime();
    EXPECT_EQ(0.0, m_Time->GetLevelLoadOffset());
}

TEST_F(TimeManagerTest, TooSmallFixedTimestepIsRaised)
{
    LogCapture log;
    m_Time->SetFixedTimestep(0.0f);
    // Unlike a negative time scale, a step that is too small is not dropped but raised to the
    // minimum, with one error logged.
    EXPECT_FLOAT_EQ(TimeManager::kMinimumFixedTimestep, m_Time->GetFixedTimestep());
    EXPECT_EQ(1u, log.Messages(kLogTypeError).size());
}

// A manager made after the platform named its clock reads that clock from
// the start (the player's stored manager is made by the load, where no one
// sets a clock on it).
TEST_F(TimeManagerTest, ManagersMadeAfterADefaultClockIsSetReadIt)
{
    // The fixture's manager was given its clock by hand, so it is replaced. The new one goes into
    // m_Time, where TearDown deletes it.
    Object::DeleteInstance(m_Time);
    {
        // The override covers only the creation. The frames run after it has ended, so they can
        // follow the fake clock only if the manager took it when it was made.
        Seam<DefaultRealtimeClockServices>::ScopedOverride clockSeam(DefaultRealtimeClockServices{&FakeClock});
        m_Time = CreateObjectFromCode<TimeManager>();
    }
    m_Time->Reset();
    m_Time->ResetTime();
    Frame(0.0);
    Frame(0.25);
    EXPECT_FLOAT_EQ(0.25f, m_Time->GetDeltaTime());
    EXPECT_DOUBLE_EQ(0.25, m_Time->GetRealtimeSinceStartup());
}
} // namespace
