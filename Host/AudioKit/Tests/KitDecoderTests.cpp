#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "Host/AudioKit/Tests/KitTestSupport.h"

namespace audiokit
{
namespace
{
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(Bytes& out, const char* text, size_t width)
{
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
}

// 16-bit stereo PCM at 22050 Hz, frames of a slow ramp.
Bytes MakeWav(uint32_t frames)
{
    Bytes out;
    PutText(out, "RIFF", 4);
    Put32(out, 36 + frames * 4);
    PutText(out, "WAVE", 4);
    PutText(out, "fmt ", 4);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 2);
    Put32(out, 22050);
    Put32(out, 22050 * 4);
    Put16(out, 4);
    Put16(out, 16);
    PutText(out, "data", 4);
    Put32(out, frames * 4);
    for (uint32_t f = 0; f < frames; ++f)
    {
        Put16(out, static_cast<uint16_t>(f * 16));
        Put16(out, static_cast<uint16_t>(-static_cast<int>(f) * 16));
    }
    return out;
}

// A mono Ogg Vorbis stream of the given frames of a 440 Hz tone at 44100 Hz.
Bytes MakeOgg(int frames)
{
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(0, vorbis_encode_init_vbr(&info, 1, 44100, 0.1f));
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    auto writePage = [&](const ogg_page& page)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);
    int written = 0;
    bool ended = false;
    while (!ended)
    {
        if (written < frames)
        {
            const int count = std::min(1024, frames - written);
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i)
                buffer[0][i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(written + i) / 44100.0f);
            vorbis_analysis_wrote(&dsp, count);
            written += count;
        }
        else
            vorbis_analysis_wrote(&dsp, 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    writePage(page);
                    if (ogg_page_eos(&page) != 0)
                        ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// MPEG-1 layer III frames of silence: 128 kbit/s, 44100 Hz, mono; each
// frame 417 bytes (header, zero side information, zero main data) and 1152
// samples.
Bytes MakeMp3(int frames)
{
    Bytes out;
    for (int i = 0; i < frames; ++i)
    {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC0};
        out.insert(out.end(), header, header + 4);
        out.resize(out.size() + 413, 0);
    }
    return out;
}

// An extended module: one channel, one pattern of 4 rows (a note on row 0),
// one instrument with one looped 8-bit sample; speed 6, 125 BPM, so it lasts
// 4 rows x 6 ticks x 20 ms = 0.48 s.
Bytes MakeXm()
{
    Bytes out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, "kit test", 20);
    out.push_back(0x1A);
    PutText(out, "test maker", 20);
    Put16(out, 0x0104);
    Put32(out, 276);                 // header size, counted from this field
    Put16(out, 1);                   // song length
    Put16(out, 0);                   // restart
    Put16(out, 1);                   // channels
    Put16(out, 1);                   // patterns
    Put16(out, 1);                   // instruments
    Put16(out, 1);                   // linear frequencies
    Put16(out, 6);                   // speed
    Put16(out, 125);                 // BPM
    out.resize(out.size() + 256, 0); // order table: pattern 0
    // Pattern: row 0 holds C-4 with instrument 1, rows 1-3 are empty.
    const uint8_t rows[] = {0x80 | 0x01 | 0x02, 49, 1, 0x80, 0x80, 0x80};
    Put32(out, 9);
    out.push_back(0);
    Put16(out, 4);
    Put16(out, sizeof(rows));
    out.insert(out.end(), rows, rows + sizeof(rows));
    // Instrument: 263-byte header with one sample, then its 40-byte sample
    // header and the sample's 64 bytes (delta coded).
    const size_t instrumentStart = out.size();
    Put32(out, 263);
    PutText(out, "square", 22);
    out.push_back(0);
    Put16(out, 1);
    Put32(out, 40);
    out.resize(instrumentStart + 263, 0);
    Put32(out, 64);     // sample length
    Put32(out, 0);      // loop start
    Put32(out, 64);     // loop length
    out.push_back(64);  // volume
    out.push_back(0);   // fine tune
    out.push_back(1);   // forward loop, 8-bit
    out.push_back(128); // panning
    out.push_back(0);   // relative note
    out.push_back(0);
    PutText(out, "square", 22);
    int previous = 0;
    for (int i = 0; i < 64; ++i)
    {
        const int value = i < 32 ? 64 : -64;
        out.push_back(static_cast<uint8_t>(value - previous));
        previous = value;
    }
    return out;
}

