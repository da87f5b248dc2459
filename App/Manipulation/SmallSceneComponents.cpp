/*
 * Holds the bodies of the small scene behaviours and registers each with the managed runtime. The
 * Describe functions bind methods and fields to the text names they are registered under, so a
 * renamed C++ method keeps its message as long as the string stays. Where a behaviour depends on
 * another object or component, its first message (Awake or Start) looks that up and stores it in a
 * field, and later messages work from the field, so the lookup has to run first. Required
 * references pass through SceneRequire, which turns an absent one into a managed exception.
 */
#include "App/Manipulation/SmallSceneComponents.h"

#include <string>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/SceneScriptTexts.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/CameraViewport.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Screens/SafeAreaPanel.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace Manipulation
{
namespace
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
namespace Names = SceneScriptTexts;

// Gate between a reference and its use: an absent object raises the managed NullReferenceException
// here, so callers can chain member calls without tests of their own. Presence is decided by
// Posing::IsPresent, not by a plain null test.
template <class T> T& SceneRequire(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return *reference;
}

Transform& SceneTransformOf(VeltoEngine::Component* component)
{
    return SceneRequire(Posing::TransformOf(component));
}

// Builds a std::string from the characters up to the first zero, copied before the temporary text
// goes away. The result can therefore be compared with the name constants by content and kept by
// the caller.
std::string SceneNameOf(VeltoEngine::Object& object)
{
    return managed::String::ToUTF8(object.get_name().Get()).c_str();
}
} // namespace

