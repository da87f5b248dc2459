/*
 * Turns the fixed-size header records of an AVI file into managed objects and computes the two
 * frame-rate values those headers hold. Each Read builds a RecordBytes over its chunk, which
 * copies the bytes once and then hands out little-endian fields as a cursor advances, so the order
 * of the reads in a method is the file layout itself. Fields that a short chunk lacks come out as
 * zero. The Describe methods list the fields for the managed runtime, and RegisterAviLayoutClasses
 * hands the described types to an image.
 */
#include "App/Media/Movies/AviLayout.h"

#include <cmath>
#include <cstring>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace MovieKit
{
using managed::kFieldPublic;

// Walks up from floor(rate)/1, raising the scale while the quotient is too high and the rate while
// it is too low. For 12.5 it tries 12/1, 13/1, 13/2 and so on up to 25/2, and returns scale 2 and
// rate 25. The input must be finite and not negative, because its floor is cast to an unsigned
// integer.
FrameRateRatio FrameRateToRatio(float frameRate)
{
    FrameRateRatio ratio{1, static_cast<uint32_t>(std::floor(frameRate))};
    // Bounds the search: if no pair comes close enough before the rate reaches 100000, the pair
    // reached by then is returned. A frame rate of 100000 or more skips the loop and keeps scale
    // 1.
    while (ratio.rate < 100000)
    {
        float d = static_cast<float>(ratio.rate) / static_cast<float>(ratio.scale) - frameRate;
        // A whole rate such as 30 matches on the first pass and gives 30/1.
        if (std::fabs(d) < 0.00001f)
            break;
        if (d > 0)
            ++ratio.scale;
        else
            ++ratio.rate;
    }
    return ratio;
}

// The division is done in double precision. 128 frames per second gives 7812.5, which becomes 7812
// in the default rounding mode. The rate must be positive.
uint32_t MicrosecondsPerFrame(float frameRate)
{
    return static_cast<uint32_t>(std::nearbyint(1000000.0 / frameRate));
}

namespace
{
// A record's bytes: as much of the chunk as the record covers, zeros after.
class RecordBytes
{
public:
    RecordBytes(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize, int32_t recordSize)
    {
        // The array has no initializer, so this is what makes the fields past a short chunk read
        // 0.
        std::memset(m_Bytes, 0, sizeof(m_Bytes));
        // The smaller of the two sizes, with a negative chunk size taken as 0. A 16-byte 'strh'
        // chunk fills the fields from type to language and leaves the rest 0; bytes beyond the
        // record are not read.
        int32_t n = chunkSize < recordSize ? (chunkSize < 0 ? 0 : chunkSize) : recordSize;
        Ref<Array<uint8_t>> bytes = reader->ReadBytes(offset, n);
        // Copies the length of the returned array, not n.
        std::memcpy(m_Bytes, bytes->Data(), static_cast<size_t>(bytes->GetLength()));
    }
    // Assembles the value byte by byte, so the result does not depend on the host's byte order: 10
    // 27 00 00 (hex) gives 10000. The casts come before the shifts so that a top byte of 0x80 or
    // more is shifted as unsigned.
    uint32_t U32()
    {
        uint32_t v = uint32_t(m_Bytes[m_At]) | uint32_t(m_Bytes[m_At + 1]) << 8 | uint32_t(m_Bytes[m_At + 2]) << 16 | uint32_t(m_Bytes[m_At + 3]) << 24;
        m_At += 4;
        return v;
    }
    // Keeps the bit pattern, so FF FF FF FF reads as -1.
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint16_t U16()
    {
        uint16_t v = static_cast<uint16_t>(m_Bytes[m_At] | m_Bytes[m_At + 1] << 8);
        m_At += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }

private:
    // Must hold the largest record read here, 56 bytes. The field reads do not check the cursor
    // against this size, so a longer record needs a larger array.
    uint8_t m_Bytes[64];
    // Moved on by every field read, so skipping or swapping a read shifts all the fields after it.
    int32_t m_At = 0;
};
} // namespace

// Pairs each field name with its C++ member for the runtime. Read does not use this list; it has
// its own order.
void AviMainHeader::Describe(managed::ClassBuilder<AviMainHeader>& d)
{
    d.Name(kNamespace, "AviMainHeader", kAppAssemblyFileName);
    d.Field("microSecondsPerFrame", &AviMainHeader::microSecondsPerFrame, kFieldPublic);
    d.Field("maxBytesPerSecond", &AviMainHeader::maxBytesPerSecond, kFieldPublic);
    d.Field("paddingGranularity", &AviMainHeader::paddingGranularity, kFieldPublic);
    d.Field("flags", &AviMainHeader::flags, kFieldPublic);
    d.Field("totalFrames", &AviMainHeader::totalFrames, kFieldPublic);
    d.Field("initialFrames", &AviMainHeader::initialFrames, kFieldPublic);
    d.Field("streams", &AviMainHeader::streams, kFieldPublic);
    d.Field("suggestedBufferSize", &AviMainHeader::suggestedBufferSize, kFieldPublic);
    d.Field("width", &AviMainHeader::width, kFieldPublic);
    d.Field("height", &AviMainHeader::height, kFieldPublic);
    d.Field("reserved0", &AviMainHeader::reserved0, kFieldPublic);
    d.Field("reserved1", &AviMainHeader::reserved1, kFieldPublic);
    d.Field("reserved2", &AviMainHeader::reserved2, kFieldPublic);
    d.Field("reserved3", &AviMainHeader::reserved3, kFieldPublic);
}
MANAGED_CLASS_DEFINE(AviMainHeader)

Ref<AviMainHeader> AviMainHeader::Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize)
{
    RecordBytes r(reader, offset, chunkSize, kMainHeaderBytes);
    Ref<AviMainHeader> h = managed::New<AviMainHeader>();
    // The pointers stand in file order: 14 fields of 4 bytes make up the 56 of kMainHeaderBytes.
    for (uint32_t* field : {&h->microSecondsPerFrame, &h->maxBytesPerSecond, &h->paddingGranularity, &h->flags, &h->totalFrames,
                            &h->initialFrames, &h->streams, &h->suggestedBufferSize, &h->width, &h->height, &h->reserved0, &h->reserved1,
                            &h->reserved2, &h->reserved3})
        *field = r.U32();
    return h;
}

