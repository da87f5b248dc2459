#pragma once

#include <cstdint>
#include <string>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Object.h"
#include "Shell/CVTextureCache.h"

// An error a video player reports: its localized description and failure
// reason (empty when it has none).
struct VideoPlayerError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() {}
    virtual void onPlayerDidFinishPlayingVideo() {}
    // Null for an error reported by its text only.
    virtual void onPlayerError(const VideoPlayerError* error) { (void)error; }
};

class VideoPlayer;

// The view a player plays into (its layer shows the player's pictures).
class VideoPlayerView : public ios::Object
{
public:
    ios::AVPlayer* player() const { return m_Player.Get(); }
    void setPlayer(ios::AVPlayer* player) { m_Player = player; }

private:
    ios::Ref<ios::AVPlayer> m_Player;
};

// One movie player: loads a movie asynchronously, tells its delegate when it
// is ready, finished or failed (each once), and plays into a view or into
// textures fetched frame by frame through the video texture cache. Main
// thread; the asset's completion hops to the main run loop.
class VideoPlayer : public ios::Object
{
public:
    VideoPlayer() = default;
    ~VideoPlayer() override;

    static bool CanPlayToTexture(const ios::URL& url) { return url.scheme == "file"; }
    static bool CheckScalingModeAspectFill(float videoWidth, float videoHeight, float screenWidth, float screenHeight);

    VideoPlayerDelegate* delegate = nullptr;
    ios::AVPlayer* player() const { return m_player.Get(); }

    bool loadVideo(const ios::URL& url);
    void prepareAsset(ios::AVURLAsset* asset);
    bool playVideoPlayer();
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool prepareReader();
    uintptr_t curFrameTexture();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind() { seekToTimestamp(0.0); }
    void seekTo(float seconds) { seekToTimestamp(static_cast<double>(static_cast<int64_t>(seconds))); }
    void seekToTimestamp(double time);
    bool setAudioVolume(float volume);
    bool readyToPlay() const { return m_playerReady; }
    float videoWidth() const { return m_videoWidth; }
    float videoHeight() const { return m_videoHeight; }
    double duration() const { return m_duration; }
    float durationSeconds() const { return m_duration > 0.0 ? static_cast<float>(m_duration) : 0.0f; }
    void playerItemDidReachEnd();
    void audioRouteChanged();
    void reportError(const VideoPlayerError& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void unloadPlayer();

    // The process-wide flag of a changed audio route (never cleared).
    static bool AudioRouteChanged();
    // Samples read by the texture path (tests).
    int samplesRead() const { return m_reader.Get() != nullptr ? m_reader->SamplesCopied() : 0; }

private:
    template <class Prepare> bool playWithPrepare(Prepare prepare);
    void observeItemStatus(int status);
    void observeCurrentItem(ios::AVPlayerItem* item);
    void checkReady();

    ios::Ref<ios::AVPlayerItem> m_playerItem;
    ios::Ref<ios::AVPlayer> m_player;
    ios::Ref<ios::AVAssetReader> m_reader;
    ios::Ref<ios::SampleBuffer> m_cmSampleBuffer;
    CMVideoSampling m_videoSampling = {};
    double m_duration = 0.0;
    double m_curTime = 0.0;
    double m_curFrameTimestamp = 0.0;
    double m_lastFrameTimestamp = 0.0;
    float m_videoWidth = 0.0f;
    float m_videoHeight = 0.0f;
    bool m_playerReady = false;
    bool m_assetReady = false;
    bool m_itemReady = false;
};
