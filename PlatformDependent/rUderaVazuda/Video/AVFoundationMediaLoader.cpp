/*
 * Plays one video through an AVPlayer and hands its frames out as pixel buffers. Opening creates
 * an asset and loads its keys asynchronously; Prepare then builds the item and the player, and
 * once the item is attached and its track facts are taken, ConfigureOutput adds the video output
 * and playback may start. Asynchronous load and seek completions go through the update queue,
 * which UpdateQueueFlush runs. Callers speak in clip time, while the item may run on a composition
 * shortened by m_CompositionRateMultiplier, so times are divided by it on the way in and
 * multiplied by it on the way out. For files, the asset's byte requests are answered from the data
 * provider. Close undoes all of it and also forgets the callbacks.
 */
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

#include "Host/iOS/Clock.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Value.h"
#include "PlatformDependent/rUderaVazuda/Video/VideoDataProvider.h"
#include "PlatformDependent/rUderaVazuda/Video/VideoReadBufferPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kTimeDomain = "AVAudioTimePitchAlgorithmTimeDomain";
constexpr const char* kVarispeed = "AVAudioTimePitchAlgorithmVarispeed";
constexpr uint64_t kSmallestChunk = 131072;
constexpr uint64_t kLargestChunk = 16777216;
constexpr uint64_t kUnknownTrackChunk = 4194304;
constexpr uint64_t kUnknownTrackBudget = 8388608;
constexpr int64_t kRouteChangeOldDeviceUnavailable = 2;
// Minus infinity makes the wait since the last frame infinite until a real time is stored.
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

double Now()
{
    return ios::Clock::Main().Now();
}

// An 'ap4h' track may or may not carry alpha, so the depth of its format decides: 32 does, 24 does
// not. Without a format description the answer is no alpha.
bool TrackHasAlpha(const ios::AVAssetTrack& track)
{
    if (!track.hasFormatDescription)
        return false;
    const uint32_t subtype = track.mediaSubtype;
    if (subtype == 32 || subtype == ios::kPixelFormat32BGRA)
        return true;
    return subtype == ios::FourCharCode('a', 'p', '4', 'h') && track.formatDepth == 32;
}

// Escapes what a URL may not hold, byte by byte of the UTF-8 text.
std::string PercentEscape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // The unsigned type matters: bytes above 0x7F must compare as large values and give a table
    // index of 0 to 15. "é" (C3 A9) becomes "%C3%A9". A '%' is escaped as well, so text that is
    // already escaped is escaped a second time: "%20" gives "%2520".
    for (unsigned char c : text)
    {
        const bool keep = c > 0x20 && c < 0x7F && std::strchr("\"%<>[\\]^`{|}#", c) == nullptr;
        if (keep)
            escaped.push_back(static_cast<char>(c));
        else
        {
            escaped.push_back('%');
            escaped.push_back(kHex[c >> 4]);
            escaped.push_back(kHex[c & 15]);
        }
    }
    return escaped;
}

ios::URL FileURL(const std::string& path)
{
    ios::URL url;
    url.scheme = "file";
    url.path = path;
    return url;
}

const char* const kNotificationNames[] = {
    ios::kAVPlayerItemDidPlayToEndTimeNotification,
    ios::kAVPlayerItemFailedToPlayToEndTimeNotification,
    ios::kAVPlayerItemPlaybackStalledNotification,
};
} // namespace

// Turns the bits of one average frame into a power of two and uses that number as the read size in
// bytes. 8,000,000 bit/s at 30 frames/s gives 266,666, which lies nearer to 262,144 than to
// 524,288, so the chunk is 262,144. At 1,000,000 bit/s and 25 frames/s the result, 32,768, is
// raised to the smallest chunk.
uint64_t VideoReadChunkSizeFor(double estimatedDataRate, double frameRate)
{
    if (frameRate <= 0.0)
        return kSmallestChunk;
    const double bits = estimatedDataRate / frameRate;
    const uint32_t bitsPerFrame = bits <= 0.0 ? 0u : bits >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(bits);
    // Kept in 64 bits: for the largest 32-bit count the upper power is 2^32, which would wrap to
    // zero in 32 bits. A count exactly halfway between the two powers takes the upper one.
    uint64_t lower = 1;
    while (lower * 2 <= bitsPerFrame)
        lower *= 2;
    const uint64_t upper = lower * 2;
    const uint64_t rounded = (bitsPerFrame - lower < upper - bitsPerFrame) ? lower : upper;
    return std::clamp<uint64_t>(bitsPerFrame == 0 ? 0 : rounded, kSmallestChunk, kLargestChunk);
}

