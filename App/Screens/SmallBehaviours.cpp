/*
 * Gives scene objects small, separate behaviours: turning and lifting props by dragging, holding
 * or countering a parent's motion, showing an idle hint, keeping one persistent object, and
 * printing text. The runtime calls them through the names registered in each Describe, and they do
 * not call one another. The Prop helpers at the top fetch objects and components and raise when
 * one is missing, so the behaviours use the results without further checks. State is kept per
 * component, except for the flag PersistentGuard shares between its instances.
 */
#include "App/Screens/SmallBehaviours.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Frames/FrameEditorB.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Input;
using VeltoEngine::Vector3;
namespace Texts = SceneScriptsTexts;

namespace
{
Ref<managed::String> PropText(const char* text)
{
    return managed::String::Create(text);
}

void PropLog(const std::string& text)
{
    VeltoEngine::Debug::Log(PropText(text.c_str()).Get());
}

// Formats through the managed string library rather than the C++ one, so logged numbers follow its
// rules. The text is copied into the returned std::string before the temporary it came from goes
// away.
std::string PropNumber(float value)
{
    return managed::String::ToUTF8(managed::Strings::Format(PropText("{0}").Get(), value).Get()).c_str();
}

std::string PropVector(Vector3 v)
{
    std::string text = "(";
    text += PropNumber(v.x);
    text += ", ";
    text += PropNumber(v.y);
    text += ", ";
    text += PropNumber(v.z);
    text += ")";
    return text;
}

// Raises a null reference exception when Posing::IsPresent rejects the reference. The raw pointer
// it returns owns nothing, so the Ref passed in must outlive its use.
template <class T> T* PropRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

Ref<GameObject> PropTagged(const char* tag)
{
    Ref<GameObject> found = GameObject::FindWithTag(PropText(tag).Get());
    PropRequired(found);
    return found;
}

Ref<VeltoEngine::Transform> PropTransform(const Ref<GameObject>& holder)
{
    // As gives an empty reference when the type does not fit, and the PropRequired call after it
    // turns that into an exception.
    Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(PropRequired(holder)->get_transform().Get());
    PropRequired(transform);
    return transform;
}

Ref<VeltoEngine::Renderer> PropRenderer(const Ref<GameObject>& holder)
{
    Ref<VeltoEngine::Renderer> renderer = PropRequired(holder)->GetComponent<VeltoEngine::Renderer>();
    PropRequired(renderer);
    return renderer;
}

Ref<Frames::FrameEditorB> PropEditor(const Ref<GameObject>& editorObject)
{
    Ref<Frames::FrameEditorB> editor = PropRequired(editorObject)->GetComponent<Frames::FrameEditorB>();
    PropRequired(editor);
    return editor;
}

bool PropMoreThanOneFinger()
{
    return Input::get_touchCount() > 1;
}

float PropAxis(const char* name)
{
    return Input::GetAxis(PropText(name).Get());
}
} // namespace

// ---- SwipeSpinner ----

