/*
 * Feeds key reports, joystick axes, URLs and debug alerts through the platform entry points and
 * checks what arrives on the other side. A key report fans out to the GUI event queue and to the
 * InputManager, which keeps the key bits and the typed text. Calls towards the shell go through
 * slots in ShellServices that a test fills with lambdas or leaves empty. The queue, the settings
 * and the entry-layer flags outlive a single call, so tests that compare states clear or restore
 * them in between.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/AlertController.h"
#include "Host/iOS/Application.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/BootConfig.h"

namespace
{
class PlatformInputFeedTest : public ios::test::PlatformTest
{
    Seam<ShellServices>::ScopedOverride m_ShellServicesSeam;

protected:
    void SetUp() override
    {
        // The order matters: the classes and the manager context come first, then InputManager's
        // class set-up, and only then the instance that relies on them.
        PlatformTest::SetUp();
        inputtests::EnsureInputClassesForTests();
        InitializeManagerContext();
        InputManager::InitializeClass();
        GetGUIEventManager().Clear();
        m_Input = CreateObjectFromCode<InputManager>();
    }
    void TearDown() override
    {
        // Undoes SetUp from the instance outwards: the manager is deleted before its class is
        // cleaned up, and the base fixture goes last.
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        GetGUIEventManager().Clear();
        m_ShellServicesSeam.Install(ShellServices());
        ios::AlertController::SetHeadlessDelayForTesting(1);
        ios::Application::Shutdown();
        PlatformTest::TearDown();
    }
    const InputEventData& LastEvent()
    {
        // Needs at least one queued event; with an empty queue the index would lie outside it.
        GUIEventManager& events = GetGUIEventManager();
        return events.GetEvent(events.GetEventCount() - 1);
    }

    // Made before SetUp empties the slots, gone after TearDown.
    SavedManagerSlots m_SavedSlots;
    // Owned by the fixture and deleted in TearDown. A test may delete it and put a new one here,
    // but must leave a live manager behind.
    InputManager* m_Input = nullptr;
};

TEST_F(PlatformInputFeedTest, KeysReachTheKeyStateTheGuiAndTheTypedText)
{
    SendKeyEvent(122, true);
    EXPECT_EQ(LastEvent().type, 4);
    EXPECT_EQ(LastEvent().keyCode, 122);
    EXPECT_EQ(LastEvent().character, u'z');
    EXPECT_TRUE(m_Input->GetKey(122));
    EXPECT_EQ(m_Input->GetInputString(), "z");
    SendKeyEvent(122, false);
    EXPECT_EQ(LastEvent().type, 5);
    EXPECT_TRUE(m_Input->GetKeyUp(122));
    EXPECT_EQ(m_Input->GetInputString(), "z") << "a release types nothing";

    SendKeyEvent(9, true);
    EXPECT_EQ(LastEvent().character, 9) << "\"tab\" is longer than one character: the code itself";
    // Code 300 has no character: the key counts as held, yet the typed text grows only by the tab
    // sent before it.
    SendKeyEvent(300, true);
    EXPECT_EQ(LastEvent().character, 0);
    EXPECT_TRUE(m_Input->GetKey(300));
    EXPECT_EQ(m_Input->GetInputString(), "z\t");

    // Codes outside the key sets leave them alone; the GUI still hears the key.
    const size_t before = GetGUIEventManager().GetEventCount();
    // Three codes, each pressed and released, make the six extra events counted below.
    for (int code : {670, -1, 100000})
    {
        SendKeyEvent(code, true);
        EXPECT_EQ(LastEvent().type, 4) << code;
        EXPECT_EQ(LastEvent().character, 0) << code;
        SendKeyEvent(code, false);
    }
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), before + 6);
    EXPECT_EQ(m_Input->GetInputString(), "z\t");
    // The codes nearest the rejected ones: had 670 or -1 been clamped into the key range, it would
    // show up here.
    EXPECT_FALSE(m_Input->GetKey(669));
    EXPECT_FALSE(m_Input->GetKeyDown(0));
}

// What a list of key reports leaves behind: the GUI events (type, code,
// character) in order, every key's three bits and the typed text.
struct KeyReportTrace
{
    std::vector<std::vector<int>> events;
    // Indexed by key code from 0 to 669. Held adds 1, went down adds 2 and went up adds 4, so a
    // key just pressed and still held reads 3.
    std::vector<int> keyBits;
    std::string typed;
    bool operator==(const KeyReportTrace&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. Only keys with a bit
// set are printed, which keeps the 670 entries readable.
void PrintTo(const KeyReportTrace& trace, std::ostream* out)
{
    *out << trace.events.size() << " events:";
    for (const std::vector<int>& event : trace.events)
        *out << " {" << event[0] << "," << event[1] << "," << event[2] << "}";
    *out << " keys held:";
    for (size_t code = 0; code < trace.keyBits.size(); ++code)
        if (trace.keyBits[code] != 0)
            *out << " " << code << "=" << trace.keyBits[code];
    *out << " typed \"" << trace.typed << "\"";
}

KeyReportTrace TraceKeyReports(const InputManager& input)
{
    KeyReportTrace trace;
    GUIEventManager& events = GetGUIEventManager();
    for (size_t i = 0; i < events.GetEventCount(); ++i)
    {
        const InputEventData& event = events.GetEvent(i);
        trace.events.push_back({static_cast<int>(event.type), event.keyCode, static_cast<int>(event.character)});
    }
    // The shift binds tighter than the bitwise or, so each state lands in its own bit without
    // brackets.
    for (int code = 0; code < 670; ++code)
        trace.keyBits.push_back(input.GetKey(code) | input.GetKeyDown(code) << 1 | input.GetKeyUp(code) << 2);
    trace.typed = input.GetInputString().c_str();
    return trace;
}

TEST_F(PlatformInputFeedTest, AListOfButtonStatesIsEachButtonStateInOrderAndNothingWhileTheOldInputIsOffOrTheEngineDown)
{
    // A typed key, a joystick button, a key released after its press, codes
    // outside the key sets and code 0.
    const int keys[] = {97, 350, 122, 122, 9, 700, 0, -1, 350};
    const bool pressed[] = {true, true, true, false, true, true, false, true, false};
    constexpr size_t kCount = sizeof(keys) / sizeof(keys[0]);

    // The single calls produce the reference that the list call has to match.
    for (size_t i = 0; i < kCount; ++i)
        VeltoSetButtonState(keys[i], pressed[i]);
    const KeyReportTrace oneByOne = TraceKeyReports(*m_Input);
    // Every report makes a GUI event, including those for codes 700 and -1, so nine reports give
    // nine events.
    ASSERT_EQ(oneByOne.events.size(), kCount);

    // A new manager and an empty queue give the list call the same starting point as the single
    // calls; leftover key bits or text would spoil the comparison.
    Object::DeleteInstance(m_Input);
    m_Input = CreateObjectFromCode<InputManager>();
    GetGUIEventManager().Clear();
    const KeyReportTrace untouched = TraceKeyReports(*m_Input);
    VeltoSetButtonStates(keys, pressed, kCount);
    EXPECT_EQ(TraceKeyReports(*m_Input), oneByOne);

    // Neither gate lets any report of the list through.
    Object::DeleteInstance(m_Input);
    m_Input = CreateObjectFromCode<InputManager>();
    GetGUIEventManager().Clear();
    // The whole settings object is copied and put back right after the call, so the shut-down
    // check further on runs with this gate open and tests its own gate alone.
    const PlatformPlayerSettings settings = GetPlatformPlayerSettings();
    GetPlatformPlayerSettings().disableOldInputManagerSupport = true;
    VeltoSetButtonStates(keys, pressed, kCount);
    GetPlatformPlayerSettings() = settings;
    EXPECT_EQ(TraceKeyReports(*m_Input), untouched);
    GetEntryLayerState().engineShutDown = true;
    VeltoSetButtonStates(keys, pressed, kCount);
    GetEntryLayerState().engineShutDown = false;
    EXPECT_EQ(TraceKeyReports(*m_Input), untouched);
    // Both gates are open again here, so it is the zero count alone that keeps the arrays from
    // being read.
    VeltoSetButtonStates(keys, pressed, 0);
    EXPECT_EQ(TraceKeyReports(*m_Input), untouched);
}

TEST_F(PlatformInputFeedTest, JoystickAxesAndNames)
{
    Seam<ShellServices>::ScopedOverride shellServicesSeam;
    SetJoystickAxis(1, 2, 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(1, 2), 0.5f);
    // Each pair has one index out of range. The write has to be dropped, and joystick 0, axis 0 is
    // read afterwards to show that none of them landed there.
    for (auto indices : {std::pair<int, int>{17, 0}, {-1, 0}, {0, 28}, {0, -1}})
        SetJoystickAxis(indices.first, indices.second, 0.25f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 0), 0.0f);

    // The list starts filled because the call must replace its contents: stale names would survive
    // if it only appended.
    std::vector<core::string> names = {"one", "two", "three"};
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty()) << "no controller names from the shell";
    shellServicesSeam->gameControllerNames = [] { return std::vector<std::string>{"Pad A", "Pad B"}; };
    names = {"one", "two", "three"};
    GetJoystickNames(names);
    EXPECT_EQ(names, (std::vector<core::string>{"Pad A", "Pad B"}));
}

// Lives outside the test because the lambda placed in the openURL slot captures nothing and could
// not reach a local.
std::vector<std::string> s_OpenedURLs;

TEST_F(PlatformInputFeedTest, UrlsGoToTheShell)
{
    Seam<ShellServices>::ScopedOverride shellServicesSeam;
    s_OpenedURLs.clear();
    // The slot is still empty, so this call reaches nobody. Of the three calls only the second is
    // recorded, as the null one is not passed on.
    OpenURL("https://example.org/pose");
    shellServicesSeam->openURL = [](const char* url) { s_OpenedURLs.push_back(url); };
    OpenURL("https://example.org/pose");
    OpenURL(nullptr);
    EXPECT_EQ(s_OpenedURLs, std::vector<std::string>{"https://example.org/pose"});
}

int s_AlertCallbacks = 0;

TEST_F(PlatformInputFeedTest, TheDebugAlertBlocksUntilOkAndCallsBackEachStep)
{
    // The alert is presented on the root view controller of a visible window, so the application,
    // the window and the controller have to exist before it is shown.
    ios::Ref<ios::Application> application = ios::Application::Launch(ios::MakeRef<ios::ApplicationDelegate>());
    ios::Ref<ios::Window> window = ios::MakeRef<ios::Window>(ios::Rect(0, 0, 375, 667));
    ios::Ref<ios::ViewController> root = ios::MakeRef<ios::ViewController>();
    window->SetRootViewController(root);
    window->MakeKeyAndVisible();

    // The alert answers itself after this many steps. The callback runs once a step, and the
    // bounds below allow three or four calls.
    ios::AlertController::SetHeadlessDelayForTesting(3);
    s_AlertCallbacks = 0;
    // Capturing must start before the call, since ShowDebugAlert prints its text and returns only
    // once the alert is gone.
    testing::internal::CaptureStderr();
    ShowDebugAlert("You can attach a native debugger now if you want", [] {
        ++s_AlertCallbacks;
        ios::AlertController* alert = ios::AlertController::Current();
        // Inside the lambda a failed ASSERT returns from the lambda only, so the alert goes on
        // stepping and the test continues.
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->Title(), "Debug");
        EXPECT_EQ(alert->ActionTitle(0), "Ok");
    });
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Debug\nYou can attach a native debugger now if you want\n");
    EXPECT_GE(s_AlertCallbacks, 3);
    EXPECT_LE(s_AlertCallbacks, 4);
    EXPECT_EQ(root->PresentedViewController(), nullptr) << "Ok dismissed the alert";
    EXPECT_EQ(ios::AlertController::Current(), nullptr);
}
} // namespace

namespace
{
TEST_F(PlatformInputFeedTest, TheNativeDebuggerWaitShowsItsAlertOncePerRun)
{
    Seam<PlayerShellServices>::ScopedOverride playerShellServicesSeam;
    // Whether the alert was already offered is remembered across calls. It is forgotten here so
    // that an earlier wait cannot swallow this one, and again at the end for later tests.
    ResetDebuggerWaitOffersForTesting();
    playerShellServicesSeam->showDebuggerWaitDialog = &ShowDebuggerWaitAlert;
    GetBootConfigData().Clear();
    GetBootConfigData().Append("wait-for-native-debugger", "1");
    testing::internal::CaptureStderr();
    // Two waits with the same boot setting must print the alert's text a single time.
    WaitForNativeDebugger();
    WaitForNativeDebugger();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Debug\nYou can attach a native debugger now if you want\n");
    GetBootConfigData().Clear();
    playerShellServicesSeam->showDebuggerWaitDialog = nullptr;
    ResetDebuggerWaitOffersForTesting();
}
} // namespace
