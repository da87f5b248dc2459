/*
 * Checks how user-authorisation requests and queued platform messages travel through
 * ProcessPendingPlatformEvents. The host answers a request when the run loop turns, but the
 * operation completes only at the pump after that, so the tests drive the two steps separately.
 * The capture-device statuses, the run loop and the device information are process-wide, and the
 * fixture resets them on both sides of a test. Callbacks write to a counter and to a list of step
 * names, from which the tests read how often and in what order the pump acted.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/CaptureDevice.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/Scripting/UserAuthorization.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class PlatformEventsTest : public ::testing::Test
{
protected:
    // As a member it exists before SetUp and outlives TearDown, so the devices SetUp installs fall
    // within its lifetime.
    Seam<IUserAuthorizationDevices>::ScopedOverride m_UserAuthorizationDevicesSeam;
    void SetUp() override
    {
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ios::CaptureDevice::ResetAuthorizations();
        ios::RunLoop::Main().Reset();
        ResetDeviceInformationForTests();
        InstallPlatformUserAuthorization();
    }
    void TearDown() override
    {
        ResetDeviceInformationForTests();
        ios::CaptureDevice::ResetAuthorizations();
        ios::RunLoop::Main().Reset();
    }
    Seam<DeviceInformationServices>::ScopedOverride m_DeviceInformationServicesSeam;
};

// The waiter has no target object, so completion reaches it through its clean-up.
int IgnoreCountPlatformEventCompletion(Object*, void*)
{
    return 0;
}

void CountPlatformEventCompletion(void* count)
{
    // The pointer is the third argument of SetCompletionCallback and is dereferenced unchecked, so
    // whoever registers this must pass a live int.
    ++*static_cast<int*>(count);
}

TEST_F(PlatformEventsTest, AnAnsweredRequestCompletesAtTheNextPumpOnce)
{
    AsyncOperation* microphone = CreateUserAuthorizationOperation(kUserAuthorizationMicrophone);
    ASSERT_NE(microphone, nullptr);
    int completions = 0;
    microphone->SetCompletionCallback(&IgnoreCountPlatformEventCompletion, nullptr, &completions, &CountPlatformEventCompletion);
    {
        // One slot serves both kinds of request: while the microphone is pending, a webcam request
        // gets null and a log message. The block limits the capture to that one call.
        LogCapture log;
        EXPECT_EQ(CreateUserAuthorizationOperation(kUserAuthorizationWebCam), nullptr);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"A RequestUserAuthorization is already pending."}));
    }

    // This turn only records the host's answer. IsDone stays false and the count stays 0 until the
    // pump runs.
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(CaptureAuthorizationStatus(2), 1) << "the host answered";
    EXPECT_FALSE(microphone->IsDone());
    EXPECT_EQ(completions, 0);

    ProcessPendingPlatformEvents();
    EXPECT_TRUE(microphone->IsDone());
    EXPECT_EQ(completions, 1);
    // The one reference left belongs to the test, which gives it up with Release below.
    EXPECT_EQ(microphone->GetRefCount(), 1) << "the slot let its reference go";
    // The slot is empty by now, so a second pump must not call the clean-up again.
    ProcessPendingPlatformEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Application_HasUserAuthorization(kUserAuthorizationMicrophone));
    microphone->Release();

    // A status that is already settled needs no question to the user: the operation comes back
    // done without a run loop turn or a pump. Done says nothing about permission, which is why
    // HasUserAuthorization is asked separately.
    ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeVideo, ios::kAuthorizationDenied);
    AsyncOperation* refused = CreateUserAuthorizationOperation(kUserAuthorizationWebCam);
    ASSERT_NE(refused, nullptr) << "the slot is empty again";
    EXPECT_TRUE(refused->IsDone());
    EXPECT_FALSE(Application_HasUserAuthorization(kUserAuthorizationWebCam));
    refused->Release();
}

TEST_F(PlatformEventsTest, StatusesCombineTheDevicesAnswers)
{
    struct Case
    {
        int camera, microphone;
        int32_t mode;
        UserAuthorizationStatus expected;
    };
    const int authorised = ios::kAuthorizationAuthorized;
    const int denied = ios::kAuthorizationDenied;
    const int open = ios::kAuthorizationNotDetermined;
    // Mode 0 asks for no device and so counts as authorised even with both open. Mode 3 asks for
    // both: one denial settles it, while authorised plus open is still undetermined. Restricted
    // counts as denied.
    const Case cases[] = {
        {open, open, 0, kUserAuthorizationAuthorized},         {denied, open, 1, kUserAuthorizationDenied},
        {denied, open, 3, kUserAuthorizationDenied},           {authorised, open, 3, kUserAuthorizationNotDetermined},
        {authorised, authorised, 3, kUserAuthorizationAuthorized}, {ios::kAuthorizationRestricted, open, 1, kUserAuthorizationDenied},
    };
    for (const Case& c : cases)
    {
        ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeVideo, c.camera);
        ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeAudio, c.microphone);
        EXPECT_EQ(GetUserAuthorizationStatus(c.mode), c.expected) << c.camera << " " << c.microphone << " " << c.mode;
    }
}

// The pump's steps as this test sees them: the answered request's completion
// and each "OnApplicationPause" a scene object receives.
std::vector<std::string> g_PumpSteps;

void RecordPumpedPause(void*, Object&, int32_t, MessageData& data)
{
    // Pause and resume arrive as the same message, told apart only by the flag they carry.
    g_PumpSteps.push_back(data.boolValue ? "pause" : "resume");
}

void RecordPumpedAuthorisation(void*)
{
    // The display step comes first: its flag is already down here.
    g_PumpSteps.push_back(GetEntryLayerState().displayListChanged ? "authorisation before displays" : "authorisation");
}

TEST_F(PlatformEventsTest, OnePassRunsDisplaysAuthorisationPauseAndResumeInThatOrderEachOnce)
{
    inputtests::EnsureInputClassesForTests();
    // The callback is tied to Transform, the component the listener is created with, so one
    // message to the listener leaves one entry in the list.
    GetMessageHandler().RegisterMessageCallback(TypeOf<Transform>(), kOnApplicationPause, &RecordPumpedPause);
    GetMessageHandler().BuildSupportTable();
    GameObject* listener = CreateGameObject("Listener", "Transform", nullptr);
    ASSERT_NE(listener, nullptr);
    g_PumpSteps.clear();

    AsyncOperation* microphone = CreateUserAuthorizationOperation(kUserAuthorizationMicrophone);
    ASSERT_NE(microphone, nullptr);
    microphone->SetCompletionCallback(&IgnoreCountPlatformEventCompletion, nullptr, nullptr, &RecordPumpedAuthorisation);
    // The answer has to be in before the pump, otherwise the authorisation step would find nothing
    // to complete and the list would lack its first entry.
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    // No managed display class is loaded here: the display step calls nothing
    // and only lowers its flag.
    GetEntryLayerState().displayListChanged = true;
    QueuePauseMessage();
    QueueResumeMessage();

    ProcessPendingPlatformEvents();
    // The plain "authorisation" also proves the display step: had the flag still been up, the
    // entry would read "authorisation before displays".
    EXPECT_EQ(g_PumpSteps, (std::vector<std::string>{"authorisation", "pause", "resume"}));
    EXPECT_FALSE(GetEntryLayerState().displayListChanged);
    EXPECT_FALSE(IsPauseMessageQueued());
    EXPECT_FALSE(IsResumeMessageQueued());
    ProcessPendingPlatformEvents();
    EXPECT_EQ(g_PumpSteps.size(), 3u) << "each once";

    microphone->Release();
    DestroyObjectImmediate(listener);
}
}
