#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/TextureResampler.h"
#include "Host/ManagedRuntime/Image.h"

namespace Frames
{
void RegisterFramesClasses(managed::Image& image)
{
    image.Register<PrefsArrayType>();
    image.Register<PrefsStore>();
    image.Register<FrameSnapshot>();
    image.Register<IResizableTexture>();
    image.Register<RowBand>();
    image.Register<ResamplePass>();
    image.Register<TextureResampler>();
    image.Register<RowBandWorker>();
    image.Register<FrameEditorA>();
    image.Register<FrameEditorA::FrameChangedHandler>();
    image.Register<FrameEditorAGhost>();
}

const managed::AssemblyRegistration kFramesAssembly = {kAppAssembly, &RegisterFramesClasses};
} // namespace Frames
