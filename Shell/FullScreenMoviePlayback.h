#pragma once

#include <mutex>
#include <string>

#include "Host/iOS/Object.h"
#include "Host/iOS/View.h"
#include "Host/iOS/ViewController.h"
#include "Shell/VideoPlayer.h"

// The video gravities of a player view controller.
extern const char* const kVideoGravityResizeAspect;     // "AVLayerVideoGravityResizeAspect"
extern const char* const kVideoGravityResizeAspectFill; // "AVLayerVideoGravityResizeAspectFill"
extern const char* const kVideoGravityResize;           // "AVLayerVideoGravityResize"

// The system's movie view controller as the playback needs it: controls
// shown or not, the gravity, the player, the background colour. Its status
// bar and orientations are the playback's (see AVKitVideoPlayback).
class AVPlayerViewController : public ios::ViewController
{
public:
    bool showsPlaybackControls = true;
    std::string videoGravity = kVideoGravityResizeAspect;
    ios::Ref<ios::AVPlayer> player;
    float backgroundColor[4] = {0, 0, 0, 1};
    bool allowsPictureInPicturePlayback = true;

    int SupportedInterfaceOrientations() const override;
    bool PrefersStatusBarHidden() const override;
};

class AVKitVideoPlayback;

// Ends the playback at the first touch on the movie (its state goes to ended,
// 3).
class UICancelGestureRecognizer : public ios::GestureRecognizer
{
public:
    explicit UICancelGestureRecognizer(AVKitVideoPlayback* target) : m_Target(target) {}
    void TouchesBegan(const ios::TouchSet& touches, ios::Event* event) override;
    int State() const { return m_State; }

private:
    AVKitVideoPlayback* m_Target;
    int m_State = 0;
};

// One full-screen movie: pauses the engine, shows the movie over the app,
// resumes the engine when it ends (end of movie, error, cancel touch,
// dismissal or a new request). At most one is current.
class AVKitVideoPlayback : public ios::Object, public VideoPlayerDelegate, public ios::ViewControllerTransitioningDelegate
{
public:
    AVKitVideoPlayback(const ios::URL& url, const float bgColor[4], bool showControls, const std::string& videoGravity, bool cancelOnTouch);
    ~AVKitVideoPlayback() override;

    void actuallyStartTheMovie(const ios::URL& url);
    void handleTap(UICancelGestureRecognizer& recognizer);
    void finish();
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override { finish(); }
    void onPlayerError(const VideoPlayerError* error) override
    {
        (void)error;
        finish();
    }
    void onPlayerTryResume();
    // The controller's dismissal (by whoever dismisses it).
    void AnimationControllerForDismissedController(ios::ViewController* dismissed) override;

    AVPlayerViewController* videoViewController() const { return m_videoViewController.Get(); }
    VideoPlayer* videoPlayer() const { return m_videoPlayer.Get(); }
    UICancelGestureRecognizer* cancelRecognizer() const { return m_cancelRecognizer.Get(); }
    const std::string& videoGravity() const { return m_videoGravity; }

    static AVKitVideoPlayback* Current();

private:
    std::recursive_mutex m_Lock;
    ios::Ref<AVPlayerViewController> m_videoViewController;
    ios::Ref<VideoPlayer> m_videoPlayer;
    ios::Ref<UICancelGestureRecognizer> m_cancelRecognizer;
    float m_bgColor[4];
    std::string m_videoGravity;
    bool m_showControls;
    bool m_cancelOnTouch;
};

// The shell functions: a location already resolved (a URL when isURL, else a
// file path), the colour, the modes (outside 0 to 3 played as 0, logged).
void PlayFullScreenMovieShell(const char* location, bool isURL, const float* backgroundRGBA, int32_t controlMode, int32_t scalingMode);
bool IsFullScreenMoviePlaying();
void ResumeFullScreenMovie();
// Fills the platform layer's movie player with the two above.
void InstallShellMoviePlayer();
