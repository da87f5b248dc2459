/*
 * Turns a stream or URL into a running pipeline: a container reader is chosen and initialised,
 * then a video and an audio decoder are built on that one reader, and an OpenedMovie holds them
 * together until Unload. The texture and the clip travel beside it as references that the
 * decoders' Init receives. Tracks are looked at only after the reader's Init or Connect, because
 * their presence decides which decoders are made. The raw extraction functions stop at the reader
 * and make no decoder.
 */
#include "App/Media/Movies/MovieOpener.h"

#include <cstring>

#include "App/Media/Movies/AviContainerReader.h"
#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Movies/SequenceReaders.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/Object.h"

namespace MovieKit
{
namespace
{
using VeltoEngine::Rect;
using VeltoEngine::Texture2D;
} // namespace

// Looks at the first four bytes and, for a JPEG start, at the last two. The stream has to be
// seekable and is not rewound afterwards: it stands behind the fourth byte for RIFF and at the end
// for a JPEG sequence, and the reader's Init gets it like that.
Ref<ContainerReader> ContainerReader::ForStream(managed::Stream* stream)
{
    if (stream == nullptr)
        managed::RaiseArgumentNullException("stream");
    stream->SetPosition(0);
    uint8_t head[4] = {};
    int32_t read = 0;
    // A read may deliver less than was asked, so the loop collects: 3 bytes and then 1 still make
    // a full signature. A result of 0 or less ends it, and the short count goes into the error.
    while (read < 4)
    {
        const int32_t n = stream->ReadNative(head + read, 4 - read);
        if (n <= 0)
            break;
        read += n;
    }
    if (read < 4)
        RaiseMovieFormatError(Messages::kStreamTooShort, read);
    if (head[0] == 'R' && head[1] == 'I' && head[2] == 'F' && (head[3] == 'F' || head[3] == 'X'))
        return managed::New<AviContainerReader>();
    if (head[0] == 0xFF && head[1] == 0xD8)
    {
        // Four bytes have been read by now, so two back from the end cannot fall before the start.
        stream->Seek(-2, managed::SeekOrigin::End);
        uint8_t tail[2] = {};
        int32_t tailRead = 0;
        while (tailRead < 2)
        {
            const int32_t n = stream->ReadNative(tail + tailRead, 2 - tailRead);
            if (n <= 0)
                break;
            tailRead += n;
        }
        // A JPEG start without the end marker in the very last two bytes drops through to the
        // unknown container error, so bytes appended after the last image make the stream
        // unrecognised.
        if (tailRead == 2 && tail[0] == 0xFF && tail[1] == 0xD9)
            return managed::New<JpegSequenceReader>();
    }
    RaiseMovieFormatError(Messages::kUnknownContainer, head[0], head[1], head[2], head[3]);
}

void MovieInput::Describe(managed::ClassBuilder<MovieInput>& d)
{
    d.Name(kNamespace, "MovieInput", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("stream", &MovieInput::stream, managed::kFieldPublic);
    d.Field("url", &MovieInput::url, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(MovieInput)

void OpenedMovie::Describe(managed::ClassBuilder<OpenedMovie>& d)
{
    d.Name(kNamespace, "OpenedMovie", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("stream", &OpenedMovie::stream, managed::kFieldPublic);
    d.Field("reader", &OpenedMovie::reader, managed::kFieldPublic);
    d.Field("videoDecoder", &OpenedMovie::videoDecoder, managed::kFieldPublic);
    d.Field("audioDecoder", &OpenedMovie::audioDecoder, managed::kFieldPublic);
    d.Field("frameRects", &OpenedMovie::frameRects, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(OpenedMovie)

void MovieOpener::Describe(managed::ClassBuilder<MovieOpener>& d)
{
    // Abstract and sealed together is how .NET marks a static class: it can be neither
    // instantiated nor derived from.
    d.Name(kNamespace, "MovieOpener", kAppAssemblyFileName).Flags(managed::kTypeAbstract | managed::kTypeSealed);
    constexpr uint32_t kStatic = managed::kMethodPublic | managed::kMethodStatic;
    // Only these two functions are described; the other static ones all hand something back
    // through a reference parameter.
    d.Method<&MovieOpener::Unload>("Unload", kStatic).Params({"movie"});
    d.Method<&MovieOpener::CopyTexture>("CopyTexture", kStatic).Params({"texture"});
}
MANAGED_CLASS_DEFINE(MovieOpener)

Ref<OpenedMovie> MovieOpener::Open(MovieInput* input, MovieLoadOptions* givenOptions, Ref<Texture2D>& frameTexture,
                                   Ref<managed::Object>& audioClip)
{
    // Null options become the defaults here, so the code below can use them without a check.
    Ref<MovieLoadOptions> options = givenOptions != nullptr ? Ref<MovieLoadOptions>(givenOptions) : MovieLoadOptions::CreateDefault();
    if (input == nullptr || (!input->stream && !input->url))
        RaiseMovieFormatError("%s", Messages::kNoMovieInput);
    // Cleared only once the input is accepted: a missing input leaves the caller's references
    // alone, while a movie without video or audio ends with null instead of an earlier texture or
    // clip.
    frameTexture = nullptr;
    audioClip = nullptr;
    Ref<OpenedMovie> movie = managed::New<OpenedMovie>();
    // Kept even when a URL is given as well. The URL then decides the path, but Unload still
    // disposes this stream.
    movie->stream = input->stream;
    if (input->url)
    {
        Ref<ContainerReader> reader = options->presetReader ? options->presetReader : Ref<ContainerReader>(LiveSourceReader::ForUrl(input->url.Get()));
        // The live path starts with Connect instead of Init, so a preset reader used with a URL
        // has to be a LiveSourceReader.
        Ref<LiveSourceReader> live = managed::Cast<LiveSourceReader>(reader.Get());
        movie->reader = reader;
        live->Connect(input->url.Get(), options.Get());
    }
    else
    {
        Ref<ContainerReader> reader = options->presetReader ? options->presetReader : ContainerReader::ForStream(input->stream.Get());
        movie->reader = reader;
        reader->Init(input->stream.Get(), options.Get());
    }
    ContainerReader* reader = movie->reader.Get();
    if (reader->HasVideo() && !options->skipVideo)
    {
        Ref<VideoTrackInfo> track = reader->GetVideoTrack();
        movie->videoDecoder = VideoTrackDecoder::CreateFor(track.Get());
        // Must come before the atlas step, which decodes through this decoder and reads the result
        // from frameTexture.
        movie->videoDecoder->Init(frameTexture, reader, options.Get());
        if (options->atlas)
            movie->frameRects = LoadToAtlas(movie->videoDecoder.Get(), frameTexture, track->frameCount);
        else
        {
            movie->frameRects = managed::NewArray<Rect>(1);
            movie->frameRects->Data()[0] = Rect(0, 0, 1, 1);
        }
    }
    if (reader->HasAudio() && !options->skipAudio)
    {
        movie->audioDecoder = AudioTrackDecoder::CreateFor(reader->GetAudioTrack().Get());
        movie->audioDecoder->Init(audioClip, reader, options.Get());
    }
    return movie;
}

// The movie takes the stream over: Unload disposes it, so the caller should not go on using it
// after that.
Ref<OpenedMovie> MovieOpener::OpenStream(managed::Stream* stream, Ref<Texture2D>& frameTexture, Ref<managed::Object>& audioClip,
                                         MovieLoadOptions* options)
{
    Ref<MovieInput> input = managed::New<MovieInput>();
    input->stream = stream;
    return Open(input.Get(), options, frameTexture, audioClip);
}

Ref<OpenedMovie> MovieOpener::OpenUrl(managed::String* url, Ref<Texture2D>& frameTexture, MovieLoadOptions* options)
{
    Ref<MovieInput> input = managed::New<MovieInput>();
    input->url = url;
    // Open needs somewhere to put the clip, but the caller gets no reference to it. An audio
    // decoder is still made if the source has audio and skipAudio is off.
    Ref<managed::Object> discardedClip;
    return Open(input.Get(), options, frameTexture, discardedClip);
}

// Each field is cleared once its object is released, so a second call on the same movie finds
// nothing left to do. The stream goes first, which means the shutdowns below run after its
// disposal.
void MovieOpener::Unload(OpenedMovie* movie)
{
    if (movie == nullptr)
        return;
    if (movie->stream)
    {
        movie->stream->Dispose();
        movie->stream = nullptr;
    }
    if (movie->videoDecoder)
    {
        movie->videoDecoder->Shutdown();
        movie->videoDecoder = nullptr;
    }
    if (movie->audioDecoder)
    {
        movie->audioDecoder->Shutdown();
        movie->audioDecoder = nullptr;
    }
    if (movie->reader)
    {
        movie->reader->Shutdown(false);
        movie->reader = nullptr;
    }
    movie->frameRects = nullptr;
}

// The decoder draws each frame into the same texture, so every frame is copied before the next is
// decoded, and the copies are then packed back into that texture.
Ref<Array<Rect>> MovieOpener::LoadToAtlas(VideoTrackDecoder* decoder, Ref<Texture2D>& frameTexture, int32_t frameCount)
{
    if (frameCount <= 0)
        RaiseMovieFormatError(Messages::kAtlasNoFrames, frameCount);
    // Decoded before anything else because the frame size is taken from the texture, not from the
    // track.
    decoder->DecodeFrame(0);
    const int32_t width = frameTexture->get_width();
    const int32_t height = frameTexture->get_height();
    // Sizes come from the file: a size of 0 would divide by zero below.
    if (width <= 0 || height <= 0)
        RaiseMovieFormatError(Messages::kAtlasBadFrameSize, width, height);
    // Whole frames per column times whole frames per row. At 640 x 480 that is 4 * 3 = 12, so 12
    // frames pass and 13 raise the error. A frame wider or higher than 2048 gives 0 places and
    // fails even for one frame. The check stands before the copies are made, which limits their
    // number.
    const int64_t places = static_cast<int64_t>(kAtlasSize / height) * (kAtlasSize / width);
    if (places < frameCount)
        RaiseMovieFormatError(Messages::kAtlasTooManyFrames, frameCount, width, height, static_cast<long long>(places));
    Ref<VeltoEngine::ArrayOf<Texture2D>> copies = managed::NewArray<Ref<Texture2D>>(frameCount);
    copies->Data()[0] = CopyTexture(frameTexture.Get());
    for (int32_t i = 1; i < frameCount; ++i)
    {
        decoder->DecodeNext();
        copies->Data()[i] = CopyTexture(frameTexture.Get());
    }
    Ref<Array<Rect>> rects = frameTexture->PackTextures(copies.Get(), 0, kAtlasSize);
    // The copies are destroyed before the result is checked, so they are also gone when packing
    // fails.
    for (int32_t i = 0; i < frameCount; ++i)
        VeltoEngine::Object::DestroyWithoutDelay(copies->Data()[i].Get());
    // The engine answers no rectangles when it cannot pack.
    if (!rects)
        RaiseKitNotSupported(Messages::kAtlasNotPacked);
    return rects;
}

Ref<Texture2D> MovieOpener::CopyTexture(Texture2D* texture)
{
    if (texture == nullptr)
        managed::RaiseArgumentNullException("texture");
    Ref<Texture2D> copy = managed::New<Texture2D>();
    // Mip levels are requested only if the source has more than its base level.
    copy->ConstructWithFormat(texture->get_width(), texture->get_height(), texture->get_format(), texture->get_mipmapCount() > 1);
    copy->SetPixels32(texture->GetPixels32().Get());
    return copy;
}

// The reader is handed to the caller still initialised, even when the result is null; it is not
// shut down here. Init gets null options, unlike in Open, so readers used here have to accept
// that.
Ref<Array<uint8_t>> MovieOpener::ExtractRawVideo(managed::Stream* stream, Ref<ContainerReader>& reader)
{
    reader = ContainerReader::ForStream(stream);
    reader->Init(stream, nullptr);
    if (!reader->HasVideo())
        return nullptr;
    const int64_t total = reader->GetVideoTrack()->totalBytes;
    // Array lengths are 32-bit, so a larger total cannot be allocated.
    if (total < 0 || total > INT32_MAX)
        RaiseMovieFormatError(Messages::kPayloadTooLarge, "video", static_cast<long long>(total));
    Ref<Array<uint8_t>> payload = managed::NewArray<uint8_t>(static_cast<int32_t>(total));
    // 64 bits wide so that adding a count cannot wrap. With a total of 10 and 8 bytes copied, a
    // frame of 3 gives 11 and is refused before the copy.
    int64_t offset = 0;
    for (;;)
    {
        Ref<Array<uint8_t>> frame;
        const int32_t count = reader->ReadVideoFrame(frame);
        if (count < 1)
            break;
        // Frames may overlap in a hostile file: their sum is bounded by the
        // size the reader gave for the track.
        if (!frame || count > frame->GetLength() || offset + count > total)
            RaiseMovieFormatError(Messages::kPayloadPastTotal, "video", static_cast<long long>(total));
        std::memcpy(payload->Data() + offset, frame->Data(), static_cast<size_t>(count));
        offset += count;
    }
    return payload;
}

Ref<Array<uint8_t>> MovieOpener::ExtractRawAudio(managed::Stream* stream, Ref<ContainerReader>& reader)
{
    reader = ContainerReader::ForStream(stream);
    reader->Init(stream, nullptr);
    if (!reader->HasAudio())
        return nullptr;
    // The plain pointer stays usable after the temporary reference is gone because the reader's
    // own field holds the track.
    const AudioTrackInfo* track = reader->GetAudioTrack().Get();
    if (track->totalBytes < 0 || track->totalBytes > INT32_MAX)
        RaiseMovieFormatError(Messages::kPayloadTooLarge, "audio", static_cast<long long>(track->totalBytes));
    Ref<Array<uint8_t>> payload = managed::NewArray<uint8_t>(static_cast<int32_t>(track->totalBytes));
    // The whole track is asked for in one call. The array is passed by reference, so the one
    // returned is whatever the reader leaves there.
    reader->ReadAudioSamples(payload, track->sampleFrameCount);
    return payload;
}

void RegisterMovieOpenerClasses(managed::Image& image)
{
    image.Register<MovieInput>();
    image.Register<OpenedMovie>();
    image.Register<MovieOpener>();
}
} // namespace MovieKit
