#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"

// The managed shells of the platform's local and remote notifications: each
// holds the address of the engine's record of its platform object and hands
// it back to the engine when finalized. The engine makes them; nothing here
// makes one.
namespace VeltoEngine::iOS
{
class LocalNotification final : public managed::Object
{
    MANAGED_CLASS(LocalNotification, managed::Object)

public:
    void Finalize() override;

    intptr_t m_Ptr = 0;
};

// The platform's reference date (2001-01-01 00:00:00 UTC) in ticks.
class LocalNotificationStatics final : public managed::Object
{
    MANAGED_CLASS(LocalNotificationStatics, managed::Object)

public:
    void Initialize();

    int64_t m_NSReferenceDateTicks = 0;
};

class RemoteNotification final : public managed::Object
{
    MANAGED_CLASS(RemoteNotification, managed::Object)

public:
    void Finalize() override;

    intptr_t m_Ptr = 0;
};

class NotificationHelper final : public managed::Object
{
    MANAGED_CLASS(NotificationHelper, managed::Object)

public:
    static void DestroyLocal(intptr_t target);
    static void DestroyRemote(intptr_t target);

private:
    NotificationHelper() = default;
};
} // namespace VeltoEngine::iOS