// Divides by enlarging the timescale instead of the value, which loses no precision: 600/600 (1 s)
// divided by 4 becomes 600/2400 (0.25 s). Times that are not numeric come back unchanged, whatever
// the divisor.
ios::CMTime DivideTime(const ios::CMTime& time, int32_t divisor)
{
    // The multiplier is 0 after Close, so a zero divisor has to give a defined result: zero
    // becomes invalid, other values an infinity of their sign.
    if (divisor == 0)
    {
        if (!ios::CMTimeIsNumeric(time))
            return time;
        if (time.value == 0)
            return ios::CMTimeInvalid();
        return (time.value > 0) == (time.timescale > 0) ? ios::CMTimePositiveInfinity() : ios::CMTimeNegativeInfinity();
    }
    if (!ios::CMTimeIsNumeric(time))
        return time;
    int32_t timescale = 0;
    // A timescale that overflows 32 bits, or turns non-positive through a negative divisor, cannot
    // be used; the floating-point multiplication below then takes over and may round.
    if (!__builtin_mul_overflow(time.timescale, divisor, &timescale) && timescale > 0)
    {
        ios::CMTime divided = time;
        divided.timescale = timescale;
        return divided;
    }
    return ios::CMTimeMultiplyByFloat64(time, 1.0 / divisor);
}

bool IsNetworkURL(const ios::URL& url)
{
    return strcasecmp(url.scheme.c_str(), "http") == 0 || strcasecmp(url.scheme.c_str(), "https") == 0;
}

// Lets a completion that may outlive the loader reach it. The mutex stays held from the null check
// until the block is queued, and the destructor clears the pointer under the same mutex, so the
// loader cannot go away in between. The raw pointer in the block is sound because the block sits
// in that loader's own queue.
void AVFoundationMediaLoader::Link::Queue(std::function<void(AVFoundationMediaLoader&)> work)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (loader == nullptr)
        return;
    AVFoundationMediaLoader* target = loader;
    target->UpdateQueueAdd([target, work = std::move(work)]() { work(*target); });
}

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_PendingSeekTime(ios::CMTimeInvalid()), m_HasSplitAlpha(hasSplitAlpha), m_LastProducedPixelBufferTime(kDistantPast),
      m_PlayerPriv(playerPriv), m_Link(std::make_shared<Link>())
{
    m_Link->loader = this;
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    {
        // Cut before Close, so a load or seek completion arriving during the teardown finds no
        // loader. The scope releases the mutex first, so such a completion does not have to wait
        // for Close to end.
        std::lock_guard<std::mutex> guard(m_Link->mutex);
        m_Link->loader = nullptr;
    }
    Close();
}

std::string AVFoundationMediaLoader::AbsoluteURL() const
{
    return m_Asset.Get() != nullptr ? m_Asset->Url().AbsoluteString() : std::string();
}

// Network URLs go to the player as they are, anything else is turned into a file path first. A
// failure ends in Close, which also clears the callbacks. This includes opening while an asset is
// already open: Open refuses, and the Close here then ends the running playback too.
bool AVFoundationMediaLoader::OpenWithURL(const core::string& url)
{
    bool opened = false;
    if (!url.empty())
    {
        std::string text(url.c_str());
        if (text.find('\\') != std::string::npos)
        {
            WarningString(Format("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to "
                                 "'/'.\n%s\n",
                                 text.c_str())
                              .c_str());
            std::replace(text.begin(), text.end(), '\\', '/');
        }
        ios::URL parsed;
        if (ios::URL::Parse(text, parsed) && IsNetworkURL(parsed))
            opened = Open(parsed);
        else
        {
            // The conversion reads the text as given; another scheme stays
            // and becomes a file URL of the unchanged text.
            const core::string path = VideoOpenablePathFromURL(url.c_str());
            opened = Open(FileURL(path.c_str()));
        }
    }
    if (!opened)
        Close();
    return opened;
}

// Opens a byte range of a file under a private scheme. The platform cannot load that scheme
// itself, so it asks the resource loader's delegate, this object, for the bytes. Like OpenWithURL,
// it closes everything on failure, also when a provider was already in place.
bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    bool opened = false;
    if (m_DataProvider == nullptr && !path.empty())
    {
        std::unique_ptr<VideoDataFileProvider> provider(new VideoDataFileProvider());
        if (provider->Init(path.c_str(), offset, size))
        {
            // Stored before Open, which installs the delegate only when a provider exists.
            m_DataProvider = std::move(provider);
            const std::string text = PercentEscape("veltovideo://" + std::string(path.c_str()));
            ios::URL url;
            if (!ios::URL::Parse(text, url))
            {
                // An absolute path gives an empty host, which the scheme allows.
                url = ios::URL();
                url.scheme = "veltovideo";
                // Keeps the escaped text after the scheme: "/var/a b.mp4" becomes the path
                // "/var/a%20b.mp4".
                url.path = text.substr(std::strlen("veltovideo://"));
            }
            opened = Open(url);
        }
    }
    if (!opened)
        Close();
    return opened;
}

