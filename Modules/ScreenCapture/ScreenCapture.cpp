/*
 * Captures the screen to a PNG file in steps spread over a frame. RequestCapture stores one shared
 * pending request; at the end of a frame, or when a frame is grabbed, the installed interface
 * captures it, and a writer thread converts and saves the image. A super size of 2 or more renders
 * the frame again once for each sub-pixel offset and interleaves the results, while smaller values
 * read back the frame as it is. Camera, texture and anisotropy settings are changed during those
 * renders and put back afterwards. The module must be initialized before frames are captured, and
 * cleanup waits for the last file.
 */
#include "Modules/ScreenCapture/ScreenCapture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The largest super-sampled image, in bytes of RGBA32: beyond it the tiles
// could not be held by any device this runs on, and the sizes would leave
// the range the image and device calls take.
constexpr uint64_t kMaxScreenshotBytes = uint64_t(1) << 32;

// There is a single slot, so a new request made before the capture replaces the earlier one.
struct ScreenshotRequest
{
    bool pending = false;
    core::string path;
    int32_t superSize = 0;
    int32_t stereoMode = 0;
};

ScreenshotRequest& PendingRequest()
{
    static ScreenshotRequest request;
    return request;
}

struct DocumentsFolderCache
{
    // Kept apart from the path, so that an empty folder path also counts as looked up.
    bool known = false;
    core::string path;
};

DocumentsFolderCache& DocumentsFolder()
{
    static DocumentsFolderCache cache;
    return cache;
}

// The folder is looked up on first use and then kept until the module is cleaned up.
const core::string& ScreenshotDocumentsFolder()
{
    DocumentsFolderCache& cache = DocumentsFolder();
    if (!cache.known)
    {
        cache.path = GetDocumentsDirectoryPath();
        cache.known = true;
    }
    return cache.path;
}

// One image on its way to the file, owned by the writer thread once started.
struct ScreenshotWriteJob
{
    core::string path;
    std::unique_ptr<ImageBuffer> image;
};

// One thread object serves every screenshot, so a running write has to be waited for before the
// next starts.
Thread& ScreenshotWriterThread()
{
    static Thread thread;
    return thread;
}

// Runs on the writer thread and takes ownership of the job, which is freed on every way out. Alpha
// is dropped by the conversion to RGB24.
void* ScreenshotWriterMain(void* userData)
{
    std::unique_ptr<ScreenshotWriteJob> job(static_cast<ScreenshotWriteJob*>(userData));
    ImageBuffer rgb;
    rgb.ConvertFrom(job->image->GetView(), job->image->width, job->image->height, kTexFormatRGB24, 0);
    // The RGBA image is no longer needed, and freeing it before the PNG is encoded keeps memory
    // use down for large captures.
    job->image.reset();
    if (!rgb.HasPixels() || !ImageConversion::WriteImageToPNGFile(rgb.GetView(), job->path.c_str()))
        ErrorString(Format("Failed to store screen shot (%s)", job->path.c_str()).c_str());
    return nullptr;
}

void StartScreenshotWrite(const core::string& path, std::unique_ptr<ImageBuffer> image)
{
    Thread& writer = ScreenshotWriterThread();
    // Blocks until the previous screenshot is on disk, so a second capture in quick succession
    // stalls the caller instead of running two writes at once.
    writer.WaitForExit();
    // The job holds its own copy of the path, so the caller may clear the request as soon as this
    // returns.
    ScreenshotWriteJob* job = new ScreenshotWriteJob{path, std::move(image)};
    writer.SetName("ScreenshotWriter");
    writer.Run(&ScreenshotWriterMain, job);
}

CaptureScreenshotImplementation*& InstalledInterface()
{
    static CaptureScreenshotImplementation* implementation = nullptr;
    return implementation;
}

void DefaultBeginFrame()
{
    for (void (*hook)() : GetPlayerServices().frameStarted)
        if (hook != nullptr)
            hook();
}

// Offscreen cameras come first, so that their textures are ready for the onscreen ones. The back
// buffer is made active again after each group, so that the onscreen cameras draw into it and the
// following readback reads from it.
void DefaultRenderAllCameras()
{
    IPlayerCameraServices& cameras = GetPlayerCameraServices();
    cameras.RenderOffscreenCameras();
    GetPlayerTextureServices().SetBackBufferActive();
    cameras.RenderOnscreenCameras(0);
    GetPlayerTextureServices().SetBackBufferActive();
}

