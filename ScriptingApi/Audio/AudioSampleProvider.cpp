/*
 * Connects an engine sample provider, known here only by its id, to managed event handlers.
 * Handlers are combined into one delegate field per event, and the two Invoke methods read that
 * field and pass on the provider and the frame count. Dispose and Finalize both end in Release,
 * which detaches this object from the engine's provider once and then forgets the id.
 */
#include "ScriptingApi/Audio/AudioSampleProvider.h"

#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Audio/AudioModule.h"

namespace VeltoEngine::Experimental::Audio
{
namespace
{
// The text names the managed signature and the template argument the C++ one; a change to either
// has to be made in both, or the call no longer fits what the engine binds to it.
managed::InternalCallSlot<void(uint32_t, managed::Object*)> s_InternalSetScriptingPtr(
    "VeltoEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr(System.UInt32,VeltoEngine.Experimental.Audio."
    "AudioSampleProvider)");
} // namespace

void AudioSampleProvider::Describe(managed::ClassBuilder<AudioSampleProvider>& d)
{
    using namespace managed;
    constexpr uint32_t kEntry = kMethodAssembly;
    d.Name("VeltoEngine.Experimental.Audio", "AudioSampleProvider", kAudioModuleAssembly).Flags(kTypeSealed).Implements<IDisposable>();
    d.Field("m_ProviderId", &AudioSampleProvider::m_ProviderId, kFieldPrivate);
    d.Field("sampleFramesAvailable", &AudioSampleProvider::sampleFramesAvailable, kFieldPrivate);
    d.Field("sampleFramesOverflow", &AudioSampleProvider::sampleFramesOverflow, kFieldPrivate);
    d.Property<&AudioSampleProvider::get_id, &AudioSampleProvider::set_id>("id");
    d.Method<&AudioSampleProvider::add_sampleFramesAvailable>("add_sampleFramesAvailable").Params({"value"});
    d.Method<&AudioSampleProvider::remove_sampleFramesAvailable>("remove_sampleFramesAvailable").Params({"value"});
    d.Method<&AudioSampleProvider::add_sampleFramesOverflow>("add_sampleFramesOverflow").Params({"value"});
    d.Method<&AudioSampleProvider::remove_sampleFramesOverflow>("remove_sampleFramesOverflow").Params({"value"});
    // The engine raises the events through these method names, so renaming one here cuts the
    // engine off from it.
    d.Method<&AudioSampleProvider::InvokeSampleFramesAvailable>("InvokeSampleFramesAvailable", kEntry).Params({"sampleFrameCount"});
    d.Method<&AudioSampleProvider::InvokeSampleFramesOverflow>("InvokeSampleFramesOverflow", kEntry).Params({"droppedSampleFrameCount"});
    d.Method<&AudioSampleProvider::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
    d.Method<&AudioSampleProvider::Finalize>("Finalize", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(AudioSampleProvider)

void AudioSampleProvider::add_sampleFramesAvailable(FramesHandler* value)
{
    managed::CombineIntoField(sampleFramesAvailable, value);
}

void AudioSampleProvider::remove_sampleFramesAvailable(FramesHandler* value)
{
    managed::RemoveFromField(sampleFramesAvailable, value);
}

void AudioSampleProvider::add_sampleFramesOverflow(FramesHandler* value)
{
    managed::CombineIntoField(sampleFramesOverflow, value);
}

void AudioSampleProvider::remove_sampleFramesOverflow(FramesHandler* value)
{
    managed::RemoveFromField(sampleFramesOverflow, value);
}

void AudioSampleProvider::InvokeSampleFramesAvailable(int32_t sampleFrameCount)
{
    // The field is read once into a local reference, so the null test and the call see the same
    // delegate even if a handler is removed meanwhile. With no handler the event does nothing.
    if (managed::Ref<FramesHandler> handler = managed::ReadField(sampleFramesAvailable))
        handler->Invoke(this, static_cast<uint32_t>(sampleFrameCount));
}

void AudioSampleProvider::InvokeSampleFramesOverflow(int32_t droppedSampleFrameCount)
{
    if (managed::Ref<FramesHandler> handler = managed::ReadField(sampleFramesOverflow))
        handler->Invoke(this, static_cast<uint32_t>(droppedSampleFrameCount));
}

void AudioSampleProvider::Release()
{
    // Id 0 means there is nothing attached. This makes a second Dispose, or a finalizer after
    // Dispose, return without calling the engine.
    if (m_ProviderId == 0)
        return;
    // The engine call needs the id, so it comes before the id is cleared.
    s_InternalSetScriptingPtr(m_ProviderId, nullptr);
    m_ProviderId = 0;
}

void AudioSampleProvider::Dispose()
{
    // A released provider has nothing left for the finalizer to do.
    Release();
}

void AudioSampleProvider::Finalize()
{
    // This class lets go of its engine side first, then the base class finishes.
    Release();
    managed::Object::Finalize();
}
} // namespace VeltoEngine::Experimental::Audio