void AviStreamHeader::Describe(managed::ClassBuilder<AviStreamHeader>& d)
{
    d.Name(kNamespace, "AviStreamHeader", kAppAssemblyFileName);
    d.Field("type", &AviStreamHeader::type, kFieldPublic);
    d.Field("handler", &AviStreamHeader::handler, kFieldPublic);
    d.Field("flags", &AviStreamHeader::flags, kFieldPublic);
    d.Field("priority", &AviStreamHeader::priority, kFieldPublic);
    d.Field("language", &AviStreamHeader::language, kFieldPublic);
    d.Field("initialFrames", &AviStreamHeader::initialFrames, kFieldPublic);
    d.Field("scale", &AviStreamHeader::scale, kFieldPublic);
    d.Field("rate", &AviStreamHeader::rate, kFieldPublic);
    d.Field("start", &AviStreamHeader::start, kFieldPublic);
    d.Field("length", &AviStreamHeader::length, kFieldPublic);
    d.Field("suggestedBufferSize", &AviStreamHeader::suggestedBufferSize, kFieldPublic);
    d.Field("quality", &AviStreamHeader::quality, kFieldPublic);
    d.Field("sampleSize", &AviStreamHeader::sampleSize, kFieldPublic);
    d.Field("frameLeft", &AviStreamHeader::frameLeft, kFieldPublic);
    d.Field("frameTop", &AviStreamHeader::frameTop, kFieldPublic);
    d.Field("frameRight", &AviStreamHeader::frameRight, kFieldPublic);
    d.Field("frameBottom", &AviStreamHeader::frameBottom, kFieldPublic);
}
MANAGED_CLASS_DEFINE(AviStreamHeader)

Ref<AviStreamHeader> AviStreamHeader::Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize)
{
    RecordBytes r(reader, offset, chunkSize, kStreamHeaderBytes);
    Ref<AviStreamHeader> h = managed::New<AviStreamHeader>();
    h->type = r.U32();
    h->handler = r.U32();
    h->flags = r.U32();
    // These two are 16 bits wide, unlike their neighbours, which is why the fields before and
    // after them are read in separate groups. The widths add up to 12 + 4 + 32 + 8 = 56 bytes.
    h->priority = r.U16();
    h->language = r.U16();
    for (uint32_t* field : {&h->initialFrames, &h->scale, &h->rate, &h->start, &h->length, &h->suggestedBufferSize, &h->quality, &h->sampleSize})
        *field = r.U32();
    h->frameLeft = r.I16();
    h->frameTop = r.I16();
    h->frameRight = r.I16();
    h->frameBottom = r.I16();
    return h;
}

void BitmapInfoHeader::Describe(managed::ClassBuilder<BitmapInfoHeader>& d)
{
    d.Name(kNamespace, "BitmapInfoHeader", kAppAssemblyFileName);
    d.Field("size", &BitmapInfoHeader::size, kFieldPublic);
    d.Field("width", &BitmapInfoHeader::width, kFieldPublic);
    d.Field("height", &BitmapInfoHeader::height, kFieldPublic);
    d.Field("planes", &BitmapInfoHeader::planes, kFieldPublic);
    d.Field("bitCount", &BitmapInfoHeader::bitCount, kFieldPublic);
    d.Field("compression", &BitmapInfoHeader::compression, kFieldPublic);
    d.Field("sizeImage", &BitmapInfoHeader::sizeImage, kFieldPublic);
    d.Field("xPelsPerMeter", &BitmapInfoHeader::xPelsPerMeter, kFieldPublic);
    d.Field("yPelsPerMeter", &BitmapInfoHeader::yPelsPerMeter, kFieldPublic);
    d.Field("clrUsed", &BitmapInfoHeader::clrUsed, kFieldPublic);
    d.Field("clrImportant", &BitmapInfoHeader::clrImportant, kFieldPublic);
}
MANAGED_CLASS_DEFINE(BitmapInfoHeader)

