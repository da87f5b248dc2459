#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/FramesTexts.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Screens/ImmediateGUIAnswers.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/MouseZoomOrbitCamera.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/SmallBehaviours.h"
#include "App/Screens/SmallSceneScripts.h"
#include "App/Screens/SplashSequence.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Screens/TouchScripts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/UI/Image.h"

namespace scenescriptstest
{
using managed::Ref;
using screenstest::EngineDoubles;
using screenstest::RaisedClass;
using VeltoEngine::Vector3;
namespace Texts = Screens::SceneScriptsTexts;

// Tag numbers that SetUp binds to the app's tag names. They have to differ from each other and
// from 50 to 53, which the notices test binds for itself.
constexpr int kEditorTag = 30;
constexpr int kPivotTag = 31;
constexpr int kMenuTag = 32;
// Radians per degree. The orbit camera keeps its angles in radians, so a yaw of 85 degrees is
// about 1.4835.
constexpr float kDeg = 0.017453292f;

// Compares axis by axis, not by distance: each difference has to stay below 1e-4. It serves
// positions that were built up from float steps, where an exact comparison would fail.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// The control component the touch highlighter switches, found by its type
// name.
class TouchControl final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TouchControl, VeltoEngine::MonoBehaviour)

public:
    TouchControl() = default;
};

void TouchControl::Describe(managed::ClassBuilder<TouchControl>& d)
{
    // No namespace: the type name is the class's full name.
    d.Name("", Texts::kTouchControlTypeName, "SceneScriptsTests.dll");
}
MANAGED_CLASS_DEFINE(TouchControl)

// The behaviour the drag highlight switches on its companion.
class DragIndicator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DragIndicator, VeltoEngine::MonoBehaviour)

public:
    DragIndicator() = default;
};

void DragIndicator::Describe(managed::ClassBuilder<DragIndicator>& d)
{
    // The class is registered under the content's type name, not as DragIndicator, so that a
    // script asking for that name gets this class.
    d.Name("", ContentNames::kDragBehaviourTypeName, "SceneScriptsTests.dll");
}
MANAGED_CLASS_DEFINE(DragIndicator)

float s_Dpi = 0.0f;
// Stands behind the screen's dpi getter. It reads a variable because the call is registered once
// per process, while a test may want to change the answer later.
float DpiDouble()
{
    return s_Dpi;
}

// Keeps the pushed undo actions instead of running them, so that a test can count them and invoke
// them itself in the order it wants. The Ref holds each action until then; the object passed along
// is ignored.
class CountingUndo final : public Frames::EditorUndoManager
{
public:
    void Push(VeltoEngine::GameObject*, managed::Action<>* action) override { pushed.push_back(Ref<managed::Action<>>(action)); }
    std::vector<Ref<managed::Action<>>> pushed;
};

// Records label calls instead of drawing. Both vectors grow together, so rects[i] and texts[i]
// belong to the same call.
class LabelDouble final : public Screens::DataPathLabelGUI
{
public:
    void Label(VeltoEngine::Rect area, managed::String* text) override
    {
        rects.push_back(area);
        texts.push_back(managed::String::ToUTF8(text).c_str());
    }
    std::vector<VeltoEngine::Rect> rects;
    std::vector<std::string> texts;
};

// The scene objects the scripts find: the editor object with the second
// frame editor, and the shells the tests hand to the scripts' fields.
class SceneScriptsTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // A function-local static is initialised once per process, so the assembly and the
        // internal call are registered a single time however many tests run. The tags and the
        // editor below are set up anew for each test.
        static const bool ready = []
        {
            managed::LoadAssembly({"SceneScriptsTests.dll", [](managed::Image& image)
                                   {
                                       image.Register<TouchControl>();
                                       image.Register<DragIndicator>();
                                   }});
            managed::AddInternalCall("VeltoEngine.Screen::get_dpi()", &DpiDouble);
            return true;
        }();
        (void)ready;
        // The numbers get their names before an object wears one, so the editor object made below
        // already carries a known tag.
        m_Tags->SetTag(kEditorTag, ContentNames::kFrameEditorTag);
        m_Tags->SetTag(kPivotTag, ContentNames::kFigurePivotTag);
        m_Tags->SetTag(kMenuTag, ContentNames::kMainMenuTag);
        m_EditorObject = &MakeGameObject("Editor");
        m_EditorObject->SetTag(kEditorTag);
        m_Editor = AddComponent<Frames::FrameEditorB>(*m_EditorObject);
    }
    // Script fields hold managed references while the tests work on native objects. This gives the
    // managed wrapper of a native object, so both sides speak of the same one.
    static Ref<VeltoEngine::GameObject> Shell(GameObject& gameObject)
    {
        return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&gameObject).Get());
    }
    // Runs one pass of the delayed calls, where coroutines and invokes go on, and then closes the
    // frame. The splash test writes out these two steps itself, since it checks the state between
    // them.
    void RunFrame()
    {
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EndFrame();
    }
    static float Axis(const char* name) { return VeltoEngine::Input::GetAxis(managed::String::Create(name).Get()); }

    GameObject* m_EditorObject = nullptr;
    Ref<Frames::FrameEditorB> m_Editor;
};

// A field left undescribed would be skipped by the collector's tracing and
// by the stored form of a scene's scripts.
TEST(SceneScriptsLayoutTest, EveryScreensClassIsFullyDescribed)
{
    // This test has no fixture to prepare the engine, so it asks for the environment itself before
    // it looks for the app's image.
    screenstest::EnsureScreensTestEnvironment();
    const managed::Image* image = managed::FindImage(Screens::kAppAssembly);
    ASSERT_NE(image, nullptr);
    int audited = 0;
    for (const managed::Class* klass : image->GetClasses())
    {
        // rfind with start position 0 matches at the beginning of the name alone:
        // "Screens.LiftProp" is audited, while a name with "Screens." further in is skipped.
        if (std::string(klass->GetFullName().c_str()).rfind("Screens.", 0) != 0)
            continue;
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
        ++audited;
    }
    // Guards the loop itself: with an empty class list or a changed namespace prefix nothing would
    // be audited and the test would pass without having looked at a class.
    EXPECT_GT(audited, 40);
}

// ---- Props and helpers ----

