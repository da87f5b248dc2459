#pragma once

#include <cstdint>

#include "App/Media/Movies/AudioTrackDecoder.h"
#include "App/Media/Movies/MovieTracks.h"
#include "App/Media/Movies/VideoTrackDecoder.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"

namespace MovieKit
{
// What to open: a stream or, taking the live path, a URL.
class MovieInput final : public managed::Object
{
    MANAGED_CLASS(MovieInput, managed::Object)

public:
    MovieInput() = default;
    Ref<managed::Stream> stream;
    Ref<managed::String> url;
};

// An opened pipeline, live from MovieOpener::Open until MovieOpener::Unload.
class OpenedMovie final : public managed::Object
{
    MANAGED_CLASS(OpenedMovie, managed::Object)

public:
    OpenedMovie() = default;
    Ref<managed::Stream> stream;
    Ref<ContainerReader> reader;
    Ref<VideoTrackDecoder> videoDecoder;
    Ref<AudioTrackDecoder> audioDecoder;
    // One rectangle per frame in an atlas, else the single (0, 0, 1, 1);
    // null without a video decoder.
    Ref<Array<VeltoEngine::Rect>> frameRects;
};

// Turns a stream or a URL into a playback pipeline, releases it, and copies
// a container's raw payload out.
class MovieOpener final : public managed::Object
{
    MANAGED_CLASS(MovieOpener, managed::Object)

public:
    static constexpr int32_t kAtlasSize = 2048;

    // The reader (the options' preset one, else by URL or by the stream's
    // signature), its decoders and their texture and clip. No input is a
    // MovieFormatError; every step's errors propagate, and a movie that
    // failed half-way is not released.
    static Ref<OpenedMovie> Open(MovieInput* input, MovieLoadOptions* options, Ref<VeltoEngine::Texture2D>& frameTexture,
                                 Ref<managed::Object>& audioClip);
    static Ref<OpenedMovie> OpenStream(managed::Stream* stream, Ref<VeltoEngine::Texture2D>& frameTexture, Ref<managed::Object>& audioClip,
                                       MovieLoadOptions* options);
    static Ref<OpenedMovie> OpenUrl(managed::String* url, Ref<VeltoEngine::Texture2D>& frameTexture, MovieLoadOptions* options);
    // Disposes the stream, shuts the decoders and then the reader down, and
    // clears every field. Nothing for null.
    static void Unload(OpenedMovie* movie);
    // Every frame packed into the frame texture (at most 2048 x 2048); the
    // rectangles. No frames, a frame size of 0 or less, or more frames than
    // (2048 div h) x (2048 div w) places is a MovieFormatError.
    static Ref<Array<VeltoEngine::Rect>> LoadToAtlas(VideoTrackDecoder* decoder, Ref<VeltoEngine::Texture2D>& frameTexture, int32_t frameCount);
    static Ref<VeltoEngine::Texture2D> CopyTexture(VeltoEngine::Texture2D* texture);
    // The frames' bytes one after another (null without a video track); for
    // an MJPEG movie a JPEG sequence. Frames past the track's total size are a
    // MovieFormatError.
    static Ref<Array<uint8_t>> ExtractRawVideo(managed::Stream* stream, Ref<ContainerReader>& reader);
    // The whole audio payload (null without an audio track).
    static Ref<Array<uint8_t>> ExtractRawAudio(managed::Stream* stream, Ref<ContainerReader>& reader);
};

void RegisterMovieOpenerClasses(managed::Image& image);
} // namespace MovieKit
