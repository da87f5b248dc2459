/*
 * Registers the app's screen and camera classes with a managed image and connects the services
 * that those classes and the frame editors reach through interfaces. kScreensAssembly carries the
 * address of RegisterScreensClasses; that call installs the link opener and the mode-switch gate,
 * then registers the classes one after another, with the sequence targets installed just before
 * the scripted sequences. The gate keeps no state of its own: it looks up the frame editors'
 * record in the scene at each question.
 */
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "App/Shared/ContentNames.h"
#include "App/Screens/CameraOptionsPanel.h"
#include "App/Screens/CameraViewport.h"
#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Screens/ImageSequencePlayer.h"
#include "App/Screens/HelpScreens.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/MenuButtonLayout.h"
#include "App/Screens/MoviePlayer.h"
#include "App/Screens/MouseZoomOrbitCamera.h"
#include "App/Screens/OpenUrlBridge.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/RangeSelector.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/SafeAreaPanel.h"
#include "App/Screens/Sequences/ScreenLabels.h"
#include "App/Screens/Sequences/ScriptedSequence1.h"
#include "App/Screens/Sequences/ScriptedSequence2.h"
#include "App/Screens/Sequences/ScriptedSequence3.h"
#include "App/Screens/Sequences/ScriptedSequence4.h"
#include "App/Screens/Sequences/ScriptedSequence5.h"
#include "App/Screens/Sequences/SequenceServices.h"
#include "App/Screens/SketchOverlay.h"
#include "App/Screens/SmallBehaviours.h"
#include "App/Screens/SmallSceneScripts.h"
#include "App/Screens/SplashSequence.h"
#include "App/Screens/SwipeCarousel.h"
#include "App/Screens/TouchScripts.h"
#include "App/Screens/ViewTurnBack.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Image.h"

namespace Screens
{
namespace
{
// The frame editors below reach the bridge through their services.
class EditorUrlAnswer final : public Frames::EditorUrlBridge
{
public:
    // Hands the string on unchanged; the call is static, so no OpenUrlBridge object has to exist
    // in the scene.
    void OpenUrl(managed::String* url) override { OpenUrlBridge::OpenUrl(url); }
};

// Installed below by address, so it needs static lifetime; a local object would leave the frame
// editors with a dangling pointer.
EditorUrlAnswer s_EditorUrl;

// The cameras' mode-switch gate answered from the frame editors' record,
// found by name: pending while a guided tour is requested, the camera
// blocked while the sketch overlay is on. A scene without the record blocks
// nothing.
class RecordModeSwitchGate final : public ModeSwitchGate
{
public:
    bool IsPending() override
    {
        // Looked up anew at each call rather than cached, so a record that appears or goes with a
        // scene change is noticed at the next question.
        const managed::Ref<Frames::ModeSwitchRecord> record = FindRecord();
        // The record is tested before its field is read; with no record the answer is false, which
        // leaves the cameras free to move.
        return record && record->pending;
    }
    bool IsCameraBlocked() override
    {
        const managed::Ref<Frames::ModeSwitchRecord> record = FindRecord();
        return record && record->sketchActive;
    }

private:
    static managed::Ref<Frames::ModeSwitchRecord> FindRecord()
    {
        // The temporary string lives until the end of this full expression, so the raw pointer
        // from Get() stays valid for the whole of Find.
        const managed::Ref<VeltoEngine::GameObject> holder =
            VeltoEngine::GameObject::Find(managed::String::Create(ContentNames::kModeSwitchRecordObjectName).Get());
        // An object of the right name without the component gives an empty reference too, so both
        // callers have a single "no record" case to test.
        return holder ? holder->GetComponent<Frames::ModeSwitchRecord>() : managed::Ref<Frames::ModeSwitchRecord>();
    }
};

RecordModeSwitchGate s_RecordGate;
} // namespace

// Defined outside the unnamed namespace, so another unit that declares it can install the gate
// without registering the classes.
void InstallRecordModeSwitchGate()
{
    Seam<ModeSwitchGate>::Install(&s_RecordGate);
}

void RegisterScreensClasses(managed::Image& image)
{
    Frames::InstallEditorService<Frames::EditorUrlBridge>(&s_EditorUrl);
    InstallRecordModeSwitchGate();
    // From here on the order of the calls is part of the result: add or move a class only together
    // with whatever relies on the assembly's class order.
    image.Register<ControlPointCurve>();
    image.Register<ConfigurableOrbitCamera>();
    image.Register<PinchPanCamera>();
    image.Register<MouseDragCamera>();
    image.Register<CameraOptionsPanel>();
    image.Register<OpenUrlBridge>();
    image.Register<MainMenu>();
    image.Register<MenuButtonLayout>();
    image.Register<CameraViewport>();
    image.Register<SafeAreaPanel>();
    image.Register<ImageSequencePlayer>();
    image.Register<SwipeCarousel>();
    image.Register<PointerPicker>();
    image.Register<CameraRig>();
    image.Register<TouchOrbitCamera>();
    image.Register<MouseOrbitCamera>();
    image.Register<ViewTurnBack>();
    image.Register<ViewDragRotator>();
    // The helper registers its classes at this point of the order, so moving the call shifts the
    // place of the classes around it.
    RegisterSketchOverlayClasses(image);
    // The scripted sequences reach the camera rig, drag slots, selection and editor through
    // GetSequenceTargets(), so the targets are put in place before a sequence can run.
    InstallEditorSequenceTargets();
    InstallGuidedSequenceStarter();
    image.Register<ScriptedSequence1>();
    image.Register<ScriptedSequence2>();
    image.Register<ScriptedSequence3>();
    image.Register<ScriptedSequence4>();
    image.Register<ScriptedSequence5>();
    image.Register<ViewportLabel>();
    image.Register<CounterLabel>();
    image.Register<AxisLookAt>();
    image.Register<SwipeSpinner>();
    image.Register<LiftProp>();
    image.Register<SpinProp>();
    image.Register<LookAtTarget>();
    image.Register<DataPathLabel>();
    image.Register<PoseKeeper>();
    image.Register<CounterRotator>();
    image.Register<IdleHint>();
    image.Register<PersistentGuard>();
    image.Register<MessageLogger>();
    image.Register<MouseZoomOrbitCamera>();
    image.Register<SelectHighlighter>();
    image.Register<PartTouchHighlighter>();
    image.Register<ObjectDragWithUndo>();
    image.Register<SampleProjectButton>();
    image.Register<SplashSequence>();
    image.Register<SampleFramesLoader>();
    image.Register<SampleFramesApplier>();
    image.Register<RangeSelector>();
    image.Register<RangeHandleDrag>();
    image.Register<TargetCircler>();
    image.Register<FollowTargetX>();
    image.Register<DragMoveHighlight>();
    image.Register<ResetConfirmButton>();
    image.Register<TaggedNotices>();
    image.Register<LeaderLineLabel>();
    image.Register<DpiFontScaler>();
    image.Register<LimbAxisSet>();
    image.Register<LimbAxisPresets>();
    image.Register<LimbAxisRecord>();
    image.Register<SceneMarker>();
    image.Register<MoviePlayer>();
    RegisterHelpScreenClasses(image);
}

// A const object at namespace scope has internal linkage by default; the extern declaration in
// ScreensKit.h is what makes this one visible to other units. It holds just the name and the
// function's address, so nothing is registered during static initialization.
const managed::AssemblyRegistration kScreensAssembly = {kAppAssembly, &RegisterScreensClasses};
} // namespace Screens
