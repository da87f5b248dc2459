/*
 * Tests user authorization for camera and microphone against a fake platform layer whose answers
 * the tests set directly. The fixture installs the fake before each test and removes it
 * afterwards, since the code under test keeps the device pointer in a global. Requests only record
 * which media were asked; the tests then play the user by calling ReportUserAuthorizationAnswer
 * once for each answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Export/UserAuthorization.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/AsyncOperation.h"

namespace
{
class FakeAuthorizationDevices final : public IUserAuthorizationDevices
{
public:
    UserAuthorizationStatus GetStatus(UserAuthorizationMode medium) override
    {
        return medium == kUserAuthorizationWebCam ? camera : microphone;
    }
    // Records the question without answering it, so a request stays pending until the test
    // reports.
    void RequestAccess(UserAuthorizationMode medium) override { asked.push_back(medium); }

    UserAuthorizationStatus camera = kUserAuthorizationNotDetermined;
    UserAuthorizationStatus microphone = kUserAuthorizationNotDetermined;
    std::vector<UserAuthorizationMode> asked;
};

class UserAuthorizationTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUserAuthorizationDevices(&m_Devices); }
    void TearDown() override { SetUserAuthorizationDevices(nullptr); }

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
    // Mode is a bit mask in which 1 selects the camera and 3 both media. The second row leaves the
    // undetermined microphone out, so the camera alone decides; the last row selects nothing and
    // is authorised although both media are denied.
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
    SetUserAuthorizationDevices(nullptr);
    EXPECT_EQ(GetUserAuthorizationStatus(1), kUserAuthorizationDenied) << "without a platform layer no medium exists";
}

// Follows the single pending slot through its life: two media need two answers, a second request
// is refused with null until both have arrived, and then the slot is free again.
TEST_F(UserAuthorizationTest, ASecondRequestWhileOneIsPendingIsRefusedUntilEveryMediumAnswered)
{
    LogCapture log;
    AsyncOperation* first = CreateUserAuthorizationOperation(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsDone());
    EXPECT_EQ(m_Devices.asked, (std::vector<UserAuthorizationMode>{kUserAuthorizationWebCam, kUserAuthorizationMicrophone}));

    EXPECT_EQ(CreateUserAuthorizationOperation(kUserAuthorizationWebCam), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"A RequestUserAuthorization is already pending."}));

    ReportUserAuthorizationAnswer();
    EXPECT_FALSE(first->IsDone()) << "one of two media answered";
    // One answer is not enough to free the slot, even for a request that names just one medium.
    EXPECT_EQ(CreateUserAuthorizationOperation(kUserAuthorizationMicrophone), nullptr);
    ReportUserAuthorizationAnswer();
    EXPECT_TRUE(first->IsDone());
    // What remains is the creator's reference, which the test releases at the end.
    EXPECT_EQ(first->GetRefCount(), 1) << "the request let its reference go";
    // An answer with nothing pending is ignored; it must not count towards the request made next.
    ReportUserAuthorizationAnswer();

    AsyncOperation* next = CreateUserAuthorizationOperation(kUserAuthorizationWebCam);
    ASSERT_NE(next, nullptr);
    // Finishes the request so that the global pending slot is empty for the tests that follow.
    ReportUserAuthorizationAnswer();
    first->Release();
    next->Release();
}

TEST_F(UserAuthorizationTest, ADecidedRequestIsDoneAtOnceWithoutAsking)
{
    // One denied medium settles the combined status, so the undetermined microphone is not asked
    // about either.
    m_Devices.camera = kUserAuthorizationDenied;
    AsyncOperation* operation = CreateUserAuthorizationOperation(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(m_Devices.asked.empty());
    AsyncOperation* second = CreateUserAuthorizationOperation(kUserAuthorizationWebCam);
    EXPECT_NE(second, nullptr) << "nothing is pending";
    operation->Release();
    second->Release();
}
} // namespace
