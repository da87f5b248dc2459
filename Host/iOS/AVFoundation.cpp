/*
 * Provides AVFoundation-style movie assets, readers, players and audio taps on top of FFmpeg.
 * OpenMovie chooses the source (local file, resource loader delegate or libcurl), and the asset's
 * load, the sample reader and the audio decoder all open movies through it. An asset loads its
 * facts on a thread of its own, and has to be loaded before a player takes its item, or the item
 * is judged unplayable. The player does not decode: it derives its time from the main clock and
 * arms a timer for the end. Video outputs and audio taps pull decoded data for the times they are
 * asked for.
 */
#include "Host/iOS/AVFoundation.h"

#include <pthread.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <curl/curl.h>
#include <openssl/crypto.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "Host/iOS/Clock.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/VirtualTimeHold.h"

namespace ios
{

const char* const kAVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
const char* const kAVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const kAVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
const char* const kAVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
const char* const kAVPlayerItemFailedToPlayToEndTimeErrorKey = "AVPlayerItemFailedToPlayToEndTimeErrorKey";

// A movie read through its asset's resource loader: libavformat's reads and
// seeks become loading requests answered by the delegate.
// A remote movie is read the same way, through libcurl (certificate checks
// on): ranged GETs of at least kRemoteBlock bytes, or the whole body when
// the server ignores the range.
struct LoaderInput
{
    // Keeps the asset, and with it the loader and URL, alive for as long as libavformat may call
    // back.
    Ref<AVURLAsset> asset;
    AVIOContext* io = nullptr;
    int64_t position = 0;
    // Total size in bytes, -1 until a content request, a Content-Range header or a whole body
    // tells it.
    int64_t length = -1;
    bool remote = false;
    // The last remote body fetched; its first byte is byte blockStart of the movie, and -1 there
    // means that nothing has been fetched.
    std::string block;
    int64_t blockStart = -1;
    bool blockIsWhole = false;
};

namespace
{
// Guards g_RunningLoads, the number of load threads not yet finished; g_LoadsEnded wakes
// WaitForLoads when one ends.
std::mutex g_LoadsMutex;
std::condition_variable g_LoadsEnded;
int g_RunningLoads = 0;

// Guards the programmed key failure, which is shared by all assets and used up by whichever loads
// come next.
std::mutex g_KeyFailuresMutex;
std::string g_FailingKey;
int g_KeyFailuresLeft = 0;

constexpr int kLoaderReadSize = 32768;

// The content facts first (a request without data), as the platform asks
// before it reads.
bool LearnLength(LoaderInput* input)
{
    if (input->length >= 0)
        return true;
    Ref<AVAssetResourceLoadingRequest> request(new AVAssetResourceLoadingRequest(input->asset->Url(), true, false, 0, 0));
    if (!input->asset->ResourceLoader().Load(request.Get()))
        return false;
    // The length is read as soon as Load returns, so the delegate has to fill in contentLength
    // inside that call; the wait further down is for data requests.
    input->length = request->ContentInformationRequest()->contentLength;
    return true;
}

// libavformat's read callback for a delegate's movie. A request is cut to what is left: with
// 100000 bytes of content and the position at 98304, a read of 32768 asks for 1696. It then polls
// for about five seconds at least and goes on with whatever has arrived by then.
int ReadThroughLoader(void* opaque, uint8_t* bytes, int size)
{
    LoaderInput* input = static_cast<LoaderInput*>(opaque);
    if (!LearnLength(input))
        return AVERROR(EIO);
    if (input->position >= input->length)
        return AVERROR_EOF;
    // Requests stay inside the content, as the platform's do.
    size = static_cast<int>(std::min<int64_t>(size, input->length - input->position));
    Ref<AVAssetResourceLoadingRequest> request(new AVAssetResourceLoadingRequest(input->asset->Url(), false, true, input->position, size));
    if (!input->asset->ResourceLoader().Load(request.Get()))
        return AVERROR(EIO);
    // The delegate may finish later on a thread of its own.
    for (int waited = 0; !request->IsFinished() && !request->IsCancelled() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Responses are joined in the order they came. Bytes beyond the requested size are dropped,
    // since the buffer holds no more; a short answer is fine, because the position moves by what
    // was copied and the next read asks for the rest.
    size_t copied = 0;
    for (const Ref<Data>& data : request->Responses())
    {
        const size_t take = std::min(data->Length(), static_cast<size_t>(size) - copied);
        std::memcpy(bytes + copied, data->Bytes(), take);
        copied += take;
    }
    input->position += static_cast<int64_t>(copied);
    // libavformat takes no 0 for "nothing read", so an empty answer is reported as the end of the
    // file.
    return copied == 0 ? AVERROR_EOF : static_cast<int>(copied);
}

constexpr int64_t kRemoteBlock = 262144;

size_t CollectBody(char* bytes, size_t size, size_t count, void* user)
{
    // libcurl treats a return value other than the size it passed in as a write error and aborts
    // the transfer, so the full count goes back.
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

size_t CollectTotal(char* bytes, size_t size, size_t count, void* user)
{
    // "Content-Range: bytes 0-99/1234" gives the total after the '/'.
    const std::string line(bytes, size * count);
    // libcurl calls this once per header line. The name is compared without case, as HTTP header
    // names have none.
    if (strncasecmp(line.c_str(), "Content-Range:", 14) == 0)
    {
        const size_t slash = line.find('/');
        // A total of "*" means that the server does not know the size; the caller's -1 then stays
        // and the known length is left alone.
        if (slash != std::string::npos && line.compare(slash + 1, 1, "*") != 0)
            *static_cast<int64_t*>(user) = std::strtoll(line.c_str() + slash + 1, nullptr, 10);
    }
    return size * count;
}

// Fetches one block starting at the given byte and replaces the cached block if the server answers
// 206 or 200. Any other status or a transfer error returns false and leaves the input as it was.
bool FetchRemote(LoaderInput* input, int64_t from)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    const std::string url = input->asset->Url().AbsoluteString();
    // Both ends of an HTTP range are inclusive, hence the - 1: from 0 the range is "0-262143",
    // which is 262144 bytes.
    const std::string range = std::to_string(from) + "-" + std::to_string(from + kRemoteBlock - 1);
    std::string body;
    int64_t total = -1;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which would not do in a process where several
    // threads transfer.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CollectTotal);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &total);
    // A remote movie that does not answer fails instead of waiting for ever.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    // Together these give up when the speed stays below 1 byte a second for 5 seconds, so a long
    // but moving download is not cut off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        return false;
    if (status == 206)
    {
        input->block = std::move(body);
        input->blockStart = from;
        input->blockIsWhole = false;
        if (total >= 0)
            input->length = total;
        return true;
    }
    if (status == 200)
    {
        // Status 200 means that the range was ignored and the body starts at byte 0, whatever
        // position was asked for. The block is marked whole so that it is not fetched again.
        input->block = std::move(body);
        input->blockStart = 0;
        input->blockIsWhole = true;
        input->length = static_cast<int64_t>(input->block.size());
        return true;
    }
    return false;
}

// libavformat's read callback for a remote movie. It serves from the cached block and fetches when
// the position lies outside it: at 300000 with the first block cached, it asks for
// "300000-562143". A read that reaches the block's end is short, and the next one fetches.
int ReadRemote(void* opaque, uint8_t* bytes, int size)
{
    LoaderInput* input = static_cast<LoaderInput*>(opaque);
    if (input->length >= 0 && input->position >= input->length)
        return AVERROR_EOF;
    const int64_t blockEnd = input->blockStart + static_cast<int64_t>(input->block.size());
    if (input->blockStart < 0 || input->position < input->blockStart || input->position >= blockEnd)
    {
        // Nothing lies beyond a whole body, so a position outside it is the end of the file, while
        // a failed fetch of a part is an I/O error.
        if (input->blockIsWhole || !FetchRemote(input, input->position))
            return input->blockIsWhole ? AVERROR_EOF : AVERROR(EIO);
    }
    const int64_t offset = input->position - input->blockStart;
    const int64_t available = static_cast<int64_t>(input->block.size()) - offset;
    if (available <= 0)
        return AVERROR_EOF;
    const int take = static_cast<int>(std::min<int64_t>(size, available));
    std::memcpy(bytes, input->block.data() + offset, static_cast<size_t>(take));
    input->position += take;
    return take;
}

// libavformat's seek callback. It moves the position without reading, so a target past the end
// succeeds here and the next read finds the end. AVSEEK_SIZE is a question for the length and
// leaves the position alone.
int64_t SeekThroughLoader(void* opaque, int64_t offset, int whence)
{
    LoaderInput* input = static_cast<LoaderInput*>(opaque);
    if (whence == AVSEEK_SIZE)
    {
        if (input->remote)
        {
            // The length comes along with a first block, which stays cached for the reads that
            // follow. If the fetch fails the length is still -1, which tells libavformat that the
            // size is unknown.
            if (input->length < 0)
                FetchRemote(input, 0);
            return input->length;
        }
        return LearnLength(input) ? input->length : -1;
    }
    // AVSEEK_FORCE is a flag added to whence, so it has to go before the value is compared with
    // SEEK_CUR and SEEK_END.
    whence &= ~AVSEEK_FORCE;
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = input->position + offset;
    else if (whence == SEEK_END)
        target = input->length >= 0 ? input->length + offset : -1;
    if (target < 0)
        return -1;
    input->position = target;
    return target;
}

// Opens the asset's movie: through the resource loader for a URL of another
// scheme than "file" when a delegate is set, else by location.
int OpenMovie(AVURLAsset* asset, AVFormatContext** format, LoaderInput** input, AVDictionary** options)
{
    const std::string& scheme = asset->Url().scheme;
    const bool remote = strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0;
    if (!remote && (asset->IsFileURL() || asset->ResourceLoader().Delegate() == nullptr))
    {
        // libavformat never opens a network protocol of its own.
        AVDictionary* local = nullptr;
        // avformat_open_input takes over the dictionary it is given and replaces it with the
        // options it did not use, so a local file works on a copy and the caller's options stay
        // unchanged.
        if (options != nullptr)
            av_dict_copy(&local, *options, 0);
        av_dict_set(&local, "protocol_whitelist", "file", 0);
        const int result = avformat_open_input(format, asset->Location().c_str(), nullptr, &local);
        av_dict_free(&local);
        return result;
    }
    // From here the caller owns both out values, even if the open fails, and has to pass them to
    // CloseMovie.
    LoaderInput* made = new LoaderInput();
    made->asset = asset;
    made->remote = remote;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kLoaderReadSize));
    made->io = avio_alloc_context(buffer, kLoaderReadSize, 0, made, remote ? &ReadRemote : &ReadThroughLoader, nullptr, &SeekThroughLoader);
    AVFormatContext* context = avformat_alloc_context();
    context->pb = made->io;
    // Tells libavformat that the I/O context is the caller's, so that closing the movie leaves it
    // for CloseMovie to free.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    *format = context;
    *input = made;
    return avformat_open_input(format, "", nullptr, options);
}

// Releases what OpenMovie made, after success or failure, and takes null values. The format goes
// first because it still refers to the I/O context, and the LoaderInput goes last because that
// context points to it. A failed avformat_open_input has already freed the format and set it to
// null, but not the custom I/O.
void CloseMovie(AVFormatContext** format, LoaderInput** input)
{
    if (*format != nullptr)
        avformat_close_input(format);
    *format = nullptr;
    if (*input != nullptr)
    {
        // The buffer is freed through the context, not through the pointer first allocated,
        // because libavformat may have replaced it with another.
        av_freep(&(*input)->io->buffer);
        avio_context_free(&(*input)->io);
        delete *input;
        *input = nullptr;
    }
}

uint32_t MediaSubtypeOf(const AVCodecParameters* parameters)
{
    if (parameters->codec_id == AV_CODEC_ID_RAWVIDEO)
    {
        if (parameters->format == AV_PIX_FMT_BGRA)
            return kPixelFormat32BGRA;
        if (parameters->format == AV_PIX_FMT_ARGB)
            return 32;
    }
    if (parameters->codec_id == AV_CODEC_ID_PRORES && parameters->codec_tag != 0)
    {
        const uint32_t tag = parameters->codec_tag;
        // FFmpeg keeps a tag's first character in the lowest byte, so "avc1" has 'a' in bits 0 to
        // 7; shifting by 0, 8, 16 and 24 passes the characters in reading order.
        return FourCharCode(static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16), static_cast<char>(tag >> 24));
    }
    const uint32_t tag = parameters->codec_tag;
    if (tag != 0)
        return FourCharCode(static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16), static_cast<char>(tag >> 24));
    return static_cast<uint32_t>(parameters->codec_id);
}

