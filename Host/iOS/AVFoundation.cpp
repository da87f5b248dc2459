#include "Host/iOS/AVFoundation.h"

#include <pthread.h>

#include <condition_variable>
#include <thread>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "Host/iOS/Clock.h"
#include "Host/iOS/VirtualTimeHold.h"

namespace ios
{

const char* const kAVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
std::mutex g_LoadsMutex;
std::condition_variable g_LoadsEnded;
int g_RunningLoads = 0;

std::string AVErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
} // namespace

bool AVURLAsset::IsFileURL() const
{
    return m_URL.scheme == "file";
}

std::string AVURLAsset::Location() const
{
    return IsFileURL() ? m_URL.path : m_URL.AbsoluteString();
}

void AVURLAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    (void)keys; // "tracks" and "playable" come from one open of the movie.
    {
        std::lock_guard<std::mutex> lock(g_LoadsMutex);
        ++g_RunningLoads;
    }
    Ref<AVURLAsset> self(this);
    // The main thread's clock waits for the load and for what the completion
    // queues for the main thread (the release runs after it).
    HoldVirtualTime();
    std::thread([self, completion]() {
        pthread_setname_np(pthread_self(), "AVAssetLoading");
        self->Load();
        if (completion)
            completion();
        RunLoop::Main().DispatchMainAsync([] { ReleaseVirtualTime(); });
        {
            std::lock_guard<std::mutex> lock(g_LoadsMutex);
            --g_RunningLoads;
        }
        g_LoadsEnded.notify_all();
    }).detach();
}

void AVURLAsset::WaitForLoads()
{
    std::unique_lock<std::mutex> lock(g_LoadsMutex);
    g_LoadsEnded.wait(lock, []() { return g_RunningLoads == 0; });
}

void AVURLAsset::Load()
{
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    // A remote movie that does not answer fails instead of waiting for ever.
    av_dict_set(&options, "rw_timeout", "5000000", 0);
    int result = avformat_open_input(&format, Location().c_str(), nullptr, &options);
    av_dict_free(&options);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loaded = true;
    if (result < 0)
    {
        m_Failed = true;
        m_Error = "The movie could not be opened: " + AVErrorText(result);
        return;
    }
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
    {
        m_Failed = true;
        m_Error = "The movie could not be read: " + AVErrorText(result);
        avformat_close_input(&format);
        return;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !m_HasVideo)
        {
            m_HasVideo = true;
            m_Width = parameters->width;
            m_Height = parameters->height;
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            ++m_AudioTracks;
    }
    m_Duration = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;
    avformat_close_input(&format);
}

AVURLAsset::KeyStatus AVURLAsset::StatusOfValue(const std::string& key, std::string* error) const
{
    (void)key;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Loaded)
        return kKeyUnknown;
    if (m_Failed)
    {
        if (error != nullptr)
            *error = m_Error;
        return kKeyFailed;
    }
    return kKeyLoaded;
}

bool AVURLAsset::IsPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Loaded && !m_Failed && (m_HasVideo || m_AudioTracks > 0);
}

bool AVURLAsset::HasVideoTrack() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_HasVideo;
}

int AVURLAsset::NaturalWidth() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Width;
}

int AVURLAsset::NaturalHeight() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Height;
}

double AVURLAsset::DurationSeconds() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Duration;
}

int AVURLAsset::AudioTrackCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AudioTracks;
}

AVPlayer::AVPlayer(AVPlayerItem* item) : m_Item(item)
{
    TakeItem();
}

AVPlayer::~AVPlayer()
{
    if (m_EndTimer.Get() != nullptr)
        m_EndTimer->Invalidate();
}

void AVPlayer::TakeItem()
{
    Ref<AVPlayerItem> item = m_Item;
    Ref<AVPlayer> self(this);
    RunLoop::Main().DispatchMainAsync([self, item]() {
        if (item.Get() == nullptr)
            return;
        if (item->m_Status == 0)
        {
            item->m_Status = item->m_Asset->IsPlayable() ? 1 : 2;
            if (item->m_Status == 2 && item->m_Asset->StatusOfValue("playable", &item->m_Error) != AVURLAsset::kKeyFailed)
                item->m_Error = "Item cannot be played";
            if (self->m_Item.Get() == item.Get())
                self->ScheduleEnd();
            if (item->statusObserver)
                item->statusObserver(item->m_Status);
        }
        if (self->currentItemObserver && self->m_Item.Get() == item.Get())
            self->currentItemObserver(item.Get());
    });
}

void AVPlayer::ReplaceCurrentItem(AVPlayerItem* item)
{
    m_Item = item;
    m_TimeAtRateChange = 0.0;
    m_ClockAtRateChange = Clock::Main().Now();
    TakeItem();
    ScheduleEnd();
}

double AVPlayer::CurrentTime() const
{
    if (m_Item.Get() == nullptr)
        return 0.0;
    double time = m_TimeAtRateChange + (Clock::Main().Now() - m_ClockAtRateChange) * m_Rate;
    double duration = m_Item->DurationSeconds();
    return time < duration ? time : duration;
}

void AVPlayer::SetRate(float rate)
{
    m_TimeAtRateChange = CurrentTime();
    m_ClockAtRateChange = Clock::Main().Now();
    m_Rate = rate;
    ScheduleEnd();
}

