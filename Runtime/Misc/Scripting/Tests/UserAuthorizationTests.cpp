/*
 * Checks the permission rules against a fake device layer: how the statuses of two media combine,
 * how one pending request blocks the next, and when a request needs no asking. The fake never
 * answers by itself, so a test plays the platform by calling OnAuthorizationAnswered and the event
 * pump by calling CompleteAnsweredUserAuthorization. The pending request is shared by the whole
 * process, so each test must complete what it leaves pending, or the next test's request is
 * refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/Scripting/UserAuthorization.h"
#include "Runtime/PreloadManager/AsyncOperation.h"

namespace
{
// Gives out whatever statuses the test sets and records the media asked, in order. It sends no
// answer of its own.
class FakeAuthorizationDevices final : public IUserAuthorizationDevices
{
public:
    UserAuthorizationStatus GetStatus(UserAuthorizationMode medium) override
    {
        return medium == kUserAuthorizationWebCam ? camera : microphone;
    }
    void RequestAccess(UserAuthorizationMode medium) override { asked.push_back(medium); }

    UserAuthorizationStatus camera = kUserAuthorizationNotDetermined;
    UserAuthorizationStatus microphone = kUserAuthorizationNotDetermined;
    std::vector<UserAuthorizationMode> asked;
};

// Puts the fake in place before each test. Both media start undetermined, so a request made
// without further set-up is pending.
class UserAuthorizationTest : public ::testing::Test
{
protected:
    Seam<IUserAuthorizationDevices>::ScopedOverride m_UserAuthorizationDevicesSeam;
    void SetUp() override { m_UserAuthorizationDevicesSeam.Install(&m_Devices); }

    FakeAuthorizationDevices m_Devices;
};

TEST_F(UserAuthorizationTest, TheCombinedStatusIsDeniedByAnyMediumAndAuthorisedOnlyByAll)
{
    struct Case
    {
        UserAuthorizationStatus camera, microphone;
        int32_t mode;
        UserAuthorizationStatus expected;
    };
    // Mode 3 is both bits, 1 + 2. In the second row mode 1 leaves the undetermined microphone out,
    // so the camera alone decides. In the last row mode 0 names no medium, so neither denial is
    // read and the result stays authorised.
    const Case cases[] = {
        {kUserAuthorizationAuthorized, kUserAuthorizationNotDetermined, 3, kUserAuthorizationNotDetermined},
        {kUserAuthorizationAuthorized, kUserAuthorizationNotDetermined, 1, kUserAuthorizationAuthorized},
        {kUserAuthorizationAuthorized, kUserAuthorizationAuthorized, 3, kUserAuthorizationAuthorized},
        {kUserAuthorizationNotDetermined, kUserAuthorizationDenied, 3, kUserAuthorizationDenied},
        {kUserAuthorizationDenied, kUserAuthorizationAuthorized, 3, kUserAuthorizationDenied},
        {kUserAuthorizationDenied, kUserAuthorizationDenied, 0, kUserAuthorizationAuthorized},
    };
    for (const Case& c : cases)
    {
        m_Devices.camera = c.camera;
        m_Devices.microphone = c.microphone;
        EXPECT_EQ(GetUserAuthorizationStatus(c.mode), c.expected) << c.camera << " " << c.microphone << " mode " << c.mode;
        EXPECT_EQ(Application_HasUserAuthorization(c.mode), c.expected == kUserAuthorizationAuthorized);
    }
    // Null brings back the default devices, which report every medium as denied.
    m_UserAuthorizationDevicesSeam.Install(nullptr);
    EXPECT_EQ(GetUserAuthorizationStatus(1), kUserAuthorizationDenied) << "without a platform layer no medium exists";
}

TEST_F(UserAuthorizationTest, ASecondRequestWhileOneIsPendingIsRefusedUntilTheAnsweredRequestCompletes)
{
    LogCapture log;
    AsyncOperation* first = CreateUserAuthorizationOperation(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsDone());
    // The camera is asked before the microphone because the media table lists it first; the order
    // of the bits in the mode expression plays no part.
    EXPECT_EQ(m_Devices.asked, (std::vector<UserAuthorizationMode>{kUserAuthorizationWebCam, kUserAuthorizationMicrophone}));
    int completions = 0;
    // No target object: completion reaches the waiter through its clean-up.
    first->SetCompletionCallback([](Object*, void*) { return 0; }, nullptr, &completions, [](void* count) { ++*static_cast<int*>(count); });

    EXPECT_EQ(CreateUserAuthorizationOperation(kUserAuthorizationWebCam), nullptr);
    // The whole list is compared, so this also shows that the first request logged nothing.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"A RequestUserAuthorization is already pending."}));

    OnAuthorizationAnswered();
    // The count went from 2 to 1, and the flag is raised only by the answer that takes it to 0.
    EXPECT_FALSE(CompleteAnsweredUserAuthorization()) << "one of two media answered";
    EXPECT_FALSE(first->IsDone());
    OnAuthorizationAnswered();
    EXPECT_FALSE(first->IsDone()) << "answers only count; the main thread completes";
    EXPECT_EQ(CreateUserAuthorizationOperation(kUserAuthorizationMicrophone), nullptr) << "answered but not yet completed";
    // One answer too many: the count is already 0, so it changes neither the count nor the raised
    // flag.
    OnAuthorizationAnswered();
    EXPECT_TRUE(CompleteAnsweredUserAuthorization());
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(first->GetRefCount(), 1) << "the request let its reference go";
    EXPECT_FALSE(CompleteAnsweredUserAuthorization());
    // With nothing pending the count must stay at 0. If it dropped to -1, the next request would
    // still overwrite it, but a stored early answer would complete that request before the user
    // replied.
    OnAuthorizationAnswered();

    AsyncOperation* next = CreateUserAuthorizationOperation(kUserAuthorizationWebCam);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(CompleteAnsweredUserAuthorization()) << "an answer before the request counts for nothing";
    EXPECT_FALSE(next->IsDone());
    OnAuthorizationAnswered();
    EXPECT_TRUE(CompleteAnsweredUserAuthorization());
    EXPECT_TRUE(next->IsDone());
    // The second operation has no callback, and the first one's clean-up must not run again.
    EXPECT_EQ(completions, 1);
    first->Release();
    next->Release();
}

TEST_F(UserAuthorizationTest, ADecidedRequestIsDoneAtOnceWithoutAsking)
{
    // One denial settles the combined status although the microphone is still undetermined, so the
    // user is asked for neither.
    m_Devices.camera = kUserAuthorizationDenied;
    AsyncOperation* operation = CreateUserAuthorizationOperation(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(m_Devices.asked.empty());
    // An operation that is done from the start is never stored as the pending request, so it
    // blocks nothing.
    AsyncOperation* second = CreateUserAuthorizationOperation(kUserAuthorizationWebCam);
    EXPECT_NE(second, nullptr) << "nothing is pending";
    operation->Release();
    second->Release();
}
} // namespace
