/*
 * Races three answers from three threads against one request for two media, 200 rounds in a row,
 * and checks that each round completes exactly once. The threads are joined before the main thread
 * completes the request, so the race is among the answers alone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Misc/Scripting/UserAuthorization.h"
#include "Runtime/PreloadManager/AsyncOperation.h"

namespace
{
// Reports both media as undetermined, so each request stays pending instead of being done at once.
// Asking does nothing here, because the test's own threads give the answers.
class AskingStressDevices final : public IUserAuthorizationDevices
{
public:
    UserAuthorizationStatus GetStatus(UserAuthorizationMode) override { return kUserAuthorizationNotDetermined; }
    void RequestAccess(UserAuthorizationMode) override {}
};

// The waiter has no target object, so completion reaches it through its clean-up.
int IgnoreCountStressCompletion(Object*, void*)
{
    return 0;
}

void CountStressCompletion(void* count)
{
    ++*static_cast<int*>(count);
}

TEST(UserAuthorizationStressTest, TwoMediaAnsweredOnTwoThreadsCompleteOnce)
{
    AskingStressDevices devices;
    Seam<IUserAuthorizationDevices>::ScopedOverride devicesSeam(&devices);
    int completions = 0;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        AsyncOperation* operation = CreateUserAuthorizationOperation(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
        ASSERT_NE(operation, nullptr) << round;
        operation->SetCompletionCallback(&IgnoreCountStressCompletion, nullptr, &completions, &CountStressCompletion);
        // A third, late answer must change nothing.
        std::thread camera([] { OnAuthorizationAnswered(); });
        std::thread microphone([] { OnAuthorizationAnswered(); });
        std::thread late([] { OnAuthorizationAnswered(); });
        camera.join();
        microphone.join();
        late.join();
        EXPECT_TRUE(CompleteAnsweredUserAuthorization()) << round;
        // The first call lowered the answered flag and cleared the pending request, which also
        // lets the next round make its own.
        EXPECT_FALSE(CompleteAnsweredUserAuthorization()) << round;
        EXPECT_TRUE(operation->IsDone());
        // Drops the caller's reference; the request dropped its own when it completed.
        operation->Release();
    }
    EXPECT_EQ(completions, kRounds);
}
}