Ref<BitmapInfoHeader> BitmapInfoHeader::Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize)
{
    RecordBytes r(reader, offset, chunkSize, kBitmapInfoHeaderBytes);
    Ref<BitmapInfoHeader> h = managed::New<BitmapInfoHeader>();
    // Stored as found; the number of bytes read depends on the chunk size alone, and data after
    // the 40-byte record stays unread.
    h->size = r.U32();
    // Width and height are signed, so a negative height, which marks a top-down bitmap, survives
    // the read.
    h->width = r.I32();
    h->height = r.I32();
    h->planes = r.U16();
    h->bitCount = r.U16();
    h->compression = r.U32();
    h->sizeImage = r.U32();
    h->xPelsPerMeter = r.I32();
    h->yPelsPerMeter = r.I32();
    h->clrUsed = r.U32();
    h->clrImportant = r.U32();
    return h;
}

void WaveFormatEx::Describe(managed::ClassBuilder<WaveFormatEx>& d)
{
    d.Name(kNamespace, "WaveFormatEx", kAppAssemblyFileName);
    d.Field("formatTag", &WaveFormatEx::formatTag, kFieldPublic);
    d.Field("channels", &WaveFormatEx::channels, kFieldPublic);
    d.Field("samplesPerSec", &WaveFormatEx::samplesPerSec, kFieldPublic);
    d.Field("avgBytesPerSec", &WaveFormatEx::avgBytesPerSec, kFieldPublic);
    d.Field("blockAlign", &WaveFormatEx::blockAlign, kFieldPublic);
    d.Field("bitsPerSample", &WaveFormatEx::bitsPerSample, kFieldPublic);
    d.Field("extraSize", &WaveFormatEx::extraSize, kFieldPublic);
}
MANAGED_CLASS_DEFINE(WaveFormatEx)

Ref<WaveFormatEx> WaveFormatEx::Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize)
{
    RecordBytes r(reader, offset, chunkSize, kWaveFormatExBytes);
    Ref<WaveFormatEx> h = managed::New<WaveFormatEx>();
    h->formatTag = r.U16();
    h->channels = r.U16();
    h->samplesPerSec = r.U32();
    h->avgBytesPerSec = r.U32();
    h->blockAlign = r.U16();
    h->bitsPerSample = r.U16();
    // The last 2 of the record's 18 bytes, so a 16-byte chunk leaves this 0. Format data that
    // follows the record is not read.
    h->extraSize = r.U16();
    return h;
}

void OdmlExtendedHeader::Describe(managed::ClassBuilder<OdmlExtendedHeader>& d)
{
    d.Name(kNamespace, "OdmlExtendedHeader", kAppAssemblyFileName);
    d.Field("totalFrames", &OdmlExtendedHeader::totalFrames, kFieldPublic);
}
MANAGED_CLASS_DEFINE(OdmlExtendedHeader)

Ref<OdmlExtendedHeader> OdmlExtendedHeader::Read(LockedBinaryReader* reader, int64_t offset, int32_t chunkSize)
{
    // Only the first 4 bytes are needed, however long the chunk is.
    RecordBytes r(reader, offset, chunkSize, 4);
    Ref<OdmlExtendedHeader> h = managed::New<OdmlExtendedHeader>();
    h->totalFrames = r.U32();
    return h;
}

void ChunkIndexEntry::Describe(managed::ClassBuilder<ChunkIndexEntry>& d)
{
    d.Name(kNamespace, "ChunkIndexEntry", kAppAssemblyFileName);
    d.Field("dataOffset", &ChunkIndexEntry::dataOffset, kFieldPublic);
    d.Field("size", &ChunkIndexEntry::size, kFieldPublic);
    d.Field("keyFrame", &ChunkIndexEntry::keyFrame, kFieldPublic);
}
MANAGED_CLASS_DEFINE(ChunkIndexEntry)

void ChunkIndex::Describe(managed::ClassBuilder<ChunkIndex>& d)
{
    d.Name(kNamespace, "ChunkIndex", kAppAssemblyFileName);
    d.Field("chunkId", &ChunkIndex::chunkId, kFieldPublic);
    // Only the constructor that takes an id creates this list; a default-constructed index has
    // none until one is assigned.
    d.Field("entries", &ChunkIndex::entries, kFieldPublic);
    d.Field("flushedCount", &ChunkIndex::flushedCount, kFieldPublic);
}
MANAGED_CLASS_DEFINE(ChunkIndex)

ChunkIndex::ChunkIndex(uint32_t id) : chunkId(id), entries(managed::New<managed::Collections::Generic::List<ChunkIndexEntry>>())
{
}

// Covers every type described above; a new record type needs its own line here.
void RegisterAviLayoutClasses(managed::Image& image)
{
    image.Register<AviMainHeader>();
    image.Register<AviStreamHeader>();
    image.Register<BitmapInfoHeader>();
    image.Register<WaveFormatEx>();
    image.Register<OdmlExtendedHeader>();
    image.Register<ChunkIndexEntry>();
    image.Register<ChunkIndex>();
}
} // namespace MovieKit
