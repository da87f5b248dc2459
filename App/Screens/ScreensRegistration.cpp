#include "App/Screens/CameraOptionsPanel.h"
#include "App/Screens/CameraViewport.h"
#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Screens/ImageSequencePlayer.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/SafeAreaPanel.h"
#include "App/Screens/SketchOverlay.h"
#include "App/Screens/SwipeCarousel.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Image.h"

namespace Screens
{
void RegisterScreensClasses(managed::Image& image)
{
    image.Register<ControlPointCurve>();
    image.Register<ConfigurableOrbitCamera>();
    image.Register<PinchPanCamera>();
    image.Register<MouseDragCamera>();
    image.Register<CameraOptionsPanel>();
    image.Register<OpenUrlBridge>();
    image.Register<MainMenu>();
    image.Register<CameraViewport>();
    image.Register<SafeAreaPanel>();
    image.Register<ImageSequencePlayer>();
    image.Register<SwipeCarousel>();
    RegisterSketchOverlayClasses(image);
}

const managed::AssemblyRegistration kScreensAssembly = {kAppAssembly, &RegisterScreensClasses};
} // namespace Screens
