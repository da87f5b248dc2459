/*
 * Loads a movie into a view and then advances, decodes and draws it once per engine frame. The
 * loaders form a chain, from asset to bytes to stream, with files joining at the stream step, and
 * LoadStream does the actual opening. Start lays out the screen and reloads the stored asset;
 * Update keeps videoTime and videoFrame in step and decodes when the frame changes; OnGUI draws
 * the result. Update tells a seek from normal play by comparing the view's current values with
 * those it saved last time.
 */
#pragma once

#include <cmath>
#include <cstdlib>

#include "App/Media/Movies/MovieViews.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Screen.h"

// The file view's fields, loads and per-frame steps, written once over any
// view that declares them (the kit's MovieFileView and the app's player):
// the two are separate classes over MovieViewBase with the same fields, so
// the code is shared by these templates rather than by deriving one from the
// other.
namespace MovieKit::FileViewCode
{
template <class V> bool LoadStream(V& view, managed::Stream* stream, MovieLoadOptions* options)
{
    // Null options keep the ones from an earlier load, which is how a later load can reuse them.
    if (options != nullptr)
        view.loadOptions = options;
    MovieLoadOptions* used = view.loadOptions.Get();
    if (IsLiveObject(view.audioOverride.Get()) && used != nullptr && !used->skipAudio)
    {
        // Has to be set before LoadInternal receives the options. It is written into the options
        // object itself, so it outlasts this load.
        used->skipAudio = true;
        view.audioClip = view.audioOverride;
    }
    try
    {
        Ref<MovieInput> input = managed::New<MovieInput>();
        input->stream = stream;
        view.LoadInternal(input.Get(), used);
        // Decodes the current frame at once so that a picture is there before the first Update;
        // atlas movies skip this. view.movie is used without a test, so LoadInternal must have set
        // it or thrown.
        if ((used == nullptr || !used->atlas) && view.movie->videoDecoder)
            view.movie->videoDecoder->DecodeFrame(view.videoFrame);
        view.ApplyFrameRect(view.videoFrame);
        return true;
    }
    catch (const managed::ManagedException& e)
    {
        VeltoEngine::Debug::LogException(e.GetException().Get());
        return false;
    }
}

template <class V> bool LoadBytes(V& view, managed::Array<uint8_t>* bytes, MovieLoadOptions* options)
{
    Ref<managed::Stream> stream;
    try
    {
        // Needs its own try block: creating the stream can raise, for instance on null bytes,
        // before LoadStream's handler is in place.
        stream = managed::New<managed::MemoryStream>(bytes);
    }
    catch (const managed::ManagedException& e)
    {
        VeltoEngine::Debug::LogException(e.GetException().Get());
        return false;
    }
    return LoadStream(view, stream.Get(), options);
}

template <class V> bool LoadAsset(V& view, VeltoEngine::TextAsset* asset, MovieLoadOptions* options)
{
    // Stored before anything can fail, so Reload tries this asset again even after an unsuccessful
    // load.
    view.source = asset;
    Ref<managed::Array<uint8_t>> bytes;
    try
    {
        // Raised inside the try on purpose of control flow: a missing asset ends in the same
        // handler, logged and returned as false.
        if (!VeltoEngine::Object::op_Implicit(asset))
            managed::RaiseNullReferenceException("The movie's text asset is missing.");
        bytes = asset->get_bytes();
    }
    catch (const managed::ManagedException& e)
    {
        VeltoEngine::Debug::LogException(e.GetException().Get());
        return false;
    }
    return LoadBytes(view, bytes.Get(), options);
}

template <class V> bool LoadFile(V& view, managed::String* path, MovieLoadOptions* options)
{
    Ref<managed::Stream> stream;
    try
    {
        // Open requires an existing file; a missing one raises, is logged and gives false.
        Ref<managed::FileStream> file = managed::New<managed::FileStream>(path, managed::FileMode::Open);
        stream = managed::New<managed::BufferedStream>(file.Get(), 4096);
    }
    catch (const managed::ManagedException& e)
    {
        VeltoEngine::Debug::LogException(e.GetException().Get());
        return false;
    }
    return LoadStream(view, stream.Get(), options);
}

template <class V> bool Reload(V& view)
{
    // With no stored asset there is nothing to load, and that counts as success.
    if (!view.source)
        return true;
    const bool loaded = LoadAsset(view, view.source.Get(), view.loadOptions.Get());
    // Forces the next Update to decode. With videoFrame 40 and a last frame of -1 the two differ,
    // so it takes the seek path and drops aren't counted.
    view.lastVideoFrame = -1;
    return loaded;
}

// The close control's targets and the 16:9 layout of the screen, then the
// stored asset again.
template <class V> void Start(V& view)
{
    view.closeTargetA = VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kFrameEditorTag).Get());
    view.closeTargetB = VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kMainMenuTag).Get());
    if (VeltoEngine::Object::op_Implicit(view.closeSprite.Get()))
        view.closeTexture = view.closeSprite->get_texture();
    else
        view.closeTexture = nullptr;
    const float w = static_cast<float>(VeltoEngine::Screen::get_width());
    const float h = static_cast<float>(VeltoEngine::Screen::get_height());
    // The height follows from the width, not the screen height: a 1000 x 800 screen gives x 100, y
    // 80, 800 wide and 0.5625 * 800 = 450 high.
    view.screenRect = VeltoEngine::Rect(0.1f * w, 0.1f * h, 0.8f * w, 0.8f * w * 0.5625f);
    const VeltoEngine::Rect& s = view.screenRect;
    // Straddles the top right corner. For the 800 x 450 rectangle at (100, 80) it is at (872,
    // 48.5) and measures 112 x 63, so its vertical centre is on the top edge.
    view.closeRect = VeltoEngine::Rect(s.get_x() + s.get_width() - 0.035f * s.get_width(), s.get_y() - 0.07f * s.get_height(),
                                       0.14f * s.get_width(), 0.14f * s.get_height());
    Reload(view);
}

