/*
 * Turns the frames of a movie's video track into the pixels of one texture. CreateFor picks a
 * decoder by codec; Init makes the texture and shares it with the caller; each DecodeNext then
 * pulls one frame from the reader, writes it into that texture, uploads it and updates the time
 * and size counters. The reader alone keeps the frame position, so seeking and decoding both go
 * through it. Shutdown destroys the texture, after which DecodeNext returns without reading.
 * Uncompressed frames are converted here, while JPEG and PNG frames go to the engine's image
 * loading.
 */
#include "App/Media/Movies/VideoTrackDecoder.h"

#include <cstdio>
#include <cstring>

#include "App/Media/Movies/AviLayout.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/SystemInfo.h"

namespace MovieKit
{
namespace
{
using VeltoEngine::Color32;
using VeltoEngine::Texture2D;

// A reference can outlive the engine object behind it, so a null test is not enough; op_Implicit
// tells whether that object still exists.
bool IsAlive(Texture2D* texture)
{
    return texture != nullptr && VeltoEngine::Object::op_Implicit(texture);
}

// Takes the decoder's own reference and clears it in every case, so a second Shutdown finds
// nothing to destroy and later decodes stop at their IsAlive check.
void DestroyIfAlive(Ref<Texture2D>& texture)
{
    if (IsAlive(texture.Get()))
        VeltoEngine::Object::DestroyWithoutDelay(texture.Get());
    texture = nullptr;
}

// Whether the frame's bytes hold a whole image the image loading can take: a
// PNG signature, or a JPEG start marker with an end marker after it. The
// engine's image loading answers true for bytes it cannot decode and leaves
// its placeholder image in the texture, so the check comes first.
bool IsWholeImage(const Array<uint8_t>* bytes, int32_t count)
{
    if (bytes == nullptr || count <= 0)
        return false;
    // The smaller of the two lengths bounds the checks: nothing is read beyond the array, and old
    // bytes after the count cannot pass for an end marker.
    const int32_t n = count < bytes->GetLength() ? count : bytes->GetLength();
    const uint8_t* data = bytes->Data();
    static constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0)
        return true;
    // Four bytes are the least that can hold both two-byte markers.
    if (n < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    // Searches from the back, where the end marker normally is, and allows padding after it.
    // Stopping at index 3 keeps the pair clear of the start marker: in FF D8 FF D9 the match is at
    // indexes 2 and 3. For FF D8 01 02 03 the indexes 4 and 3 are tried, neither matches and the
    // answer is false.
    for (int32_t i = n - 1; i >= 3; --i)
        if (data[i] == 0xD9 && data[i - 1] == 0xFF)
            return true;
    return false;
}

float Seconds(const managed::Stopwatch* stopwatch)
{
    return static_cast<float>(stopwatch->GetElapsedMilliseconds()) * 0.001f;
}
} // namespace

void VideoTrackDecoder::Describe(managed::ClassBuilder<VideoTrackDecoder>& d)
{
    d.Name(kNamespace, "VideoTrackDecoder", kAppAssemblyFileName).Flags(managed::kTypeAbstract);
    d.Method<&VideoTrackDecoder::CreateFor>("CreateFor", managed::kMethodPublic | managed::kMethodStatic).Params({"track"});
    constexpr uint32_t kAbstract = managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract;
    d.Method<&VideoTrackDecoder::Shutdown>("Shutdown", kAbstract);
    d.Property<&VideoTrackDecoder::GetPosition, &VideoTrackDecoder::SetPosition>("Position");
    d.Method<&VideoTrackDecoder::DecodeNext>("DecodeNext", kAbstract);
    d.Method<&VideoTrackDecoder::LastFrameDecodeTime>("get_LastFrameDecodeTime", kAbstract);
    d.Method<&VideoTrackDecoder::LastFrameSize>("get_LastFrameSize", kAbstract);
    d.Method<&VideoTrackDecoder::TotalDecodeTime>("get_TotalDecodeTime", kAbstract);
    d.Method<&VideoTrackDecoder::TotalSize>("get_TotalSize", kAbstract);
    // Registered without the abstract flags, since it has a body here that works for every decoder
    // through SetPosition and DecodeNext.
    d.Method<&VideoTrackDecoder::DecodeFrame>("DecodeFrame").Params({"frame"});
}
MANAGED_CLASS_DEFINE(VideoTrackDecoder)

Ref<VideoTrackDecoder> VideoTrackDecoder::CreateFor(VideoTrackInfo* track)
{
    // The codec is read from the track next, so a null track has to stop here.
    if (track == nullptr)
        managed::RaiseArgumentNullException("track");
    const uint32_t codec = track->codec;
    if (codec == 0 || codec == kFourCC_DIB)
        return managed::New<UncompressedFrameDecoder>(track);
    if (codec == kFourCC_MPNG)
        return managed::New<PngFrameDecoder>(track);
    if (codec == kFourCC_MJPG || codec == kFourCC_CJPG || codec == kFourCC_ffds)
        return managed::New<JpegFrameDecoder>(track);
    // Raising does not return, which is why no value follows. An unknown codec therefore never
    // yields a null decoder.
    RaiseMovieFormatError(Messages::kUnsupportedVideoCodec, codec, FourCCText(codec).text);
}

// The order matters: DecodeNext reads wherever the reader stands. After a successful read the
// position is the one after the requested frame, so a following DecodeNext carries on from there.
void VideoTrackDecoder::DecodeFrame(int32_t frame)
{
    SetPosition(frame);
    DecodeNext();
}

void UncompressedFrameDecoder::Describe(managed::ClassBuilder<UncompressedFrameDecoder>& d)
{
    d.Name(kNamespace, "UncompressedFrameDecoder", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("frameTexture", &UncompressedFrameDecoder::m_FrameTexture, managed::kFieldPrivate);
    d.Field("pixels", &UncompressedFrameDecoder::m_Pixels, managed::kFieldPrivate);
    d.Field("reader", &UncompressedFrameDecoder::m_Reader, managed::kFieldPrivate);
    d.Field("track", &UncompressedFrameDecoder::m_Track, managed::kFieldPrivate);
    d.Field("pixelCount", &UncompressedFrameDecoder::m_PixelCount, managed::kFieldPrivate);
    d.Field("lastDecodeTime", &UncompressedFrameDecoder::m_LastDecodeTime, managed::kFieldPrivate);
    d.Field("lastFrameSize", &UncompressedFrameDecoder::m_LastFrameSize, managed::kFieldPrivate);
    d.Field("totalDecodeTime", &UncompressedFrameDecoder::m_TotalDecodeTime, managed::kFieldPrivate);
    d.Field("totalSize", &UncompressedFrameDecoder::m_TotalSize, managed::kFieldPrivate);
    d.Field("stopwatch", &UncompressedFrameDecoder::m_Stopwatch, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(UncompressedFrameDecoder)

void UncompressedFrameDecoder::Init(Ref<Texture2D>& frameTexture, ContainerReader* reader, MovieLoadOptions*)
{
    // All the checks come before the first assignment, so an Init that raises leaves the caller's
    // reference and the decoder's fields as they were.
    if (reader == nullptr)
        managed::RaiseArgumentNullException("reader");
    VideoTrackInfo* track = m_Track.Get();
    if (track == nullptr)
        RaiseKitArgumentError("%s", Messages::kNoVideoTrackForDecoder);
    if (track->width <= 0 || track->height <= 0)
        RaiseKitArgumentError(Messages::kBadFrameSize, track->width, track->height);
    if (track->bitsPerPixel <= 0)
        RaiseKitArgumentError(Messages::kBadBitsPerPixel, track->bitsPerPixel);
    // With only these depths let through, the division by bitsPerPixel / 8 in DecodeNext is by 2,
    // 3 or 4, and the last branch of the converters can take 16 bits for granted.
    if (track->bitsPerPixel != 16 && track->bitsPerPixel != 24 && track->bitsPerPixel != 32)
        RaiseKitArgumentError(Messages::kUnsupportedBitsPerPixel, track->bitsPerPixel);
    // Multiplied in 64 bits, because 65536 x 65536 would not fit in 32.
    const int64_t pixelCount = static_cast<int64_t>(track->width) * track->height;
    // A pixel takes at most 4 bytes in the texture, so this limit of 536870911 pixels keeps the
    // byte size computed in DecodeNext within an int32_t.
    if (pixelCount > INT32_MAX / 4)
        RaiseKitArgumentError(Messages::kBadFrameSize, track->width, track->height);
    m_FrameTexture = managed::New<Texture2D>();
    m_FrameTexture->ConstructWithFormat(track->width, track->height,
                                        track->bitsPerPixel == 32 ? VeltoEngine::TextureFormat::ARGB32 : VeltoEngine::TextureFormat::RGB24, false);
    // The caller gets the same texture the decoder writes to, so each decoded frame shows there
    // without being handed over again.
    frameTexture = m_FrameTexture;
    m_PixelCount = static_cast<int32_t>(pixelCount);
    // A buffer from an earlier Init may have another length. DecodeNext makes a new one only if it
    // needs it.
    m_Pixels = nullptr;
    m_Reader = reader;
    m_LastDecodeTime = 0;
    m_LastFrameSize = 0;
    m_TotalDecodeTime = 0;
    m_TotalSize = 0;
    m_Stopwatch = managed::New<managed::Stopwatch>();
}

// The caller's reference is to the same texture, so it must not be used for drawing after this.
void UncompressedFrameDecoder::Shutdown()
{
    DestroyIfAlive(m_FrameTexture);
}

// The decoder has no counter of its own, so Init must have set the reader before the position is
// read or changed.
int32_t UncompressedFrameDecoder::GetPosition()
{
    return m_Reader->GetVideoPosition();
}

void UncompressedFrameDecoder::SetPosition(int32_t frame)
{
    m_Reader->SetVideoPosition(frame);
}

// Used when the texture's own bytes cannot be written directly. The count is in pixels, and the
// caller makes sure that source and destination hold that many. Sources store blue first; for 24
// and 16 bits the destination's alpha is left as it was. Colours must match those of
// ConvertPixelsToTexture, since a frame can take either path.
void UncompressedFrameDecoder::ConvertPixels(const uint8_t* source, int32_t pixels, int32_t bitsPerPixel, Color32* destination)
{
    if (bitsPerPixel == 32)
    {
        for (int32_t i = 0; i < pixels; ++i, source += 4)
            destination[i] = Color32(source[2], source[1], source[0], source[3]);
    }
    else if (bitsPerPixel == 24)
    {
        for (int32_t i = 0; i < pixels; ++i, source += 3)
        {
            Color32& pixel = destination[i];
            pixel.r = source[2];
            pixel.g = source[1];
            pixel.b = source[0];
        }
    }
    else
    {
        for (int32_t i = 0; i < pixels; ++i, source += 2)
        {
            // The low byte comes first. Bytes 00 7C give 0x7C00: shifted right by 10 that is 31,
            // and 31 << 3 is 248 for red, with 0 for the others. The top bit falls to the mask.
            const uint32_t v = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8;
            Color32& pixel = destination[i];
            pixel.r = static_cast<uint8_t>(((v >> 10) & 31) << 3);
            pixel.g = static_cast<uint8_t>(((v >> 5) & 31) << 3);
            pixel.b = static_cast<uint8_t>((v & 31) << 3);
        }
    }
}

// Writes the texture's byte layout directly, with no Color32 in between. The 16-bit case reads 2
// bytes and writes 3 for each pixel, so source and destination must not be the same memory.
void UncompressedFrameDecoder::ConvertPixelsToTexture(const uint8_t* source, int32_t pixels, int32_t bitsPerPixel, uint8_t* destination)
{
    if (bitsPerPixel == 32)
    {
        // B, G, R, A into the ARGB32 texture's A, R, G, B.
        for (int32_t i = 0; i < pixels; ++i, source += 4, destination += 4)
        {
            destination[0] = source[3];
            destination[1] = source[2];
            destination[2] = source[1];
            destination[3] = source[0];
        }
    }
    else if (bitsPerPixel == 24)
    {
        for (int32_t i = 0; i < pixels; ++i, source += 3, destination += 3)
        {
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
        }
    }
    else
    {
        for (int32_t i = 0; i < pixels; ++i, source += 2, destination += 3)
        {
            const uint32_t v = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8;
            destination[0] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
            destination[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
            destination[2] = static_cast<uint8_t>((v & 31) << 3);
        }
    }
}

void UncompressedFrameDecoder::DecodeNext()
{
    // Leaves before the read, so the position and counters do not move once the texture is gone.
    if (!IsAlive(m_FrameTexture.Get()))
        return;
    // The reset also clears the time left by a frame that raised between Start and Stop.
    m_Stopwatch->Reset();
    m_Stopwatch->Start();
    Ref<Array<uint8_t>> bytes;
    const int32_t count = m_Reader->ReadVideoFrame(bytes);
    // Read from the track at each frame, while the texture's format and m_PixelCount were fixed by
    // Init. The track's depth must therefore not change in between.
    const int32_t bitsPerPixel = m_Track->bitsPerPixel;
    // A reader's count never exceeds its array; a shorter array than the
    // count is taken as what it holds.
    const int32_t available = bytes ? (count < bytes->GetLength() ? count : bytes->GetLength()) : 0;
    // The division drops an incomplete last pixel: 4 bytes at 24 bits give 1 pixel. A read that
    // returned nothing gives 0.
    const int32_t pixels = available > 0 ? available / (bitsPerPixel / 8) : 0;
    // Checked before anything is written, so a frame that is too long leaves the picture and the
    // counters alone. The reader has already moved past it, hence the minus one, and the next call
    // goes on with the following frame.
    if (m_PixelCount < pixels)
        RaiseMovieFormatError(Messages::kFrameTooLarge, m_Reader->GetVideoPosition() - 1, pixels, m_Track->width, m_Track->height,
                              m_PixelCount);
    // The frame is converted straight into the texture's pixels (3 bytes a
    // pixel, 4 for 32-bit frames), which keep the previous frame's where a
    // short frame ends; one upload follows. A texture whose pixels no longer
    // have the frame's size (resized from outside) takes the whole pixel
    // buffer instead, as a texture of any size would.
    const int32_t textureBytes = m_PixelCount * (bitsPerPixel == 32 ? 4 : 3);
    if (uint8_t* destination = m_FrameTexture->GetWritableImageData(textureBytes))
    {
        // With no pixels, bytes may be null and must not be touched; the texture then simply keeps
        // its picture.
        if (pixels > 0)
            ConvertPixelsToTexture(bytes->Data(), pixels, bitsPerPixel, destination);
    }
    else
    {
        // Made on first need and kept for later frames, so the usual path never pays for it.
        if (!m_Pixels)
            m_Pixels = managed::NewArray<Color32>(m_PixelCount);
        if (pixels > 0)
            ConvertPixels(bytes->Data(), pixels, bitsPerPixel, m_Pixels->Data());
        m_FrameTexture->SetPixels32(m_Pixels.Get());
    }
    // Both paths share this one upload, and it also runs when the frame brought no pixels.
    m_FrameTexture->ApplyUpdatingMipmaps(false);
    m_Stopwatch->Stop();
    m_LastDecodeTime = Seconds(m_Stopwatch.Get());
    // Counts the whole frame in pixels, even when fewer were read. The image decoders count bytes
    // instead, so the two sizes cannot be compared.
    m_LastFrameSize = m_PixelCount;
    m_TotalDecodeTime += m_LastDecodeTime;
    m_TotalSize += m_LastFrameSize;
}

void JpegFrameDecoder::Describe(managed::ClassBuilder<JpegFrameDecoder>& d)
{
    d.Name(kNamespace, "JpegFrameDecoder", kAppAssemblyFileName);
    d.Field("frameTexture", &JpegFrameDecoder::m_FrameTexture, managed::kFieldPrivate);
    d.Field("track", &JpegFrameDecoder::m_Track, managed::kFieldPrivate);
    d.Field("reader", &JpegFrameDecoder::m_Reader, managed::kFieldPrivate);
    d.Field("lastDecodeTime", &JpegFrameDecoder::m_LastDecodeTime, managed::kFieldPrivate);
    d.Field("lastFrameSize", &JpegFrameDecoder::m_LastFrameSize, managed::kFieldPrivate);
    d.Field("totalDecodeTime", &JpegFrameDecoder::m_TotalDecodeTime, managed::kFieldPrivate);
    d.Field("totalSize", &JpegFrameDecoder::m_TotalSize, managed::kFieldPrivate);
    d.Field("stopwatch", &JpegFrameDecoder::m_Stopwatch, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(JpegFrameDecoder)

void JpegFrameDecoder::Init(Ref<Texture2D>& frameTexture, ContainerReader* reader, MovieLoadOptions*)
{
    // Only the reader is checked. Size and depth of the track are not looked at, because each
    // image carries its own.
    if (reader == nullptr)
        managed::RaiseArgumentNullException("reader");
    m_FrameTexture = managed::New<Texture2D>();
    // The size is only a start: loading an image resizes the texture to that image.
    m_FrameTexture->ConstructWithFormat(4, 4, VeltoEngine::TextureFormat::RGB24, false);
    frameTexture = m_FrameTexture;
    m_Reader = reader;
    m_LastDecodeTime = 0;
    m_LastFrameSize = 0;
    m_TotalDecodeTime = 0;
    m_TotalSize = 0;
    m_Stopwatch = managed::New<managed::Stopwatch>();
}

void JpegFrameDecoder::Shutdown()
{
    DestroyIfAlive(m_FrameTexture);
}

int32_t JpegFrameDecoder::GetPosition()
{
    return m_Reader->GetVideoPosition();
}

void JpegFrameDecoder::SetPosition(int32_t frame)
{
    m_Reader->SetVideoPosition(frame);
}

// Loads one image frame into the texture. Both JPEG and PNG data pass the check in IsWholeImage,
// so the format is decided by the bytes and not by the codec. A frame that fails is logged rather
// than raised, which lets playback go on.
void JpegFrameDecoder::DecodeNext()
{
    if (!IsAlive(m_FrameTexture.Get()))
        return;
    m_Stopwatch->Reset();
    m_Stopwatch->Start();
    Ref<Array<uint8_t>> bytes;
    const int32_t count = m_Reader->ReadVideoFrame(bytes);
    // The image loading reads the whole array; an image shorter than the
    // reader's buffer decodes from its start (what follows its end is not read).
    if (IsWholeImage(bytes.Get(), count) && VeltoEngine::ImageConversion::LoadImageDefault(m_FrameTexture.Get(), bytes.Get()))
        m_FrameTexture->ApplyUpdatingMipmaps(false);
    else
    {
        // Reached when the check or the loading fails, including a read that returned no array,
        // which is reported as 0 bytes. snprintf cuts the text to the buffer if it is longer.
        char text[160];
        std::snprintf(text, sizeof(text), Messages::kFrameNotDecoded, m_Reader->GetVideoPosition() - 1, bytes ? bytes->GetLength() : 0);
        VeltoEngine::Debug::LogError(managed::String::Create(text).Get());
    }
    m_Stopwatch->Stop();
    m_LastDecodeTime = Seconds(m_Stopwatch.Get());
    // In bytes as the reader reported them, and counted for frames that could not be decoded too.
    m_LastFrameSize = count;
    m_TotalDecodeTime += m_LastDecodeTime;
    m_TotalSize += count;
}

// Registers just a name and the sealed flag; no decoding specific to PNG is written here, since
// the signature check in IsWholeImage already accepts it.
void PngFrameDecoder::Describe(managed::ClassBuilder<PngFrameDecoder>& d)
{
    d.Name(kNamespace, "PngFrameDecoder", kAppAssemblyFileName).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(PngFrameDecoder)

void RegisterVideoDecoderClasses(managed::Image& image)
{
    // Registers the abstract base and the three decoders that CreateFor can make.
    image.Register<VideoTrackDecoder>();
    image.Register<UncompressedFrameDecoder>();
    image.Register<JpegFrameDecoder>();
    image.Register<PngFrameDecoder>();
}
} // namespace MovieKit
