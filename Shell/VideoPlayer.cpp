/*
 * Loads a video, plays it directly, into a view or as a texture, and reports readiness, errors and
 * the end to a delegate. loadVideo starts an asynchronous load that continues in prepareAsset on
 * the main queue; the item and status observers then set flags that checkReady joins into one
 * ready call. Playing is refused before that point. For texture output a separate asset reader
 * supplies the frames, and curFrameTexture, called repeatedly, matches them to the player's clock.
 * unloadPlayer returns everything to the starting state.
 */
#include "Shell/VideoPlayer.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"

namespace
{
// One flag for all players, set by the audio route notification and read in curFrameTexture.
std::atomic<bool> g_AudioRouteChanged{false};
} // namespace

bool VideoPlayer::AudioRouteChanged()
{
    return g_AudioRouteChanged.load();
}

// True when scaling the video by the ratio of the two aspects, rounded up, leaves its size
// unchanged, which means the aspects practically match. A 640 by 320 video on a 1280 by 640 screen
// has ratio 1 and passes. A 1920 by 1080 video on 1024 by 768 grows to about 2560 by 1440 and
// fails.
bool VideoPlayer::CheckScalingModeAspectFill(float videoWidth, float videoHeight, float screenWidth, float screenHeight)
{
    const float screenAspect = screenWidth / screenHeight;
    const float videoAspect = videoWidth / videoHeight;
    const float width = std::ceil(videoWidth * videoAspect / screenAspect);
    const float height = std::ceil(videoHeight * videoAspect / screenAspect);
    return videoWidth == width && videoHeight == height;
}

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
}

bool VideoPlayer::loadVideo(const ios::URL& url)
{
    ios::Ref<ios::AVURLAsset> asset(new ios::AVURLAsset(url));
    // Keeps the player alive until the load has been answered, even if its owner lets go of it
    // earlier.
    ios::Ref<VideoPlayer> self(this);
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [self, asset]() {
        // The load may answer on another thread; going through the main queue keeps the player
        // setup and its delegate calls on the main thread.
        ios::RunLoop::Main().DispatchMainAsync([self, asset]() { self->prepareAsset(asset.Get()); });
    });
    // True says only that loading was started. Whether the video can be played is learned later,
    // through the delegate.
    return asset.Get() != nullptr;
}

