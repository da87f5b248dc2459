#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/ScreenCapture/Tests/ScreenCaptureTestSupport.h"

// The writer thread against the main thread's captures: each capture waits
// for the running write before handing over the next image, and clean-up
// waits for the last one, so every file is whole and of its own size.
namespace
{
class ScreenCaptureWriterStressTest : public ScreenCaptureTest
{
protected:
    void Fill(int x, int y, uint8_t* rgba) override
    {
        rgba[0] = static_cast<uint8_t>(m_Frame);
        rgba[1] = static_cast<uint8_t>(x);
        rgba[2] = static_cast<uint8_t>(y);
        rgba[3] = 255;
    }
    int m_Frame = 0;
};

TEST_F(ScreenCaptureWriterStressTest, BackToBackCapturesWriteEveryFrameWhole)
{
    SetScreen(48, 32);
    constexpr int kFrames = 60;
    for (m_Frame = 0; m_Frame < kFrames; ++m_Frame)
    {
        // Super-sized frames between plain ones: images of two sizes are in
        // flight while the next capture reads back.
        ScreenCapture::RequestCapture(("frame_" + std::to_string(m_Frame) + ".png").c_str(), m_Frame % 3 == 0 ? 2 : 0, 1);
        CaptureRequestedScreenshot();
        // The same name again right away: the second capture must wait for
        // the first write, never write beside it.
        if (m_Frame % 10 == 0)
        {
            ScreenCapture::RequestCapture("again.png", 0, 1);
            CaptureRequestedScreenshot();
            ScreenCapture::RequestCapture("again.png", 2, 1);
            CaptureRequestedScreenshot();
        }
    }
    CleanupScreenCaptureModule(); // waits for the writer
    for (int frame = 0; frame < kFrames; ++frame)
    {
        const std::vector<uint8_t> bytes = FileBytes(DocumentPath("frame_" + std::to_string(frame) + ".png"));
        const ScreenshotPng png = ReadScreenshotPngHeader(bytes);
        const uint32_t scale = frame % 3 == 0 ? 2 : 1;
        ASSERT_EQ(png.width, 48 * scale) << frame;
        ASSERT_EQ(png.height, 32 * scale) << frame;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(DecodeScreenshotPngRGB(bytes, rgb)) << frame;
        ASSERT_EQ(rgb[0], frame) << frame;
    }
    EXPECT_EQ(ReadScreenshotPngHeader(FileBytes(DocumentPath("again.png"))).width, 96u);
    EXPECT_EQ(FolderNames(m_Documents).size(), static_cast<size_t>(kFrames + 1));
    InitializeScreenCaptureModule();
}
} // namespace
