/*
 * Turns sound file images held in memory into interleaved float samples, either all at once or
 * block by block through a stream decoder. Content signatures pick the format, and a caller's
 * suggested type is tried first when it disagrees with them. libsndfile, libvorbisfile, libmpg123
 * and libopenmpt do the decoding, reading the image through small callbacks that share one read
 * position. The code walks RIFF, Ogg, MPEG and XM structures itself so that cut data is reported
 * as kErrFileEOF. Banks are unpacked into sub-sounds, each decoded as its own file. A sound's
 * format fields are filled in only after its decoding has succeeded.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include "Host/AudioKit/KitInternal.h"

namespace audiokit
{
// Returns 0 for a format that is not raw PCM; ConvertRawSamples relies on that to refuse it before
// dividing by the frame size.
int BytesPerSample(SampleFormat format)
{
    switch (format)
    {
    case kFormatPCM8:
        return 1;
    case kFormatPCM16:
        return 2;
    case kFormatPCM24:
        return 3;
    case kFormatPCM32:
    case kFormatPCMFloat:
        return 4;
    default:
        return 0;
    }
}

// Converts headerless PCM into the float samples the rest of the kit uses and sets frames,
// channels, format and bits. It leaves type and defaultFrequency alone, so the caller has to
// supply those.
Result ConvertRawSamples(SoundImpl& sound, const uint8_t* data, size_t size, SampleFormat format, int channels)
{
    const int bytes = BytesPerSample(format);
    if (bytes == 0 || channels < 1)
        return kErrFormat;
    const size_t frameBytes = static_cast<size_t>(bytes) * static_cast<size_t>(channels);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo make 10 / 4 = 2
    // frames, and the last 2 bytes are ignored.
    const size_t frames = size / frameBytes;
    // sound.frames is 32 bits wide, so a larger count is refused here and not truncated by the
    // cast at the end.
    if (frames > 0xFFFFFFFFu)
        return kErrFormat;
    if (!sound.samples.Resize(frames * static_cast<size_t>(channels)))
        return kErrMemory;
    float* out = sound.samples.Data();
    const size_t count = frames * static_cast<size_t>(channels);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = data + i * static_cast<size_t>(bytes);
        switch (format)
        {
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255
        // becomes about 0.992.
        case kFormatPCM8:
            out[i] = (static_cast<int>(p[0]) - 128) / 128.0f;
            break;
        case kFormatPCM16:
        {
            int16_t v;
            // Copying the bytes avoids a misaligned read, as data may start at any address. The
            // value is taken in the machine's own byte order.
            std::memcpy(&v, p, 2);
            out[i] = v / 32768.0f;
            break;
        }
        case kFormatPCM24:
        {
            // The three little-endian bytes go into the top of a 32-bit word, and the shift back
            // down by 8 spreads the sign bit. Bytes 00 00 80 give 0x80000000, then -8388608, and
            // so -1.0.
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                                   static_cast<uint32_t>(p[2]) << 24) >>
                              8;
            out[i] = v / 8388608.0f;
            break;
        }
        case kFormatPCM32:
        {
            int32_t v;
            std::memcpy(&v, p, 4);
            // The division is done in double because a float cannot hold every 32-bit integer;
            // rounding happens once, in the final cast.
            out[i] = static_cast<float>(v / 2147483648.0);
            break;
        }
        // Only kFormatPCMFloat gets here, since formats without a sample size were refused above.
        // Values are copied as they are, without clamping to -1..1.
        default:
        {
            float v;
            std::memcpy(&v, p, 4);
            out[i] = v;
            break;
        }
        }
    }
    sound.frames = static_cast<uint32_t>(frames);
    sound.channels = channels;
    sound.format = format;
    sound.bits = bytes * 8;
    return kOk;
}

namespace
{
// The decoded frames of one file, channels interleaved.
struct Decoded
{
    // Length is frames times channels. The Vorbis, MPEG and module decoders append to this vector,
    // so each attempt has to start from an empty Decoded.
    std::vector<float> samples;
    int channels = 0;
    int rate = 0;
    // The sample width reported for the source, not that of the float data. The Vorbis and module
    // decoders leave the default of 16.
    int bits = 16;
    SoundType type = kSoundUnknown;
};

// A whole file image read by the decoders' callbacks.
struct MemoryFile
{
    // Borrowed, not owned: the image must outlive every library handle that reads through this
    // struct.
    const uint8_t* data;
    size_t size;
    // Stays within 0..size, because the seek callback refuses anything outside and the read
    // callbacks advance by no more than what is left. The subtraction size - position in the
    // readers depends on this.
    size_t position = 0;
};

constexpr const char* kBankMagic = "VKB1";
// Caps the entry table at 65536 * 8 = 524288 bytes, which also keeps the 32-bit index arithmetic
// in DecodeBank from wrapping.
constexpr uint32_t kMaxBankSubSounds = 65536;

// At most this many decoded frames per sound (a module that loops for ever,
// a file that claims hours): an hour at 48 kHz.
constexpr size_t kMaxDecodedFrames = 48000u * 3600u;

// The length test comes first, so a signature may be probed at any offset of a short file; the
// answer is then simply false.
bool StartsWith(const uint8_t* data, size_t size, size_t offset, const char* text)
{
    const size_t length = std::strlen(text);
    return size >= offset + length && std::memcmp(data + offset, text, length) == 0;
}

// --- WAV, AIFF and FLAC through libsndfile ---------------------------------

sf_count_t MemoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->size);
}

// Serves libsndfile directly and the Ogg and MPEG seek callbacks through their wrappers. A target
// equal to size is allowed, as libraries seek to the end to measure a file. A refused seek returns
// -1 and leaves the position where it was.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR   ? static_cast<sf_count_t>(file.position)
                      : whence == SEEK_END ? static_cast<sf_count_t>(file.size)
                                           : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > static_cast<sf_count_t>(file.size))
        return -1;
    file.position = static_cast<size_t>(target);
    return target;
}

// A short count is how the end of the data is reported: with 10 bytes left, a request for 64
// copies 10 and returns 10, and the next call returns 0. A negative count reads nothing.
sf_count_t MemoryRead(void* buffer, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const size_t available = file.size - file.position;
    const size_t taken = count < 0 ? 0 : std::min(available, static_cast<size_t>(count));
    std::memcpy(buffer, file.data + file.position, taken);
    file.position += taken;
    return static_cast<sf_count_t>(taken);
}

// Files are opened for reading only; this fills the write slot of SF_VIRTUAL_IO and accepts no
// bytes.
sf_count_t MemoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->position);
}

// A RIFF file's chunks run whole to its end (the data chunk included).
bool RiffChunksWhole(const uint8_t* data, size_t size)
{
    if (!StartsWith(data, size, 0, "RIFF") || size < 12)
        return true; // RF64 and the other containers: libsndfile checks them
    // The first chunk follows the 12 bytes of "RIFF", the overall length and the form type. The
    // overall length is not consulted; the walk goes by the real size of the data.
    size_t position = 12;
    bool sawData = false;
    while (position + 8 <= size)
    {
        const uint32_t length = static_cast<uint32_t>(data[position + 4] | data[position + 5] << 8 | data[position + 6] << 16) |
                                static_cast<uint32_t>(data[position + 7]) << 24;
        if (StartsWith(data, size, position, "data"))
            sawData = true;
        // Chunks are padded to an even length: a 5-byte chunk at position 12 ends at 25 and the
        // next one starts at 26. The test below leaves the pad byte out, so a file that lacks only
        // its final pad byte still passes.
        const size_t next = position + 8 + length + (length & 1);
        if (position + 8 + length > size)
            return false;
        position = next;
    }
    // A file whose chunks all fit but hold no data chunk also fails, and the callers report it as
    // kErrFileEOF.
    return sawData;
}

Result DecodeWithSndfile(const uint8_t* data, size_t size, Decoded& out)
{
    // Checked before the library opens the file, so that a cut WAV is refused even if the library
    // would read what remains of it as a shorter sound.
    if (!RiffChunksWhole(data, size))
        return StartsWith(data, size, 0, "RIFF") && size >= 12 ? kErrFileEOF : kErrFormat;
    MemoryFile file{data, size};
    SF_VIRTUAL_IO io{&MemoryLength, &MemorySeek, &MemoryRead, &MemoryWrite, &MemoryTell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (sound == nullptr)
        return kErrFormat;
    Result result = kOk;
    // The frame limit is applied before the resize below, because info.frames comes from the
    // header and decides how much memory is allocated.
    if (info.channels < 1 || info.channels > 8 || info.samplerate <= 0 || info.frames < 0 ||
        static_cast<uint64_t>(info.frames) > kMaxDecodedFrames)
        result = kErrFormat;
    if (result == kOk)
    {
        out.channels = info.channels;
        out.rate = info.samplerate;
        out.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        // The library scales integer samples to -1..1 floats and interleaves the channels, so one
        // call fills the whole vector whatever the source width.
        const sf_count_t read = sf_readf_float(sound, out.samples.data(), info.frames);
        // Fewer frames than the header gives: the data was cut short.
        if (read != info.frames)
            result = kErrFileEOF;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int minor = info.format & SF_FORMAT_SUBMASK;
        out.type = major == SF_FORMAT_AIFF ? kSoundAIFF : major == SF_FORMAT_FLAC ? kSoundFLAC : kSoundWAV;
        // Sets the nominal width that DecodeSoundData turns into a format. Subtypes not named
        // here, 16-bit PCM and compressed ones among them, count as 16.
        out.bits = minor == SF_FORMAT_PCM_S8 || minor == SF_FORMAT_PCM_U8  ? 8
                   : minor == SF_FORMAT_PCM_24                             ? 24
                   : minor == SF_FORMAT_PCM_32 || minor == SF_FORMAT_FLOAT ? 32
                                                                           : 16;
    }
    // The handle is closed on the failing paths too, which is why the checks above set result and
    // do not return.
    sf_close(sound);
    return result;
}

// --- Ogg Vorbis through libvorbisfile ---------------------------------------

size_t OggRead(void* buffer, size_t size, size_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    // Avoids a division by zero below.
    if (size == 0)
        return 0;
    // Follows fread: only whole items are copied and their number is returned, not the byte count.
    // With 10 bytes left and items of 4 bytes, 2 items are read and 2 bytes stay unread.
    const size_t items = std::min(count, (file.size - file.position) / size);
    std::memcpy(buffer, file.data + file.position, items * size);
    file.position += items * size;
    return items;
}

int OggSeek(void* user, ogg_int64_t offset, int whence)
{
    // libvorbisfile expects the fseek convention, 0 or -1, while MemorySeek returns the new
    // position.
    return MemorySeek(static_cast<sf_count_t>(offset), whence, user) < 0 ? -1 : 0;
}

long OggTell(void* user)
{
    return static_cast<long>(static_cast<MemoryFile*>(user)->position);
}

// Whether the last whole page of the stream carries the end-of-stream mark
// (a file cut inside or between pages does not).
bool OggEndsWhole(const uint8_t* data, size_t size)
{
    size_t position = 0;
    bool lastWasEnd = false;
    while (position + 27 <= size && std::memcmp(data + position, "OggS", 4) == 0)
    {
        // A page has a 27-byte header whose last byte counts the segments, then one length byte
        // per segment, then the body. Two segments of 255 and 10 bytes give a page of 27 + 2 + 265
        // = 294 bytes.
        const uint8_t segments = data[position + 26];
        if (position + 27 + segments > size)
            return false;
        size_t body = 0;
        for (uint8_t i = 0; i < segments; ++i)
            body += data[position + 27 + i];
        const size_t next = position + 27 + segments + body;
        if (next > size)
            return false;
        // Bit 0x04 of the header flags marks the last page of a stream. It is overwritten on each
        // page, so only the final page decides.
        lastWasEnd = (data[position + 5] & 0x04) != 0;
        position = next;
    }
    // Bytes after the last page that do not begin another page stop the walk early and make the
    // answer false.
    return position == size && lastWasEnd;
}

// Opens and decodes first and checks the page structure afterwards, so data the library rejects is
// kErrFormat, while a stream that decodes but lacks its final page is kErrFileEOF.
// VorbisStream::Open makes the two checks in the opposite order.
Result DecodeWithVorbisfile(const uint8_t* data, size_t size, Decoded& out)
{
    MemoryFile file{data, size};
    // There is no close callback because the memory is not the library's to release.
    ov_callbacks callbacks{&OggRead, &OggSeek, nullptr, &OggTell};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
        return kErrFormat;
    Result result = kOk;
    const vorbis_info* info = ov_info(&vorbis, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 8 || info->rate <= 0)
        result = kErrFormat;
    if (result == kOk)
    {
        out.channels = info->channels;
        out.rate = static_cast<int>(info->rate);
        out.type = kSoundOggVorbis;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            // Returns at most 4096 frames and often fewer, 0 at the end and a negative value for
            // damaged data. The samples come as one array per channel and belong to the library,
            // so they are interleaved into out before the next call.
            const long frames = ov_read_float(&vorbis, &pcm, 4096, &section);
            if (frames == 0)
                break;
            if (frames < 0)
            {
                result = kErrFormat;
                break;
            }
            if (out.samples.size() / static_cast<size_t>(out.channels) + static_cast<size_t>(frames) > kMaxDecodedFrames)
            {
                result = kErrFormat;
                break;
            }
            for (long f = 0; f < frames; ++f)
                for (int c = 0; c < out.channels; ++c)
                    out.samples.push_back(pcm[c][f]);
        }
        if (result == kOk && !OggEndsWhole(data, size))
            result = kErrFileEOF;
    }
    ov_clear(&vorbis);
    return result;
}

// --- MPEG audio through libmpg123 ----------------------------------------------

// The byte length of the MPEG audio frame whose header starts at data, 0 when
// it is not one.
size_t MpegFrameLength(const uint8_t* h)
{
    // Eleven set bits mark the start of a frame header. Only the first three bytes are read, and
    // the callers make sure that at least four are there.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h[1] >> 1) & 3;   // 3: I, 2: II, 1: III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    // Refuses the reserved version, layer and rate codes and bitrate index 15. Index 0 means a
    // free bitrate, for which the length cannot be worked out from the header alone.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kBitrates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                             {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                             {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                            {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    // The rate halves with each lower version: 44100 becomes 22050 for MPEG-2 and 11025 for
    // MPEG-2.5.
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layerIndex == 0)
        return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    const int factor = layerIndex == 2 && !mpeg1 ? 72 : 144;
    // The bytes FF FB 90 mean MPEG-1 Layer III, 128 kbit/s, 44100 Hz and no padding: 144 * 128000
    // / 44100 = 417 bytes after integer division. Lower versions of Layer III hold half the
    // samples per frame, hence the factor 72.
    return static_cast<size_t>(factor * bitrate / rate + padding);
}

// Where the MPEG frames start (after an ID3v2 tag) and whether they run whole
// to the end of the data (an ID3v1 tag may follow); false when no frame
// header is found there or the last frame is cut.
bool MpegFramesWhole(const uint8_t* data, size_t size, size_t& frameCount)
{
    size_t position = 0;
    // The tag length is stored with 7 bits in each byte and leaves out the 10-byte tag header.
    // Length bytes 0 0 2 1 mean 2 * 128 + 1 = 257, so the frames start at 267. A length past the
    // end leaves no frames to count, and the result is false.
    if (StartsWith(data, size, 0, "ID3") && size >= 10)
        position = 10 + ((static_cast<size_t>(data[6] & 0x7F) << 21) | (static_cast<size_t>(data[7] & 0x7F) << 14) |
                         (static_cast<size_t>(data[8] & 0x7F) << 7) | static_cast<size_t>(data[9] & 0x7F));
    size_t end = size;
    if (end >= 128 && StartsWith(data, size, end - 128, "TAG"))
        end -= 128;
    frameCount = 0;
    // Steps from header to header without decoding. Each frame must begin exactly where the
    // previous one ends, so foreign bytes between frames, or 1 to 3 left over at the end, also
    // give false.
    while (position + 4 <= end)
    {
        const size_t length = MpegFrameLength(data + position);
        if (length == 0)
            return false;
        if (position + length > end)
            return false;
        position += length;
        ++frameCount;
    }
    return frameCount > 0 && position == end;
}

// A weak test: an ID3 tag or one plausible frame header is enough. SniffType therefore tries it
// last.
bool LooksLikeMpeg(const uint8_t* data, size_t size)
{
    if (StartsWith(data, size, 0, "ID3"))
        return true;
    return size >= 4 && MpegFrameLength(data) != 0;
}

Result DecodeWithMpg123(const uint8_t* data, size_t size, Decoded& out)
{
    size_t frames = 0;
    if (!LooksLikeMpeg(data, size))
        return kErrFormat;
    // The outcome is kept until after decoding, so that data the library cannot decode is reported
    // as kErrFormat and only decodable but cut data as kErrFileEOF.
    const bool whole = MpegFramesWhole(data, size, frames);
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return kErrMemory;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // All output formats are cleared and then only 32-bit float is allowed, at every rate the
    // library supports. The block below is a float buffer, so any other encoding would be misread.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    Result result = mpg123_open_feed(handle) == MPG123_OK ? kOk : kErrFormat;
    std::vector<float> block(16384);
    const unsigned char* input = data;
    size_t inputSize = size;
    while (result == kOk)
    {
        size_t done = 0;
        const int code = mpg123_decode(handle, input, inputSize, block.data(), block.size() * sizeof(float), &done);
        // The whole file goes in with the first call; the later calls pass no input and only fetch
        // the output still pending.
        input = nullptr;
        inputSize = 0;
        // The rate and channel count are known only once the library announces them. Samples
        // delivered by the same call are still appended below.
        if (code == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            out.rate = static_cast<int>(rate);
            out.channels = channels;
        }
        out.samples.insert(out.samples.end(), block.data(), block.data() + done / sizeof(float));
        if (out.channels > 0 && out.samples.size() / static_cast<size_t>(out.channels) > kMaxDecodedFrames)
            result = kErrFormat;
        // With all the input already handed over, a request for more means the same as the end.
        if (code == MPG123_NEED_MORE || code == MPG123_DONE)
            break;
        if (code != MPG123_OK && code != MPG123_NEW_FORMAT)
            result = kErrFormat;
    }
    mpg123_delete(handle);
    if (result != kOk)
        return result;
    if (out.channels < 1 || out.rate <= 0)
        return kErrFormat;
    if (!whole)
        return kErrFileEOF;
    out.type = kSoundMPEG;
    out.bits = 16;
    return kOk;
}

// --- Tracker modules through libopenmpt -----------------------------------------

// The XM file's structure fits the data: the header, every pattern, every
// instrument with its sample headers and sample data.
bool XMStructureFits(const uint8_t* data, size_t size)
{
    // These readers do no bounds check, so each use below must come after a test that the bytes
    // are there.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (size < 80)
        return false;
    const uint32_t headerSize = u32(60);
    const uint32_t patterns = u16(70);
    const uint32_t instruments = u16(72);
    // The header length is counted from byte 60, where the field itself lies: a value of 276 puts
    // the first pattern at 336.
    size_t position = 60 + static_cast<size_t>(headerSize);
    for (uint32_t p = 0; p < patterns; ++p)
    {
        if (position + 9 > size)
            return false;
        const uint32_t length = u32(position);
        const uint32_t packed = u16(position + 7);
        // The pattern length covers its own 9-byte header; a smaller value would make the walk
        // step into the fields just read.
        if (length < 9)
            return false;
        position += length + static_cast<size_t>(packed);
        if (position > size)
            return false;
    }
    for (uint32_t i = 0; i < instruments; ++i)
    {
        if (position + 29 > size)
            return false;
        const uint32_t length = u32(position);
        const uint32_t samples = u16(position + 27);
        if (length < 29)
            return false;
        size_t sampleHeaderSize = 40;
        // The size of a sample header is stored only when the instrument has samples, which needs
        // 33 bytes and not 29.
        if (samples > 0)
        {
            if (position + 33 > size)
                return false;
            sampleHeaderSize = u32(position + 29);
            if (sampleHeaderSize < 18)
                return false;
        }
        position += length;
        size_t sampleBytes = 0;
        for (uint32_t s = 0; s < samples; ++s)
        {
            if (position + 4 > size)
                return false;
            // All sample headers of an instrument come before its sample data, so the lengths are
            // added up first and skipped together after the loop. Two samples of 100 and 50 bytes
            // move the position by two headers and then by 150.
            sampleBytes += u32(position);
            position += sampleHeaderSize;
        }
        position += sampleBytes;
        if (position > size)
            return false;
    }
    return true;
}

// Recognises modules by signature. The MOD tag is at byte 1080, behind the title and sample table,
// so a MOD file without one of the listed tags comes back as kSoundUnknown.
SoundType ModuleType(const uint8_t* data, size_t size)
{
    if (StartsWith(data, size, 0, "Extended Module: "))
        return kSoundXM;
    if (StartsWith(data, size, 0, "IMPM"))
        return kSoundIT;
    if (StartsWith(data, size, 44, "SCRM"))
        return kSoundS3M;
    if (size >= 1084)
    {
        static const char* const kTags[] = {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN", "CD81", "OKTA"};
        for (const char* tag : kTags)
            if (StartsWith(data, size, 1080, tag))
                return kSoundMOD;
    }
    return kSoundUnknown;
}

// Renders the song at 48 kHz stereo up to its stated duration. If the renderer stops earlier, the
// shorter result still counts as success.
Result DecodeWithOpenmpt(const uint8_t* data, size_t size, SoundType type, Decoded& out)
{
    if (type == kSoundXM && !XMStructureFits(data, size))
        return kErrFileEOF;
    int error = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, nullptr, nullptr, nullptr, nullptr, &error, nullptr, nullptr);
    if (module == nullptr)
        return kErrFormat;
    constexpr int kModuleRate = 48000;
    out.channels = 2;
    out.rate = kModuleRate;
    out.type = type;
    // The song's length; the renderer may run on past it (a ringing note).
    const double seconds = openmpt_module_get_duration_seconds(module);
    // Written as a negation so that a NaN duration is refused too; the conversion to a frame count
    // needs a finite, bounded value.
    if (!(seconds >= 0.0) || seconds * kModuleRate > static_cast<double>(kMaxDecodedFrames))
    {
        openmpt_module_destroy(module);
        return kErrFormat;
    }
    const size_t songFrames = static_cast<size_t>(std::llround(seconds * kModuleRate));
    std::vector<float> block(2 * 4096);
    Result result = kOk;
    while (out.samples.size() / 2 < songFrames)
    {
        // The last block is trimmed to end exactly at the song's length: 2.5 seconds is 120000
        // frames, which is 29 blocks of 4096 and one of 1216.
        const size_t wanted = std::min<size_t>(4096, songFrames - out.samples.size() / 2);
        const size_t frames = openmpt_module_read_interleaved_float_stereo(module, kModuleRate, wanted, block.data());
        if (frames == 0)
            break;
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * 2));
        if (out.samples.size() / 2 > kMaxDecodedFrames)
        {
            result = kErrFormat;
            break;
        }
    }
    openmpt_module_destroy(module);
    return result;
}

SoundType SniffType(const uint8_t* data, size_t size);

// Runs the one decoder for the type. Apart from Ogg and MPEG, a type the content does not bear out
// is refused before a library sees it, so a FLAC image suggested as WAV fails here and
// DecodeSoundData goes on to the sniffed type.
Result DecodeAs(SoundType type, const uint8_t* data, size_t size, Decoded& out)
{
    switch (type)
    {
    case kSoundWAV:
    case kSoundAIFF:
    case kSoundFLAC:
        // libsndfile reads other containers too; each decoder takes only its own.
        return SniffType(data, size) == type ? DecodeWithSndfile(data, size, out) : kErrFormat;
    case kSoundOggVorbis:
        return DecodeWithVorbisfile(data, size, out);
    case kSoundMPEG:
        return DecodeWithMpg123(data, size, out);
    case kSoundXM:
    case kSoundIT:
    case kSoundS3M:
    case kSoundMOD:
        return ModuleType(data, size) == type ? DecodeWithOpenmpt(data, size, type, out) : kErrFormat;
    default:
        return kErrFormat;
    }
}

// The type the content shows, kSoundUnknown when none.
SoundType SniffType(const uint8_t* data, size_t size)
{
    if ((StartsWith(data, size, 0, "RIFF") || StartsWith(data, size, 0, "RF64")) && StartsWith(data, size, 8, "WAVE"))
        return kSoundWAV;
    if (StartsWith(data, size, 0, "FORM") && (StartsWith(data, size, 8, "AIFF") || StartsWith(data, size, 8, "AIFC")))
        return kSoundAIFF;
    if (StartsWith(data, size, 0, "fLaC"))
        return kSoundFLAC;
    if (StartsWith(data, size, 0, "OggS"))
        return kSoundOggVorbis;
    // Modules are tested before MPEG because their signatures are longer and more specific than
    // the few bits of a frame header.
    const SoundType module = ModuleType(data, size);
    if (module != kSoundUnknown)
        return module;
    if (LooksLikeMpeg(data, size))
        return kSoundMPEG;
    return kSoundUnknown;
}
} // namespace

namespace
{
uint32_t ReadU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// A bank (README.md gives the layout): each entry becomes a sub-sound of the
// container, decoded as a WAV or Ogg Vorbis image of its own.
Result DecodeBank(SoundImpl& sound, const uint8_t* data, size_t size)
{
    if (size < 8)
        return kErrFileEOF;
    const uint32_t count = ReadU32(data + 4);
    if (count > kMaxBankSubSounds)
        return kErrFormat;
    // The whole entry table must fit before any entry is read. Each entry is an offset and a
    // length of 4 bytes each, starting at byte 8, so 2 entries need 24 bytes.
    if (8 + static_cast<size_t>(count) * 8 > size)
        return kErrFileEOF;
    std::vector<SoundImpl*> subSounds;
    Result result = kOk;
    for (uint32_t i = 0; i < count && result == kOk; ++i)
    {
        const uint32_t offset = ReadU32(data + 8 + i * 8);
        const uint32_t length = ReadU32(data + 12 + i * 8);
        // Offsets count from the start of the bank and may not point into the table. The sum is
        // formed in size_t, so that where this is 64 bits wide, two large 32-bit values cannot
        // wrap past the test.
        if (static_cast<size_t>(offset) + length > size || offset < 8 + static_cast<size_t>(count) * 8)
        {
            result = offset < size ? kErrFileEOF : kErrFormat;
            break;
        }
        const SoundType type = SniffType(data + offset, length);
        // An empty entry sniffs as kSoundUnknown and is refused here, as are modules, MPEG data
        // and a bank within a bank.
        if (type != kSoundWAV && type != kSoundOggVorbis)
        {
            result = kErrFormat;
            break;
        }
        SoundImpl* sub = new SoundImpl();
        if (sub == nullptr)
        {
            result = kErrMemory;
            break;
        }
        sub->system = sound.system;
        // Has to be set before DecodeSoundData runs, which accepts a bank only for a sound without
        // a parent.
        sub->parent = &sound;
        sub->mode = sound.mode;
        result = DecodeSoundData(*sub, data + offset, length, type);
        sub->loopStart = 0;
        // The loop end is the last frame itself, not one past it: 48000 frames give 47999, and an
        // empty sound gives 0.
        sub->loopEnd = sub->frames > 0 ? sub->frames - 1 : 0;
        // Added even when its decoding failed, so that the clean-up below deletes it with the
        // others.
        subSounds.push_back(sub);
    }
    if (result != kOk)
    {
        for (SoundImpl* sub : subSounds)
            delete sub;
        return result;
    }
    // From here the container holds the raw pointers. Nothing was written to it before this point,
    // so a failed bank leaves these fields unchanged.
    sound.subSounds = subSounds;
    sound.type = kSoundBank;
    sound.frames = 0;
    // The container has no samples of its own and takes its format from the first sub-sound. A
    // bank with no entries is valid and gets fixed defaults.
    sound.channels = subSounds.empty() ? 0 : subSounds.front()->channels;
    sound.format = subSounds.empty() ? kFormatPCM16 : subSounds.front()->format;
    sound.defaultFrequency = subSounds.empty() ? 44100.0f : subSounds.front()->defaultFrequency;
    return kOk;
}
} // namespace

namespace
{
// --- Encoded streams: the same decoders, a block at a time -------------------

struct StreamFacts
{
    // Filled in by a stream's Open and copied into the sound by OpenEncodedStream. The Vorbis,
    // MPEG and module streams do not set bits, so those report 16.
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;
    int bits = 16;
    SoundType type = kSoundUnknown;
};

// Read and Seek use the library handle without testing it, so they may be called only after Open
// has returned kOk. The same holds for the other stream classes below.
class SndfileStream final : public StreamDecoder
{
public:
    SndfileStream(const uint8_t* data, size_t size) : m_File{data, size} {}
    ~SndfileStream() override
    {
        if (m_Sound != nullptr)
            sf_close(m_Sound);
    }
    Result Open(StreamFacts& facts)
    {
        if (!RiffChunksWhole(m_File.data, m_File.size))
            return StartsWith(m_File.data, m_File.size, 0, "RIFF") && m_File.size >= 12 ? kErrFileEOF : kErrFormat;
        SF_VIRTUAL_IO io{&MemoryLength, &MemorySeek, &MemoryRead, &MemoryWrite, &MemoryTell};
        m_IO = io;
        SF_INFO info{};
        m_Sound = sf_open_virtual(&m_IO, SFM_READ, &info, &m_File);
        // Returning here with the file already open leaks nothing, as the destructor closes any
        // handle that is set.
        if (m_Sound == nullptr || info.channels < 1 || info.channels > 8 || info.samplerate <= 0 || info.frames < 0 ||
            static_cast<uint64_t>(info.frames) > kMaxDecodedFrames)
            return kErrFormat;
        facts.channels = info.channels;
        facts.rate = info.samplerate;
        facts.frames = static_cast<uint64_t>(info.frames);
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int minor = info.format & SF_FORMAT_SUBMASK;
        facts.type = major == SF_FORMAT_AIFF ? kSoundAIFF : major == SF_FORMAT_FLAC ? kSoundFLAC : kSoundWAV;
        facts.bits = minor == SF_FORMAT_PCM_S8 || minor == SF_FORMAT_PCM_U8  ? 8
                     : minor == SF_FORMAT_PCM_24                             ? 24
                     : minor == SF_FORMAT_PCM_32 || minor == SF_FORMAT_FLOAT ? 32
                                                                             : 16;
        m_Channels = info.channels;
        return kOk;
    }
    size_t Read(float* out, size_t frames) override
    {
        const sf_count_t read = sf_readf_float(m_Sound, out, static_cast<sf_count_t>(frames));
        // Fewer frames than asked for means the end was reached; a negative result is turned into
        // 0.
        return read > 0 ? static_cast<size_t>(read) : 0;
    }
    bool Seek(uint64_t frame) override { return sf_seek(m_Sound, static_cast<sf_count_t>(frame), SEEK_SET) >= 0; }

private:
    // The library keeps a pointer to this member as its user data, so the object must stay at the
    // same address once opened. OpenStreamAs creates it on the heap and passes on only the
    // pointer.
    MemoryFile m_File;
    SF_VIRTUAL_IO m_IO{};
    SNDFILE* m_Sound = nullptr;
    int m_Channels = 0;
};

class VorbisStream final : public StreamDecoder
{
public:
    VorbisStream(const uint8_t* data, size_t size) : m_File{data, size} {}
    ~VorbisStream() override
    {
        if (m_Open)
            ov_clear(&m_Vorbis);
    }
    Result Open(StreamFacts& facts)
    {
        if (!OggEndsWhole(m_File.data, m_File.size))
            return StartsWith(m_File.data, m_File.size, 0, "OggS") ? kErrFileEOF : kErrFormat;
        ov_callbacks callbacks{&OggRead, &OggSeek, nullptr, &OggTell};
        if (ov_open_callbacks(&m_File, &m_Vorbis, nullptr, 0, callbacks) != 0)
            return kErrFormat;
        // Set right after the open succeeds and before the checks below, so that the destructor
        // clears the library state even if those refuse the file, but not when the open itself
        // failed.
        m_Open = true;
        const vorbis_info* info = ov_info(&m_Vorbis, -1);
        const ogg_int64_t total = ov_pcm_total(&m_Vorbis, -1);
        if (info == nullptr || info->channels < 1 || info->channels > 8 || info->rate <= 0 || total < 0 ||
            static_cast<uint64_t>(total) > kMaxDecodedFrames)
            return kErrFormat;
        m_Channels = info->channels;
        facts.channels = info->channels;
        facts.rate = static_cast<int>(info->rate);
        facts.frames = static_cast<uint64_t>(total);
        facts.type = kSoundOggVorbis;
        return kOk;
    }
    size_t Read(float* out, size_t frames) override
    {
        size_t done = 0;
        // The library returns small runs of frames, so the loop goes on until the request is met.
        // The cap of 4096 also keeps the cast to int in range. The end of the data and an error
        // both stop the loop, and the caller sees only a short count.
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_Vorbis, &pcm, static_cast<int>(std::min<size_t>(frames - done, 4096)), &section);
            if (got <= 0)
                break;
            // Interleaves behind what is already written: with done = 100, f = 2 and two channels,
            // the right sample goes to index 102 * 2 + 1 = 205.
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < m_Channels; ++c)
                    out[(done + static_cast<size_t>(f)) * static_cast<size_t>(m_Channels) + static_cast<size_t>(c)] = pcm[c][f];
            done += static_cast<size_t>(got);
        }
        return done;
    }
    bool Seek(uint64_t frame) override { return ov_pcm_seek(&m_Vorbis, static_cast<ogg_int64_t>(frame)) == 0; }

private:
    MemoryFile m_File;
    OggVorbis_File m_Vorbis{};
    bool m_Open = false;
    int m_Channels = 0;
};

ssize_t MpegRead(void* user, void* buffer, size_t count)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const size_t taken = std::min(count, file.size - file.position);
    std::memcpy(buffer, file.data + file.position, taken);
    file.position += taken;
    return static_cast<ssize_t>(taken);
}

// Follows lseek, which libmpg123 expects: the new position, or -1 on failure.
off_t MpegSeek(void* user, off_t offset, int whence)
{
    const sf_count_t target = MemorySeek(static_cast<sf_count_t>(offset), whence, user);
    return target < 0 ? static_cast<off_t>(-1) : static_cast<off_t>(target);
}

class MpegStream final : public StreamDecoder
{
public:
    MpegStream(const uint8_t* data, size_t size) : m_File{data, size} {}
    ~MpegStream() override
    {
        if (m_Handle != nullptr)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    Result Open(StreamFacts& facts)
    {
        size_t frameCount = 0;
        if (!LooksLikeMpeg(m_File.data, m_File.size))
            return kErrFormat;
        // Done before any decoding, so unlike DecodeWithMpg123 this reports cut data as
        // kErrFileEOF even if the library would reject it as well.
        if (!MpegFramesWhole(m_File.data, m_File.size, frameCount))
            return kErrFileEOF;
        int error = MPG123_OK;
        m_Handle = mpg123_new(nullptr, &error);
        if (m_Handle == nullptr)
            return kErrMemory;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // The order matters: the reader callbacks must be in place before the handle is opened.
        // The scan then goes through all frames, so that mpg123_length gives a counted length and
        // not an estimate from the file size.
        if (mpg123_replace_reader_handle(m_Handle, &MpegRead, &MpegSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, &m_File) != MPG123_OK || mpg123_scan(m_Handle) != MPG123_OK)
            return kErrFormat;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        const off_t length = mpg123_length(m_Handle);
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || channels < 1 || channels > 2 || rate <= 0 ||
            length < 0 || static_cast<uint64_t>(length) > kMaxDecodedFrames)
            return kErrFormat;
        m_Channels = channels;
        facts.channels = channels;
        facts.rate = static_cast<int>(rate);
        facts.frames = static_cast<uint64_t>(length);
        facts.type = kSoundMPEG;
        return kOk;
    }
    size_t Read(float* out, size_t frames) override
    {
        size_t done = 0;
        const size_t frameBytes = static_cast<size_t>(m_Channels) * sizeof(float);
        while (done < frames)
        {
            size_t bytes = 0;
            const int code = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out + done * static_cast<size_t>(m_Channels)),
                                         (frames - done) * frameBytes, &bytes);
            done += bytes / frameBytes;
            // A format notice may arrive with no samples; taking it for the end would make the
            // first read come back empty.
            if (code == MPG123_NEW_FORMAT)
                continue;
            // Frames delivered together with the final MPG123_DONE were added to done above, so
            // they are not lost.
            if (code != MPG123_OK || bytes == 0)
                break;
        }
        return done;
    }
    bool Seek(uint64_t frame) override { return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0; }

private:
    MemoryFile m_File;
    mpg123_handle* m_Handle = nullptr;
    int m_Channels = 0;
};

class ModuleStream final : public StreamDecoder
{
public:
    static constexpr int kModuleRate = 48000;
    ModuleStream(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    ~ModuleStream() override
    {
        if (m_Module != nullptr)
            openmpt_module_destroy(m_Module);
    }
    Result Open(SoundType type, StreamFacts& facts)
    {
        if (type == kSoundXM && !XMStructureFits(m_Data, m_Size))
            return kErrFileEOF;
        int error = 0;
        m_Module = openmpt_module_create_from_memory2(m_Data, m_Size, nullptr, nullptr, nullptr, nullptr, &error, nullptr, nullptr);
        if (m_Module == nullptr)
            return kErrFormat;
        const double seconds = openmpt_module_get_duration_seconds(m_Module);
        if (!(seconds >= 0.0) || seconds * kModuleRate > static_cast<double>(kMaxDecodedFrames))
            return kErrFormat;
        facts.channels = 2;
        facts.rate = kModuleRate;
        facts.frames = static_cast<uint64_t>(std::llround(seconds * kModuleRate));
        facts.type = type;
        return kOk;
    }
    // Goes on until the renderer returns nothing and does not stop at facts.frames as
    // DecodeWithOpenmpt does, so the caller has to count frames if it wants to end at the song's
    // stated length.
    size_t Read(float* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames)
        {
            const size_t got = openmpt_module_read_interleaved_float_stereo(m_Module, kModuleRate, std::min<size_t>(frames - done, 4096),
                                                                              out + done * 2);
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }
    // The frame is converted to seconds: 120000 becomes 2.5. The library moves to an approximate
    // position in the song, and success is reported whatever position it reached.
    bool Seek(uint64_t frame) override
    {
        openmpt_module_set_position_seconds(m_Module, static_cast<double>(frame) / kModuleRate);
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    openmpt_module* m_Module = nullptr;
};

// Creates the stream for a type and opens it. The decoder is handed over even when Open fails, so
// the caller must go by the result and not by whether decoder is set.
Result OpenStreamAs(SoundType type, const uint8_t* data, size_t size, std::unique_ptr<StreamDecoder>& decoder, StreamFacts& facts)
{
    // Clears what an earlier failed attempt may have left behind.
    facts = StreamFacts();
    switch (type)
    {
    case kSoundWAV:
    case kSoundAIFF:
    case kSoundFLAC:
    {
        if (SniffType(data, size) != type)
            return kErrFormat;
        auto stream = std::make_unique<SndfileStream>(data, size);
        const Result result = stream->Open(facts);
        decoder = std::move(stream);
        return result;
    }
    case kSoundOggVorbis:
    {
        auto stream = std::make_unique<VorbisStream>(data, size);
        const Result result = stream->Open(facts);
        decoder = std::move(stream);
        return result;
    }
    case kSoundMPEG:
    {
        auto stream = std::make_unique<MpegStream>(data, size);
        const Result result = stream->Open(facts);
        decoder = std::move(stream);
        return result;
    }
    case kSoundXM:
    case kSoundIT:
    case kSoundS3M:
    case kSoundMOD:
    {
        if (ModuleType(data, size) != type)
            return kErrFormat;
        auto stream = std::make_unique<ModuleStream>(data, size);
        const Result result = stream->Open(type, facts);
        decoder = std::move(stream);
        return result;
    }
    default:
        return kErrFormat;
    }
}
} // namespace

// Prepares a sound for block-wise reading without decoding it. The decoder reads straight from
// sound.encoded, so that buffer must stay unchanged in place for as long as the decoder is in use.
Result OpenEncodedStream(SoundImpl& sound, SoundType suggested)
{
    const uint8_t* data = sound.encoded.Data();
    const size_t size = sound.encoded.Size();
    if (data == nullptr || size == 0)
        return kErrFormat;
    // A bank's entries are its sub-sounds, decoded whole.
    if (StartsWith(data, size, 0, kBankMagic))
        return DecodeSoundData(sound, data, size, suggested);
    std::unique_ptr<StreamDecoder> decoder;
    StreamFacts facts;
    Result result = kErrFormat;
    const SoundType sniffed = SniffType(data, size);
    // The suggestion gets an attempt of its own only when it differs from the sniffed type;
    // otherwise the same open would run twice.
    if (suggested != kSoundUnknown && suggested != sniffed)
        result = OpenStreamAs(suggested, data, size, decoder, facts);
    // A second attempt replaces the decoder of the failed first one, which destroys it and closes
    // its library handle. If both fail, the error returned is that of the sniffed type.
    if (result != kOk && sniffed != kSoundUnknown)
        result = OpenStreamAs(sniffed, data, size, decoder, facts);
    if (result != kOk)
        return result;
    sound.decoder = std::move(decoder);
    // The cast loses nothing: each Open refuses more than kMaxDecodedFrames, which is 172800000.
    sound.frames = static_cast<uint32_t>(facts.frames);
    sound.channels = facts.channels;
    sound.type = facts.type;
    sound.bits = facts.bits;
    // Describes the source only, as Read delivers floats whatever the format. A width of 32 is
    // shown as float even for integer files.
    sound.format = facts.bits == 8 ? kFormatPCM8 : facts.bits == 24 ? kFormatPCM24 : facts.bits == 32 ? kFormatPCMFloat : kFormatPCM16;
    sound.defaultFrequency = static_cast<float>(facts.rate);
    return kOk;
}

// Decodes an image completely into sound.samples. DecodeBank calls it again for each entry, with
// the parent set, which limits banks to one level.
Result DecodeSoundData(SoundImpl& sound, const uint8_t* data, size_t size, SoundType suggested)
{
    if (data == nullptr || size == 0)
        return kErrFormat;
    if (StartsWith(data, size, 0, kBankMagic))
        return sound.parent == nullptr ? DecodeBank(sound, data, size) : kErrFormat;
    Decoded decoded;
    Result result = kErrFormat;
    // The suggested type is a hint: the content decides when it does not fit.
    const SoundType sniffed = SniffType(data, size);
    if (suggested != kSoundUnknown && suggested != sniffed)
    {
        result = DecodeAs(suggested, data, size, decoded);
        // A failed attempt may have left samples and format values, and the next decoder could
        // append to them.
        if (result != kOk)
            decoded = Decoded();
    }
    if (result != kOk && sniffed != kSoundUnknown)
        result = DecodeAs(sniffed, data, size, decoded);
    if (result != kOk)
        return result;
    // The divisor is at least 1, since each decoder that returns kOk has set a channel count of 1
    // or more.
    const size_t frames = decoded.samples.size() / static_cast<size_t>(decoded.channels);
    if (frames > kMaxDecodedFrames || !sound.samples.Resize(frames * static_cast<size_t>(decoded.channels)))
        return kErrMemory;
    // A file without frames is a valid, empty sound. The copy is skipped because the pointers of
    // empty buffers may be null.
    if (frames > 0)
        std::memcpy(sound.samples.Data(), decoded.samples.data(), frames * static_cast<size_t>(decoded.channels) * sizeof(float));
    sound.frames = static_cast<uint32_t>(frames);
    sound.channels = decoded.channels;
    sound.type = decoded.type;
    sound.format = decoded.bits == 8    ? kFormatPCM8
                   : decoded.bits == 24 ? kFormatPCM24
                   : decoded.bits == 32 ? kFormatPCMFloat
                                        : kFormatPCM16;
    sound.bits = decoded.bits;
    sound.defaultFrequency = static_cast<float>(decoded.rate);
    return kOk;
}
} // namespace audiokit
