/*
 * Combines the authorization of several media into one status and runs at most one request for
 * access at a time. A request that is already decided yields a finished operation; otherwise the
 * operation is kept in a global, the devices are asked, and each reported answer counts down until
 * the last one completes it. The globals have no lock of their own.
 */
#include "Runtime/Export/UserAuthorization.h"

#include "Runtime/Export/AsyncOperation.bindings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AsyncOperation.h"

namespace
{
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

IUserAuthorizationDevices* s_UserAuthorizationDevices = nullptr;

// The request waiting for answers, with the reference it keeps until then.
UserAuthorizationOperation* s_PendingAuthorization = nullptr;
// Answers still awaited; meaningful only while a request is pending.
int s_PendingAuthorizationAnswers = 0;

// Without a platform layer every medium is denied, so a request finishes at once instead of
// waiting for answers nobody would send.
UserAuthorizationStatus MediumStatus(UserAuthorizationMode medium)
{
    return s_UserAuthorizationDevices != nullptr ? s_UserAuthorizationDevices->GetStatus(medium) : kUserAuthorizationDenied;
}

constexpr UserAuthorizationMode kUserAuthorizationMedia[] = {kUserAuthorizationWebCam, kUserAuthorizationMicrophone};
} // namespace

void SetUserAuthorizationDevices(IUserAuthorizationDevices* devices)
{
    s_UserAuthorizationDevices = devices;
}

// Denied outweighs not determined, which outweighs authorised, whatever the order of the media.
// Camera authorised and microphone undetermined goes from authorised to not determined. A mode
// that selects no medium stays authorised.
UserAuthorizationStatus GetUserAuthorizationStatus(int32_t mode)
{
    UserAuthorizationStatus combined = kUserAuthorizationAuthorized;
    for (UserAuthorizationMode medium : kUserAuthorizationMedia)
    {
        if ((mode & medium) == 0)
            continue;
        const UserAuthorizationStatus status = MediumStatus(medium);
        if (combined == kUserAuthorizationDenied || status == kUserAuthorizationDenied)
            combined = kUserAuthorizationDenied;
        else if (combined != kUserAuthorizationAuthorized || status != kUserAuthorizationAuthorized)
            combined = kUserAuthorizationNotDetermined;
    }
    return combined;
}

AsyncOperation* CreateUserAuthorizationOperation(int32_t mode)
{
    if (s_PendingAuthorization != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return nullptr;
    }
    if (GetUserAuthorizationStatus(mode) != kUserAuthorizationNotDetermined)
        return NewAsyncOperation<UserAuthorizationOperation>(kMemDefault, true);

    UserAuthorizationOperation* operation = NewAsyncOperation<UserAuthorizationOperation>(kMemDefault, false);
    // This second reference belongs to the pending slot, so the operation outlives a caller that
    // releases its own early.
    operation->Retain();
    s_PendingAuthorization = operation;
    s_PendingAuthorizationAnswers = 0;
    // The full count is set before anyone is asked; an answer arriving inside RequestAccess would
    // otherwise complete the request too soon.
    for (UserAuthorizationMode medium : kUserAuthorizationMedia)
        s_PendingAuthorizationAnswers += (mode & medium) != 0 ? 1 : 0;
    // Not determined means the platform layer is there to ask.
    for (UserAuthorizationMode medium : kUserAuthorizationMedia)
        if ((mode & medium) != 0)
            s_UserAuthorizationDevices->RequestAccess(medium);
    return operation;
}

void ReportUserAuthorizationAnswer()
{
    UserAuthorizationOperation* operation = s_PendingAuthorization;
    // With two media the first answer lowers the count to 1 and returns; the second reaches 0 and
    // goes on.
    if (operation == nullptr || --s_PendingAuthorizationAnswers > 0)
        return;
    // The slot is emptied before the completion runs, so a handler may start a new request. The
    // release comes last because it may destroy the operation.
    s_PendingAuthorization = nullptr;
    operation->Finish();
    operation->InvokeCompletion();
    operation->Release();
}

ScriptingObjectRef Application_RequestUserAuthorization(int32_t mode)
{
    return WrapAsyncOperation(CreateUserAuthorizationOperation(mode));
}

bool Application_HasUserAuthorization(int32_t mode)
{
    return GetUserAuthorizationStatus(mode) == kUserAuthorizationAuthorized;
}