void DefaultEndFrame()
{
    if (void (*hook)() = GetPlayerServices().frameComplete)
        hook();
}

// Cameras are kept by instance ID, not by pointer, because frame hooks and rendering run between
// saving and restoring and a camera may be gone by then.
struct SavedCameraState
{
    InstanceID camera;
    Rectf viewport;
    Matrix4x4f projection;
    bool implicit;
};

struct SavedTextureState
{
    InstanceID texture;
    float mipBias;
};

// Gives null both when the object is no longer loaded and when it is of another type, so callers
// skip it.
template <class T> T* FindLoaded(InstanceID id)
{
    Object* object = InstanceIDToObjectIfLoaded(id);
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

std::vector<SavedCameraState> SaveCameras()
{
    std::vector<SavedCameraState> saved;
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return saved;
    std::vector<Camera*> cameras(static_cast<size_t>(manager->GetAllCamerasCount()), nullptr);
    const int count = manager->GetAllCameras(cameras.data(), static_cast<int>(cameras.size()));
    // Uses the count that was actually filled in, as the vector was sized from a separate call and
    // unfilled entries are null.
    for (int i = 0; i < count; ++i)
    {
        Camera& camera = *cameras[static_cast<size_t>(i)];
        // Remembered so that a camera that derives its own projection goes back to doing so, and
        // is not left with a fixed matrix.
        const bool implicit = camera.GetProjectionMatrixMode() == kProjectionModeImplicit;
        saved.push_back({camera.GetInstanceID(), camera.GetNormalizedViewportRectField(), camera.GetProjectionMatrix(), implicit});
    }
    return saved;
}

void RestoreProjection(Camera& camera, const SavedCameraState& state)
{
    if (state.implicit)
        camera.ResetProjectionMatrix();
    else
        camera.SetProjectionMatrix(state.projection);
}

void OffsetCameraProjections(const std::vector<SavedCameraState>& cameras, int column, int row, int superSize)
{
    for (const SavedCameraState& state : cameras)
    {
        Camera* camera = FindLoaded<Camera>(state.camera);
        if (camera == nullptr)
            continue;
        // Starts again from the saved projection for each tile; otherwise the offsets of earlier
        // tiles would add up.
        RestoreProjection(*camera, state);
        Matrix4x4f projection = camera->GetProjectionMatrix();
        // The offset is measured in the camera's own pixels, so a camera covering half the screen
        // gets a shift twice as large in its clip space.
        const Rectf pixels = camera->GetPixelRect(true);
        float dx = 0.0f;
        float dy = 0.0f;
        ScreenCaptureTileOffset(column, row, superSize, pixels.width, pixels.height, &dx, &dy);
        // Both branches move the picture by (-dx, -dy). An orthographic matrix is shifted in its
        // translation column. A perspective one is shifted in its z column, where the later divide
        // by -z turns the added value into the same constant shift.
        if (camera->GetOrthographic())
        {
            projection.Get(0, 3) -= dx;
            projection.Get(1, 3) -= dy;
        }
        else
        {
            projection.Get(0, 2) += dx;
            projection.Get(1, 2) += dy;
        }
        camera->SetProjectionMatrix(projection);
    }
}

// Each tile is drawn at screen resolution, so textures would pick mips too coarse for the denser
// final image. The bias is lowered by 1 + log2(superSize): 2 for a super size of 2, and 3 for 4.
std::vector<SavedTextureState> LowerTextureMipBiases(int superSize)
{
    std::vector<SavedTextureState> saved;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Texture>(), textures);
    const float lowering = 1.0f + std::log2(static_cast<float>(superSize));
    for (Object* object : textures)
    {
        Texture& texture = static_cast<Texture&>(*object);
        GLTextureSettings& settings = texture.GetSettings();
        // Saved for every texture, also those left unchanged, before the bias is touched.
        saved.push_back({texture.GetInstanceID(), settings.m_MipBias});
        if (texture.GetDimension() == kTexDim2D && texture.CountMipmaps() > 1)
            settings.m_MipBias -= lowering;
        texture.ApplySettings();
    }
    return saved;
}

void RestoreTextureMipBiases(const std::vector<SavedTextureState>& saved)
{
    for (const SavedTextureState& state : saved)
    {
        Texture* texture = FindLoaded<Texture>(state.texture);
        if (texture == nullptr)
            continue;
        texture->GetSettings().m_MipBias = state.mipBias;
        texture->ApplySettings();
    }
}

