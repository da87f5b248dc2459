#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Runtime.h"

#include "Runtime/BaseClasses/FixedUpdateCondition.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/Scripting/ScriptingLookup.h"

namespace
{
std::vector<std::string> s_PlayerLoopCalls;
std::vector<std::string> s_PlayerLoopErrors;

void RecordPlayerLoopError(void*, const LogRecord& record, LogType type, bool)
{
    if (type == kLogTypeError || type == kLogTypeException)
        s_PlayerLoopErrors.emplace_back(record.message);
}

// Where a slot's system sits in the default tree: after the root and the
// phases up to its own.
size_t RecordIndexOfSlot(PlayerLoopSlot slot)
{
    const int phaseStarts[] = {0, 5, 37, 49, 58, 62, 72};
    size_t index = static_cast<size_t>(slot) + 1;
    for (int start : phaseStarts)
        index += slot >= start ? 1 : 0;
    return index;
}

template <PlayerLoopSlot Slot> void RecordSlot()
{
    s_PlayerLoopCalls.push_back(GetDefaultPlayerLoopRecordName(RecordIndexOfSlot(Slot)));
}

double s_PlayerLoopClock = 0.0;
double PlayerLoopClock()
{
    return s_PlayerLoopClock;
}

class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesForTests();
        s_PlayerLoopCalls.clear();
        s_PlayerLoopErrors.clear();
        RegisterLogCallback(&RecordPlayerLoopError, nullptr);
        // No fixed step is due until a test makes one due.
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->SetRealtimeClock(&PlayerLoopClock);
        m_Time->ResetTime();
        while (FixedUpdateCondition() != 0)
        {
        }
    }
    void TearDown() override
    {
        for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
            SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), nullptr);
        CleanupPlayerLoop();
        Object::DeleteInstance(m_Time);
        UnregisterLogCallback(&RecordPlayerLoopError, nullptr);
    }

    // Frame time 0.05 with a fixed step of 0.02: steps at 0.02 and 0.04 are
    // due after the pending first step, which this takes.
    void MakeTwoFixedStepsDue()
    {
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(20);
        m_Time->Update();
        ASSERT_EQ(m_Time->StepFixedTime(), 1);
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(PlayerLoopTest, DefaultTreeHasARootSevenPhasesAndTheirSystemsInOrder)
{
    const dynamic_array<PlayerLoopSystemRecord>& tree = GetDefaultPlayerLoop();
    ASSERT_EQ(tree.size(), 120u);
    EXPECT_EQ(tree[0].descendantCount, 119u);

    struct Phase
    {
        const char* name;
        uint64_t systems;
    };
    const Phase phases[] = {{"Initialization", 5}, {"EarlyUpdate", 32}, {"FixedUpdate", 12}, {"PreUpdate", 9},
                            {"Update", 4},         {"PreLateUpdate", 10}, {"PostLateUpdate", 40}};
    size_t index = 1;
    int slot = 0;
    for (const Phase& phase : phases)
    {
        EXPECT_STREQ(GetDefaultPlayerLoopRecordName(index), phase.name);
        EXPECT_EQ(tree[index].descendantCount, phase.systems) << phase.name;
        EXPECT_EQ(tree[index].updateFunction, nullptr);
        EXPECT_EQ(tree[index].loopCondition != nullptr, std::strcmp(phase.name, "FixedUpdate") == 0) << phase.name;
        for (uint64_t i = 1; i <= phase.systems; ++i)
        {
            const PlayerLoopSystemRecord& system = tree[index + i];
            const std::string name = GetDefaultPlayerLoopRecordName(index + i);
            EXPECT_EQ(name.rfind(std::string(phase.name) + "/", 0), 0u) << name;
            EXPECT_EQ(system.descendantCount, 0u);
            EXPECT_TRUE(system.name.empty());
            ASSERT_NE(system.updateFunction, nullptr) << name;
            // The record holds the slot, not the function.
            SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), &RecordSlot<kPlayerLoopInitializationPlayerUpdateTime>);
            EXPECT_EQ(*system.updateFunction, &RecordSlot<kPlayerLoopInitializationPlayerUpdateTime>) << name;
            SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), nullptr);
            ++slot;
        }
        index += 1 + phase.systems;
    }
    EXPECT_EQ(index, 120u);
    EXPECT_STREQ(GetDefaultPlayerLoopRecordName(2), "Initialization/PlayerUpdateTime");
    EXPECT_STREQ(GetDefaultPlayerLoopRecordName(RecordIndexOfSlot(kPlayerLoopPreLateUpdateUpdateHighLevelNetworking)),
                 "PreLateUpdate/UpdateHighLevelNetworking");
    EXPECT_STREQ(GetDefaultPlayerLoopRecordName(119), "PostLateUpdate/ProfilerEndFrame");
    EXPECT_STREQ(kPlayerLoopMarkerNamespace, "VeltoEngine.Experimental.PlayerLoop");
}

