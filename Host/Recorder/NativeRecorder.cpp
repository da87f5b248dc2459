/*
 * Turns textures, pixel arrays and sample buffers into a movie file without making the caller wait
 * for the encoder. Textures pass through the shared queue to RenderEvent, which copies them into
 * the recording they were queued for; pixels and samples go straight to the current recording.
 * Each recording's writer thread takes its items in arrival order, encodes them and closes the
 * file after Finish. The shared state and each recording have a lock of their own. Stop moves the
 * current recording to a list that keeps it alive while its writer works.
 */
#include "Host/Recorder/NativeRecorder.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "Runtime/File/AtomicFileWriter.h"
#include "Runtime/Logging/LogAssert.h"

// The native video recorder over ffmpeg: H.264 through x264 in an MPEG-4
// (QuickTime) container, 32-bit float PCM audio beside it. Frames are queued
// by the main thread, copied on the render thread at the recorder's render
// event (their handles reported back at once), and encoded on a writer thread
// of each recording, which also finishes the file and reports its path.
namespace
{
// RenderEvent does nothing for an event that carries another id.
constexpr int32_t kRenderEventId = 108148850;
// Queued in place of a texture handle by NativeRecorderStop, to mark the end of a recording.
constexpr intptr_t kEndOfStream = -1;
// The video track's ticks per second (QuickTime's usual 90 kHz).
constexpr int kVideoTimescale = 90000;

// One picture of width * height * 4 bytes without row padding. The timestamp is in nanoseconds, on
// the same clock as the audio buffers.
struct VideoImage
{
    std::vector<uint8_t> rgba; // rows from the bottom up
    int64_t timestamp = 0;
};

struct AudioBuffer
{
    // Packed floats with the channels interleaved, SamplesPerBuffer of them.
    std::vector<float> samples;
    int64_t timestamp = 0;
};

// One recording: its file, encoders and the writer thread that feeds them.
class RecordingSession
{
public:
    RecordingSession(std::string path, int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval, bool audio,
              int32_t sampleRate, int32_t sampleCount, int32_t channelCount);
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Opens the file and starts the writer; false (logged) when it cannot.
    bool Open();
    void AddImage(VideoImage image);
    void AddSamples(AudioBuffer buffer);
    // The writer drains what it has, finishes the file and calls `finished`.
    void Finish(NativeRecorderFinishedFunction finished);
    void Join();
    // Becomes true after the finished callback has returned, so a join that follows has next to
    // nothing to wait for.
    bool IsDone() const { return m_Done.load(); }
    bool IsFinishing()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Finishing;
    }

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    // Counts single floats over all channels: 1024 samples in 2 channels make 2048.
    size_t SamplesPerBuffer() const { return static_cast<size_t>(m_SampleCount) * static_cast<size_t>(m_ChannelCount); }
    bool HasAudio() const { return m_Audio; }

private:
    void WriterLoop();
    void EncodeImage(const VideoImage& image);
    void EncodeSamples(const AudioBuffer& buffer);
    void Drain(AVCodecContext* codec, AVStream* stream);
    void Close(bool writeTrailer);
    void Fail(const char* what);

    std::string m_Path;
    // The movie is written here, beside m_Path, and moved over it only once
    // it is finished: a recording that fails or is cut off leaves no half
    // movie (and an earlier movie of the name whole).
    std::string m_WritingPath;
    int32_t m_Width, m_Height, m_Framerate, m_Bitrate, m_KeyframeInterval;
    bool m_Audio;
    int32_t m_SampleRate, m_SampleCount, m_ChannelCount;

