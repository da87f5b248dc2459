/*
 * Plays one full-screen movie over the app while the engine is paused. A request turns its two
 * modes into options, finishes the movie in progress and makes a new playback, held by a file-wide
 * reference. The playback loads the video in a later run-loop turn, and the controller is
 * presented when the player reports that it is ready. End of movie, error, cancelling touch,
 * dismissal and a newer request lead to the same finish, which takes the playback apart and lets
 * the engine run again.
 */
#include "Shell/FullScreenMoviePlayback.h"

#include "Host/iOS/RunLoop.h"
#include "Host/iOS/SystemLog.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/ShellState.h"
#include "Shell/VeltoAppController.h"

const char* const kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const kVideoGravityResize = "AVLayerVideoGravityResize";

namespace
{
// Owns the playback in progress. It is set by a request and cleared by finish, so a null here
// means that no movie is current.
ios::Ref<AVKitVideoPlayback> g_CurrentPlayback;

struct ControlModeFlags
{
    bool showControls;
    bool cancelOnTouch;
};
// Both tables are indexed by a mode from CheckedMode. Control mode 2 with scaling mode 3, for
// example, hides the controls, ends at a touch and stretches the picture; control modes 0 and 1
// act alike.
const ControlModeFlags kControlModes[4] = {{true, false}, {true, false}, {false, true}, {false, false}};
const char* const kScalingModes[4] = {kVideoGravityResizeAspectFill, kVideoGravityResizeAspect, kVideoGravityResizeAspectFill,
                                      kVideoGravityResize};

ios::ViewController* TopMostController()
{
    VeltoAppController* controller = GetShellState().appController;
    return controller != nullptr ? controller->TopMostController() : nullptr;
}

// The controller that presents `presented`, from the root up.
ios::ViewController* PresenterOf(ios::ViewController* presented)
{
    // Walks the chain of presented controllers: if the root presents A and A presents the movie,
    // the result is A. A controller outside the chain gives null.
    for (ios::ViewController* controller = ShellRootViewController(); controller != nullptr; controller = controller->PresentedViewController())
        if (controller->PresentedViewController() == presented)
            return controller;
    return nullptr;
}

int CheckedMode(int32_t mode, const char* name)
{
    if (mode >= 0 && mode <= 3)
        return mode;
    ios::Log("Full-screen movie: %s mode %d is outside 0 to 3; playing as mode 0", name, static_cast<int>(mode));
    return 0;
}
} // namespace

int AVPlayerViewController::SupportedInterfaceOrientations() const
{
    // Follows the root controller, so the movie allows the same orientations as the app beneath
    // it.
    ios::ViewController* root = ShellRootViewController();
    return root != nullptr ? root->SupportedInterfaceOrientations() : ios::ViewController::SupportedInterfaceOrientations();
}

bool AVPlayerViewController::PrefersStatusBarHidden() const
{
    // While the current movie has a controller, the bar is hidden exactly when the playback
    // controls are; otherwise the root controller decides.
    if (AVKitVideoPlayback* playback = AVKitVideoPlayback::Current())
        if (playback->videoViewController() != nullptr)
            return !playback->videoViewController()->showsPlaybackControls;
    ios::ViewController* root = ShellRootViewController();
    return root != nullptr && root->PrefersStatusBarHidden();
}

void UICancelGestureRecognizer::TouchesBegan(const ios::TouchSet&, ios::Event*)
{
    // Set before the call because handleTap acts only on state 3.
    m_State = 3;
    if (m_Target != nullptr)
        m_Target->handleTap(*this);
}

AVKitVideoPlayback* AVKitVideoPlayback::Current()
{
    return g_CurrentPlayback.Get();
}

