/*
 * Frees the native records behind managed notifications, dropping the platform reference before
 * the memory. Each address may be given back only once, because the record is deleted and the
 * address then dangles.
 */
#include "Runtime/Export/NotificationHelper.bindings.h"

void DestroyRemoteNotification(RemoteNotificationRecord& record)
{
    record.userInfo = nullptr;
}

void NotificationHelper_DestroyLocal(intptr_t address)
{
    LocalNotificationHolder* holder = reinterpret_cast<LocalNotificationHolder*>(address);
    if (holder == nullptr)
        return;
    holder->notification = nullptr;
    delete holder;
}

void NotificationHelper_DestroyRemote(intptr_t address)
{
    RemoteNotificationRecord* record = reinterpret_cast<RemoteNotificationRecord*>(address);
    if (record == nullptr)
        return;
    DestroyRemoteNotification(*record);
    delete record;
}