    // Open fills these before the writer thread exists. From then on they belong to that thread,
    // until it has closed the file or has been joined.
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Video = nullptr;
    AVCodecContext* m_AudioCodec = nullptr;
    AVStream* m_VideoStream = nullptr;
    AVStream* m_AudioStream = nullptr;
    SwsContext* m_Scaler = nullptr;
    AVFrame* m_Picture = nullptr;
    AVPacket* m_Packet = nullptr;
    // Once set, further images and samples are skipped and Close removes the unfinished file.
    bool m_Failed = false;
    bool m_HeaderWritten = false;
    bool m_HaveFirst = false;
    int64_t m_FirstTimestamp = 0;
    // Starts at -1 so that the first image can have time 0 and still be later than the last.
    int64_t m_LastVideoPts = -1;
    int64_t m_NextAudioPts = 0;

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    // Images and sample buffers in arrival order (one of the two is set).
    struct Item
    {
        std::unique_ptr<VideoImage> image;
        std::unique_ptr<AudioBuffer> samples;
    };
    // Guarded by m_Lock, together with m_Finishing and m_Finished.
    std::deque<Item> m_Items;
    bool m_Finishing = false;
    NativeRecorderFinishedFunction m_Finished = nullptr;
    std::thread m_Writer;
    std::atomic<bool> m_Done{false};
};

struct QueuedFrame
{
    intptr_t handle;
    int64_t timestamp;
    // Frames keep the recording they were queued for, so those still waiting when a new recording
    // starts end up in the old one.
    std::shared_ptr<RecordingSession> recording; // null: report only
};

struct RecorderState
{
    std::mutex lock;
    NativeRecorderFrameEncodedFunction frameEncoded = nullptr;
    NativeRecorderFinishedFunction finished = nullptr;
    std::string folder;
    std::shared_ptr<RecordingSession> current;
    std::vector<QueuedFrame> queued;
    std::vector<std::shared_ptr<RecordingSession>> finishing;
};

RecorderState& State()
{
    // Allocated once and not destroyed at exit, so the render and writer threads can still use it
    // while the program shuts down.
    static RecorderState* state = new RecorderState();
    return *state;
}