class KitDecoderTest : public KitTest
{
protected:
    Result Open(const Bytes& bytes, Sound** sound, SoundType suggested = kSoundUnknown)
    {
        CreateSoundInfo info{};
        info.size = sizeof(info);
        info.length = static_cast<uint32_t>(bytes.size());
        info.suggestedSoundType = suggested;
        return system->CreateSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory, &info, sound);
    }
};

TEST_F(KitDecoderTest, FixtureFilesDecodeWithTheirTypesAndLengths)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        SoundType type;
        int channels;
        float frequency;
        uint32_t frames;
    };
    const Case cases[] = {
        {"wav", MakeWav(1000), kSoundWAV, 2, 22050.0f, 1000},
        {"ogg", MakeOgg(44100), kSoundOggVorbis, 1, 44100.0f, 44100},
        {"mp3", MakeMp3(10), kSoundMPEG, 1, 44100.0f, 10 * 1152},
        {"xm", MakeXm(), kSoundXM, 2, 48000.0f, 23040},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* sound = nullptr;
        ASSERT_EQ(kOk, Open(c.bytes, &sound));
        SoundType type = kSoundUnknown;
        int channels = 0;
        ASSERT_EQ(kOk, sound->GetFormat(&type, nullptr, &channels, nullptr));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(channels, c.channels);
        float frequency = 0.0f;
        ASSERT_EQ(kOk, sound->GetDefaults(&frequency, nullptr, nullptr, nullptr));
        EXPECT_EQ(frequency, c.frequency);
        uint32_t frames = 0;
        ASSERT_EQ(kOk, sound->GetLength(&frames, kTimePCM));
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(kOk, sound->Release());

        // A wrong suggested type is only a hint.
        const SoundType other = c.type == kSoundWAV ? kSoundMPEG : kSoundWAV;
        ASSERT_EQ(kOk, Open(c.bytes, &sound, other));
        ASSERT_EQ(kOk, sound->GetFormat(&type, nullptr, nullptr, nullptr));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(kOk, sound->Release());
    }
}

TEST_F(KitDecoderTest, TruncatedAndGarbledFilesOpenWithAnError)
{
    const Bytes files[] = {MakeWav(1000), MakeOgg(44100), MakeMp3(10), MakeXm()};
    for (const Bytes& whole : files)
    {
        // Never on a frame boundary of the MPEG fixture (417-byte frames).
        for (const size_t keep : {whole.size() * 3 / 5 + 1, whole.size() - 1, size_t(40), size_t(5)})
        {
            SCOPED_TRACE(testing::Message() << whole.size() << " bytes cut to " << keep);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
            Sound* sound = nullptr;
            const Result result = Open(cut, &sound);
            EXPECT_TRUE(result == kErrFormat || result == kErrFileEOF || result == kErrFileBad) << result;
            EXPECT_EQ(sound, nullptr);
        }
        // Bytes garbled after the first 64: an error or a sound, never a crash.
        Bytes garbled = whole;
        uint32_t seed = 12345;
        for (size_t i = 64; i < garbled.size(); ++i)
        {
            seed = seed * 1103515245u + 12345u;
            garbled[i] = static_cast<uint8_t>(seed >> 16);
        }
        Sound* sound = nullptr;
        if (Open(garbled, &sound) == kOk)
        {
            EXPECT_EQ(kOk, sound->Release());
        }
    }
}

TEST_F(KitDecoderTest, AFileOnDiskOpensThroughItsPathAndOffset)
{
    const Bytes wav = MakeWav(300);
    char path[] = "/tmp/velto-kit-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    FILE* file = fdopen(descriptor, "wb");
    ASSERT_NE(file, nullptr);
    const Bytes prefix(100, 0xEE);
    std::fwrite(prefix.data(), 1, prefix.size(), file);
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
    CreateSoundInfo info{};
    info.size = sizeof(info);
    info.fileOffset = 100;
    info.length = static_cast<uint32_t>(wav.size());
    Sound* sound = nullptr;
    ASSERT_EQ(kOk, system->CreateSound(path, kModeCreateSample, &info, &sound));
    uint32_t frames = 0;
    ASSERT_EQ(kOk, sound->GetLength(&frames, kTimePCM));
    EXPECT_EQ(frames, 300u);
    uint32_t ms = 0;
    ASSERT_EQ(kOk, sound->GetLength(&ms, kTimeMS));
    EXPECT_EQ(ms, 300u * 1000u / 22050u);
    EXPECT_EQ(kOk, sound->Release());
    info.fileOffset = 0;
    EXPECT_EQ(kErrFormat, system->CreateSound(path, kModeCreateSample, &info, &sound)) << "the prefix is no sound";
    std::remove(path);
}
} // namespace
} // namespace audiokit
