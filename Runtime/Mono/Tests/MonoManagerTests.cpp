#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
using MonoManagerMethodsTest = ScriptingTest;

TEST_F(MonoManagerMethodsTest, MethodHelpersSearchTheWayTheirNamesSay)
{
    const ScriptingMethod walkerLand = FindScriptingMethodByArgCount(Walker::StaticClass(), "Land", -1);
    const ScriptingMethod runnerJump = FindScriptingMethodByArgCount(Runner::StaticClass(), "Jump", 1);
    ASSERT_NE(walkerLand, nullptr);
    ASSERT_NE(runnerJump, nullptr);

    EXPECT_EQ(FindMethodByName(nullptr, "Land"), nullptr);
    EXPECT_EQ(FindMethodByName(Runner::StaticClass(), "Land"), walkerLand);
    EXPECT_EQ(FindMethodByName(Runner::StaticClass(), "land"), nullptr);

    EXPECT_NE(FindStaticMethodInAssembly(kTestAssembly, "Game", "Calls", "Add3"), nullptr);
    EXPECT_EQ(FindStaticMethodInAssembly(kTestAssembly, "Game", "Missing", "Add3"), nullptr);
    EXPECT_EQ(FindStaticMethodInAssembly(kTestAssembly, "Game", "Calls", "Missing"), nullptr);

    EXPECT_EQ(FindMethodInHierarchy(Runner::StaticClass(), "Land", 0), walkerLand);
    EXPECT_EQ(FindMethodInHierarchy(Runner::StaticClass(), "Land", kScriptingMethodThisClassOnly), nullptr);
    EXPECT_EQ(FindMethodInHierarchy(Runner::StaticClass(), "Jump", 0), runnerJump);

    EXPECT_EQ(FindMethodUpTo("Land", Runner::StaticClass(), nullptr), walkerLand);
    EXPECT_EQ(FindMethodUpTo("Land", Runner::StaticClass(), Walker::StaticClass()), nullptr);
    EXPECT_EQ(FindMethodUpTo("Jump", Runner::StaticClass(), Walker::StaticClass()), runnerJump);

    EXPECT_EQ(FindNonGenericBaseClass(Runner::StaticClass(), nullptr), Runner::StaticClass());
    EXPECT_EQ(FindNonGenericBaseClass(nullptr, nullptr), nullptr);
}

int s_AssemblyLoads = 0;
void CountAssemblyLoad(managed::Image&)
{
    ++s_AssemblyLoads;
}

TEST_F(MonoManagerMethodsTest, StartKeepsItsOptionsAndLoadsTheAssemblyList)
{
    static const managed::AssemblyRegistration assemblies[] = {{"Counted.dll", &CountAssemblyLoad}};
    SetScriptingAssemblyRegistrationList(assemblies, 1);
    s_AssemblyLoads = 0;
    const char* arguments[] = {"player"};
    EXPECT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
    SetScriptingAssemblyRegistrationList(nullptr, 0);
    EXPECT_EQ(s_AssemblyLoads, 1);
    const ScriptingRuntimeStartOptions& options = GetScriptingRuntimeStartOptions();
    EXPECT_EQ(options.rootDomainName, "KOVRUN Root Domain");
    EXPECT_EQ(options.frameworkVersion, "v4.0.30319");
    EXPECT_EQ(options.applicationConfigurationFile, "unused_application_configuration");
    EXPECT_EQ(options.debuggerOptions, "");
    EXPECT_EQ(options.configurationFolder, "Data/Managed");
    ASSERT_EQ(options.arguments.size(), 1u);
    EXPECT_EQ(options.arguments[0], "player");
    EXPECT_TRUE(managed::IsRuntimeInitialized());
}

void RegisterClassOfAnotherAssembly(managed::Image& image)
{
    image.Register<Walker>();
}

TEST_F(MonoManagerMethodsTest, StartFailsWhenAnAssemblyDoesNotLoadButLoadsTheRest)
{
    struct Case
    {
        managed::AssemblyRegistration broken;
        const char* logged;
    };
    const Case cases[] = {
        {{"Refusing.dll", &RegisterClassOfAnotherAssembly}, "The managed assembly 'Refusing.dll' could not be loaded."},
        {{"Listless.dll", nullptr}, "The managed assembly 'Listless.dll' could not be loaded."},
        {{nullptr, &CountAssemblyLoad}, "The managed assembly '' could not be loaded."},
    };
    for (const Case& c : cases)
    {
        const managed::AssemblyRegistration assemblies[] = {c.broken, {"Counted.dll", &CountAssemblyLoad}};
        SetScriptingAssemblyRegistrationList(assemblies, 2);
        s_AssemblyLoads = 0;
        LogCapture log;
        EXPECT_FALSE(StartScriptingRuntime("", "", 0, nullptr));
        SetScriptingAssemblyRegistrationList(nullptr, 0);
        EXPECT_EQ(s_AssemblyLoads, 1);
        ASSERT_FALSE(log.entries.empty());
        EXPECT_EQ(log.entries.back().message, c.logged);
    }
}
} // namespace
} // namespace scriptingtest
