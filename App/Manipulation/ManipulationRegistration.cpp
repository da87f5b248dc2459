/*
 * Lists the managed classes of the manipulation code for the app's assembly.
 * RegisterManipulationClasses adds them to an image that others may also fill, while
 * kManipulationAssembly bundles them with the posing kit as a complete registration.
 */
#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragMembers.h"
#include "App/Manipulation/ManipulationKit.h"
#include "App/Manipulation/ManipulationServices.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "Host/ManagedRuntime/Image.h"

namespace Manipulation
{
namespace
{
void RegisterPosingAndManipulationClasses(managed::Image& image)
{
    Posing::RegisterPosingKitClasses(image);
    RegisterManipulationClasses(image);
}
} // namespace

// The sequence of calls is the fixed class order, so a class inserted or moved here shifts those
// after it.
void RegisterManipulationClasses(managed::Image& image)
{
    image.Register<FrameChangedHandler>();
    image.Register<SegmentFollower>();
    image.Register<TransformFollower>();
    image.Register<FigureRig>();
    image.Register<PartDragController>();
    image.Register<PartDragController01>();
    image.Register<PartDragController140>();
    image.Register<PartDragController141>();
    image.Register<PartDragController142>();
    image.Register<PartDragController162>();
    image.Register<PartDragController164>();
}

// The extern declaration in ManipulationKit.h gives this constant external linkage; a
// namespace-scope const is otherwise local to its source file.
const managed::AssemblyRegistration kManipulationAssembly = {kAppAssembly, &RegisterPosingAndManipulationClasses};
} // namespace Manipulation
