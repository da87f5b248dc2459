#include <gtest/gtest.h>

#include <cstdint>

#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/iOS/Object.h"
#include "Runtime/Export/NotificationHelper.bindings.h"
#include "ScriptingApi/Core/Notifications.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
namespace vi = VeltoEngine::iOS;

// A platform notification object that counts the live ones.
class PlatformNotification final : public ios::Object
{
public:
    PlatformNotification() { ++s_Alive; }
    ~PlatformNotification() override { --s_Alive; }

    static inline int s_Alive = 0;
};

using NotificationsApiTest = apitest::ScriptingApiTest;

// A finalized shell hands its record back through the engine's call: the
// platform object loses the record's reference (a second holder keeps it
// alive, then it goes with the last), and the record is freed.
TEST_F(NotificationsApiTest, FinalizedShellsReleaseTheirPlatformObjectsThroughTheEnginesCalls)
{
    PlatformNotification::s_Alive = 0;
    ios::Ref<ios::Object> keptLocal = ios::MakeRef<PlatformNotification>();
    ios::Ref<ios::Object> keptRemote = ios::MakeRef<PlatformNotification>();
    {
        LocalNotificationHolder* holder = new LocalNotificationHolder;
        holder->notification = keptLocal;
        RemoteNotificationRecord* record = new RemoteNotificationRecord;
        record->userInfo = keptRemote;
        ASSERT_EQ(keptLocal->RetainCount(), 2);
        ASSERT_EQ(keptRemote->RetainCount(), 2);

        managed::Ref<vi::LocalNotification> local = managed::New<vi::LocalNotification>();
        local->m_Ptr = reinterpret_cast<intptr_t>(holder);
        managed::Ref<vi::RemoteNotification> remote = managed::New<vi::RemoteNotification>();
        remote->m_Ptr = reinterpret_cast<intptr_t>(record);
    }
    EXPECT_EQ(keptLocal->RetainCount(), 1);
    EXPECT_EQ(keptRemote->RetainCount(), 1);
    keptLocal = nullptr;
    keptRemote = nullptr;
    EXPECT_EQ(PlatformNotification::s_Alive, 0);
}

// Shells the engine never filled, and the calls with no record, do nothing.
TEST_F(NotificationsApiTest, ShellsWithoutARecordAndNullRecordsAreLeftAlone)
{
    {
        managed::Ref<vi::LocalNotification> local = managed::New<vi::LocalNotification>();
        managed::Ref<vi::RemoteNotification> remote = managed::New<vi::RemoteNotification>();
    }
    vi::NotificationHelper::DestroyLocal(0);
    vi::NotificationHelper::DestroyRemote(0);

    // A record whose platform object is already gone is freed all the same.
    vi::NotificationHelper::DestroyLocal(reinterpret_cast<intptr_t>(new LocalNotificationHolder));
    vi::NotificationHelper::DestroyRemote(reinterpret_cast<intptr_t>(new RemoteNotificationRecord));
}

TEST_F(NotificationsApiTest, TheReferenceDateIsTheStartOf2001InUtcTicks)
{
    // 63113904000 seconds from 0001-01-01 to 2001-01-01, in 100 ns ticks.
    EXPECT_EQ(managed::GetStatics<vi::LocalNotificationStatics>()->m_NSReferenceDateTicks, INT64_C(631139040000000000));
}
} // namespace
