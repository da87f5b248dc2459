/*
 * Keeps one authorisation status per media type in a process-wide map, with each access under one
 * mutex. A request settles an undecided type at once, but its completion is told later through the
 * main run loop.
 */
#include "Host/iOS/CaptureDevice.h"

#include <map>
#include <mutex>

#include "Host/iOS/RunLoop.h"

namespace ios
{

const char* const kMediaTypeVideo = "vide";
const char* const kMediaTypeAudio = "soun";

namespace
{
std::mutex& AuthorizationMutex()
{
    // Built on first use, so callers running during static initialisation find it ready.
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, int>& Authorizations()
{
    static std::map<std::string, int> statuses;
    return statuses;
}
} // namespace

int CaptureDevice::AuthorizationStatusForMediaType(const std::string& mediaType)
{
    std::lock_guard<std::mutex> lock(AuthorizationMutex());
    const auto found = Authorizations().find(mediaType);
    return found != Authorizations().end() ? found->second : kAuthorizationNotDetermined;
}

void CaptureDevice::RequestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> completion)
{
    bool granted = false;
    {
        std::lock_guard<std::mutex> lock(AuthorizationMutex());
        // A type not seen before is inserted as 0, which is kAuthorizationNotDetermined.
        int& status = Authorizations()[mediaType];
        // A denied or restricted status stays as it is and yields false.
        if (status == kAuthorizationNotDetermined)
            status = kAuthorizationAuthorized;
        granted = status == kAuthorizationAuthorized;
    }
    // The mutex is already released, and the answer is copied, so a later reset does not change
    // it.
    if (completion)
        RunLoop::Main().DispatchMainAsync([completion, granted] { completion(granted); });
}

void CaptureDevice::SetAuthorizationStatusForTesting(const std::string& mediaType, int status)
{
    std::lock_guard<std::mutex> lock(AuthorizationMutex());
    Authorizations()[mediaType] = status;
}

void CaptureDevice::ResetAuthorizations()
{
    std::lock_guard<std::mutex> lock(AuthorizationMutex());
    Authorizations().clear();
}

} // namespace ios
