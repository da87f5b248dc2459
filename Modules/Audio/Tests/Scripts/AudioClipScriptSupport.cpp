/*
 * Supplies the managed side of the script clip tests. A clip made here is bound to a ScriptClip
 * wrapper, and the audio record's two entry points lead to that class's methods, which log each
 * request in one shared record and fill the samples. Tests set the record's value, step and raise
 * first, then read what was logged. Since requests can come from the kit's stream thread, the
 * methods touch the record under its lock.
 */
#include "Modules/Audio/Tests/Scripts/AudioClipScriptSupport.h"

#include <mutex>
#include <string>
#include <thread>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioModuleClassesForTests.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace audioclipscripttest
{
ClipRecord& Requests()
{
    static ClipRecord record;
    return record;
}

void ScriptClip::InvokePCMReaderCallback_Internal(managed::Array<float>* data)
{
    ClipRecord& record = Requests();
    float value = 0.0f;
    bool raise = false;
    {
        // The lock covers only the bookkeeping; value and raise are copied out so that the raise
        // and the fill below run without it.
        std::lock_guard<std::mutex> guard(record.lock);
        // Adds one for each matching entry, so a generation listed twice counts twice.
        for (int32_t gone : record.released)
            record.readsAfterRelease += gone == generation ? 1 : 0;
        ++record.readCount;
        if (!record.countOnly)
        {
            // A null array is listed as -1, which keeps it apart from an empty one, listed as 0.
            record.reads.push_back(data != nullptr ? data->GetLength() : -1);
            record.readThreads.push_back(std::this_thread::get_id());
        }
        // readCount is already incremented, so the first request gets the plain value: with value
        // 0.25 and step 0.5, the requests are filled with 0.25, 0.75, 1.25.
        value = record.value + record.step * float(record.readCount - 1);
        raise = record.raise;
    }
    // Raised after the request was recorded and before any sample is written, so a failing read
    // still shows in the record but leaves the array untouched.
    if (raise)
        managed::RaiseArgumentException("the read failed");
    if (data != nullptr)
        for (float& sample : *data)
            sample = value;
}

void ScriptClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    std::lock_guard<std::mutex> guard(Requests().lock);
    Requests().positions.push_back(position);
}

void ScriptClip::Describe(managed::ClassBuilder<ScriptClip>& d)
{
    d.Name("Game", "ScriptClip", kScriptClipAssembly);
    d.Field("generation", &ScriptClip::generation, managed::kFieldPublic);
    d.Method<&ScriptClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal").Params({"data"});
    d.Method<&ScriptClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal").Params({"position"});
}
MANAGED_CLASS_DEFINE(ScriptClip)

void RegisterScriptClipAssembly(managed::Image& image)
{
    image.Register<ScriptClip>();
}

void EnsureAudioScriptTestClasses()
{
    static const bool ready = []
    {
        EnsureAudioModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        InitializeTypeRegistry();
        AudioSource::InitializeClass();
        AudioListener::InitializeClass();
        return true;
    }();
    (void)ready;
}

void EnsureScriptClipClasses()
{
    static const bool ready = []
    {
        managed::LoadAssembly({kScriptClipAssembly, &RegisterScriptClipAssembly});
        return true;
    }();
    (void)ready;
    // The audio record's two clip entry points are the test clip's.
    AudioScriptingClasses& classes = GetAudioScriptingClasses();
    // Set on every call, outside the run-once block, so the record points here again even if
    // something changed it in between. The 1 is the argument count of each method.
    classes.audioClipInvokePCMReaderCallbackInternal =
        FindScriptingMethodByArgCount(ScriptClip::StaticClass(), "InvokePCMReaderCallback_Internal", 1);
    classes.audioClipInvokePCMSetPositionCallbackInternal =
        FindScriptingMethodByArgCount(ScriptClip::StaticClass(), "InvokePCMSetPositionCallback_Internal", 1);
}

AudioClip* MakeScriptClip(const char* name, int32_t frames, int16_t channels, int32_t frequency, bool stream, int32_t generation)
{
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    managed::Ref<ScriptClip> wrapper = managed::New<ScriptClip>();
    wrapper->generation = generation;
    // The wrapper is bound, with its generation set, before the sound is created: a clip that is
    // not a stream asks for its position and samples during CreateUserSound.
    BindScriptingWrapper(wrapper.Get(), clip);
    clip->CreateUserSound(name, frames, channels, frequency, stream);
    return clip;
}
} // namespace audioclipscripttest