void SwipeSpinner::Describe(managed::ClassBuilder<SwipeSpinner>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SwipeSpinner", kAppAssembly).Flags(kTypeSealed);
    d.Field("editorObject", &SwipeSpinner::editorObject, kFieldPrivate);
    d.Method<&SwipeSpinner::Start>("Start", kMethodPrivate);
    d.Method<&SwipeSpinner::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&SwipeSpinner::Drag>("OnCursorDrag", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SwipeSpinner)

void SwipeSpinner::Start()
{
    // Looked up once and kept. PropEditor checks the stored reference again at each use, so an
    // editor object that has since gone raises there.
    editorObject = PropTagged(ContentNames::kFrameEditorTag);
}

void SwipeSpinner::Press()
{
    // Tells the frame editor that a scrub has begun as soon as the cursor is pressed, before any
    // drag arrives.
    PropEditor(editorObject)->scrubbing = true;
}

void SwipeSpinner::Drag()
{
    // Turns about the world's vertical axis, so a tilted object still spins upright. An axis value
    // of 0.5 gives -2.5 degrees.
    Posing::TransformOf(this)->Rotate(0.0f, -5.0f * PropAxis(ContentNames::kDragHorizontalAxis), 0.0f, VeltoEngine::Space::World);
}

// ---- LiftProp ----

void LiftProp::Describe(managed::ClassBuilder<LiftProp>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "LiftProp", kAppAssembly).Flags(kTypeSealed);
    d.Field("storedPosition", &LiftProp::storedPosition, kFieldPrivate);
    d.Field("storedRotation", &LiftProp::storedRotation, kFieldPrivate);
    d.Field("model", &LiftProp::model, kFieldPublic);
    d.Field("aimObject", &LiftProp::aimObject, kFieldPublic);
    d.Field("liftedObject", &LiftProp::liftedObject, kFieldPublic);
    d.Field("lift", &LiftProp::lift, kFieldPrivate);
    d.Method<&LiftProp::Start>("Start", kMethodPrivate);
    d.Method<&LiftProp::ResetLift>("ResetLift");
    d.Method<&LiftProp::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&LiftProp::Drag>("OnCursorDrag", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LiftProp)

void LiftProp::Press()
{
    // Stores the model's world pose for the drag that follows. TakeStep writes this pose back
    // after each accepted step, so a press has to come before the first drag.
    Ref<VeltoEngine::Transform> transform = PropTransform(model);
    storedPosition = transform->get_position();
    storedRotation = transform->get_rotation();
}

float LiftProp::StepFor(float verticalAxis)
{
    return std::clamp(verticalAxis * 0.21f, -0.05f, 0.05f);
}

// Returns false and moves nothing when the step would lead too near a limit; the step is logged in
// both cases.
bool LiftProp::TakeStep(float step)
{
    PropLog(Texts::kLiftStep + PropNumber(step));
    // Looks two steps ahead but adds only one. From a lift of 0.2, a step of 0.05 tests 0.3 and
    // leaves 0.25; from 0.35 it tests 0.45 and is refused. A lift that starts within the range
    // therefore stays within it.
    const float lifted = lift + 2.0f * step;
    // Both ends are excluded, so at a lift of 0 a zero or downward step is refused. Written as a
    // negated range test, it also refuses a NaN.
    if (!(lifted > 0.0f && lifted < 0.4f))
        return false;
    lift += step;
    // Each unit of height also shifts the object half a unit along negative world Z: a step of
    // 0.04 moves it up 0.04 and by -0.02 in Z.
    PropTransform(liftedObject)->Translate(Vector3(0.0f, step, -0.5f * step), VeltoEngine::Space::World);
    Ref<VeltoEngine::Transform> modelTransform = PropTransform(model);
    // Puts the model back to its pose from the press, cancelling any movement the translation
    // passed on to it. This has to precede LookAt, which aims at the model's position.
    modelTransform->set_rotation(storedRotation);
    modelTransform->set_position(storedPosition);
    PropTransform(aimObject)->LookAt(modelTransform->get_position(), Vector3::get_up());
    return true;
}

void LiftProp::Drag()
{
    TakeStep(StepFor(PropAxis(ContentNames::kDragVerticalAxis)));
}

// ---- SpinProp ----

void SpinProp::Describe(managed::ClassBuilder<SpinProp>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SpinProp", kAppAssembly).Flags(kTypeSealed);
    d.Field("yawFollower", &SpinProp::yawFollower, kFieldPublic);
    d.Field("highlightMaterial", &SpinProp::highlightMaterial, kFieldPrivate);
    d.Field("normalMaterial", &SpinProp::normalMaterial, kFieldPrivate);
    d.Field("model", &SpinProp::model, kFieldPublic);
    d.Field("hintObject", &SpinProp::hintObject, kFieldPrivate);
    d.Field("active", &SpinProp::active, kFieldPrivate);
    d.Field("editorObject", &SpinProp::editorObject, kFieldPrivate);
    d.Method<&SpinProp::Start>("Start", kMethodPrivate);
    d.Method<&SpinProp::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&SpinProp::Drag>("OnCursorDrag", kMethodPrivate);
    d.Method<&SpinProp::Release>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SpinProp)

void SpinProp::Start()
{
    // Taken before any press can swap the material, so Release has the original to restore.
    normalMaterial = PropRenderer(model)->get_material();
    highlightMaterial =
        managed::Cast<VeltoEngine::Material>(VeltoEngine::Resources::LoadByPath(PropText(Texts::kPropHighlightMaterialPath).Get()).Get());
    hintObject = PropTagged(ContentNames::kSpinHintTag);
    editorObject = PropTagged(ContentNames::kFrameEditorTag);
}

// Switches only the behaviour, which is found by its type name, and leaves the hint object itself
// alone. If the component is absent, this raises instead of skipping the change.
void SpinProp::SetHintEnabled(bool enabled)
{
    Ref<VeltoEngine::Component> found = PropRequired(hintObject)->GetComponentByTypeName(PropText(Texts::kHintBehaviourTypeName).Get());
    Ref<VeltoEngine::Behaviour> behaviour = managed::Cast<VeltoEngine::Behaviour>(found.Get());
    PropRequired(behaviour)->set_enabled(enabled);
}

void SpinProp::Press()
{
    // A press with two or more fingers is ignored completely: active, the hint, the material and
    // the editor keep their state.
    if (PropMoreThanOneFinger())
        return;
    active = true;
    SetHintEnabled(true);
    PropRenderer(model)->set_material(highlightMaterial.Get());
    // Marks the pose as changed at the press itself, even if no drag follows.
    PropEditor(editorObject)->poseDirty = true;
}

void SpinProp::Drag()
{
    // Needs a press that was accepted earlier, and pauses while a second finger is down. Since
    // active is left set, the drag continues once that finger lifts.
    if (PropMoreThanOneFinger() || !active)
        return;
    Ref<VeltoEngine::Transform> modelTransform = PropTransform(model);
    modelTransform->Rotate(0.0f, -0.9f * PropAxis(ContentNames::kDragHorizontalAxis), 0.0f, VeltoEngine::Space::World);
    // The follower copies only the model's yaw, read after the turn; its own pitch and roll are
    // set to zero each time.
    PropTransform(yawFollower)->set_eulerAngles(Vector3(0.0f, modelTransform->get_eulerAngles().y, 0.0f));
}

// Has no finger test, unlike Press and Drag, so a release ends the spin and restores the material
// however many fingers are down.
void SpinProp::Release()
{
    active = false;
    PropRenderer(model)->set_material(normalMaterial.Get());
    SetHintEnabled(false);
}

// ---- LookAtTarget ----

void LookAtTarget::Describe(managed::ClassBuilder<LookAtTarget>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "LookAtTarget", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &LookAtTarget::target, kFieldPublic);
    d.Method<&LookAtTarget::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LookAtTarget)

