#pragma once

#include "App/Media/Movies/AudioTrackDecoder.h"

namespace movietest
{
// A script-fed clip as the engine makes one, for the tests.
class TestAudioClip final : public managed::Object
{
    MANAGED_CLASS(TestAudioClip, managed::Object)

public:
    managed::Ref<managed::String> name;
    int32_t lengthSamples = 0;
    int32_t channels = 0;
    int32_t frequency = 0;
    bool stream = false;
    bool alive = true;
    managed::Ref<MovieKit::PcmReaderCallback> read;
    managed::Ref<MovieKit::PcmSetPositionCallback> setPosition;
    // What the clip pulled at creation when not streamed.
    managed::Ref<managed::Array<float>> pulled;
};

// Follows the engine's rules for script-fed clips: argument-null for a null
// name, the argument error for a length, channel count or frequency of 0 or
// less, and the whole clip pulled at creation when not streamed.
class TestAudioClips final : public MovieKit::ScriptAudioClips
{
public:
    TestAudioClips() : m_ScriptAudioClipsSeam(this) {}

    managed::Ref<managed::Object> CreateClip(managed::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
                                             MovieKit::PcmReaderCallback* read, MovieKit::PcmSetPositionCallback* setPosition) override;
    bool IsAlive(managed::Object* clip) override;
    void DestroyWithoutDelay(managed::Object* clip) override;

    // Destroy calls so far.
    int destroyed = 0;

private:
    Seam<MovieKit::ScriptAudioClips>::ScopedOverride m_ScriptAudioClipsSeam;
};
} // namespace movietest