TEST_F(SceneScriptsTest, TheLiftStepsAtMostFiveHundredthsAndStaysBetweenZeroAndFourTenths)
{
    // The step is 0.21 times the axis, held within 0.05 either way: -1 gives -0.21 and is cut to
    // -0.05, while 0.1 gives 0.021 and passes unchanged.
    EXPECT_FLOAT_EQ(Screens::LiftProp::StepFor(-1.0f), -0.05f);
    EXPECT_FLOAT_EQ(Screens::LiftProp::StepFor(0.1f), 0.021f);

    GameObject& model = MakeGameObject("Model", nullptr, Vector3f(1, 2, 3));
    GameObject& aim = MakeGameObject("Aim", nullptr, Vector3f(0, 0, -5));
    GameObject& lifted = MakeGameObject("Lifted");
    Ref<Screens::LiftProp> prop = AddComponent<Screens::LiftProp>(MakeGameObject("Prop"));
    prop->model = Shell(model);
    prop->aimObject = Shell(aim);
    prop->liftedObject = Shell(lifted);
    prop->Start();
    prop->Press();
    // The model is moved away after the press, so its return to (1, 2, 3) on the first accepted
    // drag shows that the press stored the position. A refused drag leaves it at (9, 9, 9).
    model.GetTransform().SetPosition(Vector3f(9, 9, 9));
    // A drag with the vertical pointer axis at the value (the mouse axis is
    // 0.1 per pixel).
    const auto dragWithAxis = [&](float axis)
    {
        m_Input->SetMouseDelta(Vector2f(0, axis * 10.0f));
        m_Input->UpdateAxes(1.0f / 16.0f);
        EXPECT_FLOAT_EQ(Axis(ContentNames::kDragVerticalAxis), axis);
        LogCapture quiet;
        prop->Drag();
    };

    dragWithAxis(-1.0f);
    EXPECT_EQ(prop->lift, 0.0f) << "from 0 a step down is refused";
    EXPECT_EQ(lifted.GetTransform().GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(model.GetTransform().GetPosition(), Vector3f(9, 9, 9)) << "a refused step moves nothing";
    dragWithAxis(1.0f);
    EXPECT_FLOAT_EQ(prop->lift, 0.05f) << "an axis of 1 steps 0.05, clamped from 0.21";
    EXPECT_FLOAT_EQ(lifted.GetTransform().GetPosition().y, 0.05f);
    // A lift of 0.05 also shifts the object by half as much along z, to the side where the aim
    // object stands (z -5).
    EXPECT_FLOAT_EQ(lifted.GetTransform().GetPosition().z, -0.025f);
    EXPECT_EQ(model.GetTransform().GetPosition(), Vector3f(1, 2, 3)) << "the model goes back to where the press found it";

    prop->lift = 0.35f;
    dragWithAxis(1.0f);
    EXPECT_FLOAT_EQ(prop->lift, 0.35f) << "0.35 + 0.1 is not below 0.4";
    // The lift field was set to 0.35 by hand, which moves nothing, and the drag was refused. The
    // object therefore still stands at the height of the last accepted drag.
    EXPECT_FLOAT_EQ(lifted.GetTransform().GetPosition().y, 0.05f);
}

TEST_F(SceneScriptsTest, TwoFingersNeitherPressNorTurnTheSpinProp)
{
    GameObject& model = MakeGameObject("Model");
    Ref<Screens::SpinProp> prop = AddComponent<Screens::SpinProp>(MakeGameObject("Prop"));
    prop->model = Shell(model);
    // Both fingers move and the mouse has a delta of 40 pixels, so there is motion the prop could
    // turn by. What has to hold it still is the number of fingers.
    SetTouches({MakeTouch(0, 500, 400, 20, 0, ::Touch::kPhaseMoved), MakeTouch(1, 600, 400, 20, 0, ::Touch::kPhaseMoved)});
    m_Input->SetMouseDelta(Vector2f(40, 0));
    m_Input->UpdateAxes(1.0f / 16.0f);
    m_Editor->poseDirty = false;
    prop->Press();
    EXPECT_FALSE(prop->active);
    EXPECT_FALSE(m_Editor->poseDirty);
    // The press was refused, so active is set by hand. Otherwise the drag might be ignored for
    // lack of a press, and its own two-finger rule would go untested.
    prop->active = true;
    prop->Drag();
    EXPECT_EQ(model.GetTransform().GetRotation(), Quaternionf::identity());
}

TEST_F(SceneScriptsTest, TheIdleHintStopsForGoodAfterATouchAndWaitsWhileTheEditorPlays)
{
    GameObject& hand = MakeGameObject(Texts::kIdleHintObjectName, nullptr, Vector3f(2, 3, 0));
    Ref<Screens::IdleHint> hint = AddComponent<Screens::IdleHint>(MakeGameObject("Hint"));
    hint->Start();
    EXPECT_TRUE(hint->hintAllowed);

    m_Editor->playing = true;
    hint->Update();
    // A started hint clears hintAllowed, as the next test shows for HintRoutine, so a flag that is
    // still true means that no hint began.
    EXPECT_TRUE(hint->hintAllowed) << "no hint starts while the editor plays";

    m_Editor->playing = false;
    SetPrimaryButton(true);
    hint->Update();
    SetPrimaryButton(false);
    EXPECT_TRUE(hint->interacted);
    // Forty frames of 1/16 s are 2.5 s with the button up and the editor stopped. Neither of them
    // blocks the hint any more; the remembered interaction has to.
    for (int frame = 0; frame < 40; ++frame)
    {
        hint->Update();
        RunFrame();
    }
    EXPECT_TRUE(hint->hintAllowed) << "after the first press no hint starts";
    EXPECT_EQ(hand.GetTransform().GetPosition(), Vector3f(2, 3, 0));
}

TEST_F(SceneScriptsTest, EveryHintVariantMovesOutAndBackToWhereItStarted)
{
    // Offsets from the hand's start at (2, 3, 0) to the far end of each variant. Variant 1 goes
    // down to (2, 1.3, 0) and variant 3 goes right to (3.55, 3, 0); variants 0 and 2 share the way
    // left to (0.45, 3, 0).
    const struct
    {
        int variant;
        Vector3f out;
    } variants[] = {{0, Vector3f(-1.55f, 0, 0)}, {1, Vector3f(0, -1.7f, 0)}, {2, Vector3f(-1.55f, 0, 0)}, {3, Vector3f(1.55f, 0, 0)}};
    GameObject& hand = MakeGameObject(Texts::kIdleHintObjectName, nullptr, Vector3f(2, 3, 0));
    Ref<Screens::IdleHint> hint = AddComponent<Screens::IdleHint>(MakeGameObject("Hint"));
    hint->Start();
    RunFrame();
    for (const auto& v : variants)
    {
        SCOPED_TRACE(v.variant);
        hint->StartCoroutine(hint->HintRoutine(v.variant).Get());
        // StartCoroutine runs the routine up to its first yield at once, so the flag is already
        // cleared before a frame has passed.
        EXPECT_FALSE(hint->hintAllowed);
        bool wentOut = false;
        // The routine sets the flag again when the hand is back, which ends the loop. The limit of
        // 60 frames keeps a routine that does not finish from hanging the test.
        for (int frame = 0; frame < 60 && !hint->hintAllowed; ++frame)
        {
            RunFrame();
            const Vector3f position = hand.GetTransform().GetPosition();
            // Latched, because the hand is at the far point for part of the way only and is back
            // at its start when the loop ends.
            wentOut = wentOut || Near(position, Vector3f(2, 3, 0) + v.out);
        }
        EXPECT_TRUE(wentOut);
        EXPECT_TRUE(hint->hintAllowed);
        EXPECT_TRUE(Near(hand.GetTransform().GetPosition(), Vector3f(2, 3, 0)));
    }
}

const char* const kGuardedScenes[] = {"Assets/Guarded.velto"};

// A build list of one scene. The path lookup indexes the array without a check, so it relies on
// callers staying below the count of 1. A name other than "Guarded" gives -1.
BuildSceneList MakeGuardedScenes()
{
    BuildSceneList list;
    list.getSceneCount = [] { return 1; };
    list.getScenePath = [](int32_t index) { return kGuardedScenes[index]; };
    list.getSceneIndex = [](const char* name) { return std::string(name) == "Guarded" ? 0 : -1; };
    return list;
}
const BuildSceneList s_GuardedScenes = MakeGuardedScenes();

// Real single-mode loads through the engine's scene manager of a stored
// scene of one root object "GuardedSceneRoot"; the scene's own guarded copy
// is made in code once the load is done, as the load's awakening would.
class PersistentGuardLoadTest : public SceneScriptsTest
{
protected:
    // As a member it is destroyed after TearDown has run, so the scene list stays installed while
    // the managers are cleaned up. It points to a static list that outlives each test.
    Seam<BuildSceneList>::ScopedOverride m_BuildSceneListSeam;
    void SetUp() override
    {
        SceneScriptsTest::SetUp();
        // The flag is static and shared by the whole process. Left set by an earlier test, it
        // would make the first copy here take itself for a duplicate, so it is cleared before the
        // test and again in TearDown.
        Screens::PersistentGuard::InstanceExists() = false;
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
        m_BuildSceneListSeam.Install(&s_GuardedScenes);
        // The process ID keeps test processes running at the same time out of each other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("velto-guard-load-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        WriteGuardedScene();
    }
    void TearDown() override
    {
        // The managers go down in the reverse of their setup order, with the preload manager ahead
        // of them. The folder follows once nothing is left that could still read the scene file in
        // it.
        CleanupPreloadManager();
        CleanupSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        std::filesystem::remove_all(m_Folder);
        Screens::PersistentGuard::InstanceExists() = false;
        SceneScriptsTest::TearDown();
    }
    void WriteGuardedScene()
    {
        ::GameObject* root = CreateObjectFromCode<::GameObject>();
        root->SetName("GuardedSceneRoot");
        root->AddComponentInternal(CreateObjectFromCode<::Transform>());
        root->Activate();
        SerializedFileWriter writer;
        // The root gets the file ID 1 and its transform 2, the same numbers AddObject receives
        // below. They have to agree, because the two objects refer to each other and those
        // references are stored by these IDs.
        writer.MapInstanceID(root->GetInstanceID(), 0, 1);
        writer.MapInstanceID(root->GetTransform().GetInstanceID(), 0, 2);
        writer.AddObject(1, *root);
        writer.AddObject(2, root->GetTransform());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        // The original has to go once it is written. Otherwise the search for "GuardedSceneRoot"
        // after a load could find this object and pass without a loaded scene.
        DestroyObjectImmediate(root);
        const std::string path = (m_Folder / "level0").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to the persistent manager.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The scene at build index 0 is read under the name "level0"; the remap leads that name to
        // the file in the temporary folder.
        GetPersistentManager().SetPathRemap("level0", path.c_str());
    }
    // The scene loaded anew, then its own guarded copy woken in it.
    InstanceID LoadWithItsCopy()
    {
        // The second editor of the fixture logs that the loaded scene has no
        // mode-switch record.
        LogCapture quiet;
        VeltoEngine::Application::LoadLevelByName(managed::String::Create("Guarded").Get());
        // The load has to be finished before the copy is made: a single-mode load removes the
        // objects of the scene it replaces, and the copy would go with them.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(VeltoEngine::GameObject::Find(managed::String::Create("GuardedSceneRoot").Get())) << "the scene is loaded";
        GameObject& copy = MakeGameObject("Guarded");
        GetSceneManager().AddRootToScene(*GetSceneManager().GetActiveScene(), copy.GetTransform());
        // The ID is taken before the guard is added, since the guard may destroy the object. The
        // caller gets the ID and not a reference, which would dangle by then.
        const InstanceID id = copy.GetInstanceID();
        Ref<Screens::PersistentGuard> guard = AddComponent<Screens::PersistentGuard>(copy);
        EXPECT_TRUE(Screens::PersistentGuard::InstanceExists());
        // Gives the copy's destruction a frame to be carried out, so the caller can check that its
        // ID no longer leads to an object.
        RunFrame();
        return id;
    }

    std::filesystem::path m_Folder;
};

TEST_F(PersistentGuardLoadTest, LoadingTheSceneTwiceDestroysEachNewCopyAndKeepsTheFirst)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    Scene* opening = scenes.CreateEmptyActiveScene();
    GameObject& first = MakeGameObject("Guarded");
    // The first copy starts as an ordinary root of the opening scene. Its place in the
    // DontDestroyOnLoad scene afterwards is therefore the guard's doing. It has to be placed
    // before the guard is added, because the guard acts when it wakes.
    scenes.AddRootToScene(*opening, first.GetTransform());
    const InstanceID firstId = first.GetInstanceID();
    AddComponent<Screens::PersistentGuard>(first);
    ASSERT_TRUE(Screens::PersistentGuard::InstanceExists()) << "the first copy's wake sets the flag";
    EXPECT_EQ(first.GetTransform().GetScene(), &scenes.GetDontDestroyOnLoadScene());

    // One load shows that a duplicate goes. The second shows that the destroyed duplicate did not
    // clear the shared flag on its way out, which would let the next copy stay.
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        const InstanceID copyId = LoadWithItsCopy();
        EXPECT_EQ(InstanceIDToObjectIfLoaded(copyId), nullptr) << "the new copy destroys itself";
        // Fatal on failure, because the next line reads through the reference to the first object,
        // which would be invalid if that object were gone.
        ASSERT_NE(InstanceIDToObjectIfLoaded(firstId), nullptr) << "the first survives the load";
        EXPECT_EQ(first.GetTransform().GetScene(), &scenes.GetDontDestroyOnLoadScene());
    }
    Ref<VeltoEngine::GameObject> found = VeltoEngine::GameObject::Find(managed::String::Create("Guarded").Get());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetInstanceID(), firstId);
}

