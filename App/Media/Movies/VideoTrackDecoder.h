#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieTracks.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"

namespace MovieKit
{
// Turns the frames a container reader delivers into the pixels of one engine
// texture, the frame texture. Its position is the reader's video position
// (the index of the frame the next decode reads).
class VideoTrackDecoder : public managed::Object
{
    MANAGED_CLASS(VideoTrackDecoder, managed::Object)

public:
    // By the track's codec: 0 or "DIB " UncompressedFrameDecoder, "MPNG"
    // PngFrameDecoder, "MJPG", "CJPG" or "ffds" JpegFrameDecoder; any other
    // MovieFormatError naming the code; a null track the argument error.
    static Ref<VideoTrackDecoder> CreateFor(VideoTrackInfo* track);

    virtual void Init(Ref<VeltoEngine::Texture2D>& frameTexture, ContainerReader* reader, MovieLoadOptions* options) = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetPosition() = 0;
    virtual void SetPosition(int32_t frame) = 0;
    virtual void DecodeNext() = 0;
    // Seconds.
    virtual float LastFrameDecodeTime() = 0;
    // Pixels for uncompressed frames, bytes for images.
    virtual int32_t LastFrameSize() = 0;
    virtual float TotalDecodeTime() = 0;
    virtual int64_t TotalSize() = 0;

    // Positions at the frame, then decodes it.
    void DecodeFrame(int32_t frame);
};

// Uncompressed bottom-up bitmap frames of 16 (5-5-5), 24 or 32 bits per
// pixel, converted in stored order straight into the frame texture's pixels
// (kept for the movie), then uploaded once.
class UncompressedFrameDecoder final : public VideoTrackDecoder
{
    MANAGED_CLASS(UncompressedFrameDecoder, VideoTrackDecoder)

public:
    UncompressedFrameDecoder() = default;
    explicit UncompressedFrameDecoder(VideoTrackInfo* track) : m_Track(track) {}

    void Init(Ref<VeltoEngine::Texture2D>& frameTexture, ContainerReader* reader, MovieLoadOptions* options) override;
    void Shutdown() override;
    int32_t GetPosition() override;
    void SetPosition(int32_t frame) override;
    // A frame of more pixels than width x height raises MovieFormatError
    // naming its index; fewer bytes fill only the first pixels.
    void DecodeNext() override;
    float LastFrameDecodeTime() override { return m_LastDecodeTime; }
    int32_t LastFrameSize() override { return m_LastFrameSize; }
    float TotalDecodeTime() override { return m_TotalDecodeTime; }
    int64_t TotalSize() override { return m_TotalSize; }

    // Converts `pixels` stored pixels of `bitsPerPixel` into `destination`
    // (the decode's inner loop; alpha is kept for 16 and 24 bits).
    static void ConvertPixels(const uint8_t* source, int32_t pixels, int32_t bitsPerPixel, VeltoEngine::Color32* destination);
    // The same conversion into the frame texture's bytes: ARGB32 for 32 bits,
    // RGB24 otherwise.
    static void ConvertPixelsToTexture(const uint8_t* source, int32_t pixels, int32_t bitsPerPixel, uint8_t* destination);

private:
    Ref<VeltoEngine::Texture2D> m_FrameTexture;
    // Made only for a frame texture resized from outside.
    Ref<Array<VeltoEngine::Color32>> m_Pixels;
    Ref<ContainerReader> m_Reader;
    Ref<VideoTrackInfo> m_Track;
    int32_t m_PixelCount = 0;
    float m_LastDecodeTime = 0;
    int32_t m_LastFrameSize = 0;
    float m_TotalDecodeTime = 0;
    int64_t m_TotalSize = 0;
    Ref<managed::Stopwatch> m_Stopwatch;
};

// Frames that are whole JPEG images, decoded by the engine's image loading
// into one texture, which takes each image's size. A frame that does not
// decode is logged and skipped: the texture keeps the previous image.
class JpegFrameDecoder : public VideoTrackDecoder
{
    MANAGED_CLASS(JpegFrameDecoder, VideoTrackDecoder)

public:
    JpegFrameDecoder() = default;
    explicit JpegFrameDecoder(VideoTrackInfo* track) : m_Track(track) {}

    void Init(Ref<VeltoEngine::Texture2D>& frameTexture, ContainerReader* reader, MovieLoadOptions* options) override;
    void Shutdown() override;
    int32_t GetPosition() override;
    void SetPosition(int32_t frame) override;
    void DecodeNext() override;
    float LastFrameDecodeTime() override { return m_LastDecodeTime; }
    int32_t LastFrameSize() override { return m_LastFrameSize; }
    float TotalDecodeTime() override { return m_TotalDecodeTime; }
    int64_t TotalSize() override { return m_TotalSize; }

private:
    Ref<VeltoEngine::Texture2D> m_FrameTexture;
    Ref<VideoTrackInfo> m_Track;
    Ref<ContainerReader> m_Reader;
    float m_LastDecodeTime = 0;
    int32_t m_LastFrameSize = 0;
    float m_TotalDecodeTime = 0;
    int64_t m_TotalSize = 0;
    Ref<managed::Stopwatch> m_Stopwatch;
};

// Frames that are whole PNG images ("MPNG"): the same image loading.
class PngFrameDecoder final : public JpegFrameDecoder
{
    MANAGED_CLASS(PngFrameDecoder, JpegFrameDecoder)

public:
    PngFrameDecoder() = default;
    explicit PngFrameDecoder(VideoTrackInfo* track) : JpegFrameDecoder(track) {}
};

void RegisterVideoDecoderClasses(managed::Image& image);
} // namespace MovieKit
