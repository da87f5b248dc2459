#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieErrors.h"
#include "App/Media/Movies/MovieViews.h"
#include "Host/ManagedRuntime/ClassLibrary/BackgroundWorker.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace MovieKit
{
namespace delegate_tags
{
struct MovieKitWorkTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name(kNamespace, "MovieKitWork", kAppAssemblyFileName);
    }
};
} // namespace delegate_tags

// A conversion work item of the demo.
using MovieKitWork = managed::DelegateOf<delegate_tags::MovieKitWorkTag, void()>;

// What the demo's panel needs of the immediate-mode GUI: the depth, the
// screen width, labels in rectangles, a layout area with horizontal groups
// and laid-out buttons of a fixed height (pixels from the top left). Waits
// for the managed immediate-mode GUI's answer; the null default draws
// nothing and reports no press.
class MovieDemoGUIServices
{
public:
    virtual ~MovieDemoGUIServices() = default;
    virtual void SetDepth(int32_t) {}
    virtual int32_t ScreenWidth() { return 0; }
    virtual void Label(VeltoEngine::Rect, const char*) {}
    virtual void BeginArea(VeltoEngine::Rect) {}
    virtual void EndArea() {}
    virtual void BeginHorizontal() {}
    virtual void EndHorizontal() {}
    // True in the pass in which the button was clicked.
    virtual bool Button(const char*, float) { return false; }
};
VELTO_SEAM(MovieDemoGUIServices, GetMovieDemoGUIServices, "the managed immediate-mode GUI (VeltoEngine.GUI, VeltoEngine.GUILayout)")

// A work item as a background worker's do-work handler.
class MovieKitWorkClosure final : public managed::Object
{
    MANAGED_CLASS(MovieKitWorkClosure, managed::Object)

public:
    MovieKitWorkClosure() = default;
    explicit MovieKitWorkClosure(MovieKitWork* work) : work(work) {}
    void Run(Ref<managed::Object> sender, Ref<managed::DoWorkEventArgs> args);

    Ref<MovieKitWork> work;
};

// Exercises the kit end to end from its context menu: a file played in a
// loop, an MJPEG stream, stop and unload, one frame to PNG, a remux keeping
// every second frame, and raw payload dumps. The conversions run directly
// (an error propagates; the completion text follows only a success) or, with
// `runInBackground`, on a background worker (the completion text is logged
// on the main thread whatever the work's end).
class MovieKitDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MovieKitDemo, VeltoEngine::MonoBehaviour)

public:
    MovieKitDemo();

    // The first three do nothing unless the engine is playing.
    void PlayFileForever();
    void PlayHttpStream();
    void StopAndUnload();
    void ExtractOneFrame();
    void RemuxHalfFrames();
    void ExtractRawVideo();
    void ExtractRawAudio();
    void RunWork(MovieKitWork* work);
    // The panel: a title, two rows of command buttons (a press runs its
    // command in the same pass) and a hint.
    void OnGUI();
    // Starts SwitchMovies (play mode only).
    void SwitchMoviesInstantly();
    // The file played, then loaded again into the same view after random
    // waits of 0.25 to 2 s, for ever.
    Ref<managed::IEnumerator> SwitchMovies();
    // Starts CaptureWebcam (play mode only).
    void CaptureWebcamToFile();
    // The webcam into `outputPath` at 15 frames per second of real time,
    // the newest frame repeated to fill gaps, until 150 frames are due.
    Ref<managed::IEnumerator> CaptureWebcam();

    static constexpr int32_t kCaptureFrameRate = 15;
    static constexpr int32_t kCaptureDueFrames = 150;

    Ref<managed::String> inputPath;
    Ref<managed::String> outputPath;
    Ref<managed::String> framePngPath;
    int32_t frameIndex = 150;
    Ref<managed::String> streamUrl;
    bool runInBackground = false;

private:
    void RemuxWork();
    void ExtractRawVideoWork();
    void ExtractRawAudioWork();
    void OnLoop(Ref<MovieViewBase> view);
    void OnWorkCompleted(Ref<managed::Object> sender, Ref<managed::RunWorkerCompletedEventArgs> args);

    Ref<MovieViewEvent> m_LoopHandler;
    Ref<managed::RunWorkerCompletedEventHandler> m_CompletionHandler;
};

void RegisterMovieKitDemoClasses(managed::Image& image);
} // namespace MovieKit