TEST_F(SceneScriptsTest, TheCounterRotatorTakesBackTheParentsTurnInTheSameFrame)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child", &parent);
    Ref<Screens::CounterRotator> rotator = AddComponent<Screens::CounterRotator>(child);
    rotator->Start();
    TransformShell(parent)->set_localEulerAngles(Vector3(0, 30, 0));
    rotator->Update();
    const Vector3 angles = TransformShell(child)->get_localEulerAngles();
    // The parent turns 30 degrees about y, so the child takes -30 locally, which reads back as
    // 330. Together they give a world angle of 0.
    EXPECT_NEAR(angles.y, 330.0f, 1e-3f);
    EXPECT_NEAR(TransformShell(child)->get_eulerAngles().y, 0.0f, 1e-3f);
}

TEST_F(SceneScriptsTest, TheDataPathLabelSpansTheTopOfTheScreen)
{
    LabelDouble label;
    Seam<Screens::DataPathLabelGUI>::ScopedOverride guard(&label);
    Ref<Screens::DataPathLabel> path = AddComponent<Screens::DataPathLabel>(MakeGameObject("Path"));
    path->OnGUI();
    ASSERT_EQ(label.rects.size(), 1u);
    // On the 1024 by 768 test screen the label is 921.6 wide and 57.6 high. The count is asserted
    // first because the lines here index the recorded calls.
    EXPECT_FLOAT_EQ(label.rects[0].get_width(), 1024 * 0.9f);
    EXPECT_FLOAT_EQ(label.rects[0].get_height(), 768 * 0.075f);
    EXPECT_EQ(label.rects[0].get_x(), 0.0f);
    EXPECT_EQ(label.texts[0], managed::String::ToUTF8(VeltoEngine::Application::get_persistentDataPath().Get()).c_str());
}

TEST_F(SceneScriptsTest, ThePoseKeeperCapturesATenthOfASecondLaterAndThenHoldsItsPose)
{
    GameObject& parent = MakeGameObject("Parent", nullptr, Vector3f(1, 0, 0));
    GameObject& kept = MakeGameObject("Kept", &parent, Vector3f(1, 2, 0));
    Ref<Screens::PoseKeeper> keeper = AddComponent<Screens::PoseKeeper>(kept);
    LogCapture quiet;
    RunFrame();
    // The first frame has scheduled the capture by name but not run it, so the invoke is pending
    // and captured is still false.
    EXPECT_TRUE(keeper->IsInvoking(managed::String::Create(Texts::kPoseKeeperCapture).Get()));
    EXPECT_FALSE(keeper->captured);
    // Invokes run on the fixed clock where it is behind the frame's: the
    // fixed steps of each frame run first.
    for (int frame = 0; frame < 3; ++frame)
    {
        while (m_Time->StepFixedTime() != 0)
        {
        }
        RunFrame();
    }
    ASSERT_TRUE(keeper->captured);
    TransformShell(parent)->set_eulerAngles(Vector3(0, 90, 0));
    TransformShell(parent)->set_position(Vector3(5, 0, 0));
    keeper->Update();
    // The parent went to x 5 and turned by 90 degrees. The kept object follows the place, ending
    // at (5, 2, 0), but not the turn: its world angle stays 0.
    EXPECT_TRUE(Near(kept.GetTransform().GetPosition(), Vector3f(5, 2, 0)));
    EXPECT_NEAR(TransformShell(kept)->get_eulerAngles().y, 0.0f, 1e-3f);
}

TEST_F(SceneScriptsTest, ThePressOfTheSpinnerMarksTheStripSwipedAndItsDragTurnsIt)
{
    GameObject& spinnerObject = MakeGameObject("Spinner");
    Ref<Screens::SwipeSpinner> spinner = AddComponent<Screens::SwipeSpinner>(spinnerObject);
    spinner->Start();
    m_Editor->scrubbing = false;
    spinner->Press();
    EXPECT_TRUE(m_Editor->scrubbing);
    m_Input->SetMouseDelta(Vector2f(10, 0));
    m_Input->UpdateAxes(1.0f / 16.0f);
    const float axis = Axis(ContentNames::kDragHorizontalAxis);
    spinner->Drag();
    float yaw = TransformShell(spinnerObject)->get_eulerAngles().y;
    // Euler angles read back from 0 to 360, so a turn of -5 comes as 355. Folding the upper half
    // down gives the signed angle that the next line compares with -5 times the axis.
    if (yaw > 180.0f)
        yaw -= 360.0f;
    EXPECT_NEAR(yaw, -5.0f * axis, 1e-3f);
}

// ---- Mouse zoom orbit ----

class MouseZoomOrbitTest : public SceneScriptsTest
{
protected:
    void SetUp() override
    {
        SceneScriptsTest::SetUp();
        m_Pivot = &MakeGameObject("Pivot");
        m_Pivot->SetTag(kPivotTag);
        m_Companion = &MakeGameObject(ContentNames::kCameraCompanionObjectName);
        m_Touch = AddComponent<Screens::TouchOrbitCamera>(*m_Companion);
        // The camera stands 6 units behind the pivot, so its radius starts at -6. Distances in
        // these tests are negative: -4.5 is nearer to the pivot than -6.
        GameObject& cameraObject = MakeGameObject("ZoomCamera", nullptr, Vector3f(0, 0, -6));
        AddCamera(cameraObject);
        m_Picker = AddComponent<Screens::PointerPicker>(cameraObject);
        m_Camera = AddComponent<Screens::MouseZoomOrbitCamera>(cameraObject);
        GameObject& blockerA = MakeGameObject("BlockerA");
        GameObject& blockerB = MakeGameObject("BlockerB");
        blockerA.Deactivate();
        blockerB.Deactivate();
        m_Camera->blockerA = Shell(blockerA);
        m_Camera->blockerB = Shell(blockerB);
    }
    // The mode is read from the preferences in Start, so it has to be stored first. Calling this
    // again with another mode sets the camera up anew.
    void StartIn(int32_t mode)
    {
        EngineDoubles().intPrefs[ContentNames::kAppModeKey] = mode;
        m_Camera->Start();
    }
    // One frame of the camera: the input is set, the axes are worked out from it, the camera reads
    // them, and the frame is closed. A call without dx and dy sets the delta back to zero, so no
    // motion carries over from the call before.
    void Frame(float x, float y, float wheel, float dx = 0.0f, float dy = 0.0f)
    {
        m_Input->SetMousePosition(Vector2f(x, y));
        m_Input->SetMouseDelta(Vector2f(dx, dy));
        m_Input->SetScrollDelta(Vector2f(0, wheel));
        m_Input->UpdateAxes(1.0f / 16.0f);
        m_Camera->Update();
        EndFrame();
    }

    GameObject* m_Pivot = nullptr;
    GameObject* m_Companion = nullptr;
    Ref<Screens::TouchOrbitCamera> m_Touch;
    Ref<Screens::PointerPicker> m_Picker;
    Ref<Screens::MouseZoomOrbitCamera> m_Camera;
};

TEST_F(MouseZoomOrbitTest, InModeOneTheWheelStopsAtMinusFourAndAHalfAndHasNoLimitTheOtherWay)
{
    StartIn(1);
    EXPECT_EQ(m_Camera->radiusLimit, -4.5f);
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame(500, 400, 10.0f);
        EXPECT_LE(m_Camera->Distance(), -4.5f);
    }
    EXPECT_EQ(m_Camera->Distance(), -4.5f);
    for (int frame = 0; frame < 40; ++frame)
        Frame(500, 400, -10.0f);
    // Each frame adds 3.2 * 10 * -0.1 = -3.2, so 40 frames lead from -4.5 to about -132.5. The
    // extra 1.0 leaves room for rounding, and the check is that the distance falls below -131.5.
    EXPECT_LT(m_Camera->Distance(), -4.5f + 40 * 3.2f * 10.0f * -0.1f + 1.0f);
}

