#pragma once

#include <cstdint>

#include "App/Media/Movies/Riff.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"

// The AVI layout shared by the kit's reader and writer: FourCCs, the header
// records with their read routines, the chunk index, and the frame-rate
// arithmetic of the headers.
namespace MovieKit
{
constexpr uint32_t MakeFourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

inline constexpr uint32_t kFourCC_RIFF = MakeFourCC("RIFF");
inline constexpr uint32_t kFourCC_RIFX = MakeFourCC("RIFX");
inline constexpr uint32_t kFourCC_AVI = MakeFourCC("AVI ");
inline constexpr uint32_t kFourCC_AVIX = MakeFourCC("AVIX");
inline constexpr uint32_t kFourCC_LIST = MakeFourCC("LIST");
inline constexpr uint32_t kFourCC_hdrl = MakeFourCC("hdrl");
inline constexpr uint32_t kFourCC_strl = MakeFourCC("strl");
inline constexpr uint32_t kFourCC_odml = MakeFourCC("odml");
inline constexpr uint32_t kFourCC_movi = MakeFourCC("movi");
inline constexpr uint32_t kFourCC_avih = MakeFourCC("avih");
inline constexpr uint32_t kFourCC_strh = MakeFourCC("strh");
inline constexpr uint32_t kFourCC_strf = MakeFourCC("strf");
inline constexpr uint32_t kFourCC_dmlh = MakeFourCC("dmlh");
inline constexpr uint32_t kFourCC_indx = MakeFourCC("indx");
inline constexpr uint32_t kFourCC_idx1 = MakeFourCC("idx1");
inline constexpr uint32_t kFourCC_vids = MakeFourCC("vids");
inline constexpr uint32_t kFourCC_auds = MakeFourCC("auds");
inline constexpr uint32_t kFourCC_00dc = MakeFourCC("00dc");
inline constexpr uint32_t kFourCC_00db = MakeFourCC("00db");
inline constexpr uint32_t kFourCC_01wb = MakeFourCC("01wb");
// Video codecs the kit's decoders know.
inline constexpr uint32_t kFourCC_DIB = MakeFourCC("DIB ");
inline constexpr uint32_t kFourCC_MPNG = MakeFourCC("MPNG");
inline constexpr uint32_t kFourCC_MJPG = MakeFourCC("MJPG");
inline constexpr uint32_t kFourCC_CJPG = MakeFourCC("CJPG");
inline constexpr uint32_t kFourCC_ffds = MakeFourCC("ffds");
// Low 16 bits of a standard index chunk's FourCC ('ix##').
inline constexpr uint32_t kStandardIndexPrefix = 'i' | 'x' << 8;

inline constexpr int32_t kMainHeaderBytes = 56;
inline constexpr int32_t kStreamHeaderBytes = 56;
inline constexpr int32_t kBitmapInfoHeaderBytes = 40;
inline constexpr int32_t kWaveFormatExBytes = 18;
inline constexpr int32_t kSuperIndexHeaderBytes = 24;
inline constexpr int32_t kSuperIndexEntryBytes = 16;
inline constexpr int32_t kStandardIndexHeaderBytes = 24;
inline constexpr int32_t kMainHeaderFlags = 0x30;

// The scale and rate the headers store for a frame rate: the smallest
// rate/scale (searching upwards from floor(rate)/1) within 0.00001 of it.
struct FrameRateRatio
{
    uint32_t scale;
    uint32_t rate;
};
FrameRateRatio FrameRateToRatio(float frameRate);
// 1,000,000 / frame rate, rounded to the nearest integer, halves to even.
uint32_t MicrosecondsPerFrame(float frameRate);

// 'avih'.
class AviMainHeader final : public managed::Object
{
    MANAGED_CLASS(AviMainHeader, managed::Object)

public:
    // The record from the chunk's data; fields past a short chunk read 0.
    static Ref<AviMainHeader> Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize);

    uint32_t microSecondsPerFrame = 0, maxBytesPerSecond = 0, paddingGranularity = 0, flags = 0, totalFrames = 0, initialFrames = 0,
             streams = 0, suggestedBufferSize = 0, width = 0, height = 0, reserved0 = 0, reserved1 = 0, reserved2 = 0, reserved3 = 0;
};

// 'strh'.
class AviStreamHeader final : public managed::Object
{
    MANAGED_CLASS(AviStreamHeader, managed::Object)

public:
    static Ref<AviStreamHeader> Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize);

    uint32_t type = 0, handler = 0, flags = 0;
    uint16_t priority = 0, language = 0;
    uint32_t initialFrames = 0, scale = 0, rate = 0, start = 0, length = 0, suggestedBufferSize = 0, quality = 0, sampleSize = 0;
    int16_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
};

// 'strf' of a video stream.
class BitmapInfoHeader final : public managed::Object
{
    MANAGED_CLASS(BitmapInfoHeader, managed::Object)

public:
    static Ref<BitmapInfoHeader> Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize);

    uint32_t size = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = 0, sizeImage = 0;
    int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    uint32_t clrUsed = 0, clrImportant = 0;
};

// 'strf' of an audio stream.
class WaveFormatEx final : public managed::Object
{
    MANAGED_CLASS(WaveFormatEx, managed::Object)

public:
    static Ref<WaveFormatEx> Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize);

    uint16_t formatTag = 0, channels = 0;
    uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    uint16_t blockAlign = 0, bitsPerSample = 0, extraSize = 0;
};

// 'dmlh'.
class OdmlExtendedHeader final : public managed::Object
{
    MANAGED_CLASS(OdmlExtendedHeader, managed::Object)

public:
    static Ref<OdmlExtendedHeader> Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize);

    uint32_t totalFrames = 0;
};

// One media chunk as an index names it.
struct ChunkIndexEntry
{
    MANAGED_STRUCT(ChunkIndexEntry)
    int64_t dataOffset;
    uint32_t size;
    bool keyFrame;
    bool operator==(const ChunkIndexEntry& other) const = default;
    // File order, for lists that sort entries.
    bool operator<(const ChunkIndexEntry& other) const { return dataOffset < other.dataOffset; }
};

// A stream's media chunks in order.
class ChunkIndex final : public managed::Object
{
    MANAGED_CLASS(ChunkIndex, managed::Object)

public:
    ChunkIndex() = default;
    explicit ChunkIndex(uint32_t chunkId);

    uint32_t chunkId = 0;
    Ref<managed::Collections::Generic::List<ChunkIndexEntry>> entries;
    // Entries already written out by the writer (0 in the reader).
    int32_t flushedCount = 0;
};

// Registers the layout's classes with the app's image.
void RegisterAviLayoutClasses(managed::Image& image);
} // namespace MovieKit