std::string LocalTimeStamp()
{
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int milliseconds = static_cast<int>(duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The milliseconds keep apart
    // the names of recordings started within one second.
    std::snprintf(text, sizeof(text), "%04d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return text;
}

// Reads a texture back by attaching it to a temporary framebuffer. It needs an EGL context current
// on the calling thread and gives false without one. glReadPixels starts at the bottom row, which
// is where VideoImage's row order comes from.
bool ReadGLTexture(intptr_t frameHandle, int32_t width, int32_t height, uint8_t* rgba)
{
    if (eglGetCurrentContext() == EGL_NO_CONTEXT || frameHandle <= 0)
        return false;
    // The caller's framebuffer binding is saved here and put back below, so rendering goes on
    // where it was.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(frameHandle), 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return complete && glGetError() == GL_NO_ERROR;
}

// Runs on the render thread. It takes the whole queue, copies each texture and hands the copy to
// the frame's recording; the encoding itself happens on the writer thread.
void RenderEvent(int32_t eventId)
{
    if (eventId != kRenderEventId)
        return;
    RecorderState& state = State();
    std::vector<QueuedFrame> frames;
    NativeRecorderFrameEncodedFunction frameEncoded;
    NativeRecorderFinishedFunction finished;
    NativeRecorderTextureReader reader;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        // Taking the queue under the lock and working on it outside lets the main thread queue
        // further frames while textures are being read.
        frames.swap(state.queued);
        frameEncoded = state.frameEncoded;
        finished = state.finished;
        const NativeRecorderTextureReader installed = nativerecorder::GetNativeRecorderTextureServices().read;
        reader = installed != nullptr ? installed : &ReadGLTexture;
    }
    for (QueuedFrame& frame : frames)
    {
        if (frame.handle == kEndOfStream)
        {
            // The marker stands behind the recording's textures in the queue, so by now each of
            // them has been handed over or left out.
            frame.recording->Finish(finished);
            continue;
        }
        VideoImage image;
        bool copied = false;
        // A frame queued while nothing was recording is not copied; its handle is still reported
        // below.
        if (frame.recording)
        {
            image.rgba.resize(static_cast<size_t>(frame.recording->Width()) * frame.recording->Height() * 4);
            image.timestamp = frame.timestamp;
            copied = reader(frame.handle, frame.recording->Width(), frame.recording->Height(), image.rgba.data());
        }
        // This comes after the read, because the receiver may reuse the texture as soon as it
        // hears of it. A failed read is reported too, so no handle is held back.
        if (frameEncoded != nullptr)
            frameEncoded(frame.handle);
        if (copied)
            frame.recording->AddImage(std::move(image));
        else if (frame.recording)
            ErrorString("The video recorder could not read a frame's texture; the frame is left out.");
    }
}

RecordingSession::RecordingSession(std::string path, int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval,
                     bool audio, int32_t sampleRate, int32_t sampleCount, int32_t channelCount)
    : m_Path(std::move(path)), m_Width(width), m_Height(height), m_Framerate(framerate), m_Bitrate(bitrate),
      m_KeyframeInterval(keyframeInterval), m_Audio(audio), m_SampleRate(sampleRate), m_SampleCount(sampleCount),
      m_ChannelCount(channelCount)
{
}

// After a finished recording the second Close finds nothing left to free. After a failed Open
// there is no thread to join, and Close frees what was set up and removes the temporary file.
RecordingSession::~RecordingSession()
{
    Join();
    Close(false);
}

// Logs and marks the recording as failed. It returns nothing, so Open pairs it with false in a
// comma expression.
void RecordingSession::Fail(const char* what)
{
    ErrorString((std::string("The video recorder failed to ") + what + " '" + m_Path + "'.").c_str());
    m_Failed = true;
}

// Sets up the container, the tracks, the file and the scaler in that order. Each failure returns
// at once and leaves the clean-up to the destructor.
bool RecordingSession::Open()
{
    if (avformat_alloc_output_context2(&m_Format, nullptr, "mov", m_Path.c_str()) < 0 || m_Format == nullptr)
        return Fail("set up"), false;
    // x264 is preferred; otherwise whichever H.264 encoder this ffmpeg offers is used.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr)
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (h264 == nullptr)
        return Fail("find an H.264 encoder for"), false;
    m_VideoStream = avformat_new_stream(m_Format, nullptr);
    m_Video = avcodec_alloc_context3(h264);
    if (m_VideoStream == nullptr || m_Video == nullptr)
        return Fail("set up"), false;
    m_Video->width = m_Width;
    m_Video->height = m_Height;
    // This format stores colour at half the width and height, which is why NativeRecorderStart
    // insists on even sizes.
    m_Video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_Video->time_base = AVRational{1, kVideoTimescale};
    m_Video->framerate = AVRational{m_Framerate, 1};
    m_Video->bit_rate = m_Bitrate;
    // The interval is in seconds: 2 at 30 frames per second puts a key frame at least every 60
    // frames. An interval of 0 gives 1, so every frame is a key frame.
    m_Video->gop_size = std::max(1, m_KeyframeInterval * m_Framerate);
    // Without B-frames the packets leave the encoder in display order.
    m_Video->max_b_frames = 0;
    // Such containers keep the codec's parameters in the file's header and not in the stream. The
    // flag has to be set before the encoder is opened.
    if (m_Format->oformat->flags & AVFMT_GLOBALHEADER)
        m_Video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m_Video->priv_data, "preset", "veryfast", 0);
    if (avcodec_open2(m_Video, h264, nullptr) < 0 || avcodec_parameters_from_context(m_VideoStream->codecpar, m_Video) < 0)
        return Fail("open the video encoder for"), false;
    m_VideoStream->time_base = m_Video->time_base;
    m_VideoStream->avg_frame_rate = AVRational{m_Framerate, 1};

    if (m_Audio)
    {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_F32LE);
        m_AudioStream = avformat_new_stream(m_Format, nullptr);
        m_AudioCodec = pcm != nullptr ? avcodec_alloc_context3(pcm) : nullptr;
        if (m_AudioStream == nullptr || m_AudioCodec == nullptr)
            return Fail("set up the audio track of"), false;
        m_AudioCodec->sample_fmt = AV_SAMPLE_FMT_FLT;
        m_AudioCodec->sample_rate = m_SampleRate;
        av_channel_layout_default(&m_AudioCodec->ch_layout, m_ChannelCount);
        // One tick is one sample per channel, so audio times can be counted in samples.
        m_AudioCodec->time_base = AVRational{1, m_SampleRate};
        if (avcodec_open2(m_AudioCodec, pcm, nullptr) < 0 || avcodec_parameters_from_context(m_AudioStream->codecpar, m_AudioCodec) < 0)
            return Fail("open the audio encoder for"), false;
        m_AudioStream->time_base = m_AudioCodec->time_base;
    }

    m_WritingPath = AtomicFileWriter::MakeTemporaryPath(m_Path.c_str()).c_str();
    if (avio_open(&m_Format->pb, m_WritingPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail("create"), false;
    if (avformat_write_header(m_Format, nullptr) < 0)
        return Fail("write the header of"), false;
    // Close writes a trailer only when this is set, since a trailer without a header is not
    // allowed.
    m_HeaderWritten = true;

    // Source and target have the same size; this converts the colours and does not scale.
    m_Scaler = sws_getContext(m_Width, m_Height, AV_PIX_FMT_RGBA, m_Width, m_Height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                              nullptr);
    m_Picture = av_frame_alloc();
    m_Packet = av_packet_alloc();
    if (m_Scaler == nullptr || m_Picture == nullptr || m_Packet == nullptr)
        return Fail("set up"), false;
    m_Picture->format = AV_PIX_FMT_YUV420P;
    m_Picture->width = m_Width;
    m_Picture->height = m_Height;
    if (av_frame_get_buffer(m_Picture, 0) < 0)
        return Fail("set up"), false;
    // The thread starts last, when all that it uses is in place and nothing in Open can fail any
    // more.
    m_Writer = std::thread(&RecordingSession::WriterLoop, this);
    return true;
}

// Takes the image over and wakes the writer. The caller waits for the lock but not for the
// encoder.
void RecordingSession::AddImage(VideoImage image)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Items.push_back({std::make_unique<VideoImage>(std::move(image)), nullptr});
    m_Wake.notify_one();
}

