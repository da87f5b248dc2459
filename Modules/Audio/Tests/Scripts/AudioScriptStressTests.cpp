/*
 * Runs audio threads against a main thread that keeps replacing the script objects those threads
 * call into, and checks that no call reaches a script after its release. In the first test each
 * clip and filter carries a generation number; the main thread lists a number as released once the
 * destroying call has returned, and a script call that finds its own number in the list counts as
 * a late one. The second test swaps the managed counterpart of a sample provider while one thread
 * queues frames and another drains them. Both also require that calls did arrive, so a quiet run
 * cannot pass.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/Audio/Tests/Scripts/AudioClipScriptSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Modules/Audio/Providers/AudioSampleProvider.bindings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"

namespace
{
constexpr const char* kStressAssembly = "AudioStressTests.dll";

// Filter generations already released, and the calls that reached one.
struct FilterRecord
{
    // Guards every other field: the filter counts on the thread that mixes while the main thread
    // adds released generations.
    std::mutex lock;
    // Grows by one for each replaced filter, to 100 entries in a full run, and is scanned on each
    // filter call.
    std::vector<int32_t> released;
    int64_t calls = 0;
    int64_t callsAfterRelease = 0;
};
FilterRecord& Filters()
{
    static FilterRecord record;
    return record;
}
} // namespace

namespace audiostresstest
{
class StressFilter : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(StressFilter, mstest::EngineMonoBehaviour)
public:
    // Counts the call and checks the generation under one lock, so no generation can be listed
    // between the two steps.
    void OnAudioFilterRead(managed::Array<float>* data, int32_t)
    {
        {
            std::lock_guard<std::mutex> guard(Filters().lock);
            ++Filters().calls;
            // A generation is listed once, so a late call adds exactly 1. With 1 and 2 released, a
            // call from generation 3 adds nothing and a call from generation 2 adds 1.
            for (int32_t gone : Filters().released)
                Filters().callsAfterRelease += gone == generation ? 1 : 0;
        }
        for (float& sample : *data)
            sample *= 0.5f;
    }
    // Zero until NewFilter sets it. Released numbers start at 1, so an unnumbered script matches
    // none of them.
    int32_t generation = 0;
};

// A sample provider's managed counterpart: counts the notifications it gets.
class StressProviderShell final : public managed::Object
{
    MANAGED_CLASS(StressProviderShell, managed::Object)
public:
    // Both notifications feed one counter. Relaxed order is enough, because the total is all that
    // is read and no other data is published through it.
    void InvokeSampleFramesAvailable(int32_t) { Notified().fetch_add(1, std::memory_order_relaxed); }
    void InvokeSampleFramesOverflow(int32_t) { Notified().fetch_add(1, std::memory_order_relaxed); }
    // One count for the process, shared by all shells, so it goes on working however many
    // counterparts come and go.
    static std::atomic<int64_t>& Notified()
    {
        static std::atomic<int64_t> count{0};
        return count;
    }
};

void StressProviderShell::Describe(managed::ClassBuilder<StressProviderShell>& d)
{
    d.Name("Game", "StressProviderShell", kStressAssembly);
    // One parameter each, which the test relies on when it looks these methods up by name and an
    // argument count of 1.
    d.Method<&StressProviderShell::InvokeSampleFramesAvailable>("InvokeSampleFramesAvailable").Params({"sampleFrameCount"});
    d.Method<&StressProviderShell::InvokeSampleFramesOverflow>("InvokeSampleFramesOverflow").Params({"droppedSampleFrameCount"});
}
MANAGED_CLASS_DEFINE(StressProviderShell)

void StressFilter::Describe(managed::ClassBuilder<StressFilter>& d)
{
    d.Name("Game", "StressFilter", kStressAssembly);
    d.Field("generation", &StressFilter::generation, managed::kFieldPublic);
    d.Method<&StressFilter::OnAudioFilterRead>("OnAudioFilterRead").Params({"data", "channels"});
}
MANAGED_CLASS_DEFINE(StressFilter)
} // namespace audiostresstest

namespace
{
using audiostresstest::StressFilter;
using audiostresstest::StressProviderShell;
using namespace audioclipscripttest;

// A script clip streaming through the kit's stream thread and a script
// filter on the master group run while a mixer thread mixes; the main
// thread toggles the filter's behaviour, replaces the filter's game object
// and the clip, and runs the manager's update.
class AudioScriptStressTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        EnsureAudioScriptTestClasses();
        EnsureScriptClipClasses();
        // Initialised once per process, so a repeated run does not load the assembly again.
        static const bool ready = []
        {
            managed::LoadAssembly({kStressAssembly, [](managed::Image& image)
                                   {
                                       image.Register<StressFilter>();
                                       image.Register<StressProviderShell>();
                                   }});
            return true;
        }();
        (void)ready;
        InstallAudioFilterSlots();
        // The script clip's counterpart of Filters(): it holds the read counts and released
        // generations for clips.
        Requests().Clear();
        // Generations start at 1 in every run: a repeated run must not meet
        // the last run's released ones.
        {
            std::lock_guard<std::mutex> guard(Filters().lock);
            Filters().released.clear();
            Filters().calls = 0;
            Filters().callsAfterRelease = 0;
        }
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        // The base teardown runs while the manager still exists.
        ScriptComponentTest::TearDown();
        Object::DeleteInstance(m_Manager);
    }

    // Makes a game object with a numbered filter script and puts its unit in the master group. The
    // caller may destroy the object at any time, even during a mix.
    MonoBehaviour* NewFilter(int32_t generation)
    {
        GameObject* gameObject = MakeGameObject("Filter");
        MonoBehaviour* behaviour = AddScript(*gameObject, StressFilter::StaticClass());
        ScriptingObjectRef instance = behaviour->GetInstance();
        // Written before the unit joins the group. From AddDSP on, the mixer thread may call the
        // script, and a number set later would let a read run under generation 0.
        static_cast<StressFilter*>(instance.Get())->generation = generation;
        auto* unit = static_cast<audiokit::DSP*>(behaviour->GetOrCreateAudioFilter());
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr)
        {
            m_Manager->GetChannelGroup_FMODMaster()->AddDSP(unit);
            unit->SetBypass(false);
        }
        return behaviour;
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioScriptStressTest, ClipReadsAndFilterReadsOnTheKitsThreadsNeverReachAReleasedScript)
{
    // Gives 100 filter swaps (one in 50 rounds) and 50 clip swaps (one in 100), so the last
    // generations are 101 and 51.
    constexpr int kRounds = 5000;
    Requests().countOnly = true;
    int32_t clipGeneration = 1;
    AudioClip* clip = MakeScriptClip("Stress", 4410, 2, 44100, true, clipGeneration);
    SoundChannel channel = clip->CreateChannel(false, 0);
    int32_t filterGeneration = 1;
    MonoBehaviour* filter = NewFilter(filterGeneration);

    // Captured by reference, like the system pointer below, so the thread has to be joined before
    // this scope ends.
    std::atomic<bool> stop{false};
    audiokit::System* system = m_Manager->GetFMODSystem();
    std::thread mixer(
        [&]
        {
            while (!stop.load(std::memory_order_relaxed))
            {
                system->MixBlocks(1);
                std::this_thread::yield();
            }
        });

    for (int round = 0; round < kRounds; ++round)
    {
        // On in even rounds, off in odd ones. Swaps fall on odd rounds such as 49 and 99, so a
        // filter is destroyed right after being disabled, and its successor runs from its creation
        // until the next odd round.
        filter->SetEnabled(round % 2 == 0);
        if (round % 50 == 49)
        {
            // Called without the lock: destroying waits for a read in progress, and that read
            // needs the lock to finish, so holding it here could deadlock.
            DestroyObjectImmediate(filter->GetGameObjectPtr());
            {
                // Listed after the destroy has returned. A read that overlaps the destroy is
                // allowed; one that begins later is what the test looks for.
                std::lock_guard<std::mutex> guard(Filters().lock);
                Filters().released.push_back(filterGeneration);
            }
            filter = NewFilter(++filterGeneration);
        }
        if (round % 100 == 99)
        {
            // The old channel may go on streaming: its reads find no clip.
            Object::DeleteInstance(clip);
            {
                // The same order as for the filter: delete first without the lock, then list the
                // generation.
                std::lock_guard<std::mutex> guard(Requests().lock);
                Requests().released.push_back(clipGeneration);
            }
            clip = MakeScriptClip("Stress", 4410, 2, 44100, true, ++clipGeneration);
            // Overwrites the handle of the previous clip's channel, so the stop at the end reaches
            // the newest channel alone.
            channel = clip->CreateChannel(false, 0);
        }
        m_Manager->Update();
    }
    // On a loaded machine the rounds can end before the mixer thread has run:
    // let it read and filter at least once (bounded) before stopping it.
    filter->SetEnabled(true);
    // Bounds the wait. If one side never runs, the loop ends after ten seconds and the count
    // checks at the end of the test report it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        {
            // Clip lock first, then filter lock, the same order as at the end of the test. Both
            // are dropped before the update below, since reads need them to make progress.
            std::lock_guard<std::mutex> clipGuard(Requests().lock);
            std::lock_guard<std::mutex> filterGuard(Filters().lock);
            if ((Requests().readCount > 0 && Filters().calls > 0) || std::chrono::steady_clock::now() > deadline)
                break;
        }
        m_Manager->Update();
        std::this_thread::yield();
    }
    // The mixer is joined before the channel is stopped and the clip deleted, so no mix runs
    // during the cleanup.
    stop.store(true);
    mixer.join();
    // The channel may have ended by itself, in which case the handle gives null and there is
    // nothing to stop.
    if (SoundChannelInstance* playing = channel.GetInstance())
        playing->Stop();
    Object::DeleteInstance(clip);

    std::lock_guard<std::mutex> clipGuard(Requests().lock);
    std::lock_guard<std::mutex> filterGuard(Filters().lock);
    // These two give the zero checks below their meaning: without any reads, no late read could
    // have shown up.
    EXPECT_GT(Requests().readCount, 0);
    EXPECT_GT(Filters().calls, 0);
    EXPECT_EQ(Requests().readsAfterRelease, 0);
    EXPECT_EQ(Filters().callsAfterRelease, 0);
}

// A decoder thread fills a provider past its room (so that each queue
// notifies its managed counterpart) while the mixer drains it and the main
// thread hands the provider new counterparts and takes them away through
// the internal call: the producer never resolves a handle being freed.
TEST_F(AudioScriptStressTest, ProviderNotificationsMeetCounterpartsThatComeAndGo)
{
    // A reference to the shared class table, not a copy. Its two method entries are pointed at the
    // shell for this test and put back at the end, or later users would call the shell's methods
    // on other objects.
    AudioScriptingClasses& classes = GetAudioScriptingClasses();
    const ScriptingMethod available = classes.audioSampleProviderInvokeSampleFramesAvailable;
    const ScriptingMethod overflow = classes.audioSampleProviderInvokeSampleFramesOverflow;
    classes.audioSampleProviderInvokeSampleFramesAvailable =
        FindScriptingMethodByArgCount(StressProviderShell::StaticClass(), "InvokeSampleFramesAvailable", 1);
    classes.audioSampleProviderInvokeSampleFramesOverflow =
        FindScriptingMethodByArgCount(StressProviderShell::StaticClass(), "InvokeSampleFramesOverflow", 1);
    LogCapture log;
    const uint32_t id = AudioSampleProvider::Create(1, 200);
    AudioSampleProvider* provider = nullptr;
    // Takes a reference that the Release at the end gives back, so the pointer stays usable by
    // both threads, whatever happens to the id.
    ASSERT_TRUE(AudioSampleProvider::Acquire(id, provider));
    provider->SetManagedEventsEnabled(true);
    provider->SetFreeFrameThreshold(150);
    // The count survives a repeated run, and an old value would satisfy the loop's wait for a
    // first notification.
    StressProviderShell::Notified().store(0);

    std::atomic<bool> stop{false};
    std::thread producer(
        [&]
        {
            // One block of 120 leaves 80 of the 200 frames free, so a second does not fit until
            // the consumer, taking 64 at a time, has drained some.
            std::vector<float> block(120, 0.25f);
            while (!stop.load(std::memory_order_relaxed))
                provider->QueueSampleFrames(block.data(), 120);
        });
    std::thread consumer(
        [&]
        {
            std::vector<float> out(64);
            while (!stop.load(std::memory_order_relaxed))
            {
                provider->ConsumeSampleFrames(out.data(), out.size());
                std::this_thread::yield();
            }
        });
    // The shells outlive the threads: what is tested is the provider's
    // handle, not an object dying on the producer's thread.
    std::vector<managed::Ref<StressProviderShell>> shells;
    // Runs at least 2000 rounds, then goes on until a first notification has arrived, in case the
    // producer was slow to start.
    for (int round = 0; round < 2000 || StressProviderShell::Notified().load() == 0; ++round)
    {
        shells.push_back(managed::New<StressProviderShell>());
        AudioSampleProvider_InternalSetScriptingPtr(id, shells.back().Get());
        std::this_thread::yield();
        // Even rounds take the counterpart away and odd rounds leave it for the next one to
        // replace, so the producer meets both a change to null and a change straight to another
        // shell.
        if (round % 2 == 0)
            AudioSampleProvider_InternalSetScriptingPtr(id, nullptr);
    }
    stop.store(true);
    // Both threads end before the handle is cleared and the shells are dropped, so no notification
    // can be under way when they go.
    producer.join();
    consumer.join();
    AudioSampleProvider_InternalSetScriptingPtr(id, nullptr);
    shells.clear();
    EXPECT_GT(StressProviderShell::Notified().load(), 0);
    EXPECT_TRUE(AudioSampleProvider::Destroy(id));
    provider->Release();
    classes.audioSampleProviderInvokeSampleFramesAvailable = available;
    classes.audioSampleProviderInvokeSampleFramesOverflow = overflow;
}
} // namespace
