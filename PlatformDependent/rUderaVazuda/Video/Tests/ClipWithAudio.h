/*
 * Encodes synthetic pictures and tones with FFmpeg and muxes them into an MP4 file, so tests need
 * no stored media. Streams and encoders are all set up first, then the header is written, then the
 * video and each audio track are encoded in turn through one shared drain step, and the trailer
 * closes the file. A single flag carries setup failures forward: later stages are skipped once it
 * is false, while the cleanup at the end still runs.
 */
#pragma once

#include <cmath>
#include <string>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Writes an MPEG-4 clip of `seconds` with a small grey video track (unless
// `withVideo` is false) and one AAC audio track per entry of
// `leftAmplitudes` at 44,100 Hz, stereo: a 441 Hz tone of that amplitude on
// the left, silence on the right. True when written.
namespace clip_with_audio
{
inline bool Write(const std::string& path, double seconds, const std::vector<float>& leftAmplitudes, bool withVideo = true)
{
    constexpr int kRate = 44100;
    constexpr int kFps = 10;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0)
        return false;
    bool ok = true;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* videoStream = withVideo ? avformat_new_stream(format, nullptr) : nullptr;
    // The encoder is created and opened even when no video is wanted, because the picture frame
    // below takes its format and size from it; only the stream is left out.
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = 32;
    video->height = 16;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, kFps};
    video->framerate = AVRational{kFps, 1};
    // Makes every picture a key frame, so each can be decoded without the ones before it.
    video->gop_size = 1;
    // MP4 keeps codec setup data in the file header rather than in the packets. The flag has to be
    // set before the encoder is opened, and the parameters are copied to the stream after that,
    // once the data exists.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(video, videoCodec, nullptr) == 0;
    if (videoStream != nullptr)
    {
        ok = ok && avcodec_parameters_from_context(videoStream->codecpar, video) >= 0;
        // Only a request: writing the header may replace the stream's time base, which is why
        // drain rescales every packet.
        videoStream->time_base = video->time_base;
    }

    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    std::vector<AVCodecContext*> audio;
    std::vector<AVStream*> audioStreams;
    for (size_t t = 0; ok && t < leftAmplitudes.size(); ++t)
    {
        AVStream* stream = avformat_new_stream(format, nullptr);
        AVCodecContext* encoder = avcodec_alloc_context3(audioCodec);
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = kRate;
        av_channel_layout_default(&encoder->ch_layout, 2);
        encoder->bit_rate = 128000;
        encoder->time_base = AVRational{1, kRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = ok && avcodec_open2(encoder, audioCodec, nullptr) == 0;
        ok = ok && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        stream->time_base = encoder->time_base;
        // Stored even if opening just failed, so that the cleanup loop frees it.
        audio.push_back(encoder);
        audioStreams.push_back(stream);
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    // Takes every packet the encoder has ready; the loop ends when it wants more input or is fully
    // flushed. Timestamps go from encoder to stream units: picture 3 at 1/10 s becomes 3072 if the
    // stream uses 1/10240 s. The interleaving write takes over the packet's data and leaves the
    // packet blank, so one packet serves all streams.
    auto drain = [&](AVCodecContext* encoder, AVStream* stream) {
        while (avcodec_receive_packet(encoder, packet) == 0)
        {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    AVFrame* picture = av_frame_alloc();
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    av_frame_get_buffer(picture, 0);
    // The fraction is dropped: 2.55 s at 10 pictures a second gives 25 pictures.
    const int pictures = withVideo ? static_cast<int>(seconds * kFps) : 0;
    for (int i = 0; ok && i < pictures; ++i)
    {
        // The encoder may still hold a reference to the last buffer, so it must be made writable
        // before it is filled again.
        av_frame_make_writable(picture);
        // In 4:2:0 the luma plane is 32x16 and both chroma planes are 16x8. Rows are filled one at
        // a time because linesize may be larger than the visible width. 128 is mid grey in luma
        // and no colour in chroma.
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane == 0 ? 16 : 8); ++y)
                memset(picture->data[plane] + y * picture->linesize[plane], 128, plane == 0 ? 32 : 16);
        picture->pts = i;
        avcodec_send_frame(video, picture);
        drain(video, videoStream);
    }
    if (videoStream != nullptr)
    {
        // A null frame tells the encoder that input has ended, so the drain that follows gets the
        // packets it was holding back.
        avcodec_send_frame(video, nullptr);
        drain(video, videoStream);
    }
    for (size_t t = 0; ok && t < audio.size(); ++t)
    {
        AVCodecContext* encoder = audio[t];
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_SAMPLE_FMT_FLTP;
        // The AAC encoder takes a fixed number of samples per frame, known only after it is
        // opened.
        frame->nb_samples = encoder->frame_size;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->sample_rate = kRate;
        av_frame_get_buffer(frame, 0);
        const int64_t total = static_cast<int64_t>(seconds * kRate);
        // Only whole frames are sent, so the tone can run slightly past the requested length: with
        // 1024-sample frames, 1 s (44100 samples) takes 44 frames, or 45056 samples.
        for (int64_t start = 0; start < total; start += encoder->frame_size)
        {
            av_frame_make_writable(frame);
            float* left = reinterpret_cast<float*>(frame->data[0]);
            float* right = reinterpret_cast<float*>(frame->data[1]);
            for (int i = 0; i < encoder->frame_size; ++i)
            {
                // Using start + i keeps the phase continuous across frames. One cycle is 44100 /
                // 441 = 100 samples, so sample 25 is the first peak and equals the amplitude.
                left[i] = leftAmplitudes[t] * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * static_cast<double>(start + i) / kRate));
                right[i] = 0.0f;
            }
            // The encoder's time base is one sample, so the index of the first sample is the
            // timestamp.
            frame->pts = start;
            avcodec_send_frame(encoder, frame);
            drain(encoder, audioStreams[t]);
        }
        avcodec_send_frame(encoder, nullptr);
        drain(encoder, audioStreams[t]);
        av_frame_free(&frame);
    }
    // The trailer may only follow a successfully written header, which ok guarantees here; it also
    // writes the index that players need to read the file.
    if (ok)
        av_write_trailer(format);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    // Frees through a copy of each pointer, so the vector's own entries dangle afterwards and must
    // not be used.
    for (AVCodecContext* encoder : audio)
        avcodec_free_context(&encoder);
    // Still null if setup failed before the file was opened. It has to be closed before the format
    // context that holds it is freed.
    if (format->pb != nullptr)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
} // namespace clip_with_audio
