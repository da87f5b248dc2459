/*
 * Combines the device's camera and microphone permissions and runs one user request at a time. A
 * request that needs asking is stored as pending with the number of answers it waits for. Platform
 * threads count that number down and raise a flag with the last answer; the main thread then picks
 * up the flag, finishes the operation and frees the place for the next request. The three atomics
 * are the only state the threads share, and the operation itself is touched on the main thread
 * alone.
 */
#include "Runtime/Misc/Scripting/UserAuthorization.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/SceneManager/Scripting/AsyncOperation.bindings.h"

namespace
{
// Progress jumps from 0 to 1 with the flag. A plain bool is enough because answering threads never
// reach the operation.
class UserAuthorizationOperation final : public AsyncOperation
{
public:
    UserAuthorizationOperation(MemLabelId label, bool done) : AsyncOperation(label), m_Done(done) {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
    void Finish() { m_Done = true; }

private:
    bool m_Done;
};


// The request waiting for answers, with the reference it keeps until it
// completes. The platform answers on its own threads: they only count down and,
// with the last answer, raise the answered flag; the main thread completes.
std::atomic<UserAuthorizationOperation*> s_PendingAuthorization{nullptr};
// Answers still awaited; 0 when no request waits, so stray answers find nothing to count.
std::atomic<int> s_PendingAuthorizationAnswers{0};
// Raised by the answer that takes the count from 1 to 0, lowered when the main thread completes
// the request.
std::atomic<bool> s_PendingAuthorizationAnswered{false};

UserAuthorizationStatus MediumStatus(UserAuthorizationMode medium)
{
    return GetUserAuthorizationDevices().GetStatus(medium);
}

// The order in which media are combined and asked. Mode bits not listed here are ignored.
constexpr UserAuthorizationMode kUserAuthorizationMedia[] = {kUserAuthorizationWebCam, kUserAuthorizationMicrophone};
} // namespace

UserAuthorizationStatus GetUserAuthorizationStatus(int32_t mode)
{
    // Authorised is the neutral start: a mode without a known medium keeps it.
    UserAuthorizationStatus combined = kUserAuthorizationAuthorized;
    for (UserAuthorizationMode medium : kUserAuthorizationMedia)
    {
        if ((mode & medium) == 0)
            continue;
        const UserAuthorizationStatus status = MediumStatus(medium);
        // Denied sticks whatever follows. Authorised then undetermined gives undetermined, and a
        // denial after that still turns the result to denied.
        if (combined == kUserAuthorizationDenied || status == kUserAuthorizationDenied)
            combined = kUserAuthorizationDenied;
        else if (combined != kUserAuthorizationAuthorized || status != kUserAuthorizationAuthorized)
            combined = kUserAuthorizationNotDetermined;
    }
    return combined;
}

AsyncOperation* CreateUserAuthorizationOperation(int32_t mode)
{
    if (s_PendingAuthorization.load() != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return nullptr;
    }
    if (GetUserAuthorizationStatus(mode) != kUserAuthorizationNotDetermined)
        return NewAsyncOperation<UserAuthorizationOperation>(kMemDefault, true);

    UserAuthorizationOperation* operation = NewAsyncOperation<UserAuthorizationOperation>(kMemDefault, false);
    // The second reference belongs to the pending request: the caller may release its own before
    // the user answers.
    operation->Retain();
    int answers = 0;
    for (UserAuthorizationMode medium : kUserAuthorizationMedia)
        answers += (mode & medium) != 0 ? 1 : 0;
    // Must come before the count is set. Lowered afterwards, it could wipe out the flag of a last
    // answer that had already arrived, and the request would stay pending.
    s_PendingAuthorizationAnswered.store(false);
    s_PendingAuthorization.store(operation);
    // Counted before asking: an answer may arrive on another thread at once.
    s_PendingAuthorizationAnswers.store(answers);
    // Not determined means the platform layer is there to ask.
    for (UserAuthorizationMode medium : kUserAuthorizationMedia)
        if ((mode & medium) != 0)
            GetUserAuthorizationDevices().RequestAccess(medium);
    return operation;
}

void OnAuthorizationAnswered()
{
    int remaining = s_PendingAuthorizationAnswers.load();
    while (remaining > 0)
    {
        // A failed exchange reloads the remaining count, so the loop checks for 0 again. With 1
        // left and two threads answering, one takes it to 0 and raises the flag; the other then
        // sees 0 and leaves.
        if (s_PendingAuthorizationAnswers.compare_exchange_weak(remaining, remaining - 1))
        {
            if (remaining == 1)
                s_PendingAuthorizationAnswered.store(true);
            return;
        }
    }
}

bool CompleteAnsweredUserAuthorization()
{
    // Reads and lowers the flag in one step, so one answered request completes once.
    if (!s_PendingAuthorizationAnswered.exchange(false))
        return false;
    // Cleared before the completion runs, so a callback may already make the next request.
    UserAuthorizationOperation* operation = s_PendingAuthorization.exchange(nullptr);
    if (operation == nullptr)
        return false;
    // Finished first, so the callback sees the operation as done. The release comes last because
    // it may drop the final reference.
    operation->Finish();
    operation->InvokeCompletion();
    operation->Release();
    return true;
}

ScriptingObjectRef Application_RequestUserAuthorization(int32_t mode)
{
    return WrapAsyncOperation(CreateUserAuthorizationOperation(mode));
}

bool Application_HasUserAuthorization(int32_t mode)
{
    return GetUserAuthorizationStatus(mode) == kUserAuthorizationAuthorized;
}
