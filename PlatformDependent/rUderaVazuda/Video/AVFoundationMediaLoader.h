#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/MediaTime.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Utilities/CoreString.h"

class AVFoundationMediaLoader;
class VideoDataFileProvider;

// What the media loader asks of the playback object that owns it about the
// clip's audio tracks (one record per audio track; an index past the records
// answers false or 0).
class VideoPlaybackAudioTracks
{
public:
    virtual ~VideoPlaybackAudioTracks() = default;
    virtual bool IsAudioTrackEnabled(uint16_t track) const = 0;
    // The track's samples go to a consumer (script or an audio source), so
    // the loader diverts them from the player.
    virtual bool AudioTrackHasConsumer(uint16_t track) const = 0;
    // True when configured, and true doing nothing for 0 channels or 0 Hz.
    virtual bool ConfigureAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate) = 0;
    // 0 when the track is not configured.
    virtual uint32_t GetAudioTrackSampleProviderId(uint16_t track) const = 0;
    // Marks the frames queued so far in every track's provider as skipped.
    virtual void RefreshAudioTrackBuffers() = 0;
};

// The owner's record: the loader reads only the playback pointer and hands
// the record to its audio taps.
struct PlayerPriv
{
    AVFoundationMediaLoader* loader = nullptr;
    VideoPlaybackAudioTracks* playback = nullptr;
    bool flag = false;
};

// Plays one clip through the platform's media classes: opens it from a
// network URL, a local file or a byte range of a file (served through the
// "veltovideo" scheme), tells its owner when it is ready, failed or ended,
// hands out decoded BGRA pictures for source-media times, and plays at any
// rate by compressing a composition of the clip by powers of two.
//
// The owner calls everything on the main thread and flushes the update queue
// there once per frame; platform callbacks arriving on other threads only set
// fields and queue their work. Times to and from the owner are source-media
// times; the item's time is the source time divided by the multiplier.
class AVFoundationMediaLoader : public ios::Object, public ios::AVAssetResourceLoaderDelegate
{
public:
    using ErrorCallback = void (*)(void* target, const core::string& message);
    using Callback = void (*)(void* target);

    static constexpr int32_t kDefaultTimeScale = 1000000000;

    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;

    // Opening: false (and the loader closed) when the text is empty or the
    // opening fails; a network URL's backslashes become '/'.
    bool OpenWithURL(const core::string& url);
    // A byte range of a local file (offset past the end: length 0; length 0:
    // to the end), read through the "veltovideo" scheme.
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    // False when an asset is open already (nothing changes then).
    bool Open(const ios::URL& url);
    // Returns every field to its first value but the owner's record, so the
    // loader may open again.
    void Close();

    bool IsReady() const;
    bool IsPlaying() const { return m_PlayState != kPlayStatePaused; }
    bool IsTerminated() const { return m_PlayerPriv.load(std::memory_order_acquire) == nullptr; }
    double GetFrameRate() const;
    double GetDuration() const;
    int32_t GetTimeScale() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    // 1 with split alpha, else whether the source has alpha.
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(Callback callback, void* target);
    void SetReachedEndCallback(Callback callback, void* target);

    // The picture for a source-media time when the output has a new one.
    ios::Ref<ios::PixelBuffer> CopyPixelBufferForItemTime(const ios::CMTime& time);

    void UpdateQueueFlush();
    // Terminates the loader: nothing queued runs any more, nothing new is
    // queued, and the audio taps deliver nothing.
    void StopOutput();

    // Playback.
    void Play();
    void Pause();
    // Pauses and returns to time zero, clearing the seek-completed callback.
    void Stop();
    void SeekTo(const ios::CMTime& time, bool doCallbacks, Callback completion, void* completionTarget, const ios::CMTime& toleranceBefore,
                const ios::CMTime& toleranceAfter);
    // An exact seek without callbacks.
    void SeekTo(const ios::CMTime& time);
    bool CanStep() const;
    void StepForward();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    ios::CMTime GetCurrentTime() const;
    // Only once ready: a flag set before is not kept.
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Looping; }

    // Audio tracks (the asset's, in its order). A track the owner gives a
    // consumer is diverted through a tap into its sample provider (the
    // player plays silence for it); the others play directly with a volume
    // and mute of their own.
    uint16_t GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetAudioChannelCount(uint16_t track) const;
    uint32_t GetAudioSampleRate(uint16_t track) const;
    // Replace the item's whole audio mix by one holding only that track.
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;

    // The resource loader's requests for the "veltovideo" scheme.
    bool ShouldWaitForLoadingOfRequestedResource(ios::AVAssetResourceLoadingRequest* request) override;
    void DidCancelLoadingRequest(ios::AVAssetResourceLoadingRequest* request) override { (void)request; }
    static bool SchemeSupported(const std::string& scheme) { return scheme == "veltovideo"; }

    // What tests and the owner read of the platform objects.
    ios::AVURLAsset* GetAsset() const { return m_Asset.Get(); }
    ios::AVPlayer* GetPlayer() const { return m_Player.Get(); }
    ios::AVPlayerItem* GetPlayerItem() const { return m_PlayerItem.Get(); }
    ios::AVMutableComposition* GetComposition() const { return m_Composition.Get(); }
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize.load(std::memory_order_acquire); }
    bool IsInitialized() const { return m_Initialized; }
    bool HasDataProvider() const { return m_DataProvider != nullptr; }