// Each tile supplies one pixel of every superSize by superSize block of the result. The caller
// guarantees a non-empty rect and a superSize of at least 2. Every early return comes before any
// state is changed, and a failed readback only ends the loops, so the restoring code below them
// runs in both cases.
std::unique_ptr<ImageBuffer> CaptureSuperSampled(const RectInt& rect, int superSize)
{
    // Multiplied in 64 bits, since the product could overflow an int before the size check. For
    // 1920 by 1080 at 4 the image is 7680 by 4320, or 132,710,400 bytes.
    const int64_t fullWidth = static_cast<int64_t>(rect.width) * superSize;
    const int64_t fullHeight = static_cast<int64_t>(rect.height) * superSize;
    if (static_cast<uint64_t>(fullWidth) * static_cast<uint64_t>(fullHeight) * 4 > kMaxScreenshotBytes)
        return nullptr;
    std::unique_ptr<ImageBuffer> result(new ImageBuffer(static_cast<int>(fullWidth), static_cast<int>(fullHeight), kTexFormatRGBA32));
    ImageBuffer tile(rect.width, rect.height, kTexFormatRGBA32);
    if (!result->HasPixels() || !tile.HasPixels())
        return nullptr;

    const std::vector<SavedCameraState> cameras = SaveCameras();
    const std::vector<SavedTextureState> textures = LowerTextureMipBiases(superSize);
    int32_t anisoMinimum = 1;
    int32_t anisoMaximum = 16;
    GetAnisoLimits(anisoMinimum, anisoMaximum);
    // Forces 16 as both minimum and maximum while the tiles are drawn. The old limits were read
    // just before, for restoring.
    SetAnisoLimits(16, 16);

    GfxDevice& device = GetGfxDevice();
    bool read = true;
    for (int row = 0; row < superSize && read; ++row)
    {
        for (int column = 0; column < superSize && read; ++column)
        {
            // The offset must be set before the cameras render, and the readback must follow the
            // whole frame.
            OffsetCameraProjections(cameras, column, row, superSize);
            DefaultBeginFrame();
            DefaultRenderAllCameras();
            DefaultEndFrame();
            read = device.ReadbackImage(rect.x, rect.y, rect.width, rect.height, tile.pixels);
            if (!read)
                break;
            for (int py = 0; py < rect.height; ++py)
            {
                const uint32_t* from = reinterpret_cast<const uint32_t*>(tile.GetRow(py));
                // With a superSize of 2, tile pixel (5, 3) of column 1, row 0 lands at x = 5 * 2 +
                // 1 = 11 and y = 3 * 2 + 0 = 6.
                uint32_t* to = reinterpret_cast<uint32_t*>(result->GetRow(py * superSize + row)) + column;
                for (int px = 0; px < rect.width; ++px)
                    to[static_cast<ptrdiff_t>(px) * superSize] = from[px];
            }
        }
    }

    RestoreTextureMipBiases(textures);
    SetAnisoLimits(anisoMinimum, anisoMaximum);
    for (const SavedCameraState& state : cameras)
    {
        Camera* camera = FindLoaded<Camera>(state.camera);
        if (camera == nullptr)
            continue;
        camera->SetNormalizedViewportRect(state.viewport);
        RestoreProjection(*camera, state);
    }
    if (!read)
        return nullptr;
    return result;
}

// The player loop calls this every frame, so the cheap conditions come first and nothing happens
// without a request.
void CaptureAtFrameEnd()
{
    if (!IsFrameRenderingEnabled() || !HasGfxDevice() || GetGfxDevice().GetRenderer() != kGfxRendererMetal)
        return;
    if (CaptureScreenshotImplementation* implementation = GetScreenshotInterface())
        if (implementation->IsScreenshotRequested())
            implementation->CaptureRequestedScreenshot();
}
} // namespace

bool CaptureScreenshotImplementation::IsScreenshotRequested()
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::IsScreenshotRequested();
}

void CaptureScreenshotImplementation::CaptureRequestedScreenshot()
{
    ::CaptureRequestedScreenshot();
}

CaptureScreenshotImplementation* GetScreenshotInterface()
{
    return InstalledInterface();
}

