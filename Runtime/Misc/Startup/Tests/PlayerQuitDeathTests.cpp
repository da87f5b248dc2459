#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/Tests/RecordingPlayerServices.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
using namespace startup_tests;

constexpr const char* kCoreModule = "VeltoEngine.CoreModule.dll";

// The managed Application's quit methods; managed code refuses the quit while
// s_AllowQuit is false.
class QuitTestApplication : public managed::Object
{
    MANAGED_CLASS(QuitTestApplication, managed::Object)
public:
    static bool WantsToQuit()
    {
        // Managed code is asked with the quit request raised.
        Note("input.ShouldQuit", GetInputManager()->GetShouldQuit() && GetInputManager()->GetShouldQuitAndTerminate());
        Note("managed.WantsToQuit");
        return s_AllowQuit;
    }
    static void Quit() { Note("managed.Quit"); }
    static inline bool s_AllowQuit = false;
};

void QuitTestApplication::Describe(managed::ClassBuilder<QuitTestApplication>& d)
{
    d.Name("VeltoEngine", "Application", kCoreModule);
    d.Method<&QuitTestApplication::WantsToQuit>("Internal_ApplicationWantsToQuit");
    d.Method<&QuitTestApplication::Quit>("Internal_ApplicationQuit");
}
MANAGED_CLASS_DEFINE(QuitTestApplication)

void RegisterQuitTestModule(managed::Image& image)
{
    image.Register<QuitTestApplication>();
}

ScriptingClass FindQuitTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
}

// Managed code with the Application class, the classes, and the player
// settings, build settings and input manager loaded.
InputManager& PrepareQuitScenario()
{
    managed::InitializeRuntime();
    managed::LoadAssembly({kCoreModule, &RegisterQuitTestModule});
    // For the scenario's process.
    static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
    s_LookupSeam->classFromAssembly = &FindQuitTestClass;
    FillCoreScriptingClasses();
    EnsureEngineClassesForTests();
    for (int slot : {kPlayerSettingsSlot, kBuildSettingsSlot})
        SetManagerInSlot(slot, Object::CreateInstanceOfType(TypeOf<GlobalGameManager>(), GetManagerSlotType(slot)));
    return *CreateObjectFromCode<InputManager>();
}

TEST(PlayerQuitDeathTest, ARefusedQuitKeepsThePlayerInItsEarlierPauseState)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            InputManager& input = PrepareQuitScenario();
            SetPlayerPauseState(kPlayerPaused);

            EXPECT_FALSE(PlayerCleanup(false));
            EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
            EXPECT_EQ(Journal(), (std::vector<std::string>{"input.ShouldQuit 1", "managed.WantsToQuit"}));
            EXPECT_FALSE(input.GetShouldQuit());
            EXPECT_FALSE(input.GetShouldQuitAndTerminate());
            EXPECT_NE(GetManagerFromSlot(kPlayerSettingsSlot), nullptr);
        });
}

TEST(PlayerQuitDeathTest, AForcedQuitIsNotRefused)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            InputManager& input = PrepareQuitScenario();
            CreateScreenManager();
            Journal().clear();

            EXPECT_TRUE(PlayerQuitRequest(true));
            EXPECT_EQ(Journal(), (std::vector<std::string>{"input.ShouldQuit 1", "managed.WantsToQuit", "managed.Quit",
                                                           "audio.OnPlayerQuit", "screen.SetAllowCursorLock 0",
                                                           "screen.SetRequestedCursorLock 0", "screen.ClearBlockingFlag 2"}));
            EXPECT_TRUE(input.GetShouldQuit());
            EXPECT_TRUE(input.GetShouldQuitAndTerminate());

            // Allowed by managed code, a quit that is not forced goes on too.
            QuitTestApplication::s_AllowQuit = true;
            Journal().clear();
            EXPECT_TRUE(PlayerQuitRequest(false));
            EXPECT_GE(IndexOf("managed.Quit"), 0);
            EXPECT_TRUE(input.GetShouldQuit());
        });
}
} // namespace
