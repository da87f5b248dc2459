#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieErrors.h"
#include "App/Media/Movies/MovieViews.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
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

// Exercises the kit end to end from its context menu: a file played in a
// loop, an MJPEG stream, stop and unload, one frame to PNG, a remux keeping
// every second frame, and raw payload dumps. The conversions run directly
// (an error propagates; the completion text follows only a success).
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

    Ref<MovieViewEvent> m_LoopHandler;
};

void RegisterMovieKitDemoClasses(managed::Image& image);
} // namespace MovieKit