void AVPlayer::Seek(double seconds)
{
    m_TimeAtRateChange = seconds < 0.0 ? 0.0 : seconds;
    m_ClockAtRateChange = Clock::Main().Now();
    ScheduleEnd();
}

void AVPlayer::ScheduleEnd()
{
    if (m_EndTimer.Get() != nullptr)
        m_EndTimer->Invalidate();
    m_EndTimer = nullptr;
    if (m_Item.Get() == nullptr || m_Rate <= 0.0f || m_Item->m_Status != 1)
        return;
    double remaining = (m_Item->DurationSeconds() - CurrentTime()) / m_Rate;
    AVPlayer* self = this;
    m_EndTimer = RunLoop::Main().ScheduleTimer(remaining > 0.0 ? remaining : 0.0, false, [self](Timer&) {
        self->m_TimeAtRateChange = self->CurrentTime();
        self->m_ClockAtRateChange = Clock::Main().Now();
        self->m_Rate = 0.0f;
        self->m_EndTimer = nullptr;
        Ref<AVPlayerItem> item = self->m_Item;
        if (item.Get() != nullptr && item->didPlayToEndObserver)
            item->didPlayToEndObserver();
    });
}

Ref<AVAssetReader> AVAssetReader::Create(AVURLAsset* asset, std::string* error)
{
    Ref<AVAssetReader> reader(new AVAssetReader());
    int result = avformat_open_input(&reader->m_Format, asset->Location().c_str(), nullptr, nullptr);
    if (result < 0 || avformat_find_stream_info(reader->m_Format, nullptr) < 0)
    {
        if (error != nullptr)
            *error = "The movie could not be opened for reading: " + AVErrorText(result);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    reader->m_VideoStream = av_find_best_stream(reader->m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (reader->m_VideoStream < 0 || codec == nullptr)
    {
        reader->m_VideoStream = -1;
        return reader;
    }
    AVStream* stream = reader->m_Format->streams[reader->m_VideoStream];
    reader->m_TimeBase = av_q2d(stream->time_base);
    reader->m_Decoder = avcodec_alloc_context3(codec);
    if (avcodec_parameters_to_context(reader->m_Decoder, stream->codecpar) < 0 || avcodec_open2(reader->m_Decoder, codec, nullptr) < 0)
    {
        if (error != nullptr)
            *error = "The movie's video cannot be decoded";
        reader->m_VideoStream = -1;
        return reader;
    }
    reader->m_Frame = av_frame_alloc();
    reader->m_Packet = av_packet_alloc();
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    sws_freeContext(m_Scaler);
    av_packet_free(&m_Packet);
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Decoder);
    if (m_Format != nullptr)
        avformat_close_input(&m_Format);
}

bool AVAssetReader::StartReading()
{
    if (m_Status != 0)
        return m_Status == 1;
    if (m_VideoStream < 0 || m_Decoder == nullptr)
    {
        m_Status = 3;
        m_Error = "The movie has no video track to read";
        return false;
    }
    m_Status = 1;
    return true;
}

void AVAssetReader::CancelReading()
{
    if (m_Status == 1 || m_Status == 0)
        m_Status = 4;
}

Ref<SampleBuffer> AVAssetReader::CopyNextSampleBuffer()
{
    while (m_Status == 1)
    {
        int received = avcodec_receive_frame(m_Decoder, m_Frame);
        if (received == 0)
        {
            int64_t stamp = m_Frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_Frame->best_effort_timestamp : m_Frame->pts;
            double time = stamp == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stamp) * m_TimeBase;
            if (time < m_Start - 1e-9)
                continue;
            if (time >= m_End - 1e-9)
            {
                m_Status = 2;
                return nullptr;
            }
            Ref<PixelBuffer> image = PixelBuffer::Create(m_Frame->width, m_Frame->height, kPixelFormat32BGRA);
            if (image.Get() == nullptr)
                continue;
            m_Scaler = sws_getCachedContext(m_Scaler, m_Frame->width, m_Frame->height, static_cast<AVPixelFormat>(m_Frame->format), m_Frame->width,
                                            m_Frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {image->Bytes(), nullptr, nullptr, nullptr};
            int strides[4] = {static_cast<int>(image->BytesPerRow()), 0, 0, 0};
            sws_scale(m_Scaler, m_Frame->data, m_Frame->linesize, 0, m_Frame->height, planes, strides);
            ++m_SamplesCopied;
            return Ref<SampleBuffer>(new SampleBuffer(image.Get(), time));
        }
        if (received == AVERROR_EOF)
        {
            m_Status = 2;
            return nullptr;
        }
        if (received != AVERROR(EAGAIN))
        {
            m_Status = 3;
            m_Error = "The movie's video could not be decoded: " + AVErrorText(received);
            return nullptr;
        }
        if (m_Flushing)
        {
            m_Status = 2;
            return nullptr;
        }
        // The decoder wants more: the next packet of the video track.
        for (;;)
        {
            int read = av_read_frame(m_Format, m_Packet);
            if (read < 0)
            {
                m_Flushing = true;
                avcodec_send_packet(m_Decoder, nullptr);
                break;
            }
            bool video = m_Packet->stream_index == m_VideoStream;
            if (video)
                avcodec_send_packet(m_Decoder, m_Packet);
            av_packet_unref(m_Packet);
            if (video)
                break;
        }
    }
    return nullptr;
}

} // namespace ios