std::string AVErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
} // namespace

AVAssetResourceLoadingRequest::AVAssetResourceLoadingRequest(const URL& url, bool wantsContentInformation, bool wantsData,
                                                             int64_t offset, int64_t length)
    : m_URL(url), m_WantsInformation(wantsContentInformation), m_WantsData(wantsData)
{
    m_Data.requestedOffset = offset;
    m_Data.requestedLength = length;
    m_Data.currentOffset = offset;
}

// May be called several times for one request. The data is kept by reference and currentOffset
// moves on: a request at 1000 that gets 300 and then 200 bytes stands at 1500.
void AVAssetResourceLoadingRequest::RespondWithData(const Ref<Data>& data)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Responses.push_back(data);
    m_RespondedLength += data->Length();
    m_Data.currentOffset += static_cast<int64_t>(data->Length());
}

void AVAssetResourceLoadingRequest::FinishLoading()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Finished = true;
}

void AVAssetResourceLoadingRequest::Cancel()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Cancelled = true;
}

bool AVAssetResourceLoadingRequest::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Finished;
}

bool AVAssetResourceLoadingRequest::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cancelled;
}

// Returns a copy of the list, so the reader can walk it while a delegate's thread still adds to
// it.
std::vector<Ref<Data>> AVAssetResourceLoadingRequest::Responses() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Responses;
}

