#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "App/Media/Movies/MovieTracks.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Geometry.h"

namespace MovieKit
{
// A container reader whose frames are made while the movie plays, opened by
// URL. Opening one from a stream is a MovieFormatError; it has no audio and
// cannot seek (the not-supported errors).
class LiveSourceReader : public ContainerReader
{
    MANAGED_CLASS(LiveSourceReader, ContainerReader)

public:
    // "http" (http:// and https:// streams) and the nine-character
    // "webcam://" (the device name follows it).
    static constexpr const char* kHttpPrefix = "http";
    static constexpr const char* kWebcamPrefix = "webcam://";
    static constexpr int32_t kWebcamPrefixLength = 9;

    // HttpMjpegReader for the HTTP prefix, WebcamReader for the webcam
    // prefix (case-sensitive); any other URL MovieFormatError ending with it.
    static Ref<LiveSourceReader> ForUrl(managed::String* url);

    void Init(managed::Stream* stream, MovieLoadOptions* options) override;
    void SetVideoPosition(int32_t frame) override;
    int32_t GetAudioPosition() override;
    void SetAudioPosition(int32_t sampleFrame) override;
    int32_t ReadAudioSamples(Ref<Array<uint8_t>>& buffer, int32_t sampleFrames) override;

    virtual void Connect(managed::String* url, MovieLoadOptions* options) = 0;
    virtual bool IsConnected() = 0;
};

// The byte loop of the HTTP source: collects the JPEG images of a stream of
// bytes (each from FF D8 to FF D9; what lies between images, such as part
// headers, is skipped). FF FF D8 starts nothing, FF D8 inside an image starts
// it again, an image longer than kCap is dropped until the next FF D8.
class MjpegCollector final : public managed::Object
{
    MANAGED_CLASS(MjpegCollector, managed::Object)

public:
    static constexpr int32_t kCap = 1048577;
    static constexpr int32_t kInitialCapacity = 131072;

    MjpegCollector();
    // The image that b completes (a new array), else null.
    Ref<Array<uint8_t>> Push(uint8_t b);

private:
    Ref<managed::Collections::Generic::List<uint8_t>> m_Bytes;
    bool m_Collecting = false;
    bool m_PreviousWasFF = false;
};

// What the HTTP source's receiving thread shares with the reader: the status
// text, the byte counter and the newest image under the lock, the stop and
// connected flags. The thread holds it, not the reader.
class HttpMjpegReceiver final : public managed::Object
{
    MANAGED_CLASS(HttpMjpegReceiver, managed::Object)

public:
    // The request's user agent.
    static constexpr const char* kUserAgent = "VeltoMovieKit/1.0";
    static constexpr const char* kConnectingPrefix = "Connecting to ";
    static constexpr const char* kConnected = "Connected";
    static constexpr const char* kFramePrefix = "Frame ";
    static constexpr const char* kStopped = "Stopped";

    HttpMjpegReceiver();

    // The receiving routine, on the reader's thread; the argument is the URL.
    void Receive(managed::Object* url);

    Ref<managed::String> GetStatus();
    int64_t GetBytesReceived();
    int32_t GetFramesReceived() const { return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_FramesReceived)).load(std::memory_order_acquire); }
    // The newest image (null before the first) and its length.
    int32_t ReadNewest(Ref<Array<uint8_t>>& buffer);

    float m_Timeout = 10.0f;
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_Connected{false};

private:
    void SetStatus(managed::String* status);
    void StoreFrame(Array<uint8_t>* image);

    Ref<managed::Object> m_Lock;
    Ref<managed::String> m_Status;
    // A described field read and written atomically (std::atomic_ref): the
    // reader's plain 32-bit read of the count.
    int32_t m_FramesReceived = 0;
    int64_t m_BytesReceived = 0;
    // The one frame slot: the newest complete image.
    Ref<Array<uint8_t>> m_FrameSlot;
};

