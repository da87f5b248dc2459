#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The lit scene of LitScene.json with a GUI layer on its camera and a GUI
// texture (a solid magenta texture, white colour) centred at a quarter of the
// screen's width and three quarters of its height, a fifth of the screen
// wide and high, made by the BundleMaker program and run by the built player
// on OpenGL ES over Mesa. The texture covers exactly its screen rect (the
// element's rect: the transform's part of the camera's pixel rect) and
// nothing outside; without the layer the scene shows there.
namespace gui_texture_frame
{
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

class GUITextureFrameMesaTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        const bool haveDisplay = OpenMesaGLContext();
        CloseMesaGLContext();
        if (!haveDisplay)
            GTEST_SKIP() << "no EGL display";
    }

    // The lit scene with the element, the camera's GUI layer when asked;
    // answers the last frame, RGBA rows from the top.
    std::vector<uint8_t> RenderFrame(bool layer, const std::string& name)
    {
        std::string text = player_tests::ReadWholeFile(VELTO_LIT_SCENE_DESCRIPTION);
        const std::string camera = R"("m_BackGroundColor": {"r": 0.19215687, "g": 0.3019608, "b": 0.4745098, "a": 0}}})";
        const std::string interface = R"({"name": "Interface", "layer": "UI"},)";
        const std::string assets = R"("assets": [)";
        for (const std::string& part : {camera, interface, assets})
            EXPECT_NE(text.find(part), std::string::npos) << part;
        if (layer)
            text.replace(text.find(camera), camera.size(), camera + R"(, {"class": "GUILayer"})");
        text.replace(text.find(interface), interface.size(),
                     interface + R"({"name": "Badge", "position": [0.25, 0.75, 0], "scale": [0.2, 0.2, 1], "components": [
                       {"class": "GUITexture", "fields": {"m_Texture": {"asset": "Badge Texture"},
                        "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}}]},)");
        text.replace(text.find(assets), assets.size(),
                     assets + R"({"kind": "Shader", "name": "Hidden/Internal-GUITexture"},
                       {"kind": "Texture2D", "name": "Badge Texture", "generator": "solid", "width": 8, "height": 8, "color": [1, 0, 1, 1]},)");
        const std::string description = Path(name + ".json");
        std::ofstream(description) << text;
        const player_tests::ProgramRun made =
            player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + Path(name) + "' --description '" + description + "'", Path("."));
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api gles3 --frames 3 --screen " +
                std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight) + "@1 --read-back '" + readBack + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        if (width != kFrameWidth || height != kFrameHeight)
            return {};
        return pixels;
    }
};

bool IsMagenta(const std::vector<uint8_t>& pixels, int x, int rowFromBottom)
{
    const size_t offset = (static_cast<size_t>(kFrameHeight - 1 - rowFromBottom) * kFrameWidth + static_cast<size_t>(x)) * 4;
    return pixels[offset] > 240 && pixels[offset + 1] < 16 && pixels[offset + 2] > 240;
}

TEST_F(GUITextureFrameMesaTest, TheTextureCoversItsScreenRectOnlyWhenTheCameraHasAGUILayer)
{
    const std::vector<uint8_t> frame = RenderFrame(true, "layer");
    ASSERT_FALSE(frame.empty());
    // The element's rect in pixels (y from the bottom): x from (0.25 - 0.1)
    // x 320 = 48 to 112, y from (0.75 - 0.1) x 240 = 156 to 204.
    int inside = 0, outside = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
        {
            const bool within = x >= 48 && x < 112 && y >= 156 && y < 204;
            if (IsMagenta(frame, x, y))
                (within ? inside : outside) += 1;
        }
    EXPECT_EQ(inside, 64 * 48);
    EXPECT_EQ(outside, 0);

    const std::vector<uint8_t> without = RenderFrame(false, "no-layer");
    ASSERT_FALSE(without.empty());
    EXPECT_FALSE(IsMagenta(without, 80, 180)) << "drawn without the camera's GUI layer";
}
} // namespace gui_texture_frame
