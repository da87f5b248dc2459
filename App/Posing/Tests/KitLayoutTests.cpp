#include <gtest/gtest.h>

#include "App/Posing/PosingKit.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"

namespace posingtest
{
namespace
{
// A field left undescribed would be skipped by the collector's tracing and
// by the stored form of a figure's components.
TEST(PosingKitLayoutTest, EveryClassOfTheKitIsFullyDescribed)
{
    EnsurePosingTestEnvironment();
    const managed::Image* image = managed::FindImage(Posing::kAppAssembly);
    ASSERT_NE(image, nullptr);
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}
} // namespace
} // namespace posingtest