// A motion-JPEG stream over HTTP, received on a thread of its own
// ("MovieKitHttpReader"); keeps the newest complete image. Connect returns at
// once: connection errors end the thread and show only in Status.
class HttpMjpegReader final : public LiveSourceReader
{
    MANAGED_CLASS(HttpMjpegReader, LiveSourceReader)

public:
    static constexpr const char* kThreadName = "MovieKitHttpReader";

    HttpMjpegReader() = default;

    void Connect(managed::String* url, MovieLoadOptions* options) override;
    bool IsConnected() override;
    // Asks the thread to stop (seen at its next byte); force also interrupts
    // it and forgets it.
    void Shutdown(bool force) override;
    // Images received so far.
    int32_t GetVideoPosition() override;
    // The newest image, again until a newer one arrives; 0 and null before the first.
    int32_t ReadVideoFrame(Ref<Array<uint8_t>>& buffer) override;

    Ref<managed::String> GetStatus();
    int64_t GetBytesReceived();
    managed::Thread* GetThread() const { return m_Thread.Get(); }

private:
    Ref<HttpMjpegReceiver> m_Receiver;
    Ref<managed::Thread> m_Thread;
};

// What the app's webcam users (this source, the recorder's webcam preview
// and recorder) need of the engine's webcam texture. The default goes through
// the managed webcam texture (VeltoEngine.WebCamTexture); an object that is no
// webcam texture answers nothing. Create raises MovieFormatError naming the
// device when no listed camera has that name (with a null name: when none is
// listed).
class WebcamDevices
{
public:
    // A camera of the device list (VeltoEngine.WebCamTexture.devices).
    struct Device
    {
        Ref<managed::String> name;
        bool isFrontFacing = false;
    };

    virtual ~WebcamDevices() = default;
    virtual std::vector<Device> Devices();
    // A camera for the device name (null: the default one); a requested size
    // or rate of 0 leaves the camera's own.
    virtual Ref<managed::Object> Create(managed::String* deviceName, int32_t requestedWidth, int32_t requestedHeight, int32_t requestedFps);
    virtual void Play(managed::Object* camera);
    virtual void Stop(managed::Object* camera);
    virtual bool IsAlive(managed::Object* camera);
    virtual bool IsPlaying(managed::Object* camera);
    virtual bool DidUpdateThisFrame(managed::Object* camera);
    virtual int32_t Width(managed::Object* camera);
    virtual int32_t Height(managed::Object* camera);
    virtual float RequestedFps(managed::Object* camera);
    // The current image into the array (at most its length), rows bottom-up.
    virtual void GetPixels32(managed::Object* camera, Array<VeltoEngine::Color32>* pixels);
    // The capture's rotation in degrees and whether its image is mirrored
    // vertically.
    virtual int32_t VideoRotationAngle(managed::Object* camera);
    virtual bool VideoVerticallyMirrored(managed::Object* camera);
};
VELTO_SEAM(WebcamDevices, GetWebcamDevices, "(tests)")

// The device camera as uncompressed 24-bit frames (B, G, R, rows bottom-up).
// Needs the user's camera authorisation (MovieFormatError without).
class WebcamReader final : public LiveSourceReader
{
    MANAGED_CLASS(WebcamReader, LiveSourceReader)

public:
    WebcamReader() = default;

    void Connect(managed::String* url, MovieLoadOptions* options) override;
    bool IsConnected() override;
    // Stops the camera and drops it and both buffers.
    void Shutdown(bool force) override;
    // Camera updates seen by reads.
    int32_t GetVideoPosition() override { return m_FramesDelivered; }
    // The frame buffer, refreshed when the camera updated in this frame.
    int32_t ReadVideoFrame(Ref<Array<uint8_t>>& buffer) override;

private:
    int32_t m_FramesDelivered = 0;
    Ref<managed::Object> m_Camera;
    Ref<Array<VeltoEngine::Color32>> m_Pixels;
    Ref<Array<uint8_t>> m_FrameBytes;
};

void RegisterLiveSourceClasses(managed::Image& image);
} // namespace MovieKit
