#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The engine's splash screen through the built player on OpenGL ES over
// Mesa's software driver: the cube scene with the splash turned on shows the
// engine logo in the middle of its first frames over the splash background,
// then, after the fade, the same frame as the scene without the splash.
namespace
{
constexpr int kSplashFrameWidth = 160;
constexpr int kSplashFrameHeight = 120;

struct Frame
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;

    const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

int ChannelDifference(const uint8_t* a, const uint8_t* b)
{
    int worst = 0;
    for (int channel = 0; channel < 3; ++channel)
        worst = std::max(worst, std::abs(static_cast<int>(a[channel]) - static_cast<int>(b[channel])));
    return worst;
}

class SplashPlayerMesaTest : public BundleMakerTest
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

    // Makes the cube folder with the splash on or off, runs the player for
    // the frames and answers every frame it dumped, in order.
    std::vector<Frame> Run(const std::string& name, bool splash, int frames)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        if (splash)
        {
            ManagerOverride settings;
            settings.className = "PlayerSettings";
            settings.fields = R"({"m_ShowVeltoSplashScreen": true})";
            description.managers.push_back(settings);
        }
        std::string error;
        EXPECT_EQ(MakeDataFolder(description, "test", Path(name), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        const std::string dumps = Path(name + "-frames");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api gles3 --frames " + std::to_string(frames) +
                " --screen " + std::to_string(kSplashFrameWidth) + "x" + std::to_string(kSplashFrameHeight) + "@1 --dump-frames '" + dumps +
                "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
        std::vector<std::string> files;
        std::error_code code;
        for (const auto& entry : std::filesystem::directory_iterator(dumps, code))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        std::vector<Frame> read;
        for (const std::string& file : files)
        {
            Frame frame;
            EXPECT_TRUE(ReferenceImages::ReadPng(file, frame.pixels, frame.width, frame.height)) << file;
            if (frame.width == kSplashFrameWidth && frame.height == kSplashFrameHeight)
                read.push_back(std::move(frame));
        }
        return read;
    }
};

TEST_F(SplashPlayerMesaTest, TheLogoShowsFirstThenTheSceneAfterTheFade)
{
    if (IsSkipped())
        return;
    const std::vector<Frame> plain = Run("plain", false, 3);
    // Two seconds of the engine logo and half a second of fade at 60 frames
    // a second, and some frames of the scene after.
    const std::vector<Frame> splashed = Run("splash", true, 200);
    ASSERT_FALSE(plain.empty());
    ASSERT_GE(splashed.size(), 180u);

    // An early frame: the logo in the middle differs from the splash
    // background in the corner, and the corner is not the scene's.
    const Frame& early = splashed[30];
    const uint8_t* corner = early.At(2, 2);
    const uint8_t* middle = early.At(kSplashFrameWidth / 2, kSplashFrameHeight / 2);
    EXPECT_GT(ChannelDifference(middle, corner), 40) << "no logo in the middle";
    EXPECT_GT(ChannelDifference(corner, plain.back().At(2, 2)), 8) << "the scene shows through the splash";

    // The last frame is the scene's.
    const Frame& last = splashed.back();
    int off = 0;
    for (int y = 0; y < kSplashFrameHeight; ++y)
        for (int x = 0; x < kSplashFrameWidth; ++x)
            off += ChannelDifference(last.At(x, y), plain.back().At(x, y)) > ReferenceImages::kChannelTolerance;
    EXPECT_EQ(off, 0);
}
} // namespace