void RecordingSession::AddSamples(AudioBuffer buffer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Items.push_back({nullptr, std::make_unique<AudioBuffer>(std::move(buffer))});
    m_Wake.notify_one();
}

// Asks for the end and returns without waiting. The stop may come from NativeRecorderStop or from
// the render thread.
void RecordingSession::Finish(NativeRecorderFinishedFunction finished)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Finishing = true;
    m_Finished = finished;
    m_Wake.notify_one();
}

void RecordingSession::Join()
{
    // A recording that failed to open has no thread to join. A thread cannot join itself, which
    // would otherwise happen if the last step of a recording were run from its own finished
    // callback.
    if (m_Writer.joinable() && m_Writer.get_id() != std::this_thread::get_id())
        m_Writer.join();
}

// Sleeps until there are items or a request to finish, takes all items at once and encodes them
// without holding the lock. After a request to finish it leaves only when the queue is found
// empty.
void RecordingSession::WriterLoop()
{
    pthread_setname_np(pthread_self(), "RecorderWriter");
    for (;;)
    {
        std::deque<Item> items;
        bool finishing;
        NativeRecorderFinishedFunction finished;
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Wake.wait(lock, [&] { return m_Finishing || !m_Items.empty(); });
            items.swap(m_Items);
            // Read under the same lock as the swap, so the flag fits the items just taken.
            finishing = m_Finishing;
            finished = m_Finished;
        }
        // Audio that comes before the first image is dropped: the first image
        // sets the time line.
        for (const Item& item : items)
        {
            if (item.image)
                EncodeImage(*item.image);
            else
                EncodeSamples(*item.samples);
        }
        if (!finishing)
            continue;
        std::lock_guard<std::mutex> lock(m_Lock);
        // Items may have arrived while the last ones were being encoded, so the queue is looked at
        // again and the loop goes round once more if needed. The lock is then held until the file
        // is closed and reported.
        if (!m_Items.empty())
            continue;
        Close(true);
        if (finished != nullptr)
            finished(m_Path.c_str());
        m_Done = true;
        return;
    }
}

