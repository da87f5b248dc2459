#include <gtest/gtest.h>

#include <cstdint>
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
#include "ScriptingApi/Audio/AudioModule.h"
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
    static std::vector<std::string> calls;
    return calls;
}

managed::Ref<managed::Object> ConstructClip()
{
    EngineCalls().push_back("Construct_Internal");
    return managed::New<AudioClip>();
}

void InitClip(managed::Object*, managed::String* name, int32_t length, int32_t channels, int32_t frequency, bool stream)
{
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
        EXPECT_EQ(raised.substr(0, std::string(c.raised).size()), c.raised) << raised;
        EXPECT_TRUE(EngineCalls().empty());
    }
}

TEST_F(AudioApiTest, AUserClipTakesItsCallbacksBeforeItsSetUpAndRunsThemInOrder)
{
    std::vector<std::string> ran;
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
    EXPECT_EQ((*samples)[0], 0.0f);
    EXPECT_EQ((*samples)[1], 0.25f);
}

TEST_F(AudioApiTest, PlayImmediatelyAsksForNoDelay)
{
    managed::Ref<AudioSource> source = managed::New<AudioSource>();
    source->PlayImmediately();
    source->Play(44100);
    EXPECT_EQ(EngineCalls(), (std::vector<std::string>{"Play 0", "Play 44100"}));
}

TEST_F(AudioApiTest, TheConfigurationEventReachesItsHandlers)
{
    std::vector<bool> seen;
    auto handler = AudioSettings::ConfigurationChangedHandler::Create([&](bool changed) { seen.push_back(changed); });
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_TRUE(seen.empty());
    AudioSettings::add_OnAudioConfigurationChanged(handler.Get());
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    AudioSettings::remove_OnAudioConfigurationChanged(handler.Get());
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(AudioApiTest, EveryClassOfTheModuleIsFullyDescribed)
{
    const managed::Image* image = managed::FindImage(VeltoEngine::kAudioModuleAssembly);
    ASSERT_NE(image, nullptr);
    for (const char* name : {"AudioClip", "AudioSource", "AudioListener", "AudioSettings", "AudioBehaviour"})
    {
        const managed::Class* klass = image->FindClass("VeltoEngine", name);
        ASSERT_NE(klass, nullptr) << name;
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << name << ": " << problems.c_str();
    }
}
} // namespace