// Needs an empty m_Asset. The callbacks, the play state and the count of failed track loads are
// left alone, because Prepare calls this again for a retry and a Play requested earlier must
// survive it.
bool AVFoundationMediaLoader::Open(const ios::URL& url)
{
    if (m_Asset.Get() != nullptr)
        return false;
    m_Asset = ios::Ref<ios::AVURLAsset>(new ios::AVURLAsset(url));
    if (m_DataProvider != nullptr)
        m_Asset->ResourceLoader().SetDelegate(this);

    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    // Zero means not known yet; byte requests then use the fixed sizes until TakeTrackFacts stores
    // a value.
    m_ReadChunkSize = 0;
    m_TrackWidth = 0.0;
    m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_SourceHasAlpha = false;
    m_Initialized = true;

    std::vector<std::string> keys = {"tracks", "playable"};
    if (!IsNetworkURL(url))
        keys.push_back("duration");
    std::shared_ptr<Link> link = m_Link;
    m_Asset->LoadValuesAsynchronously(keys, [link, keys]() {
        // The queue belongs to the loader: its blocks need not hold it.
        link->Queue([keys](AVFoundationMediaLoader& loader) { loader.Prepare(loader.m_Asset.Get(), keys); });
    });
    return true;
}

// Runs from the update queue once the keys have finished loading, successfully or not. It builds
// composition, item and player in that order and hooks up the observers that lead to
// ConfigureOutput.
void AVFoundationMediaLoader::Prepare(ios::AVURLAsset* loadedAsset, const std::vector<std::string>& keys)
{
    // Held: a reopen below drops the loader's reference.
    const ios::Ref<ios::AVURLAsset> asset(loadedAsset);
    if (asset.Get() == nullptr)
        return;
    for (const std::string& key : keys)
    {
        if (asset->StatusOfValue(key, nullptr) == ios::AVURLAsset::kKeyLoaded)
            continue;
        if (key == "tracks")
        {
            ++m_FailedLoadTracksAttempts;
            // Failed track loads one to four reopen the same URL, the fifth in a row is reported.
            // Success and Close set the count back to zero. Another key that fails is reported at
            // once.
            if (m_FailedLoadTracksAttempts <= 4)
            {
                const ios::URL url = asset->Url();
                asset->ResourceLoader().SetDelegate(nullptr);
                // Open refuses while an asset is held, so the reference is dropped first; the
                // local one keeps the old asset alive for the error text below.
                m_Asset = nullptr;
                if (Open(url))
                    return;
            }
        }
        m_Status = 2;
        ReportError(Format("Player failed to load \"%s\"", asset->Url().AbsoluteString().c_str()));
        return;
    }
    m_FailedLoadTracksAttempts = 0;

    const bool playable = asset->IsPlayable();
    if (!playable)
        WarningString("Video unsupported by hardware: may not play smoothly or play at all.");
    // Only a playable asset gets a composition, whose length can be changed for fast playback. An
    // unplayable one is still tried, directly from the asset, with the multiplier fixed at 1.
    if (playable)
    {
        m_Composition = ios::Ref<ios::AVMutableComposition>(new ios::AVMutableComposition());
        m_Composition->InsertTimeRangeOfAsset(asset.Get());
        // Half the length is provisional. TakeTrackFacts scales back to the full length and sets
        // the multiplier to 1 before the output can be configured.
        m_Composition->ScaleTimeRangeToDuration(asset->DurationSeconds() / 2.0);
        m_PlayerItem = ios::Ref<ios::AVPlayerItem>(new ios::AVPlayerItem(m_Composition.Get()));
        m_PlayerItem->SetAudioTimePitchAlgorithm(kTimeDomain);
    }
    else
    {
        m_Composition = nullptr;
        m_CompositionRateMultiplier = 1;
        m_PlayerItem = ios::Ref<ios::AVPlayerItem>(new ios::AVPlayerItem(asset.Get()));
    }
    if (m_PlayerItem.Get() == nullptr)
    {
        ReportError(Format("Player failed to create playback item for [%s]", AbsoluteURL().c_str()));
        return;
    }

    // The observers are removed by Close, which the destructor runs.
    m_PlayerItem->statusObserver = [this](int status) { ObserveItemStatus(status); };
    ios::NotificationCenter& center = ios::NotificationCenter::Default();
    center.AddObserver(this, ios::kAVPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.Get(),
                       [this](const ios::Notification&) { PlayerReachedEnd(); });
    center.AddObserver(this, ios::kAVPlayerItemFailedToPlayToEndTimeNotification, m_PlayerItem.Get(), [this](const ios::Notification& n) {
        std::string error;
        if (n.userInfo.Get() != nullptr)
            error = n.userInfo->Get(ios::kAVPlayerItemFailedToPlayToEndTimeErrorKey).AsString();
        PlayerItemFailedToPlayToEndTime(error);
    });
    center.AddObserver(this, ios::kAVPlayerItemPlaybackStalledNotification, m_PlayerItem.Get(),
                       [this](const ios::Notification&) { HandleStallNotification(); });
    // No sender is given, so route changes from any audio session object arrive. A notification
    // without user info counts as reason 0, which the handler ignores.
    center.AddObserver(this, ios::kAVAudioSessionRouteChangeNotification, nullptr, [this](const ios::Notification& n) {
        HandleAudioHardwareRouteChanged(n.userInfo.Get() != nullptr ? n.userInfo->Get("AVAudioSessionRouteChangeReasonKey").AsInteger() : 0);
    });
    // The item's status as it stands now (the observation's initial value).
    ObserveItemStatus(m_PlayerItem->Status());

    m_Player = ios::Ref<ios::AVPlayer>(new ios::AVPlayer(m_PlayerItem.Get()));
    if (m_Player.Get() == nullptr)
    {
        ReportError(Format("Player failed to initialize with [%s]", AbsoluteURL().c_str()));
        return;
    }
    m_Player->currentItemObserver = [this](ios::AVPlayerItem* item) { ObserveCurrentItem(item); };
    // The player was created with its item, so the observer set above has not reported it. This
    // call marks the item as attached.
    ObserveCurrentItem(m_Player->CurrentItem());
    m_Player->ReplaceCurrentItem(m_PlayerItem.Get());
}