void RecordingSession::EncodeImage(const VideoImage& image)
{
    if (m_Failed)
        return;
    if (!m_HaveFirst)
    {
        // The first image becomes time 0 for video and audio alike.
        m_HaveFirst = true;
        m_FirstTimestamp = image.timestamp;
    }
    // Nanoseconds become ticks, rounded to the nearest: 33,333,333 ns give 3000 ticks.
    int64_t pts = av_rescale(image.timestamp - m_FirstTimestamp, kVideoTimescale, 1000000000);
    // The encoder needs times that rise strictly. An image 5000 ns after the first rounds to 0,
    // which is taken, so it becomes 1.
    if (pts <= m_LastVideoPts)
        pts = m_LastVideoPts + 1;
    m_LastVideoPts = pts;
    // The encoder may still hold the buffer of the frame before; in that case the picture gets a
    // new one and the held one is not overwritten.
    if (av_frame_make_writable(m_Picture) < 0)
        return Fail("encode a frame of");
    // The rows come from the bottom up: start at the last and step back.
    const int stride = m_Width * 4;
    // A negative stride turns the picture upright during the conversion. With 2 x 4 pixels the
    // stride is 8 bytes, so reading starts at byte 24 and goes on at 16, 8 and 0.
    const uint8_t* source[1] = {image.rgba.data() + static_cast<size_t>(m_Height - 1) * stride};
    const int sourceStride[1] = {-stride};
    sws_scale(m_Scaler, source, sourceStride, 0, m_Height, m_Picture->data, m_Picture->linesize);
    m_Picture->pts = pts;
    if (avcodec_send_frame(m_Video, m_Picture) < 0)
        return Fail("encode a frame of");
    Drain(m_Video, m_VideoStream);
}

// Wraps one buffer in a frame of its own and encodes it. Buffers stamped before the first image
// are dropped, as are all buffers after a failure.
void RecordingSession::EncodeSamples(const AudioBuffer& buffer)
{
    if (m_Failed || m_AudioCodec == nullptr || !m_HaveFirst || buffer.timestamp < m_FirstTimestamp)
        return;
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr)
        return Fail("encode audio of");
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->nb_samples = m_SampleCount;
    frame->sample_rate = m_SampleRate;
    av_channel_layout_copy(&frame->ch_layout, &m_AudioCodec->ch_layout);
    // At 48000 Hz, a buffer 10 ms after the first image starts at sample 480.
    int64_t pts = av_rescale(buffer.timestamp - m_FirstTimestamp, m_SampleRate, 1000000000);
    // Buffers must not overlap. If the last one covered samples 0 to 1023 and this one's stamp
    // gives 1008, it starts at 1024 instead. A later stamp is kept and leaves a gap.
    if (pts < m_NextAudioPts)
        pts = m_NextAudioPts;
    m_NextAudioPts = pts + m_SampleCount;
    frame->pts = pts;
    if (av_frame_get_buffer(frame, 0) < 0)
    {
        av_frame_free(&frame);
        return Fail("encode audio of");
    }
    // The frame's buffer was sized for m_SampleCount samples in m_ChannelCount channels, the same
    // product that SamplesPerBuffer used to fill this one.
    std::memcpy(frame->data[0], buffer.samples.data(), buffer.samples.size() * sizeof(float));
    const bool sent = avcodec_send_frame(m_AudioCodec, frame) >= 0;
    // The encoder keeps its own reference to the data, so the frame can be freed before the result
    // is looked at, on success and failure alike.
    av_frame_free(&frame);
    if (!sent)
        return Fail("encode audio of");
    Drain(m_AudioCodec, m_AudioStream);
}

// Moves the packets that are ready from an encoder into the file. The loop ends when the encoder
// wants more input, has been emptied or reports an error.
void RecordingSession::Drain(AVCodecContext* codec, AVStream* stream)
{
    while (avcodec_receive_packet(codec, m_Packet) >= 0)
    {
        // Writing the header may have changed the stream's time base, so times are converted from
        // the encoder's even though Open set both alike.
        av_packet_rescale_ts(m_Packet, codec->time_base, stream->time_base);
        m_Packet->stream_index = stream->index;
        // The muxer orders the packets of both tracks by time, which can mean holding one back
        // until the other track has caught up.
        if (av_interleaved_write_frame(m_Format, m_Packet) < 0)
            Fail("write");
        av_packet_unref(m_Packet);
    }
}

