#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/ScreenCapture/ScreenCapture.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"

// The screenshot module initialised over the camera tests' world (a recording
// device, a screen of the size the test sets, a render manager), with a
// private documents folder. The device's read-back answers true and fills the
// rectangle through Fill; the frame steps of a super-sampled capture call
// the test's functions (none by default).
class ScreenCaptureTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        char pattern[] = "/tmp/velto-screencapture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Home = pattern;
        SetApplicationHomeFolder(m_Home.c_str());
        m_Documents = m_Home + "/Documents";
        std::filesystem::create_directories(m_Documents);
        SetScreen(4, 2);
        s_Current = this;
        m_Device.SetHook(kGfxOpReadbackImage, &ReadBack, this);
        // A frame's start and completion, and every camera's drawing.
        m_PlayerServices->frameStarted[0] = [] { ++s_Current->beginFrames; };
        m_PlayerServices->frameComplete = [] { ++s_Current->endFrames; };
        m_Cameras.Install(&m_RenderingCameras);
        InitializeScreenCaptureModule();
    }
    void TearDown() override
    {
        CleanupScreenCaptureModule();
        s_Current = nullptr;
        SetApplicationHomeFolder(nullptr);
        std::error_code code;
        std::filesystem::remove_all(m_Home, code);
        CameraTest::TearDown();
    }

    static void SetScreen(int width, int height)
    {
        CameraTestScreen::width = width;
        CameraTestScreen::height = height;
    }

    // Pixel (x, y) of a read-back rectangle, as RGBA bytes.
    virtual void Fill(int x, int y, uint8_t* rgba)
    {
        (void)x;
        (void)y;
        rgba[0] = 10;
        rgba[1] = 20;
        rgba[2] = 30;
        rgba[3] = 40;
    }
    virtual void OnRender() { ++renders; }

    std::string DocumentPath(const std::string& name) const { return m_Documents + "/" + name; }
    static std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The names in the folder, sorted.
    static std::vector<std::string> FolderNames(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool readBackAnswer = true;
    int readBacks = 0;
    int renders = 0;
    int beginFrames = 0;
    int endFrames = 0;
    std::string m_Home;
    std::string m_Documents;

private:
    static void ReadBack(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        ScreenCaptureTest& test = *static_cast<ScreenCaptureTest*>(self);
        ++test.readBacks;
        const int width = call.Get<int>(2);
        const int height = call.Get<int>(3);
        uint8_t* pixels = call.Get<uint8_t*>(4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                test.Fill(x, y, pixels + (static_cast<size_t>(y) * width + x) * 4);
        *static_cast<bool*>(result) = test.readBackAnswer;
    }

    static inline ScreenCaptureTest* s_Current = nullptr;
    struct RenderingCameraServices final : IPlayerCameraServices
    {
        void RenderOffscreenCameras() override { s_Current->OnRender(); }
    };
    RenderingCameraServices m_RenderingCameras;
    Seam<PlayerServices>::ScopedOverride m_PlayerServices;
    Seam<IPlayerCameraServices>::ScopedOverride m_Cameras;
};

// A PNG file's header fields and its pixels as RGB rows from the top.
struct ScreenshotPng
{
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = -1;
};

inline ScreenshotPng ReadScreenshotPngHeader(const std::vector<uint8_t>& bytes)
{
    ScreenshotPng png;
    if (bytes.size() < 29)
        return png;
    auto word = [&](size_t at) { return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3]; };
    png.width = word(16);
    png.height = word(20);
    png.bitDepth = bytes[24];
    png.colorType = bytes[25];
    return png;
}

// The file's pixels as RGB rows from the top; false when it is no PNG.
inline bool DecodeScreenshotPngRGB(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgb)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}
