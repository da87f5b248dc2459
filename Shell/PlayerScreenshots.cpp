/*
 * Saves pictures of the run in two ways. One is an observer on the frame sink that writes every
 * K-th presented frame under its number. The other is a frame-complete hook that copies the back
 * buffer through a texture and overwrites one PNG each time. The Prepare functions check the
 * targets beforehand and return a reason; once the run is going, failures are only printed to
 * standard error and the run goes on.
 */
#include "Shell/PlayerScreenshots.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Host/iOS/FrameSink.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/PlayerServices.h"

namespace
{
// Tests by really creating a file, which also catches a read-only file system. An empty folder
// gives a relative probe name, so the current folder is tested.
bool ScreenshotsCanWriteInto(const std::filesystem::path& folder)
{
    const std::string probe = (folder / ".velto-write-test").string();
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    std::error_code code;
    std::filesystem::remove(probe, code);
    return true;
}

// The frame-complete hook is a plain function that takes no arguments, so its path is kept here.
std::string& ScreenshotsReadBackPath()
{
    static std::string path;
    return path;
}

// The back buffer of the frame being drawn, through a texture, rows from the
// top; false when there is no frame to read or the texture refused it.
bool ScreenshotsReadBackFrame(ios::FrameImage* image)
{
    if (!HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const int width = device.GetActiveRenderTargetWidth();
    const int height = device.GetActiveRenderTargetHeight();
    // Pixels can be taken only inside a frame and while the back buffer is the active target; with
    // another target bound, its contents would be read instead.
    if (!device.IsInsideFrame() || !device.IsActiveRenderTargetBackBuffer() || width <= 0 || height <= 0)
        return false;
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    // Four bytes a pixel, widened to size_t before multiplying so that large sizes do not overflow
    // int. A 750x1334 target has rows of 3000 bytes and 4002000 bytes in all.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height), 0);
    bool read = texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0);
    if (read)
    {
        // With the device's flag the texture holds the screen upright: its
        // first row is the screen's bottom row.
        texture->ReadPixels(0, 0, 0, width, height, 0, 0, device.GetInvertProjectionMatrix() ? uint32_t(kTexture2DReadPixelsFlip) : 0u);
        // The last argument counts pixels, not bytes; the buffer is sized for exactly that many.
        read = texture->GetPixels32(0, reinterpret_cast<ColorRGBA32*>(pixels.data()), width * height);
    }
    // Destroyed before the result is checked, so a failed read does not leave one texture behind
    // per frame.
    Object::DeleteInstance(texture);
    if (!read)
        return false;
    // The image is filled only from here on; a false return leaves it untouched.
    image->width = width;
    image->height = height;
    image->pixels.resize(pixels.size());
    // Turns the rows over, because the texture starts at the bottom and the picture at the top.
    // With a height of 3, rows 0, 1 and 2 come from 2, 1 and 0.
    for (int row = 0; row < height; ++row)
        std::memcpy(image->pixels.data() + static_cast<size_t>(row) * rowBytes, pixels.data() + static_cast<size_t>(height - 1 - row) * rowBytes,
                    rowBytes);
    // The picture is what the screen shows, opaque as every presented
    // frame: the back buffer's alpha (the camera's clear alpha, often 0) is
    // no part of it.
    for (size_t at = 3; at < image->pixels.size(); at += 4)
        image->pixels[at] = 255;
    return true;
}

void ScreenshotsReadBackAtFrameComplete()
{
    ios::FrameImage image;
    const std::string& path = ScreenshotsReadBackPath();
    if (!ScreenshotsReadBackFrame(&image))
        std::fprintf(stderr, "velto-player: the frame could not be read back\n");
    else if (!ios::WritePng(path, image))
        std::fprintf(stderr, "velto-player: could not write %s\n", path.c_str());
}
} // namespace

// An existing folder is no error for create_directories, and missing parents are made too. The
// write probe then covers a folder that exists but refuses files.
bool PrepareScreenshotFolder(const std::string& folder, std::string* error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !ScreenshotsCanWriteInto(folder))
    {
        *error = "cannot write screenshots into " + folder;
        return false;
    }
    return true;
}

void WriteScreenshotsEvery(const std::string& folder, long every)
{
    ios::FrameSink& sink = ios::FrameSink::Main();
    sink.SetKeepsEveryFrame(true);
    // The folder is captured by value, since the observer goes on being called after this function
    // has returned.
    sink.SetPresentObserver(
        [folder, every](const ios::FrameImage& frame, uint64_t number)
        {
            // The test for zero or less comes first because the remainder by zero is undefined.
            // With every at 3, frames 3, 6 and 9 are written.
            if (every <= 0 || number % static_cast<uint64_t>(every) != 0)
                return;
            char name[32];
            // At least six digits, so names sort in frame order up to 999999; frame 42 becomes
            // frame_000042.png. The longest 64-bit number has 20 digits, which makes 30 characters
            // and the terminator, within the 32.
            std::snprintf(name, sizeof(name), "frame_%06llu.png", static_cast<unsigned long long>(number));
            const std::string path = (std::filesystem::path(folder) / name).string();
            if (!ios::WritePng(path, frame))
                std::fprintf(stderr, "velto-player: could not write %s\n", path.c_str());
        },
        every > 0 ? static_cast<uint64_t>(every) : 1);
}

// Probes the parent folder, not the file, so an existing picture is not touched by the check.
bool PrepareReadBackFile(const std::string& path, std::string* error)
{
    const std::filesystem::path file(path);
    std::error_code code;
    if (file.filename().empty() || std::filesystem::is_directory(file, code) || !ScreenshotsCanWriteInto(file.parent_path()))
    {
        *error = "cannot write the read-back to " + path;
        return false;
    }
    return true;
}

void WriteReadBackEveryFrame(const std::string& path)
{
    // Stored before the hook is set, as the hook reads it on each call.
    ScreenshotsReadBackPath() = path;
    GetPlayerServices().frameComplete = &ScreenshotsReadBackAtFrameComplete;
}