TEST_F(MouseZoomOrbitTest, TheModesSetTheRadiusLimit)
{
    const struct
    {
        int32_t mode;
        float limit;
    } modes[] = {{1, -4.5f}, {2, -2.5f}, {3, -2.5f}, {4, -2.5f}, {5, -0.9f}, {6, 0.0f}, {0, 0.0f}};
    for (const auto& m : modes)
    {
        // Cleared before each start, so that a mode which sets no limit shows 0 and not the limit
        // of the mode before it.
        m_Camera->radiusLimit = 0.0f;
        StartIn(m.mode);
        EXPECT_EQ(m_Camera->radiusLimit, m.limit) << m.mode;
    }
}

TEST_F(MouseZoomOrbitTest, OnTheBottomMarginWithNoButtonSinceTheReleaseOnlyTheWheelActs)
{
    StartIn(1);
    const float margin = 768 * 0.24f;
    SetPrimaryButton(true);
    const float radius = m_Camera->radius;
    // The margin is 768 * 0.24 = 184.32. Exactly on it the wheel changes the radius, while the
    // button with a delta of (30, 10) turns nothing. One pixel lower the pointer is outside the
    // active area.
    Frame(500, margin, 5.0f, 30.0f, 10.0f);
    SetPrimaryButton(false);
    EXPECT_NE(m_Camera->radius, radius) << "the wheel acts";
    EXPECT_EQ(m_Camera->yaw, 0.0f) << "the button does not";
    EXPECT_EQ(m_Camera->pitch, 0.0f);
    Frame(500, margin - 1.0f, 5.0f);
    EXPECT_FALSE(m_Camera->inActiveArea);
}

TEST_F(MouseZoomOrbitTest, AnglesWithinTenDegreesOfAQuarterTurnShowIt)
{
    StartIn(0);
    m_Camera->yaw = 85.0f * kDeg;
    Frame(500, 400, 0.0f);
    // 85 degrees is 5 away from a quarter turn and is shown as 90, while 79 is 11 away and is
    // shown as it is. The snap touches the shown angle alone; yaw keeps the true value.
    EXPECT_FLOAT_EQ(m_Camera->shownYaw, 90.0f * kDeg);
    EXPECT_FLOAT_EQ(m_Camera->yaw, 85.0f * kDeg);
    m_Camera->yaw = 79.0f * kDeg;
    Frame(500, 400, 0.0f);
    EXPECT_FLOAT_EQ(m_Camera->shownYaw, 79.0f * kDeg);
}

TEST_F(MouseZoomOrbitTest, ThePitchNeverReachesItsLimit)
{
    StartIn(0);
    float highest = 0.0f;
    // Pulls hard both ways, 80 frames of 40 pixels each, since the limit has to hold for either
    // sign. It is 1.41 radians, a little under 81 degrees.
    for (float dy : {-40.0f, 40.0f})
    {
        SetPrimaryButton(true);
        for (int frame = 0; frame < 80; ++frame)
        {
            Frame(500, 400, 0.0f, 0.0f, dy);
            EXPECT_LT(std::fabs(m_Camera->pitch), 1.41f);
            highest = std::fmax(highest, std::fabs(m_Camera->pitch));
        }
        SetPrimaryButton(false);
    }
    // Shows that the pitch really moved. A pitch stuck at 0 would pass each of the limit checks
    // above.
    EXPECT_GT(highest, 1.2f);
}

TEST_F(MouseZoomOrbitTest, ResetViewRestoresTheStartDistanceAndTheModeThreeAngles)
{
    StartIn(3);
    EXPECT_FLOAT_EQ(m_Camera->shownYaw, 1.6065f);
    // The shown pitch after the start (-0.008736) and the pitch after the reset (-0.00873) are
    // different numbers. EXPECT_FLOAT_EQ allows 4 units in the last place, so it tells them apart
    // and one cannot stand for the other.
    EXPECT_FLOAT_EQ(m_Camera->shownPitch, -0.008736f);
    // A turn of the wheel takes the radius away from -6 first, so that the reset has something to
    // restore.
    Frame(500, 400, -5.0f);
    m_Camera->ResetView();
    EXPECT_FLOAT_EQ(m_Camera->radius, -6.0f);
    EXPECT_FLOAT_EQ(m_Camera->yaw, 1.6065f);
    EXPECT_FLOAT_EQ(m_Camera->pitch, -0.00873f);
    // The touch camera on the companion object receives the same shown angles, so both cameras
    // agree after a reset.
    EXPECT_EQ(m_Touch->shownYaw, m_Camera->shownYaw);
    EXPECT_EQ(m_Touch->shownPitch, m_Camera->shownPitch);
}

// ---- Splash and samples ----

TEST_F(SceneScriptsTest, TheSplashShowsBAndCAtOneAndAHalfSecondsAndLoadsTheMenuAtThree)
{
    GameObject& a = MakeGameObject("ScreenA");
    GameObject& b = MakeGameObject("ScreenB");
    GameObject& c = MakeGameObject("ScreenC");
    Ref<Screens::SplashSequence> splash = AddComponent<Screens::SplashSequence>(MakeGameObject("Splash"));
    splash->screenA = Shell(a);
    splash->screenB = Shell(b);
    splash->screenC = Shell(c);
    LogCapture quiet;
    // The engine starts the splash in its first frame; frames of 1/16 s,
    // each checked after its scripts ran.
    for (int frame = 0; frame <= 52; ++frame)
    {
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        // The time is counted from the splash's own start, which happens inside the first update,
        // so it has to be read after that update. With 1/16 s a frame the steps are exact in a
        // float: 1.5 s falls on frame 24 and 3 s on frame 48.
        const float now = VeltoEngine::Time::get_time() - splash->fadeStartTime;
        if (frame == 0)
        {
            EXPECT_EQ(EngineDoubles().prefWrites, (std::vector<std::string>{std::string(ContentNames::kMenuVisitedKey) + "=1"}));
        }
        if (now < 1.5f)
        {
            EXPECT_TRUE(a.IsActive()) << now;
            EXPECT_FALSE(b.IsActive()) << now;
        }
        else
        {
            EXPECT_FALSE(a.IsActive()) << now;
            EXPECT_TRUE(b.IsActive()) << now;
            EXPECT_TRUE(c.IsActive()) << now;
        }
        if (now < 3.0f)
        {
            EXPECT_TRUE(EngineDoubles().sceneLoads.empty()) << now;
        }
        EndFrame();
    }
    // Frame 52 is 3.25 s, a few frames past the load, so a count of one also shows that the load
    // is not asked for again.
    ASSERT_EQ(EngineDoubles().sceneLoads.size(), 1u);
    EXPECT_EQ(EngineDoubles().sceneLoads[0].rfind(ContentNames::kMainMenuSceneName, 0), 0u);
}

TEST_F(SceneScriptsTest, TheFadingFormFadesTheScreensInTurnAndLoadsTheMenu)
{
    std::vector<Ref<VeltoEngine::UI::Image>> images;
    std::vector<GameObject*> screens;
    for (const char* name : {"A", "B", "C"})
    {
        screens.push_back(&MakeGameObject(name));
        images.push_back(AddComponent<VeltoEngine::UI::Image>(*screens.back()));
    }
    Ref<Screens::SplashSequence> splash = AddComponent<Screens::SplashSequence>(MakeGameObject("Splash"));
    splash->screenA = Shell(*screens[0]);
    splash->screenB = Shell(*screens[1]);
    splash->screenC = Shell(*screens[2]);
    LogCapture quiet;
    // The engine starts the splash's own sequence first; the fading form
    // takes over from it.
    RunFrame();
    // The sequence that the engine started would go on switching the screens and load the menu by
    // itself, so it is stopped before the fading form runs.
    splash->StopAllCoroutines();
    screens[1]->Activate();
    screens[2]->Activate();
    // The loop below runs for as long as no load is recorded, so a leftover entry would end it
    // before the first frame.
    EngineDoubles().sceneLoads.clear();
    splash->StartCoroutine(splash->FadeScreens().Get());
    bool aShown = false;
    bool cShown = false;
    for (int frame = 0; frame < 200 && EngineDoubles().sceneLoads.empty(); ++frame)
    {
        RunFrame();
        // Full opacity is a passing state for A and C, which have faded out again by the time of
        // the load, so it is latched frame by frame.
        aShown = aShown || images[0]->get_color().a == 1.0f;
        cShown = cShown || images[2]->get_color().a == 1.0f;
    }
    EXPECT_TRUE(aShown);
    EXPECT_TRUE(cShown);
    EXPECT_EQ(images[0]->get_color().a, 0.0f);
    // B is the screen left standing when the menu loads: opaque and with full red, while A and C
    // are back at 0.
    EXPECT_EQ(images[1]->get_color().a, 1.0f);
    EXPECT_EQ(images[2]->get_color().a, 0.0f);
    EXPECT_EQ(images[1]->get_color().r, 1.0f);
    ASSERT_EQ(EngineDoubles().sceneLoads.size(), 1u) << ::testing::PrintToString(quiet.Messages());
}

