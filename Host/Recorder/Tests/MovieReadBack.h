/*
 * Decodes a finished movie file with libavformat, libavcodec and libswscale, and hands tests plain
 * numbers and pixels to compare. ReadMovie walks the whole file once and gathers stream settings,
 * frame times, two sampled colours a frame and audio totals; ReadMovieFrame stops at one picture
 * and returns all its pixels. Both feed the packets of the best video stream to a decoder, convert
 * wanted frames to RGB and drain the decoder when the file ends. A file that cannot be opened
 * gives an empty result instead of a test failure, so callers check for that. Near absorbs the
 * colour error that lossy coding leaves.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// Movies the native recorder wrote, read back through libavformat for tests
// (those of the recorder and of the app's recorder over it).
namespace recordertest
{
struct Colour
{
    uint8_t r, g, b;
};

// What a written movie holds, read back through libavformat.
struct MovieContents
{
    // Stays false when the file cannot be opened; the other fields then keep their defaults, so
    // test it before relying on a zero.
    bool opened = false;
    AVCodecID videoCodec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    // One entry per decoded frame, in step with topColours and bottomColours: index i names the
    // same frame in all three.
    std::vector<double> frameSeconds;
    std::vector<Colour> topColours, bottomColours;
    AVCodecID audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0;
    int64_t audioSamples = 0;
    // Over every sample of a 32-bit float PCM track: the largest magnitude
    // and how many samples are not 0.
    float audioPeak = 0.0f;
    int64_t audibleSamples = 0;
};

inline Colour PixelAt(const AVFrame* rgb, int x, int y)
{
    // Rows may be padded, so the row step is linesize and not width x 3; row 0 is the top of the
    // picture.
    const uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + x * 3;
    return {p[0], p[1], p[2]};
}

inline MovieContents ReadMovie(const std::string& path)
{
    MovieContents contents;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return contents;
    avformat_find_stream_info(format, nullptr);
    contents.opened = true;
    // A missing stream gives a negative index, which no packet's stream_index equals, so the read
    // loop below skips that kind without a further test.
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* decoder = nullptr;
    if (video >= 0)
    {
        const AVCodecParameters* parameters = format->streams[video]->codecpar;
        contents.videoCodec = parameters->codec_id;
        contents.width = parameters->width;
        contents.height = parameters->height;
        decoder = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
        avcodec_parameters_to_context(decoder, parameters);
        avcodec_open2(decoder, avcodec_find_decoder(parameters->codec_id), nullptr);
    }
    if (audio >= 0)
    {
        const AVCodecParameters* parameters = format->streams[audio]->codecpar;
        contents.audioCodec = parameters->codec_id;
        contents.sampleRate = parameters->sample_rate;
        contents.channels = parameters->ch_layout.nb_channels;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* rgb = av_frame_alloc();
    SwsContext* toRgb = nullptr;
    auto takeFrames = [&]
    {
        while (avcodec_receive_frame(decoder, frame) >= 0)
        {
            // Timestamps count in the stream's own time base: with a base of 1/600, a stamp of 60
            // is 60 x 1 / 600 = 0.1 seconds.
            const AVRational base = format->streams[video]->time_base;
            contents.frameSeconds.push_back(static_cast<double>(frame->best_effort_timestamp) * base.num / base.den);
            // The converter and its RGB buffer are made from the first frame and reused, which
            // relies on later frames having the same size and pixel format.
            if (toRgb == nullptr)
            {
                toRgb = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
                rgb->format = AV_PIX_FMT_RGB24;
                rgb->width = frame->width;
                rgb->height = frame->height;
                av_frame_get_buffer(rgb, 0);
            }
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize);
            // Samples the middle of each half, well away from the edge between them where coding
            // blurs colours: in a 64 x 48 picture, (32, 12) and (32, 36).
            contents.topColours.push_back(PixelAt(rgb, frame->width / 2, frame->height / 4));
            contents.bottomColours.push_back(PixelAt(rgb, frame->width / 2, frame->height * 3 / 4));
        }
    };
    while (av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index == video)
        {
            avcodec_send_packet(decoder, packet);
            takeFrames();
        }
        else if (packet->stream_index == audio)
        {
            const AVCodecParameters* parameters = format->streams[audio]->codecpar;
            // Takes 4 bytes a sample, which fits 32-bit tracks: a stereo packet of 3840 bytes
            // holds 3840 / (4 x 2) = 480 samples per channel.
            contents.audioSamples += packet->size / (4 * parameters->ch_layout.nb_channels);
            if (parameters->codec_id == AV_CODEC_ID_PCM_F32LE)
                for (int at = 0; at + 4 <= packet->size; at += 4)
                {
                    float sample = 0.0f;
                    std::memcpy(&sample, packet->data + at, 4);
                    contents.audioPeak = std::max(contents.audioPeak, std::fabs(sample));
                    contents.audibleSamples += sample != 0.0f ? 1 : 0;
                }
        }
        av_packet_unref(packet);
    }
    if (decoder != nullptr)
    {
        // A null packet puts the decoder into draining, which releases frames it still holds back;
        // without it the last pictures could be missing.
        avcodec_send_packet(decoder, nullptr);
        takeFrames();
    }
    sws_freeContext(toRgb);
    av_frame_free(&rgb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return contents;
}

// One decoded picture of a written movie, as RGB rows of 3 bytes a pixel.
struct MovieFrame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The movie's picture at the given index in decoding order (none when the
// movie is shorter or cannot be read).
inline MovieFrame ReadMovieFrame(const std::string& path, size_t index)
{
    MovieFrame picture;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return picture;
    avformat_find_stream_info(format, nullptr);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
    {
        avformat_close_input(&format);
        return picture;
    }
    const AVCodecParameters* parameters = format->streams[video]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, parameters);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    size_t decoded = 0;
    auto take = [&]
    {
        // A filled rgb doubles as the sign that the picture was found and ends both this loop and
        // the packet loop.
        while (picture.rgb.empty() && avcodec_receive_frame(decoder, frame) >= 0)
        {
            // Counts each decoded frame whether wanted or not: for index 2, counts 0 and 1 are
            // passed over and the third frame is converted.
            if (decoded++ != index)
                continue;
            picture.width = frame->width;
            picture.height = frame->height;
            picture.rgb.resize(static_cast<size_t>(frame->width) * frame->height * 3);
            SwsContext* toRgb = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                               frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* rows[1] = {picture.rgb.data()};
            // Packed rows without padding, so pixel (x, y) starts at byte (y * width + x) * 3 of
            // the result.
            const int strides[1] = {frame->width * 3};
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, rows, strides);
            sws_freeContext(toRgb);
        }
    };
    while (picture.rgb.empty() && av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index == video)
        {
            avcodec_send_packet(decoder, packet);
            take();
        }
        av_packet_unref(packet);
    }
    if (picture.rgb.empty())
    {
        avcodec_send_packet(decoder, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return picture;
}

inline bool Near(Colour a, Colour b)
{
    // The bytes are promoted to int before subtracting, so differences can be negative and do not
    // wrap: 250 against 240 passes in either order, 30 against 43 fails.
    return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}
} // namespace recordertest
