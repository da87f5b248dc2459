#include "App/Media/Recording/NativeTextureRecorder.h"
#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/RecordingKit.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/Image.h"

namespace Recording
{
void RegisterRecordingClasses(managed::Image& image)
{
    RegisterWorkQueueClasses(image);
    RegisterRecorderCoreClasses(image);
    RegisterNativeTextureRecorderClasses(image);
}

const managed::AssemblyRegistration kRecordingAssembly = {kAppAssembly, &RegisterRecordingClasses};
} // namespace Recording