// ---- Highlights, drag and sample project ----

TEST_F(SceneScriptsTest, EachPressMovesThePartsBaseUpOrDownByTwoTenths)
{
    GameObject& base = MakeGameObject("Base");
    GameObject& middle = MakeGameObject("Middle", &base);
    // The part hangs two levels below its base, and it is the base that the press has to move, not
    // the part or the object between them.
    GameObject& part = MakeGameObject("Part", &middle);
    part.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
    GameObject& control = MakeGameObject(Texts::kTouchControlObjectName);
    for (const char* name : {"MarkerA", "MarkerB"})
        MakeGameObject(name, &control).AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
    Ref<TouchControl> controlComponent;
    ASSERT_EQ(RaisedClass([&] { controlComponent = AddComponent<TouchControl>(control); }), "");
    // Starts switched off, so that the enabled state after the press is the highlighter's work.
    controlComponent->set_enabled(false);
    Ref<Screens::PartTouchHighlighter> highlighter = AddComponent<Screens::PartTouchHighlighter>(part);
    highlighter->partObject = Shell(part);
    LogCapture quiet;
    ASSERT_EQ(RaisedClass([&] { highlighter->Start(); }), "");
    m_Editor->poseDirty = false;

    highlighter->Press();
    EXPECT_FLOAT_EQ(base.GetTransform().GetLocalPosition().y, 0.2f);
    EXPECT_TRUE(controlComponent->get_enabled());
    EXPECT_TRUE(m_Editor->poseDirty);
    highlighter->Release();
    EXPECT_FALSE(controlComponent->get_enabled());
    EXPECT_FLOAT_EQ(base.GetTransform().GetLocalPosition().y, 0.2f) << "the release keeps the height";
    highlighter->Press();
    // Presses alternate: the first goes from 0 to 0.2, the second from 0.2 back to 0. The result
    // of the subtraction is compared with a tolerance, since it need not be an exact zero.
    EXPECT_NEAR(base.GetTransform().GetLocalPosition().y, 0.0f, 1e-6f);
}

class ObjectDragTest : public SceneScriptsTest
{
protected:
    void SetUp() override
    {
        SceneScriptsTest::SetUp();
        // From z -10 the camera looks at the origin, so the screen's middle, (512, 384), points at
        // the moved object. A finger right of it pulls the object towards positive x.
        GameObject& cameraObject = MakeGameObject("Camera", nullptr, Vector3f(0, 0, -10));
        Ref<VeltoEngine::Camera> camera = AddCamera(cameraObject);
        m_Moved = &MakeGameObject(Texts::kDraggedObjectName);
        GameObject& part = MakeGameObject("Part");
        part.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
        m_Drag = AddComponent<Screens::ObjectDragWithUndo>(MakeGameObject("Drag"));
        m_Drag->movedObject = Shell(*m_Moved);
        m_Drag->dragCamera = camera;
        m_Drag->partObject = Shell(part);
        m_Drag->editorObject = Shell(*m_EditorObject);
        // The tests begin dragging without running the script's start, so the fixture itself
        // stores the materials the part has before a tint.
        m_Drag->untintedMaterials = TransformShell(part)->GetComponent<VeltoEngine::Renderer>()->get_materials();
    }
    void Finger(float x, float y, int fingers = 1)
    {
        std::vector<::Touch> touches;
        for (int i = 0; i < fingers; ++i)
            touches.push_back(MakeTouch(i, x + 50.0f * i, y, 0, 0, ::Touch::kPhaseMoved));
        SetTouches(touches);
    }

    CountingUndo m_Undo;
    // Declared after m_Undo and therefore destroyed before it, so the service override is gone
    // before the object it refers to.
    Frames::ScopedEditorService<Frames::EditorUndoManager> m_UndoGuard{m_Undo};
    GameObject* m_Moved = nullptr;
    Ref<Screens::ObjectDragWithUndo> m_Drag;
};

TEST_F(ObjectDragTest, ADragEndingWhereItBeganRecordsNothingAndOneAcrossAFrameChangeRecordsTwo)
{
    Finger(512, 384);
    m_Drag->BeginDrag();
    m_Drag->Drag();
    m_Drag->EndDrag();
    // Without a change of position there is nothing to undo, and the drag pushes no action.
    EXPECT_TRUE(m_Undo.pushed.empty());

    m_Drag->BeginDrag();
    Finger(612, 384);
    m_Drag->Drag();
    const Vector3f afterFirst = m_Moved->GetTransform().GetPosition();
    EXPECT_GT(afterFirst.x, 0.0f);
    // A frame change in the middle of a drag closes the part done so far as one action. The drag
    // goes on from there, and its end pushes a second action for the rest.
    Frames::FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(m_Undo.pushed.size(), 1u);
    Finger(712, 384);
    m_Drag->Drag();
    m_Drag->EndDrag();
    ASSERT_EQ(m_Undo.pushed.size(), 2u);
    Frames::FrameEditorB::RaiseFrameChanged();
    EXPECT_EQ(m_Undo.pushed.size(), 2u) << "the drag left the event";

    LogCapture quiet;
    // Undone from the newest to the oldest: the second action leads back to the place at the frame
    // change, the first to the origin where the drag began.
    m_Undo.pushed[1]->Invoke();
    EXPECT_EQ(m_Moved->GetTransform().GetPosition(), afterFirst);
    m_Undo.pushed[0]->Invoke();
    EXPECT_EQ(m_Moved->GetTransform().GetPosition(), Vector3f::zero);
}

TEST_F(ObjectDragTest, MoreThanOneFingerLeavesTheObject)
{
    Finger(512, 384);
    m_Drag->BeginDrag();
    Finger(700, 300, 2);
    m_Drag->Drag();
    EXPECT_EQ(m_Moved->GetTransform().GetPosition(), Vector3f::zero);
    // The second finger pauses the drag without ending it. The object did not move in between, so
    // the end records nothing.
    EXPECT_TRUE(m_Drag->dragging);
    m_Drag->EndDrag();
    EXPECT_TRUE(m_Undo.pushed.empty());
}

TEST_F(SceneScriptsTest, TheSampleProjectInModeZeroStoresTheStartValueAndTheFlagAndLoadsNothing)
{
    GameObject& menu = MakeGameObject("Menu");
    menu.SetTag(kMenuTag);
    ASSERT_EQ(RaisedClass([&] { AddComponent<Screens::MainMenu>(menu); }), "");
    Ref<Screens::SampleProjectButton> button = AddComponent<Screens::SampleProjectButton>(MakeGameObject("Sample"));
    // Making the menu may leave entries of its own, so the record is emptied to hold what the
    // button does. The comparisons below are exact, including the order of the calls.
    EngineDoubles().calls.clear();
    ASSERT_EQ(RaisedClass([&] { button->OpenSampleProject(); }), "");
    EXPECT_EQ(EngineDoubles().calls, (std::vector<std::string>{"prefs EditorStart=2", "prefs LoadSampleProject=1", "unload"}));
    EXPECT_TRUE(EngineDoubles().sceneLoads.empty());

    EngineDoubles().calls.clear();
    // With a mode stored, the same three steps run first, and then the mode is written and its
    // scene loaded. The scene name is picked by the mode as index, here 2.
    EngineDoubles().intPrefs[ContentNames::kSampleProjectModeKey] = 2;
    LogCapture quiet;
    // The test world has no scene to replace: the load is written down, then
    // the scene manager refuses it.
    RaisedClass([&] { button->OpenSampleProject(); });
    EXPECT_EQ(EngineDoubles().calls,
              (std::vector<std::string>{"prefs EditorStart=2", "prefs LoadSampleProject=1", "unload", "prefs AppMode=2",
                                        std::string("scene ") + ContentNames::kModeSceneNames[2]}));

    // The target shows after a frame editor left for the menu.
    GameObject& target = MakeGameObject("Target");
    button->target = Shell(target);
    // Without the returning flag the target is hidden, although it was active before; with the
    // flag at 1 the same call shows it.
    button->ShowByFlag();
    EXPECT_FALSE(target.IsActive());
    EngineDoubles().intPrefs[Frames::FrameEditorATexts::kReturningFlagKey] = 1;
    button->ShowByFlag();
    EXPECT_TRUE(target.IsActive());
}

// ---- Small scripts ----

