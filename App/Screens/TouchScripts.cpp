/*
 * Tints touched parts, drags a scene object with undo, and opens the sample project from the main
 * menu. Each class binds its methods to engine messages in Describe; Start then looks up the
 * objects and materials that the later presses, drags and releases rely on. The helpers at the top
 * raise a null reference exception for a missing object, so a wrongly built scene fails at the
 * lookup. ObjectDragWithUndo also listens to the static frame-changed event of FrameEditorB while
 * a drag lasts, which lets one drag leave several undo steps.
 */
#include "App/Screens/TouchScripts.h"

#include <string>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Input;
using VeltoEngine::Material;
using VeltoEngine::Vector3;
namespace Texts = SceneScriptsTexts;

namespace
{
Ref<managed::String> TouchText(const char* text)
{
    return managed::String::Create(text);
}

// Goes by Posing::IsPresent instead of a bare null test, and hands the pointer back so that a
// check and a member call fit in one expression.
template <class T> T* TouchRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

Ref<GameObject> TouchTagged(const char* tag)
{
    Ref<GameObject> found = GameObject::FindWithTag(TouchText(tag).Get());
    TouchRequired(found);
    return found;
}

Ref<GameObject> TouchNamed(const char* name)
{
    Ref<GameObject> found = GameObject::Find(TouchText(name).Get());
    TouchRequired(found);
    return found;
}

// Both ends are checked: the holder before it is asked for its transform, and the converted
// transform before it is returned.
Ref<VeltoEngine::Transform> TouchTransform(GameObject* holder)
{
    Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(TouchRequired(Ref<GameObject>(holder))->get_transform().Get());
    TouchRequired(transform);
    return transform;
}

// Finds the renderer on the component's own object; the overload below starts from a game object
// instead.
Ref<VeltoEngine::Renderer> TouchRenderer(VeltoEngine::Component* holder)
{
    Ref<VeltoEngine::Renderer> renderer = TouchRequired(Ref<VeltoEngine::Component>(holder))->GetComponent<VeltoEngine::Renderer>();
    TouchRequired(renderer);
    return renderer;
}

Ref<VeltoEngine::Renderer> TouchRenderer(const Ref<GameObject>& holder)
{
    Ref<VeltoEngine::Renderer> renderer = TouchRequired(holder)->GetComponent<VeltoEngine::Renderer>();
    TouchRequired(renderer);
    return renderer;
}

// The Start methods call this once and keep the result in a field, so a press only swaps materials
// and loads nothing.
Ref<Material> TouchHighlightMaterial()
{
    return managed::Cast<Material>(VeltoEngine::Resources::LoadByPath(TouchText(Texts::kTouchHighlightMaterialPath).Get()).Get());
}

// Needs an object that carries a FrameEditorB and raises otherwise. PartTouchHighlighter fills its
// editorObject only when marksFrameEdited is set, so it must test that flag before calling this.
void TouchMarkEdited(const Ref<GameObject>& editorObject)
{
    Ref<Frames::FrameEditorB> editor = TouchRequired(editorObject)->GetComponent<Frames::FrameEditorB>();
    TouchRequired(editor)->poseDirty = true;
}

// Looks the component up by type name and returns it as a plain Behaviour, since the callers only
// switch it on and off.
Ref<VeltoEngine::Behaviour> TouchControlBehaviour(const Ref<GameObject>& controlObject)
{
    Ref<VeltoEngine::Component> found = TouchRequired(controlObject)->GetComponentByTypeName(TouchText(Texts::kTouchControlTypeName).Get());
    Ref<VeltoEngine::Behaviour> behaviour = managed::Cast<VeltoEngine::Behaviour>(found.Get());
    TouchRequired(behaviour);
    return behaviour;
}

void TouchLog(const std::string& text)
{
    VeltoEngine::Debug::Log(TouchText(text.c_str()).Get());
}
} // namespace

// ---- SelectHighlighter ----

