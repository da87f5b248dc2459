#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieViews.h"

namespace Screens
{
// The app's help-movie view: the movie kit's file view (the same fields,
// loads, clock, frame step, audio sync, end handling and GUI draw; the code is
// shared, the class is not derived from it) with a close control drawn over
// the movie while it plays. A press hides whatever screen of the current scene
// shows the movie: the first frame editor's help overlay in the scene of app
// mode 5, the menu's movie screen in the main-menu scene and the second frame
// editor's help overlay elsewhere. Main thread only.
class MoviePlayer final : public MovieKit::MovieViewBase
{
    MANAGED_CLASS(MoviePlayer, MovieKit::MovieViewBase)

public:
    // The close control's style in the current GUI skin.
    static constexpr const char* kCloseStyleName = "MovieClose";

    MoviePlayer();

    // The text-asset load with loadOptions: true when the movie opened, false
    // (logged) when it did not, the held movie kept.
    bool LoadFromAsset(VeltoEngine::TextAsset* asset);
    bool LoadBytes(managed::Array<uint8_t>* bytes, MovieKit::MovieLoadOptions* options = nullptr);
    bool LoadStream(managed::Stream* stream, MovieKit::MovieLoadOptions* options = nullptr);
    bool LoadAsset(VeltoEngine::TextAsset* asset, MovieKit::MovieLoadOptions* options = nullptr);
    bool LoadFile(managed::String* path, MovieKit::MovieLoadOptions* options = nullptr);
    // Without a stored asset: true, nothing done.
    bool Reload();
    void Start();
    void Update();
    void OnGUI();
    void add_onLoop(MovieKit::MovieViewEvent* value);
    void remove_onLoop(MovieKit::MovieViewEvent* value);

    managed::Ref<VeltoEngine::TextAsset> source;
    managed::Ref<managed::Object> audioOverride;
    managed::Ref<MovieKit::MovieLoadOptions> loadOptions;
    float videoTime = 0.0f;
    int32_t videoFrame = 0;
    bool loop = false;
    managed::Ref<MovieKit::MovieViewEvent> onLoop;
    managed::Ref<VeltoEngine::Texture> closeTexture;
    managed::Ref<VeltoEngine::GameObject> closeTargetA;
    managed::Ref<VeltoEngine::GameObject> closeTargetB;
    VeltoEngine::Rect closeRect;
    float lastVideoTime = 0.0f;
    int32_t lastVideoFrame = 0;

protected:
    bool HasVideoClock() const override { return true; }
    float VideoClock() const override { return videoTime; }

private:
    // The hide of the screen that shows the movie in the active scene.
    void CloseShowingScreen();
};
} // namespace Screens
