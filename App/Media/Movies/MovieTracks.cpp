/*
 * Describes the track, option and reader base classes to the managed runtime and implements the
 * copying constructors of the two track types. A reader publishes what it found by setting its
 * tracks, and a track being set is the whole test behind HasVideo and HasAudio. MovieOpener relies
 * on that to choose decoders, and passes the same MovieLoadOptions to the reader and to each
 * decoder.
 */
#include "App/Media/Movies/MovieTracks.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace MovieKit
{
using managed::kFieldPublic;

// The described names are plain strings, so renaming a C++ member leaves the managed name as it
// was.
void VideoTrackInfo::Describe(managed::ClassBuilder<VideoTrackInfo>& d)
{
    d.Name(kNamespace, "VideoTrackInfo", kAppAssemblyFileName);
    d.Field("codec", &VideoTrackInfo::codec, kFieldPublic);
    d.Field("bitsPerPixel", &VideoTrackInfo::bitsPerPixel, kFieldPublic);
    d.Field("frameCount", &VideoTrackInfo::frameCount, kFieldPublic);
    d.Field("width", &VideoTrackInfo::width, kFieldPublic);
    d.Field("height", &VideoTrackInfo::height, kFieldPublic);
    d.Field("frameRate", &VideoTrackInfo::frameRate, kFieldPublic);
    d.Field("totalBytes", &VideoTrackInfo::totalBytes, kFieldPublic);
    // A method and not a field because it is worked out from frameCount and frameRate at each
    // call: 150 frames at 30 per second give 5 seconds.
    d.Method<&VideoTrackInfo::LengthSeconds>("LengthSeconds");
}
MANAGED_CLASS_DEFINE(VideoTrackInfo)

VideoTrackInfo::VideoTrackInfo(const VideoTrackInfo* other)
{
    if (other == nullptr)
        managed::RaiseArgumentNullException("other");
    // The fields are plain values, so the copy can be changed without touching the source. A field
    // added to the class has to be added here too, or copies silently keep its default.
    codec = other->codec;
    bitsPerPixel = other->bitsPerPixel;
    frameCount = other->frameCount;
    width = other->width;
    height = other->height;
    frameRate = other->frameRate;
    totalBytes = other->totalBytes;
}

void AudioTrackInfo::Describe(managed::ClassBuilder<AudioTrackInfo>& d)
{
    d.Name(kNamespace, "AudioTrackInfo", kAppAssemblyFileName);
    d.Field("codec", &AudioTrackInfo::codec, kFieldPublic);
    d.Field("formatTag", &AudioTrackInfo::formatTag, kFieldPublic);
    d.Field("sampleFrameCount", &AudioTrackInfo::sampleFrameCount, kFieldPublic);
    d.Field("bytesPerSampleFrame", &AudioTrackInfo::bytesPerSampleFrame, kFieldPublic);
    d.Field("channels", &AudioTrackInfo::channels, kFieldPublic);
    d.Field("sampleRate", &AudioTrackInfo::sampleRate, kFieldPublic);
    d.Field("totalBytes", &AudioTrackInfo::totalBytes, kFieldPublic);
    // 22050 sample frames at a rate of 44100 give 0.5 seconds. A newly made object has 0 for both,
    // and that quotient is not a number, so the fields have to be filled first.
    d.Method<&AudioTrackInfo::LengthSeconds>("LengthSeconds");
}
MANAGED_CLASS_DEFINE(AudioTrackInfo)

AudioTrackInfo::AudioTrackInfo(const AudioTrackInfo* other)
{
    if (other == nullptr)
        managed::RaiseArgumentNullException("other");
    // Copied one by one as for the video track, with the same duty to extend the list for a new
    // field.
    codec = other->codec;
    formatTag = other->formatTag;
    sampleFrameCount = other->sampleFrameCount;
    bytesPerSampleFrame = other->bytesPerSampleFrame;
    channels = other->channels;
    sampleRate = other->sampleRate;
    totalBytes = other->totalBytes;
}

void MovieLoadOptions::Describe(managed::ClassBuilder<MovieLoadOptions>& d)
{
    d.Name(kNamespace, "MovieLoadOptions", kAppAssemblyFileName);
    d.Field("firstFlag", &MovieLoadOptions::firstFlag, kFieldPublic);
    d.Field("preloadAudio", &MovieLoadOptions::preloadAudio, kFieldPublic);
    d.Field("atlas", &MovieLoadOptions::atlas, kFieldPublic);
    d.Field("skipVideo", &MovieLoadOptions::skipVideo, kFieldPublic);
    d.Field("skipAudio", &MovieLoadOptions::skipAudio, kFieldPublic);
    d.Field("presetAudioTrack", &MovieLoadOptions::presetAudioTrack, kFieldPublic);
    d.Field("presetVideoTrack", &MovieLoadOptions::presetVideoTrack, kFieldPublic);
    d.Field("connectTimeout", &MovieLoadOptions::connectTimeout, kFieldPublic);
    d.Field("presetReader", &MovieLoadOptions::presetReader, kFieldPublic);
    // Static because it makes the object; MovieOpener::Open calls it when it is given no options.
    d.Method<&MovieLoadOptions::CreateDefault>("CreateDefault", managed::kMethodPublic | managed::kMethodStatic);
}
MANAGED_CLASS_DEFINE(MovieLoadOptions)

void ContainerReader::Describe(managed::ClassBuilder<ContainerReader>& d)
{
    d.Name(kNamespace, "ContainerReader", kAppAssemblyFileName).Flags(managed::kTypeAbstract);
    // Family is the .NET term for protected, matching the C++ section these fields stand in. Other
    // code goes through the properties below.
    d.Field("videoTrack", &ContainerReader::m_VideoTrack, managed::kFieldFamily);
    d.Field("audioTrack", &ContainerReader::m_AudioTrack, managed::kFieldFamily);
    d.Property<&ContainerReader::GetVideoTrack, &ContainerReader::SetVideoTrack>("VideoTrack");
    d.Property<&ContainerReader::GetAudioTrack, &ContainerReader::SetAudioTrack>("AudioTrack");
    // Without a setter, since the answer follows from the track: setting VideoTrack to null turns
    // it false.
    d.Property<&ContainerReader::HasVideo>("HasVideo");
    d.Property<&ContainerReader::HasAudio>("HasAudio");
    // These flags mirror the pure virtual declarations, so a concrete reader has to supply both
    // methods. The two read functions, which return their array through a reference parameter, are
    // not described.
    constexpr uint32_t kAbstract = managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract;
    d.Method<&ContainerReader::Init>("Init", kAbstract).Params({"stream", "options"});
    d.Method<&ContainerReader::Shutdown>("Shutdown", kAbstract).Params({"force"});
    d.Property<&ContainerReader::GetVideoPosition, &ContainerReader::SetVideoPosition>("VideoPosition");
    d.Property<&ContainerReader::GetAudioPosition, &ContainerReader::SetAudioPosition>("AudioPosition");
}
MANAGED_CLASS_DEFINE(ContainerReader)

void RegisterMovieTrackClasses(managed::Image& image)
{
    image.Register<VideoTrackInfo>();
    image.Register<AudioTrackInfo>();
    image.Register<MovieLoadOptions>();
    image.Register<ContainerReader>();
}
} // namespace MovieKit
