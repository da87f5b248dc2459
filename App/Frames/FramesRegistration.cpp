#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/PrefsStore.h"
#include "Host/ManagedRuntime/Image.h"

namespace Frames
{
void RegisterFramesClasses(managed::Image& image)
{
    image.Register<PrefsArrayType>();
    image.Register<PrefsStore>();
    image.Register<FrameSnapshot>();
}

const managed::AssemblyRegistration kFramesAssembly = {kAppAssembly, &RegisterFramesClasses};
} // namespace Frames