void SelectHighlighter::Describe(managed::ClassBuilder<SelectHighlighter>& d)
{
    using namespace managed;
    // The strings are the names the engine calls by, and they differ from the C++ names: Press
    // answers OnCursorPress and Refresh runs as Update. Changing a string cuts the link to its
    // message.
    d.Name(kScreensNamespace, "SelectHighlighter", kAppAssembly).Flags(kTypeSealed);
    d.Field("highlightMaterial", &SelectHighlighter::highlightMaterial, kFieldPrivate);
    d.Field("untintedMaterial", &SelectHighlighter::untintedMaterial, kFieldPrivate);
    d.Field("highlighted", &SelectHighlighter::highlighted, kFieldPrivate);
    d.Method<&SelectHighlighter::Start>("Start", kMethodPrivate);
    d.Method<&SelectHighlighter::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&SelectHighlighter::Refresh>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SelectHighlighter)

void SelectHighlighter::Start()
{
    highlightMaterial = TouchHighlightMaterial();
    // Read at start, before a press can replace it, so that Refresh has the original material to
    // put back.
    untintedMaterial = TouchRenderer(this)->get_material();
}

void SelectHighlighter::Press()
{
    // The first child's active state is the selection mark, so the object must have at least one
    // child.
    Ref<VeltoEngine::Transform> child = Posing::TransformOf(this)->GetChild(0);
    Ref<GameObject> childObject = TouchRequired(child)->get_gameObject();
    // A child that is already showing means there is nothing to do, and the highlight is left as
    // it stands.
    if (childObject->get_activeSelf())
        return;
    TouchRenderer(this)->set_material(highlightMaterial.Get());
    highlighted = true;
    childObject->SetActive(true);
}

// Runs every frame, because the child may be hidden by something that doesn't tell this object.
// The highlighted flag makes the material go back once and not on each frame.
void SelectHighlighter::Refresh()
{
    Ref<VeltoEngine::Transform> child = Posing::TransformOf(this)->GetChild(0);
    if (TouchRequired(child)->get_gameObject()->get_activeSelf() || !highlighted)
        return;
    TouchRenderer(this)->set_material(untintedMaterial.Get());
    highlighted = false;
}

// ---- PartTouchHighlighter ----

void PartTouchHighlighter::Describe(managed::ClassBuilder<PartTouchHighlighter>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "PartTouchHighlighter", kAppAssembly).Flags(kTypeSealed);
    d.Field("baseObject", &PartTouchHighlighter::baseObject, kFieldPrivate);
    d.Field("highlightMaterial", &PartTouchHighlighter::highlightMaterial, kFieldPrivate);
    d.Field("untintedMaterial", &PartTouchHighlighter::untintedMaterial, kFieldPrivate);
    // partObject and marksFrameEdited are the public fields, to be set from outside before Start;
    // the private ones are filled in by Start.
    d.Field("partObject", &PartTouchHighlighter::partObject, kFieldPublic);
    d.Field("controlObject", &PartTouchHighlighter::controlObject, kFieldPrivate);
    d.Field("editorObject", &PartTouchHighlighter::editorObject, kFieldPrivate);
    d.Field("marksFrameEdited", &PartTouchHighlighter::marksFrameEdited, kFieldPublic);
    d.Method<&PartTouchHighlighter::Start>("Start", kMethodPrivate);
    d.Method<&PartTouchHighlighter::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&PartTouchHighlighter::Release>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartTouchHighlighter)

void PartTouchHighlighter::Start()
{
    // The object that steps is two levels up, so both the parent and the grandparent have to
    // exist.
    Ref<VeltoEngine::Transform> parent = Posing::TransformOf(this)->get_parent();
    Ref<VeltoEngine::Transform> grandparent = TouchRequired(parent)->get_parent();
    baseObject = TouchRequired(grandparent)->get_gameObject();
    controlObject = TouchNamed(Texts::kTouchControlObjectName);
    // Taken from partObject, which may be another object than the one that receives the touch.
    untintedMaterial = TouchRenderer(partObject)->get_material();
    highlightMaterial = TouchHighlightMaterial();
    // The lookup raises when nothing carries the tag, so the variant that doesn't mark frames must
    // skip it to work in a scene without a frame editor.
    if (marksFrameEdited)
        editorObject = TouchTagged(ContentNames::kFrameEditorTag);
}

