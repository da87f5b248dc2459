/*
 * Runs a set of independent scene components: the engine calls them by the names registered in
 * their Describe functions, and they act on objects found by tag, by name or through a described
 * field. Start usually collects references and starting values, and Update or the cursor handlers
 * use them later, so Start has to run first. The helpers in the unnamed namespace turn a missing
 * object or component into a null reference exception at the point of use. Dragging and the reset
 * button also reach into the second frame editor, which is looked up from its object at each use.
 * Timed effects are coroutines that wait and then undo what they did.
 */
#include "App/Screens/SmallSceneScripts.h"

#include <cmath>
#include <string>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Input;
using VeltoEngine::Vector3;
namespace Texts = SceneScriptsTexts;

namespace
{
// Distance from the main camera at which the finger is projected. Press and Drag must use the same
// value, because Drag subtracts a point stored by Press and a different depth would show up as
// movement.
constexpr float kDragMoveDepth = 25.0f;

Ref<managed::String> ScriptText(const char* text)
{
    return managed::String::Create(text);
}

void ScriptLog(const std::string& text)
{
    // The temporary Ref lives until the end of the full statement, so the string is still held
    // while Log uses the raw pointer. The lookups below rely on the same pattern.
    VeltoEngine::Debug::Log(ScriptText(text.c_str()).Get());
}

// Gives the raw pointer of a reference, or raises the null reference exception when
// Posing::IsPresent rejects it. Several callers drop the result and use the call purely as a
// check. The pointer is borrowed: the Ref passed in has to stay alive while it is used.
template <class T> T* ScriptRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

// Raises at the lookup when no object has the tag, so a Start that uses it fails there and not in
// a later frame. GameObject::Find is used without this check elsewhere, and its result is tested
// on first use.
Ref<GameObject> ScriptTagged(const char* tag)
{
    Ref<GameObject> found = GameObject::FindWithTag(ScriptText(tag).Get());
    ScriptRequired(found);
    return found;
}

Ref<VeltoEngine::Transform> ScriptTransform(const Ref<GameObject>& holder)
{
    // Two checks are made: the holder before its transform is read, and the transform after the
    // conversion, so callers can use the result without testing it.
    Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(ScriptRequired(holder)->get_transform().Get());
    ScriptRequired(transform);
    return transform;
}

Ref<VeltoEngine::Renderer> ScriptRenderer(const Ref<GameObject>& holder)
{
    Ref<VeltoEngine::Renderer> renderer = ScriptRequired(holder)->GetComponent<VeltoEngine::Renderer>();
    ScriptRequired(renderer);
    return renderer;
}

// The editor component is fetched anew for each use; callers keep only the object that carries it.
// An absent object and an object without the component both raise.
Ref<Frames::FrameEditorB> ScriptEditor(const Ref<GameObject>& editorObject)
{
    Ref<Frames::FrameEditorB> editor = ScriptRequired(editorObject)->GetComponent<Frames::FrameEditorB>();
    ScriptRequired(editor);
    return editor;
}

// Touch 0 at the depth, through the main camera.
Vector3 ScriptFingerPoint(float depth)
{
    // Raises without a main camera. Touch 0 is read with no count check, so call this only while a
    // finger is down. The depth goes in as z of the screen point, which makes the result a world
    // point that far from the camera.
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    ScriptRequired(camera);
    const VeltoEngine::Vector2 finger = Input::GetTouch(0).get_position();
    return camera->ScreenToWorldPoint(Vector3(finger.x, finger.y, depth));
}

// Makes a new set on each call, so limbs given equal directions still own separate objects and
// changing one leaves the others alone.
Ref<LimbAxisSet> ScriptAxisSet(Vector3 first, Vector3 second, Vector3 third)
{
    Ref<LimbAxisSet> set = managed::New<LimbAxisSet>();
    set->first = first;
    set->second = second;
    set->third = third;
    return set;
}
} // namespace

// ---- TargetCircler ----

void TargetCircler::Describe(managed::ClassBuilder<TargetCircler>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "TargetCircler", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &TargetCircler::target, kFieldPublic);
    d.Method<&TargetCircler::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TargetCircler)