// Registers the type without fields or messages. Its name comes from the shared ContentNames
// constant, so this registration and other users of that constant cannot drift apart.
void DragIndicator::Describe(managed::ClassBuilder<DragIndicator>& d)
{
    d.Name(kManipulationNamespace, ContentNames::kDragBehaviourTypeName, kAppAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(DragIndicator)

void NameKindTag::Describe(managed::ClassBuilder<NameKindTag>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "NameKindTag", kAppAssembly).Flags(kTypeSealed);
    d.Field("kind", &NameKindTag::kind, kFieldPublic);
    d.Method<&NameKindTag::Start>("Start", kMethodPrivate);
    d.Method<&NameKindTag::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(NameKindTag)

void NameKindTag::Start()
{
    // The comparison is exact and case-sensitive. A name that matches none of the three leaves
    // kind as it was, which is 0 unless something set the public field earlier.
    const std::string name = SceneNameOf(SceneRequire(get_gameObject()));
    if (name == Names::kKindTwoName)
        kind = 2;
    else if (name == Names::kKindOneName)
        kind = 1;
    else if (name == Names::kKindThreeName)
        kind = 3;
}

void ViewportLayoutTrigger::Describe(managed::ClassBuilder<ViewportLayoutTrigger>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "ViewportLayoutTrigger", kAppAssembly).Flags(kTypeSealed);
    d.Field("scope", &ViewportLayoutTrigger::scope, kFieldPublic);
    d.Field("eventMask", &ViewportLayoutTrigger::eventMask, kFieldPublic);
    // Not serialized, because Awake looks the canvas up again for each instance.
    d.Field("canvas", &ViewportLayoutTrigger::canvas, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ViewportLayoutTrigger::Awake>("Awake", kMethodPrivate);
    d.Method<&ViewportLayoutTrigger::OnEnable>("OnEnable", kMethodPrivate);
    d.Method<&ViewportLayoutTrigger::Start>("Start", kMethodPrivate);
    d.Method<&ViewportLayoutTrigger::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kMethodPrivate);
    d.Method<&ViewportLayoutTrigger::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&ViewportLayoutTrigger::Apply>("Apply", kMethodPublic);
    d.Method<&ViewportLayoutTrigger::HasEvent>("HasEvent", kMethodPublic).Params({"mask"});
}
MANAGED_CLASS_DEFINE(ViewportLayoutTrigger)

void ViewportLayoutTrigger::Awake()
{
    // The canvas has to be stored before Apply, which needs it for scope 0. With the default mask
    // of 2 Apply runs right here.
    canvas = GetComponent<VeltoEngine::Canvas>();
    if (HasEvent(kWakeUp))
        Apply();
}

void ViewportLayoutTrigger::OnEnable()
{
    if (HasEvent(kEnable))
        Apply();
}

void ViewportLayoutTrigger::Start()
{
    if (HasEvent(kStart))
        Apply();
}

void ViewportLayoutTrigger::OnRectTransformDimensionsChange()
{
    // The mask is a set of bits: with eventMask 20 (4 + 16) the layout is applied on enable and on
    // each rectangle change, while 20 & 8 is 0, so Start does nothing.
    if (HasEvent(kRectChange))
        Apply();
}

void ViewportLayoutTrigger::OnDisable()
{
    if (HasEvent(kDisable))
        Apply();
}

void ViewportLayoutTrigger::Apply()
{
    // Scope 1 updates the camera viewports found by type, wherever they sit; scope 0 updates only
    // panels found from this object downwards. Other values do nothing.
    if (scope == 1)
    {
        Ref<VeltoEngine::ArrayOf<Screens::CameraViewport>> viewports = VeltoEngine::Object::FindObjectsOfType<Screens::CameraViewport>();
        for (int32_t i = 0; viewports && i < viewports->GetLength(); ++i)
            SceneRequire(viewports->Data()[i]).ApplyViewportRect();
    }
    else if (scope == 0)
    {
        // The safe-area panels carry the layout by the sorting order.
        Ref<VeltoEngine::ArrayOf<Screens::SafeAreaPanel>> panels = GetComponentsInChildren<Screens::SafeAreaPanel>(false);
        // A null array counts as empty. The canvas is required inside the loop, so an object
        // without panels needs none.
        for (int32_t i = 0; panels && i < panels->GetLength(); ++i)
        {
            VeltoEngine::Canvas& own = *managed::Cast<VeltoEngine::Canvas>(&SceneRequire(canvas));
            SceneRequire(panels->Data()[i]).UpdateSafeAreaLayout(own.get_sortingOrder());
        }
    }
}

void CurveFollower::Describe(managed::ClassBuilder<CurveFollower>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "CurveFollower", kAppAssembly).Flags(kTypeSealed);
    d.Field("pointStart", &CurveFollower::pointStart, kFieldPublic);
    d.Field("pointEnd", &CurveFollower::pointEnd, kFieldPublic);
    d.Field("pointA", &CurveFollower::pointA, kFieldPublic);
    d.Field("pointB", &CurveFollower::pointB, kFieldPublic);
    d.Field("pointC", &CurveFollower::pointC, kFieldPublic);
    d.Field("follower", &CurveFollower::follower, kFieldPublic);
    d.Field("curve", &CurveFollower::curve, kFieldPrivate | kFieldNotSerialized);
    d.Method<&CurveFollower::Start>("Start", kMethodPrivate);
    d.Method<&CurveFollower::Update>("Update", kMethodPrivate);
    d.Method<&CurveFollower::Refresh>("Refresh", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(CurveFollower)

void CurveFollower::Start()
{
    curve = GetComponent<Screens::ControlPointCurve>();
    Refresh();
}

void CurveFollower::Update()
{
    Refresh();
}

void CurveFollower::Refresh()
{
    // The curve and its array are checked before the first write, so an array shorter than five
    // raises with its points unchanged.
    Screens::ControlPointCurve& path = SceneRequire(curve);
    if (!path.points)
        managed::RaiseNullReferenceException();
    if (path.points->GetLength() < 5)
        managed::RaiseIndexOutOfRangeException();
    // Order along the curve, which differs from the order of the fields: the end point comes last,
    // after A, B and C.
    const Ref<Transform> order[5] = {pointStart, pointA, pointB, pointC, pointEnd};
    // Each transform is checked as its turn comes. If pointB is absent, entries 0 and 1 already
    // hold this frame's positions when the exception is raised, and the follower does not move.
    for (int i = 0; i < 5; ++i)
        path.points->Data()[i] = SceneRequire(order[i]).get_position();
    // Read only after all five points are written, so the follower matches this frame's curve.
    SceneRequire(follower).set_position(path.GetWorldPoint(kCurveParameter));
}

void StopwatchProbe::Describe(managed::ClassBuilder<StopwatchProbe>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "StopwatchProbe", kAppAssembly).Flags(kTypeSealed);
    d.Method<&StopwatchProbe::Start>("Start", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(StopwatchProbe)

void StopwatchProbe::Start()
{
    // Seconds from the stopwatch's own tick rate (a nanosecond here).
    Ref<managed::Stopwatch> watch = managed::New<managed::Stopwatch>();
    for (int reading = 0; reading < 2; ++reading)
    {
        // Reset clears the elapsed time, so the second reading does not include the first.
        watch->Reset();
        watch->Start();
        watch->Stop();
        // Both sides become float before the division, as whole-number division would give 0 for
        // anything under a second. 500 ticks of a nanosecond give 0.0000005.
        const float seconds = static_cast<float>(watch->GetElapsedTicks()) / static_cast<float>(managed::Stopwatch::kFrequency);
        VeltoEngine::Debug::Log(managed::Box(seconds).Get());
    }
}

void PoseKeeper::Describe(managed::ClassBuilder<PoseKeeper>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PoseKeeper", kAppAssembly).Flags(kTypeSealed);
    d.Field("savedPosition", &PoseKeeper::savedPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("savedRotation", &PoseKeeper::savedRotation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PoseKeeper::Start>("Start", kMethodPrivate);
    d.Method<&PoseKeeper::RestorePose>("RestorePose", kMethodPublic);
    // The two restoring messages.
    d.Method<&PoseKeeper::RestorePose>("OnDisable", kMethodPrivate);
    // One method serves under three names: callers use RestorePose, and the two messages run the
    // same code.
    d.Method<&PoseKeeper::RestorePose>("OnBecameVisible", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PoseKeeper)

void PoseKeeper::Start()
{
    Transform& own = SceneTransformOf(this);
    savedPosition = own.get_position();
    savedRotation = own.get_rotation();
}

void PoseKeeper::RestorePose()
{
    // Start has to have saved the pose first; until then the fields hold the origin and the
    // identity rotation, and a call would move the object there.
    Transform& own = SceneTransformOf(this);
    own.set_position(savedPosition);
    own.set_rotation(savedRotation);
}

void FaceFirstChild::Describe(managed::ClassBuilder<FaceFirstChild>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FaceFirstChild", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &FaceFirstChild::target, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FaceFirstChild::Start>("Start", kMethodPrivate);
    d.Method<&FaceFirstChild::Face>("Face", kMethodPublic);
    // The two facing messages.
    d.Method<&FaceFirstChild::Face>("LateUpdate", kMethodPrivate);
    d.Method<&FaceFirstChild::Face>("OnBecameVisible", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FaceFirstChild)

void FaceFirstChild::Start()
{
    // The child is chosen once. Reordering the children later does not change the target.
    target = SceneRequire(SceneTransformOf(this).GetChild(0)).get_gameObject();
}

void FaceFirstChild::Face()
{
    Transform& own = SceneTransformOf(this);
    Transform& toward = SceneRequire(managed::Cast<Transform>(SceneRequire(target).get_transform().Get()));
    // Position and up axis are both read before the turn, since turning the object carries its
    // child along and changes its up axis.
    own.LookAt(toward.get_position(), own.get_up());
}

void ClosePanelButton::Describe(managed::ClassBuilder<ClosePanelButton>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "ClosePanelButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("panel", &ClosePanelButton::panel, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ClosePanelButton::Start>("Start", kMethodPrivate);
    d.Method<&ClosePanelButton::Close>("Close", kMethodPublic);
}
MANAGED_CLASS_DEFINE(ClosePanelButton)

void ClosePanelButton::Start()
{
    panel = GameObject::Find(managed::String::Create(Names::kClosablePanelName).Get());
}

void ClosePanelButton::Close()
{
    GameObject& own = SceneRequire(get_gameObject());
    // With the button's own name the object itself is hidden; with any other name its parent is,
    // and a parent must then exist.
    Ref<GameObject> hidden = SceneNameOf(own) == Names::kCloseButtonName
                                 ? get_gameObject()
                                 : SceneRequire(SceneTransformOf(this).get_parent()).get_gameObject();
    SceneRequire(hidden).SetActive(false);
    // Comes second, so if the panel is absent the exception is raised after the button or its
    // parent is already hidden.
    SceneRequire(panel).SetActive(false);
}

void PopupCloseButton::Describe(managed::ClassBuilder<PopupCloseButton>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PopupCloseButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("editorObject", &PopupCloseButton::editorObject, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PopupCloseButton::Start>("Start", kMethodPrivate);
    d.Method<&PopupCloseButton::Close>("Close", kMethodPublic);
}
MANAGED_CLASS_DEFINE(PopupCloseButton)

void PopupCloseButton::Start()
{
    editorObject = GameObject::FindWithTag(managed::String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
}

void PopupCloseButton::Close()
{
    // The object found by tag at start is reused, but its editor component is looked up on each
    // call. An absent object or component raises.
    SceneRequire(SceneRequire(editorObject).GetComponent<Frames::FrameEditorB>()).ClosePopup();
}
} // namespace Manipulation
