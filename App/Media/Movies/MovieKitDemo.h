#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// and laid-out buttons of a fixed height (pixels from the top left). The
// default is the managed immediate-mode GUI (MovieDemoGUI.cpp); tests put
// doubles in.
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

    // What the kit's control panel draws besides. Answers of this empty
    // base: windows keep their rectangle and draw no contents, fields give
    // the text or value they were handed back, sliders and grids the value.
    virtual int32_t ScreenHeight() { return 0; }
    // GUI.Window: the rectangle after dragging; `contents(id)` is called when
    // the window's contents are drawn.
    virtual VeltoEngine::Rect Window(int32_t, VeltoEngine::Rect rect, const char*, const std::function<void(int32_t)>&) { return rect; }
    virtual void DragWindow(VeltoEngine::Rect) {}
    virtual bool Button(VeltoEngine::Rect, const char*) { return false; }
    virtual float HorizontalSlider(VeltoEngine::Rect, float value, float, float) { return value; }
    virtual int32_t SelectionGrid(VeltoEngine::Rect, int32_t selected, const std::vector<std::string>&, int32_t) { return selected; }
    // GUILayout: a label, a text area (minimum height; 0 expands in height),
    // a toggle (width 0: laid out), a list button aligned middle-left, a space,
    // a scroll view.
    virtual void LayoutLabel(const char*) {}
    // A layout label of that width (GUILayout.Width).
    virtual void RowLabel(const char*, float) {}
    virtual std::string TextArea(const std::string& text, float) { return text; }
    virtual bool Toggle(bool value, const char*, float) { return value; }
    virtual bool ListButton(const char*) { return false; }
    virtual void Space(float) {}
    // GUILayout.TextField and the layout selection grid.
    virtual std::string TextField(const std::string& text) { return text; }
    virtual int32_t LayoutSelectionGrid(int32_t selected, const std::vector<std::string>&, int32_t) { return selected; }
    virtual VeltoEngine::Vector2 BeginScrollView(VeltoEngine::Vector2 position) { return position; }
    virtual void EndScrollView() {}
};
VELTO_SEAM_DEFAULT(MovieDemoGUIServices, GetMovieDemoGUIServices, "(tests)")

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
