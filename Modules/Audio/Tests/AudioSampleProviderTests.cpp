/*
 * Exercises the sample provider from one thread: its id registry and reference counts, its managed
 * counterpart, its two callbacks, and the samples a read returns around silence, fades, clears and
 * padding. The tests mostly hold a provider through ProviderRef, which creates it by id and takes
 * a counted reference that ends with the scope. Frames go in through QueueSampleFrames and come
 * out through ConsumeSampleFrames, whose size argument counts floats while its result counts
 * frames. The callbacks append to a Reports owned by the test, so notifications can be counted
 * afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Modules/Audio/Providers/AudioSampleProvider.bindings.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A provider of the given layout, held by the test.
struct ProviderRef
{
    ProviderRef(uint16_t channels, uint32_t rate)
    {
        id = AudioSampleProvider::Create(channels, rate);
        // Acquire adds a reference beside the registry's own. The destructor gives back this one
        // alone, so the id stays registered unless the test destroys it.
        EXPECT_TRUE(AudioSampleProvider::Acquire(id, provider));
    }
    ~ProviderRef()
    {
        // Null if Acquire failed, since EXPECT_TRUE does not end the constructor.
        if (provider != nullptr)
            provider->Release();
    }
    AudioSampleProvider* operator->() const { return provider; }
    uint32_t id = 0;
    AudioSampleProvider* provider = nullptr;
};

// Passed to the callbacks as their user pointer. One entry is added for each call, so the sizes
// tell how often a callback fired and the entries tell with which frame count.
struct Reports
{
    std::vector<uint32_t> available;
    std::vector<uint32_t> dropped;
};
void RecordAvailable(void* data, uint32_t, uint32_t frames)
{
    static_cast<Reports*>(data)->available.push_back(frames);
}
void RecordDropped(void* data, uint32_t, uint32_t frames)
{
    static_cast<Reports*>(data)->dropped.push_back(frames);
}

TEST(AudioSampleProvider, IdsAreNeverZeroAndAcquireFindsOnlyRegisteredOnes)
{
    ProviderRef a(2, 1000);
    ProviderRef b(2, 1000);
    EXPECT_NE(a.id, 0u);
    EXPECT_NE(b.id, 0u);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.provider->GetRefCount(), 2) << "the registry's and the test's";
    AudioSampleProvider* none = nullptr;
    // Id 0 stands for no provider, so the lookup fails and the out pointer is still null.
    EXPECT_FALSE(AudioSampleProvider::Acquire(0, none));
    EXPECT_EQ(none, nullptr);
}

TEST(AudioSampleProvider, ADestroyedProviderLeavesTheRegistryAndGoesWithItsLastHolder)
{
    ProviderRef held(1, 1000);
    // Destroy takes the id out of the registry and drops the registry's reference: the count goes
    // from 2 to 1 and the object lives on for its holder.
    EXPECT_TRUE(AudioSampleProvider::Destroy(held.id));
    EXPECT_FALSE(AudioSampleProvider::Destroy(held.id)) << "once";
    AudioSampleProvider* found = nullptr;
    EXPECT_FALSE(AudioSampleProvider::Acquire(held.id, found));
    EXPECT_EQ(held.provider->GetRefCount(), 1) << "the holder's alone";
    const float samples[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    EXPECT_EQ(held->QueueSampleFrames(samples, 4), 4u) << "a holder keeps using it";
}

TEST(AudioSampleProvider, TheModulesShutDownLetsTheRegistryGo)
{
    ModuleRegistration registration("Audio");
    RegisterAudioModule(registration);
    // Only the registry holds this provider. The test keeps the id and no pointer, so nothing
    // dangles after the shutdown.
    const uint32_t id = AudioSampleProvider::Create(2, 1000);
    ASSERT_FALSE(registration.GetShutdowns().empty());
    for (ModuleRegistration::Function shutdown : registration.GetShutdowns())
        shutdown();
    AudioSampleProvider* found = nullptr;
    EXPECT_FALSE(AudioSampleProvider::Acquire(id, found));
    ProviderRef later(2, 1000);
    EXPECT_NE(later.provider, nullptr) << "a new registry after the old one went";
}

TEST(AudioSampleProvider, TheInternalCallHandsTheProviderItsManagedObject)
{
    // The lambda runs once per process. Another test may have started the runtime already, hence
    // the check before it is initialized.
    static const bool ready = []
    {
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
        InstallScriptingObjectHandles();
        return true;
    }();
    (void)ready;
    ProviderRef provider(2, 1000);
    ScriptingStringRef counterpart = NewScriptingStringFromUTF8("provider");
    AudioSampleProvider_InternalSetScriptingPtr(provider.id, counterpart.Get());
    EXPECT_TRUE(provider->HasScriptingObject());
    AudioSampleProvider_InternalSetScriptingPtr(provider.id + 1000, nullptr);
    EXPECT_TRUE(provider->HasScriptingObject()) << "another id changes nothing";
    // A null object for the right id takes the counterpart away again.
    AudioSampleProvider_InternalSetScriptingPtr(provider.id, nullptr);
    EXPECT_FALSE(provider->HasScriptingObject());
}

TEST(AudioSampleProvider, WhatDoesNotFitIsDroppedAndReportedOnce)
{
    LogCapture log;
    ProviderRef provider(2, 1000);
    Reports reports;
    provider->SetOverflowCallback(&RecordDropped, &reports);
    std::vector<float> samples(1500 * 2, 0.5f);
    // At 1000 Hz the queue holds 1000 frames. Of the 1500 offered, 1000 are queued and the other
    // 500 are reported in one callback and one warning.
    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 1500), 1000u);
    EXPECT_EQ(reports.dropped, std::vector<uint32_t>({500}));
    EXPECT_EQ(log.Count(kLogTypeWarning, "AudioSampleProvider buffer overflow. 500 sample frames discarded."), 1u);
    EXPECT_EQ(provider->GetQueuedFrames(), 1000u);
}

// The free-frame threshold notifies once when crossed, again only after it
// was raised.
TEST(AudioSampleProvider, TheFreeFrameThresholdNotifiesOnceUntilRaised)
{
    ProviderRef provider(1, 1000);
    Reports reports;
    provider->SetFramesAvailableCallback(&RecordAvailable, &reports);
    provider->SetFreeFrameThreshold(100);
    std::vector<float> samples(1000, 0.5f);
    // Leaves 1000 - 920 = 80 frames free, below the threshold of 100, so the callback fires.
    provider->QueueSampleFrames(samples.data(), 920);
    ASSERT_EQ(reports.available.size(), 1u) << "80 free";
    EXPECT_EQ(reports.available[0], 920u) << "faded out: no fade-in frames held back";
    provider->QueueSampleFrames(samples.data(), 30);
    EXPECT_EQ(reports.available.size(), 1u) << "50 free, the same threshold";
    // Raising the threshold arms the notification again. The next frame makes 951 queued and 49
    // free, below 200, so one more report comes.
    provider->SetFreeFrameThreshold(200);
    provider->QueueSampleFrames(samples.data(), 1);
    EXPECT_EQ(reports.available.size(), 2u);
}

// The first read starts with 64 frames of silence and fades in over the
// next 64; a clear fades out at most 64 frames and drops the rest.
TEST(AudioSampleProvider, ReadsFadeInAtTheStartAndOutAfterAClear)
{
    ProviderRef provider(1, 1000);
    std::vector<float> ones(400, 1.0f);
    provider->QueueSampleFrames(ones.data(), 256);
    std::vector<float> out(256, -1.0f);
    // The 64 silent frames are made up by the read and take nothing from the queue. Of the 256
    // frames returned only 192 were queued ones, so 64 stay behind; with the 200 queued next that
    // makes 264.
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 256u);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_LT(out[64], 0.01f);
    for (size_t i = 65; i < 128; ++i)
        EXPECT_GT(out[i], out[i - 1]) << i;
    EXPECT_EQ(out[128], 1.0f);
    EXPECT_EQ(out[255], 1.0f) << "the ring has more: no fade-out";

    provider->QueueSampleFrames(ones.data(), 200);
    ASSERT_EQ(provider->GetQueuedFrames(), 264u);
    // The clear takes effect at the next read, which returns 64 fading frames and drops the other
    // 200.
    provider->ClearQueue();
    // The fill of -1 marks samples that the read did not touch.
    out.assign(256, -1.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 64u) << "the fade-out only";
    EXPECT_GT(out[0], 0.99f);
    for (size_t i = 1; i < 64; ++i)
        EXPECT_LT(out[i], out[i - 1]) << i;
    EXPECT_EQ(out[64], -1.0f) << "nothing written past it";
    EXPECT_EQ(provider->GetQueuedFrames(), 0u) << "the rest dropped";
}

TEST(AudioSampleProvider, PaddingFillsAShortReadWithSilence)
{
    ProviderRef provider(2, 1000);
    std::vector<float> out(200, -1.0f);
    // This size is in floats: 200 of them are 100 stereo frames. Without padding an empty queue
    // gives 0 frames, with padding all 100.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 0u) << "empty, no padding";
    provider->SetPadding(true);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 100u);
    EXPECT_EQ(out[0], 0.0f);

    std::vector<float> samples(200 * 2, 0.5f);
    // The padded read of an empty queue did not use up the start: the next read still begins with
    // 64 silent frames. The 80 queued frames follow and end at frame 144, and padding fills the
    // rest up to 300. Samples are interleaved, so 2 * f is the first channel of frame f.
    provider->QueueSampleFrames(samples.data(), 80);
    std::vector<float> longer(300 * 2, -1.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(longer.data(), longer.size()), 300u) << "n / channels frames";
    EXPECT_EQ(longer[2 * 63], 0.0f) << "64 frames of silence first";
    EXPECT_LT(longer[2 * 64], 0.001f) << "then the fade-in";
    EXPECT_EQ(longer[2 * 144], 0.0f) << "the tail is silent";
    EXPECT_EQ(longer.back(), 0.0f);
}
} // namespace