// Switches the renderers of the control object's first two children and leaves the objects active.
// Both children must exist and have a renderer.
void PartTouchHighlighter::SetMarkersShown(bool shown)
{
    Ref<VeltoEngine::Transform> control = TouchTransform(controlObject.Get());
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<VeltoEngine::Transform> child = control->GetChild(i);
        TouchRenderer(TouchRequired(child))->set_enabled(shown);
    }
}

void PartTouchHighlighter::Press()
{
    // Only a press with a single finger counts; with more, nothing is tinted or moved.
    if (Input::get_touchCount() > 1)
        return;
    TouchControlBehaviour(controlObject)->set_enabled(true);
    SetMarkersShown(false);
    if (marksFrameEdited)
        TouchMarkEdited(editorObject);
    Ref<VeltoEngine::Transform> base = TouchTransform(baseObject.Get());
    Vector3 position = base->get_localPosition();
    // A base above zero steps down and any other steps up: 0.5 becomes 0.3, 0 becomes 0.2, and 0.1
    // goes to -0.1 and back to 0.1 at the next press. Release leaves the step in place.
    position.y += position.y > 0.0f ? -0.2f : 0.2f;
    base->set_localPosition(position);
    TouchRenderer(partObject)->set_material(highlightMaterial.Get());
}

// Puts back the material, the markers and the control behaviour whatever the number of fingers, so
// after an ignored press it merely sets the resting state again.
void PartTouchHighlighter::Release()
{
    TouchRenderer(partObject)->set_material(untintedMaterial.Get());
    SetMarkersShown(true);
    TouchControlBehaviour(controlObject)->set_enabled(false);
    TouchLog(Texts::kTouchReleased);
}

// ---- ObjectDragWithUndo ----

ObjectDragWithUndo::ObjectDragWithUndo() : undoPositions(managed::New<PositionStack>()) {}

void ObjectDragWithUndo::Describe(managed::ClassBuilder<ObjectDragWithUndo>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ObjectDragWithUndo", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoPositions", &ObjectDragWithUndo::undoPositions, kFieldPrivate);
    d.Field("lastUndoAction", &ObjectDragWithUndo::lastUndoAction, kFieldPrivate);
    d.Field("startPosition", &ObjectDragWithUndo::startPosition, kFieldPrivate);
    d.Field("highlightMaterial", &ObjectDragWithUndo::highlightMaterial, kFieldPrivate);
    d.Field("untintedMaterials", &ObjectDragWithUndo::untintedMaterials, kFieldPrivate);
    d.Field("partObject", &ObjectDragWithUndo::partObject, kFieldPublic);
    d.Field("dragging", &ObjectDragWithUndo::dragging, kFieldPrivate);
    d.Field("grabPoint", &ObjectDragWithUndo::grabPoint, kFieldPrivate);
    d.Field("previousGrabPoint", &ObjectDragWithUndo::previousGrabPoint, kFieldPrivate);
    d.Field("movedObject", &ObjectDragWithUndo::movedObject, kFieldPrivate);
    d.Field("editorObject", &ObjectDragWithUndo::editorObject, kFieldPrivate);
    d.Field("dragCamera", &ObjectDragWithUndo::dragCamera, kFieldPrivate);
    d.Field("workingMaterials", &ObjectDragWithUndo::workingMaterials, kFieldPrivate);
    d.Field("screenDepth", &ObjectDragWithUndo::screenDepth, kFieldPrivate);
    d.Method<&ObjectDragWithUndo::Start>("Start", kMethodPrivate);
    d.Method<&ObjectDragWithUndo::BeginDrag>("OnCursorPress", kMethodPrivate);
    d.Method<&ObjectDragWithUndo::Drag>("OnCursorDrag", kMethodPrivate);
    d.Method<&ObjectDragWithUndo::EndDrag>("OnCursorRelease", kMethodPrivate);
    // UndoMove and OnFrameChanged are called through delegates and not as engine messages. Detach
    // is bound to OnDisable, so an object disabled in the middle of a drag still leaves the static
    // event.
    d.Method<&ObjectDragWithUndo::UndoMove>("UndoMove");
    d.Method<&ObjectDragWithUndo::OnFrameChanged>("OnFrameChanged");
    d.Method<&ObjectDragWithUndo::Detach>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ObjectDragWithUndo)

