/*
 * Runs the managed Application and Time calls, plus the SmoothDamp forms that read the frame time,
 * against a real TimeManager driven by a fake clock. Frame() moves that clock and updates the
 * manager, so frame lengths are exact numbers chosen by the test. Handlers append a word to
 * s_AppEvents, and comparing that list with the expected one proves which handlers ran and in
 * which order. Platform answers come through Seam overrides scoped to a test. The handlers sit in
 * managed statics that outlive a fixture, so TearDown must clear them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Runtime/Misc/Scripting/UserAuthorization.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/Vector.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

// The result is a counted reference; callers pass Get() of the temporary, which stays alive until
// the end of the full expression and so for the whole call.
Ref<managed::String> AppText(const char* text)
{
    return managed::String::Create(text);
}

// Both have static storage because the clock lambda and the handlers capture nothing and can reach
// only such variables. SetUp resets them, so no test sees the time or the events of the one
// before.
double s_AppClockNow = 0.0;
std::vector<std::string> s_AppEvents;

class ApplicationApiTest : public apitest::ScriptingApiTest
{
protected:
    // The clock goes back to 0 before it is installed and before ResetTime runs, so the manager
    // starts from the test's own zero and not from the time a former test reached.
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        s_AppClockNow = 0.0;
        s_AppEvents.clear();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->SetRealtimeClock([] { return s_AppClockNow; });
        m_Time->ResetTime();
    }
    // The handler statics and the before-render list are shared by the whole process. They are
    // emptied while the managed environment is still up, before the base tear-down; a handler left
    // behind would write into the events of a later test.
    void TearDown() override
    {
        ve::ApplicationStatics& statics = *managed::GetStatics<ve::ApplicationStatics>();
        statics.lowMemoryHandler = nullptr;
        statics.logHandler = nullptr;
        statics.threadedLogHandler = nullptr;
        statics.focusChangedHandler = nullptr;
        statics.wantsToQuitHandler = nullptr;
        statics.quittingHandler = nullptr;
        ve::BeforeRenderCallbacks::GetList()->Clear();
        Object::DeleteInstance(m_Time);
        ScriptingApiTest::TearDown();
    }

    // One frame s seconds of real time after the previous one.
    void Frame(double seconds)
    {
        // The clock must move before Update, which would otherwise read the same time as in the
        // previous frame and see no time pass.
        s_AppClockNow += seconds;
        m_Time->Update();
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(ApplicationApiTest, TimeScaleRefusesNegativeValuesAndCaptureRateIsStoredAsGiven)
{
    // Two frames of 0.1 s bring real time to 0.2 s, while the delta stays that of the last frame,
    // 0.1 s. At time scale 1 the scaled and unscaled deltas agree.
    Frame(0.1);
    Frame(0.1);
    EXPECT_NEAR(ve::Time::get_deltaTime(), 0.1f, 1e-6f);
    EXPECT_NEAR(ve::Time::get_unscaledDeltaTime(), 0.1f, 1e-6f);
    EXPECT_EQ(ve::Time::get_frameCount(), m_Time->GetFrameCount());
    EXPECT_NEAR(ve::Time::get_realtimeSinceStartup(), 0.2f, 1e-6f);

    // The scale of 2 is what the refused call below must leave in place: the next frame of 0.1 s
    // then gives a delta of 0.1 * 2 = 0.2 s.
    ve::Time::set_timeScale(2.0f);
    {
        // The capture has its own block, so the list holds just the message of the refused call.
        apitest::LoggedMessages log;
        ve::Time::set_timeScale(-1.0f);
        EXPECT_EQ(log.messages, (std::vector<std::string>{"Time.timeScale is out of range. The value cannot be less than 0.0"}));
    }
    EXPECT_EQ(m_Time->GetTimeScale(), 2.0f);
    Frame(0.1);
    EXPECT_NEAR(ve::Time::get_deltaTime(), 0.2f, 1e-6f);
    // Zero is accepted, as the limit refuses only values below it.
    ve::Time::set_timeScale(0.0f);
    EXPECT_EQ(m_Time->GetTimeScale(), 0.0f);
    // Back to scale 1, so that the steps measured below depend on the capture rate alone.
    ve::Time::set_timeScale(1.0f);

    // A negative rate is neither clamped nor refused. It reads back as -5, and a frame of 0.05 s
    // still moves the time by 0.05 s.
    ve::Time::set_captureFramerate(-5);
    EXPECT_EQ(ve::Time::get_captureFramerate(), -5);
    const float before = ve::Time::get_time();
    Frame(0.05);
    EXPECT_NEAR(ve::Time::get_time() - before, 0.05f, 1e-6f) << "a rate below 1 steps with real time";
    // From rate 1 up the step is 1 / rate: at 10 the delta is 0.1 s although 0.5 s of real time
    // passed.
    ve::Time::set_captureFramerate(10);
    Frame(0.5);
    EXPECT_NEAR(ve::Time::get_deltaTime(), 0.1f, 1e-6f);
    EXPECT_NEAR(ve::Time::get_unscaledTime(), static_cast<float>(m_Time->GetUnscaledTime()), 1e-6f);
}

TEST_F(ApplicationApiTest, SmoothDampShortFormsUseTheFrameDeltaTime)
{
    // After two equal frames the delta time is 0.1 s, the value handed to the full forms below as
    // their last argument.
    Frame(0.1);
    Frame(0.1);
    float velocity = 0.0f;
    float fullVelocity = 0.0f;
    const float damped = ve::Mathf::SmoothDampWithFrameTime(0.0f, 10.0f, velocity, 0.3f);
    // The comparison is exact, so the short form has to run the same arithmetic, with no speed
    // limit and the frame's delta. The velocity is updated through a reference, hence one variable
    // for each form, both starting at 0.
    EXPECT_EQ(damped, ve::Mathf::SmoothDamp(0.0f, 10.0f, fullVelocity, 0.3f, std::numeric_limits<float>::infinity(), 0.1f));
    EXPECT_EQ(velocity, fullVelocity);

    ve::Vector3 vectorVelocity(0.0f, 0.0f, 0.0f);
    ve::Vector3 fullVectorVelocity(0.0f, 0.0f, 0.0f);
    const ve::Vector3 target(1.0f, 2.0f, 3.0f);
    const ve::Vector3 a = ve::Vector3::SmoothDampWithFrameTime(ve::Vector3(0.0f, 0.0f, 0.0f), target, vectorVelocity, 0.3f);
    const ve::Vector3 b =
        ve::Vector3::SmoothDamp(ve::Vector3(0.0f, 0.0f, 0.0f), target, fullVectorVelocity, 0.3f, std::numeric_limits<float>::infinity(), 0.1f);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(vectorVelocity.Equals(fullVectorVelocity));
    // A third velocity starting at 0 keeps the limited call independent of the two above. With the
    // same target and time, a maximum speed of 1 must end nearer to the start than the unlimited
    // result.
    ve::Vector3 limitedVelocity(0.0f, 0.0f, 0.0f);
    const ve::Vector3 limited =
        ve::Vector3::SmoothDampWithFrameTimeAndMaxSpeed(ve::Vector3(0.0f, 0.0f, 0.0f), target, limitedVelocity, 0.3f, 1.0f);
    EXPECT_LT(ve::Vector3::Distance(limited, ve::Vector3(0.0f, 0.0f, 0.0f)), ve::Vector3::Distance(a, ve::Vector3(0.0f, 0.0f, 0.0f)));
}

TEST_F(ApplicationApiTest, FactsQuitAndTargetFrameRate)
{
    Seam<PlayerShellServices>::ScopedOverride playerShellServicesSeam;
    EXPECT_EQ(ve::Application::get_platform(), ve::ApplicationPlatform::IPhonePlayer);
    EXPECT_EQ(static_cast<int32_t>(ve::Application::get_platform()), 8);
    EXPECT_TRUE(ve::Application::get_isPlaying());
    EXPECT_FALSE(ve::Application::get_isLoadingLevel());

    // The quit request is recorded in the input manager, so one has to exist before the call and
    // is deleted once its flags and exit code have been read.
    InputManager* input = CreateObjectFromCode<InputManager>();
    ve::Application::QuitWithExitCode(3);
    // Reaching this line shows that the call came back; the list compared below would also show a
    // handler that ran during it.
    s_AppEvents.push_back("after quit");
    EXPECT_TRUE(input->GetShouldQuit());
    EXPECT_TRUE(input->GetShouldQuitAndTerminate());
    EXPECT_EQ(input->GetExitCode(), 3);
    EXPECT_EQ(s_AppEvents, (std::vector<std::string>{"after quit"})) << "the call only records the request";
    Object::DeleteInstance(input);

    const int32_t previous = GetTargetFrameRate();
    // The hook is a plain function pointer, so its lambda can write only to a static. The start
    // value -100 differs from the rate set below, which makes the 0 found later proof that the
    // hook ran.
    static int32_t s_Told = -100;
    void (*previousHook)(int) = GetPlayerShellServices().framerateChanged;
    playerShellServicesSeam->framerateChanged = [](int rate) { s_Told = rate; };
    ve::Application::set_targetFrameRate(0);
    EXPECT_EQ(ve::Application::get_targetFrameRate(), 0);
    EXPECT_EQ(s_Told, 0);
    playerShellServicesSeam->framerateChanged = previousHook;
    // The target frame rate is global and no seam restores it, so the value read at the start is
    // put back.
    SetTargetFrameRateValue(previous);
}

TEST_F(ApplicationApiTest, InternetReachabilityReadsThePlatformFlags)
{
    // Without flags the answer is 0 whatever the bits say. With flags, 0x2 is required for
    // anything else: alone it gives 2, and together with 0x40000 it gives 1. Adding 0x4 to 0x2
    // brings the answer back to 0 unless 0x40000 is set too.
    const struct
    {
        bool haveFlags;
        uint32_t flags;
        int32_t reachability;
    } cases[] = {
        {false, 0x2, 0}, {true, 0x0, 0}, {true, 0x4, 0}, {true, 0x2 | 0x4, 0}, {true, 0x2 | 0x4 | 0x40000, 1},
        {true, 0x2 | 0x40000, 1}, {true, 0x2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(c.haveFlags, c.flags), c.reachability) << c.haveFlags << " " << c.flags;

    EXPECT_EQ(ve::Application::get_internetReachability(), ve::InternetReachability::NotReachable) << "no platform query";
    Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
    // The property is read once before this override and once after it, so the change of answer
    // comes from the query alone. It reports 0x2, the word the table above maps to 2.
    applicationPlatformServicesSeam->networkReachabilityFlags = [](uint32_t* flags)
    {
        *flags = 0x2;
        return true;
    };
    EXPECT_EQ(ve::Application::get_internetReachability(), ve::InternetReachability::LocalAreaNetwork);
}

TEST_F(ApplicationApiTest, WantsToQuitStopsAtTheFirstRefusalAndSkipsAThrowingHandler)
{
    using Handler = ve::Application::WantsToQuitHandler;
    EXPECT_TRUE(ve::Application::Internal_ApplicationWantsToQuit()) << "no handlers";

    // Each handler notes its name before it answers or throws, so the list shows that it was
    // entered, whatever its result.
    Ref<Handler> refuse = Handler::Create([] { s_AppEvents.push_back("refuse"); return false; });
    Ref<Handler> agree = Handler::Create([] { s_AppEvents.push_back("agree"); return true; });
    Ref<Handler> raise = Handler::Create(
        []() -> bool
        {
            s_AppEvents.push_back("raise");
            managed::RaiseInvalidOperationException("no quitting now");
        });
    // The refusing handler is added first: its false ends the walk, and "agree" must not appear in
    // the events.
    ve::Application::add_wantsToQuit(refuse.Get());
    ve::Application::add_wantsToQuit(agree.Get());
    EXPECT_FALSE(ve::Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(s_AppEvents, (std::vector<std::string>{"refuse"}));

    s_AppEvents.clear();
    // The handlers are now agree, then raise. The exception is logged and does not count as a
    // refusal, so the result is true.
    ve::Application::remove_wantsToQuit(refuse.Get());
    ve::Application::add_wantsToQuit(raise.Get());
    apitest::LoggedMessages log;
    EXPECT_TRUE(ve::Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(s_AppEvents, (std::vector<std::string>{"agree", "raise"}));
    ASSERT_EQ(log.messages.size(), 1u);
    // Only a part of the message is searched for, as the logged text may hold more than the
    // exception's own words.
    EXPECT_NE(log.messages[0].find("no quitting now"), std::string::npos) << log.messages[0];
}

TEST_F(ApplicationApiTest, NotificationsReachTheirHandlers)
{
    using LogCallback = ve::LogMessageCallback;
    Ref<LogCallback> mainOnly =
        LogCallback::Create([](managed::String* text, managed::String*, ve::LogType) { s_AppEvents.push_back("main " + std::string(managed::String::ToUTF8(text).c_str())); });
    Ref<LogCallback> threaded =
        LogCallback::Create([](managed::String* text, managed::String*, ve::LogType) { s_AppEvents.push_back("threaded " + std::string(managed::String::ToUTF8(text).c_str())); });
    ve::Application::add_logMessage(mainOnly.Get());
    ve::Application::add_logMessageThreaded(threaded.Get());
    // With true as last argument both lists get the message, the main one first; with false only
    // the threaded list does. That gives "main a", "threaded a", "threaded b".
    ve::Application::CallLogCallback(AppText("a").Get(), AppText("").Get(), ve::LogType::Log, true);
    ve::Application::CallLogCallback(AppText("b").Get(), AppText("").Get(), ve::LogType::Log, false);

    ve::Application::add_focusChanged(ve::Application::FocusChangedHandler::Create([](bool focus) { s_AppEvents.push_back(focus ? "focus" : "blur"); }).Get());
    ve::Application::add_lowMemory(ve::MemoryWarningCallback::Create([] { s_AppEvents.push_back("low memory"); }).Get());
    ve::Application::add_quitting(ve::Application::QuittingHandler::Create([] { s_AppEvents.push_back("quitting"); }).Get());
    ve::Application::InvokeFocusChanged(false);
    ve::Application::CallLowMemory();
    ve::Application::Internal_ApplicationQuit();

    // Four blocks of the same order: a callback, an empty one, one that throws, and another
    // callback. The empty block is passed over. The exception ends the walk and reaches the
    // caller, so "render 3" is never noted.
    Ref<ve::BeforeRenderCallbacks::OrderBlockList> list = ve::BeforeRenderCallbacks::GetList();
    list->Add(managed::New<ve::BeforeRenderCallbacks::OrderBlock>(0, managed::Action<>::Create([] { s_AppEvents.push_back("render 1"); }).Get()));
    list->Add(managed::New<ve::BeforeRenderCallbacks::OrderBlock>(0, nullptr));
    list->Add(managed::New<ve::BeforeRenderCallbacks::OrderBlock>(
        0, managed::Action<>::Create([] { managed::RaiseInvalidOperationException("render failed"); }).Get()));
    list->Add(managed::New<ve::BeforeRenderCallbacks::OrderBlock>(0, managed::Action<>::Create([] { s_AppEvents.push_back("render 3"); }).Get()));
    EXPECT_EQ(CallAndCatch([] { ve::Application::InvokeOnBeforeRender(); }), "System.InvalidOperationException: render failed");
    EXPECT_FALSE(managed::Monitor::IsEntered(list.Get())) << "the lock is released before the exception leaves";

    EXPECT_EQ(s_AppEvents, (std::vector<std::string>{"main a", "threaded a", "threaded b", "blur", "low memory", "quitting", "render 1"}));
}

// Answers the status at once but lets requests for access go unanswered, so a microphone request
// stays pending until the test reports the answer itself.
class CameraOnlyDevices final : public IUserAuthorizationDevices
{
public:
    UserAuthorizationStatus GetStatus(UserAuthorizationMode medium) override
    {
        return medium == kUserAuthorizationWebCam ? kUserAuthorizationAuthorized : kUserAuthorizationNotDetermined;
    }
    void RequestAccess(UserAuthorizationMode) override {}
};

TEST_F(ApplicationApiTest, AuthorizationRequestsAndStatus)
{
    CameraOnlyDevices devices;
    Seam<IUserAuthorizationDevices>::ScopedOverride devicesSeam(&devices);
    EXPECT_TRUE(ve::Application::HasUserAuthorization(ve::UserAuthorization::WebCam));
    EXPECT_FALSE(ve::Application::HasUserAuthorization(static_cast<ve::UserAuthorization>(3)));

    // The microphone is undetermined, so this request has to wait for the device. A native handle
    // other than 0 marks an operation with a native part.
    Ref<ve::AsyncOperation> pending = ve::Application::RequestUserAuthorization(ve::UserAuthorization::Microphone);
    ASSERT_TRUE(pending);
    EXPECT_NE(pending->GetNativeHandle(), 0);
    {
        apitest::LoggedMessages log;
        // While one request is pending a second is refused with a log message. The caller still
        // gets an object and not null, so a script can yield it without a check; its handle is 0.
        Ref<ve::AsyncOperation> refused = ve::Application::RequestUserAuthorization(ve::UserAuthorization::Microphone);
        ASSERT_TRUE(refused) << "a managed operation without native part";
        EXPECT_EQ(refused->GetNativeHandle(), 0);
        EXPECT_EQ(log.messages, (std::vector<std::string>{"A RequestUserAuthorization is already pending."}));
    }
    // The answer has to be reported before it can be completed. Completing it ends the pending
    // state, so the next request gets a native operation again instead of a refusal.
    OnAuthorizationAnswered();
    EXPECT_TRUE(CompleteAnsweredUserAuthorization());
    Ref<ve::AsyncOperation> decided = ve::Application::RequestUserAuthorization(ve::UserAuthorization::WebCam);
    EXPECT_NE(decided->GetNativeHandle(), 0);
}
} // namespace
