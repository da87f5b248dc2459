#include "App/Manipulation/EditorUndoAnswers.h"
#include "App/Manipulation/PointerProbes.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/SmallSceneComponents.h"
#include "App/Manipulation/SpinningIcon.h"
#include "App/Manipulation/Timeline/FrameTimeline.h"
#include "App/Manipulation/Timeline/TimelineWidgets.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Manipulation/UndoHistory.h"
#include "Host/ManagedRuntime/Image.h"

namespace Manipulation
{
void RegisterUndoAndSelectionClasses(managed::Image& image)
{
    image.Register<UndoHistory>();
    image.Register<SelectionHud>();
    image.Register<SpinningIcon>();
    // The small scene components.
    image.Register<NameKindTag>();
    image.Register<ViewportLayoutTrigger>();
    image.Register<CurveFollower>();
    image.Register<StopwatchProbe>();
    image.Register<PoseKeeper>();
    image.Register<FaceFirstChild>();
    image.Register<ClosePanelButton>();
    image.Register<PopupCloseButton>();
    // The pointer probes and the tint switch.
    image.Register<TintSwitch>();
    image.Register<TapTagProbe>();
    image.Register<SideRayProbe>();
    image.Register<PickSwitchTarget>();
    image.Register<PickByColliderName>();
    image.Register<FrameTimingProbe>();
    // The play-range knobs of the frame strip.
    image.Register<FrameTimeline>();
    image.Register<FrameTimelineB>();
    // The drag behaviour the part controllers switch.
    image.Register<DragIndicator>();
    // The frame editors below reach the history, the display and the knobs
    // through their services.
    InstallEditorUndoAnswers();
    InstallTimelineWidgets();
}
} // namespace Manipulation
