/*
 * Stands in for the engine's clip factory in the tests. CreateClip validates its arguments,
 * records them in a TestAudioClip and, for a clip that is not streamed, pulls all samples at once
 * through the callbacks. IsAlive and DestroyWithoutDelay then work on that same object through its
 * alive flag.
 */
#include "App/Media/Movies/Tests/TestAudioClips.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"

namespace movietest
{
void TestAudioClip::Describe(managed::ClassBuilder<TestAudioClip>& d)
{
    d.Name("MovieKitTests", "TestAudioClip", "MovieKitTests.dll");
    d.Field("name", &TestAudioClip::name, managed::kFieldPublic);
    d.Field("lengthSamples", &TestAudioClip::lengthSamples, managed::kFieldPublic);
    d.Field("channels", &TestAudioClip::channels, managed::kFieldPublic);
    d.Field("frequency", &TestAudioClip::frequency, managed::kFieldPublic);
    d.Field("stream", &TestAudioClip::stream, managed::kFieldPublic);
    d.Field("alive", &TestAudioClip::alive, managed::kFieldPublic);
    d.Field("read", &TestAudioClip::read, managed::kFieldPublic);
    d.Field("setPosition", &TestAudioClip::setPosition, managed::kFieldPublic);
    d.Field("pulled", &TestAudioClip::pulled, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestAudioClip)

managed::Ref<managed::Object> TestAudioClips::CreateClip(managed::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                                                         bool stream, MovieKit::PcmReaderCallback* read,
                                                         MovieKit::PcmSetPositionCallback* setPosition)
{
    // The checks run in this order and the first to fail raises, before a clip exists or a
    // callback has run.
    if (name == nullptr)
        managed::RaiseArgumentNullException("name");
    if (lengthSamples <= 0)
        managed::RaiseArgumentException("Length of created clip must be larger than 0");
    if (channels <= 0)
        managed::RaiseArgumentException("Number of channels in created clip must be greater than 0");
    if (frequency <= 0)
        managed::RaiseArgumentException("Frequency in created clip must be greater than 0");
    managed::Ref<TestAudioClip> clip = managed::New<TestAudioClip>();
    clip->name = name;
    clip->lengthSamples = lengthSamples;
    clip->channels = channels;
    clip->frequency = frequency;
    clip->stream = stream;
    clip->read = read;
    clip->setPosition = setPosition;
    if (!stream)
    {
        // Length counts samples per channel, so 100 samples in 2 channels need 200 floats. A
        // streamed clip skips this block and keeps a null array.
        clip->pulled = managed::NewArray<float>(lengthSamples * channels);
        // The position is set to 0 before the read, so the callback fills the array from the
        // start. Either callback may be null; without a reader the array is left as created.
        if (setPosition)
            setPosition->Invoke(0);
        if (read)
            read->Invoke(clip->pulled.Get());
    }
    return clip;
}

bool TestAudioClips::IsAlive(managed::Object* clip)
{
    managed::Ref<TestAudioClip> c = managed::As<TestAudioClip>(clip);
    return c && c->alive;
}

void TestAudioClips::DestroyWithoutDelay(managed::Object* clip)
{
    // Counts calls, not clips: destroying the same clip twice, or passing some other object, adds
    // to it as well.
    ++destroyed;
    // A destroyed clip calls its script no more.
    if (managed::Ref<TestAudioClip> c = managed::As<TestAudioClip>(clip))
    {
        c->alive = false;
        c->read = nullptr;
        c->setPosition = nullptr;
    }
}
} // namespace movietest
