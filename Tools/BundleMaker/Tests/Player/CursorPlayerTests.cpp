#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <vector>
#include <string>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Frames/FramesTexts.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The posing screen's touch road through the built player: a Data folder made
// here with the app's assemblies holds the posing cameras (the rig and the
// picker on the main camera, the touch orbit camera on its child), the pivots,
// the editor object and a named view object with a collider. Scripted
// touches reach the view object as cursor messages through the player loop's
// "PreUpdate/SendMouseEvents", and the rig turns only for a drag that began
// on empty space.
namespace
{
namespace texts = Screens::ScreensTexts;

constexpr int kPivotTag = 20;
constexpr int kEditorTag = 21;
constexpr int kSecondCameraTag = 22;
constexpr int kSecondPivotTag = 23;

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

GameObjectDescription* FindDescribedObject(std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (GameObjectDescription& object : objects)
    {
        if (object.name == name)
            return &object;
        if (GameObjectDescription* found = FindDescribedObject(object.children, name))
            return found;
    }
    return nullptr;
}

ComponentDescription Engine(const char* className)
{
    ComponentDescription component;
    component.className = className;
    return component;
}

ComponentDescription Script(const char* className)
{
    ComponentDescription script;
    script.script = className;
    return script;
}

GameObjectDescription Described(const char* name, const char* tag, Vector3f position = Vector3f::zero)
{
    GameObjectDescription object;
    object.name = name;
    object.tag = tag;
    object.localPosition = position;
    return object;
}

class CursorPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    static DataFolderDescription Describe()
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        ManagerOverride tags;
        tags.className = "TagManager";
        tags.apply = [](::Object& manager) {
            TagManager& table = static_cast<TagManager&>(manager);
            table.SetTag(kPivotTag, ContentNames::kFigurePivotTag);
            table.SetTag(kEditorTag, Frames::FramesTexts::kFrameEditorTag);
            table.SetTag(kSecondCameraTag, ContentNames::kSecondCameraTag);
            table.SetTag(kSecondPivotTag, ContentNames::kSecondPivotTag);
        };
        description.managers.push_back(tags);

        GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
        EXPECT_NE(camera, nullptr);
        camera->localPosition = Vector3f(0.0f, 0.0f, -18.0f);
        camera->localRotation = Quaternionf::identity();
        for (const char* script : {"Screens.PointerPicker", "Screens.CameraRig", "Screens.ConfigurableOrbitCamera"})
            camera->components.push_back(Script(script));
        GameObjectDescription second = Described(ContentNames::kCameraCompanionObjectName, ContentNames::kSecondCameraTag);
        // The second camera draws over the main one (depth only), so what
        // the main camera hits stays hit.
        ComponentDescription secondCamera = Engine("Camera");
        secondCamera.configure = [](Component& component, const DescribedObjects&) {
            static_cast<::Camera&>(component).SetClearFlags(kCameraClearDepthOnly);
        };
        second.components.push_back(secondCamera);
        ComponentDescription touchOrbit = Script("Screens.TouchOrbitCamera");
        touchOrbit.configure = [](Component& component, const DescribedObjects& objects) {
            managed::Ref<Screens::TouchOrbitCamera> orbit =
                managed::Cast<Screens::TouchOrbitCamera>(static_cast<MonoBehaviour&>(component).GetInstance().Get());
            GameObject* pivot = objects.FindGameObject("SecondPivot");
            ASSERT_NE(pivot, nullptr);
            orbit->target = managed::As<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(&pivot->GetTransform()).Get());
        };
        second.components.push_back(touchOrbit);
        second.components.push_back(Script("Screens.PinchPanCamera"));
        camera->children.push_back(second);

        std::vector<GameObjectDescription>& roots = description.scenes[0].roots;
        roots.push_back(Described("Pivot", ContentNames::kFigurePivotTag));
        roots.push_back(Described("SecondPivot", ContentNames::kSecondPivotTag, Vector3f(100.0f, 0.0f, 0.0f)));
        GameObjectDescription editor = Described("Editor", Frames::FramesTexts::kFrameEditorTag);
        editor.components.push_back(Script("Frames.FrameEditorB"));
        roots.push_back(editor);
        // The view object: a box of 2 units at the origin, in the middle of
        // the screen.
        GameObjectDescription view = Described(ContentNames::kViewObjectNames[0], "");
        ComponentDescription box = Engine("BoxCollider");
        box.configure = [](Component& component, const DescribedObjects&) { static_cast<BoxCollider&>(component).SetSize(Vector3f(2.0f, 2.0f, 2.0f)); };
        view.components.push_back(box);
        view.components.push_back(Script("Screens.ViewTurnBack"));
        roots.push_back(view);
        return description;
    }

    // The player on the made folder with the scripted feed; its log.
    std::string Run(const std::string& feed)
    {
        std::string error;
        EXPECT_EQ(MakeDataFolder(Describe(), "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        const std::string feedPath = Path("feed.txt");
        std::ofstream(feedPath) << feed;
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM, "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api none --events '" + feedPath + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.err;
    }
};

// The player's screen is 375 x 667 points: the view object covers the middle.
TEST_F(CursorPlayerTest, AFingerOnTheViewObjectReachesItAndTheCameraStandsStill)
{
    const std::string log = Run("0.5 touch began id=1 x=187 y=333\n"
                                "0.6 touch moved id=1 x=189 y=333\n"
                                "0.7 touch moved id=1 x=191 y=333\n"
                                "0.8 touch ended id=1 x=191 y=333\n"
                                "1.5 quit\n");
    EXPECT_EQ(Count(log, texts::kTurnBackTapped), 1u) << log;
    EXPECT_EQ(Count(log, texts::kTurnBackDone), 1u) << "the camera already shows the front view";
    EXPECT_EQ(Count(log, texts::kRigOrbit), 0u) << "the picker holds the rig";
}

TEST_F(CursorPlayerTest, TheSameDragOnEmptySpaceTurnsTheCameraAndReachesNoObject)
{
    // The drag, then a tap on the view object (still in the middle: the
    // camera orbits the pivot it sits on), whose turn-back logs the yaw the
    // drag gave the camera before it turns it back.
    const std::string log = Run("0.5 touch began id=1 x=60 y=150\n"
                                "0.6 touch moved id=1 x=80 y=150\n"
                                "0.7 touch moved id=1 x=100 y=150\n"
                                "0.8 touch ended id=1 x=100 y=150\n"
                                "1.5 touch began id=1 x=187 y=333\n"
                                "1.6 touch ended id=1 x=187 y=333\n"
                                "4.0 quit\n");
    // One line for the one gesture from each of the two orbit cameras (the
    // rig and the touch orbit camera), however many frames it moves.
    EXPECT_EQ(Count(log, texts::kRigOrbit), 2u) << log;
    const size_t tapped = log.find(texts::kTurnBackTapped);
    ASSERT_NE(tapped, std::string::npos) << "only the tap reaches the view object";
    EXPECT_EQ(Count(log, texts::kTurnBackTapped), 1u);
    EXPECT_EQ(log.rfind(texts::kRigOrbit), log.rfind(texts::kRigOrbit, tapped)) << "the camera turned before the tap only";
    // A finger moving right turns the yaw up: the camera stands off the front
    // view by that yaw.
    const size_t yawLine = log.find(texts::kTurnBackYawLine, tapped);
    ASSERT_NE(yawLine, std::string::npos) << log;
    const float yaw = std::stof(log.substr(yawLine + std::string(texts::kTurnBackYawLine).size()));
    EXPECT_GT(yaw, 1.0f);
    EXPECT_LT(yaw, 90.0f);
    EXPECT_EQ(Count(log, texts::kTurnBackDone), 1u) << "turned back to the front view";
}
} // namespace