AVKitVideoPlayback::AVKitVideoPlayback(const ios::URL& url, const float bgColor[4], bool showControls, const std::string& videoGravity,
                                       bool cancelOnTouch)
    : m_videoGravity(videoGravity), m_showControls(showControls), m_cancelOnTouch(cancelOnTouch)
{
    // Pauses at once, so the engine is already stopped while the video loads.
    VeltoPause(1);
    for (int i = 0; i < 4; ++i)
        m_bgColor[i] = bgColor[i];
    ios::Ref<AVKitVideoPlayback> self(this);
    // The start has to wait until the constructor has returned: only then does the request store
    // this object as current, and actuallyStartTheMovie gives up on a playback that is not. The
    // captured reference keeps the object alive until the call runs or is cancelled.
    ios::RunLoop::Main().PerformAfterDelay(this, [self, url]() { self->actuallyStartTheMovie(url); }, 0.0);
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

void AVKitVideoPlayback::actuallyStartTheMovie(const ios::URL& url)
{
    if (g_CurrentPlayback.Get() != this)
        return; // finished before it started
    m_videoViewController = new AVPlayerViewController();
    m_videoViewController->showsPlaybackControls = m_showControls;
    for (int i = 0; i < 4; ++i)
        m_videoViewController->backgroundColor[i] = m_bgColor[i];
    m_videoViewController->videoGravity = m_videoGravity;
    m_videoViewController->allowsPictureInPicturePlayback = false;
    // Lets a dismissal that did not come from finish end the playback too.
    m_videoViewController->SetTransitioningDelegate(this);
    if (m_cancelOnTouch)
    {
        m_cancelRecognizer = new UICancelGestureRecognizer(this);
        m_videoViewController->GetView()->AddGestureRecognizer(m_cancelRecognizer.Get());
    }
    m_videoPlayer = new VideoPlayer();
    // Set before loading, so that a result reported during loadVideo already has a receiver.
    m_videoPlayer->delegate = this;
    m_videoPlayer->loadVideo(url);
}

void AVKitVideoPlayback::onPlayerReady()
{
    // finish clears both members, so a ready report that comes after it is ignored.
    if (m_videoViewController.Get() == nullptr || m_videoPlayer.Get() == nullptr)
        return;
    m_videoViewController->player = m_videoPlayer->player();
    ios::View* root = GetShellState().appController != nullptr ? GetShellState().appController->GetRootView() : nullptr;
    ios::Size screen = root != nullptr ? root->Bounds().size : ios::Size{0, 0};
    // Only the aspect-fit gravity may be changed to fill here; a requested stretch stays. The
    // comparison is by text, since videoGravity is a std::string.
    if (VideoPlayer::CheckScalingModeAspectFill(m_videoPlayer->videoWidth(), m_videoPlayer->videoHeight(), static_cast<float>(screen.width),
                                                static_cast<float>(screen.height)) &&
        m_videoViewController->videoGravity == kVideoGravityResizeAspect)
        m_videoViewController->videoGravity = kVideoGravityResizeAspectFill;
    m_videoPlayer->playVideoPlayer();
    ios::ViewController* top = TopMostController();
    // Keeps the movie controller from being presented on top of itself or a second time while its
    // presentation is under way.
    if (top != nullptr && top != m_videoViewController.Get() && !m_videoViewController->IsBeingPresented())
        top->PresentViewController(m_videoViewController);
}

void AVKitVideoPlayback::handleTap(UICancelGestureRecognizer& recognizer)
{
    if (m_cancelOnTouch && recognizer.State() == 3)
        finish();
}

void AVKitVideoPlayback::onPlayerTryResume()
{
    if (m_videoPlayer.Get() != nullptr && !m_videoPlayer->isPlaying())
        m_videoPlayer->resume();
}

void AVKitVideoPlayback::AnimationControllerForDismissedController(ios::ViewController* dismissed)
{
    if (dismissed == m_videoViewController.Get())
        finish();
}

// Also runs from the destructor, where the count is 0 and no new reference may be taken. The
// members are tested before use, so a repeated call finds nothing left to dismiss or unload.
void AVKitVideoPlayback::finish()
{
    // Held past the lock: dropping the current playback may drop the last
    // reference to this one.
    ios::Ref<AVKitVideoPlayback> keep(RetainCount() > 0 ? this : nullptr);
    // Recursive because a dismissal below can report back through
    // AnimationControllerForDismissedController and enter finish again on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_videoViewController.Get() != nullptr && TopMostController() == m_videoViewController.Get() &&
        !m_videoViewController->IsBeingDismissed())
        if (ios::ViewController* presenter = PresenterOf(m_videoViewController.Get()))
            presenter->DismissPresentedViewController();
    // Tested again, since such a nested finish would already have cleared the controller.
    if (m_videoViewController.Get() != nullptr)
        m_videoViewController->SetTransitioningDelegate(nullptr);
    if (m_videoPlayer.Get() != nullptr)
    {
        m_videoPlayer->unloadPlayer();
        m_videoPlayer->delegate = nullptr;
    }
    m_videoPlayer = nullptr;
    m_videoViewController = nullptr;
    if (m_cancelRecognizer.Get() != nullptr)
        m_cancelRecognizer = nullptr;
    // Drops a start that is still waiting, together with the reference it holds.
    ios::RunLoop::Main().CancelPerforms(this);
    // A playback that finishes late must not clear a newer one.
    if (g_CurrentPlayback.Get() == this)
        g_CurrentPlayback = nullptr;
    if (VeltoQueryPaused())
        VeltoPause(0);
}

void PlayFullScreenMovieShell(const char* location, bool isURL, const float* backgroundRGBA, int32_t controlMode, int32_t scalingMode)
{
    ios::URL url;
    if (isURL)
        ios::URL::Parse(location, url);
    else
    {
        url.scheme = "file";
        url.path = location;
    }
    const ControlModeFlags& control = kControlModes[CheckedMode(controlMode, "control")];
    const char* gravity = kScalingModes[CheckedMode(scalingMode, "scaling")];
    // The old movie has to finish before the new one is made: finish resumes the engine and the
    // constructor pauses it, so the other order would leave the engine running under the new
    // movie.
    if (ios::Ref<AVKitVideoPlayback> previous = g_CurrentPlayback)
        previous->finish();
    g_CurrentPlayback = new AVKitVideoPlayback(url, backgroundRGBA, control.showControls, gravity, control.cancelOnTouch);
}

bool IsFullScreenMoviePlaying()
{
    // True from the request on, even while the video is still loading, until finish.
    return g_CurrentPlayback.Get() != nullptr;
}

void ResumeFullScreenMovie()
{
    if (AVKitVideoPlayback* playback = g_CurrentPlayback.Get())
        playback->onPlayerTryResume();
}

namespace
{
bool IsPlayingForEngine()
{
    return IsFullScreenMoviePlaying();
}
} // namespace

void InstallShellMoviePlayer()
{
    ShellMoviePlayer& player = GetShellMoviePlayer();
    player.isPlaying = &IsPlayingForEngine;
    player.play = &PlayFullScreenMovieShell;
}