void VideoPlayer::prepareAsset(ios::AVURLAsset* asset)
{
    for (const char* key : {"tracks", "playable"})
    {
        std::string error;
        if (asset->StatusOfValue(key, &error) == ios::AVURLAsset::kKeyFailed)
        {
            reportError(VideoPlayerError{error, std::string()}, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    if (m_playerItem.Get() != nullptr)
    {
        // The old item must be silenced before it is replaced: observeItemStatus reads
        // m_playerItem, so a late status from the old item would be applied to the new one.
        m_playerItem->statusObserver = nullptr;
        m_playerItem->didPlayToEndObserver = nullptr;
    }
    m_playerItem = new ios::AVPlayerItem(asset);
    // These callbacks hold a bare pointer to this object, so cleanupPlayer has to clear them
    // before it goes away.
    m_playerItem->statusObserver = [this](int status) { observeItemStatus(status); };
    m_playerItem->didPlayToEndObserver = [this]() { playerItemDidReachEnd(); };
    // The player and its route observer are made once and reused for later videos; only the item
    // changes.
    if (m_player.Get() == nullptr)
    {
        m_player = new ios::AVPlayer(m_playerItem.Get());
        m_player->currentItemObserver = [this](ios::AVPlayerItem* item) { observeCurrentItem(item); };
        ios::NotificationCenter::Default().AddObserver(this, ios::kAVAudioSessionRouteChangeNotification, nullptr,
                                                       [this](const ios::Notification&) { audioRouteChanged(); });
    }
    if (m_player->CurrentItem() == m_playerItem.Get())
        m_player->Seek(0.0);
    else
        m_player->ReplaceCurrentItem(m_playerItem.Get());
}

void VideoPlayer::observeCurrentItem(ios::AVPlayerItem* item)
{
    if (item != nullptr)
        m_itemReady = true;
    checkReady();
}

void VideoPlayer::observeItemStatus(int status)
{
    // Status 1 means ready to play and 2 means failed. An asset without a video track leaves the
    // stored size untouched.
    if (status == 1)
    {
        ios::AVURLAsset* asset = m_playerItem->Asset();
        if (asset->HasVideoTrack())
        {
            m_videoWidth = static_cast<float>(asset->NaturalWidth());
            m_videoHeight = static_cast<float>(asset->NaturalHeight());
        }
        m_duration = m_playerItem->DurationSeconds();
        m_assetReady = true;
    }
    else if (status == 2)
        reportError(VideoPlayerError{m_playerItem->ErrorText(), std::string()}, "prepareAsset");
    checkReady();
}

void VideoPlayer::checkReady()
{
    // The two flags may arrive in either order, so both observers call this. m_playerReady keeps
    // the delegate from being told twice; only unloadPlayer clears it.
    if (m_itemReady && m_assetReady && !m_playerReady)
    {
        m_playerReady = true;
        if (delegate != nullptr)
            delegate->onPlayerReady();
    }
}

// Runs the mode's own setup once the player is ready, and starts playback only if that succeeds. A
// false result means nothing was started.
template <class Prepare> bool VideoPlayer::playWithPrepare(Prepare prepare)
{
    if (!m_playerReady)
        return false;
    if (!prepare())
        return false;
    // Starting from zero makes curFrameTexture read samples from the beginning of the reader.
    m_curFrameTimestamp = m_lastFrameTimestamp = 0.0;
    m_player->Play();
    return true;
}

bool VideoPlayer::playVideoPlayer()
{
    return playWithPrepare([]() { return true; });
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return playWithPrepare([this, view]() {
        // The view is used without a check, so callers must pass a real one.
        view->setPlayer(m_player.Get());
        return true;
    });
}

bool VideoPlayer::playToTexture()
{
    return playWithPrepare([this]() { return prepareReader(); });
}

bool VideoPlayer::prepareReader()
{
    if (!m_playerReady)
        return false;
    cleanupAssetReader();
    ios::AVURLAsset* asset = m_playerItem->Asset();
    // The asset reader works on local files only, so a streamed video can be played to a view but
    // not to a texture.
    if (!asset->IsFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_reader = ios::AVAssetReader::Create(asset, &error);
    if (m_reader.Get() == nullptr)
        reportError(VideoPlayerError{error, std::string()}, "prepareReader");
    if (m_reader.Get() == nullptr || !m_reader->CanAddVideoOutput())
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    // The range has to be set before StartReading; the reader does not accept it afterwards.
    m_reader->SetTimeRange(0.0, m_duration);
    if (!m_reader->StartReading())
    {
        reportError(VideoPlayerError{m_reader->ErrorText(), std::string()}, "prepareReader");
        return false;
    }
    // The previous frame and its sampling state are released before the new setup, so nothing from
    // an earlier run is shown.
    cleanupCVTextureCache();
    CMVideoSampling_Setup(&m_videoSampling);
    return true;
}

uintptr_t VideoPlayer::curFrameTexture()
{
    if (m_reader.Get() == nullptr)
        return 0;
    uintptr_t texture = CMVideoSampling_CurrentTexture(&m_videoSampling);
    double time = m_player.Get() != nullptr ? m_player->CurrentTime() : 0.0;
    if (g_AudioRouteChanged.load() && m_player.Get() != nullptr && m_player->Rate() == 0.0f)
        m_player->SetRate(1.0f);
    // Status 1 means the reader is still reading. If the clock has not moved, or there is nothing
    // left to read, the current texture stays valid and is returned.
    if (time == m_curTime || m_reader->Status() != 1)
        return texture;
    m_curTime = time;
    // Reads on until a sample lies beyond the play time, dropping those passed over. With samples
    // at 0, 0.04, 0.08 and 0.12 and a play time of 0.10, it stops at 0.12. A call at 0.11 then
    // reads nothing.
    while (m_reader->Status() == 1 && m_curFrameTimestamp <= m_curTime)
    {
        m_cmSampleBuffer = nullptr;
        m_cmSampleBuffer = m_reader->CopyNextSampleBuffer();
        // No further sample means the end or a failure; the sampling state is released and 0 tells
        // the caller there is no texture.
        if (m_cmSampleBuffer.Get() == nullptr)
        {
            CMVideoSampling_Teardown(&m_videoSampling);
            return 0;
        }
        m_curFrameTimestamp = m_cmSampleBuffer->PresentationTime();
    }
    // The held sample was already turned into a texture, so the work is not repeated.
    if (m_lastFrameTimestamp >= m_curFrameTimestamp)
        return texture;
    m_lastFrameTimestamp = m_curFrameTimestamp;
    size_t width = 0, height = 0;
    texture = CMVideoSampling_SampleBuffer(&m_videoSampling, m_cmSampleBuffer->ImageBuffer(), &width, &height);
    // From here on the stored size is that of the decoded frame and replaces the one taken from
    // the asset.
    m_videoWidth = static_cast<float>(width);
    m_videoHeight = static_cast<float>(height);
    return texture;
}

bool VideoPlayer::isPlaying() const
{
    return m_playerReady && m_player.Get() != nullptr && m_player->Rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (isPlaying())
        m_player->Pause();
}

void VideoPlayer::resume()
{
    if (m_playerReady && m_player.Get() != nullptr && m_player->Rate() == 0.0f)
        m_player->Play();
}

void VideoPlayer::seekToTimestamp(double time)
{
    if (m_player.Get() != nullptr)
        m_player->Seek(time);
    // Both stamps move along, so the next curFrameTexture reads on from the target instead of from
    // the old position.
    m_lastFrameTimestamp = m_curFrameTimestamp = time;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    // The stand-in's movies play no sound; the volume has nothing to reach.
    (void)volume;
    return m_playerReady;
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (delegate != nullptr)
        delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::audioRouteChanged()
{
    g_AudioRouteChanged.store(true);
}

void VideoPlayer::reportError(const VideoPlayerError& error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        std::printf("%s\n", error.localizedFailureReason.c_str());
    // The pointer refers to the caller's object, often a temporary, so a delegate must copy what
    // it wants to keep.
    if (delegate != nullptr)
        delegate->onPlayerError(&error);
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text);
    if (delegate != nullptr)
        delegate->onPlayerError(nullptr);
}

void VideoPlayer::cleanupCVTextureCache()
{
    m_cmSampleBuffer = nullptr;
    CMVideoSampling_Teardown(&m_videoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (m_reader.Get() != nullptr)
        m_reader->CancelReading();
    m_reader = nullptr;
}

void VideoPlayer::cleanupPlayer()
{
    if (m_player.Get() != nullptr)
    {
        // Observers are removed before the player is paused and released, so that no callback
        // reaches this object during or after the teardown.
        ios::NotificationCenter::Default().RemoveObserver(this, ios::kAVAudioSessionRouteChangeNotification);
        m_player->currentItemObserver = nullptr;
        if (m_player->CurrentItem() != nullptr)
            m_player->CurrentItem()->statusObserver = nullptr;
        m_player->Pause();
        m_player = nullptr;
    }
    if (m_playerItem.Get() != nullptr)
    {
        m_playerItem->didPlayToEndObserver = nullptr;
        m_playerItem->statusObserver = nullptr;
        m_playerItem = nullptr;
    }
}

void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    m_videoWidth = m_videoHeight = 0.0f;
    m_duration = m_curTime = m_curFrameTimestamp = m_lastFrameTimestamp = 0.0;
    // With the flags cleared, play calls are refused again and the next loadVideo can report
    // readiness anew.
    m_playerReady = m_assetReady = m_itemReady = false;
}