TEST_F(SceneScriptsTest, FontSizesFollowTheScreensDiagonalAndDpi)
{
    // The diagonal in inches: the root of 750 squared plus 1334 squared is about 1530.4 pixels,
    // and divided by 326 per inch that is 4.694.
    const float diagonal = Screens::DpiFontScaler::Diagonal(750, 1334, 326.0f);
    EXPECT_NEAR(diagonal, 4.6944f, 1e-3f);
    // Each emphasis enlarges its own text and leaves the other: A goes from 66 to 74, B from 72 to
    // 81.
    const struct
    {
        bool emphasisA;
        bool emphasisB;
        int32_t a;
        int32_t b;
    } cases[] = {{false, false, 66, 72}, {true, false, 74, 72}, {false, true, 66, 81}, {true, true, 74, 81}};
    for (const auto& c : cases)
    {
        const Screens::DpiFontScaler::FontSizes sizes = Screens::DpiFontScaler::Sizes(diagonal, 326.0f, c.emphasisA, c.emphasisB);
        EXPECT_EQ(sizes.a, c.a) << c.emphasisA << c.emphasisB;
        EXPECT_EQ(sizes.b, c.b) << c.emphasisA << c.emphasisB;
    }
    // A screen that reports 0 would otherwise lead to a division by zero in the diagonal. A
    // reported density is taken as it is.
    EXPECT_EQ(Screens::DpiFontScaler::MeasuredDpi(0.0f), 220.0f);
    EXPECT_EQ(Screens::DpiFontScaler::MeasuredDpi(326.0f), 326.0f);

    // A screen that reports 0 is measured at 220 (the texts are missing
    // here, so the frame ends with the null-reference failure after it).
    Ref<Screens::DpiFontScaler> scaler = AddComponent<Screens::DpiFontScaler>(MakeGameObject("Scaler"));
    s_Dpi = 0.0f;
    LogCapture quiet;
    EXPECT_EQ(RaisedClass([&] { scaler->Update(); }), "System.NullReferenceException");
    EXPECT_EQ(scaler->dotsPerInch, 220.0f);
    // The density and the diagonal are stored before the missing texts stop the frame. For 1024 by
    // 768 the diagonal is 1280 pixels, or about 5.82 inches at 220.
    EXPECT_FLOAT_EQ(scaler->diagonal, Screens::DpiFontScaler::Diagonal(1024, 768, 220.0f));
}

TEST_F(SceneScriptsTest, EmphasisFlipsTheChosenTextsForAFifthOfASecond)
{
    Ref<Screens::DpiFontScaler> scaler = AddComponent<Screens::DpiFontScaler>(MakeGameObject("Scaler"));
    // The two arguments choose the texts one by one: 1 and 0 emphasise A and leave B.
    scaler->Emphasize(1, 0);
    EXPECT_TRUE(scaler->emphasisA);
    EXPECT_FALSE(scaler->emphasisB);
    // Five frames of 1/16 s are 0.3125 s, which is past the fifth of a second.
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    EXPECT_FALSE(scaler->emphasisA);
}

TEST_F(SceneScriptsTest, NoticeFiveShowsNothingAndHidesNothing)
{
    std::vector<GameObject*> notices;
    for (int i = 0; i < 4; ++i)
    {
        m_Tags->SetTag(50 + i, ContentNames::kNoticeTags[i]);
        // The notices exist and carry their tags before Start is called, since the script is given
        // none of them through a field.
        notices.push_back(&MakeGameObject(ContentNames::kNoticeTags[i]));
        notices.back()->SetTag(50 + i);
    }
    Ref<Screens::TaggedNotices> shown = AddComponent<Screens::TaggedNotices>(MakeGameObject("Notices"));
    shown->Start();
    for (GameObject* notice : notices)
        EXPECT_FALSE(notice->IsActive());
    // One notice is switched on by hand, because with all of them hidden a call that wrongly hides
    // something would go unnoticed.
    notices[2]->Activate();
    shown->Show(5);
    for (int i : {0, 1, 3})
        EXPECT_FALSE(notices[i]->IsActive()) << i;
    // Twenty frames of 1/16 s are 1.25 s, longer than the second after which a shown notice is
    // hidden.
    for (int frame = 0; frame < 20; ++frame)
        RunFrame();
    EXPECT_TRUE(notices[2]->IsActive()) << "the coroutine of 5 hides nothing";

    shown->Show(1);
    EXPECT_TRUE(notices[1]->IsActive());
    for (int frame = 0; frame < 20; ++frame)
        RunFrame();
    EXPECT_FALSE(notices[1]->IsActive()) << "one second later it is hidden";
    EXPECT_TRUE(notices[2]->IsActive());
}

// The leader line is the child's own line renderer: its two points are the
// ones the component draws.
std::vector<std::string> LinePoints(const ::LineRenderer& line)
{
    // Each point becomes "index x y z". Comparing the whole list as text also catches a missing or
    // extra point, and a failure prints the points.
    std::vector<std::string> points;
    const dynamic_array<Vector3f>& positions = line.GetPositions().points;
    for (size_t i = 0; i < positions.size(); ++i)
        points.push_back(std::to_string(i) + " " + screenstest::GLNumber(positions[i].x) + " " + screenstest::GLNumber(positions[i].y) + " " +
                         screenstest::GLNumber(positions[i].z));
    return points;
}

::LineRenderer& AddLine(GameObject& child)
{
    ::LineRenderer* line = static_cast<::LineRenderer*>(AddComponentInternal(child, TypeOf<::LineRenderer>(), nullptr));
    line->SetMaterialCount(0);
    return *line;
}

TEST_F(SceneScriptsTest, ALabelOnItsTargetStaysThereAndDrawsFromTheWorldOrigin)
{
    GameObject& target = MakeGameObject("Target", nullptr, Vector3f(1, 2, 3));
    GameObject& aim = MakeGameObject("Aim", nullptr, Vector3f(1, 2, -10));
    GameObject& label = MakeGameObject("Label", nullptr, Vector3f(1, 2, 3));
    label.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
    ::LineRenderer& line = AddLine(MakeGameObject("Line", &label));
    Ref<Screens::LeaderLineLabel> leader = AddComponent<Screens::LeaderLineLabel>(label);
    leader->target = TransformShell(target);
    leader->aim = TransformShell(aim);
    leader->Start();
    leader->Update();
    EXPECT_EQ(label.GetTransform().GetPosition(), Vector3f(1, 2, 3));
    // With the label on its target there is no direction to push it along, so it stays, and the
    // line runs from (0, 0, 0) to the target.
    EXPECT_EQ(LinePoints(line), (std::vector<std::string>{"0 0 0 0", "1 1 2 3"}));

    // Away from the target, three units along its first direction; the line
    // starts at the first step outside the label's bounds.
    GameObject& far = MakeGameObject("FarLabel", nullptr, Vector3f(1, 4, 3));
    far.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
    ::LineRenderer& farLine = AddLine(MakeGameObject("Line", &far));
    Ref<Screens::LeaderLineLabel> farLeader = AddComponent<Screens::LeaderLineLabel>(far);
    farLeader->target = TransformShell(target);
    farLeader->aim = TransformShell(aim);
    farLeader->Start();
    farLeader->Update();
    // The label starts 2 above the target, so its direction is straight up, and 3 units along it
    // from (1, 2, 3) is (1, 5, 3). The distance it started at does not matter.
    EXPECT_TRUE(Near(far.GetTransform().GetPosition(), Vector3f(1, 5, 3)));
    const dynamic_array<Vector3f>& points = farLine.GetPositions().points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_TRUE(Near(points[1], Vector3f(1, 2, 3))) << "the line ends at the target";
    // Where the line leaves the label depends on the label's bounds, so the start is pinned to x 1
    // and otherwise just held between the target and the label.
    EXPECT_FLOAT_EQ(points[0].x, 1.0f);
    EXPECT_GT(points[0].y, 2.0f) << "the line starts between the target and the label";
    EXPECT_LT(points[0].y, 5.0f);
}

// A first child without a line renderer has no line to draw: the frame
// raises the null reference, as the script's own call on a missing
// component does, and moves no point anywhere.
TEST_F(SceneScriptsTest, ALabelWhoseChildHasNoLineRendererRaisesTheNullReference)
{
    GameObject& target = MakeGameObject("Target", nullptr, Vector3f(1, 2, 3));
    GameObject& aim = MakeGameObject("Aim", nullptr, Vector3f(1, 2, -10));
    GameObject& label = MakeGameObject("Label", nullptr, Vector3f(1, 4, 3));
    label.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
    MakeGameObject("Line", &label);
    Ref<Screens::LeaderLineLabel> leader = AddComponent<Screens::LeaderLineLabel>(label);
    leader->target = TransformShell(target);
    leader->aim = TransformShell(aim);
    leader->Start();
    // Start accepts the missing line and leaves the field empty; the failure comes with the first
    // update.
    EXPECT_FALSE(leader->line);
    EXPECT_EQ(RaisedClass([&] { leader->Update(); }), "System.NullReferenceException");
}

class DragMoveHighlightTest : public SceneScriptsTest
{
protected:
    void SetUp() override
    {
        SceneScriptsTest::SetUp();
        GameObject& cameraObject = MakeGameObject("Main", nullptr, Vector3f(0, 0, -25));
        // The script is not handed a camera through a field, so the scene's camera carries the
        // main camera tag.
        cameraObject.SetTag(TagManager::kMainCameraTag);
        AddCamera(cameraObject);
        m_Moved = &MakeGameObject("Moved", nullptr, Vector3f(0, 0, 4));
        GameObject& highlighted = MakeGameObject("Highlighted");
        highlighted.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
        m_Companion = &MakeGameObject(Texts::kDragCompanionName);
        for (const char* name : {"ChildA", "ChildB"})
            MakeGameObject(name, m_Companion).AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
        m_Indicator = AddComponent<DragIndicator>(*m_Companion);
        // Switched off first, so that the press turning it on and the release turning it off can
        // both be seen.
        m_Indicator->set_enabled(false);
        m_Drag = AddComponent<Screens::DragMoveHighlight>(MakeGameObject("Drag"));
        m_Drag->movedObject = TransformShell(*m_Moved);
        m_Drag->highlightedObject = Shell(highlighted);
        m_Drag->companionObject = Shell(*m_Companion);
        m_Drag->editorObject = Shell(*m_EditorObject);
    }
    void Fingers(float x, float y, int count)
    {
        std::vector<::Touch> touches;
        for (int i = 0; i < count; ++i)
            touches.push_back(MakeTouch(i, x + 40.0f * i, y, 0, 0, ::Touch::kPhaseMoved));
        SetTouches(touches);
    }

