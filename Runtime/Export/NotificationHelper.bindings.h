#pragma once

#include <cstdint>

#include "Host/iOS/Object.h"

// The native side of the managed local and remote notifications: each shell
// holds the address of one of these records, made by the engine when it hands
// a platform notification to managed code, and gives it back here when it is
// finalized.

// A local notification's holder: the platform notification object.
struct LocalNotificationHolder
{
    ios::Ref<ios::Object> notification;
};

// A remote notification's record: the platform object of its contents.
struct RemoteNotificationRecord
{
    ios::Ref<ios::Object> userInfo;
};

// Releases the platform object the record holds.
void DestroyRemoteNotification(RemoteNotificationRecord& record);

// The addresses come as the managed shells keep them. A null address does
// nothing; otherwise the holder's platform notification
// is released and the holder (made with new) freed.
void NotificationHelper_DestroyLocal(intptr_t holder);
// A null address does nothing; otherwise the record is destroyed
// (DestroyRemoteNotification) and freed (it was made with new).
void NotificationHelper_DestroyRemote(intptr_t record);