TEST_F(PlayerLoopTest, AFrameRunsInstalledSystemsInOrderAndSkipsEmptySlots)
{
    SetPlayerLoopFunction(kPlayerLoopPostLateUpdateProfilerEndFrame, &RecordSlot<kPlayerLoopPostLateUpdateProfilerEndFrame>);
    SetPlayerLoopFunction(kPlayerLoopInitializationPlayerUpdateTime, &RecordSlot<kPlayerLoopInitializationPlayerUpdateTime>);
    SetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate, &RecordSlot<kPlayerLoopUpdateScriptRunBehaviourUpdate>);
    PlayerLoop();
    const std::vector<std::string> expected = {"Initialization/PlayerUpdateTime", "Update/ScriptRunBehaviourUpdate",
                                               "PostLateUpdate/ProfilerEndFrame"};
    EXPECT_EQ(s_PlayerLoopCalls, expected);
    EXPECT_TRUE(s_PlayerLoopErrors.empty());

    // Installed between frames, removed between frames: effective at once.
    s_PlayerLoopCalls.clear();
    SetPlayerLoopFunction(kPlayerLoopPostLateUpdateProfilerEndFrame, nullptr);
    SetPlayerLoopFunction(kPlayerLoopEarlyUpdatePresentBeforeUpdate, &RecordSlot<kPlayerLoopEarlyUpdatePresentBeforeUpdate>);
    PlayerLoop();
    const std::vector<std::string> second = {"Initialization/PlayerUpdateTime", "EarlyUpdate/PresentBeforeUpdate",
                                             "Update/ScriptRunBehaviourUpdate"};
    EXPECT_EQ(s_PlayerLoopCalls, second);
}

TEST_F(PlayerLoopTest, FixedUpdateRunsOncePerDueStep)
{
    SetPlayerLoopFunction(kPlayerLoopFixedUpdateClearLines, &RecordSlot<kPlayerLoopFixedUpdateClearLines>);
    SetPlayerLoopFunction(kPlayerLoopFixedUpdateScriptRunDelayedFixedFrameRate,
                          &RecordSlot<kPlayerLoopFixedUpdateScriptRunDelayedFixedFrameRate>);
    PlayerLoop();
    EXPECT_TRUE(s_PlayerLoopCalls.empty());

    MakeTwoFixedStepsDue();
    PlayerLoop();
    const std::vector<std::string> expected = {"FixedUpdate/ClearLines", "FixedUpdate/ScriptRunDelayedFixedFrameRate",
                                               "FixedUpdate/ClearLines", "FixedUpdate/ScriptRunDelayedFixedFrameRate"};
    EXPECT_EQ(s_PlayerLoopCalls, expected);
}

void RunPlayerLoopAgain()
{
    s_PlayerLoopCalls.push_back("inner call");
    PlayerLoop();
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedAndTheOuterFrameGoesOn)
{
    SetPlayerLoopFunction(kPlayerLoopEarlyUpdateGpuTimestamp, &RunPlayerLoopAgain);
    SetPlayerLoopFunction(kPlayerLoopInitializationPlayerUpdateTime, &RecordSlot<kPlayerLoopInitializationPlayerUpdateTime>);
    SetPlayerLoopFunction(kPlayerLoopPostLateUpdateProfilerEndFrame, &RecordSlot<kPlayerLoopPostLateUpdateProfilerEndFrame>);
    PlayerLoop();
    const std::vector<std::string> expected = {"Initialization/PlayerUpdateTime", "inner call", "PostLateUpdate/ProfilerEndFrame"};
    EXPECT_EQ(s_PlayerLoopCalls, expected);
    const std::vector<std::string> errors = {
        "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact Customer "
        "Support with a sample project so that we can reproduce the problem and troubleshoot it."};
    EXPECT_EQ(s_PlayerLoopErrors, errors);

    // The flag is cleared on the way out: the next frame runs.
    s_PlayerLoopCalls.clear();
    SetPlayerLoopFunction(kPlayerLoopEarlyUpdateGpuTimestamp, nullptr);
    PlayerLoop();
    EXPECT_EQ(s_PlayerLoopCalls.size(), 2u);
}

