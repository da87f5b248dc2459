#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/VeltoAnalytics/VeltoAnalyticsModule.h"

namespace
{
void EnsureAnalyticsApiEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoAnalyticsModuleRegistration);
        return true;
    }();
    (void)ready;
}
} // namespace

TEST(VeltoAnalyticsApi, TheAssemblyLoadsByItsFileName)
{
    EnsureAnalyticsApiEnvironment();
    EXPECT_NE(managed::FindImage(VeltoEngine::kVeltoAnalyticsModuleAssembly), nullptr);
}