void TargetCircler::Update()
{
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    // Turning comes first: once the object faces the target, its own x axis is at right angles to
    // the line of sight, and the step below moves it round the target instead of towards it. At 60
    // frames a second one step is 5 / 60, about 0.083 units.
    own->LookAt(ScriptRequired(target)->get_position(), Vector3::get_up());
    own->Translate(Vector3(1.0f, 0.0f, 0.0f) * (VeltoEngine::Time::get_deltaTime() * 5.0f), VeltoEngine::Space::Self);
}

// ---- FollowTargetX ----

void FollowTargetX::Describe(managed::ClassBuilder<FollowTargetX>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "FollowTargetX", kAppAssembly).Flags(kTypeSealed);
    // The flag sets how the field appears in the managed description; the C++ member itself is
    // public.
    d.Field("followedObject", &FollowTargetX::followedObject, kFieldPrivate);
    d.Field("followedX", &FollowTargetX::followedX, kFieldPrivate);
    d.Method<&FollowTargetX::Start>("Start", kMethodPrivate);
    d.Method<&FollowTargetX::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FollowTargetX)

void FollowTargetX::Start()
{
    // The result is not checked here. If nothing has the name, the first Update raises through
    // ScriptTransform.
    followedObject = GameObject::Find(ScriptText(Texts::kFollowedObjectName).Get());
}

// Uses the object found by the previous lookup, then searches again for the next frame. A
// replacement object with the same name is therefore followed one frame later. Only x is copied; y
// and z stay the component's own.
void FollowTargetX::Update()
{
    followedX = ScriptTransform(followedObject)->get_position().x;
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    const Vector3 position = own->get_position();
    own->set_position(Vector3(followedX, position.y, position.z));
    followedObject = GameObject::Find(ScriptText(Texts::kFollowedObjectName).Get());
}

// ---- DragMoveHighlight ----

void DragMoveHighlight::Describe(managed::ClassBuilder<DragMoveHighlight>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "DragMoveHighlight", kAppAssembly).Flags(kTypeSealed);
    d.Field("movedObject", &DragMoveHighlight::movedObject, kFieldPublic);
    d.Field("highlightMaterial", &DragMoveHighlight::highlightMaterial, kFieldPrivate);
    d.Field("normalMaterial", &DragMoveHighlight::normalMaterial, kFieldPrivate);
    d.Field("highlightedObject", &DragMoveHighlight::highlightedObject, kFieldPublic);
    d.Field("companionObject", &DragMoveHighlight::companionObject, kFieldPrivate);
    d.Field("editorObject", &DragMoveHighlight::editorObject, kFieldPrivate);
    d.Field("touchPoint", &DragMoveHighlight::touchPoint, kFieldPrivate);
    d.Field("dragging", &DragMoveHighlight::dragging, kFieldPrivate);
    d.Field("previousTouchPoint", &DragMoveHighlight::previousTouchPoint, kFieldPrivate);
    d.Method<&DragMoveHighlight::Start>("Start", kMethodPrivate);
    // The three handlers are registered under the cursor message names, not their C++ names;
    // changing these strings would cut the link to the collider's messages.
    d.Method<&DragMoveHighlight::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&DragMoveHighlight::Drag>("OnCursorDrag", kMethodPrivate);
    d.Method<&DragMoveHighlight::Release>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(DragMoveHighlight)

void DragMoveHighlight::Start()
{
    companionObject = GameObject::Find(ScriptText(Texts::kDragCompanionName).Get());
    Ref<VeltoEngine::Renderer::MaterialArray> materials = ScriptRenderer(highlightedObject)->get_materials();
    if (!materials)
        managed::RaiseNullReferenceException();
    // Remembers the first material before any press has replaced it; Release puts this one back.
    // The array must hold at least one entry.
    normalMaterial = (*materials)[0];
    highlightMaterial =
        managed::Cast<VeltoEngine::Material>(VeltoEngine::Resources::LoadByPath(ScriptText(Texts::kDragHighlightMaterialPath).Get()).Get());
    editorObject = ScriptTagged(ContentNames::kFrameEditorTag);
}

