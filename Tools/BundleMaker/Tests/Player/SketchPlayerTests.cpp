/*
 * Builds a Data folder, runs the player program on it headless with a file of timed touches, and
 * judges the run by its exit code, its log and the pixels of the PNG it leaves. The test and the
 * player share only files and the command line, so the folder and the feed must be complete before
 * the program starts. The fixture keeps the player's script assemblies registered around the base
 * fixture's set-up and tear-down, and its scene description sets the pen colour that the pixel
 * checks look for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Frames/FramesTexts.h"
#include "App/Screens/SketchOverlay.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/iOS/FrameSink.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The sketch overlay in the built player: the main camera of a made scene
// carries the overlay in per-frame mode, the editor object the second frame
// editor; a scripted drag draws a stroke that the frame read back shows.
namespace sketchplayer
{
constexpr int kEditorTag = 21;

// Searches depth first, an object before its children, so the first match wins when names repeat.
// The result points into the given vectors and lasts only until one that holds it grows.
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

class SketchPlayerTest : public BundleMakerTest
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
        // Cleared after the base tear-down, the reverse of SetUp, so that no later fixture
        // inherits this list.
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    static DataFolderDescription Describe()
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        ManagerOverride tags;
        tags.className = "TagManager";
        // The cast is unchecked and relies on className above naming the same manager. The editor
        // object below refers to the tag by its text, which this call ties to the number.
        tags.apply = [](::Object& manager) { static_cast<TagManager&>(manager).SetTag(kEditorTag, Frames::FramesTexts::kFrameEditorTag); };
        description.managers.push_back(tags);
        GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
        EXPECT_NE(camera, nullptr);
        ComponentDescription overlay;
        overlay.script = "Screens.SketchOverlay";
        overlay.configure = [](Component& component, const DescribedObjects&)
        {
            managed::Ref<Screens::SketchOverlay> sketch =
                managed::Cast<Screens::SketchOverlay>(static_cast<MonoBehaviour&>(component).GetInstance().Get());
            sketch->drawPerFrame = true;
            sketch->penColor = VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
        };
        camera->components.push_back(overlay);
        GameObjectDescription editor;
        editor.name = "Editor";
        editor.tag = Frames::FramesTexts::kFrameEditorTag;
        ComponentDescription frames;
        frames.script = "Frames.FrameEditorB";
        editor.components.push_back(frames);
        // This may move the roots, so `camera` must not be used from here on.
        description.scenes[0].roots.push_back(editor);
        return description;
    }
};

// The screen is 160 x 90 points at scale 2: the drag runs across the middle.
TEST_F(SketchPlayerTest, AScriptedDragDrawsAStrokeInThePenColourAlongItsPath)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(Describe(), "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    const std::string feedPath = Path("feed.txt");
    // The temporary stream closes at the end of this statement, so the feed is on disk before the
    // player opens it. The touch is never ended; the stroke must show with the finger still down.
    std::ofstream(feedPath) << "0.5 touch began id=1 x=20 y=45\n"
                               "0.6 touch moved id=1 x=60 y=45\n"
                               "0.7 touch moved id=1 x=100 y=45\n"
                               "0.8 touch moved id=1 x=140 y=45\n"
                               "1.5 quit\n";
    const std::string readBack = Path("read-back.png");
    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM,
        "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api gles3 --screen 160x90@2 --events '" + feedPath +
            "' --read-back '" + readBack + "'",
        Path("."));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("line shader is missing"), std::string::npos) << run.err;
    ios::FrameImage image;
    ASSERT_TRUE(ios::ReadPng(readBack, &image));
    // isRed indexes without a bounds check, so a wrong size has to stop the test here.
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 180);
    // Rows of four-byte pixels: (160, 90) starts at byte (90 * 320 + 160) * 4 = 115840.
    auto isRed = [&](int x, int y)
    {
        const uint8_t* pixel = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
        return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
    };
    int red = 0;
    // At scale 2 the drag covers x 40 to 280 on row 90; the 11 samples stay 20 pixels inside each
    // end.
    for (int x = 60; x <= 260; x += 20)
        red += isRed(x, 90) ? 1 : 0;
    EXPECT_EQ(red, 11) << "pen-coloured pixels along the path";
    // Without this, a frame filled with red would pass.
    EXPECT_FALSE(isRed(160, 20)) << "nothing far from the path";
}
} // namespace sketchplayer
