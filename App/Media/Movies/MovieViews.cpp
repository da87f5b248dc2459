/*
 * Loads movies into scene components, shows their frames and keeps sound and events in step with
 * the play flag. A load runs through LoadInternal, which swaps the opened movie and then binds its
 * texture and clip to the materials and the audio source. After that the stream view's Update
 * raises the play and stop edges and decodes new frames, and its OnGUI draws the shared
 * framebuffer through DrawFrame. The file view hands its loads and engine callbacks to
 * FileViewCode. The movie, framebuffer and audioClip fields link these paths, so a load must set
 * them before it binds.
 */
#include "App/Media/Movies/MovieViews.h"

#include <cmath>

#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/MovieFileViewCode.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Vector.h"

namespace MovieKit
{
using managed::String;
using VeltoEngine::Rect;

namespace
{
// Combine and Remove work on the delegate base type, so their result has to be cast back before it
// can go into an event field.
Ref<MovieViewEvent> AsViewEvent(const Ref<managed::Delegate>& combined)
{
    return managed::Cast<MovieViewEvent>(combined.Get());
}

void AddHandler(Ref<MovieViewEvent>& field, MovieViewEvent* value)
{
    // The lambda captures nothing and builds the new list only from the value it is handed. Keep
    // it that way, so that the field itself is read and written by ChangeField alone.
    managed::ChangeField(field, value,
                         [](MovieViewEvent* current, MovieViewEvent* added)
                         { return AsViewEvent(managed::Delegate::Combine(current, added)); });
}

void RemoveHandler(Ref<MovieViewEvent>& field, MovieViewEvent* value)
{
    managed::ChangeField(field, value,
                         [](MovieViewEvent* current, MovieViewEvent* removed)
                         { return AsViewEvent(managed::Delegate::Remove(current, removed)); });
}

Ref<managed::Object> AudioSourceOf(MovieViewBase& view)
{
    // The source is looked up afresh on each call and never kept in a field, so a source added to
    // or taken from the game object is noticed at the next call. Callers must expect null each
    // time.
    return GetMovieAudioServices().FindSource(view.get_gameObject().Get());
}
} // namespace

bool IsLiveObject(managed::Object* object)
{
    // A non-null reference is not enough to call an object live: an engine object can be gone
    // while managed code still holds its wrapper. The steps below therefore ask the engine, or the
    // clip service, after the null test.
    if (object == nullptr)
        return false;
    // As gives null for anything that is not an engine object, and such an object falls through to
    // the script clips' own test.
    if (Ref<VeltoEngine::Object> engineObject = managed::As<VeltoEngine::Object>(object))
        return VeltoEngine::Object::op_Implicit(engineObject.Get());
    return GetScriptAudioClips().IsAlive(object);
}

void MovieViewBase::Describe(managed::ClassBuilder<MovieViewBase>& d)
{
    using namespace managed;
    d.Name(kNamespace, "MovieViewBase", kAppAssemblyFileName).Flags(kTypeAbstract);
    d.Field("framebuffer", &MovieViewBase::framebuffer, kFieldPublic);
    d.Field("audioClip", &MovieViewBase::audioClip, kFieldPublic);
    d.Field("drawToScreen", &MovieViewBase::drawToScreen, kFieldPublic);
    d.Field("material", &MovieViewBase::material, kFieldPublic);
    d.Field("texturePropertyName", &MovieViewBase::texturePropertyName, kFieldPublic);
    d.Field("closeSprite", &MovieViewBase::closeSprite, kFieldPublic);
    d.Field("displayMode", &MovieViewBase::displayMode, kFieldPublic);
    d.Field("guiDepth", &MovieViewBase::guiDepth, kFieldPublic);
    d.Field("screenRect", &MovieViewBase::screenRect, kFieldPublic);
    d.Field("play", &MovieViewBase::play, kFieldPublic);
    d.Field("movie", &MovieViewBase::movie, kFieldPublic);
    d.Field("maxSyncErrorFrames", &MovieViewBase::maxSyncErrorFrames, kFieldPublic);
    // Both events are described as private although the C++ members are public. Managed code
    // subscribes through the add and remove methods described below.
    d.Field("onPlay", &MovieViewBase::onPlay, kFieldPrivate);
    d.Field("onStop", &MovieViewBase::onStop, kFieldPrivate);
    // The two counters have family access; other classes read them through FramesDropped and
    // AudioResyncs.
    d.Field("framesDropped", &MovieViewBase::framesDropped, kFieldFamily);
    d.Field("audioResyncs", &MovieViewBase::audioResyncs, kFieldFamily);
    d.Field("lastPlay", &MovieViewBase::lastPlay, kFieldFamily);
    d.Method<&MovieViewBase::LoadInternal>("LoadInternal", kMethodFamily).Params({"input", "options"});
    d.Method<&MovieViewBase::BindTextureAndAudio>("BindTextureAndAudio", kMethodFamily);
    d.Method<&MovieViewBase::HandlePlayStop>("HandlePlayStop", kMethodFamily);
    d.Method<&MovieViewBase::FrameRate>("FrameRate", kMethodPublic);
    d.Method<&MovieViewBase::LengthSeconds>("LengthSeconds", kMethodPublic);
    d.Method<&MovieViewBase::FramesDropped>("FramesDropped", kMethodPublic);
    d.Method<&MovieViewBase::AudioResyncs>("AudioResyncs", kMethodPublic);
    d.Method<&MovieViewBase::add_onPlay>("add_onPlay", kMethodPublic).Params({"value"});
    d.Method<&MovieViewBase::remove_onPlay>("remove_onPlay", kMethodPublic).Params({"value"});
    d.Method<&MovieViewBase::add_onStop>("add_onStop", kMethodPublic).Params({"value"});
    d.Method<&MovieViewBase::remove_onStop>("remove_onStop", kMethodPublic).Params({"value"});
}
MANAGED_CLASS_DEFINE(MovieViewBase)

MovieViewBase::MovieViewBase() : texturePropertyName(String::Create(MovieViewTexts::kDefaultTextureProperty)) {}

void MovieViewBase::LoadInternal(MovieInput* input, MovieLoadOptions* options)
{
    Ref<VeltoEngine::Texture2D> texture;
    Ref<managed::Object> clip;
    // Open fills only locals, so when it throws, the old movie, its texture and the counters are
    // untouched and the view goes on showing what it had.
    Ref<OpenedMovie> opened = MovieOpener::Open(input, options, texture, clip);
    // The old movie is released only once its successor exists. On a first load movie is null and
    // Unload is called with null.
    MovieOpener::Unload(movie.Get());
    movie = opened;
    framesDropped = 0;
    audioResyncs = 0;
    framebuffer = texture;
    // Without a live clip from the new movie, audioClip keeps its value, for example a clip
    // assigned to the public field, and that one is bound below.
    if (IsLiveObject(clip.Get()))
        audioClip = clip;
    BindTextureAndAudio();
}

Ref<VeltoEngine::Material> MovieViewBase::SharedMaterial()
{
    Ref<VeltoEngine::Renderer> renderer = GetComponent<VeltoEngine::Renderer>();
    if (!VeltoEngine::Object::op_Implicit(renderer.Get()))
        return nullptr;
    // This is the material shared between renderers, so a texture, offset or scale set through it
    // shows on other renderers that use it too.
    Ref<VeltoEngine::Material> shared = renderer->get_sharedMaterial();
    // A material that fails the engine's truth test becomes a plain null, which lets callers test
    // the reference alone.
    return VeltoEngine::Object::op_Implicit(shared.Get()) ? shared : Ref<VeltoEngine::Material>();
}

void MovieViewBase::BindTextureAndAudio()
{
    // The frame texture goes to both the renderer's material and the separately assigned one.
    // Either may be missing, and then only the other is set.
    if (Ref<VeltoEngine::Material> shared = SharedMaterial())
        shared->SetTexture(texturePropertyName.Get(), framebuffer.Get());
    if (IsLiveObject(material.Get()))
        material->SetTexture(texturePropertyName.Get(), framebuffer.Get());

    MovieAudioServices& audio = GetMovieAudioServices();
    Ref<managed::Object> source = AudioSourceOf(*this);
    // A source is added only when there is a live clip to play, so silent movies leave the game
    // object without one. If adding fails, the texture is already bound and only the sound is
    // skipped.
    if (IsLiveObject(audioClip.Get()))
    {
        if (!source)
            source = audio.AddSource(get_gameObject().Get());
        if (!source)
            return;
        audio.SetClip(source.Get(), audioClip.Get());
        // Playback is started by HandlePlayStop on the play edge, so the source must not start by
        // itself.
        audio.SetPlayOnAwake(source.Get(), false);
    }
    else if (source)
    {
        // With no live clip, a source left from earlier use is stopped and emptied, or it would go
        // on playing sound that does not belong to this movie.
        audio.Stop(source.Get());
        audio.SetClip(source.Get(), nullptr);
    }
}

void MovieViewBase::Raise(const Ref<MovieViewEvent>& handlers, const char* message)
{
    // The handler list is read once into a local, so the null test and the call see the same list
    // even if the field changes in between.
    if (Ref<MovieViewEvent> current = managed::ReadField(handlers))
        current->Invoke(Ref<MovieViewBase>(this));
    // The message goes out whether or not there are handlers, and after they have run.
    SendMessage(String::Create(message).Get(), this, VeltoEngine::SendMessageOptions::DontRequireReceiver);
}

void MovieViewBase::HandlePlayStop()
{
    // Only a change of the flag does anything, so this can be called every frame: play going
    // false, true, true, false raises one play and one stop.
    if (play == lastPlay)
        return;
    MovieAudioServices& audio = GetMovieAudioServices();
    if (play)
    {
        Raise(onPlay, MovieViewTexts::kPlayMessage);
        // The source is looked up after the handlers ran, so one that a handler has just added is
        // started as well.
        if (Ref<managed::Object> source = AudioSourceOf(*this))
        {
            audio.PlayImmediately(source.Get());
            // Views with a video clock move the sound to it, so playback resumed at 12.5 seconds
            // is heard from there. The base reports no clock, and stream views therefore skip this
            // step.
            if (HasVideoClock())
                audio.SetTime(source.Get(), VideoClock());
        }
    }
    else
    {
        Raise(onStop, MovieViewTexts::kStopMessage);
        if (Ref<managed::Object> source = AudioSourceOf(*this))
            audio.Stop(source.Get());
    }
    lastPlay = play;
}

void MovieViewBase::DrawFrame(const Rect* sourceRect)
{
    MovieGUIServices& gui = GetMovieGUIServices();
    // The depth is set ahead of the early return so that it holds for every GUI event, not only
    // for the repaint.
    gui.SetDepth(guiDepth);
    // The GUI callback also runs for input and layout events; drawing is left to the repaint.
    if (gui.IsNonRepaintEvent())
        return;
    VeltoEngine::Material* drawMaterial = IsLiveObject(material.Get()) ? material.Get() : nullptr;
    if (sourceRect != nullptr)
        gui.DrawTexturePart(screenRect, framebuffer.Get(), *sourceRect, drawMaterial);
    else
        gui.DrawTexture(screenRect, framebuffer.Get(), drawMaterial);
}

Ref<VideoTrackInfo> MovieViewBase::VideoTrack() const
{
    // Both tests are needed, since an opened movie may have no reader.
    if (!movie || !movie->reader)
        return nullptr;
    return movie->reader->GetVideoTrack();
}

float MovieViewBase::FrameRate()
{
    Ref<VideoTrackInfo> track = VideoTrack();
    return track ? track->frameRate : kDefaultFrameRate;
}

float MovieViewBase::LengthSeconds()
{
    Ref<VideoTrackInfo> track = VideoTrack();
    // For example, 310 frames at 25 per second give 12.4 seconds.
    return track ? static_cast<float>(track->frameCount) / FrameRate() : 0.0f;
}

void MovieViewBase::ApplyFrameRect(int32_t frame)
{
    // Frame rectangles are optional. Without them the materials keep the offset and scale they
    // have.
    managed::Array<Rect>* rects = movie ? movie->frameRects.Get() : nullptr;
    if (rects == nullptr || rects->GetLength() == 0)
        return;
    const int32_t count = rects->GetLength();
    // In C++ the remainder keeps the sign of the frame, so count is added before a second modulo.
    // With 4 rectangles, frame 9 gives 1, and frame -1 gives -1, then 3, and so picks the last
    // rectangle.
    const Rect r = (*rects)[((frame % count) + count) % count];
    // The rectangle is used in texture coordinates: its corner becomes the offset and its size the
    // scale, so the material shows just that part of the texture.
    const VeltoEngine::Vector2 offset(r.get_x(), r.get_y());
    const VeltoEngine::Vector2 scale(r.get_width(), r.get_height());
    if (Ref<VeltoEngine::Material> shared = SharedMaterial())
    {
        shared->SetTextureOffset(texturePropertyName.Get(), offset);
        shared->SetTextureScale(texturePropertyName.Get(), scale);
    }
    if (IsLiveObject(material.Get()))
    {
        material->SetTextureOffset(texturePropertyName.Get(), offset);
        material->SetTextureScale(texturePropertyName.Get(), scale);
    }
}

void MovieViewBase::SyncAudio(float clock)
{
    MovieAudioServices& audio = GetMovieAudioServices();
    Ref<managed::Object> source = AudioSourceOf(*this);
    if (!source || !audio.IsEnabled(source.Get()))
        return;
    Ref<managed::Object> clip = audio.GetClip(source.Get());
    // Once the clock has passed the end of the clip there is no position to seek to, so a movie
    // longer than its sound runs on without resyncs.
    if (!clip || clock > audio.ClipLength(clip.Get()))
        return;
    // The tolerance is given in frames and turned into seconds. With 2 frames at 25 per second it
    // is 0.08: a clock at 5.0 leaves audio at 4.95 alone but pulls audio at 4.9 forward.
    const float allowed = static_cast<float>(maxSyncErrorFrames) / FrameRate();
    if (std::fabs(clock - audio.GetTime(source.Get())) <= allowed)
        return;
    // The source is stopped before the seek and started again after it, so it resumes at the
    // clock's position. Each resync can be heard as a jump, which is why small drift is tolerated
    // above.
    audio.Stop(source.Get());
    audio.SetTime(source.Get(), clock);
    audio.PlayImmediately(source.Get());
    ++audioResyncs;
}

void MovieViewBase::add_onPlay(MovieViewEvent* value)
{
    AddHandler(onPlay, value);
}

void MovieViewBase::remove_onPlay(MovieViewEvent* value)
{
    RemoveHandler(onPlay, value);
}

void MovieViewBase::add_onStop(MovieViewEvent* value)
{
    AddHandler(onStop, value);
}

void MovieViewBase::remove_onStop(MovieViewEvent* value)
{
    RemoveHandler(onStop, value);
}

void MovieFileView::Describe(managed::ClassBuilder<MovieFileView>& d)
{
    using namespace managed;
    d.Name(kNamespace, "MovieFileView", kAppAssemblyFileName).Flags(kTypeSealed);
    d.Field("source", &MovieFileView::source, kFieldPublic);
    d.Field("audioOverride", &MovieFileView::audioOverride, kFieldPublic);
    d.Field("loadOptions", &MovieFileView::loadOptions, kFieldPublic);
    d.Field("videoTime", &MovieFileView::videoTime, kFieldPublic);
    d.Field("videoFrame", &MovieFileView::videoFrame, kFieldPublic);
    d.Field("loop", &MovieFileView::loop, kFieldPublic);
    d.Field("onLoop", &MovieFileView::onLoop, kFieldPrivate);
    d.Field("closeTexture", &MovieFileView::closeTexture, kFieldPrivate);
    d.Field("closeTargetA", &MovieFileView::closeTargetA, kFieldPrivate);
    d.Field("closeTargetB", &MovieFileView::closeTargetB, kFieldPrivate);
    d.Field("closeRect", &MovieFileView::closeRect, kFieldPrivate);
    d.Field("lastVideoTime", &MovieFileView::lastVideoTime, kFieldPrivate);
    d.Field("lastVideoFrame", &MovieFileView::lastVideoFrame, kFieldPrivate);
    // Four C++ methods share the managed name Load and are told apart by the type of their first
    // parameter, so two of them must never take the same types.
    d.Method<&MovieFileView::LoadBytes>("Load", kMethodPublic).Params({"bytes", "options"});
    d.Method<&MovieFileView::LoadStream>("Load", kMethodPublic).Params({"stream", "options"});
    d.Method<&MovieFileView::LoadAsset>("Load", kMethodPublic).Params({"asset", "options"});
    d.Method<&MovieFileView::LoadFile>("Load", kMethodPublic).Params({"path", "options"});
    d.Method<&MovieFileView::Reload>("Reload", kMethodPublic);
    d.Method<&MovieFileView::Start>("Start", kMethodPrivate);
    d.Method<&MovieFileView::Update>("Update", kMethodPrivate);
    d.Method<&MovieFileView::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&MovieFileView::add_onLoop>("add_onLoop", kMethodPublic).Params({"value"});
    d.Method<&MovieFileView::remove_onLoop>("remove_onLoop", kMethodPublic).Params({"value"});
}
MANAGED_CLASS_DEFINE(MovieFileView)

MovieFileView::MovieFileView() : loadOptions(MovieLoadOptions::CreateDefault()) {}

bool MovieFileView::LoadBytes(managed::Array<uint8_t>* bytes, MovieLoadOptions* options)
{
    // Null options are passed on as they are; this and the other loads leave their meaning to
    // FileViewCode.
    return FileViewCode::LoadBytes(*this, bytes, options);
}

bool MovieFileView::LoadStream(managed::Stream* stream, MovieLoadOptions* options)
{
    return FileViewCode::LoadStream(*this, stream, options);
}

bool MovieFileView::LoadAsset(VeltoEngine::TextAsset* asset, MovieLoadOptions* options)
{
    return FileViewCode::LoadAsset(*this, asset, options);
}

bool MovieFileView::LoadFile(managed::String* path, MovieLoadOptions* options)
{
    return FileViewCode::LoadFile(*this, path, options);
}

bool MovieFileView::Reload()
{
    return FileViewCode::Reload(*this);
}

void MovieFileView::Start()
{
    FileViewCode::Start(*this);
}

void MovieFileView::Update()
{
    FileViewCode::Update(*this);
}

void MovieFileView::OnGUI()
{
    FileViewCode::OnGUI(*this);
}

void MovieFileView::add_onLoop(MovieViewEvent* value)
{
    AddHandler(onLoop, value);
}

void MovieFileView::remove_onLoop(MovieViewEvent* value)
{
    RemoveHandler(onLoop, value);
}

void MovieStreamView::Describe(managed::ClassBuilder<MovieStreamView>& d)
{
    using namespace managed;
    d.Name(kNamespace, "MovieStreamView", kAppAssemblyFileName).Flags(kTypeSealed);
    d.Field("url", &MovieStreamView::url, kFieldPublic);
    d.Field("loadOptions", &MovieStreamView::loadOptions, kFieldPublic);
    d.Field("status", &MovieStreamView::status, kFieldPublic);
    d.Field("bytesReceived", &MovieStreamView::bytesReceived, kFieldPublic);
    d.Field("lastFrame", &MovieStreamView::lastFrame, kFieldPrivate);
    d.Method<&MovieStreamView::Connect>("Connect", kMethodPublic).Params({"url", "options"});
    d.Method<&MovieStreamView::Reconnect>("Reconnect", kMethodPublic);
    d.Method<&MovieStreamView::Disconnect>("Disconnect", kMethodPublic);
    d.Method<&MovieStreamView::IsConnected>("IsConnected", kMethodPublic);
    d.Method<&MovieStreamView::Start>("Start", kMethodPrivate);
    d.Method<&MovieStreamView::Update>("Update", kMethodPrivate);
    d.Method<&MovieStreamView::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MovieStreamView)

MovieStreamView::MovieStreamView() : loadOptions(MovieLoadOptions::CreateDefault()) {}

bool MovieStreamView::Connect(managed::String* address, MovieLoadOptions* options)
{
    // The address is stored before the attempt, so after a failed connect Reconnect tries the same
    // one again.
    url = address;
    // Options given here replace the stored ones for good and also apply to later reconnects.
    if (options != nullptr)
        loadOptions = options;
    try
    {
        Ref<MovieInput> input = managed::New<MovieInput>();
        input->url = address;
        // If this throws, a movie that was already open stays in place, so false does not mean
        // that the view is disconnected.
        LoadInternal(input.Get(), loadOptions.Get());
        return true;
    }
    catch (const managed::ManagedException& e)
    {
        // Managed exceptions end here as a log entry and a false result; any other C++ exception
        // passes through to the caller.
        VeltoEngine::Debug::LogException(e.GetException().Get());
        return false;
    }
}

bool MovieStreamView::Reconnect()
{
    if (!url || url->GetLength() == 0)
        return true;
    return Connect(url.Get(), loadOptions.Get());
}

void MovieStreamView::Start()
{
    // A view whose url was set beforehand connects by itself. The result is dropped, as Connect
    // has already logged a failure.
    Reconnect();
}

void MovieStreamView::Disconnect()
{
    if (!movie)
        return;
    // The sound is stopped while the movie is still open, and only then is the movie released.
    if (Ref<managed::Object> source = AudioSourceOf(*this))
        GetMovieAudioServices().Stop(source.Get());
    MovieOpener::Unload(movie.Get());
    // A null movie makes IsConnected false, which idles Update and OnGUI, and makes a second
    // Disconnect return at once. The url stays, so Reconnect still works.
    movie = nullptr;
}

bool MovieStreamView::IsConnected()
{
    if (!movie || !movie->reader)
        return false;
    // Connect opens only inputs that name a URL, and the cast relies on those giving a
    // LiveSourceReader.
    return managed::Cast<LiveSourceReader>(movie->reader.Get())->IsConnected();
}

void MovieStreamView::Update()
{
    if (movie)
    {
        // This comes before the play test, so status and byte count keep moving while the view is
        // paused. Other live sources fail the As and leave both fields as they were.
        if (Ref<HttpMjpegReader> http = managed::As<HttpMjpegReader>(movie->reader.Get()))
        {
            status = http->GetStatus();
            bytesReceived = http->GetBytesReceived();
        }
    }
    // This must come before the return below, which leaves when play is false; after it, the stop
    // edge would never be seen.
    HandlePlayStop();
    // IsConnected has to stand before the reader is used, because it is what rules out a null
    // movie or reader. OnGUI relies on the same order.
    if (!play || !IsConnected() || !movie->reader->HasVideo() || !movie->videoDecoder)
        return;
    VideoTrackDecoder& decoder = *movie->videoDecoder;
    const int32_t position = decoder.GetPosition();
    // An unchanged position means no new frame has come in, so nothing is decoded twice. At first
    // both values can be -1, which also ends here.
    if (position == lastFrame)
        return;
    if (position >= 0)
    {
        decoder.DecodeNext();
        // The size is read after the decode, so the track follows the frame texture as it then
        // stands.
        Ref<VideoTrackInfo> track = movie->reader->GetVideoTrack();
        track->width = framebuffer->get_width();
        track->height = framebuffer->get_height();
    }
    // The position is asked for again because decoding may have moved it; storing the earlier
    // value could make the same frame look new on the next update.
    lastFrame = decoder.GetPosition();
}

void MovieStreamView::OnGUI()
{
    if (!IsConnected() || !movie->reader->HasVideo() || !drawToScreen || !VeltoEngine::Object::op_Implicit(framebuffer.Get()))
        return;
    // Nothing is drawn while the reader's position is 0 or below; the first draw comes when it
    // reaches 1.
    if (movie->reader->GetVideoPosition() > 0)
        DrawFrame(nullptr);
}

void RegisterMovieViewClasses(managed::Image& image)
{
    // The event type stands first and the base before the views derived from it, so each class
    // follows the types it refers to.
    image.Register<MovieViewEvent>();
    image.Register<MovieViewBase>();
    image.Register<MovieFileView>();
    image.Register<MovieStreamView>();
}
} // namespace MovieKit
