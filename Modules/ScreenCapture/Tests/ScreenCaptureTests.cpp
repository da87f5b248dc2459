#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Modules/ScreenCapture/Tests/ScreenCaptureTestSupport.h"
#include "Runtime/File/AtomicFileWriter.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/PlayerServices.h"

namespace
{
std::vector<std::string> ErrorMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Records())
        if (entry.type == kLogTypeError)
            messages.push_back(entry.message);
    return messages;
}

void CaptureAndWait()
{
    CaptureRequestedScreenshot();
    WaitForScreenshotWriter();
}

TEST_F(ScreenCaptureTest, SuperSizesAreClampedAndGiveTheImageSize)
{
    const struct
    {
        int superSize;
        uint32_t width;
        uint32_t height;
    } cases[] = {{0, 4, 2}, {-2, 4, 2}, {1, 4, 2}, {3, 12, 6}, {17, 64, 32}, {1000, 64, 32}};
    for (const auto& c : cases)
    {
        ScreenCapture::RequestCapture("shot.png", c.superSize, 1);
        CaptureAndWait();
        const std::vector<uint8_t> bytes = FileBytes(DocumentPath("shot.png"));
        const ScreenshotPng png = ReadScreenshotPngHeader(bytes);
        EXPECT_EQ(png.width, c.width) << c.superSize;
        EXPECT_EQ(png.height, c.height) << c.superSize;
        EXPECT_EQ(png.bitDepth, 8) << c.superSize;
        EXPECT_EQ(png.colorType, 2) << c.superSize; // RGB, alpha dropped
        EXPECT_EQ(FolderNames(m_Documents), std::vector<std::string>({"shot.png"})) << c.superSize;
    }
}

TEST_F(ScreenCaptureTest, ALaterRequestReplacesAPendingOneAndTheCaptureEndsIt)
{
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(ScreenCaptureWantsFrame());
    ScreenCapture::RequestCapture("a.png", 0, 1);
    ScreenCapture::RequestCapture("b.png", 2, 1);
    ScreenCapture::RequestCapture("c.png", 0, 1);
    EXPECT_TRUE(IsScreenshotRequested());
    EXPECT_TRUE(ScreenCaptureWantsFrame());
    ScreenCaptureGrabFrame();
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(ScreenCaptureWantsFrame());
    EXPECT_EQ(FolderNames(m_Documents), std::vector<std::string>({"c.png"}));
    EXPECT_EQ(ReadScreenshotPngHeader(FileBytes(DocumentPath("c.png"))).width, 4u);
    EXPECT_EQ(readBacks, 1);

    // Nothing pending: nothing read, nothing written.
    CaptureAndWait();
    EXPECT_EQ(readBacks, 1);
}

TEST_F(ScreenCaptureTest, TheInterfaceLivesBetweenInitialiseAndCleanupAndTheFrameEndSystemIsTheModules)
{
    ModuleRegistration registration("VeltoScreenCapture");
    RegisterScreenCaptureModule(registration);
    ASSERT_EQ(registration.GetPlayerLoopSystems().size(), 1u);
    EXPECT_STREQ(registration.GetPlayerLoopSystems()[0].name, "PostLateUpdate/UpdateCaptureScreenshot");
    ModuleRegistration::Function captureAtFrameEnd = registration.GetPlayerLoopSystems()[0].function;

    ASSERT_NE(GetScreenshotInterface(), nullptr);
    ScreenCapture::RequestCapture("a.png", 0, 1);
    EXPECT_TRUE(GetScreenshotInterface()->IsScreenshotRequested());
    // The frame-end system captures only on the Metal device.
    captureAtFrameEnd();
    EXPECT_TRUE(IsScreenshotRequested());
    CleanupScreenCaptureModule();
    EXPECT_EQ(GetScreenshotInterface(), nullptr);
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(ScreenCaptureWantsFrame());
    // Without the module's interface the system does nothing.
    captureAtFrameEnd();
    EXPECT_FALSE(IsScreenshotRequested());
    InitializeScreenCaptureModule();
}

// Each tile's pixels say which tile and which tile pixel they are.
class ScreenCaptureTileTest : public ScreenCaptureTest
{
protected:
    void Fill(int x, int y, uint8_t* rgba) override
    {
        rgba[0] = static_cast<uint8_t>(readBacks - 1);
        rgba[1] = static_cast<uint8_t>(x);
        rgba[2] = static_cast<uint8_t>(y);
        rgba[3] = 255;
    }
};

TEST_F(ScreenCaptureTileTest, TilesAreInterleavedColumnByColumnAndRowByRow)
{
    SetScreen(3, 2);
    std::unique_ptr<ImageBuffer> image = CaptureScreenshotImage(2, 1);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 6);
    ASSERT_EQ(image->height, 4);
    EXPECT_EQ(readBacks, 4);
    EXPECT_EQ(renders, 4);
    EXPECT_EQ(beginFrames, 4);
    EXPECT_EQ(endFrames, 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            const uint8_t* pixel = image->GetRow(y) + x * 4;
            const int tile = (y % 2) * 2 + x % 2; // rows outer, columns inner
            EXPECT_EQ(std::vector<int>({pixel[0], pixel[1], pixel[2]}), std::vector<int>({tile, x / 2, y / 2})) << x << "," << y;
        }
    }
}

