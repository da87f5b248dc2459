#include "App/Frames/FramesKit.h"
#include "App/Frames/PrefsStore.h"
#include "Host/ManagedRuntime/Image.h"

namespace Frames
{
void RegisterFramesClasses(managed::Image& image)
{
    image.Register<PrefsArrayType>();
    image.Register<PrefsStore>();
}

const managed::AssemblyRegistration kFramesAssembly = {kAppAssembly, &RegisterFramesClasses};
} // namespace Frames
