/*
 * Connects the engine's camera and microphone permission queries to the device's capture
 * authorisation. The status is read on the spot, while a request returns nothing and its outcome
 * is left to the callback hooked up at installation.
 */
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "Runtime/Misc/Scripting/UserAuthorization.h"

namespace
{
// The engine's camera and microphone over the device's capture
// authorisation: the mode bits are the device's kinds (1 camera, 2 microphone).
class PlatformUserAuthorizationDevices final : public IUserAuthorizationDevices
{
public:
    UserAuthorizationStatus GetStatus(UserAuthorizationMode medium) override
    {
        switch (CaptureAuthorizationStatus(static_cast<int>(medium)))
        {
        case 0:
            return kUserAuthorizationNotDetermined;
        case 1:
            return kUserAuthorizationAuthorized;
        // Every code other than 0 and 1 counts as denied, so an unexpected value never reads as a
        // grant.
        default:
            return kUserAuthorizationDenied;
        }
    }
    void RequestAccess(UserAuthorizationMode medium) override { RequestCaptureAuthorization(static_cast<int>(medium)); }
};

PlatformUserAuthorizationDevices s_PlatformUserAuthorizationDevices;
} // namespace

void InstallPlatformUserAuthorization()
{
    Seam<IUserAuthorizationDevices>::Install(&s_PlatformUserAuthorizationDevices);
    GetDeviceInformationServices().captureAuthorizationFinished = &OnAuthorizationAnswered;
}
