#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/Tests/GLESPlayerFlowSupport.h"
#include "Tools/BundleMaker/Tests/MannequinFrameSupport.h"

// The posed mannequin folder of the Mesa frame test, started through the
// player's entry functions on OpenGL ES 3 over Mesa in this process, once on
// the direct device and once with the device client and its render thread in
// front of it (threading mode 2): the player's read-back of the last frame
// (Texture2D.ReadPixels through the device the engine sees) and a screenshot
// (ReadbackImage) are the same bytes both ways and match the frame tests'
// reference images.
namespace
{
// Whether this machine has an EGL display to draw on, asked in a process of
// its own (the driver's threads stay out of this one, which the scenarios
// fork).
bool HaveEGLDisplay()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(OpenMesaGLContext() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Pixels whose colour channels all lie within a few levels of the colour.
int CountNear(const std::vector<uint8_t>& frame, int r, int g, int b, int within)
{
    int found = 0;
    for (size_t at = 0; at + 4 <= frame.size(); at += 4)
        found += std::abs(frame[at] - r) <= within && std::abs(frame[at + 1] - g) <= within && std::abs(frame[at + 2] - b) <= within;
    return found;
}

class MannequinFrameClientMesaDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool haveDisplay = HaveEGLDisplay();
        if (!haveDisplay)
            GTEST_SKIP() << "no EGL display";
        char pattern[] = "/tmp/velto-client-frame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // Makes the folder of that name (in a process of its own: the maker
    // starts the engine's classes).
    std::string Make(const DataFolderDescription& description, const std::string& name)
    {
        const std::string folder = m_Root + "/" + name;
        EXPECT_SCENARIO_PASSES(
            [&]
            {
                // The toolkit's classes the canvas's script components name.
                const std::span<const managed::AssemblyRegistration> assemblies = VeltoEngine::GetEngineAssemblies();
                SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
                InitializeBundleMaker();
                std::string error;
                EXPECT_EQ(MakeDataFolder(description, "test", folder, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
            });
        return folder;
    }

    struct Frame
    {
        std::vector<uint8_t> readBack;
        std::vector<uint8_t> screenshot;
    };

    static std::vector<uint8_t> ReadFrame(const std::string& path)
    {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(path, pixels, width, height)) << path;
        EXPECT_EQ(width, mannequin_frame::kFrameWidth);
        EXPECT_EQ(height, mannequin_frame::kFrameHeight);
        if (width != mannequin_frame::kFrameWidth || height != mannequin_frame::kFrameHeight)
            return {};
        // The colour channels only: the screenshot's file carries no alpha.
        for (size_t at = 3; at < pixels.size(); at += 4)
            pixels[at] = 255;
        return pixels;
    }

    // The last frame's read-back and screenshot of the folder's run, RGBA
    // rows from the top (empty when the run failed or left no frame of the
    // right size).
    Frame RenderFrame(const std::string& folder, bool threaded)
    {
        const std::string readBack = folder + (threaded ? "-client.png" : "-direct.png");
        const std::string screenshot = folder + (threaded ? "-client-screenshot.png" : "-direct-screenshot.png");
        EXPECT_SCENARIO_PASSES(
            [&]
            {
                gles_player_flow::Run run;
                run.folder = folder;
                run.width = mannequin_frame::kFrameWidth;
                run.height = mannequin_frame::kFrameHeight;
                run.threaded = threaded;
                run.readBack = readBack;
                run.screenshot = screenshot;
                std::string error;
                EXPECT_TRUE(gles_player_flow::RunFrames(run, error)) << error;
            });
        return Frame{ReadFrame(readBack), ReadFrame(screenshot)};
    }

    std::string m_Root;
};

// Skinned on the CPU and by transform feedback, with the sprite and the line
// of the frame test (dynamic geometry, streamed to the render thread through
// the client's dynamic VBO) between the camera and the figure, and with a
// canvas of text over it.
TEST_F(MannequinFrameClientMesaDeathTest, ThePosedMannequinThroughTheThreadedClientIsTheDirectDevicesFrameAndMatchesTheReference)
{
    const struct
    {
        bool gpuSkinning;
        bool spriteAndLine;
        bool canvasText;
        const char* name;
        const char* reference;
    } cases[] = {
        {false, false, false, "cpu", "MannequinFrameMesaTests.png"},
        {true, false, false, "gpu", "MannequinFrameMesaTests.png"},
        {false, true, false, "sprite-line", "MannequinSpriteLineMesaTests.png"},
        {true, false, true, "canvas-text", "MannequinCanvasTextMesaTests.png"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription description = mannequin_frame::Describe(true, c.gpuSkinning);
        std::string error;
        ASSERT_TRUE(!c.spriteAndLine || mannequin_frame::AddSpriteAndLine(description, error)) << error;
        if (c.canvasText)
            mannequin_frame::AddCanvasText(description);
        const std::string folder = Make(description, c.name);
        const Frame direct = RenderFrame(folder, false);
        const Frame client = RenderFrame(folder, true);
        ASSERT_FALSE(direct.readBack.empty()) << c.name;
        ASSERT_FALSE(client.readBack.empty()) << c.name;
        ASSERT_FALSE(direct.screenshot.empty()) << c.name;
        ASSERT_FALSE(client.screenshot.empty()) << c.name;
        if (c.reference != nullptr)
        {
            const std::string reference = std::string(VELTO_TESTS_SOURCE_DIR) + "/" + c.reference;
            ReferenceImages::ExpectMatchesReference(direct.readBack, mannequin_frame::kFrameWidth, mannequin_frame::kFrameHeight, reference,
                                                    std::string("client-frame-direct-") + c.name);
            ReferenceImages::ExpectMatchesReference(client.readBack, mannequin_frame::kFrameWidth, mannequin_frame::kFrameHeight, reference,
                                                    std::string("client-frame-client-") + c.name);
        }
        if (c.canvasText)
        {
            EXPECT_GT(CountNear(direct.readBack, 255, 230, 26, 8), 300) << "the caption's glyphs";
        }
        // Read back and screenshot through the client are the direct
        // device's bytes.
        EXPECT_EQ(client.readBack, direct.readBack) << c.name;
        EXPECT_EQ(client.screenshot, direct.screenshot) << c.name;
        EXPECT_EQ(direct.screenshot, direct.readBack) << c.name;
    }
}
} // namespace
