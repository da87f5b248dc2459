/*
 * Builds the scene of the two play-range knobs in code and plays touches into it. SetUp brings up
 * the engine environment, the base fixture, physics, tags and widgets in that order, and
 * BuildStrip then makes the objects and wires them together. The finger helpers write the touch
 * list of the shared engine doubles, and the drag helpers call the knobs' press handlers directly,
 * which read it. TearDown first takes out whatever global state would point into the fixture, then
 * lets the base fixture go, and destroys the meshes and stops physics last.
 */
#include "App/Manipulation/Timeline/Tests/TimelineTestSupport.h"

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "App/Manipulation/Timeline/TimelineWidgets.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

namespace timelinetest
{
using managed::Ref;
using GameObjectShell = VeltoEngine::GameObject;
using TransformShell = VeltoEngine::Transform;
using VeltoEngine::Vector3;

// The call is logged even while playing; only the change of frame is held back. Asked for frame 3
// during playback it logs "moved 3" and currentFrame stays as it was.
void EditorDouble::OnTimelineMoved(VeltoEngine::GameObject*, int32_t frame)
{
    calls.push_back("moved " + std::to_string(frame));
    if (!playing)
        currentFrame = frame;
}

void TimelineStripTest::SetUp()
{
    manipulationtest::EnsureManipulationTestEnvironment();
    FrameEditorTest::SetUp();
    m_Physics = manipulationtest::StartTestPhysics();
    // The tag number needs its name before BuildStrip puts it on the orbit camera.
    m_Tags->SetTag(kOrbitCameraTagNumber, ContentNames::kKnobOrbitCameraTag);
    framestest::Doubles().screenWidth = kScreenWidth;
    // Puts the real widgets behind the editors' refreshes, so that a refresh moves the knobs built
    // below.
    Manipulation::InstallTimelineWidgets();
    // The sprite service is shared between tests, so it is told to forget at both ends of a test,
    // here before BuildStrip hands it the knob sprites.
    Frames::GetEditorService<Frames::EditorSpriteRenderer>().Forget();
    BuildStrip();
}

void TimelineStripTest::TearDown()
{
    // The registry holds a plain pointer to editorDouble, a member of this fixture. Left
    // installed, it would dangle once the fixture is destroyed and the next test would call
    // through it.
    if (m_DoubleInstalled)
        Manipulation::InstallTimelineEditor(Manipulation::TimelineEditorId::B, nullptr);
    Frames::GetEditorService<Frames::EditorSpriteRenderer>().Forget();
    endKnob = nullptr;
    startKnob = nullptr;
    rig = nullptr;
    orbit = nullptr;
    history = nullptr;
    knobSprite = nullptr;
    heldSprite = nullptr;
    endObject = startObject = bar = marker = nullptr;
    FrameEditorTest::TearDown();
    // These meshes were created by MakeQuad and are destroyed here by hand, after the base
    // TearDown, when the mesh filters of the strip no longer need them.
    for (Mesh* mesh : m_Meshes)
        DestroyObjectImmediate(mesh);
    m_Meshes.clear();
    manipulationtest::StopTestPhysics(m_Physics);
}

void TimelineStripTest::UseEditorDouble()
{
    Manipulation::InstallTimelineEditor(Manipulation::TimelineEditorId::B, &editorDouble);
    // Tells TearDown that there is a double to take out again.
    m_DoubleInstalled = true;
}

// The "quad" is a single triangle; what counts is that its bounds have the size of a quad, the
// given width by 0.25. A width of 0.25 puts the corners at x -0.125 and 0.125, which is 25 pixels
// on screen at 100 pixels a unit.
Ref<GameObjectShell> TimelineStripTest::MakeQuad(const char* name, float width, Vector3 position)
{
    ::GameObject& native = MakeGameObject(name);
    native.GetTransform().SetPosition(Vector3f(position.x, position.y, position.z));
    AddMeshRenderer(native, {});
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    // Recorded at once, so that TearDown destroys the mesh whatever the test does with the object.
    m_Meshes.push_back(mesh);
    const float half = width * 0.5f;
    const Vector3f corners[3] = {Vector3f(-half, -0.125f, 0), Vector3f(half, -0.125f, 0), Vector3f(-half, 0.125f, 0)};
    mesh->SetVertices(corners, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true, 0);
    // The bounds follow the vertices just set, and the renderer's size is taken from them.
    mesh->RecalculateBounds();
    static_cast<MeshFilter*>(AddComponentInternal(native, TypeOf<MeshFilter>(), nullptr))->SetMesh(mesh);
    return Shell(native);
}

Ref<GameObjectShell> TimelineStripTest::MakeLabel(const char* name, const Ref<GameObjectShell>& parent)
{
    Ref<GameObjectShell> label = MakeObject(name, framestest::TransformOf(parent).Get());
    AddComponentInternal(Native(label), TypeOf<TextMesh>(), nullptr);
    return label;
}

Ref<GameObjectShell> TimelineStripTest::MakeCameraObject(const char* name, int tag)
{
    ::GameObject& native = MakeGameObject(name);
    native.AddComponentInternal(CreateObjectFromCode<::Camera>());
    // Tag 0 stands for none: the strip camera is made this way and is known by its name instead.
    if (tag != 0)
        native.SetTag(tag);
    return Shell(native);
}

void TimelineStripTest::BuildStrip()
{
    // The start knob stands off its start position until its Start moves it.
    startObject = MakeQuad("StartKnob", 0.25f, Vector3(-3.0f, -2.0f, 0.5f));
    endObject = MakeQuad("EndKnob", 0.25f, Vector3(0.0f, -2.0f, 0.5f));
    for (const Ref<GameObjectShell>& knob : {startObject, endObject})
    {
        Native(knob).AddComponentInternal(CreateObjectFromCode<BoxCollider>());
        // The label has to be the knob's first child, since LabelText reads child 0.
        MakeLabel("Label", knob);
    }
    bar = MakeQuad("RangeBar", 2.0f, Vector3(0.0f, -2.0f, 0.75f));
    marker = MakeObject(ContentNames::kRangeMarkerObjectName);
    framestest::TransformOf(marker)->set_position(Vector3(0.0f, -1.0f, 0.25f));
    MakeCameraObject(ContentNames::kStripCameraObjectName, 0);

    Ref<GameObjectShell> view = MakeCameraObject("ViewCamera", kViewCameraTagNumber);
    rig = AddTo<Screens::CameraRig>(view);
    // Components are disabled as soon as they are added, so that no engine update runs them
    // between the steps of a test.
    rig->set_enabled(false);
    history = AddTo<Manipulation::UndoHistory>(view);
    history->set_enabled(false);
    Ref<GameObjectShell> orbitObject = MakeCameraObject("OrbitCamera", kOrbitCameraTagNumber);
    orbit = AddTo<Screens::TouchOrbitCamera>(orbitObject);
    orbit->set_enabled(false);

    endKnob = AddTo<Manipulation::FrameTimeline>(endObject);
    startKnob = AddTo<Manipulation::FrameTimelineB>(startObject);
    endKnob->set_enabled(false);
    startKnob->set_enabled(false);
    // Each knob holds the other's object, so both objects must exist before this wiring, and the
    // wiring must be done before StartKnobs runs either Start.
    endKnob->rangeBar = bar;
    endKnob->startKnobObject = startObject;
    startKnob->endKnobObject = endObject;
    endKnob->depth = startKnob->depth = kKnobDepth;

    ::Sprite* own = CreateObjectFromCode<::Sprite>();
    own->SetName("Knob");
    ::Sprite* held = CreateObjectFromCode<::Sprite>();
    held->SetName("Held");
    // The knobs' sprite fields take the scripting wrapper, not the native sprite, hence the
    // wrapper and cast for each.
    knobSprite = managed::Cast<VeltoEngine::Sprite>(GetOrCreateScriptingWrapper(own).Get());
    heldSprite = managed::Cast<VeltoEngine::Sprite>(GetOrCreateScriptingWrapper(held).Get());
    for (const Ref<GameObjectShell>& knob : {startObject, endObject})
        Frames::GetEditorService<Frames::EditorSpriteRenderer>().SetSprite(knob.Get(), knobSprite.Get());
    // The held sprite differs from the one set above, so a test can tell a pressed knob from a
    // released one.
    endKnob->pressedSprite = heldSprite;
    startKnob->pressedSprite = heldSprite;

    // The editor of the scene carries the strip and the editor tag.
    editor->frameTimeline = endObject;
    editor->frameTimelineB = startObject;
    // The knobs find their editor by this tag.
    SetTag(editor->get_gameObject(), kFrameEditorTagNumber);
}

void TimelineStripTest::StartKnobs()
{
    // The start knob is built at x -3 and its Start moves it to its real place. That comes before
    // the end knob's Start, and both refreshes wait until both knobs are started; the expected
    // positions rest on this order.
    startKnob->Start();
    endKnob->Start();
    startKnob->RefreshFromEditor();
    endKnob->RefreshFromEditor();
}

void TimelineStripTest::Finger(float x, float y)
{
    // Replaces the whole touch list, so a finger from an earlier step never lingers beside the new
    // one.
    framestest::Doubles().touches = {{0, x, y}};
}

void TimelineStripTest::TwoFingers(float x)
{
    // The second finger is 100 pixels to the right of the first, at the same height.
    framestest::Doubles().touches = {{0, x, 40.0f}, {0, x + 100.0f, 40.0f}};
}

void TimelineStripTest::NoFinger()
{
    framestest::Doubles().touches.clear();
}

// Each x becomes one PressMoved, in order; an empty list gives a press and release without
// movement. The finger is lifted before PressEnded, so the release handler sees no touches.
void TimelineStripTest::DragEnd(std::initializer_list<float> xs)
{
    Finger(ScreenX(endObject));
    endKnob->PressBegan();
    for (float x : xs)
    {
        Finger(x);
        endKnob->PressMoved();
    }
    NoFinger();
    endKnob->PressEnded();
}

void TimelineStripTest::DragStart(std::initializer_list<float> xs)
{
    Finger(ScreenX(startObject));
    startKnob->PressBegan();
    for (float x : xs)
    {
        Finger(x);
        startKnob->PressMoved();
    }
    NoFinger();
    startKnob->PressEnded();
}

float TimelineStripTest::ScreenX(const Ref<GameObjectShell>& object)
{
    // Worked out from the doubles' fixed projection without asking a camera: world x 0 is screen
    // 400, and 4.875 is 887.5.
    return 400.0f + 100.0f * framestest::TransformOf(object)->get_position().x;
}

std::string TimelineStripTest::LabelText(const Ref<GameObjectShell>& knob)
{
    Ref<TransformShell> child = framestest::TransformOf(knob)->GetChild(0);
    Ref<VeltoEngine::TextMesh> text = child->get_gameObject()->GetComponent<VeltoEngine::TextMesh>();
    return framestest::Utf8(text->get_text().Get());
}

int32_t TimelineStripTest::UndoCount()
{
    return history->entries->GetCount();
}

void TimelineStripTest::RunNewestUndo()
{
    // The action leaves the history before it runs, so UndoCount is one lower afterwards. There
    // must be an entry to pop.
    Ref<Manipulation::UndoHistory::UndoAction> action = history->entries->Pop();
    action->Invoke();
}
} // namespace timelinetest