void LookAtTarget::Update()
{
    // World Z serves as the up direction here, not Y. The target is checked on each update, so
    // losing it raises.
    Posing::TransformOf(this)->LookAt(PropRequired(target)->get_position(), Vector3(0.0f, 0.0f, 1.0f));
}

// ---- DataPathLabel ----

void DataPathLabel::Describe(managed::ClassBuilder<DataPathLabel>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "DataPathLabel", kAppAssembly).Flags(kTypeSealed);
    d.Method<&DataPathLabel::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(DataPathLabel)

void DataPathLabel::OnGUI()
{
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    // Sized from the current screen on each call: on a 1000 by 2000 screen the label covers 900 by
    // 150 pixels from the origin.
    const VeltoEngine::Rect area(0.0f, 0.0f, width * 0.9f, height * 0.075f);
    GetDataPathLabelGUI().Label(area, VeltoEngine::Application::get_persistentDataPath().Get());
}

// ---- PoseKeeper ----

void PoseKeeper::Describe(managed::ClassBuilder<PoseKeeper>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "PoseKeeper", kAppAssembly).Flags(kTypeSealed);
    d.Field("storedRotation", &PoseKeeper::storedRotation, kFieldPrivate);
    d.Field("storedOffset", &PoseKeeper::storedOffset, kFieldPrivate);
    d.Field("captured", &PoseKeeper::captured, kFieldPrivate);
    d.Method<&PoseKeeper::Start>("Start", kMethodPrivate);
    // Registered under the same text constant that Start passes to InvokeOnce, which finds the
    // method by that name; the two must stay equal.
    d.Method<&PoseKeeper::Capture>(Texts::kPoseKeeperCapture, kMethodPrivate);
    d.Method<&PoseKeeper::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PoseKeeper)