template <class V> void Update(V& view)
{
    view.HandlePlayStop();
    const float rate = view.FrameRate();

    bool seek;
    // Equal values mean nobody set videoFrame since the last Update, so time leads; otherwise the
    // new frame number leads and the time is derived from it.
    if (view.videoFrame == view.lastVideoFrame)
    {
        const float before = view.videoTime;
        if (view.play)
            view.videoTime += VeltoEngine::Time::get_deltaTime();
        // Compares the time before this step's advance, so only a change made from outside counts
        // as a seek, not the clock's own progress.
        seek = before != view.lastVideoTime;
    }
    else
    {
        // Frame 50 at 25 frames per second becomes 2.0 seconds.
        view.videoTime = static_cast<float>(view.videoFrame) / rate;
        seek = true;
    }

    view.videoFrame = VeltoEngine::Mathf::FloorToInt(view.videoTime * rate);
    if (view.videoFrame != view.lastVideoFrame)
    {
        MovieLoadOptions* options = view.loadOptions.Get();
        if ((options == nullptr || !options->atlas) && view.movie && view.movie->videoDecoder)
            view.movie->videoDecoder->DecodeFrame(view.videoFrame);
        view.ApplyFrameRect(view.videoFrame);
        // In normal play, going from frame 10 to 13 adds 13 - 10 - 1 = 2 dropped frames. A seek
        // skips frames deliberately and adds none.
        if (!seek && view.videoFrame != view.lastVideoFrame + 1)
            view.framesDropped += view.videoFrame - view.lastVideoFrame - 1;
    }
    view.lastVideoFrame = view.videoFrame;
    view.lastVideoTime = view.videoTime;

    if (!view.play)
        return;
    view.SyncAudio(view.videoTime);
    Ref<VideoTrackInfo> track = view.VideoTrack();
    // The end is in seconds: 250 frames at 25 per second end at 10.0.
    if (track && view.videoTime >= static_cast<float>(track->frameCount) / track->frameRate)
    {
        if (view.loop)
        {
            // Reset after lastVideoTime was saved, so the next Update sees a difference and treats
            // the jump back as a seek, not as dropped frames.
            view.videoTime = 0.0f;
            view.Raise(view.onLoop, MovieViewTexts::kLoopMessage);
        }
        else
        {
            view.play = false;
        }
    }
}

template <class V> void OnGUI(V& view)
{
    if (!view.VideoTrack() || !view.drawToScreen || !VeltoEngine::Object::op_Implicit(view.framebuffer.Get()))
        return;
    managed::Array<VeltoEngine::Rect>* rects = view.movie->frameRects.Get();
    // Without frame rectangles the whole texture is the frame.
    if (rects == nullptr || rects->GetLength() == 0)
    {
        view.DrawFrame(nullptr);
        return;
    }
    const int32_t count = rects->GetLength();
    // Wraps the frame number into the table, negative ones included: with 8 rectangles, frame 10
    // uses 2 and frame -1 uses (-1 + 8) % 8 = 7.
    const VeltoEngine::Rect source = (*rects)[((view.videoFrame % count) + count) % count];
    view.DrawFrame(&source);
}
} // namespace MovieKit::FileViewCode