size_t AVAssetResourceLoadingRequest::RespondedLength() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_RespondedLength;
}

// Takes the lock exclusively and so waits for delegate calls in progress: once
// SetDelegate(nullptr) returns, Load no longer runs in the old delegate, which may then be
// destroyed. A delegate must not call this from inside its own request callback, since it would
// wait for itself.
void AVAssetResourceLoader::SetDelegate(AVAssetResourceLoaderDelegate* delegate)
{
    std::unique_lock<std::shared_mutex> lock(m_Mutex);
    m_Delegate = delegate;
}

AVAssetResourceLoaderDelegate* AVAssetResourceLoader::Delegate() const
{
    std::shared_lock<std::shared_mutex> lock(m_Mutex);
    return m_Delegate;
}

// Holds the lock in shared mode during the delegate's call, so loads on several threads can run
// side by side while the delegate cannot be changed under them. False means that there is no
// delegate or that it declined.
bool AVAssetResourceLoader::Load(AVAssetResourceLoadingRequest* request)
{
    std::shared_lock<std::shared_mutex> lock(m_Mutex);
    return m_Delegate != nullptr && m_Delegate->ShouldWaitForLoadingOfRequestedResource(request);
}

// Makes the next count loads, of any assets, report the key as failed. A new call replaces a
// programme that is not used up yet.
void AVURLAsset::FailNextKeyLoads(const std::string& key, int count)
{
    std::lock_guard<std::mutex> lock(g_KeyFailuresMutex);
    g_FailingKey = key;
    g_KeyFailuresLeft = count;
}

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
        // Counted before the thread starts, so a WaitForLoads called right after this method
        // cannot miss the load.
        std::lock_guard<std::mutex> lock(g_LoadsMutex);
        ++g_RunningLoads;
    }
    // The thread is detached and may outlast the caller's reference, so it holds one of its own.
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
        // A remote movie's reads went through OpenSSL: this thread's state of
        // the library goes before the load counts as ended (see the URL
        // connection's transfer threads).
        OPENSSL_thread_stop();
        {
            std::lock_guard<std::mutex> lock(g_LoadsMutex);
            --g_RunningLoads;
        }
        g_LoadsEnded.notify_all();
    }).detach();
}

// Blocks until no load thread is running. Completions have run by then, but what they queued for
// the main thread may still be waiting there.
void AVURLAsset::WaitForLoads()
{
    std::unique_lock<std::mutex> lock(g_LoadsMutex);
    g_LoadsEnded.wait(lock, []() { return g_RunningLoads == 0; });
}

