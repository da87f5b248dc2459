#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/MannequinFrameSupport.h"

// The mannequin scene made into a Data folder with a few bones turned, run by
// the built player on OpenGL ES over Mesa's software driver for a few frames
// (the figure in its made "Standard Material", lit forward by the scene's
// directional light);
// the last frame the main camera drew is read back from the back buffer and
// held against the reference image beside this file, skinned on the CPU and
// by transform feedback; and with a sprite renderer and a line renderer
// between the camera and the figure, against a reference of its own.
namespace
{
constexpr int kMannequinFrameWidth = mannequin_frame::kFrameWidth;
constexpr int kMannequinFrameHeight = mannequin_frame::kFrameHeight;

class MannequinFrameMesaTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        // Only to learn whether this machine has an EGL display the player can draw on.
        const bool haveDisplay = OpenMesaGLContext();
        CloseMesaGLContext();
        if (!haveDisplay)
            GTEST_SKIP() << "no EGL display";
    }

    // The mannequin scene, posed when asked, skinning on the GPU when asked.
    static DataFolderDescription Describe(bool posed, bool gpuSkinning)
    {
        DataFolderDescription description = mannequin_frame::Describe(posed, gpuSkinning);
        for (const mannequin_frame::BoneTurn& turn : mannequin_frame::kPose)
            EXPECT_NE(mannequin_frame::FindDescribedObject(description.scenes[0].roots, turn.bone), nullptr) << turn.bone;
        EXPECT_NE(mannequin_frame::FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName), nullptr);
        return description;
    }

    // Makes the folder of that name, runs the player on it and answers the
    // last frame's read-back, RGBA rows from the top (empty on a failure).
    std::vector<uint8_t> RenderFrame(const DataFolderDescription& description, const std::string& name)
    {
        std::string error;
        EXPECT_EQ(MakeDataFolder(description, "test", Path(name), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api gles3 --frames 3 --screen " +
                std::to_string(kMannequinFrameWidth) + "x" + std::to_string(kMannequinFrameHeight) + "@1 --read-back '" + readBack + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        EXPECT_EQ(width, kMannequinFrameWidth);
        EXPECT_EQ(height, kMannequinFrameHeight);
        if (width != kMannequinFrameWidth || height != kMannequinFrameHeight)
            return {};
        return pixels;
    }

    static std::string ReferencePath() { return std::string(VELTO_TESTS_SOURCE_DIR) + "/MannequinFrameMesaTests.png"; }
};

// Pixels whose worst channel differs by more than the reference tolerance.
int CountPixelsOffTolerance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int different = 0;
    for (size_t at = 0; at + 4 <= a.size() && at + 4 <= b.size(); at += 4)
    {
        int worst = 0;
        for (int channel = 0; channel < 3; ++channel)
            worst = std::max(worst, std::abs(static_cast<int>(a[at + channel]) - static_cast<int>(b[at + channel])));
        different += worst > ReferenceImages::kChannelTolerance;
    }
    return different;
}

// The largest difference of a colour channel between the two frames.
int WorstChannelDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t at = 0; at + 4 <= a.size() && at + 4 <= b.size(); at += 4)
        for (int channel = 0; channel < 3; ++channel)
            worst = std::max(worst, std::abs(static_cast<int>(a[at + channel]) - static_cast<int>(b[at + channel])));
    return worst;
}

TEST_F(MannequinFrameMesaTest, APosedMannequinSkinnedOnTheCPUMatchesTheReferenceAndDiffersFromTheRestPose)
{
    const std::vector<uint8_t> posed = RenderFrame(Describe(true, false), "posed");
    ASSERT_FALSE(posed.empty());
    ReferenceImages::ExpectMatchesReference(posed, kMannequinFrameWidth, kMannequinFrameHeight, ReferencePath(), "mannequin-cpu");

    const std::vector<uint8_t> rest = RenderFrame(Describe(false, false), "rest");
    ASSERT_FALSE(rest.empty());
    // The rest-pose frame does not pass for the posed one: the bent arm and
    // leg and the turned head move more pixels than the tolerance lets go
    // (about 1850 of 76800 here; a frame that ignored the bones moves none).
    const int allowed = kMannequinFrameWidth * kMannequinFrameHeight -
                        static_cast<int>(std::ceil(kMannequinFrameWidth * kMannequinFrameHeight * ReferenceImages::kMatchingShare));
    EXPECT_GT(CountPixelsOffTolerance(posed, rest), allowed);
}