void ObjectDragWithUndo::Start()
{
    // The object that moves is found by a fixed name; partObject is the one that gets tinted.
    movedObject = TouchNamed(Texts::kDraggedObjectName);
    dragCamera = TouchTagged(ContentNames::kMainCameraTag)->GetComponent<VeltoEngine::Camera>();
    TouchRequired(dragCamera);
    highlightMaterial = TouchHighlightMaterial();
    // The whole array is kept, since EndDrag puts back every material slot at once.
    untintedMaterials = TouchRenderer(partObject)->get_materials();
    editorObject = TouchTagged(ContentNames::kFrameEditorTag);
}

void ObjectDragWithUndo::BeginDrag()
{
    Ref<VeltoEngine::Transform> moved = TouchTransform(movedObject.Get());
    // The distance to the camera is measured once per press and serves as the depth of each finger
    // position, so the drag keeps to one plane in front of the camera.
    screenDepth = Vector3::Distance(moved->get_position(), Posing::TransformOf(TouchRequired(dragCamera))->get_position());
    // Subscribed for the length of the drag only; EndDrag and OnDisable both lead to Detach.
    Frames::FrameEditorB::add_FrameChanged(Frames::FrameEditorB::FrameChangedHandler::Create(this, &ObjectDragWithUndo::OnFrameChanged).Get());
    TouchMarkEdited(editorObject);
    Ref<VeltoEngine::Renderer> renderer = TouchRenderer(partObject);
    Ref<MaterialArray> materials = renderer->get_materials();
    if (!materials)
        managed::RaiseNullReferenceException();
    // The second material is logged only if there is one, as index 1 would be out of range in an
    // array of one.
    if (materials->GetLength() > 1)
        VeltoEngine::Debug::Log((*materials)[1].Get());
    // Built as a new array so that the one read from the renderer stays unchanged. The first two
    // slots get the highlight and later ones keep their material: with three, the third stays as
    // it was.
    workingMaterials = managed::NewArray<Ref<Material>>(materials->GetLength());
    for (int32_t i = 0; i < materials->GetLength(); ++i)
        (*workingMaterials)[i] = i <= 1 ? highlightMaterial : (*materials)[i];
    renderer->set_materials(workingMaterials.Get());
    dragging = true;
    // The position to return to on undo. It must be taken before the first Drag moves the object.
    startPosition = moved->get_position();
    if (Input::get_touchCount() > 1)
        return;
    const VeltoEngine::Vector2 finger = Input::GetTouch(0).get_position();
    previousGrabPoint = dragCamera->ScreenToWorldPoint(Vector3(finger.x, finger.y, screenDepth));
}

void ObjectDragWithUndo::Drag()
{
    // A second finger pauses the movement without clearing the dragging flag.
    if (Input::get_touchCount() > 1 || !dragging)
        return;
    const VeltoEngine::Vector2 finger = Input::GetTouch(0).get_position();
    grabPoint = TouchRequired(dragCamera)->ScreenToWorldPoint(Vector3(finger.x, finger.y, screenDepth));
    Ref<VeltoEngine::Transform> moved = TouchTransform(movedObject.Get());
    // Moves by the change of the finger's world point and not to that point, so the object keeps
    // its distance from the finger: a finger going from x 1 to 1.5 takes an object at x 4 to 4.5.
    moved->set_position(moved->get_position() + (grabPoint - previousGrabPoint));
    // The next change counts from here; without this line the movement made so far would be added
    // again on each call.
    previousGrabPoint = grabPoint;
}

// Pushes one position for each undo action. UndoMove pops one position per call, so the two pushes
// have to stay paired. The camera's game object is the key under which the undo manager files the
// action.
void ObjectDragWithUndo::RecordStep()
{
    undoPositions->Push(startPosition);
    lastUndoAction = managed::Action<>::Create(this, &ObjectDragWithUndo::UndoMove);
    GameObject* cameraObject = TouchRequired(dragCamera)->get_gameObject().Get();
    Frames::GetEditorService<Frames::EditorUndoManager>().Push(cameraObject, lastUndoAction.Get());
}

