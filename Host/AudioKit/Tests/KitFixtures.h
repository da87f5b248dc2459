#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <vorbis/vorbisenc.h>

#include <gtest/gtest.h>

// Small sound files made in the tests: a WAV, an Ogg Vorbis stream, MPEG
// frames, an extended module and a bank of entries.
namespace audiokit::fixtures
{
using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline void PutText(Bytes& out, const char* text, size_t width)
{
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
}

// 16-bit stereo PCM at 22050 Hz, frames of a slow ramp.
inline Bytes MakeWav(uint32_t frames)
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
inline Bytes MakeOgg(int frames)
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
inline Bytes MakeMp3(int frames)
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
inline Bytes MakeXm()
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

// A bank of the given images: "VKB1", the count, (offset, length) per entry,
// then the images.
inline Bytes MakeBank(const std::vector<Bytes>& images)
{
    Bytes out;
    PutText(out, "VKB1", 4);
    Put32(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = 8 + static_cast<uint32_t>(images.size()) * 8;
    for (const Bytes& image : images)
    {
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(image.size()));
        offset += static_cast<uint32_t>(image.size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}
} // namespace audiokit::fixtures
