/*
 * Takes two small modules through registration, initialise and clean-up and compares the event log
 * they write. The installed registration list names functions that each hand a type table and
 * callbacks to the engine's lifecycle set; initialise and clean-up runs then invoke those
 * callbacks, registering first if that has not happened. The fixture replaces both the
 * process-wide set and the init/clean-up list, so tests do not see each other's registrations.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
std::vector<std::string> s_LifecycleEvents;

// A module that installs an interface on its first initialise run only.
bool s_ExampleModuleLoaded = false;
int s_ExampleInterfaceInstalls = 0;
// Logs before the loaded test, so the log shows each run while the counter shows only real
// installs.
void InitializeExampleModule()
{
    s_LifecycleEvents.push_back("init example");
    if (s_ExampleModuleLoaded)
        return;
    s_ExampleModuleLoaded = true;
    ++s_ExampleInterfaceInstalls;
}
// Undoes an install only when one was made, so a clean-up without initialise leaves the counter at
// 0 and not -1.
void CleanupExampleModule()
{
    s_LifecycleEvents.push_back("cleanup example");
    if (!s_ExampleModuleLoaded)
        return;
    s_ExampleModuleLoaded = false;
    --s_ExampleInterfaceInstalls;
}
// The entries stay zeroed because the tests compare only the table's address.
const EngineModuleTypePair kExamplePairs[2] = {};
const EngineModuleTypeTable kExampleTypeTable = {kExamplePairs, 2};
void RegisterExampleModule()
{
    s_LifecycleEvents.push_back("register example");
    RegisterEngineModule(&kExampleTypeTable, &InitializeExampleModule, &CleanupExampleModule);
}

void InitializeOther()
{
    s_LifecycleEvents.push_back("init other");
}
// Passes neither a table nor a clean-up, so two registered modules leave just one of each in the
// set.
void RegisterOtherModule()
{
    s_LifecycleEvents.push_back("register other");
    RegisterEngineModule(nullptr, &InitializeOther, nullptr);
}

void RecordPendingInitialize(void*)
{
    s_LifecycleEvents.push_back("pending initialise");
}
// The count written into the text proves that both modules had registered before this callback
// ran.
void RecordAfterRegistration(EngineLifecycleCallbacks& callbacks)
{
    s_LifecycleEvents.push_back("after registration, " + std::to_string(callbacks.initialize.GetCount()) + " modules");
}

const EngineModuleRegistrationFunction kTestModules[] = {&RegisterExampleModule, &RegisterOtherModule};

// A fresh set and a private init/clean-up list, so that only this test's
// records run.
class EngineLifecycleCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_LifecycleEvents.clear();
        s_ExampleModuleLoaded = false;
        s_ExampleInterfaceInstalls = 0;
        // Sets the process's own records aside in the member; TearDown swaps them back after the
        // test's set is destroyed.
        m_SavedList.Swap(GetInitCleanupList());
        DestroyEngineLifecycleCallbacks();
        SetEngineModuleRegistrationList(kTestModules, 2);
    }
    void TearDown() override
    {
        SetEngineModuleRegistrationList(nullptr, 0);
        DestroyEngineLifecycleCallbacks();
        m_SavedList.Swap(GetInitCleanupList());
    }

    InitCleanupList m_SavedList;
};

TEST_F(EngineLifecycleCallbacksTest, RegistrationRunsOnceInItsOrder)
{
    static InitCleanupRegistration pending;
    RegisterInitCleanupCallbacks(pending, &RecordPendingInitialize, nullptr, 0);
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    EXPECT_FALSE(callbacks.registrationDone);
    EXPECT_EQ(callbacks.typeTables.get_memory_label(), kMemDynamicArray);
    callbacks.afterRegistration.Register(&RecordAfterRegistration);

    RegisterEngineModules(callbacks);
    // The second call finds registration done and adds no events, so the log below holds each
    // entry once.
    RegisterEngineModules(callbacks);
    UnregisterInitCleanupCallbacks(pending);

    EXPECT_TRUE(callbacks.registrationDone);
    EXPECT_EQ(s_LifecycleEvents, (std::vector<std::string>{"register example", "register other", "pending initialise",
                                                           "after registration, 2 modules"}));
    ASSERT_EQ(callbacks.typeTables.size(), 1u);
    EXPECT_EQ(callbacks.typeTables[0], &kExampleTypeTable);
    EXPECT_EQ(callbacks.cleanup.GetCount(), 1u);
}

TEST_F(EngineLifecycleCallbacksTest, InitialiseTwiceInstallsOnceAndCleanupRemoves)
{
    RunEngineModuleInitialize();
    // Invokes the callbacks directly for a second run: both modules log again, but the example's
    // guard keeps its install count at 1.
    GetEngineLifecycleCallbacks().initialize.Invoke();
    EXPECT_EQ(s_ExampleInterfaceInstalls, 1);
    RunEngineModuleCleanup();
    EXPECT_EQ(s_ExampleInterfaceInstalls, 0);
    EXPECT_FALSE(s_ExampleModuleLoaded);
    EXPECT_EQ(s_LifecycleEvents, (std::vector<std::string>{"register example", "register other", "init example", "init other",
                                                           "init example", "init other", "cleanup example"}));
}

TEST_F(EngineLifecycleCallbacksTest, CleanupWithoutInitialiseRegistersFirstAndFindsNothingLoaded)
{
    // Nothing has registered yet, so this registers both modules before it invokes the one
    // clean-up callback.
    RunEngineModuleCleanup();
    EXPECT_TRUE(GetEngineLifecycleCallbacks().registrationDone);
    EXPECT_EQ(s_ExampleInterfaceInstalls, 0);
    EXPECT_EQ(s_LifecycleEvents, (std::vector<std::string>{"register example", "register other", "cleanup example"}));
}
} // namespace