void ObjectDragWithUndo::EndDrag()
{
    dragging = false;
    TouchRenderer(partObject)->set_materials(untintedMaterials.Get());
    // A press that didn't move the object since startPosition leaves no undo step.
    if (TouchTransform(movedObject.Get())->get_position() != startPosition)
        RecordStep();
    Detach();
}

// Takes the newest start position. After moves from A to B and from B to C, the first undo goes
// back to B and the second to A.
void ObjectDragWithUndo::UndoMove()
{
    TouchMarkEdited(editorObject);
    VeltoEngine::Debug::Log(managed::Strings::Concat(TouchText(Texts::kDragUndoMove).Get(), TouchRequired(movedObject)->get_name().Get()).Get());
    TouchTransform(movedObject.Get())->set_position(undoPositions->Pop());
}

// Splits a drag at a frame change so that the part made in the earlier frame gets its own undo
// step. With a start at x 0, a change at x 3 and a release at x 5, the stack holds 0 and then 3.
void ObjectDragWithUndo::OnFrameChanged()
{
    const Vector3 current = TouchTransform(movedObject.Get())->get_position();
    if (!(current != startPosition))
        return;
    // RecordStep pushes startPosition, so it has to run before the next line overwrites it.
    RecordStep();
    startPosition = current;
}

// Builds a new delegate with the same target and method as the one BeginDrag added, so the removal
// relies on delegates comparing by those two. It can run twice for one press, at the release and
// again on disable.
void ObjectDragWithUndo::Detach()
{
    Frames::FrameEditorB::remove_FrameChanged(Frames::FrameEditorB::FrameChangedHandler::Create(this, &ObjectDragWithUndo::OnFrameChanged).Get());
}

// ---- SampleProjectButton ----

void SampleProjectButton::Describe(managed::ClassBuilder<SampleProjectButton>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SampleProjectButton", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &SampleProjectButton::target, kFieldPublic);
    // The same method runs at start and can also be called later by its own name.
    d.Method<&SampleProjectButton::ShowByFlag>("Start", kMethodPrivate);
    d.Method<&SampleProjectButton::ShowByFlag>("ShowByFlag");
    d.Method<&SampleProjectButton::OpenSampleProject>("OpenSampleProject");
}
MANAGED_CLASS_DEFINE(SampleProjectButton)

// The flag the frame editors set when they leave for the menu.
void SampleProjectButton::ShowByFlag()
{
    // The flag goes straight to SetActive, so a cleared flag hides the target as well.
    TouchRequired(target)->SetActive(Frames::PrefsStore::GetFlag(TouchText(Frames::FrameEditorATexts::kReturningFlagKey).Get()));
}

void SampleProjectButton::OpenSampleProject()
{
    // Nothing of the menu is used; the check raises before any preference is written if the tagged
    // object has no MainMenu.
    TouchRequired(TouchTagged(ContentNames::kMainMenuTag)->GetComponent<MainMenu>());
    VeltoEngine::PlayerPrefs::SetInt(TouchText(ContentNames::kEditorStartKey).Get(), 2);
    Frames::PrefsStore::TrySetInt(TouchText(ContentNames::kSampleProjectKey).Get(), true);
    VeltoEngine::Resources::UnloadUnusedAssets();
    managed::CollectGarbage();
    const int32_t mode = VeltoEngine::PlayerPrefs::GetIntOrZero(TouchText(ContentNames::kSampleProjectModeKey).Get());
    const char* scene = ContentNames::ModeSceneName(mode);
    // A mode without a scene name loads nothing, and the stored app mode keeps its old value.
    if (scene == nullptr)
        return;
    // Stored before the load, so that the new scene can read the mode as it starts.
    VeltoEngine::PlayerPrefs::SetInt(TouchText(ContentNames::kAppModeKey).Get(), mode);
    VeltoEngine::Application::LoadLevelByName(TouchText(scene).Get());
}
} // namespace Screens