// Ends the file and frees everything. With writeTrailer, and if nothing has failed, the movie is
// completed and moved to its final name; otherwise the temporary file is deleted. The pointers are
// null afterwards, so a second call does no harm.
void RecordingSession::Close(bool writeTrailer)
{
    const bool finishing = writeTrailer && m_HeaderWritten && !m_Failed;
    if (finishing)
    {
        // A null frame tells the encoder that no more will come, so that it gives out the frames
        // it still holds.
        avcodec_send_frame(m_Video, nullptr);
        Drain(m_Video, m_VideoStream);
        if (m_AudioCodec != nullptr)
        {
            avcodec_send_frame(m_AudioCodec, nullptr);
            Drain(m_AudioCodec, m_AudioStream);
        }
        if (av_write_trailer(m_Format) < 0)
            Fail("finish");
    }
    m_HeaderWritten = false;
    // The file is closed before it is moved, so that its buffered bytes are written under the
    // temporary name.
    if (m_Format != nullptr && m_Format->pb != nullptr)
        avio_closep(&m_Format->pb);
    // The path is empty when Open failed before choosing one, or when an earlier Close has dealt
    // with the file.
    if (!m_WritingPath.empty())
    {
        // m_Failed is asked again because emptying the encoders or writing the trailer may have
        // failed since finishing was worked out.
        if (finishing && !m_Failed && !AtomicFileWriter::CommitTemporaryFile(m_WritingPath.c_str(), m_Path.c_str()))
            Fail("finish");
        else if (!finishing || m_Failed)
            unlink(m_WritingPath.c_str());
        m_WritingPath.clear();
    }
    avformat_free_context(m_Format);
    m_Format = nullptr;
    avcodec_free_context(&m_Video);
    avcodec_free_context(&m_AudioCodec);
    sws_freeContext(m_Scaler);
    m_Scaler = nullptr;
    av_frame_free(&m_Picture);
    av_packet_free(&m_Packet);
}
} // namespace

extern "C" {
// frameEncoded is called on the thread of the render event, recordingFinished on a recording's
// writer thread. A recording takes the finished callback that is set when its end is handled, not
// the one set at its start.
void NativeRecorderSetCallbacks(NativeRecorderFrameEncodedFunction frameEncoded, NativeRecorderFinishedFunction recordingFinished,
                                const char* outputFolder)
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.frameEncoded = frameEncoded;
    state.finished = recordingFinished;
    state.folder = outputFolder != nullptr ? outputFolder : "";
}

void NativeRecorderStart(int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval, bool audio,
                         int32_t sampleRate, int32_t sampleCount, int32_t channelCount)
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    // A start during a recording changes nothing; the running one goes on with its own settings.
    if (state.current)
        return;
    // The encoders' progress notes would flood the log; their errors stay.
    av_log_set_level(AV_LOG_ERROR);
    // Recordings whose files are finished leave the list.
    for (auto it = state.finishing.begin(); it != state.finishing.end();)
    {
        if ((*it)->IsDone())
        {
            (*it)->Join();
            it = state.finishing.erase(it);
        }
        else
            ++it;
    }
    // The bitwise or has its lowest bit set if either size is odd: 1280 and 721 are refused. The
    // audio values count only when audio is wanted, and the key frame interval is left to Open,
    // which raises the result to at least 1.
    if (width <= 0 || height <= 0 || (width | height) & 1 || framerate <= 0 || bitrate <= 0 ||
        (audio && (sampleRate <= 0 || sampleCount <= 0 || channelCount <= 0)))
    {
        ErrorString("The video recorder cannot record with these settings (sizes must be even and positive, rates positive).");
        return;
    }
    std::string path = state.folder + "/recording_" + LocalTimeStamp() + ".mov";
    auto recording = std::make_shared<RecordingSession>(std::move(path), width, height, framerate, bitrate, keyframeInterval, audio, sampleRate,
                                                 sampleCount, channelCount);
    // When Open fails, current stays empty and NativeRecorderIsRecording answers false. The
    // session is destroyed on return, which cleans up after it.
    if (recording->Open())
        state.current = std::move(recording);
}