// Opens the movie before taking m_Mutex, so the getters can answer while a slow source is being
// opened. From there to the end the lock is held, and a getter sees the finished result and not a
// half-filled track list.
void AVURLAsset::Load()
{
    AVFormatContext* format = nullptr;
    LoaderInput* input = nullptr;
    int result = OpenMovie(this, &format, &input, nullptr);
    std::string failedKey;
    {
        std::lock_guard<std::mutex> lock(g_KeyFailuresMutex);
        // One programmed failure is used up per load, whether or not the movie opens, and not per
        // key asked about.
        if (g_KeyFailuresLeft > 0)
        {
            --g_KeyFailuresLeft;
            failedKey = g_FailingKey;
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loaded = true;
    m_FailedKey = failedKey;
    m_Tracks.clear();
    if (result < 0)
    {
        m_Failed = true;
        m_Error = "The movie could not be opened: " + AVErrorText(result);
        CloseMovie(&format, &input);
        return;
    }
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
    {
        m_Failed = true;
        m_Error = "The movie could not be read: " + AVErrorText(result);
        CloseMovie(&format, &input);
        return;
    }
    // FFmpeg gives the duration in units of 1 / AV_TIME_BASE, that is in microseconds: 2500000
    // becomes 2.5 seconds. An unknown duration is not positive and becomes 0.
    m_Duration = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        AVAssetTrack track;
        // The ID is the stream's index plus one and counts skipped streams too, so that
        // DecodeAudioTrack can get the index back by subtracting one.
        track.trackID = static_cast<int32_t>(i + 1);
        track.durationSeconds = stream->duration > 0 ? static_cast<double>(stream->duration) * av_q2d(stream->time_base) : m_Duration;
        // Time bases of 1/n are the common case; others get the platform's
        // usual movie time scale.
        track.naturalTimeScale = stream->time_base.num == 1 && stream->time_base.den > 0 ? stream->time_base.den : 600;
        if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
            track.languageCode = std::string(language->value) == "und" ? "" : language->value;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            track.isVideo = true;
            track.mediaSubtype = MediaSubtypeOf(parameters);
            track.formatDepth = parameters->bits_per_coded_sample;
            track.width = parameters->width;
            track.height = parameters->height;
            // A rate of 30000/1001 gives about 29.97. The denominator is checked because FFmpeg
            // leaves it 0 when the rate is unknown.
            track.nominalFrameRate = stream->avg_frame_rate.den != 0 ? static_cast<float>(av_q2d(stream->avg_frame_rate)) : 0.0f;
            track.estimatedDataRate = static_cast<float>(parameters->bit_rate > 0 ? parameters->bit_rate : format->bit_rate);
            // The first video stream sets the asset's natural size; further ones are just listed
            // as tracks.
            if (!m_HasVideo)
            {
                m_HasVideo = true;
                m_Width = parameters->width;
                m_Height = parameters->height;
            }
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            track.isAudio = true;
            track.channelsPerFrame = static_cast<uint32_t>(parameters->ch_layout.nb_channels);
            track.sampleRate = parameters->sample_rate;
            track.hasFormatDescription = parameters->sample_rate > 0;
            ++m_AudioTracks;
        }
        else
            continue;
        m_Tracks.push_back(track);
    }
    CloseMovie(&format, &input);
}

std::vector<AVAssetTrack> AVURLAsset::VideoTracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<AVAssetTrack> tracks;
    for (const AVAssetTrack& track : m_Tracks)
        if (track.isVideo)
            tracks.push_back(track);
    return tracks;
}

std::vector<AVAssetTrack> AVURLAsset::AudioTracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<AVAssetTrack> tracks;
    for (const AVAssetTrack& track : m_Tracks)
        if (track.isAudio)
            tracks.push_back(track);
    return tracks;
}

// The answers come in order of precedence: unknown before a load, then the programmed failure for
// its own key, then a real failure for whatever key, else loaded. The key's name is not checked,
// so an unfamiliar one counts as loaded. The error is written only for a failed key.
AVURLAsset::KeyStatus AVURLAsset::StatusOfValue(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Loaded)
        return kKeyUnknown;
    if (!m_FailedKey.empty() && key == m_FailedKey)
    {
        if (error != nullptr)
            *error = "The key \"" + key + "\" could not be loaded";
        return kKeyFailed;
    }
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

// Takes the asset's duration as it is at this moment, so the asset should be loaded first; a later
// load does not change the composition.
void AVMutableComposition::InsertTimeRangeOfAsset(AVURLAsset* asset)
{
    m_Asset = asset;
    m_Duration = asset != nullptr ? asset->DurationSeconds() : 0.0;
}

double AVPlayerItem::DurationSeconds() const
{
    return m_Composition.Get() != nullptr ? m_Composition->DurationSeconds() : m_Asset->DurationSeconds();
}

// Seconds of the item's time line per second of the source. A 4 second movie stretched to 8 gives
// 2, so item time 6 is source time 3. It is 1 without a composition or a known source duration,
// which also keeps the division from a zero.
double AVPlayerItem::TimeLineScale() const
{
    const double source = m_Asset->DurationSeconds();
    if (m_Composition.Get() == nullptr || source <= 0.0)
        return 1.0;
    return m_Composition->DurationSeconds() / source;
}

// Builds the list at the first call, video tracks before audio, and hands out the same list from
// then on, so changes a caller makes through the reference last. Tracks the asset learns of after
// that call do not appear.
std::vector<AVPlayerItem::Track>& AVPlayerItem::Tracks()
{
    if (!m_TracksMade)
    {
        m_TracksMade = true;
        for (const AVAssetTrack& track : m_Asset->VideoTracks())
            m_Tracks.push_back(Track{track, true});
        for (const AVAssetTrack& track : m_Asset->AudioTracks())
            m_Tracks.push_back(Track{track, true});
    }
    return m_Tracks;
}

void AVPlayerItem::AddOutput(AVPlayerItemVideoOutput* output)
{
    // An output that already belongs to an item is ignored, even if that item is another one: it
    // has a single back pointer and follows one time line.
    if (output == nullptr || output->m_Item != nullptr)
        return;
    output->m_Item = this;
    m_Outputs.push_back(Ref<AVPlayerItemVideoOutput>(output));
}

