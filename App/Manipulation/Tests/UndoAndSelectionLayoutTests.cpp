#include <gtest/gtest.h>

#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"

namespace
{
class UndoAndSelectionLayoutTest : public manipulationtest::ManipulationTest
{
};

// A field left undescribed would be skipped by the collector's tracing and
// by the stored form of a scene's components; the image holds the frame
// classes too.
TEST_F(UndoAndSelectionLayoutTest, EveryClassOfTheAppImageIsFullyDescribed)
{
    const managed::Image* image = managed::FindImage(Manipulation::kAppAssembly);
    ASSERT_NE(image, nullptr);
    int classes = 0;
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        ++classes;
    }
    EXPECT_GE(classes, 12);
}
} // namespace
