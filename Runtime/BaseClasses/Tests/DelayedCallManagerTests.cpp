/*
 * Drives a DelayedCallManager by hand and compares the texts its callbacks and cleanups append to
 * one shared list. The fixture pairs it with a TimeManager of fixed frame length, so due times are
 * exact multiples of a frame and not real time. Tests queue calls with a text as user data, then
 * advance through Frame, or call Update alone to process calls without moving the clock.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
std::vector<std::string> s_Calls;

// The answer 1 lets the manager run the entry's cleanup after the call; a repeating entry is
// queued again instead and its cleanup does not run.
int RecordCall(Object*, void* userData)
{
    s_Calls.push_back(static_cast<const char*>(userData));
    return 1;
}

// The answer 0 means the callback keeps its user data: the manager drops the entry without running
// its cleanup.
int RecordCallKeepData(Object*, void* userData)
{
    s_Calls.push_back(std::string("keep:") + static_cast<const char*>(userData));
    return 0;
}

void RecordCleanup(void* userData)
{
    s_Calls.push_back(std::string("cleanup:") + static_cast<const char*>(userData));
}

// Compares the characters and not the pointers, so a separate literal with the same text still
// finds the queued entry.
bool SameText(void* entry, void* given)
{
    return std::string(static_cast<const char*>(entry)) == static_cast<const char*>(given);
}

class DelayedCallManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeManagerContext();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        // Ten captured frames a second make each Update advance the frame time by 0.1.
        m_Time->SetCaptureFrameRate(10);
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_TargetIDValue = CreateObjectFromCode<TestAsset>()->GetInstanceID();
        // The list is shared by all tests of the process, so it is emptied before each one.
        s_Calls.clear();
    }
    void TearDown() override
    {
        Object::DeleteInstance(m_Calls);
        Object::DeleteInstance(m_Time);
        Object::DeleteInstance(InstanceIDToObjectIfLoaded(m_TargetID()));
    }
    InstanceID m_TargetID() const { return m_TargetIDValue; }

    // One frame: the time step, then the dynamic-rate calls.
    void Frame()
    {
        // The clock moves first, so that the calls are judged against this frame's time and not
        // the last one's.
        m_Time->Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    InstanceID m_TargetIDValue = kInstanceIDNone;
};

TEST_F(DelayedCallManagerTest, CallsRunInDueOrderWhenTheirTimeAndMaskCome)
{
    InstanceID id = m_TargetID();
    m_Calls->CallDelayed(&RecordCall, id, (void*)"late", nullptr, DelayedCallManager::kRunDynamicFrameRate, 0.25f, 0.0f);
    m_Calls->CallDelayed(&RecordCall, id, (void*)"early", nullptr, DelayedCallManager::kRunDynamicFrameRate, 0.05f, 0.0f);
    // Due at once, but its mask names only the fixed rate, so the dynamic updates below pass over
    // it.
    m_Calls->CallDelayed(&RecordCall, id, (void*)"fixed", nullptr, DelayedCallManager::kRunFixedFrameRate, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ((std::vector<std::string>{"early"}), s_Calls) << "time 0.1: only the early dynamic call";
    // These frames reach 0.2 and 0.3; the late call, due at 0.25, runs in the second of them.
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"early", "late"}), s_Calls);
    m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_EQ("fixed", s_Calls.back());
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}

TEST_F(DelayedCallManagerTest, CallsOfBothRatesCountFromTheEarlierClock)
{
    InstanceID id = m_TargetID();
    // Moves the frame clock to 0.1 while the fixed clock stays at 0, so the two calls below start
    // from different times.
    Frame();
    const int32_t bothRates = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;
    // Counted from the earlier clock this is due at 0 + 0.05 = 0.05, while the dynamic call is due
    // at 0.1 + 0.05 = 0.15.
    m_Calls->CallDelayed(&RecordCall, id, (void*)"both", nullptr, bothRates, 0.05f, 0.0f);
    m_Calls->CallDelayed(&RecordCall, id, (void*)"dynamic", nullptr, DelayedCallManager::kRunDynamicFrameRate, 0.05f, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_TRUE(s_Calls.empty()) << "frame time 0.1, fixed time 0: both calls are 0.05 ahead of their clocks";
    // Each answer of 1 is one fixed step taken; the loop ends when no further step is due within
    // the frame time.
    while (m_Time->StepFixedTime() == 1)
    {
    }
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ((std::vector<std::string>{"both"}), s_Calls) << "the fixed clock caught up with the frame's";
    // The frame time becomes 0.2 and passes the 0.15 at which the dynamic call is due.
    Frame();
    EXPECT_EQ("dynamic", s_Calls.back());
}

TEST_F(DelayedCallManagerTest, CleanupFollowsTheCallbacksAnswerAndRepeatsRequeue)
{
    InstanceID id = m_TargetID();
    m_Calls->CallDelayed(&RecordCall, id, (void*)"a", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate, 0.0f, 0.0f);
    m_Calls->CallDelayed(&RecordCallKeepData, id, (void*)"b", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate, 0.0f, 0.0f);
    // The repeat interval of 0.1 equals the frame length, so this call comes due once in each
    // later frame.
    m_Calls->CallDelayed(&RecordCall, id, (void*)"r", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate, 0.0f, 0.1f);
    Frame();
    // Calls with equal due times run in the order they were queued, each cleanup right after its
    // own callback. Nothing follows "keep:b" because that callback answered 0, nor "r" because
    // that entry repeats.
    EXPECT_EQ((std::vector<std::string>{"a", "cleanup:a", "keep:b", "r"}), s_Calls);
    s_Calls.clear();
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"r", "r"}), s_Calls);
    // The repeating call is still queued after three runs, while "a" left the queue after its
    // single one.
    EXPECT_TRUE(m_Calls->HasDelayedCall(id, &RecordCall, &SameText, (void*)"r"));
    EXPECT_FALSE(m_Calls->HasDelayedCall(id, &RecordCall, &SameText, (void*)"a"));
}

TEST_F(DelayedCallManagerTest, CancelRunsCleanupsAndMatchesByCompare)
{
    InstanceID id = m_TargetID();
    m_Calls->CallDelayed(&RecordCall, id, (void*)"x", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate, 1.0f, 0.0f);
    m_Calls->CallDelayed(&RecordCall, id, (void*)"y", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate, 1.0f, 0.0f);
    m_Calls->CallDelayed(&RecordCallKeepData, id, (void*)"z", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate, 1.0f, 0.0f);
    // Callback and text must both match, so "x", with the same callback, stays queued. The
    // cancelled call's cleanup runs at once, without its callback.
    m_Calls->CancelCallDelayed(id, &RecordCall, &SameText, (void*)"y");
    EXPECT_EQ((std::vector<std::string>{"cleanup:y"}), s_Calls);
    // Takes calls of either callback whatever their user data, and cleans them up in queue order.
    m_Calls->CancelCallDelayedAny(id, &RecordCall, &RecordCallKeepData);
    EXPECT_EQ((std::vector<std::string>{"cleanup:y", "cleanup:x", "cleanup:z"}), s_Calls);
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}

TEST_F(DelayedCallManagerTest, GoneObjectsOnlyCleanUpAndSceneResetClearsItsKind)
{
    TestAsset* doomed = CreateObjectFromCode<TestAsset>();
    m_Calls->CallDelayed(&RecordCall, doomed->GetInstanceID(), (void*)"gone", &RecordCleanup, DelayedCallManager::kRunDynamicFrameRate,
                         0.0f, 0.0f);
    m_Calls->CallDelayed(&RecordCall, m_TargetID(), (void*)"scene", &RecordCleanup,
                         DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kClearOnSceneReset, 5.0f, 0.0f);
    // The target goes while its call is still queued; the call keeps only the instance id, which
    // no longer finds an object when it comes due.
    Object::DeleteInstance(doomed);
    Frame();
    EXPECT_EQ((std::vector<std::string>{"cleanup:gone"}), s_Calls);
    // The scene call is not due until 5.0, so the clear reaches it by its flag and not by its
    // time.
    m_Calls->ClearAll(DelayedCallManager::kClearOnSceneReset);
    EXPECT_EQ("cleanup:scene", s_Calls.back());
}

TEST_F(DelayedCallManagerTest, WaitForNextFrameAndCallsAddedDuringAnUpdate)
{
    // The lambda below must convert to a plain function pointer and so cannot capture; it reaches
    // the manager and the id through these statics.
    static DelayedCallManager* s_Manager;
    static InstanceID s_ID;
    s_Manager = m_Calls;
    s_ID = m_TargetID();
    // A delay of -1 makes the call overdue from the start, so only the wait flag can hold it back.
    m_Calls->CallDelayed(&RecordCall, s_ID, (void*)"next", nullptr, DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame,
                         -1.0f, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_TRUE(s_Calls.empty()) << "not in the frame it was added in";
    m_Calls->CallDelayed(
        [](Object*, void*)
        {
            s_Calls.push_back("adder");
            // Also overdue when queued, yet the update in progress leaves it for the next one;
            // otherwise a callback that queues itself again could keep an update from ending.
            s_Manager->CallDelayed(&RecordCall, s_ID, (void*)"added", nullptr, DelayedCallManager::kRunDynamicFrameRate, -1.0f, 0.0f);
            return 0;
        },
        s_ID, nullptr, nullptr, DelayedCallManager::kRunDynamicFrameRate, -1.0f, 0.0f);
    Frame();
    EXPECT_EQ((std::vector<std::string>{"next", "adder"}), s_Calls);
    Frame();
    EXPECT_EQ("added", s_Calls.back());
}

TEST_F(DelayedCallManagerTest, DestroyObjectDelayedDestroysAtTheNextProcessing)
{
    GameObject& gameObject = MakeTestGameObject("Doomed");
    InstanceID id = gameObject.GetInstanceID();
    // The negative delay makes the destruction overdue, so one update is enough without moving the
    // clock.
    DestroyObjectDelayed(&gameObject, -100.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id));
}
} // namespace
