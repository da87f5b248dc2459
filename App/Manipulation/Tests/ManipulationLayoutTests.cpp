#include <gtest/gtest.h>

#include <string>

#include "App/Manipulation/ManipulationKit.h"
#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"

namespace manipulationtest
{
namespace
{
// A field left undescribed would be skipped by the collector's tracing and
// by the stored form of a scene's controllers.
TEST(ManipulationLayoutTest, EveryClassIsFullyDescribed)
{
    EnsureManipulationTestEnvironment();
    const managed::Image* image = managed::FindImage(Manipulation::kAppAssembly);
    ASSERT_NE(image, nullptr);
    int manipulationClasses = 0;
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        if (std::string(klass->GetFullName().c_str()).rfind("Manipulation.", 0) == 0)
            ++manipulationClasses;
    }
    EXPECT_EQ(manipulationClasses, 11);
}
} // namespace
} // namespace manipulationtest