TEST(ScreenCaptureTileOffsets, FollowTheTileAndThePixelRectangle)
{
    const struct
    {
        int column, row, superSize;
        float width, height, dx, dy;
    } cases[] = {
        {0, 0, 3, 200.0f, 100.0f, -0.005f, -0.01f},
        {1, 0, 3, 200.0f, 100.0f, (1.0f / 3.0f - 0.5f) / 100.0f, -0.01f},
        {2, 1, 3, 200.0f, 100.0f, (2.0f / 3.0f - 0.5f) / 100.0f, (1.0f / 3.0f - 0.5f) / 50.0f},
        {1, 1, 2, 100.0f, 50.0f, 0.0f, 0.0f},
        {3, 0, 4, 8.0f, 8.0f, 0.0625f, -0.125f},
    };
    for (const auto& c : cases)
    {
        float dx = 1.0f;
        float dy = 1.0f;
        ScreenCaptureTileOffset(c.column, c.row, c.superSize, c.width, c.height, &dx, &dy);
        EXPECT_FLOAT_EQ(dx, c.dx) << c.column << "," << c.row;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.column << "," << c.row;
    }
}

// What the cameras and textures look like while each tile is drawn.
class ScreenCaptureStateTest : public ScreenCaptureTest
{
protected:
    struct TileState
    {
        std::vector<Matrix4x4f> projections;
        std::vector<float> biases;
        int anisoMinimum = 0;
        int anisoMaximum = 0;
    };

    void OnRender() override
    {
        TileState state;
        for (Camera* camera : cameras)
            state.projections.push_back(camera->GetProjectionMatrix());
        for (Texture* texture : textures)
            state.biases.push_back(texture->GetSettings().m_MipBias);
        GetAnisoLimits(state.anisoMinimum, state.anisoMaximum);
        tiles.push_back(state);
    }

    std::vector<Camera*> cameras;
    std::vector<Texture*> textures;
    std::vector<TileState> tiles;
};

