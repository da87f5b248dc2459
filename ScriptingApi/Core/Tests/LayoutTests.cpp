#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
// Every data member of every class of the API's assemblies is described, and
// the shell's one field sits where the engine writes it.
TEST(ScriptingApiLayoutTest, EveryClassIsFullyDescribedAndTheCachedPointerIsAt16)
{
    apitest::EnsureScriptingApiTestEnvironment();
    for (const char* assembly : {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kSharedInternalsModuleAssembly})
    {
        const managed::Image* image = managed::FindImage(assembly);
        ASSERT_NE(image, nullptr) << assembly;
        for (const managed::Class* klass : image->GetClasses())
        {
            core::string problems;
            EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        }
    }
    const managed::Field* cachedPtr = VeltoEngine::Object::StaticClass()->FindField("m_CachedPtr");
    ASSERT_NE(cachedPtr, nullptr);
    EXPECT_EQ(cachedPtr->GetOffset(), 16);
    EXPECT_EQ(VeltoEngine::Object::StaticClass()->GetInstanceSize(), 24u);
}
} // namespace
