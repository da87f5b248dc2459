#pragma once

#include <functional>
#include <string>

namespace ios
{

extern const char* const kMediaTypeVideo;
extern const char* const kMediaTypeAudio;

enum AuthorizationStatus : int
{
    kAuthorizationNotDetermined = 0,
    kAuthorizationRestricted = 1,
    kAuthorizationDenied = 2,
    kAuthorizationAuthorized = 3,
};

// The user's answer to camera and microphone access. Nobody is asked here: a
// request of an undecided media type authorises it, and the completion runs
// on a later pass of the main run loop. Any thread.
class CaptureDevice
{
public:
    static int AuthorizationStatusForMediaType(const std::string& mediaType);
    static void RequestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> completion);
    // Tests: the answer a media type has (denied or restricted), or every
    // type undecided again.
    static void SetAuthorizationStatusForTesting(const std::string& mediaType, int status);
    static void ResetAuthorizations();
};

} // namespace ios