// Switches only the renderers of the companion's first two children, so the objects themselves
// stay active. Both children need a renderer, otherwise this raises.
void DragMoveHighlight::SetCompanionShown(bool shown)
{
    Ref<VeltoEngine::Transform> companion = ScriptTransform(companionObject);
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<VeltoEngine::Transform> child = companion->GetChild(i);
        ScriptRenderer(ScriptRequired(child)->get_gameObject())->set_enabled(shown);
    }
}

void DragMoveHighlight::Press()
{
    // A press made with a second finger down changes nothing: dragging keeps its value and no new
    // start point is stored.
    if (Input::get_touchCount() > 1)
        return;
    dragging = true;
    // The behaviour is found by its type name and cast to Behaviour, which is enough to switch it.
    // It is on from the press until Release turns it off.
    Ref<VeltoEngine::Component> found = ScriptRequired(companionObject)->GetComponentByTypeName(ScriptText(ContentNames::kDragBehaviourTypeName).Get());
    ScriptRequired(managed::Cast<VeltoEngine::Behaviour>(found.Get()))->set_enabled(true);
    ScriptRenderer(highlightedObject)->set_material(highlightMaterial.Get());
    SetCompanionShown(false);
    Ref<Frames::FrameEditorB> editor = ScriptEditor(editorObject);
    // Both flags are set at the press itself, so a tap that moves nothing sets them too. Release
    // does not clear them.
    editor->updatedSinceStep = true;
    editor->poseDirty = true;
    // The starting point for the first Drag, which moves the object by the difference from here.
    // Without it that drag would measure from the end of an earlier one.
    previousTouchPoint = ScriptFingerPoint(kDragMoveDepth);
}

void DragMoveHighlight::Drag()
{
    // With a second finger down previousTouchPoint keeps its value, so the next one-finger drag
    // applies the whole distance since then in one move. The dragging test stops drags whose press
    // was ignored and which have no start point of their own.
    if (Input::get_touchCount() > 1 || !dragging)
        return;
    touchPoint = ScriptFingerPoint(kDragMoveDepth);
    Ref<VeltoEngine::Transform> moved(ScriptRequired(movedObject));
    const Vector3 position = moved->get_position();
    // This equals position + (touchPoint - previousTouchPoint), so the object keeps its offset
    // from the finger and does not jump under it. With x at 1, the last touch at 4 and the new one
    // at 4.5, x becomes 1.5. The next line restores z, which keeps the move in the object's own
    // plane.
    Vector3 next = touchPoint - (previousTouchPoint - position);
    next.z = position.z;
    moved->set_position(next);
    previousTouchPoint = touchPoint;
}

// Runs without looking at the touch count or at dragging. It writes fixed end values instead of
// toggling, so a release after an ignored press leaves the same resting state.
void DragMoveHighlight::Release()
{
    dragging = false;
    ScriptRenderer(highlightedObject)->set_material(normalMaterial.Get());
    SetCompanionShown(true);
    Ref<VeltoEngine::Component> found = ScriptRequired(companionObject)->GetComponentByTypeName(ScriptText(ContentNames::kDragBehaviourTypeName).Get());
    ScriptRequired(managed::Cast<VeltoEngine::Behaviour>(found.Get()))->set_enabled(false);
    ScriptLog(Texts::kDragMoveReleased);
}

// ---- ResetConfirmButton ----

void ResetConfirmButton::Describe(managed::ClassBuilder<ResetConfirmButton>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ResetConfirmButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("editorObject", &ResetConfirmButton::editorObject, kFieldPrivate);
    d.Field("panel", &ResetConfirmButton::panel, kFieldPrivate);
    d.Method<&ResetConfirmButton::Start>("Start", kMethodPrivate);
    d.Method<&ResetConfirmButton::Confirm>("Confirm").Params({"button"});
}
MANAGED_CLASS_DEFINE(ResetConfirmButton)

