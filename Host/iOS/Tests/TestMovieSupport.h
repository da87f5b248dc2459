/*
 * Encodes grey pictures with libavcodec and muxes them into an MP4 file with libavformat. One
 * function does it in a fixed order: container and encoder are set up, the header is written,
 * pictures are sent and their packets drained, then come a flush, the trailer and the release of
 * the libav objects. The ok flag carries a failure forward, so the steps that depend on it are
 * skipped while the release still runs.
 */
#pragma once

#include <string>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Writes an MPEG-4 part 2 movie of `frames` pictures at `fps` frames a
// second: picture i is a flat grey of level 16 * i (mod 256). True when
// written.
namespace test_movie
{
inline bool WriteMovie(const std::string& path, int width, int height, int frames, int fps)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1, fps};
    encoder->framerate = AVRational{fps, 1};
    // Makes each picture a key frame; with no B-frames either, packets leave the encoder in
    // presentation order.
    encoder->gop_size = 1;
    encoder->max_b_frames = 0;
    // Must be set before the encoder is opened, since that is when it decides whether its headers
    // go into extradata or into the packets.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(encoder, codec, nullptr) == 0;
    ok = ok && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    stream->time_base = encoder->time_base;
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    auto drain = [&]() {
        while (avcodec_receive_packet(encoder, packet) == 0)
        {
            packet->duration = 1;
            // Writing the header may replace the stream's time base. At 30 fps and a muxer base of
            // 1/15360, picture 2 goes from time 2 to 1024.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int i = 0; ok && i < frames; ++i)
    {
        // The encoder may still hold a reference to the buffer of the picture before; this gives a
        // private one to draw in.
        av_frame_make_writable(frame);
        for (int plane = 0; plane < 3; ++plane)
        {
            int rows = plane == 0 ? height : height / 2;
            for (int y = 0; y < rows; ++y)
                memset(frame->data[plane] + y * frame->linesize[plane], plane == 0 ? (16 * i) % 256 : 128,
                       static_cast<size_t>(plane == 0 ? width : width / 2));
        }
        frame->pts = i;
        ok = avcodec_send_frame(encoder, frame) >= 0;
        drain();
    }
    // A null frame starts the flush, after which the second drain collects packets the encoder
    // held back.
    avcodec_send_frame(encoder, nullptr);
    drain();
    if (ok)
        av_write_trailer(format);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    if (format->pb != nullptr)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
} // namespace test_movie