TEST_F(ScreenCaptureStateTest, TilesOffsetEveryProjectionAndLowerMippedBiasesThenAllIsPutBack)
{
    SetScreen(200, 100);
    Camera& implicitCamera = MakeCamera("Implicit");
    Camera& customCamera = MakeCamera("Custom");
    Camera& orthographicCamera = MakeCamera("Orthographic");
    orthographicCamera.SetOrthographic(true);
    orthographicCamera.SetOrthographicSize(3.0f);
    Matrix4x4f custom;
    custom.SetPerspective(40.0f, 1.5f, 0.5f, 50.0f);
    customCamera.SetProjectionMatrix(custom);
    customCamera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.5f));
    GetRenderManager().ApplyPendingChanges();
    cameras = {&implicitCamera, &customCamera, &orthographicCamera};

    TestTexture& mipped = NewTexture("Mipped");
    mipped.SetMips(4);
    mipped.GetSettings().m_MipBias = 0.25f;
    TestTexture& unmipped = NewTexture("Unmipped");
    unmipped.GetSettings().m_MipBias = 0.5f;
    textures = {&mipped, &unmipped};
    SetAnisoLimits(2, 8);

    const std::vector<Matrix4x4f> before = {implicitCamera.GetProjectionMatrix(), customCamera.GetProjectionMatrix(),
                                            orthographicCamera.GetProjectionMatrix()};
    const std::vector<Rectf> pixelRects = {implicitCamera.GetPixelRect(true), customCamera.GetPixelRect(true),
                                           orthographicCamera.GetPixelRect(true)};
    EXPECT_FLOAT_EQ(pixelRects[1].width, 100.0f);
    EXPECT_FLOAT_EQ(pixelRects[1].height, 50.0f);

    std::unique_ptr<ImageBuffer> image = CaptureScreenshotImage(3, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 600);
    EXPECT_EQ(image->height, 300);
    ASSERT_EQ(tiles.size(), 9u);

    const float lowered = 0.25f - (1.0f + std::log2(3.0f));
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const TileState& tile = tiles[static_cast<size_t>(row * 3 + column)];
            for (size_t i = 0; i < cameras.size(); ++i)
            {
                float dx = 0.0f;
                float dy = 0.0f;
                ScreenCaptureTileOffset(column, row, 3, pixelRects[i].width, pixelRects[i].height, &dx, &dy);
                Matrix4x4f expected = before[i];
                if (i == 2)
                {
                    expected.Get(0, 3) -= dx;
                    expected.Get(1, 3) -= dy;
                }
                else
                {
                    expected.Get(0, 2) += dx;
                    expected.Get(1, 2) += dy;
                }
                SCOPED_TRACE(testing::Message() << "tile " << column << "," << row << " camera " << i);
                ExpectMatrixNear(expected, tile.projections[i], 1e-6f);
            }
            EXPECT_FLOAT_EQ(tile.biases[0], lowered);
            EXPECT_FLOAT_EQ(tile.biases[1], 0.5f);
            EXPECT_EQ(tile.anisoMinimum, 16);
            EXPECT_EQ(tile.anisoMaximum, 16);
        }
    }

    EXPECT_EQ(implicitCamera.GetProjectionMatrixMode(), kProjectionModeImplicit);
    EXPECT_EQ(customCamera.GetProjectionMatrixMode(), kProjectionModeCustom);
    EXPECT_EQ(orthographicCamera.GetProjectionMatrixMode(), kProjectionModeImplicit);
    for (size_t i = 0; i < cameras.size(); ++i)
        ExpectMatrixNear(before[i], cameras[i]->GetProjectionMatrix(), 0.0f);
    const Rectf viewport = customCamera.GetNormalizedViewportRectField();
    EXPECT_EQ(std::vector<float>({viewport.x, viewport.y, viewport.width, viewport.height}), std::vector<float>({0.1f, 0.2f, 0.5f, 0.5f}));
    const Rectf full = implicitCamera.GetNormalizedViewportRectField();
    EXPECT_EQ(std::vector<float>({full.x, full.y, full.width, full.height}), std::vector<float>({0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(mipped.GetSettings().m_MipBias, 0.25f);
    EXPECT_FLOAT_EQ(unmipped.GetSettings().m_MipBias, 0.5f);
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    GetAnisoLimits(anisoMinimum, anisoMaximum);
    EXPECT_EQ(std::vector<int>({anisoMinimum, anisoMaximum}), std::vector<int>({2, 8}));
}

TEST_F(ScreenCaptureTest, AFailedReadBackIsACaptureFailureWithoutAFile)
{
    LogCapture log;
    readBackAnswer = false;
    for (int superSize : {0, 2})
    {
        ScreenCapture::RequestCapture("shot.png", superSize, 1);
        CaptureAndWait();
        EXPECT_FALSE(IsScreenshotRequested());
    }
    EXPECT_EQ(ErrorMessages(log), std::vector<std::string>(2, "Failed to capture screen shot"));
    EXPECT_TRUE(FolderNames(m_Documents).empty());
}

TEST_F(ScreenCaptureTest, AnImageTooLargeToHoldIsACaptureFailureBeforeAnyTile)
{
    LogCapture log;
    SetScreen(4096, 4096); // 16 x 16 tiles of it take 16 GiB
    ScreenCapture::RequestCapture("huge.png", 16, 1);
    CaptureAndWait();
    EXPECT_EQ(ErrorMessages(log), std::vector<std::string>({"Failed to capture screen shot"}));
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(readBacks, 0);
    EXPECT_TRUE(FolderNames(m_Documents).empty());
}

TEST_F(ScreenCaptureTest, AMissingFolderIsAStoreFailureNamingTheFullPath)
{
    LogCapture log;
    ScreenCapture::RequestCapture("export/frame_1.png", 0, 1);
    CaptureAndWait();
    EXPECT_EQ(ErrorMessages(log), std::vector<std::string>({"Failed to store screen shot (" + m_Documents + "/export/frame_1.png)"}));
    EXPECT_TRUE(FolderNames(m_Documents).empty());
}

TEST_F(ScreenCaptureTest, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporaryFile)
{
    ScreenCapture::RequestCapture("frame.png", 0, 1);
    CaptureAndWait();
    const std::vector<uint8_t> earlier = FileBytes(DocumentPath("frame.png"));
    ASSERT_FALSE(earlier.empty());

    LogCapture log;
    AtomicFileWriter::SetWriteLimitForTesting(10); // the disk fills after ten bytes
    ScreenCapture::RequestCapture("frame.png", 2, 1);
    CaptureAndWait();
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    EXPECT_EQ(ErrorMessages(log), std::vector<std::string>({"Failed to store screen shot (" + DocumentPath("frame.png") + ")"}));
    EXPECT_EQ(FileBytes(DocumentPath("frame.png")), earlier);
    EXPECT_EQ(FolderNames(m_Documents), std::vector<std::string>({"frame.png"}));
}

TEST_F(ScreenCaptureTest, PixelsKeepTheirColourWithoutAlpha)
{
    ScreenCapture::RequestCapture("colour.png", 0, 1);
    CaptureAndWait();
    const std::vector<uint8_t> bytes = FileBytes(DocumentPath("colour.png"));
    ASSERT_EQ(ReadScreenshotPngHeader(bytes).colorType, 2);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(DecodeScreenshotPngRGB(bytes, rgb));
    EXPECT_EQ(rgb, std::vector<uint8_t>({10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
}
} // namespace
