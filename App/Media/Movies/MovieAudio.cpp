// What the movie views do with the engine's audio source on their game
// object and with its clips: the managed audio module's AudioSource and
// AudioClip, called as a script calls them. Main thread only.
#include "App/Media/Movies/MovieViews.h"

#include "Host/ManagedRuntime/Cast.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace MovieKit
{
namespace
{
// Gives the methods below one common rule: if the object is no AudioSource, the result is null,
// setters and commands do nothing, and queries answer null, false or 0.
Ref<VeltoEngine::AudioSource> AsSource(managed::Object* source)
{
    return managed::As<VeltoEngine::AudioSource>(source);
}

// Keeps no state of its own. Sources and clips travel as plain managed objects, so callers of
// MovieAudioServices need no audio types, and each call casts again.
class EngineMovieAudio final : public MovieAudioServices
{
public:
    Ref<managed::Object> FindSource(VeltoEngine::GameObject* owner) override
    {
        if (owner == nullptr)
            return nullptr;
        return Ref<managed::Object>(owner->GetComponent<VeltoEngine::AudioSource>().Get());
    }
    Ref<managed::Object> AddSource(VeltoEngine::GameObject* owner) override
    {
        if (owner == nullptr)
            return nullptr;
        // Adds a component without looking for an existing one, so a caller wanting to reuse a
        // source asks FindSource first.
        return Ref<managed::Object>(owner->AddComponent<VeltoEngine::AudioSource>().Get());
    }
    Ref<managed::Object> GetClip(managed::Object* source) override
    {
        Ref<VeltoEngine::AudioSource> audio = AsSource(source);
        // Null has two meanings here: the source has no clip, or the object is no source.
        return audio ? Ref<managed::Object>(audio->get_clip().Get()) : nullptr;
    }
    void SetClip(managed::Object* source, managed::Object* clip) override
    {
        // A clip argument that is no AudioClip is cast to null, which then replaces the source's
        // current clip.
        if (Ref<VeltoEngine::AudioSource> audio = AsSource(source))
            audio->set_clip(managed::As<VeltoEngine::AudioClip>(clip).Get());
    }
    void SetPlayOnAwake(managed::Object* source, bool value) override
    {
        if (Ref<VeltoEngine::AudioSource> audio = AsSource(source))
            audio->set_playOnAwake(value);
    }
    bool IsEnabled(managed::Object* source) override
    {
        Ref<VeltoEngine::AudioSource> audio = AsSource(source);
        return audio && audio->get_enabled();
    }
    bool IsPlaying(managed::Object* source) override
    {
        Ref<VeltoEngine::AudioSource> audio = AsSource(source);
        return audio && audio->get_isPlaying();
    }
    void PlayImmediately(managed::Object* source) override
    {
        if (Ref<VeltoEngine::AudioSource> audio = AsSource(source))
            audio->PlayImmediately();
    }
    void Stop(managed::Object* source) override
    {
        if (Ref<VeltoEngine::AudioSource> audio = AsSource(source))
            audio->Stop();
    }
    float GetTime(managed::Object* source) override
    {
        Ref<VeltoEngine::AudioSource> audio = AsSource(source);
        // 0 is also a valid position at the start, so it does not tell a missing source from one
        // that has not advanced.
        return audio ? audio->get_time() : 0.0f;
    }
    void SetTime(managed::Object* source, float value) override
    {
        if (Ref<VeltoEngine::AudioSource> audio = AsSource(source))
            audio->set_time(value);
    }
    float ClipLength(managed::Object* clip) override
    {
        // Takes the clip, not the source, and so casts for itself; a source passed by mistake
        // yields length 0.
        Ref<VeltoEngine::AudioClip> audio = managed::As<VeltoEngine::AudioClip>(clip);
        return audio ? audio->get_length() : 0.0f;
    }
    bool GetMute(managed::Object* source) override
    {
        Ref<VeltoEngine::AudioSource> audio = AsSource(source);
        return audio && audio->get_mute();
    }
    void SetMute(managed::Object* source, bool value) override
    {
        if (Ref<VeltoEngine::AudioSource> audio = AsSource(source))
            audio->set_mute(value);
    }
};

// One instance can serve every caller because the class has no data members.
EngineMovieAudio s_EngineMovieAudio;
} // namespace

// The unnamed pointer is never read; its type alone selects this overload among the SeamDefault
// functions. The caller gets a reference to the static instance and must not delete it.
MovieAudioServices& SeamDefault(const MovieAudioServices*)
{
    return s_EngineMovieAudio;
}
} // namespace MovieKit