// Status 1 is ready to play, 2 is failed. The track facts are taken at the first ready status
// only; later reports leave them as they are.
void AVFoundationMediaLoader::ObserveItemStatus(int status)
{
    // Sampled before the flags change, so that QueueOutputWhenBothReady can tell the moment of
    // becoming ready from being ready already. ObserveCurrentItem does the same, since either
    // condition may be met last.
    const bool wereBothReady = m_PlayerItemReady && m_AssetTracksReady;
    if (status == 2)
        ReportError(Format("Error decoding %s\n%s", AbsoluteURL().c_str(), m_PlayerItem.Get() != nullptr ? m_PlayerItem->ErrorText().c_str() : ""));
    else if (status == 1 && !m_AssetTracksReady)
        TakeTrackFacts();
    QueueOutputWhenBothReady(wereBothReady);
}

void AVFoundationMediaLoader::ObserveCurrentItem(ios::AVPlayerItem* item)
{
    const bool wereBothReady = m_PlayerItemReady && m_AssetTracksReady;
    if (item != nullptr)
        m_PlayerItemReady = true;
    QueueOutputWhenBothReady(wereBothReady);
}

void AVFoundationMediaLoader::QueueOutputWhenBothReady(bool wereBothReady)
{
    if (!wereBothReady && m_PlayerItemReady && m_AssetTracksReady)
    {
        // Queued instead of called, so the output setup and the ready callback run from
        // UpdateQueueFlush and not inside a platform observer.
        UpdateQueueAdd([this]() { ConfigureOutput(); });
    }
}

// Copies what the getters answer from the first video track. Without a video track
// m_AssetTracksReady stays false: the loader does not become ready, and the getters keep giving
// their empty values.
void AVFoundationMediaLoader::TakeTrackFacts()
{
    const std::vector<ios::AVAssetTrack> video = m_Asset->VideoTracks();
    if (video.empty())
    {
        ReportError(Format("No video tracks found in %s", AbsoluteURL().c_str()));
        return;
    }
    const ios::AVAssetTrack& track = video[0];
    m_TrackWidth = track.width;
    m_TrackHeight = track.height;
    m_TimeScale = track.naturalTimeScale;
    m_Duration = track.durationSeconds;
    m_FrameRate = track.nominalFrameRate;
    m_SourceHasAlpha = TrackHasAlpha(track);
    // Released here and acquired in ShouldWaitForLoadingOfRequestedResource, which may run on
    // another thread.
    m_ReadChunkSize.store(VideoReadChunkSizeFor(track.estimatedDataRate, track.nominalFrameRate), std::memory_order_release);
    m_AssetTracksReady = true;
    m_CompositionRateMultiplier = 1;
    if (m_Composition.Get() != nullptr)
        m_Composition->ScaleTimeRangeToDuration(m_Asset->DurationSeconds() / 1.0);
    // The item of a composition already uses the time domain algorithm. Going through varispeed
    // makes the second call a real change instead of a repeat; SetEffectivePlayerRate does the
    // same after rescaling.
    m_PlayerItem->SetAudioTimePitchAlgorithm(kVarispeed);
    m_PlayerItem->SetAudioTimePitchAlgorithm(kTimeDomain);
}

// Last step of opening. It returns early when an output exists or when a Close ran after this was
// queued.
void AVFoundationMediaLoader::ConfigureOutput()
{
    if (m_VideoOutput.Get() != nullptr || m_PlayerItem.Get() == nullptr)
        return;
    ios::AVPlayerItemVideoOutput::Attributes attributes;
    attributes.pixelFormat = ios::kPixelFormat32BGRA;
    attributes.openGLESCompatibility = true;
    attributes.hasIOSurfaceProperties = true;
    attributes.metalCompatibility = true;
    m_VideoOutput = ios::Ref<ios::AVPlayerItemVideoOutput>(new ios::AVPlayerItemVideoOutput(attributes));
    if (m_VideoOutput.Get() == nullptr)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput.Get());
    ConfigureAudioOutput();

    bool firstVideo = true;
    for (ios::AVPlayerItem::Track& track : m_PlayerItem->Tracks())
    {
        if (!track.assetTrack.isVideo)
            continue;
        // The first video track stays on and further ones are switched off, matching
        // TakeTrackFacts, which describes the first. Audio tracks are skipped by the check above.
        track.enabled = firstVideo;
        firstVideo = false;
    }

    // Set before the callback, which may call Play or SetLoop; both look at IsReady.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // Checked after the callback: if that already called Play, the state is playing and nothing
    // starts twice; if it called Pause, the earlier request is void.
    if (m_PlayState == kPlayStateRequested)
        Play();
}