private:
    enum
    {
        kPlayStateRequested = 0,
        kPlayStatePlaying = 1,
        kPlayStatePaused = 2,
    };

    void UpdateQueueAdd(std::function<void()> block);
    void ReportError(const core::string& message);
    void Prepare(ios::AVURLAsset* asset, const std::vector<std::string>& keys);
    void ObserveItemStatus(int status);
    void ObserveCurrentItem(ios::AVPlayerItem* item);
    void TakeTrackFacts();
    void QueueOutputWhenBothReady(bool wereBothReady);
    void ConfigureOutput();
    bool ConfigureAudioOutput();
    void SetEffectivePlayerRate(float rate);
    void PlayerReachedEnd();
    void PlayerItemFailedToPlayToEndTime(const std::string& error);
    void HandleStallNotification();
    void HandleAudioHardwareRouteChanged(int64_t reason);
    void RemovePlatformObservers();
    std::string AbsoluteURL() const;
    void ResetFields();

    ios::Ref<ios::AVURLAsset> m_Asset;
    ios::Ref<ios::AVPlayerItem> m_PlayerItem;
    ios::Ref<ios::AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    ios::CMTime m_PendingSeekTime;
    bool m_ChangingCompositionRateMultiplier = false;
    ios::Ref<ios::AVPlayer> m_Player;
    ios::Ref<ios::AVPlayerItemVideoOutput> m_VideoOutput;
    std::unique_ptr<VideoDataFileProvider> m_DataProvider;
    SimpleLock m_DataProviderLock;
    struct DirectAudioInfo
    {
        float volume;
        float mute;
    };
    void SetDirectAudioMix(uint16_t track);
    void StopAudioTaps();
    std::vector<ios::Ref<ios::MTAudioProcessingTap>> m_AudioTaps;
    std::vector<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    std::atomic<bool> m_PlayerReady{false};
    std::atomic<bool> m_PlayerItemReady{false};
    std::atomic<bool> m_AssetTracksReady{false};
    std::atomic<uint64_t> m_ReadChunkSize{0};
    int32_t m_FailedLoadTracksAttempts = 0;
    int32_t m_PlayState = kPlayStatePaused;
    double m_TrackWidth = 0.0;
    double m_TrackHeight = 0.0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0.0;
    float m_PlaybackRate = 1.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = 0;
    double m_LastProducedPixelBufferTime;
    bool m_HaveReportedConnectivityError = false;
    ErrorCallback m_ErrorCallback = nullptr;
    Callback m_ReadyCallback = nullptr;
    Callback m_ReachedEndCallback = nullptr;
    Callback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::vector<std::function<void()>> m_UpdateQueue;
    ReadWriteSpinLock m_UpdateQueueLock;
    std::atomic<PlayerPriv*> m_PlayerPriv;

    // What completions arriving on platform threads reach the loader
    // through: they hold the link, never the loader, and queue nothing once
    // the loader has gone.
    struct Link
    {
        std::mutex mutex;
        AVFoundationMediaLoader* loader = nullptr;
        void Queue(std::function<void(AVFoundationMediaLoader&)> work);
    };
    std::shared_ptr<Link> m_Link;
};

// The resource loader's preferred read size for a track's estimated data
// rate (bits a second) and frame rate: the bits of one frame rounded to the
// nearest power of two (the lower one only when strictly nearer), between
// 131,072 and 16,777,216; a frame rate of 0 gives 131,072.
uint64_t VideoReadChunkSizeFor(double estimatedDataRate, double frameRate);

// A time divided by an integer, keeping the time's validity rules (a divisor
// of 0 gives an infinity by the signs, and an invalid time for value 0).
ios::CMTime DivideTime(const ios::CMTime& time, int32_t divisor);

// "http" or "https" in any case; a URL without scheme is none.
bool IsNetworkURL(const ios::URL& url);