void PoseKeeper::Start()
{
    // The pose kept is the one the object has about 0.1 seconds after Start, so placement done in
    // between is included.
    InvokeOnce(PropText(Texts::kPoseKeeperCapture).Get(), 0.1f);
}

void PoseKeeper::Capture()
{
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    Ref<VeltoEngine::Transform> parent = own->get_parent();
    PropRequired(parent);
    storedRotation = own->get_rotation();
    // The offset runs from this object to its parent, which is why Update subtracts it. With the
    // parent at x = 5 and this object at 2, it is 3; when the parent moves to 9, the object goes
    // to 6.
    storedOffset = parent->get_position() - own->get_position();
    captured = true;
}

void PoseKeeper::Update()
{
    // Until Capture has run, the stored pose holds no measured values and applying it would
    // displace the object.
    if (!captured)
        return;
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    Ref<VeltoEngine::Transform> parent = own->get_parent();
    PropRequired(parent);
    // Rotation and offset are both in world space, so the object follows its parent's position but
    // neither turns nor swings round with it.
    own->set_rotation(storedRotation);
    own->set_position(parent->get_position() - storedOffset);
}

// ---- CounterRotator ----

void CounterRotator::Describe(managed::ClassBuilder<CounterRotator>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "CounterRotator", kAppAssembly).Flags(kTypeSealed);
    d.Field("previousParentAngles", &CounterRotator::previousParentAngles, kFieldPrivate);
    d.Field("currentParentAngles", &CounterRotator::currentParentAngles, kFieldPrivate);
    d.Method<&CounterRotator::Start>("Start", kMethodPrivate);
    d.Method<&CounterRotator::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(CounterRotator)

void CounterRotator::Start()
{
    Ref<VeltoEngine::Transform> parent = Posing::TransformOf(this)->get_parent();
    // Both fields start at the parent's present angles, so the first Update counts only turning
    // that happens after Start.
    previousParentAngles = currentParentAngles = PropRequired(parent)->get_localEulerAngles();
}

void CounterRotator::Update()
{
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    Ref<VeltoEngine::Transform> parent = own->get_parent();
    currentParentAngles = PropRequired(parent)->get_localEulerAngles();
    // If the parent's y angle goes from 10 to 25, the change is 15 and an own angle of 40 becomes
    // 25. Wrapping needs no special case: 359 to 1 gives -358, and adding 358 equals turning back
    // by 2.
    const Vector3 delta = currentParentAngles - previousParentAngles;
    if (delta.get_magnitude() > 0.0f)
    {
        PropLog(Texts::kCounterRotatorDelta + PropVector(delta));
        own->set_localEulerAngles(own->get_localEulerAngles() - delta);
    }
    // Stored after the comparison so each turn is countered once; storing it earlier would make
    // the difference zero every time.
    previousParentAngles = currentParentAngles;
}

// ---- IdleHint ----

void IdleHint::Describe(managed::ClassBuilder<IdleHint>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "IdleHint", kAppAssembly).Flags(kTypeSealed);
    d.Field("hintAllowed", &IdleHint::hintAllowed, kFieldPrivate);
    d.Field("editorObject", &IdleHint::editorObject, kFieldPrivate);
    d.Field("interacted", &IdleHint::interacted, kFieldPrivate);
    d.Field("hintObject", &IdleHint::hintObject, kFieldPrivate);
    d.Method<&IdleHint::Start>("Start", kMethodPrivate);
    d.Method<&IdleHint::Update>("Update", kMethodPrivate);
    d.Method<&IdleHint::HintRoutine>("HintRoutine", kMethodPrivate).Params({"variant"});
}
MANAGED_CLASS_DEFINE(IdleHint)