// With "gpuSkinning" on, the player's device skins the figure by transform
// feedback: the made mesh's stream 0 is exactly the three captured channels
// (Position, Normal, Tangent as Float x 3, x 3, x 4 from offset 0) and its
// influences are four per vertex, so the renderer takes the GPU path there.
// That frame matches the CPU frame and the same reference.
TEST_F(MannequinFrameMesaTest, APosedMannequinSkinnedByTransformFeedbackMatchesTheCPUFrameAndTheReference)
{
    const std::vector<uint8_t> cpu = RenderFrame(Describe(true, false), "cpu");
    const std::vector<uint8_t> gpu = RenderFrame(Describe(true, true), "gpu");
    ASSERT_FALSE(cpu.empty());
    ASSERT_FALSE(gpu.empty());

    GetFileSystem().SetCurrentDirectory(Path("gpu").c_str());
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources", "sharedassets0.assets"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
    Mesh* figure = FindLoaded<Mesh>(kFigureSkinnedMeshName);
    ASSERT_NE(figure, nullptr);
    const VertexData& data = figure->GetVertexData();
    EXPECT_EQ(data.GetStream(0).stride, 40u);
    EXPECT_EQ(data.GetStream(0).channelMask, (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent));
    EXPECT_EQ(data.GetChannel(kVertexChannelPosition).offset, 0u);
    EXPECT_EQ(data.GetChannel(kVertexChannelNormal).offset, 12u);
    EXPECT_EQ(data.GetChannel(kVertexChannelTangent).offset, 24u);
    EXPECT_TRUE(figure->HasBoneIndices());

    ReferenceImages::ExpectMatchesReference(gpu, kMannequinFrameWidth, kMannequinFrameHeight, ReferencePath(), "mannequin-gpu");
    // The two paths agree with each other within the same tolerance.
    const int allowed = kMannequinFrameWidth * kMannequinFrameHeight -
                        static_cast<int>(std::ceil(kMannequinFrameWidth * kMannequinFrameHeight * ReferenceImages::kMatchingShare));
    EXPECT_LE(CountPixelsOffTolerance(cpu, gpu), allowed);
    EXPECT_LE(WorstChannelDifference(cpu, gpu), ReferenceImages::kWorstTolerance);
}

TEST_F(MannequinFrameMesaTest, ASlicedTintedSpriteAndARoundedLineOverThePosedMannequinMatchTheirReference)
{
    DataFolderDescription description = Describe(true, false);
    std::string error;
    ASSERT_TRUE(mannequin_frame::AddSpriteAndLine(description, error)) << error;

    const std::vector<uint8_t> frame = RenderFrame(description, "overlay");
    ASSERT_FALSE(frame.empty());
    const std::vector<uint8_t> plain = RenderFrame(Describe(true, false), "plain");
    ASSERT_FALSE(plain.empty());
    EXPECT_GT(CountPixelsOffTolerance(frame, plain), 500) << "the badge and the line draw over the figure's frame";
    // The badge's texels (1, 0.8, 0.4) in its tint (0.3, 0.6, 1), and the
    // white line (the lit figure is grey, the background blue).
    const auto count = [&frame](int r, int g, int b, int within)
    {
        int found = 0;
        for (size_t at = 0; at + 4 <= frame.size(); at += 4)
            found += std::abs(frame[at] - r) <= within && std::abs(frame[at + 1] - g) <= within && std::abs(frame[at + 2] - b) <= within;
        return found;
    };
    EXPECT_GT(count(77, 122, 102, 3), 800) << "the tinted badge, about 65 x 22 pixels";
    EXPECT_GT(count(255, 255, 255, 5), 400) << "the line, about 7 pixels wide";
    ReferenceImages::ExpectMatchesReference(frame, kMannequinFrameWidth, kMannequinFrameHeight,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/MannequinSpriteLineMesaTests.png", "mannequin-sprite-line");
}

} // namespace