bool AVFoundationMediaLoader::IsReady() const
{
    return m_Player.Get() != nullptr && m_PlayerReady;
}

double AVFoundationMediaLoader::GetFrameRate() const
{
    return m_AssetTracksReady ? m_FrameRate : 0.0;
}

double AVFoundationMediaLoader::GetDuration() const
{
    return m_AssetTracksReady ? m_Duration : 0.0;
}

int32_t AVFoundationMediaLoader::GetTimeScale() const
{
    return m_AssetTracksReady ? m_TimeScale : kDefaultTimeScale;
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    const uint32_t width = static_cast<uint32_t>(m_TrackWidth);
    // A split-alpha frame is twice as wide as its picture: a 1920 track answers 960.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackHeight) : 0;
}

// 1 means the picture has alpha, 0 that it has none. Split alpha answers 1 even before the track
// facts are known.
int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

// The target is kept as a plain pointer and must stay valid until Close or another call replaces
// it. Close clears all callbacks, so they have to be set again after it, and after a failed open.
void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(Callback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(Callback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

// Takes clip time: at multiplier 4, 8 s of the clip is 2 s of the item. Null means that no new
// frame is due, which is normal between frames. When a network stream stays dry for too long, it
// also reports an error.
ios::Ref<ios::PixelBuffer> AVFoundationMediaLoader::CopyPixelBufferForItemTime(const ios::CMTime& time)
{
    if (m_VideoOutput.Get() == nullptr)
        return nullptr;
    const ios::CMTime itemTime = DivideTime(time, m_CompositionRateMultiplier);
    if (m_VideoOutput->HasNewPixelBufferForItemTime(itemTime))
    {
        ios::Ref<ios::PixelBuffer> buffer = m_VideoOutput->CopyPixelBufferForItemTime(itemTime);
        if (buffer.Get() != nullptr)
        {
            m_LastProducedPixelBufferTime = Now();
            m_HaveReportedConnectivityError = false;
            return buffer;
        }
    }
    // Reported once per dry spell; the next frame produced arms it again. A pending seek
    // suppresses it, because frames are expected to stop while one is under way.
    if (!m_HaveReportedConnectivityError && m_PlayState == kPlayStatePlaying && !ios::CMTimeIsValid(m_PendingSeekTime) &&
        m_Asset.Get() != nullptr && IsNetworkURL(m_Asset->Url()))
    {
        const double waited = Now() - m_LastProducedPixelBufferTime;
        const double rate = m_Player.Get() != nullptr ? m_Player->Rate() : 0.0;
        // Five seconds, or the time of two frames if that is longer: 30 frames/s at rate 1 gives 5
        // s, 0.1 frames/s gives 20 s. A rate of 0 makes the limit infinite, so a halted player
        // raises no error.
        const double limit = std::max(5.0, 2.0 / (m_FrameRate * rate));
        if (waited > limit)
        {
            m_HaveReportedConnectivityError = true;
            ReportError(Format("Player having difficulty streaming video \"%s\"", AbsoluteURL().c_str()));
        }
    }
    return nullptr;
}

void AVFoundationMediaLoader::ReportError(const core::string& message)
{
    if (CurrentThreadIsMainThread())
    {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    // The message is copied, but the callback is read when the block runs, so one cleared by Close
    // in the meantime is not called.
    UpdateQueueAdd([this, message]() {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
    });
}

void AVFoundationMediaLoader::UpdateQueueAdd(std::function<void()> block)
{
    ReadWriteSpinLock::AutoWriteLock guard(m_UpdateQueueLock);
    if (IsTerminated())
        return;
    m_UpdateQueue.push_back(std::move(block));
}

// Takes the whole queue under the lock and runs it in order without the lock. Blocks may therefore
// queue more work, which waits for the next flush. Termination is checked before each block
// because an earlier one may have brought it about.
void AVFoundationMediaLoader::UpdateQueueFlush()
{
    std::vector<std::function<void()>> pending;
    {
        ReadWriteSpinLock::AutoWriteLock guard(m_UpdateQueueLock);
        pending.swap(m_UpdateQueue);
    }
    for (const std::function<void()>& block : pending)
    {
        if (!IsTerminated())
            block();
    }
}

void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv.store(nullptr, std::memory_order_release);
    // Declared outside the lock's scope, so the dropped blocks and whatever they captured are
    // destroyed after the lock is released.
    std::vector<std::function<void()>> dropped;
    {
        ReadWriteSpinLock::AutoWriteLock guard(m_UpdateQueueLock);
        dropped.swap(m_UpdateQueue);
    }
    StopAudioTaps();
}

// The observers hold a plain pointer to this loader, so they must all be gone before it is. The
// player's current item is cleared separately from m_PlayerItem, as the two may differ.
void AVFoundationMediaLoader::RemovePlatformObservers()
{
    ios::NotificationCenter::Default().RemoveObserver(this);
    if (m_Player.Get() != nullptr)
    {
        if (m_Player->CurrentItem() != nullptr)
            m_Player->CurrentItem()->statusObserver = nullptr;
        m_Player->currentItemObserver = nullptr;
    }
    if (m_PlayerItem.Get() != nullptr)
        m_PlayerItem->statusObserver = nullptr;
}

// May be called repeatedly and on a half-opened loader, since each step checks what exists. Blocks
// still in the update queue are not removed; they find null members and callbacks and do nothing
// harmful to the closed state.
void AVFoundationMediaLoader::Close()
{
    if (m_Player.Get() != nullptr)
        m_Player->Pause();
    // Comes before the item is taken from the player below, which would otherwise report back into
    // ObserveCurrentItem.
    RemovePlatformObservers();
    // Waits for a request in progress, so the provider below has no reader.
    if (m_Asset.Get() != nullptr)
        m_Asset->ResourceLoader().SetDelegate(nullptr);
    if (m_PlayerItem.Get() != nullptr && m_VideoOutput.Get() != nullptr)
        m_PlayerItem->RemoveOutput(m_VideoOutput.Get());
    if (m_Player.Get() != nullptr)
        m_Player->ReplaceCurrentItem(nullptr);
    m_AudioTaps.clear();
    m_DirectAudioInfos.clear();
    m_VideoOutput = nullptr;
    m_Asset = nullptr;
    m_PlayerItem = nullptr;
    m_Composition = nullptr;
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = ios::CMTimeInvalid();
    m_ChangingCompositionRateMultiplier = false;
    m_Player = nullptr;
    {
        SimpleLock::AutoLock guard(m_DataProviderLock);
        m_DataProvider.reset();
    }
    ResetFields();
}

void AVFoundationMediaLoader::ResetFields()
{
    m_TrackWidth = 0.0;
    m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_PlaybackRate = 1.0f;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_PlayState = kPlayStatePaused;
    m_Status = 0;
    m_LastProducedPixelBufferTime = kDistantPast;
    m_HaveReportedConnectivityError = false;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = nullptr;
    m_ReadyCallbackTarget = nullptr;
    m_ReachedEndCallbackTarget = nullptr;
    m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}

// Playback.

void AVFoundationMediaLoader::Play()
{
    // Before the output exists the wish is only recorded, and ConfigureOutput calls Play again.
    if (!IsReady())
    {
        m_PlayState = kPlayStateRequested;
        return;
    }
    SetEffectivePlayerRate(m_PlaybackRate);
    m_PlayState = kPlayStatePlaying;
    // Restarts the dry-spell clock, so time spent paused does not count as waiting for frames.
    m_LastProducedPixelBufferTime = Now();
}

// Also withdraws a Play that was requested before the loader was ready.
void AVFoundationMediaLoader::Pause()
{
    if (m_Player.Get() != nullptr)
        m_Player->Pause();
    m_PlayState = kPlayStatePaused;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        // Passing callbacks on with no completion replaces that of an earlier seek, which is then
        // not called even if that seek still finishes.
        SeekTo(ios::CMTimeZero(), true, nullptr, nullptr, ios::CMTimeZero(), ios::CMTimeZero());
    }
    m_PlayState = kPlayStatePaused;
}

// The time is clip time, the tolerances are in the item's own seconds. With doCallbacks false, as
// for internal seeks, the completion registered by the caller stays untouched.
void AVFoundationMediaLoader::SeekTo(const ios::CMTime& time, bool doCallbacks, Callback completion, void* completionTarget,
                                     const ios::CMTime& toleranceBefore, const ios::CMTime& toleranceAfter)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completionTarget;
    }
    // Recorded even without a player. When a composition is played, the first start finds this
    // time pending and seeks there.
    m_PendingSeekTime = time;
    if (m_Player.Get() == nullptr)
        return;
    const ios::CMTime itemTime = DivideTime(time, m_CompositionRateMultiplier);
    std::shared_ptr<Link> link = m_Link;
    m_Player->SeekTo(ios::CMTimeGetSeconds(itemTime), ios::CMTimeGetSeconds(toleranceBefore), ios::CMTimeGetSeconds(toleranceAfter),
                     [link, doCallbacks](bool finished) {
                         // An interrupted seek, for example one overtaken by a newer seek, must
                         // not clear the pending time that now belongs to the newer one.
                         if (!finished)
                             return;
                         link->Queue([doCallbacks](AVFoundationMediaLoader& loader) {
                             loader.m_PendingSeekTime = ios::CMTimeInvalid();
                             loader.m_LastProducedPixelBufferTime = Now();
                             if (loader.m_ChangingCompositionRateMultiplier)
                             {
                                 // Both the pending time and this flag are cleared before the rate
                                 // is applied again: while the flag is set no new multiplier is
                                 // chosen, so a rate requested during the change takes full effect
                                 // here.
                                 loader.m_ChangingCompositionRateMultiplier = false;
                                 loader.SetEffectivePlayerRate(loader.m_PlaybackRate);
                             }
                             if (doCallbacks && loader.m_SeekCompletedCallback != nullptr)
                                 loader.m_SeekCompletedCallback(loader.m_SeekCompletedCallbackTarget);
                         });
                     });
}

