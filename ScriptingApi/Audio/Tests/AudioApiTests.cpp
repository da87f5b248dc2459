/*
 * Tests the audio module's managed classes without an engine: internal calls are bound to small
 * functions that log what they were asked or give a fixed answer. AudioApiTest loads the modules
 * and covers clips, sources and settings. AudioExtensionManagerTest builds on it with test
 * plug-ins that log their own calls, and covers the update list and the sample provider. The logs,
 * the runtime and the update list outlive a single test, so the fixtures reset what a test leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Audio/AudioExtensions.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Audio/AudioSampleProvider.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

using VeltoEngine::AudioClip;
using VeltoEngine::AudioSettings;
using VeltoEngine::AudioSource;

namespace
{
// What the engine's calls saw, in order.
std::vector<std::string>& EngineCalls()
{
    // A function-local static is built on first use and shared by the tests in this process, which
    // is why SetUp has to empty it.
    static std::vector<std::string> calls;
    return calls;
}

managed::Ref<managed::Object> ConstructClip()
{
    // Logged before the clip is made, so a test can tell from an empty log that creation was never
    // reached.
    EngineCalls().push_back("Construct_Internal");
    return managed::New<AudioClip>();
}

void InitClip(managed::Object*, managed::String* name, int32_t length, int32_t channels, int32_t frequency, bool stream)
{
    // The values are joined with spaces and " stream" is added only for a streamed clip, as in
    // "Init_Internal Track 1000 2 500 stream". Tests compare the whole text, so a change of format
    // breaks them.
    EngineCalls().push_back("Init_Internal " + managedtest::Text(managed::Ref<managed::String>(name)) + " " + std::to_string(length) + " " +
                            std::to_string(channels) + " " + std::to_string(frequency) + (stream ? " stream" : ""));
}

void PlaySource(managed::Object*, uint64_t delay)
{
    EngineCalls().push_back("Play " + std::to_string(delay));
}

// The runtime with the shared, core and audio modules, the engine's clip
// and play calls answered by recording doubles.
class AudioApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
        // The runtime and its images stay loaded between tests. Finding the audio image therefore
        // means the modules and the doubles are already in place and must not be added again.
        if (managed::FindImage(VeltoEngine::kAudioModuleAssembly) == nullptr)
        {
            managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
            managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
            managed::LoadAssembly(VeltoEngine::kAudioModuleRegistration);
            managed::AddInternalCall("VeltoEngine.AudioClip::Construct_Internal", &ConstructClip);
            managed::AddInternalCall("VeltoEngine.AudioClip::Init_Internal", &InitClip);
            managed::AddInternalCall("VeltoEngine.AudioSource::Play", &PlaySource);
        }
        EngineCalls().clear();
    }

    static managed::Ref<managed::String> Name(const char* text) { return managed::String::Create(text); }
};

TEST_F(AudioApiTest, UserClipChecksRunInOrderBeforeAnyClipIsMade)
{
    struct Case
    {
        const char* name;
        int32_t length, channels, frequency;
        const char* raised;
    };
    // Rows with several bad values pin the order of the checks. The first row is wrong throughout
    // and must fail on the name; the second has length 0 and 0 channels and must report the
    // length; the fourth has 0 channels and 0 Hz and must report the channels.
    const Case cases[] = {
        {nullptr, 0, 0, 0, "System.NullReferenceException"},
        {"a", 0, 0, 44100, "System.ArgumentException: An audio clip needs a length of at least one sample frame."},
        {"a", -5, 2, 44100, "System.ArgumentException: An audio clip needs a length of at least one sample frame."},
        {"a", 100, 0, 0, "System.ArgumentException: An audio clip needs at least one channel."},
        {"a", 100, 2, 0, "System.ArgumentException: An audio clip needs a frequency above 0 Hz."},
    };
    for (const Case& c : cases)
    {
        managed::Ref<managed::String> name = c.name != nullptr ? Name(c.name) : nullptr;
        const std::string raised = managedtest::CatchManaged(
            [&] { AudioClip::CreateUserClip(name.Get(), c.length, c.channels, c.frequency, false, nullptr, nullptr); });
        // Only the start of the text is compared, as long as the expected one, so the first row
        // can name the exception type without its message. The full text is printed on failure.
        EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised) << raised;
        // An empty log shows the arguments were refused before Construct_Internal, so no half-made
        // clip is left.
        EXPECT_TRUE(EngineCalls().empty());
    }
}

TEST_F(AudioApiTest, AUserClipTakesItsCallbacksBeforeItsSetUpAndRunsThemInOrder)
{
    std::vector<std::string> ran;
    // The first callback writes 0.5 into the array and the second logs what it reads there. The
    // log thus proves both the order and that the callbacks share one array.
    auto first = AudioClip::SampleReadCallback::Create([&](managed::Array<float>* data) {
        ran.push_back("first");
        (*data)[0] = 0.5f;
    });
    auto second = AudioClip::SampleReadCallback::Create([&](managed::Array<float>* data) {
        ran.push_back("second " + std::to_string((*data)[0]));
    });
    auto seek = AudioClip::SamplePositionCallback::Create([&](int32_t position) { ran.push_back("seek " + std::to_string(position)); });
    managed::Ref<AudioClip> clip = AudioClip::CreateUserClip(Name("Track").Get(), 1000, 2, 500, true, first.Get(), seek.Get());
    ASSERT_TRUE(clip);
    EXPECT_EQ(EngineCalls(), (std::vector<std::string>{"Construct_Internal", "Init_Internal Track 1000 2 500 stream"}));
    // The reader given to CreateUserClip is stored as it is, not wrapped in another delegate.
    EXPECT_EQ(clip->m_PCMReaderCallback.Get(), first.Get());

    // Added twice: twice per request, in the order added.
    clip->add_m_PCMReaderCallback(second.Get());
    clip->add_m_PCMReaderCallback(second.Get());
    managed::Ref<managed::Array<float>> samples = managed::Array<float>::Create(4);
    clip->InvokePCMReaderCallback_Internal(samples.Get());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second 0.500000", "second 0.500000"}));
    clip->InvokePCMSetPositionCallback_Internal(250);
    EXPECT_EQ(ran.back(), "seek 250");

    // Removing takes the last run out.
    ran.clear();
    // The list is first, second, second. Removing second drops the last entry, removing first
    // drops the front one, and a single second remains. It still logs 0.5 because the same array
    // is reused from the earlier request.
    clip->remove_m_PCMReaderCallback(second.Get());
    clip->remove_m_PCMReaderCallback(first.Get());
    clip->InvokePCMReaderCallback_Internal(samples.Get());
    EXPECT_EQ(ran, (std::vector<std::string>{"second 0.500000"}));
}

TEST_F(AudioApiTest, AClipWithoutCallbacksLeavesTheSamplesAsTheyWere)
{
    managed::Ref<AudioClip> clip = AudioClip::CreateUserClip(Name("Silent").Get(), 10, 1, 44100, false, nullptr, nullptr);
    ASSERT_TRUE(clip);
    managed::Ref<managed::Array<float>> samples = managed::Array<float>::Create(3);
    (*samples)[1] = 0.25f;
    clip->InvokePCMReaderCallback_Internal(samples.Get());
    clip->InvokePCMSetPositionCallback_Internal(5);
    // Element 0 keeps the zero it was created with and element 1 the 0.25 written above, so a
    // request without callbacks neither clears nor fills the array.
    EXPECT_EQ((*samples)[0], 0.0f);
    EXPECT_EQ((*samples)[1], 0.25f);
}

TEST_F(AudioApiTest, PlayImmediatelyAsksForNoDelay)
{
    managed::Ref<AudioSource> source = managed::New<AudioSource>();
    // The immediate form reaches the same engine call as Play, with a delay of 0.
    source->PlayImmediately();
    source->Play(44100);
    EXPECT_EQ(EngineCalls(), (std::vector<std::string>{"Play 0", "Play 44100"}));
}

TEST_F(AudioApiTest, TheConfigurationEventReachesItsHandlers)
{
    std::vector<bool> seen;
    auto handler = AudioSettings::ConfigurationChangedHandler::Create([&](bool changed) { seen.push_back(changed); });
    // Raised before anyone has subscribed: the event must accept having no handlers.
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_TRUE(seen.empty());
    AudioSettings::add_OnAudioConfigurationChanged(handler.Get());
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    // The event is static and the handler writes to a local of this test, so it must be taken off
    // before the test ends. Of the four raises only the middle two, true and false, are seen.
    AudioSettings::remove_OnAudioConfigurationChanged(handler.Get());
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(AudioApiTest, EveryClassOfTheModuleIsFullyDescribed)
{
    const managed::Image* image = managed::FindImage(VeltoEngine::kAudioModuleAssembly);
    ASSERT_NE(image, nullptr);
    // The names are written out by hand, so a newly registered class is audited only after it is
    // added here.
    for (const char* name : {"AudioClip", "AudioSource", "AudioListener", "AudioSettings", "AudioBehaviour", "AudioSourcePlugin",
                             "AudioListenerPlugin", "AudioPluginDefinition", "AudioSpatializerDefinition", "AudioAmbisonicDecoderDefinition",
                             "AudioExtensionManager"})
    {
        const managed::Class* klass = image->FindClass("VeltoEngine", name);
        ASSERT_NE(klass, nullptr) << name;
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << name << ": " << problems.c_str();
    }
}
} // namespace

// ---- The extension manager ----

namespace audioapitest
{
std::vector<std::string>& PluginCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A source plug-in that logs its Stop and UpdatePlugin calls with its tag, so a test can tell
// which instance was called and when.
class TestSourcePlugin final : public VeltoEngine::AudioSourcePlugin
{
    MANAGED_CLASS(TestSourcePlugin, VeltoEngine::AudioSourcePlugin)
public:
    void Stop() override { PluginCalls().push_back("Stop " + std::to_string(tag)); }
    void UpdatePlugin() override { PluginCalls().push_back("Update " + std::to_string(tag)); }
    int32_t tag = 0;
};
void TestSourcePlugin::Describe(managed::ClassBuilder<TestSourcePlugin>& d)
{
    // The assembly name is the same one the fixture loads these classes under.
    d.Name("Game", "TestSourcePlugin", "AudioApiTests.dll");
    d.Method<&TestSourcePlugin::Stop>("Stop", managed::kMethodPublic | managed::kMethodVirtual);
    d.Method<&TestSourcePlugin::UpdatePlugin>("UpdatePlugin", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(TestSourcePlugin)

class TestListenerPlugin final : public VeltoEngine::AudioListenerPlugin
{
    MANAGED_CLASS(TestListenerPlugin, VeltoEngine::AudioListenerPlugin)
public:
    void UpdatePlugin() override { PluginCalls().push_back("Listener"); }
};
void TestListenerPlugin::Describe(managed::ClassBuilder<TestListenerPlugin>& d)
{
    d.Name("Game", "TestListenerPlugin", "AudioApiTests.dll");
    d.Method<&TestListenerPlugin::UpdatePlugin>("UpdatePlugin", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(TestListenerPlugin)
} // namespace audioapitest

namespace
{
using audioapitest::PluginCalls;
using audioapitest::TestListenerPlugin;
using audioapitest::TestSourcePlugin;
using VeltoEngine::AudioExtensionManager;

// Holds the listener that the GetAudioListener double returns. It is a strong static reference, so
// the fixture clears it before and after a test to keep one test's listener out of the next.
managed::Ref<managed::Object>& ActiveListener()
{
    static managed::Ref<managed::Object> listener;
    return listener;
}
managed::Ref<managed::Object> GetListener()
{
    return ActiveListener();
}
// Every source counts as stopped, which makes each plug-in the manager examines a candidate for
// removal.
bool SourceNotPlaying(managed::Object*)
{
    return false;
}
bool BehaviourEnabled(managed::Object*)
{
    return true;
}

// An engine object whose native part the shell believes alive.
template <class T> managed::Ref<T> LiveShell()
{
    managed::Ref<T> shell = managed::New<T>();
    // One static per T, so shells of the same type share an address. It only has to be non-null
    // and to outlive the shells.
    static int native = 0;
    void* address = &native;
    // The pointer is copied over the object's bytes from offset 16, where the shell keeps its
    // native pointer. If the object layout changes, this offset must change with it.
    std::memcpy(reinterpret_cast<uint8_t*>(shell.Get()) + 16, &address, sizeof(address));
    return shell;
}

class AudioExtensionManagerTest : public AudioApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because loading an assembly and adding calls need an
        // initialized runtime.
        AudioApiTest::SetUp();
        // The initializer of a static local runs once per process, so the test assembly and its
        // doubles are added for the first test and kept for the later ones.
        static const bool ready = []
        {
            managed::LoadAssembly({"AudioApiTests.dll", [](managed::Image& image)
                                   {
                                       image.Register<TestSourcePlugin>();
                                       image.Register<TestListenerPlugin>();
                                   }});
            managed::AddInternalCall("VeltoEngine.AudioExtensionManager::GetAudioListener", &GetListener);
            managed::AddInternalCall("VeltoEngine.AudioSource::get_isPlaying", &SourceNotPlaying);
            managed::AddInternalCall("VeltoEngine.Behaviour::get_enabled", &BehaviourEnabled);
            return true;
        }();
        (void)ready;
        PluginCalls().clear();
        ActiveListener() = nullptr;
    }
    void TearDown() override
    {
        auto* list = AudioExtensionManager::GetPluginsToUpdate();
        // The update list belongs to the manager, not to the fixture. Each pass takes out the
        // front entry, so the loop ends when plug-ins left by a test are gone.
        while (list->GetCount() > 0)
            AudioExtensionManager::RemoveFromUpdateList(list->GetItem(0).Get());
        ActiveListener() = nullptr;
    }

    // A listed plug-in of a live source that is not playing.
    managed::Ref<TestSourcePlugin> Listed(int32_t tag)
    {
        managed::Ref<TestSourcePlugin> plugin = LiveShell<TestSourcePlugin>();
        plugin->tag = tag;
        // Starts from the unlisted mark, so that AddToUpdateList takes it in and assigns the real
        // index.
        plugin->updateIndex = -1;
        plugin->audioSource = LiveShell<AudioSource>();
        AudioExtensionManager::AddToUpdateList(plugin.Get());
        return plugin;
    }
};

TEST_F(AudioExtensionManagerTest, WithAnEmptyListOnlyTheListenersPluginIsUpdated)
{
    managed::Ref<VeltoEngine::AudioListener> listener = LiveShell<VeltoEngine::AudioListener>();
    listener->spatializerExtension = LiveShell<TestListenerPlugin>();
    ActiveListener() = listener;
    // The examination count is 0 / 8 + 1 = 1 even here, so the update has to cope with an empty
    // list.
    AudioExtensionManager::UpdatePlugins();
    EXPECT_EQ(PluginCalls(), (std::vector<std::string>{"Listener"}));
    EXPECT_EQ(AudioExtensionManager::GetPluginsToUpdate()->GetCount(), 0);
}

TEST_F(AudioExtensionManagerTest, EachUpdateExaminesAnEighthOfTheListPlusOne)
{
    std::vector<managed::Ref<TestSourcePlugin>> plugins;
    // 17 is just past two eighths: 17 / 8 + 1 = 3 entries are examined per update.
    for (int32_t i = 0; i < 17; ++i)
        plugins.push_back(Listed(i));
    AudioExtensionManager::UpdatePlugins();
    // All 17 updated, then 3 stopped sources examined and removed, each
    // replaced by the last, which is examined next.
    int updates = 0, stops = 0;
    // rfind with position 0 tests only for a prefix. Anything else counts as a stop, which holds
    // because the test plug-in logs just these two kinds of call.
    for (const std::string& call : PluginCalls())
        (call.rfind("Update", 0) == 0 ? updates : stops) += 1;
    EXPECT_EQ(updates, 17);
    EXPECT_EQ(stops, 3);
    EXPECT_EQ(AudioExtensionManager::GetPluginsToUpdate()->GetCount(), 14);
    // The stops come after all the updates. Removing 0 puts 16 into slot 0, removing 16 puts 15
    // there, and 15 is the third and last one examined.
    EXPECT_EQ(std::vector<std::string>(PluginCalls().end() - 3, PluginCalls().end()),
              (std::vector<std::string>{"Stop 0", "Stop 16", "Stop 15"}));
    PluginCalls().clear();
    AudioExtensionManager::UpdatePlugins();
    // The share is worked out afresh from the current length: 14 / 8 + 1 = 2, leaving 12.
    EXPECT_EQ(AudioExtensionManager::GetPluginsToUpdate()->GetCount(), 12) << "14 / 8 + 1";
}

TEST_F(AudioExtensionManagerTest, RemovingAMiddlePluginMovesTheLastIntoItsSlot)
{
    // Indices follow the order of adding, so these three sit in slots 0, 1 and 2.
    managed::Ref<TestSourcePlugin> a = Listed(1), b = Listed(2), c = Listed(3);
    EXPECT_EQ(b->updateIndex, 1);
    AudioExtensionManager::RemoveFromUpdateList(b.Get());
    auto* list = AudioExtensionManager::GetPluginsToUpdate();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItem(1).Get(), c.Get());
    // The moved plug-in must learn its new slot, from 2 to 1; a stale index would make its own
    // later removal hit the wrong entry.
    EXPECT_EQ(c->updateIndex, 1);
    EXPECT_EQ(b->updateIndex, -1);
    // Removing one that is not listed changes nothing.
    AudioExtensionManager::RemoveFromUpdateList(b.Get());
    EXPECT_EQ(list->GetCount(), 2);
    // Adding twice lists once.
    AudioExtensionManager::AddToUpdateList(a.Get());
    EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(AudioExtensionManagerTest, ASampleProviderRaisesItsEventsWithItselfAndTheCount)
{
    using VeltoEngine::Experimental::Audio::AudioSampleProvider;
    // A new provider has id 0, so this test needs no double for the engine call that Release would
    // otherwise make.
    managed::Ref<AudioSampleProvider> provider = managed::New<AudioSampleProvider>();
    std::vector<uint32_t> seen;
    auto handler = AudioSampleProvider::FramesHandler::Create([&](AudioSampleProvider* from, uint32_t count) {
        EXPECT_EQ(from, provider.Get());
        seen.push_back(count);
    });
    // No handler is attached yet, so the 5 must not turn up in the result.
    provider->InvokeSampleFramesAvailable(5);
    provider->add_sampleFramesAvailable(handler.Get());
    provider->add_sampleFramesOverflow(handler.Get());
    provider->InvokeSampleFramesAvailable(512);
    provider->InvokeSampleFramesOverflow(7);
    // One handler serves both events; 512 comes from the available event and 7 from the overflow
    // event.
    EXPECT_EQ(seen, (std::vector<uint32_t>{512, 7}));
    // Without an id there is nothing for the engine to forget.
    provider->Dispose();
    EXPECT_EQ(provider->get_id(), 0u);
}
} // namespace