void ResetConfirmButton::Start()
{
    editorObject = ScriptTagged(ContentNames::kFrameEditorTag);
    // Not checked here, unlike the editor object; Confirm tests it when it hides the panel.
    panel = GameObject::Find(ScriptText(Texts::kResetPanelName).Get());
}

void ResetConfirmButton::Confirm(GameObject* button)
{
    Ref<VeltoEngine::Transform> buttonTransform = ScriptTransform(Ref<GameObject>(button));
    const Vector3 half(0.5f, 0.5f, 0.5f);
    // The button is enlarged by 0.5 on each axis while the reset runs, for example from 1 to 1.5,
    // and the same amount is taken off afterwards. The two changes must stay equal, or the button
    // would change size with each use.
    buttonTransform->set_localScale(buttonTransform->get_localScale() + half);
    Ref<VeltoEngine::Transform> dialog = buttonTransform->get_parent();
    Ref<GameObject> dialogObject = ScriptRequired(dialog)->get_gameObject();
    // The std::string copies the characters before the temporary returned by ToUTF8 ends, so the
    // name stays valid below.
    const std::string dialogName = managed::String::ToUTF8(dialogObject->get_name().Get()).c_str();
    // Only an exact match with the project dialog's name resets the project. Any other parent name
    // falls through to resetting the current pose, so renaming that dialog changes what its button
    // does.
    if (dialogName == Texts::kResetProjectDialogName)
        ScriptEditor(editorObject)->ResetProject(true);
    else
        ScriptEditor(editorObject)->ResetCurrentPose(true);
    ScriptRequired(panel)->SetActive(false);
    buttonTransform->set_localScale(buttonTransform->get_localScale() - half);
    dialogObject->SetActive(false);
}

// ---- TaggedNotices ----

TaggedNotices::TaggedNotices() : notices(managed::NewArray<Ref<GameObject>>(4)) {}

void TaggedNotices::Describe(managed::ClassBuilder<TaggedNotices>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "TaggedNotices", kAppAssembly).Flags(kTypeSealed);
    d.Field("notices", &TaggedNotices::notices, kFieldPrivate);
    d.Method<&TaggedNotices::Start>("Start", kMethodPrivate);
    d.Method<&TaggedNotices::Show>("Show").Params({"index"});
    // Registered under the same constant that Show passes when it starts the coroutine by name;
    // the two must stay the same or the notice would not be hidden.
    d.Method<&TaggedNotices::HideLater>(Texts::kNoticeHideLater, kMethodPrivate).Params({"index"});
}
MANAGED_CLASS_DEFINE(TaggedNotices)

void TaggedNotices::Start()
{
    // All four notices are found before the first is hidden. A missing tag raises in this loop,
    // with no notice switched off yet.
    for (int32_t i = 0; i < 4; ++i)
        (*notices)[i] = ScriptTagged(ContentNames::kNoticeTags[i]);
    for (int32_t i = 0; i < 4; ++i)
        (*notices)[i]->SetActive(false);
}

void TaggedNotices::Show(int32_t index)
{
    // An index outside 0 to 3 shows nothing. The coroutine is started all the same and makes the
    // same test before it touches the array. The index is boxed because the start by name takes
    // its argument as an object.
    if (index >= 0 && index < 4)
        ScriptRequired((*notices)[index])->SetActive(true);
    StartCoroutineByNameWithValue(ScriptText(Texts::kNoticeHideLater).Get(), managed::Box(index).Get());
}

Ref<managed::IEnumerator> TaggedNotices::HideLater(int32_t index)
{
    // The index is taken by value, so the coroutine keeps its own copy across the wait of one
    // second.
    co_yield managed::New<VeltoEngine::WaitForSeconds>(1.0f);
    if (index >= 0 && index < 4)
        ScriptRequired((*notices)[index])->SetActive(false);
}

// ---- LeaderLineLabel ----