void IdleHint::Start()
{
    hintAllowed = true;
    editorObject = PropTagged(ContentNames::kFrameEditorTag);
    // Not checked here, unlike the tagged editor object. A missing hint object raises only when
    // HintRoutine asks for its transform.
    hintObject = GameObject::Find(PropText(Texts::kIdleHintObjectName).Get());
}

void IdleHint::Update()
{
    const bool held = Input::GetMouseButton(0);
    // Nothing in this class sets the flag back, so after the first press no new hint starts. One
    // already running still finishes its moves.
    if (held)
        interacted = true;
    if (held || !hintAllowed || PropEditor(editorObject)->playing || interacted)
        return;
    StartCoroutine(HintRoutine(VeltoEngine::Random::RangeInt(0, 4)).Get());
}

Ref<managed::IEnumerator> IdleHint::HintRoutine(int32_t variant)
{
    // Out along one axis, then back past the start by the same distance:
    // each variant ends where it began.
    struct Leg
    {
        Vector3 out;
        float outWait;
    };
    // Static storage matters because the coroutine keeps a reference to one row across its waits.
    static const Leg kLegs[4] = {
        {Vector3(-1.55f, 0.0f, 0.0f), 0.45f},
        {Vector3(0.0f, -1.7f, 0.0f), 0.22f},
        {Vector3(-1.55f, 0.0f, 0.0f), 0.45f},
        {Vector3(1.55f, 0.0f, 0.0f), 0.45f},
    };
    PropLog(Texts::kIdleHintStarted);
    // Cleared before the first wait, so Update cannot start a second routine while this one is
    // suspended. It is set again only at the end, about 2.1 seconds later for the 0.45 legs.
    hintAllowed = false;
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.55f);
    // The clamp keeps an out-of-range variant inside both four-way choices: 7 would use row 3.
    const Leg& leg = kLegs[std::clamp(variant, 0, 3)];
    PropLog(Texts::kIdleHintVariants[std::clamp(variant, 0, 3)]);
    Ref<VeltoEngine::Transform> hint = PropTransform(hintObject);
    hint->set_position(hint->get_position() + leg.out);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(leg.outWait);
    // Fetched again after the wait, so a hint object destroyed in the meantime raises here instead
    // of being moved through an old reference.
    hint = PropTransform(hintObject);
    // Subtracts from the present position instead of restoring a saved one, so movement from
    // elsewhere during the wait is kept.
    hint->set_position(hint->get_position() - leg.out);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(1.1f);
    hintAllowed = true;
}

// ---- PersistentGuard ----

void PersistentGuard::Describe(managed::ClassBuilder<PersistentGuard>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "PersistentGuard", kAppAssembly).Flags(kTypeSealed);
    d.Method<&PersistentGuard::Awake>("Awake", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PersistentGuard)

bool& PersistentGuard::InstanceExists()
{
    static bool s_InstanceExists = false;
    return s_InstanceExists;
}

void PersistentGuard::Awake()
{
    // The first instance to wake survives scene loads. Each later one, such as the copy made when
    // its scene loads again, destroys its whole game object, including any other components on it.
    if (InstanceExists())
    {
        VeltoEngine::Object::Destroy(get_gameObject().Get(), 0.0f);
        return;
    }
    VeltoEngine::Object::DontDestroyOnLoad(get_gameObject().Get());
    InstanceExists() = true;
}

// ---- MessageLogger ----

void MessageLogger::Describe(managed::ClassBuilder<MessageLogger>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MessageLogger", kAppAssembly).Flags(kTypeSealed);
    // The registered names differ from the C++ ones; the cursor messages arrive under the quoted
    // names.
    d.Method<&MessageLogger::Entered>("OnCursorEnter", kMethodPrivate);
    d.Method<&MessageLogger::Hovered>("OnCursorHover", kMethodPrivate);
    d.Method<&MessageLogger::Left>("OnCursorLeave", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MessageLogger)

void MessageLogger::Entered()
{
    PropLog(Texts::kMessageLoggerEntered);
}
} // namespace Screens