    GameObject* m_Moved = nullptr;
    GameObject* m_Companion = nullptr;
    Ref<DragIndicator> m_Indicator;
    Ref<Screens::DragMoveHighlight> m_Drag;
};

TEST_F(DragMoveHighlightTest, OneFingerMovesTheObjectAndASecondFreezesItWithoutEndingTheDrag)
{
    // Both flags are cleared, so that finding them set afterwards is the work of the press.
    m_Editor->poseDirty = false;
    m_Editor->updatedSinceStep = false;
    Fingers(512, 384, 1);
    m_Drag->Press();
    EXPECT_TRUE(m_Drag->dragging);
    EXPECT_TRUE(m_Indicator->get_enabled());
    EXPECT_TRUE(m_Editor->poseDirty);
    EXPECT_TRUE(m_Editor->updatedSinceStep);
    Fingers(612, 384, 1);
    m_Drag->Drag();
    const Vector3f moved = m_Moved->GetTransform().GetPosition();
    EXPECT_GT(moved.x, 0.0f);
    // The object lies at z 4, 29 units in front of the camera, and the drag moves it within that
    // plane.
    EXPECT_FLOAT_EQ(moved.z, 4.0f) << "the object keeps its depth";

    Fingers(700, 300, 2);
    m_Drag->Drag();
    EXPECT_EQ(m_Moved->GetTransform().GetPosition(), moved);
    EXPECT_TRUE(m_Drag->dragging);
    Fingers(700, 300, 2);
    // A press with two fingers during a drag must not end it either; the release below does that.
    m_Drag->Press();
    EXPECT_TRUE(m_Drag->dragging);

    LogCapture quiet;
    m_Drag->Release();
    EXPECT_FALSE(m_Drag->dragging);
    EXPECT_FALSE(m_Indicator->get_enabled());
}

TEST_F(SceneScriptsTest, TheResetButtonResetsThePoseOrTheProjectByItsDialogAndClosesIt)
{
    GameObject& panel = MakeGameObject(Texts::kResetPanelName);
    Ref<Screens::ResetConfirmButton> reset = AddComponent<Screens::ResetConfirmButton>(MakeGameObject("Reset"));
    // The panel is not passed in but found by its name, so it has to exist before Start is called.
    reset->Start();
    // The ghosts tell the two resets apart: the project reset hides them as its first step, the
    // pose reset leaves them showing.
    std::vector<GameObject*> ghosts;
    for (const char* name : {"GhostA", "GhostB", "GhostC", "GhostD"})
        ghosts.push_back(&MakeGameObject(name));
    m_Editor->ghostFigureA = Shell(*ghosts[0]);
    m_Editor->ghostFigureB = Shell(*ghosts[1]);
    m_Editor->ghostFigureC = Shell(*ghosts[2]);
    m_Editor->ghostFigureD = Shell(*ghosts[3]);

    // The pose dialog: the editor's pose reset (refused here while its
    // escape panel is open), then the panel and the dialog close and the
    // button's scale is back.
    GameObject& escape = MakeGameObject("Escape");
    m_Editor->escapePanel = Shell(escape);
    GameObject& poseDialog = MakeGameObject("ResetPoseDialog");
    GameObject& poseButton = MakeGameObject("Yes", &poseDialog);
    // Confirm gets the pressed button and works on the dialog above it. The dialog's name chooses
    // the reset, which is why both buttons here can be called "Yes".
    reset->Confirm(Shell(poseButton).Get());
    EXPECT_FALSE(panel.IsActive());
    EXPECT_FALSE(poseDialog.IsActive());
    EXPECT_EQ(poseButton.GetTransform().GetLocalScale(), Vector3f(1, 1, 1));
    EXPECT_TRUE(ghosts[0]->IsActive()) << "the pose reset leaves the ghosts";

    // The project dialog: the editor's project reset, whose first step hides
    // the ghost figures (this bare editor's frame list is empty, so the reset
    // then ends with the list's range error and the dialog stays).
    panel.Activate();
    GameObject& projectDialog = MakeGameObject(Texts::kResetProjectDialogName);
    GameObject& projectButton = MakeGameObject("Yes", &projectDialog);
    // The error leaves Confirm before it comes to closing the dialog. That the right reset was
    // reached is seen from the hidden ghosts.
    EXPECT_EQ(RaisedClass([&] { reset->Confirm(Shell(projectButton).Get()); }), "System.ArgumentOutOfRangeException");
    for (GameObject* ghost : ghosts)
        EXPECT_FALSE(ghost->IsActive());
    EXPECT_TRUE(projectDialog.IsActive());
}

TEST_F(SceneScriptsTest, TheFollowerTakesTheNamedObjectsXAndTheCirclerSlidesSidewaysFacingItsTarget)
{
    GameObject& followed = MakeGameObject(Texts::kFollowedObjectName, nullptr, Vector3f(7, 1, 1));
    GameObject& follower = MakeGameObject("Follower", nullptr, Vector3f(0, 2, 3));
    Ref<Screens::FollowTargetX> follow = AddComponent<Screens::FollowTargetX>(follower);
    follow->Start();
    follow->Update();
    // Only x is taken over, 7 and later -4; the follower keeps its own y of 2 and z of 3.
    EXPECT_EQ(follower.GetTransform().GetPosition(), Vector3f(7, 2, 3));
    followed.GetTransform().SetPosition(Vector3f(-4, 0, 0));
    follow->Update();
    EXPECT_EQ(follower.GetTransform().GetPosition(), Vector3f(-4, 2, 3));

    GameObject& target = MakeGameObject("Target");
    GameObject& circler = MakeGameObject("Circler", nullptr, Vector3f(0, 0, -10));
    Ref<Screens::TargetCircler> circle = AddComponent<Screens::TargetCircler>(circler);
    circle->target = TransformShell(target);
    // The circler moves 5 units a second, so the expected step is worked out from the same frame
    // time that its update reads.
    const float dt = VeltoEngine::Time::get_deltaTime();
    circle->Update();
    // Facing +z from (0, 0, -10), its right is +x.
    EXPECT_TRUE(Near(circler.GetTransform().GetPosition(), Vector3f(5.0f * dt, 0, -10)));
}

TEST_F(SceneScriptsTest, TheSelectHighlighterShowsItsChildAndUntintsOnceTheChildIsHidden)
{
    GameObject& part = MakeGameObject("Part");
    part.AddComponentInternal(CreateObjectFromCode<MeshRenderer>());
    GameObject& child = MakeGameObject("Child", &part);
    child.Deactivate();
    Ref<Screens::SelectHighlighter> select = AddComponent<Screens::SelectHighlighter>(part);
    select->Press();
    EXPECT_TRUE(select->highlighted);
    EXPECT_TRUE(child.IsActive());
    // Refresh looks at the child: while it shows, the highlight stays, and once something else has
    // hidden it, the next refresh drops the highlight.
    select->Refresh();
    EXPECT_TRUE(select->highlighted) << "the child still shows";
    child.Deactivate();
    select->Refresh();
    EXPECT_FALSE(select->highlighted);
}

TEST_F(SceneScriptsTest, TheLimbPresetsHoldTheirDirections)
{
    Ref<Screens::LimbAxisPresets> forward = Screens::LimbAxisPresets::ForwardPreset();
    // Samples of each preset, among them the third direction of limb 2, which is -z in the forward
    // preset and +y in the down preset, so the two cannot be swapped unnoticed.
    EXPECT_EQ(forward->limb2->third.z, -1.0f);
    EXPECT_EQ(forward->limb4->third.y, -1.0f);
    Ref<Screens::LimbAxisPresets> down = Screens::LimbAxisPresets::DownPreset();
    EXPECT_EQ(down->limb1->first.y, -1.0f);
    EXPECT_EQ(down->limb2->third.y, 1.0f);
    EXPECT_EQ(down->limb3->third.z, -1.0f);
}

// ---- Sample frames and the menu-visited flag ----

