/*
 * Audits the field layout of the classes in the app assembly together with a hand-kept list of
 * holder classes, and fails with the class name and the problems found for each one whose
 * description does not pass.
 */
#include <gtest/gtest.h>

#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/NativeTextureRecorder.h"
#include "App/Media/Recording/OtherPlatformRecorders.h"
#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "App/Media/Recording/WorkQueue.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Media/Sharing/ShareSheet.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"

namespace recordingtest
{
namespace
{
// A field left undescribed would be skipped by the collector's tracing: a
// queued action or a pending texture could be freed while still in use.
TEST(RecordingLayoutTest, EveryRecorderClassAndStaticsHolderIsFullyDescribed)
{
    EnsureRecordingTestEnvironment();
    const managed::Image* image = managed::FindImage(Recording::kAppAssembly);
    // ASSERT stops the test here, since the loop below dereferences the image.
    ASSERT_NE(image, nullptr);
    std::vector<const managed::Class*> classes;
    for (const managed::Class* klass : image->GetClasses())
        classes.push_back(klass);
    for (const managed::Class* statics :
         {Recording::DispatchHelperStatics::StaticClass(), Recording::WorkQueueStatics::StaticClass(),
          Recording::RecorderCoreStatics::StaticClass(), Recording::PlatformRecorderBStatics::StaticClass(),
          Recording::RenderEventTickerStatics::StaticClass(), Recording::FinishedPathDelivery::StaticClass(),
          Recording::VideoRecorderStatics::StaticClass(), Sharing::FilePickerCallbackHelperStatics::StaticClass(),
          Sharing::ShareResultHelperStatics::StaticClass(), Recording::ReadbackCommit::StaticClass(),
          Recording::ReadbackPathDelivery::StaticClass(), Recording::BackslashPathHandler::StaticClass()})
        classes.push_back(statics);
    // The count guards the walk itself: the 12 holders appended above leave 38 classes for the
    // image, so a class added to or dropped from the image fails here until the number is updated.
    // EXPECT lets the audit below run even then.
    EXPECT_EQ(classes.size(), 50u);
    for (const managed::Class* klass : classes)
    {
        // A fresh string for each class, so a failure prints only that class's problems.
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}
} // namespace
} // namespace recordingtest