namespace ScreenCapture
{
// Only records what to capture. A super size below 0 becomes 0 and one above kMaxSuperSize is cut
// to it; 0 and 1 both lead to a plain capture.
void RequestCapture(const char* fileName, int32_t superSize, int32_t stereoMode)
{
    ScreenshotRequest& request = PendingRequest();
    request.path = AppendPathName(ScreenshotDocumentsFolder(), fileName != nullptr ? fileName : "");
    request.superSize = superSize < 0 ? 0 : (superSize > kMaxSuperSize ? kMaxSuperSize : superSize);
    request.stereoMode = stereoMode;
    // Set last, once the path and sizes are in place.
    request.pending = true;
}
} // namespace ScreenCapture

bool IsScreenshotRequested()
{
    return PendingRequest().pending;
}

void CaptureRequestedScreenshot()
{
    ScreenshotRequest& request = PendingRequest();
    if (!request.pending)
        return;
    std::unique_ptr<ImageBuffer> image = CaptureScreenshotImage(request.superSize, request.stereoMode);
    if (image == nullptr)
        ErrorString("Failed to capture screen shot");
    else
        StartScreenshotWrite(request.path, std::move(image));
    // Cleared after a failure as well, so a capture that cannot succeed is reported once and not
    // tried again each frame.
    request.path = core::string();
    request.pending = false;
}

// Returns null when there is no screen, no device, an empty screen or a failed readback.
std::unique_ptr<ImageBuffer> CaptureScreenshotImage(int32_t superSize, int32_t stereoMode)
{
    (void)stereoMode; // only a VR device captures by stereo mode, and none is built here
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr || !HasGfxDevice())
        return nullptr;
    const RectInt rect = RoundRectToPixels(Rectf(0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())));
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    if (superSize >= 2)
        return CaptureSuperSampled(rect, superSize);
    std::unique_ptr<ImageBuffer> image(new ImageBuffer(rect.width, rect.height, kTexFormatRGBA32));
    if (!image->HasPixels() || !GetGfxDevice().ReadbackImage(rect.x, rect.y, rect.width, rect.height, image->pixels))
        return nullptr;
    return image;
}

// Clip space is 2 units wide, so one pixel is 2 / pixelWidth. For a width of 800 and a superSize
// of 2, column 0 gives -0.5 / 400 = -0.00125, half a pixel, and column 1 gives 0.
void ScreenCaptureTileOffset(int column, int row, int superSize, float pixelWidth, float pixelHeight, float* dx, float* dy)
{
    const float s = static_cast<float>(superSize);
    *dx = (static_cast<float>(column) / s - 0.5f) / (pixelWidth * 0.5f);
    *dy = (static_cast<float>(row) / s - 0.5f) / (pixelHeight * 0.5f);
}

void WaitForScreenshotWriter()
{
    ScreenshotWriterThread().WaitForExit();
}

bool ScreenCaptureWantsFrame()
{
    CaptureScreenshotImplementation* implementation = GetScreenshotInterface();
    return implementation != nullptr && implementation->IsScreenshotRequested();
}

// Needs no check for a request, because CaptureRequestedScreenshot returns at once when none is
// pending.
void ScreenCaptureGrabFrame()
{
    if (CaptureScreenshotImplementation* implementation = GetScreenshotInterface())
        implementation->CaptureRequestedScreenshot();
}

void InitializeScreenCaptureModule()
{
    // A second call keeps the interface already installed instead of leaking it.
    if (InstalledInterface() != nullptr)
        return;
    InstalledInterface() = new CaptureScreenshotImplementation();
}

void CleanupScreenCaptureModule()
{
    delete InstalledInterface();
    // Set to null so that ScreenCaptureWantsFrame answers false from here on and a later
    // initialization installs a new interface.
    InstalledInterface() = nullptr;
    PendingRequest() = ScreenshotRequest();
    DocumentsFolder() = DocumentsFolderCache();
    // An image already handed to the writer is still finished. Resetting the request above does
    // not disturb it, as the job owns its path and pixels.
    WaitForScreenshotWriter();
}

void RegisterScreenCaptureModule(ModuleRegistration& registration)
{
    // After the frame is complete and before it is presented: a pending
    // request is captured (on the Metal device; others read the frame back at
    // present).
    registration.JoinPlayerLoopSystem("PostLateUpdate/UpdateCaptureScreenshot", &CaptureAtFrameEnd);
    registration.SetEngineModule("ScreenCapture", &InitializeScreenCaptureModule, &CleanupScreenCaptureModule);
}