class SampleFramesTest : public SceneScriptsTest
{
protected:
    void SetUp() override
    {
        SceneScriptsTest::SetUp();
        // What opening frame 1 touches: no parts, the IK component's pelvis
        // record, the ghosts, the service object and the blocker.
        m_Editor->follower = Shell(MakeGameObject("Follower"));
        // Empty arrays and not null ones: opening a frame can walk through the parts and find
        // none.
        m_Editor->rotationParts = managed::NewArray<Ref<VeltoEngine::GameObject>>(0);
        m_Editor->positionParts = managed::NewArray<Ref<VeltoEngine::GameObject>>(0);
        m_Editor->ikComponent = AddComponent<Posing::BipedIkComponent>(MakeGameObject("Figure"));
        m_Editor->ghostFigureA = Shell(MakeGameObject("GhostA"));
        m_Editor->ghostFigureB = Shell(MakeGameObject("GhostB"));
        m_Editor->ghostFigureC = Shell(MakeGameObject("GhostC"));
        m_Editor->ghostFigureD = Shell(MakeGameObject("GhostD"));
        m_Editor->serviceObject = TransformShell(MakeGameObject("Service"));
        m_Editor->blocker = Shell(MakeGameObject("Blocker"));
        m_Editor->frames = managed::New<Frames::SnapshotList>();
        m_Loader = AddComponent<Screens::SampleFramesLoader>(MakeGameObject("Loader"));
        m_Loader->editorObject = Shell(*m_EditorObject);
    }
    Ref<Frames::FrameSnapshot> Snapshot(int32_t count)
    {
        Ref<Frames::FrameSnapshot> snapshot = managed::New<Frames::FrameSnapshot>();
        snapshot->frameCount = count;
        // Two positions are the least that works, because the loader's last step logs the second
        // position of frame 1; the test with a single entry below fails there.
        snapshot->partPositions = managed::NewArray<Vector3>(2);
        return snapshot;
    }

    Ref<Screens::SampleFramesLoader> m_Loader;
};

TEST_F(SampleFramesTest, FrameZerosCountOfFiveGivesFiveFramesAndFrameOneWhateverTheListsLength)
{
    // The frame count comes from frame 0, which says 5, and not from the list, which is shorter or
    // longer than that here.
    for (int length : {2, 3, 7})
    {
        SCOPED_TRACE(length);
        m_Loader->frames->Clear();
        m_Loader->frames->Add(Snapshot(5));
        for (int i = 1; i < length; ++i)
            m_Loader->frames->Add(Snapshot(i));
        // Set to values that a load has to change, so that the checks below cannot pass on what
        // the previous round left behind.
        m_Editor->currentFrame = 4;
        m_Editor->poseDirty = false;
        LogCapture quiet;
        m_Loader->Load();
        EXPECT_EQ(m_Editor->frameCount, 5);
        EXPECT_EQ(m_Editor->currentFrame, 1);
        ASSERT_EQ(m_Editor->frames->GetCount(), length);
        // The loader's list is cleared and filled again in the next round. If the editor held that
        // same list, its frames would vanish along with it.
        EXPECT_NE(m_Editor->frames.Get(), m_Loader->frames.Get()) << "a copy of the list";
        EXPECT_EQ(m_Editor->frames->GetItem(1).Get(), m_Loader->frames->GetItem(1).Get()) << "of the same snapshots";
        EXPECT_TRUE(m_Editor->poseDirty) << "frame 1 was opened";
    }
}

TEST_F(SampleFramesTest, FewerThanTwoFramesFailOnlyInTheFinalLogStep)
{
    m_Loader->frames->Add(Snapshot(3));
    LogCapture quiet;
    const std::string raised = RaisedClass([&] { m_Loader->Load(); });
    // The list's index error: frame 1 is past its end.
    EXPECT_EQ(raised, "System.ArgumentOutOfRangeException");
    // The failure comes after the real work: the frame count and the current frame are already set
    // when the log step raises.
    EXPECT_EQ(m_Editor->frameCount, 3);
    EXPECT_EQ(m_Editor->currentFrame, 1);

    // A second frame whose first position array holds one entry fails there
    // too.
    m_Loader->frames->Add(Snapshot(1));
    m_Loader->frames->GetItem(1)->partPositions = managed::NewArray<Vector3>(1);
    EXPECT_EQ(RaisedClass([&] { m_Loader->Load(); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(m_Editor->frameCount, 3);
}

// The loaders' frames come from a project text in the second editor's saved
// form, read at their start by the editor's own reader: frame 0 carries the
// project's frame count, each frame line one snapshot with its part
// positions; loading hands them to the editor as the scene's list. A text
// the reader refuses gives no frames and logs why.
TEST_F(SampleFramesTest, TheLoadersReadTheirFramesFromTheScenesProjectText)
{
    const std::string frame = "1.5,0,-2,10,20,30*0,0.95,0,0,90,0#0.5,1.5,2.5,3,4,5#0,0.70711,0,0.70711#0,0,0,1#1\n";
    // The first line, 2, becomes the frame count held by frame 0. With the two frame lines that
    // follow the header, the list has three entries.
    const std::string text = "2\n3\nNoSound\n" + frame + "0,0,0,0,0,0*###0,0,0,1#2\n";
    ::TextAsset* asset = CreateObjectFromCode<::TextAsset>();
    asset->SetText(text.data(), text.size());
    const Ref<VeltoEngine::TextAsset> project = managed::Cast<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(asset).Get());

    m_Loader->project = project;
    m_Loader->Start();
    ASSERT_EQ(m_Loader->frames->GetCount(), 3);
    EXPECT_EQ(m_Loader->frames->GetItem(0)->frameCount, 2);
    const Frames::FrameSnapshot& first = *m_Loader->frames->GetItem(1);
    ASSERT_GE(first.partPositions->GetLength(), 2);
    // The positions come from the second group of the frame line, "0.5,1.5,2.5,3,4,5", read in
    // threes: the first part is at (0.5, 1.5, 2.5), the second at (3, 4, 5).
    EXPECT_FLOAT_EQ((*first.partPositions)[0].x, 0.5f);
    EXPECT_FLOAT_EQ((*first.partPositions)[1].z, 5.0f);
    EXPECT_TRUE(first.edited);
    {
        LogCapture quiet;
        m_Loader->Load();
    }
    EXPECT_EQ(m_Editor->frameCount, 2);
    EXPECT_EQ(m_Editor->currentFrame, 1);
    ASSERT_EQ(m_Editor->frames->GetCount(), 3);
    EXPECT_EQ(m_Editor->frames->GetItem(1).Get(), m_Loader->frames->GetItem(1).Get());

    Ref<Screens::SampleFramesApplier> applier = AddComponent<Screens::SampleFramesApplier>(MakeGameObject("Applier"));
    applier->project = project;
    applier->Start();
    ASSERT_TRUE((*applier->frames)[2]);
    EXPECT_EQ((*applier->frames)[0]->frameCount, 2);
    EXPECT_FALSE((*applier->frames)[3]) << "the entries past the project's are left as they are";

    // The header still promises two frames but just one follows, so the reader refuses the text.
    // The three frames of the earlier start are dropped and not kept as a fallback.
    const std::string refused = "2\n3\nNoSound\n" + frame;
    // The asset is changed in place, so the loader's project field, set above, leads to the new
    // text at its next start.
    asset->SetText(refused.data(), refused.size());
    LogCapture log;
    m_Loader->Start();
    EXPECT_EQ(m_Loader->frames->GetCount(), 0);
    ASSERT_EQ(log.Messages(kLogTypeError).size(), 1u);
    // The message is compared by its beginning, since the reason for the refusal follows after it.
    EXPECT_EQ(log.Messages(kLogTypeError)[0].rfind(Screens::SceneScriptsTexts::kSampleProjectRefused, 0), 0u) << log.Messages(kLogTypeError)[0];
    DestroyObjectImmediate(asset);
}

TEST_F(SceneScriptsTest, TheMenuVisitedFlagIsOneAfterTheSplashAndZeroOnceTheMenuStarted)
{
    Ref<Screens::SplashSequence> splash = AddComponent<Screens::SplashSequence>(MakeGameObject("Splash"));
    splash->screenA = Shell(MakeGameObject("A"));
    splash->screenB = Shell(MakeGameObject("B"));
    splash->screenC = Shell(MakeGameObject("C"));
    splash->Start();
    EXPECT_EQ(EngineDoubles().intPrefs[ContentNames::kMenuVisitedKey], 1);

    // The menu is not given the loading indicators through fields, so objects with their names are
    // made before it starts.
    MakeGameObject(ContentNames::kLoadingIndicatorAName);
    MakeGameObject(ContentNames::kLoadingIndicatorBName);
    Ref<Screens::MainMenu> menu = AddComponent<Screens::MainMenu>(MakeGameObject("Menu"));
    // The slots from 1 up to the button count get a style and a texture each; slot 0 is left as it
    // is.
    for (int32_t k = 1; k < Screens::MainMenu::get_ButtonCount(); ++k)
    {
        (*menu->buttonStyles)[k] = VeltoEngine::GUIStyle::Create();
        ::Texture2D* texture = CreateObjectFromCode<::Texture2D>();
        m_Made.push_back(texture->GetInstanceID());
        (*menu->buttonTextures)[k] = managed::Cast<VeltoEngine::Texture2D>(GetOrCreateScriptingWrapper(texture).Get());
    }
    menu->Start();
    // The 1 written by the splash is still stored when the menu starts, so this 0 has to be the
    // menu's own write and not a preference that was missing.
    EXPECT_EQ(EngineDoubles().intPrefs[ContentNames::kMenuVisitedKey], 0);
}
} // namespace scenescriptstest
