/*
 * Runs a script filter against an audio manager that mixes into a memory output, and checks both
 * what the script is handed and what the mix becomes. The fixture loads the script's assembly,
 * installs the filter slots and creates the manager; a test then adds the script to a game object,
 * gets its DSP unit into the signal path and pulls a block with MixedSample. Test and script talk
 * through the one record behind Seen(): the test sets value, raise or hold before mixing and reads
 * the calls afterwards. The release test mixes on a second thread, which is why the record carries
 * a lock and an atomic flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/Audio/Tests/Scripts/AudioClipScriptSupport.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

namespace
{
constexpr const char* kFilterAssembly = "AudioFilterTests.dll";

// What the filter script saw; what it does with the block.
struct FilterRecord
{
    // One entry per read, sample count then channel count, such as "2048x2". A held read adds
    // "read done" and the release test adds "released", so the order of entries is the order of
    // events.
    std::vector<std::string> calls;
    float value = 0.5f;
    bool raise = false;
    // Holds the read until the main thread is waiting to release the unit.
    bool hold = false;
    // Set from inside a held read and polled by the main thread without the lock, hence atomic.
    std::atomic<bool> entered{false};
    // Guards the calls, which the mixer thread and the main thread both append to. The plain flags
    // are not covered: tests change them before a mix starts or after the mixer thread is joined.
    std::mutex lock;
};
// One record for the whole process, so it outlives each test and SetUp has to put every setting
// back.
FilterRecord& Seen()
{
    static FilterRecord seen;
    return seen;
}
} // namespace

namespace audiofiltertest
{
// Fills the block with one value and records what it was given.
class FilterScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(FilterScript, mstest::EngineMonoBehaviour)
public:
    // Runs inside the mix. The steps are ordered for the tests: the call is recorded first, then
    // held, then raised, and the samples are written last, so a raise leaves a recorded call and
    // an unwritten block.
    void OnAudioFilterRead(managed::Array<float>* data, int32_t channels)
    {
        {
            // The inner scope ends this lock before the hold branch, which takes the same
            // non-recursive mutex again on this thread.
            std::lock_guard<std::mutex> guard(Seen().lock);
            // A null array is recorded with length -1, which no real block can have.
            Seen().calls.push_back(std::to_string(data != nullptr ? data->GetLength() : -1) + "x" + std::to_string(channels));
        }
        if (Seen().hold)
        {
            // Signals before sleeping, so the main thread starts its release while this read is
            // still inside the script. If the release did not wait, "released" would land in the
            // list ahead of "read done".
            Seen().entered.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> guard(Seen().lock);
            Seen().calls.push_back("read done");
        }
        if (Seen().raise)
            managed::RaiseArgumentException("the filter failed");
        for (float& sample : *data)
            sample = Seen().value;
    }
};

void FilterScript::Describe(managed::ClassBuilder<FilterScript>& d)
{
    d.Name("Game", "FilterScript", kFilterAssembly);
    d.Method<&FilterScript::OnAudioFilterRead>("OnAudioFilterRead").Params({"data", "channels"});
}
MANAGED_CLASS_DEFINE(FilterScript)
} // namespace audiofiltertest

namespace
{
using audiofiltertest::FilterScript;

void RegisterFilterAssembly(managed::Image& image)
{
    image.Register<FilterScript>();
}

// Script behaviours with "OnAudioFilterRead" over a started audio manager on
// the memory output.
class AudioFilterScriptTest : public sctest::ScriptComponentTest
{
protected:
    // The base fixture comes first, and the record is reset before the manager exists, so nothing
    // can be mixed with a previous test's settings.
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        audioclipscripttest::EnsureAudioScriptTestClasses();
        // A static initialiser runs once per process, so the assembly is loaded for the first test
        // and later ones skip it.
        static const bool ready = []
        {
            managed::LoadAssembly({kFilterAssembly, &RegisterFilterAssembly});
            return true;
        }();
        (void)ready;
        InstallAudioFilterSlots();
        // The throwing test ends with raise still set; without this reset the next test's script
        // would throw too.
        Seen().calls.clear();
        Seen().value = 0.5f;
        Seen().raise = false;
        Seen().hold = false;
        Seen().entered.store(false);
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        // The base teardown runs while the manager still exists; the manager goes last.
        ScriptComponentTest::TearDown();
        Object::DeleteInstance(m_Manager);
    }

    // The behaviour's unit in the master group, not bypassed.
    audiokit::DSP* Route(MonoBehaviour& behaviour)
    {
        // Expects and returns null rather than asserting, because gtest's ASSERT macros need a
        // function returning void. Callers assert on the result.
        auto* unit = static_cast<audiokit::DSP*>(behaviour.GetOrCreateAudioFilter());
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(m_Manager->GetChannelGroup_FMODMaster()->AddDSP(unit), audiokit::kOk);
        unit->SetBypass(false);
        return unit;
    }
    // Mixes one block and returns its first sample. The script writes one value to the whole
    // block, so one sample stands for all of them. With no block the answer is -1, a level none of
    // these tests expects.
    float MixedSample()
    {
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(1));
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels));
        return frames > 0 && samples != nullptr ? samples[0] : -1.0f;
    }

    // Declared before the override that points at it, so it is destroyed after it. Both are
    // members, so the output is in place before SetUp creates the manager and stays until TearDown
    // has deleted it.
    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioFilterScriptTest, AStereoBlockOf1024FramesReachesTheScriptAs2048SamplesOfTwoChannels)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("Filter"), FilterScript::StaticClass());
    ASSERT_NE(Route(*behaviour), nullptr);
    // No source plays, so the 0.5 can come from the script's fill alone. The length it saw counts
    // samples, not frames: 1024 frames times 2 channels is 2048.
    EXPECT_FLOAT_EQ(MixedSample(), 0.5f);
    ASSERT_FALSE(Seen().calls.empty());
    EXPECT_EQ(Seen().calls.front(), "2048x2");
}

TEST_F(AudioFilterScriptTest, ADisabledBehavioursFilterIsBypassedAndNotCalled)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("Off"), FilterScript::StaticClass());
    audiokit::DSP* unit = Route(*behaviour);
    ASSERT_NE(unit, nullptr);
    // Route has just cleared the bypass, so a set bypass below is the work of disabling.
    behaviour->SetEnabled(false);
    bool bypass = false;
    unit->GetBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The level does not matter here; the mix gives the script its chance to be called.
    MixedSample();
    EXPECT_TRUE(Seen().calls.empty());
}

TEST_F(AudioFilterScriptTest, AThrowingFilterLeavesTheBlockAsItCame)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("Throws"), FilterScript::StaticClass());
    ASSERT_NE(Route(*behaviour), nullptr);
    Seen().raise = true;
    // A 0.5 would mean the script's fill had run. The recorded call shows that the script was
    // entered, so the level is not that of a skipped filter.
    EXPECT_NE(MixedSample(), 0.5f);
    EXPECT_FALSE(Seen().calls.empty());
}

TEST_F(AudioFilterScriptTest, ReleasingAUnitWaitsForTheReadItIsInAndLaterReadsFindNoFilter)
{
    GameObject* gameObject = MakeGameObject("Held");
    MonoBehaviour* behaviour = AddScript(*gameObject, FilterScript::StaticClass());
    ASSERT_NE(Route(*behaviour), nullptr);
    // Set before the thread starts, which makes the plain flag visible to the mixer.
    Seen().hold = true;
    std::thread mixer([this] { m_Manager->GetFMODSystem()->MixBlocks(1); });
    // Waits until the read is inside the script. A main thread that is slow from here on finds the
    // read already over, so the order checked below still holds.
    while (!Seen().entered.load())
        std::this_thread::yield();
    // Has to block until the held read returns; the entry pushed afterwards marks the moment it
    // came back.
    DestroyObjectImmediate(gameObject);
    {
        std::lock_guard<std::mutex> guard(Seen().lock);
        Seen().calls.push_back("released");
    }
    mixer.join();
    EXPECT_EQ(Seen().calls, (std::vector<std::string>{"2048x2", "read done", "released"}));
    Seen().hold = false;
    // The unit is gone, so this mix adds no fourth entry.
    MixedSample();
    EXPECT_EQ(Seen().calls.size(), 3u) << "no filter after the release";
}

// A source playing a constant signal; a filter script added to its game
// object while it plays joins its chain at once.
TEST_F(AudioFilterScriptTest, AFilterAddedToAPlayingSourcesObjectJoinsAtOnce)
{
    const ConstantWavFile wav("/tmp/velto-filter-XXXXXX");
    ASSERT_TRUE(wav.IsWritten());
    SampleClip::Settings settings = wav.ClipSettings();
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    clip->SetSettings(settings);
    GameObject* speaker = MakeGameObject("Speaker");
    AudioSource* source = static_cast<AudioSource*>(AddComponentByName(*speaker, "AudioSource", nullptr));
    ASSERT_NE(source, nullptr);
    source->SetAudioClip(clip);
    source->Play(0.0);
    m_Manager->Update();
    m_Manager->Update();
    ASSERT_TRUE(source->IsPlaying());
    EXPECT_NEAR(MixedSample(), 0.5f, 0.01f) << "the clip's own level";

    // Differs from the clip's 0.5, so the mix tells whether the filter ran; the default value
    // would match either way.
    Seen().value = 0.125f;
    // Made and attached as a component added from code is: the game object
    // hears "OnDidAddComponent".
    MonoBehaviour* behaviour = AddScript(*speaker, FilterScript::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    MessageData added = MessageData::Pointer(TypeOf<Component>(), behaviour);
    speaker->SendMessage(kOnDidAddComponent, added);
    // Asks for an existing unit and does not create one, so joining the chain is left to the
    // message. With no unit, the mix expectation below fails.
    if (audiokit::DSP* unit = static_cast<audiokit::DSP*>(behaviour->GetAudioFilter()))
        unit->SetBypass(false);
    EXPECT_FLOAT_EQ(MixedSample(), 0.125f) << "the filter processes the source";
    EXPECT_FALSE(Seen().calls.empty());
    // The source is stopped and its object destroyed before the clip it plays is deleted.
    source->Stop(true);
    DestroyObjectImmediate(speaker);
    Object::DeleteInstance(clip);
}

// A filter script added to the listener's game object joins the listener's
// group at once and processes the whole mix.
TEST_F(AudioFilterScriptTest, AFilterAddedToTheListenersObjectJoinsTheMixAtOnce)
{
    const ConstantWavFile wav("/tmp/velto-listener-XXXXXX");
    ASSERT_TRUE(wav.IsWritten());
    SampleClip::Settings settings = wav.ClipSettings();
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    clip->SetSettings(settings);
    GameObject* ears = MakeGameObject("Ears");
    // The listener sits on another object than the source, so the script added here later is not
    // on the source's own object.
    ASSERT_NE(AddComponentByName(*ears, "AudioListener", nullptr), nullptr);
    GameObject* speaker = MakeGameObject("Speaker");
    AudioSource* source = static_cast<AudioSource*>(AddComponentByName(*speaker, "AudioSource", nullptr));
    ASSERT_NE(source, nullptr);
    source->SetAudioClip(clip);
    source->Play(0.0);
    m_Manager->Update();
    m_Manager->Update();
    ASSERT_TRUE(source->IsPlaying());
    EXPECT_NEAR(MixedSample(), 0.5f, 0.01f) << "the clip's own level";

    Seen().value = 0.125f;
    MonoBehaviour* behaviour = AddScript(*ears, FilterScript::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    MessageData added = MessageData::Pointer(TypeOf<Component>(), behaviour);
    ears->SendMessage(kOnDidAddComponent, added);
    // Fetched, not created: the unit has to exist as a result of the added component's message.
    auto* unit = static_cast<audiokit::DSP*>(behaviour->GetAudioFilter());
    ASSERT_NE(unit, nullptr);
    unit->SetBypass(false);
    EXPECT_FLOAT_EQ(MixedSample(), 0.125f) << "the filter processes the mix";
    source->Stop(true);
    DestroyObjectImmediate(speaker);
    DestroyObjectImmediate(ears);
    Object::DeleteInstance(clip);
}
// A source without a clip plays its game object's filter as the sound; the
// filter stays out of the source's wet group, and a stop lets it go.
TEST_F(AudioFilterScriptTest, ASourceWithoutAClipPlaysItsFilterAsTheSoundAndKeepsItOutOfItsChain)
{
    GameObject* speaker = MakeGameObject("Speaker");
    AudioSource* source = static_cast<AudioSource*>(AddComponentByName(*speaker, "AudioSource", nullptr));
    ASSERT_NE(source, nullptr);
    // Added before Play, so the source finds a filter on its object when it starts without a clip.
    MonoBehaviour* behaviour = AddScript(*speaker, FilterScript::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    Seen().value = 0.25f;
    source->Play(0.0);
    m_Manager->Update();
    m_Manager->Update();
    auto* unit = static_cast<audiokit::DSP*>(behaviour->GetAudioFilter());
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(source->GetCustomFilterSource(), nullptr);
    // The link runs both ways: the source knows its filter and the filter knows the source that
    // plays it.
    EXPECT_EQ(source->GetCustomFilterSource()->GetPlayingSource(), source);
    ASSERT_FALSE(source->GetChannel().IsNull());
    EXPECT_TRUE(source->IsPlaying());
    audiokit::ChannelGroup* holder = nullptr;
    // A unit that is itself the sound must belong to no channel group, or its block would be
    // processed a second time in the source's chain.
    ASSERT_EQ(unit->GetChannelGroup(&holder), audiokit::kOk);
    EXPECT_EQ(holder, nullptr) << "not also in the wet group";
    unit->SetBypass(false);
    EXPECT_NEAR(MixedSample(), 0.25f, 0.01f) << "the filter's block is the sound";

    // The stop drops both the filter link and the channel, while the behaviour itself lives on
    // until its object is destroyed.
    source->Stop(true);
    EXPECT_EQ(source->GetCustomFilterSource(), nullptr);
    EXPECT_TRUE(source->GetChannel().IsNull());
    DestroyObjectImmediate(speaker);
}
} // namespace
