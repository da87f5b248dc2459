#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieOpener.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Texture.h"

// The scene components that show the kit's movies: a view owns one opened
// movie, pulls its frames into the frame texture, binds that texture to the
// renderer's material or draws it in the GUI pass, keeps an audio source in
// step with the video clock and turns the play flag's edges into events and
// messages. Main thread only; a stream view reaches its HTTP reader's thread
// only through the reader's locked accessors.
namespace MovieKit
{
class MovieViewBase;

// The fixed texts of the views.
namespace MovieViewTexts
{
// The messages sent by name to the view's game object (view as argument,
// no receiver required).
constexpr const char* kPlayMessage = "OnMoviePlay";
constexpr const char* kStopMessage = "OnMovieStop";
constexpr const char* kLoopMessage = "OnMovieLoop";
// The material texture property that receives the frame texture.
constexpr const char* kDefaultTextureProperty = "_MainTex";
} // namespace MovieViewTexts

// What the views need of the engine's audio source component on their game
// object and of its clips. The default is the managed audio module's
// AudioSource and AudioClip (MovieAudio.cpp); tests put doubles in. The
// base's answers are those of a game object without a source.
class MovieAudioServices
{
public:
    virtual ~MovieAudioServices() = default;
    // The game object's audio source (GetComponent<AudioSource>), null when
    // it has none.
    virtual Ref<managed::Object> FindSource(VeltoEngine::GameObject*) { return nullptr; }
    // AddComponent<AudioSource>; null when none could be added.
    virtual Ref<managed::Object> AddSource(VeltoEngine::GameObject*) { return nullptr; }
    virtual Ref<managed::Object> GetClip(managed::Object*) { return nullptr; }
    virtual void SetClip(managed::Object*, managed::Object*) {}
    virtual void SetPlayOnAwake(managed::Object*, bool) {}
    virtual bool IsEnabled(managed::Object*) { return false; }
    virtual bool IsPlaying(managed::Object*) { return false; }
    virtual void PlayImmediately(managed::Object*) {}
    virtual void Stop(managed::Object*) {}
    virtual float GetTime(managed::Object*) { return 0.0f; }
    virtual void SetTime(managed::Object*, float) {}
    // The clip's length in seconds (AudioClip.length).
    virtual float ClipLength(managed::Object*) { return 0.0f; }
    virtual bool GetMute(managed::Object*) { return false; }
    virtual void SetMute(managed::Object*, bool) {}
};
VELTO_SEAM_DEFAULT(MovieAudioServices, GetMovieAudioServices, "(tests)")

// What the views' GUI pass needs of the immediate-mode GUI: the depth, the
// current event, the texture draws and the app player's image button. The
// default is the managed immediate-mode GUI and the engine's texture draws
// (MovieGUI.cpp); tests put doubles in.
class MovieGUIServices
{
public:
    virtual ~MovieGUIServices() = default;
    virtual void SetDepth(int32_t) {}
    // Whether a current GUI event exists and is not the repaint (7).
    virtual bool IsNonRepaintEvent() { return false; }
    // That part of the texture into the rectangle, borders 0 (Graphics.DrawTexture).
    virtual void DrawTexturePart(VeltoEngine::Rect, VeltoEngine::Texture*, VeltoEngine::Rect, VeltoEngine::Material*) {}
    // The whole texture into the rectangle.
    virtual void DrawTexture(VeltoEngine::Rect, VeltoEngine::Texture*, VeltoEngine::Material*) {}
    // GUI.Button with the image in the current skin's style of that name;
    // whether it was pressed.
    virtual bool ImageButton(VeltoEngine::Rect, VeltoEngine::Texture*, managed::String*) { return false; }
};
VELTO_SEAM_DEFAULT(MovieGUIServices, GetMovieGUIServices, "(tests)")

namespace delegate_tags
{
struct MovieViewEventTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name(kNamespace, "MovieViewEvent", kAppAssemblyFileName);
    }
};
} // namespace delegate_tags

// Raised with the view on its play, stop and loop edges.
using MovieViewEvent = managed::DelegateOf<delegate_tags::MovieViewEventTag, void(Ref<MovieViewBase>)>;