void AVFoundationMediaLoader::SeekTo(const ios::CMTime& time)
{
    SeekTo(time, false, nullptr, nullptr, ios::CMTimeZero(), ios::CMTimeZero());
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem.Get() != nullptr && m_PlayerItem->CanStepForward();
}

void AVFoundationMediaLoader::StepForward()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (m_PlayState == kPlayStatePlaying)
        SetEffectivePlayerRate(rate);
}

// Splits the rate into a power-of-two multiplier, by which the composition is shortened, and a
// remainder for the player. Rate 3 from multiplier 1 gives multiplier 4 and player rate 0.75.
// Without a composition the player gets the rate unchanged.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (m_Player.Get() == nullptr)
        return;
    if (m_Composition.Get() == nullptr)
    {
        m_Player->SetRate(rate);
        return;
    }
    const int32_t multiplier = m_CompositionRateMultiplier;
    const float magnitude = std::fabs(rate);
    int32_t newMultiplier = multiplier;
    // The multiplier is kept while the speed is above half of it and at most twice it, so small
    // changes do not rescale the composition. From 1, rate 2 keeps it; from 4, rate 2.5 keeps it
    // and rate 2 lowers it to 2.
    if (!m_ChangingCompositionRateMultiplier &&
        ((multiplier >= 2 && magnitude <= static_cast<float>(multiplier / 2)) || magnitude > 2.0f * static_cast<float>(multiplier)))
    {
        // Rounds the base-two logarithm to the nearest whole number: 3 gives 1.58, so 2, so
        // multiplier 4. Speeds below 1, including 0, give multiplier 1.
        const double exponent = std::floor(std::max(magnitude > 0.0f ? std::log2(static_cast<double>(magnitude)) : 0.0, 0.0) + 0.5);
        newMultiplier = static_cast<int32_t>(std::lround(std::exp2(exponent)));
    }
    if (newMultiplier < 1)
        newMultiplier = 1;
    const float effective = rate / static_cast<float>(newMultiplier);
    // Nothing changes, so the pause and seek below are spared.
    if (newMultiplier == multiplier && m_Player->Rate() == effective)
        return;

    m_Player->Pause();
    if (!ios::CMTimeIsValid(m_PendingSeekTime))
    {
        // Must be computed with the old multiplier, before the composition is rescaled. At 10 s
        // with multiplier 1 the clip time is 10 s; after a change to 4, SeekTo divides it to 2.5 s
        // of the shortened item.
        m_PendingSeekTime = m_Player->CurrentItem() != nullptr
                                ? ios::CMTimeMultiply(ios::CMTimeMakeWithSeconds(m_Player->CurrentTime(), GetTimeScale()), multiplier)
                                : ios::CMTimeZero();
    }
    if (newMultiplier != multiplier)
    {
        m_CompositionRateMultiplier = newMultiplier;
        m_ChangingCompositionRateMultiplier = true;
        m_Composition->ScaleTimeRangeToDuration(m_Asset->DurationSeconds() / newMultiplier);
        m_PlayerItem->SetAudioTimePitchAlgorithm(kVarispeed);
        m_PlayerItem->SetAudioTimePitchAlgorithm(kTimeDomain);
    }
    // In item seconds: rate 3 with multiplier 4 gives 0.375 s, which is 1.5 s of the clip. The
    // slack lies in the direction of play, so a forward seek does not land before its target nor a
    // reverse one after it; rate 0 allows both sides.
    const float toleranceSeconds = magnitude / 2.0f / static_cast<float>(newMultiplier);
    const ios::CMTime tolerance = ios::CMTimeMakeWithSeconds(toleranceSeconds, GetTimeScale());
    const ios::CMTime before = rate > 0.0f ? ios::CMTimeZero() : tolerance;
    const ios::CMTime after = rate < 0.0f ? ios::CMTimeZero() : tolerance;
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, before, after);
    m_Player->Play();
    // Follows Play, which sets the rate to 1 by itself.
    m_Player->SetRate(effective);
}