void LeaderLineLabel::Describe(managed::ClassBuilder<LeaderLineLabel>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "LeaderLineLabel", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &LeaderLineLabel::target, kFieldPublic);
    d.Field("aim", &LeaderLineLabel::aim, kFieldPublic);
    d.Field("line", &LeaderLineLabel::line, kFieldPrivate);
    d.Field("direction", &LeaderLineLabel::direction, kFieldPrivate);
    d.Method<&LeaderLineLabel::Start>("Start", kMethodPrivate);
    d.Method<&LeaderLineLabel::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LeaderLineLabel)

void LeaderLineLabel::Start()
{
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    Ref<VeltoEngine::Transform> child = own->GetChild(0);
    line = ScriptRequired(child)->get_gameObject()->GetComponent<VeltoEngine::LineRenderer>();
    // Unit vector from the target to the label, taken once. Update places the label along it, so
    // the label follows the target but never swings to another side, even if the target turns.
    direction = Vector3::Normalize(own->get_position() - ScriptRequired(target)->get_position());
}

void LeaderLineLabel::Update()
{
    Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    const std::string name = managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str();
    // The distance from the target follows from the object's name, read again each frame: 0.3 for
    // the exact near name, 0.6 when the name contains either middle text, 3 for the rest.
    float k = 3.0f;
    if (name == Texts::kLeaderNearName)
        k = 0.3f;
    else if (name.find(Texts::kLeaderMiddleTextA) != std::string::npos || name.find(Texts::kLeaderMiddleTextB) != std::string::npos)
    {
        k = 0.6f;
        Ref<VeltoEngine::Transform> child = own->GetChild(0);
        // The first child is the one whose line renderer Start stored, so labels at the middle
        // distance have their line object switched off. The line positions are still written
        // below.
        ScriptRequired(child)->get_gameObject()->SetActive(false);
    }
    const Vector3 targetPosition = ScriptRequired(target)->get_position();
    // The position is set before the direction, because the next line reads the new position to
    // turn the label away from the aim.
    own->set_position(targetPosition + direction * k);
    own->set_forward(Vector3::Normalize(own->get_position() - ScriptRequired(aim)->get_position()));

    // From the label towards the target in steps of 0.1: the line starts at
    // the first point outside the label's own sprite.
    const VeltoEngine::Bounds bounds = Frames::GetEditorService<Frames::EditorSceneGeometry>().RendererBounds(get_gameObject().Get());
    // Replaced in the loop, which runs at least once for a unit direction: the smallest distance,
    // 0.3, gives b a start of 0.2.
    Vector3 start(0.0f, 0.0f, 0.0f);
    float b = Vector3::Distance(own->get_position(), targetPosition) - 0.1f;
    while (b > 0.0f)
    {
        // b drops before it is used, so the first point tested lies 0.2 from the label: at
        // distance 3, b starts at 2.9 and the test begins at 2.8 from the target. If the bounds
        // contain all the points tested, the line starts at the last one, at the target or less
        // than a step past it.
        b -= 0.1f;
        start = targetPosition + direction * b;
        if (!bounds.Contains(start))
            break;
    }
    // Point 0 is the label end and point 1 the target end. The check here also covers the next
    // line.
    ScriptRequired(line)->SetPosition(0, start);
    line->SetPosition(1, targetPosition);
}

// ---- DpiFontScaler ----

void DpiFontScaler::Describe(managed::ClassBuilder<DpiFontScaler>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "DpiFontScaler", kAppAssembly).Flags(kTypeSealed);
    d.Field("diagonal", &DpiFontScaler::diagonal, kFieldPrivate);
    d.Field("dotsPerInch", &DpiFontScaler::dotsPerInch, kFieldPrivate);
    d.Field("textA", &DpiFontScaler::textA, kFieldPrivate);
    d.Field("textB", &DpiFontScaler::textB, kFieldPrivate);
    d.Field("emphasisA", &DpiFontScaler::emphasisA, kFieldPrivate);
    d.Field("emphasisB", &DpiFontScaler::emphasisB, kFieldPrivate);
    d.Method<&DpiFontScaler::Start>("Start", kMethodPrivate);
    d.Method<&DpiFontScaler::Update>("Update", kMethodPrivate);
    d.Method<&DpiFontScaler::Emphasize>("Emphasize").Params({"a", "b"});
    d.Method<&DpiFontScaler::EmphasisRoutine>("EmphasisRoutine", kMethodPrivate).Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(DpiFontScaler)