// Ends the current recording without waiting for its file. While textures of it are still queued,
// the end has to queue behind them, or the writer could close the file before they are copied.
void NativeRecorderStop()
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (!state.current)
        return;
    bool texturesQueued = false;
    for (const QueuedFrame& frame : state.queued)
        texturesQueued = texturesQueued || frame.recording == state.current;
    // With no texture left to copy, nothing waits for a render event.
    if (texturesQueued)
        state.queued.push_back({kEndOfStream, 0, state.current});
    else
        state.current->Finish(state.finished);
    // The list keeps the recording alive while its writer works. A later start or
    // WaitForFinishedFiles takes it off.
    state.finishing.push_back(std::move(state.current));
    state.current = nullptr;
}

bool NativeRecorderIsRecording()
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.current != nullptr;
}

// Queues the frame even when nothing is recording; its recording is then null and the render event
// just reports the handle back. The texture must stay unchanged until that report.
void NativeRecorderEncodeFrame(intptr_t frameHandle, int64_t timestamp)
{
    RecorderState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.queued.push_back({frameHandle, timestamp, state.current});
}

void NativeRecorderEncodeFramePixels(const uint8_t* pixels, int64_t timestamp)
{
    std::shared_ptr<RecordingSession> recording;
    {
        RecorderState& state = State();
        std::lock_guard<std::mutex> lock(state.lock);
        // The copied pointer keeps the recording alive while the pixels are converted without the
        // lock.
        recording = state.current;
    }
    if (!recording || pixels == nullptr)
        return;
    const size_t count = static_cast<size_t>(recording->Width()) * recording->Height();
    VideoImage image;
    image.rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i)
    {
        // Moves alpha from the first byte to the last: 255, 10, 20, 30 becomes 10, 20, 30, 255.
        // The rows keep their order, so they have to come from the bottom up like those read from
        // a texture.
        const uint8_t* argb = pixels + i * 4;
        uint8_t* rgba = image.rgba.data() + i * 4;
        rgba[0] = argb[1];
        rgba[1] = argb[2];
        rgba[2] = argb[3];
        rgba[3] = argb[0];
    }
    image.timestamp = timestamp;
    recording->AddImage(std::move(image));
}

// Copies the samples before returning, so the caller may reuse its array. The array has to hold at
// least SamplesPerBuffer floats, as no length is passed.
void NativeRecorderEncodeSamples(const float* samples, int64_t timestamp)
{
    std::shared_ptr<RecordingSession> recording;
    {
        RecorderState& state = State();
        std::lock_guard<std::mutex> lock(state.lock);
        recording = state.current;
    }
    if (!recording || !recording->HasAudio() || samples == nullptr)
        return;
    AudioBuffer buffer;
    buffer.samples.assign(samples, samples + recording->SamplesPerBuffer());
    buffer.timestamp = timestamp;
    recording->AddSamples(std::move(buffer));
}

NativeRecorderRenderEventFunction NativeRecorderGetRenderEventFunction()
{
    return &RenderEvent;
}
}

namespace nativerecorder
{
bool ReadCurrentContextTexture(intptr_t frameHandle, int32_t width, int32_t height, uint8_t* rgba)
{
    return ReadGLTexture(frameHandle, width, height, rgba);
}

// Blocks until the writers of the recordings now being finished have closed and reported their
// files.
void WaitForFinishedFiles()
{
    // Only recordings whose end-of-stream marker a render event has reached
    // are being finished; the others stay listed.
    std::vector<std::shared_ptr<RecordingSession>> finishing;
    {
        RecorderState& state = State();
        std::lock_guard<std::mutex> lock(state.lock);
        for (auto it = state.finishing.begin(); it != state.finishing.end();)
        {
            if ((*it)->IsFinishing())
            {
                finishing.push_back(std::move(*it));
                it = state.finishing.erase(it);
            }
            else
                ++it;
        }
    }
    // Joined outside the shared lock: a finished callback that calls, say,
    // NativeRecorderIsRecording needs that lock, and waiting for its thread while holding it would
    // block both.
    for (const std::shared_ptr<RecordingSession>& recording : finishing)
        recording->Join();
}
} // namespace nativerecorder
