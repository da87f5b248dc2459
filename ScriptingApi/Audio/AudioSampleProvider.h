#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Ref.h"

// The managed shell of an engine sample provider: its id, and the two
// events the engine raises by name when frames became available or were
// dropped. Disposing (or finalizing) it lets the engine's provider forget
// the shell.
namespace VeltoEngine::Experimental::Audio
{
class AudioSampleProvider;
namespace delegate_tags
{
struct FramesHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct ConsumeFramesFunctionTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class AudioSampleProvider final : public managed::Object, public managed::IDisposable
{
    MANAGED_CLASS(AudioSampleProvider, managed::Object)

public:
    using FramesHandler = managed::DelegateOf<delegate_tags::FramesHandlerTag, void(AudioSampleProvider*, uint32_t)>;
    // Declared for the engine's consumers; nothing here invokes it.
    using ConsumeFramesFunction = managed::DelegateOf<delegate_tags::ConsumeFramesFunctionTag, uint32_t(uint32_t, intptr_t, uint32_t)>;

    uint32_t get_id() const { return m_ProviderId; }
    void set_id(uint32_t value) { m_ProviderId = value; }

    void add_sampleFramesAvailable(FramesHandler* value);
    void remove_sampleFramesAvailable(FramesHandler* value);
    void add_sampleFramesOverflow(FramesHandler* value);
    void remove_sampleFramesOverflow(FramesHandler* value);

    // Called by the engine.
    void InvokeSampleFramesAvailable(int32_t sampleFrameCount);
    void InvokeSampleFramesOverflow(int32_t droppedSampleFrameCount);

    void Dispose() override;
    void Finalize() override;

    uint32_t m_ProviderId = 0;
    managed::Ref<FramesHandler> sampleFramesAvailable;
    managed::Ref<FramesHandler> sampleFramesOverflow;

private:
    void Release();
};

template <class R, class... A, class Builder> void delegate_tags::FramesHandlerTag::Describe(Builder& d)
{
    d.Name("VeltoEngine.Experimental.Audio", "FramesHandler", "VeltoEngine.AudioModule.dll").template NestedIn<AudioSampleProvider>();
}
template <class R, class... A, class Builder> void delegate_tags::ConsumeFramesFunctionTag::Describe(Builder& d)
{
    d.Name("VeltoEngine.Experimental.Audio", "ConsumeFramesFunction", "VeltoEngine.AudioModule.dll").template NestedIn<AudioSampleProvider>();
}
} // namespace VeltoEngine::Experimental::Audio