float DpiFontScaler::Diagonal(int32_t width, int32_t height, float dpi)
{
    // Pixels divided by dots per inch give inches, so 1200 x 1600 at 400 is 3 x 4 inches with a
    // diagonal of 5. The dpi must not be 0; Update passes it through MeasuredDpi first.
    const float w = static_cast<float>(width) / dpi;
    const float h = static_cast<float>(height) / dpi;
    return std::sqrt(w * w + h * h);
}

// Each size is a share of the diagonal plus a share of the dpi, with the fraction cut off. For 5
// inches at 400 dpi, a is 55 + 18 = 73 and b is 60 + 20 = 80. Emphasis replaces the size with one
// from larger factors: b becomes 68 + 22 = 90, and a becomes 82 from 82.5.
DpiFontScaler::FontSizes DpiFontScaler::Sizes(float diagonal, float dpi, bool emphasisA, bool emphasisB)
{
    const double inches = diagonal;
    const double dots = dpi;
    FontSizes sizes;
    sizes.a = static_cast<int32_t>(inches * 11.0 + dots * 0.045);
    sizes.b = static_cast<int32_t>(inches * 12.0 + dots * 0.05);
    if (emphasisB)
        sizes.b = static_cast<int32_t>(inches * 13.6 + dots * 0.055);
    if (emphasisA)
        sizes.a = static_cast<int32_t>(inches * 12.5 + dots * 0.05);
    return sizes;
}

void DpiFontScaler::Start()
{
    textA = ScriptTagged(ContentNames::kScaledTextATag);
    textB = ScriptTagged(ContentNames::kScaledTextBTag);
}

// Measures and sets both sizes each frame, so a change of resolution or of an emphasis flag shows
// without any other call. The emphasis routine relies on this: it only changes flags.
void DpiFontScaler::Update()
{
    dotsPerInch = MeasuredDpi(VeltoEngine::Screen::get_dpi());
    diagonal = Diagonal(VeltoEngine::Screen::get_width(), VeltoEngine::Screen::get_height(), dotsPerInch);
    ScriptLog(Texts::kFontScalerMeasured + std::to_string(diagonal) + Texts::kFontScalerDpi + std::to_string(dotsPerInch));
    const FontSizes sizes = Sizes(diagonal, dotsPerInch, emphasisA, emphasisB);
    Ref<VeltoEngine::GUIText> a = ScriptRequired(textA)->GetComponent<VeltoEngine::GUIText>();
    ScriptRequired(a)->set_fontSize(sizes.a);
    Ref<VeltoEngine::GUIText> b = ScriptRequired(textB)->GetComponent<VeltoEngine::GUIText>();
    ScriptRequired(b)->set_fontSize(sizes.b);
}

// An argument of 1 selects its text; any other value leaves that text as it is.
void DpiFontScaler::Emphasize(int32_t a, int32_t b)
{
    StartCoroutine(EmphasisRoutine(a, b).Get());
}

Ref<managed::IEnumerator> DpiFontScaler::EmphasisRoutine(int32_t a, int32_t b)
{
    if (a == 1)
        emphasisA = !emphasisA;
    if (b == 1)
        emphasisB = !emphasisB;
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.2f);
    // Must test the same arguments as the first half. A flip without its partner would leave the
    // text emphasised for good.
    if (a == 1)
        emphasisA = !emphasisA;
    if (b == 1)
        emphasisB = !emphasisB;
}

// ---- LimbAxisPresets ----

void LimbAxisSet::Describe(managed::ClassBuilder<LimbAxisSet>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "LimbAxisSet", kAppAssembly).Flags(kTypeSealed);
    d.Field("first", &LimbAxisSet::first, kFieldPublic);
    d.Field("second", &LimbAxisSet::second, kFieldPublic);
    d.Field("third", &LimbAxisSet::third, kFieldPublic);
}
MANAGED_CLASS_DEFINE(LimbAxisSet)