ios::CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return ios::CMTimeZero();
    // While the composition is being rescaled, the player's time may still belong to the old
    // length, so the target of the pending seek is given instead.
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    if (m_Player->CurrentItem() == nullptr)
        return ios::CMTimeZero();
    return ios::CMTimeMultiply(ios::CMTimeMakeWithSeconds(m_Player->CurrentTime(), GetTimeScale()), m_CompositionRateMultiplier);
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    // Has no effect before the loader is ready, so it has to be called from the ready callback or
    // later.
    if (!IsReady())
        return;
    m_Looping = loop;
    // 2 leaves the player running at the end, so the seek in PlayerReachedEnd carries on with the
    // loop; 1 pauses it there.
    m_Player->SetActionAtItemEnd(loop ? 2 : 1);
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // Rescaling can move the end past the current position, so an end reported meanwhile is not
    // taken as the clip's.
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(ios::CMTimeZero());
    else
        m_PlayState = kPlayStatePaused;
    // Called for each pass of a looping clip as well, from the next flush.
    UpdateQueueAdd([this]() {
        if (m_ReachedEndCallback != nullptr)
            m_ReachedEndCallback(m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::PlayerItemFailedToPlayToEndTime(const std::string& error)
{
    ReportError(Format("Player failed to play to end \"%s\"\n%s", AbsoluteURL().c_str(), error.c_str()));
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const ios::CMTime now = GetCurrentTime();
    WarningString(Format("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.",
                         ios::CMTimeGetSeconds(now))
                      .c_str());
    // An exact seek to the present position, without touching the caller's seek completion.
    SeekTo(now);
}

void AVFoundationMediaLoader::HandleAudioHardwareRouteChanged(int64_t reason)
{
    if (m_PlayState != kPlayStatePlaying || reason != kRouteChangeOldDeviceUnavailable || m_Player.Get() == nullptr)
        return;
    LogString("Restarting video playback after audio device change");
    // Brings the player's rate to 0, so that SetEffectivePlayerRate does not return early on an
    // unchanged rate and really restarts playback.
    m_Player->Pause();
    SetEffectivePlayerRate(m_PlaybackRate);
}

// Byte ranges through the "veltovideo" scheme.

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(ios::AVAssetResourceLoadingRequest* request)
{
    if (!SchemeSupported(request->RequestURL().scheme) || m_DataProvider == nullptr)
        return false;
    if (ios::AVAssetResourceLoadingRequest::ContentInformation* information = request->ContentInformationRequest())
    {
        information->contentType = "public.mpeg-4";
        information->contentLength = static_cast<int64_t>(m_DataProvider->GetLength());
        information->byteRangeAccessSupported = true;
    }
    ios::AVAssetResourceLoadingRequest::DataRequest* data = request->GetDataRequest();
    if (data == nullptr)
    {
        // Nothing more will come for it: finished at once rather than left
        // pending.
        request->FinishLoading();
        return true;
    }
    const uint64_t known = m_ReadChunkSize.load(std::memory_order_acquire);
    const uint64_t chunk = known != 0 ? known : kUnknownTrackChunk;
    // Limits what a single request delivers: eight chunks once the track is known, two 4 MiB
    // chunks before. At a chunk of 262,144 that is 2 MiB. The request is finished at the limit
    // even if it asked for more.
    const uint64_t budget = known != 0 ? 8 * known : kUnknownTrackBudget;
    const uint64_t requested = data->requestedLength > 0 ? static_cast<uint64_t>(data->requestedLength) : 0;
    uint64_t remaining = requested;
    uint64_t position = data->requestedOffset > 0 ? static_cast<uint64_t>(data->requestedOffset) : 0;
    // Each buffer holds the pool it came from: the platform may let the data
    // go after the engine's clean-up has shut the process's pool down.
    const std::shared_ptr<VideoReadBufferPool> pool = ShareVideoReadBufferPool();
    while (true)
    {
        // A request for 300,000 bytes with a chunk of 131,072 reads 131,072 twice and then 37,856.
        // A short read is fine too, as the position advances by what was really read.
        const uint64_t size = std::min(chunk, remaining);
        void* buffer = pool->Acquire(size);
        uint64_t got = 0;
        {
            // Held for a single read, so other users of the provider do not wait for the whole
            // request.
            SimpleLock::AutoLock guard(m_DataProviderLock);
            got = m_DataProvider->ReadAt(position, size, buffer);
        }
        // Wrapped before the result is checked, so the buffer goes back to the pool on the failing
        // return as well. It is released with the size it was acquired with, not with the bytes
        // read.
        ios::Ref<ios::Data> bytes(new ios::Data(buffer, got, [pool, buffer, size]() { pool->Release(buffer, size); }));
        // No bytes for a non-empty read means a failure or the end of the range. A request of
        // length zero passes, sends empty data and finishes.
        if (got == 0 && size != 0)
            return false;
        request->RespondWithData(bytes);
        if (got == remaining || request->IsCancelled())
            break;
        remaining -= got;
        position += got;
        if (requested - remaining >= budget)
            break;
    }
    request->FinishLoading();
    return true;
}
