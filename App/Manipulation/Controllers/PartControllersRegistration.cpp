/*
 * Puts the app's managed classes for dragging, turning and placing the figure into an image, and
 * connects three hooks through which other parts of the app reach them.
 * RegisterPartControllerClasses installs the hooks first and then registers the classes in one
 * fixed sequence. RegisterAppClassesUpToPartControllers runs the registrations of the earlier kits
 * on the same image and ends with that function. kPartControllersAssembly pairs it with the app
 * assembly's name, so a loader can take the whole set as one assembly.
 */
#include "App/Frames/FramesKit.h"
#include "App/Manipulation/Camera/OrbitCameraRig.h"
#include "App/Manipulation/Controllers/EditorFollowerAnswer.h"
#include "App/Manipulation/Controllers/FigurePlacement.h"
#include "App/Manipulation/Controllers/FrameEditingPositionDrags.h"
#include "App/Manipulation/Controllers/FrameEditingRotators.h"
#include "App/Manipulation/Controllers/LimitedPartRotators.h"
#include "App/Manipulation/Controllers/ManipulationServices.h"
#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragController03.h"
#include "App/Manipulation/Controllers/PartDragController06.h"
#include "App/Manipulation/Controllers/PartDragController07.h"
#include "App/Manipulation/Controllers/PartDragController101.h"
#include "App/Manipulation/Controllers/PartDragController102.h"
#include "App/Manipulation/Controllers/PartDragController161.h"
#include "App/Manipulation/Controllers/PartDragController163.h"
#include "App/Manipulation/Controllers/PartDragMembers.h"
#include "App/Manipulation/Controllers/PartDragTurnHandles.h"
#include "App/Manipulation/Controllers/PartPositionDrag.h"
#include "App/Manipulation/Controllers/PositionDragMembers.h"
#include "App/Manipulation/Controllers/SequenceAnswers.h"
#include "App/Manipulation/Menu/ClickOnSpaceKey.h"
#include "App/Manipulation/Menu/DesktopMouse.h"
#include "App/Manipulation/Menu/ModeButton.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/Rig/RigNavigationAnswer.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Media/Movies/MovieKitRegistration.h"
#include "App/Posing/PosingKit.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Image.h"

namespace Manipulation
{
namespace
{
// All six calls add to the same image, so their order decides the order of the classes in it. The
// last call also installs the three hooks, so loading through kPartControllersAssembly needs no
// separate step for them.
void RegisterAppClassesUpToPartControllers(managed::Image& image)
{
    MovieKit::RegisterMovieKitClasses(image);
    Posing::RegisterPosingKitClasses(image);
    Frames::RegisterFramesClasses(image);
    Screens::RegisterScreensClasses(image);
    RegisterUndoAndSelectionClasses(image);
    RegisterPartControllerClasses(image);
}
} // namespace

// A caller that runs this directly gets the hooks as well as the classes, but not the kits that
// come earlier in the assembly; those have their own registration calls.
void RegisterPartControllerClasses(managed::Image& image)
{
    // The frame editors below reach the figure controller through their
    // follower hook.
    InstallEditorFollowerAnswer();
    // The guided sequences of the screens below drive the rig, the
    // controllers and the selection display through their targets.
    InstallSequenceAnswers();
    // The first editor's playback and export have the figure rig recapture
    // its joint points.
    InstallRigNavigationAnswer();
    image.Register<SegmentFollower>();
    image.Register<TransformFollower>();
    image.Register<FigureRig>();
    // Registered even though its Describe flags it abstract: the shared fields and the virtual
    // OnFrameChanged and Undo are described on this base.
    image.Register<PartDragController>();
    image.Register<PartDragController01>();
    // The numbers follow no ascending order here (01, then 140 to 142, 162, 164, 101, 03). The
    // sequence itself is what counts, so sorting the lines by number would change the assembly's
    // class order.
    image.Register<PartDragController140>();
    image.Register<PartDragController141>();
    image.Register<PartDragController142>();
    image.Register<PartDragController162>();
    image.Register<PartDragController164>();
    image.Register<PartDragController101>();
    image.Register<PartDragController03>();
    image.Register<PartDragController102>();
    image.Register<PartDragController06>();
    image.Register<PartDragController120>();
    image.Register<PartDragController05>();
    image.Register<PartDragController121>();
    image.Register<PartDragController07>();
    image.Register<TurnHandle>();
    image.Register<PartDragController160>();
    image.Register<PartDragController165>();
    image.Register<PartDragController163>();
    image.Register<PartDragController161>();
    // The frame-editing rotators and position drags.
    image.Register<FrameEditingRotator>();
    image.Register<PartDragController08>();
    image.Register<PartDragController09>();
    image.Register<PartDragController40>();
    image.Register<PartDragController43>();
    image.Register<FrameEditingPositionDrag>();
    image.Register<PartDragController11>();
    image.Register<PartDragController10>();
    image.Register<PartDragController51>();
    image.Register<PartPositionDrag>();
    // The limited rotators and toggles.
    image.Register<LimitedPartRotator>();
    // The run from 31 to 46 leaves out 32, 40, 41 and 43. Controllers 40 and 43 are registered
    // with the frame-editing rotators above, 32 and 41 after PartToggle below.
    image.Register<PartDragController31>();
    image.Register<PartDragController33>();
    image.Register<PartDragController34>();
    image.Register<PartDragController35>();
    image.Register<PartDragController36>();
    image.Register<PartDragController37>();
    image.Register<PartDragController38>();
    image.Register<PartDragController39>();
    image.Register<PartDragController42>();
    image.Register<PartDragController44>();
    image.Register<PartDragController45>();
    image.Register<PartDragController46>();
    image.Register<PartToggle>();
    image.Register<PartDragController32>();
    image.Register<PartDragController41>();
    // The whole-figure placement tools.
    image.Register<StageTurntable>();
    image.Register<FigureScreenDrag>();
    image.Register<FigureMoveHandle>();
    // The main menu's mode button and the desktop cursor.
    image.Register<ModeButton>();
    image.Register<CursorPoint>();
    image.Register<DesktopMouse>();
    image.Register<ClickOnSpaceKey>();
    // The guided sequences' orbit camera rig.
    image.Register<OrbitCameraRig>();
}

// The extern declaration in PartControllersKit.h gives this constant external linkage. Without
// that include, a const at namespace scope would be local to this source file and other files
// could not link to it.
const managed::AssemblyRegistration kPartControllersAssembly = {kAppAssembly, &RegisterAppClassesUpToPartControllers};
} // namespace Manipulation