void LimbAxisPresets::Describe(managed::ClassBuilder<LimbAxisPresets>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "LimbAxisPresets", kAppAssembly).Flags(kTypeSealed);
    d.Field("limb1", &LimbAxisPresets::limb1, kFieldPublic);
    d.Field("limb2", &LimbAxisPresets::limb2, kFieldPublic);
    d.Field("limb3", &LimbAxisPresets::limb3, kFieldPublic);
    d.Field("limb4", &LimbAxisPresets::limb4, kFieldPublic);
    d.Method<&LimbAxisPresets::ForwardPreset>("ForwardPreset", kMethodPublic | kMethodStatic);
    d.Method<&LimbAxisPresets::DownPreset>("DownPreset", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(LimbAxisPresets)

Ref<LimbAxisPresets> LimbAxisPresets::ForwardPreset()
{
    const Vector3 forward(0.0f, 0.0f, 1.0f), back(0.0f, 0.0f, -1.0f), down(0.0f, -1.0f, 0.0f);
    Ref<LimbAxisPresets> preset = managed::New<LimbAxisPresets>();
    // Limb 1 has one direction throughout, and limb 2 turns to the opposite one in its third.
    // Limbs 3 and 4 get equal values in separate sets.
    preset->limb1 = ScriptAxisSet(forward, forward, forward);
    preset->limb2 = ScriptAxisSet(forward, forward, back);
    preset->limb3 = ScriptAxisSet(forward, forward, down);
    preset->limb4 = ScriptAxisSet(forward, forward, down);
    return preset;
}

Ref<LimbAxisPresets> LimbAxisPresets::DownPreset()
{
    const Vector3 back(0.0f, 0.0f, -1.0f), up(0.0f, 1.0f, 0.0f), down(0.0f, -1.0f, 0.0f);
    Ref<LimbAxisPresets> preset = managed::New<LimbAxisPresets>();
    // Same pattern as the forward preset for limbs 1 and 2, with down as the base direction. Limbs
    // 3 and 4 start from up instead and end in back.
    preset->limb1 = ScriptAxisSet(down, down, down);
    preset->limb2 = ScriptAxisSet(down, down, up);
    preset->limb3 = ScriptAxisSet(up, up, back);
    preset->limb4 = ScriptAxisSet(up, up, back);
    return preset;
}

// The parameters share the members' names: in each initializer the name outside the brackets is
// the member and the one inside is the parameter. The two object pointers are stored in Ref
// members.
LimbAxisRecord::LimbAxisRecord(float a, float b, float c, float d, float e, float f, managed::Object* first, managed::Object* second)
    : a(a), b(b), c(c), d(d), e(e), f(f), first(first), second(second)
{
}

void LimbAxisRecord::Describe(managed::ClassBuilder<LimbAxisRecord>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "LimbAxisRecord", kAppAssembly).Flags(kTypeSealed);
    d.Field("a", &LimbAxisRecord::a, kFieldPublic);
    d.Field("b", &LimbAxisRecord::b, kFieldPublic);
    d.Field("c", &LimbAxisRecord::c, kFieldPublic);
    d.Field("d", &LimbAxisRecord::d, kFieldPublic);
    d.Field("e", &LimbAxisRecord::e, kFieldPublic);
    d.Field("f", &LimbAxisRecord::f, kFieldPublic);
    d.Field("first", &LimbAxisRecord::first, kFieldPublic);
    d.Field("second", &LimbAxisRecord::second, kFieldPublic);
}
MANAGED_CLASS_DEFINE(LimbAxisRecord)

// ---- SceneMarker ----

void SceneMarker::Describe(managed::ClassBuilder<SceneMarker>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SceneMarker", kAppAssembly).Flags(kTypeSealed);
    // The three methods have empty bodies in the header and the class describes no fields, so the
    // component holds no state and does no work of its own.
    d.Method<&SceneMarker::Awake>("Awake", kMethodPrivate);
    d.Method<&SceneMarker::Start>("Start", kMethodPrivate);
    d.Method<&SceneMarker::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SceneMarker)
} // namespace Screens
