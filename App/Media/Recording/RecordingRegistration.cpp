/*
 * Fills the app assembly's image by passing it in turn to the registration functions of the
 * recorder and sharing sources, and pairs that entry point with the assembly's name in one
 * registration record.
 */
#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/NativeTextureRecorder.h"
#include "App/Media/Recording/OtherPlatformRecorders.h"
#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/RecordingExamples.h"
#include "App/Media/Recording/RecordingKit.h"
#include "App/Media/Recording/WorkQueue.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Media/Sharing/Payloads.h"
#include "App/Media/Sharing/ShareSheet.h"
#include "Host/ManagedRuntime/Image.h"

namespace Recording
{
// The call order decides the order of the classes, which is fixed for this assembly.
void RegisterRecordingClasses(managed::Image& image)
{
    RegisterWorkQueueClasses(image);
    RegisterRecorderCoreClasses(image);
    RegisterNativeTextureRecorderClasses(image);
    RegisterCameraRecordingClasses(image);
    RegisterOtherPlatformRecorderClasses(image);
    RegisterRecordingExampleClasses(image);
    // Sharing has its own namespace but registers into the same image.
    Sharing::RegisterSharingClasses(image);
    Sharing::RegisterFilePickerClasses(image);
    Sharing::RegisterShareSheetClasses(image);
}

const managed::AssemblyRegistration kRecordingAssembly = {kAppAssembly, &RegisterRecordingClasses};
} // namespace Recording