// The state every view shares, the load into it, the texture and audio
// binding, the play flag's edges and the GUI draw.
class MovieViewBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MovieViewBase, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kDefaultFrameRate = 30.0f;

    MovieViewBase();

    // Opens the input (the old movie stays until the new one opened), then
    // releases the old movie, takes the new one, its texture and a live clip,
    // zeroes the counters and binds. Errors propagate.
    void LoadInternal(MovieInput* input, MovieLoadOptions* options);
    void BindTextureAndAudio();
    // The play flag's edges: events, messages, the audio source.
    void HandlePlayStop();
    // Without a source rectangle: the whole texture.
    void DrawFrame(const VeltoEngine::Rect* sourceRect);
    // The movie's video track rate; 30 without movie, reader or track.
    float FrameRate();
    // Frames over the rate; 0 without a video track.
    float LengthSeconds();
    int32_t FramesDropped() const { return framesDropped; }
    int32_t AudioResyncs() const { return audioResyncs; }

    void add_onPlay(MovieViewEvent* value);
    void remove_onPlay(MovieViewEvent* value);
    void add_onStop(MovieViewEvent* value);
    void remove_onStop(MovieViewEvent* value);

    // The movie's video track, or null.
    Ref<VideoTrackInfo> VideoTrack() const;
    // The renderer's shared material on this game object, or null.
    Ref<VeltoEngine::Material> SharedMaterial();
    // Offset and scale of frame rectangle frame modulo their count on both
    // materials; nothing without rectangles.
    void ApplyFrameRect(int32_t frame);
    // Resynchronises the audio source to the clock when the drift passes
    // maxSyncErrorFrames / rate.
    void SyncAudio(float clock);
    // Raised with the view, then the message of that name sent.
    void Raise(const Ref<MovieViewEvent>& handlers, const char* message);

    Ref<VeltoEngine::Texture2D> framebuffer;
    Ref<managed::Object> audioClip;
    bool drawToScreen = false;
    Ref<VeltoEngine::Material> material;
    Ref<managed::String> texturePropertyName;
    Ref<VeltoEngine::Sprite> closeSprite;
    int32_t displayMode = 0;
    int32_t guiDepth = 0;
    VeltoEngine::Rect screenRect{0.0f, 0.0f, 100.0f, 100.0f};
    bool play = false;
    Ref<OpenedMovie> movie;
    int32_t maxSyncErrorFrames = 2;
    Ref<MovieViewEvent> onPlay;
    Ref<MovieViewEvent> onStop;
    int32_t framesDropped = 0;
    int32_t audioResyncs = 0;
    bool lastPlay = false;

protected:
    // The file views set the audio source's time to their clock on play.
    virtual bool HasVideoClock() const { return false; }
    virtual float VideoClock() const { return 0.0f; }
};

// A movie held in memory, a stream, a file or a text asset, on the video
// clock: chooses the frame, counts dropped frames, resynchronises audio,
// loops or stops at the end. Every load answers true when the movie opened
// and false (logged with the error object) when it did not.
class MovieFileView final : public MovieViewBase
{
    MANAGED_CLASS(MovieFileView, MovieViewBase)

public:
    MovieFileView();

    bool LoadBytes(managed::Array<uint8_t>* bytes, MovieLoadOptions* options = nullptr);
    bool LoadStream(managed::Stream* stream, MovieLoadOptions* options = nullptr);
    bool LoadAsset(VeltoEngine::TextAsset* asset, MovieLoadOptions* options = nullptr);
    bool LoadFile(managed::String* path, MovieLoadOptions* options = nullptr);
    bool Reload();
    void Start();
    void Update();
    void OnGUI();
    void add_onLoop(MovieViewEvent* value);
    void remove_onLoop(MovieViewEvent* value);

    Ref<VeltoEngine::TextAsset> source;
    Ref<managed::Object> audioOverride;
    Ref<MovieLoadOptions> loadOptions;
    float videoTime = 0.0f;
    int32_t videoFrame = 0;
    bool loop = false;
    Ref<MovieViewEvent> onLoop;
    Ref<VeltoEngine::Texture> closeTexture;
    Ref<VeltoEngine::GameObject> closeTargetA;
    Ref<VeltoEngine::GameObject> closeTargetB;
    VeltoEngine::Rect closeRect;
    float lastVideoTime = 0.0f;
    int32_t lastVideoFrame = 0;

protected:
    bool HasVideoClock() const override { return true; }
    float VideoClock() const override { return videoTime; }
};

// A live source named by a URL (MJPEG over HTTP, the webcam): the newest
// frame, and the HTTP reader's status and byte counter mirrored.
class MovieStreamView final : public MovieViewBase
{
    MANAGED_CLASS(MovieStreamView, MovieViewBase)

public:
    MovieStreamView();

    // Null options: loadOptions. False (logged) when the connect failed.
    bool Connect(managed::String* url, MovieLoadOptions* options = nullptr);
    // Without a URL: true, nothing done.
    bool Reconnect();
    void Disconnect();
    bool IsConnected();
    void Start();
    void Update();
    void OnGUI();

    Ref<managed::String> url;
    Ref<MovieLoadOptions> loadOptions;
    Ref<managed::String> status;
    int64_t bytesReceived = 0;
    int32_t lastFrame = -1;
};

// The engine-object truth test for the views' clips and objects: a live
// engine object, or a kit clip its clips call alive.
bool IsLiveObject(managed::Object* object);

void RegisterMovieViewClasses(managed::Image& image);
} // namespace MovieKit
