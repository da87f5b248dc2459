/*
 * Audits the described field layout of every class in the application's managed image and checks
 * that the drag controllers and the helper classes beside them are registered there. The one test
 * walks the image's class list, runs the layout audit on each class and gathers the full names in
 * a set. It then looks up a fixed list of names in that set, because a class missing from the
 * image would otherwise pass unnoticed: the audit visits only what the image lists.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"

namespace partdragtest
{
namespace
{
// A field left undescribed would be skipped by the collector's tracing and
// by the stored form of a scene's controllers.
TEST(PartControllersLayoutTest, EveryClassIsFullyDescribed)
{
    EnsurePartDragTestEnvironment();
    const managed::Image* image = managed::FindImage(Manipulation::kAppAssembly);
    // Stops the test here on a null image, since the loop below dereferences it.
    ASSERT_NE(image, nullptr);
    std::set<std::string> names;
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        names.insert(klass->GetFullName().c_str());
    }
    // The list is a minimum: other classes in the image are audited without being named here, but
    // their absence goes unnoticed until they are added.
    for (const char* name : {"Manipulation.SegmentFollower", "Manipulation.TransformFollower", "Manipulation.FigureRig",
                             "Manipulation.PartDragController", "Manipulation.PartDragController01", "Manipulation.PartDragController140",
                             "Manipulation.PartDragController141", "Manipulation.PartDragController142", "Manipulation.PartDragController162",
                             "Manipulation.PartDragController164", "Manipulation.PartDragController101",
                             "Manipulation.PartDragController03", "Manipulation.PartDragController102",
                             "Manipulation.PartDragController06", "Manipulation.PartDragController120",
                             "Manipulation.PartDragController05", "Manipulation.PartDragController121",
                             "Manipulation.PartDragController07", "Manipulation.TurnHandle", "Manipulation.PartDragController160",
                             "Manipulation.PartDragController165", "Manipulation.PartDragController163", "Manipulation.PartDragController161"})
        EXPECT_EQ(names.count(name), 1u) << name;
}
} // namespace
} // namespace partdragtest