TEST_F(PlayerLoopTest, AScriptTreeRunsFromTheNextFrameAndItsBufferIsFreedAFrameAfterItIsReplaced)
{
    SetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate, &RecordSlot<kPlayerLoopUpdateScriptRunBehaviourUpdate>);
    SetPlayerLoopFunction(kPlayerLoopUpdateDirectorUpdate, &RecordSlot<kPlayerLoopUpdateDirectorUpdate>);
    const dynamic_array<PlayerLoopSystemRecord>& defaults = GetDefaultPlayerLoop();
    const PlayerLoopSystemRecord& behaviourUpdate = defaults[RecordIndexOfSlot(kPlayerLoopUpdateScriptRunBehaviourUpdate)];
    const PlayerLoopSystemRecord& directorUpdate = defaults[RecordIndexOfSlot(kPlayerLoopUpdateDirectorUpdate)];
    ASSERT_STREQ(GetDefaultPlayerLoopRecordName(RecordIndexOfSlot(kPlayerLoopUpdateDirectorUpdate)), "Update/DirectorUpdate");

    // Tree A: only the director update.
    PlayerLoopSystemRecord* first = BeginScriptPlayerLoop(3);
    first[0].descendantCount = 2;
    first[1].descendantCount = 1;
    first[2].updateFunction = directorUpdate.updateFunction;
    EXPECT_EQ(GetPendingPlayerLoop(), first);
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(0), 3u);

    PlayerLoop();
    EXPECT_EQ(s_PlayerLoopCalls, std::vector<std::string>{"Update/DirectorUpdate"});
    EXPECT_EQ(GetCurrentPlayerLoop(), first);
    EXPECT_EQ(GetPendingPlayerLoop(), nullptr);

    // Tree B, set after A ran a frame: A keeps running until the next frame
    // starts, and its buffer goes then.
    s_PlayerLoopCalls.clear();
    PlayerLoopSystemRecord* second = BeginScriptPlayerLoop(3);
    second[0].descendantCount = 2;
    second[1].descendantCount = 1;
    second[2].updateFunction = behaviourUpdate.updateFunction;
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(0), 3u);
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(1), 3u);
    PlayerLoop();
    EXPECT_EQ(s_PlayerLoopCalls, std::vector<std::string>{"Update/ScriptRunBehaviourUpdate"});
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(0), 0u);
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(1), 3u);
    EXPECT_EQ(GetCurrentPlayerLoop(), second);

    // The player-quit list makes the default tree pending and frees both.
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_EQ(GetPendingPlayerLoop(), defaults.data());
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(0), 0u);
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(1), 0u);
    s_PlayerLoopCalls.clear();
    PlayerLoop();
    const std::vector<std::string> expected = {"Update/ScriptRunBehaviourUpdate", "Update/DirectorUpdate"};
    EXPECT_EQ(s_PlayerLoopCalls, expected);
    EXPECT_EQ(GetCurrentPlayerLoop(), defaults.data());
}

TEST_F(PlayerLoopTest, CleanupClearsTheTreesAndTheNextFrameBuildsTheDefaultAgain)
{
    PlayerLoopSystemRecord* tree = BeginScriptPlayerLoop(1);
    tree[0].name = "Script root";
    CleanupPlayerLoop();
    EXPECT_EQ(GetPendingPlayerLoop(), nullptr);
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
    EXPECT_EQ(GetPlayerLoopScriptBufferSize(0), 0u);
    PlayerLoop();
    ASSERT_NE(GetCurrentPlayerLoop(), nullptr);
    EXPECT_EQ(GetCurrentPlayerLoop()->descendantCount, 119u);
    // The quit hook goes in once, not once a frame (other modules of the
    // process may hold hooks of their own on the list).
    const size_t quitHooks = GetGlobalCallbacks().playerQuit.GetCount();
    EXPECT_GE(quitHooks, 1u);
    PlayerLoop();
    EXPECT_EQ(GetGlobalCallbacks().playerQuit.GetCount(), quitHooks);
}
} // namespace

namespace playerlooptest
{
std::vector<std::string> s_ScriptSystemCalls;

class ScriptSystems : public managed::Object
{
    MANAGED_CLASS(ScriptSystems, managed::Object)

public:
    static void Throwing()
    {
        s_ScriptSystemCalls.push_back("throwing");
        managed::RaiseInvalidOperationException("script system failed");
    }
    static void Recording() { s_ScriptSystemCalls.push_back("recording"); }
};

void ScriptSystems::Describe(managed::ClassBuilder<ScriptSystems>& d)
{
    d.Name("PlayerLoopTests", "ScriptSystems", "PlayerLoopTests.dll");
    d.Method<&ScriptSystems::Throwing>("Throwing");
    d.Method<&ScriptSystems::Recording>("Recording");
}
MANAGED_CLASS_DEFINE(ScriptSystems)

// A managed exception in a script-defined system is logged and the frame
// goes on with the next system.
TEST_F(PlayerLoopTest, AScriptSystemThatThrowsIsLoggedAndTheRunGoesOn)
{
    managed::InitializeRuntime();
    PlayerLoopSystemRecord* tree = BeginScriptPlayerLoop(3);
    tree[0].descendantCount = 2;
    tree[1].updateMethod = FindScriptingMethodByArgCount(ScriptSystems::StaticClass(), "Throwing", -1);
    tree[2].updateMethod = FindScriptingMethodByArgCount(ScriptSystems::StaticClass(), "Recording", -1);
    ASSERT_NE(tree[1].updateMethod, nullptr);
    ASSERT_NE(tree[2].updateMethod, nullptr);
    PlayerLoop();
    EXPECT_EQ(s_ScriptSystemCalls, (std::vector<std::string>{"throwing", "recording"}));
    ASSERT_EQ(s_PlayerLoopErrors.size(), 1u);
    EXPECT_NE(s_PlayerLoopErrors[0].find("script system failed"), std::string::npos) << s_PlayerLoopErrors[0];
}
} // namespace playerlooptest