void AVPlayerItem::RemoveOutput(AVPlayerItemVideoOutput* output)
{
    for (size_t i = 0; i < m_Outputs.size(); ++i)
    {
        if (m_Outputs[i].Get() == output)
        {
            // The output is detached and reset before the erase, since that may drop the last
            // reference to it.
            output->m_Item = nullptr;
            output->Restart();
            m_Outputs.erase(m_Outputs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// A whole audio track decoded to planar floats.
struct DecodedAudio
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;
};

namespace
{
// Decodes the whole track into memory. When the movie cannot be opened, the ID is not an audio
// track or no decoder fits, the result is not null but has rate 0 and no channels, which the
// callers treat as silence.
std::shared_ptr<DecodedAudio> DecodeAudioTrack(AVURLAsset* asset, int32_t trackID)
{
    std::shared_ptr<DecodedAudio> decoded = std::make_shared<DecodedAudio>();
    AVFormatContext* format = nullptr;
    LoaderInput* input = nullptr;
    if (OpenMovie(asset, &format, &input, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
    {
        CloseMovie(&format, &input);
        return decoded;
    }
    const int index = trackID - 1;
    AVCodecContext* decoder = nullptr;
    if (index >= 0 && index < static_cast<int>(format->nb_streams) && format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
    {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        decoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        if (decoder != nullptr && (avcodec_parameters_to_context(decoder, parameters) < 0 || avcodec_open2(decoder, codec, nullptr) < 0))
            avcodec_free_context(&decoder);
    }
    if (decoder != nullptr)
    {
        decoded->sampleRate = decoder->sample_rate;
        const int channels = decoder->ch_layout.nb_channels;
        decoded->channels.resize(static_cast<size_t>(channels));
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Takes out all the frames that are ready. Running it after each packet keeps the
        // decoder's output from filling up, in which case it would refuse the next packet.
        auto drain = [&]() {
            while (avcodec_receive_frame(decoder, frame) == 0)
            {
                for (int c = 0; c < channels; ++c)
                {
                    std::vector<float>& out = decoded->channels[static_cast<size_t>(c)];
                    for (int i = 0; i < frame->nb_samples; ++i)
                    {
                        // Planar formats have one array per channel; packed ones interleave them,
                        // so frame 3 of the right stereo channel is at 3 * 2 + 1 = 7. Dividing
                        // 16-bit samples by 32768 maps -32768 to -1 and 16384 to 0.5. Samples of
                        // other formats stay 0, which keeps the length right.
                        float value = 0.0f;
                        if (frame->format == AV_SAMPLE_FMT_FLTP)
                            value = reinterpret_cast<const float*>(frame->extended_data[c])[i];
                        else if (frame->format == AV_SAMPLE_FMT_FLT)
                            value = reinterpret_cast<const float*>(frame->extended_data[0])[i * channels + c];
                        else if (frame->format == AV_SAMPLE_FMT_S16P)
                            value = reinterpret_cast<const int16_t*>(frame->extended_data[c])[i] / 32768.0f;
                        else if (frame->format == AV_SAMPLE_FMT_S16)
                            value = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i * channels + c] / 32768.0f;
                        out.push_back(value);
                    }
                }
            }
        };
        while (av_read_frame(format, packet) >= 0)
        {
            if (packet->stream_index == index)
                avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            drain();
        }
        // A null packet starts draining, which brings out the last frames the decoder was still
        // holding back.
        avcodec_send_packet(decoder, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }
    CloseMovie(&format, &input);
    return decoded;
}
} // namespace

Ref<MTAudioProcessingTap> MTAudioProcessingTap::Create(const MTAudioProcessingTapCallbacks& callbacks, uint32_t flags)
{
    (void)flags;
    // RenderAudio calls process without a check, so a tap without it is refused here. The other
    // callbacks are optional.
    if (callbacks.process == nullptr)
        return nullptr;
    Ref<MTAudioProcessingTap> tap(new MTAudioProcessingTap());
    tap->m_Callbacks = callbacks;
    if (callbacks.init != nullptr)
        callbacks.init(tap.Get(), callbacks.clientInfo, &tap->m_Storage);
    return tap;
}

// Undoes the set-up in reverse: unprepare first, and just for a tap that has been rendered, then
// finalize.
MTAudioProcessingTap::~MTAudioProcessingTap()
{
    if (m_Prepared && m_Callbacks.unprepare != nullptr)
        m_Callbacks.unprepare(this);
    if (m_Callbacks.finalize != nullptr)
        m_Callbacks.finalize(this);
}

// Meant to be called from a tap's process callback, after RenderAudio has filled the source. It
// gives the smaller of the frames asked for and those there: 1024 asked with 1000 left gives 1000
// frames and 4000 bytes a channel.
int MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap* tap, int64_t numberFrames, AudioBufferList* bufferListInOut, uint32_t* flagsOut,
                                       CMTimeRange* timeRangeOut, int64_t* numberFramesOut)
{
    if (tap == nullptr || bufferListInOut == nullptr || numberFrames < 0)
        return -50;
    const size_t channels = tap->m_Source.size();
    const int64_t available = channels == 0 ? 0 : static_cast<int64_t>(tap->m_Source[0].size());
    const int64_t frames = std::min(numberFrames, available);
    bufferListInOut->buffers.resize(channels);
    for (size_t c = 0; c < channels; ++c)
    {
        AudioBuffer& buffer = bufferListInOut->buffers[c];
        buffer.numberChannels = 1;
        // The buffers point straight into the tap's own samples without a copy, so they are valid
        // until the next RenderAudio replaces them. Writing to them changes the source.
        buffer.data = tap->m_Source[c].data();
        buffer.dataByteSize = static_cast<uint32_t>(frames * static_cast<int64_t>(sizeof(float)));
    }
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (timeRangeOut != nullptr)
    {
        // The first block after a seek has no valid time range, which lets the callback notice the
        // jump; a track that could not be decoded has none either, as its rate is 0.
        if (tap->m_Discontinuity || tap->m_SampleRate <= 0.0)
            *timeRangeOut = CMTimeRange{CMTimeInvalid(), CMTimeInvalid()};
        else
            *timeRangeOut = CMTimeRange{CMTimeMakeWithSeconds(tap->m_SourceTime, static_cast<int32_t>(tap->m_SampleRate)),
                                        CMTimeMake(frames, static_cast<int32_t>(tap->m_SampleRate))};
    }
    if (numberFramesOut != nullptr)
        *numberFramesOut = frames;
    return 0;
}

// The mix has a lock of its own, so it can be replaced during a render; that render keeps its
// reference to the old mix and the next one takes the new.
void AVPlayerItem::SetAudioMix(const Ref<AVAudioMix>& mix)
{
    std::lock_guard<std::mutex> lock(m_MixMutex);
    m_AudioMix = mix;
}

Ref<AVAudioMix> AVPlayerItem::AudioMix() const
{
    std::lock_guard<std::mutex> lock(m_MixMutex);
    return m_AudioMix;
}

// Feeds the next frames of source audio to the taps of the mix. All taps of one call start at the
// same source time, which moves on once after the loop, so the tracks stay in step. Without a mix,
// or with no frames to render, nothing happens and the position stays.
void AVPlayerItem::RenderAudio(int64_t frames)
{
    Ref<AVAudioMix> mix = AudioMix();
    if (mix.Get() == nullptr || frames <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_RenderMutex);
    // The acquire pairs with the release in AVPlayer::Seek: whoever sees the new generation also
    // sees the source time stored before it. A changed generation means a seek since the last
    // render, so the position is taken over and the taps are told of the jump.
    const int generation = m_SeekGeneration.load(std::memory_order_acquire);
    const bool discontinuity = generation != m_RenderedGeneration;
    if (discontinuity)
    {
        m_RenderedGeneration = generation;
        m_RenderSourceTime = m_SeekSourceTime.load(std::memory_order_relaxed);
    }
    double advanced = 0.0;
    int64_t tapBytes = 0;
    for (const Ref<AVAudioMixInputParameters>& parameters : mix->InputParameters())
    {
        MTAudioProcessingTap* tap = parameters->AudioTapProcessor();
        if (tap == nullptr)
            continue;
        // A track is decoded at its first render and then kept, so that call is the slow one. A
        // failed decode is kept as well, as an empty result, and not tried again.
        std::shared_ptr<DecodedAudio>& decoded = m_DecodedAudio[parameters->TrackID()];
        if (decoded == nullptr)
            decoded = DecodeAudioTrack(m_Asset.Get(), parameters->TrackID());
        // The + 0.5 rounds to the nearest sample instead of cutting off: 1.5 seconds at 48000
        // gives sample 72000 even if the product falls just short of it.
        const int64_t first = static_cast<int64_t>(m_RenderSourceTime * decoded->sampleRate + 0.5);
        tap->m_Source.assign(decoded->channels.size(), std::vector<float>());
        for (size_t c = 0; c < decoded->channels.size(); ++c)
        {
            const std::vector<float>& all = decoded->channels[c];
            // Both ends are limited to the track's length, so a block across the end is short and
            // one past it is empty; process is called all the same.
            const int64_t begin = std::min<int64_t>(first, static_cast<int64_t>(all.size()));
            const int64_t end = std::min<int64_t>(begin + frames, static_cast<int64_t>(all.size()));
            tap->m_Source[c].assign(all.begin() + begin, all.begin() + end);
        }
        tap->m_SourceTime = m_RenderSourceTime;
        tap->m_SampleRate = decoded->sampleRate;
        tap->m_Discontinuity = discontinuity;
        if (!tap->m_Prepared && tap->m_Callbacks.prepare != nullptr)
        {
            AudioStreamBasicDescription format;
            format.sampleRate = decoded->sampleRate;
            format.channelsPerFrame = static_cast<uint32_t>(decoded->channels.size());
            tap->m_Callbacks.prepare(tap, 4096, &format);
        }
        tap->m_Prepared = true;
        AudioBufferList buffers;
        int64_t framesOut = 0;
        uint32_t flagsOut = 0;
        tap->m_Callbacks.process(tap, frames, 0, &buffers, &framesOut, &flagsOut);
        for (const AudioBuffer& buffer : buffers.buffers)
            tapBytes += buffer.dataByteSize;
        // A track that could not be decoded has rate 0 and must not be divided by; it adds no
        // progress of its own.
        if (decoded->sampleRate > 0.0)
            advanced = static_cast<double>(frames) / decoded->sampleRate;
    }
    m_RenderSourceTime += advanced;
    m_LastRenderedTapBytes.store(tapBytes, std::memory_order_relaxed);
}

bool AVPlayerItem::CanStepForward() const
{
    return m_Asset->HasVideoTrack();
}

// Steps by whole source frames, back for a negative count, and leaves the player paused. At 25
// frames a second on a time line stretched by 2, one frame is 2 / 25 = 0.08 seconds. Without a
// known rate 30 is assumed. An item that is not its player's current one does nothing.
void AVPlayerItem::StepByCount(int frames)
{
    if (m_Player == nullptr || m_Player->m_Item.Get() != this)
        return;
    const std::vector<AVAssetTrack> video = m_Asset->VideoTracks();
    const double rate = video.empty() || video[0].nominalFrameRate <= 0.0f ? 30.0 : video[0].nominalFrameRate;
    m_Player->Pause();
    m_Player->Seek(m_Player->CurrentTime() + frames * TimeLineScale() / rate);
}

namespace
{
// The decoder behind a video output, with its lookahead sample.
class OutputReader : public Object
{
public:
    explicit OutputReader(Ref<AVAssetReader> reader) : reader(std::move(reader)) {}
    Ref<AVAssetReader> reader;
};
} // namespace

AVPlayerItemVideoOutput::~AVPlayerItemVideoOutput() = default;

// Drops the decoder and its samples; the next AdvanceTo opens the movie again and decodes from its
// start.
void AVPlayerItemVideoOutput::Restart()
{
    m_Reader = nullptr;
    m_Current = nullptr;
    m_Next = nullptr;
    m_Handed = nullptr;
}

// Moves on until m_Current is the last frame at or before the time and m_Next the first one after
// it. With frames at 0, 0.04 and 0.08, time 0.05 leaves 0.04 current and 0.08 next. The small
// tolerance lets a time that rounding put just below a frame still reach it.
void AVPlayerItemVideoOutput::AdvanceTo(double sourceSeconds)
{
    if (m_Item == nullptr)
        return;
    const SampleBuffer* handed = static_cast<const SampleBuffer*>(m_Handed.Get());
    // The reader can only go forward, so a time before the frame last handed out means starting
    // over.
    if (handed != nullptr && sourceSeconds < handed->PresentationTime() - 1e-6)
        Restart();
    if (m_Reader.Get() == nullptr)
    {
        Ref<AVAssetReader> reader = AVAssetReader::Create(m_Item->Asset(), nullptr);
        if (reader.Get() == nullptr || !reader->StartReading())
            return;
        m_Reader = Ref<Object>(new OutputReader(reader));
        m_Next = reader->CopyNextSampleBuffer();
    }
    AVAssetReader* reader = static_cast<OutputReader*>(m_Reader.Get())->reader.Get();
    while (m_Next.Get() != nullptr && static_cast<SampleBuffer*>(m_Next.Get())->PresentationTime() <= sourceSeconds + 1e-6)
    {
        m_Current = m_Next;
        m_Next = reader->CopyNextSampleBuffer();
    }
}

// Not a mere question: it decodes up to the time asked for. The answer stays true until
// CopyPixelBufferForItemTime hands the frame out, and is then false until a later frame is due.
bool AVPlayerItemVideoOutput::HasNewPixelBufferForItemTime(const CMTime& itemTime)
{
    if (m_Item == nullptr || !CMTimeIsNumeric(itemTime))
        return false;
    AdvanceTo(CMTimeGetSeconds(itemTime) / m_Item->TimeLineScale());
    return m_Current.Get() != nullptr && m_Current.Get() != m_Handed.Get();
}

// Hands out a frame once; asked again before the next frame is due, it returns null, and the
// caller goes on showing the one it has.
Ref<PixelBuffer> AVPlayerItemVideoOutput::CopyPixelBufferForItemTime(const CMTime& itemTime)
{
    if (!HasNewPixelBufferForItemTime(itemTime))
        return nullptr;
    m_Handed = m_Current;
    return Ref<PixelBuffer>(static_cast<SampleBuffer*>(m_Current.Get())->ImageBuffer());
}

AVPlayer::AVPlayer(AVPlayerItem* item) : m_Item(item)
{
    if (item != nullptr)
        item->m_Player = this;
    TakeItem();
}

// The end timer's callback holds a plain pointer to the player, so it has to be cancelled here.
// The item's back pointer is cleared only if it still names this player, since another may have
// taken the item.
AVPlayer::~AVPlayer()
{
    if (m_EndTimer.Get() != nullptr)
        m_EndTimer->Invalidate();
    if (m_Item.Get() != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
}

// Decides on the main loop whether the item can be played, so observers set right after the player
// is made are still in time. The queued call holds references to both player and item.
void AVPlayer::TakeItem()
{
    Ref<AVPlayerItem> item = m_Item;
    Ref<AVPlayer> self(this);
    RunLoop::Main().DispatchMainAsync([self, item]() {
        if (item.Get() == nullptr)
            return;
        // The status is settled once, 1 for playable and 2 for not, so an item taken a second time
        // is not judged or announced again.
        if (item->m_Status == 0)
        {
            item->m_Status = item->m_Asset->IsPlayable() ? 1 : 2;
            if (item->m_Status == 2 && item->m_Asset->StatusOfValue("playable", &item->m_Error) != AVURLAsset::kKeyFailed)
                item->m_Error = "Item cannot be played";
            // ScheduleEnd did nothing while the status was still 0, so a rate set before this
            // point gets its end timer here.
            if (self->m_Item.Get() == item.Get())
                self->ScheduleEnd();
            if (item->statusObserver)
                item->statusObserver(item->m_Status);
        }
        if (self->currentItemObserver && self->m_Item.Get() == item.Get())
            self->currentItemObserver(item.Get());
    });
}

// Releases the old item, starts the new one at time 0 and keeps the rate, so a playing player goes
// on playing. The last call cancels the old item's timer and arms one at once for an item that is
// already playable; a new one gets its timer from TakeItem.
void AVPlayer::ReplaceCurrentItem(AVPlayerItem* item)
{
    if (m_Item.Get() != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    m_Item = item;
    if (item != nullptr)
        item->m_Player = this;
    m_TimeAtRateChange = 0.0;
    m_ClockAtRateChange = Clock::Main().Now();
    TakeItem();
    ScheduleEnd();
}

// Nothing ticks: the time is the position at the last change plus the clock time since then
// multiplied by the rate. From position 3, two seconds later at rate 1.5, it is 6. The result is
// kept between 0 and the item's duration.
double AVPlayer::CurrentTime() const
{
    if (m_Item.Get() == nullptr)
        return 0.0;
    double time = m_TimeAtRateChange + (Clock::Main().Now() - m_ClockAtRateChange) * m_Rate;
    double duration = m_Item->DurationSeconds();
    if (time < 0.0)
        return 0.0;
    return time < duration ? time : duration;
}

// Seeks at once and records the tolerances without applying them. The completion comes later on
// the main loop, with false if another SeekTo has begun in the meantime; a plain Seek does not
// count as one.
void AVPlayer::SeekTo(double seconds, double toleranceBefore, double toleranceAfter, std::function<void(bool finished)> completion)
{
    m_LastToleranceBefore = toleranceBefore;
    m_LastToleranceAfter = toleranceAfter;
    const int seek = ++m_SeekCount;
    Seek(seconds);
    if (!completion)
        return;
    Ref<AVPlayer> self(this);
    RunLoop::Main().DispatchMainAsync([self, seek, completion]() { completion(self->m_SeekCount == seek); });
}

// The order matters: CurrentTime still needs the old rate and the old clock value, so the position
// is fixed before they are replaced. After 4 seconds at rate 1, a change to 2 goes on from 4;
// setting the rate first would give 8.
void AVPlayer::SetRate(float rate)
{
    m_TimeAtRateChange = CurrentTime();
    m_ClockAtRateChange = Clock::Main().Now();
    m_Rate = rate;
    ScheduleEnd();
}

void AVPlayer::Seek(double seconds)
{
    if (m_Item.Get() != nullptr)
    {
        // The source time is stored before the generation is raised with release, so a render on
        // another thread cannot see the new generation with the old time. Item time 6 on a time
        // line stretched by 2 is stored as 3.
        m_Item->m_SeekSourceTime.store((seconds < 0.0 ? 0.0 : seconds) / m_Item->TimeLineScale(), std::memory_order_relaxed);
        m_Item->m_SeekGeneration.fetch_add(1, std::memory_order_release);
    }
    m_TimeAtRateChange = seconds < 0.0 ? 0.0 : seconds;
    m_ClockAtRateChange = Clock::Main().Now();
    ScheduleEnd();
}

// Replaces the end timer to fit the present position, rate and item, so each change of one of
// these has to call it. No timer is set when the player is stopped, runs backwards or has an item
// that is not playable.
void AVPlayer::ScheduleEnd()
{
    if (m_EndTimer.Get() != nullptr)
        m_EndTimer->Invalidate();
    m_EndTimer = nullptr;
    if (m_Item.Get() == nullptr || m_Rate <= 0.0f || m_Item->m_Status != 1)
        return;
    // Clock time left, not item time: at 4 of 10 seconds with rate 2 the end is 3 seconds away.
    double remaining = (m_Item->DurationSeconds() - CurrentTime()) / m_Rate;
    AVPlayer* self = this;
    m_EndTimer = RunLoop::Main().ScheduleTimer(remaining > 0.0 ? remaining : 0.0, false, [self](Timer&) {
        self->m_TimeAtRateChange = self->CurrentTime();
        self->m_ClockAtRateChange = Clock::Main().Now();
        // The position was fixed just above, since with the rate at 0 CurrentTime would no longer
        // count the time played.
        if (self->m_ActionAtItemEnd != 2)
            self->m_Rate = 0.0f;
        // Cleared before the observer runs, because the observer may seek or set a rate, and the
        // timer that arms must not be wiped out afterwards.
        self->m_EndTimer = nullptr;
        // A reference of its own keeps the item alive if the observer replaces it, and the
        // notification still names the item that ended.
        Ref<AVPlayerItem> item = self->m_Item;
        if (item.Get() != nullptr && item->didPlayToEndObserver)
            item->didPlayToEndObserver();
        if (item.Get() != nullptr)
            NotificationCenter::Default().Post(kAVPlayerItemDidPlayToEndTimeNotification, item);
    });
}

// Returns null only when the movie cannot be opened or read. A movie without usable video still
// gives a reader, with m_VideoStream at -1, and the failure then shows in StartReading.
Ref<AVAssetReader> AVAssetReader::Create(AVURLAsset* asset, std::string* error)
{
    Ref<AVAssetReader> reader(new AVAssetReader());
    int result = OpenMovie(asset, &reader->m_Format, &reader->m_Input, nullptr);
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

// Also runs for a reader that Create gave up halfway; the freeing functions and CloseMovie accept
// members that are still null.
AVAssetReader::~AVAssetReader()
{
    sws_freeContext(m_Scaler);
    av_packet_free(&m_Packet);
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Decoder);
    CloseMovie(&m_Format, &m_Input);
}

// The status goes from 0 (not started) to 1 (reading), and ends at 2 (all read), 3 (failed) or 4
// (cancelled). A second call does not start over; it tells whether reading is still going on.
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

// Returns the next frame as BGRA, or null once reading has ended; the status then tells why. The
// loop first asks the decoder for a frame and feeds it a packet only when it has none, because one
// packet may give no frame or several.
Ref<SampleBuffer> AVAssetReader::CopyNextSampleBuffer()
{
    while (m_Status == 1)
    {
        int received = avcodec_receive_frame(m_Decoder, m_Frame);
        if (received == 0)
        {
            // The time stamp counts in units of the stream's time base: 1200 at 1/600 is 2
            // seconds. A frame without any stamp is placed at 0.
            int64_t stamp = m_Frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_Frame->best_effort_timestamp : m_Frame->pts;
            double time = stamp == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stamp) * m_TimeBase;
            // There is no seek to the start, so earlier frames are decoded and dropped here; later
            // frames may depend on them.
            if (time < m_Start - 1e-9)
                continue;
            // The end is exclusive: the first frame at or past it ends the reading and is not
            // returned.
            if (time >= m_End - 1e-9)
            {
                m_Status = 2;
                return nullptr;
            }
            Ref<PixelBuffer> image = PixelBuffer::Create(m_Frame->width, m_Frame->height, kPixelFormat32BGRA);
            if (image.Get() == nullptr)
                continue;
            // Width and height stay the same, so this converts the pixel format alone. The cached
            // context is reused until a frame's size or format differs.
            m_Scaler = sws_getCachedContext(m_Scaler, m_Frame->width, m_Frame->height, static_cast<AVPixelFormat>(m_Frame->format), m_Frame->width,
                                            m_Frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {image->Bytes(), nullptr, nullptr, nullptr};
            // The destination's own row length is passed because its rows may be longer than width
            // * 4.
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
                // At the end of the file a null packet makes the decoder give out the frames it
                // still holds; the loop goes on receiving them until it reports the end.
                m_Flushing = true;
                avcodec_send_packet(m_Decoder, nullptr);
                break;
            }
            bool video = m_Packet->stream_index == m_VideoStream;
            if (video)
                avcodec_send_packet(m_Decoder, m_Packet);
            av_packet_unref(m_Packet);
            // Packets of other streams are thrown away, and the loop reads on until the decoder
            // has been given one of the video stream.
            if (video)
                break;
        }
    }
    return nullptr;
}

} // namespace ios
