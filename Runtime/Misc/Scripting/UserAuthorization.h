#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

class AsyncOperation;

// Permission to use the camera and the microphone: the status the device
// reports for each medium, and one request at a time that asks the user and
// completes when every medium asked has answered.
//
// Threads: main thread, except OnAuthorizationAnswered (any thread).

// Mode bits of VeltoEngine.UserAuthorization.
enum UserAuthorizationMode : int32_t
{
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2,
};

// Status of one medium or of a mode: not asked yet, authorised, or denied
// (restricted, refused, or no such medium).
enum UserAuthorizationStatus : int32_t
{
    kUserAuthorizationNotDetermined = 0,
    kUserAuthorizationAuthorized = 1,
    kUserAuthorizationDenied = 2,
};

// What the platform layer provides; without it (the null default) every
// medium is missing (denied), so requests complete at once and nothing is
// ever authorised.
class IUserAuthorizationDevices
{
public:
    virtual ~IUserAuthorizationDevices() = default;
    // The status of one medium (one mode bit).
    virtual UserAuthorizationStatus GetStatus(UserAuthorizationMode /*medium*/) { return kUserAuthorizationDenied; }
    // Asks the user for one medium; the answer comes later through
    // ReportUserAuthorizationAnswer.
    virtual void RequestAccess(UserAuthorizationMode /*medium*/) {}
};
VELTO_SEAM(IUserAuthorizationDevices, GetUserAuthorizationDevices, "")

// The combined status of the media of `mode`: denied when any is denied,
// authorised when all are (and for no media at all), else not determined.
UserAuthorizationStatus GetUserAuthorizationStatus(int32_t mode);

// A new operation (the caller holds its one reference): done at once when
// the status of `mode` is decided, else pending until every medium asked has
// answered. Null, with "A RequestUserAuthorization is already pending."
// logged, while an earlier request is pending.
AsyncOperation* CreateUserAuthorizationOperation(int32_t mode);

// The platform's report that the user answered for one medium of the pending
// request, from any thread. The last answer marks the request answered; it
// completes at the next CompleteAnsweredUserAuthorization. Answers without a
// pending request, or beyond the media it asked for, change nothing.
void OnAuthorizationAnswered();
// The platform event pump's step on the main thread: an answered request is
// marked done, runs its completion and is let go, and the next request may be
// made. True when one completed.
bool CompleteAnsweredUserAuthorization();

// VeltoEngine.Application::RequestUserAuthorization: the managed operation,
// or null when the request is refused.
ScriptingObjectRef Application_RequestUserAuthorization(int32_t mode);
// VeltoEngine.Application::HasUserAuthorization.
bool Application_HasUserAuthorization(int32_t mode);
