/*
 * Runs the audio manager, its module and the AudioSettings calls against a memory output instead
 * of a device. A test stores settings in the manager, calls AwakeAfterLoad to start or restart the
 * sound system, then asks the kit and the manager what came of it. Time moves when a test mixes
 * blocks, so clocks and scheduled starts can be compared as exact frame counts. Doubles for the
 * plug-in registry, sources and listeners stand at the manager's interfaces, and captured log and
 * console text shows which fallback was taken.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/AudioKit/Tests/KitFixtures.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Modules/Audio/Manager/AudioSettings.bindings.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
void EnsureAudioManagerClassForTests()
{
    EnsureAudioClassesForTests();
}

// The console's text while it lives.
class ConsoleText
{
public:
    // The hook holds a plain pointer to this object, so the destructor must clear it before the
    // text goes. It is set back to null rather than to an earlier hook, so two of these must not
    // overlap in life.
    ConsoleText() { SetConsoleHook(&Record, this); }
    ~ConsoleText() { SetConsoleHook(nullptr, nullptr); }
    int CountOf(const std::string& text) const
    {
        int count = 0;
        // The search goes on behind the match just found, so overlapping matches count once. The
        // text must not be empty: an empty match has no length to step over and the loop would not
        // end.
        for (size_t at = m_Text.find(text); at != std::string::npos; at = m_Text.find(text, at + text.size()))
            ++count;
        return count;
    }

private:
    static bool Record(void* self, const char* format, va_list args)
    {
        char buffer[1024];
        // One call adds at most 1023 characters, because vsnprintf cuts the text to the buffer and
        // ends it with a zero. The messages counted in these tests have to fit in that.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<ConsoleText*>(self)->m_Text += buffer;
        return true;
    }
    std::string m_Text;
};

class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioManagerClassForTests();
        // The manager is made but not started, so that a test can first choose settings, drivers
        // or refused rates. The start is the test's own AwakeAfterLoad call.
        m_Manager = CreateObjectFromCode<AudioManager>();
    }
    void TearDown() override
    {
        // A test that deletes the manager itself must set the pointer to null or store a new
        // manager there, or it would be deleted twice. Whichever way it goes, the sound manager
        // has to go with it.
        if (m_Manager != nullptr)
            Object::DeleteInstance(m_Manager);
        EXPECT_EQ(GetSoundManager(), nullptr);
    }

    // Mixes the given number of blocks at once and returns the clock, which counts sample frames
    // and not blocks: two blocks of 1024 frames move it by 2048. The sound system must be open,
    // since the call goes straight to it.
    uint64_t MixFrames(int blocks)
    {
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(blocks));
        return m_Manager->GetDSPClock();
    }

    MemoryOutput m_Output;
    // Declared after the output it points to, so it is destroyed first and the services never
    // point at a dead object.
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioManagerTest, CheckConsistencyClampsEverySetting)
{
    struct Case
    {
        int32_t real, virtualVoices, speakerMode, sampleRate;
        int32_t wantReal, wantVirtual, wantSpeakerMode, wantSampleRate;
    };
    // The first two rows push values past both ends and show the limits: real voices 1 to 255,
    // virtual voices 1 to 4095, speaker mode 1 to 7 and sample rate 0 to 96000. The third row is
    // within range and must come back unchanged.
    const Case cases[] = {
        {0, 5000, 0, -1, 1, 4095, 1, 0},
        {300, 0, 9, 192000, 255, 1, 7, 96000},
        {32, 512, 2, 48000, 32, 512, 2, 48000},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetRealVoiceCount(c.real);
        m_Manager->SetVirtualVoiceCount(c.virtualVoices);
        m_Manager->SetSpeakerModeSetting(c.speakerMode);
        m_Manager->SetSampleRateSetting(c.sampleRate);
        m_Manager->SetVolume(3.0f);
        m_Manager->SetRequestedDSPBufferSize(9000);
        // The setters keep what they are given; this call does the clamping. Volume 3 comes down
        // to 1 and a requested length of 9000 to 8192.
        m_Manager->CheckConsistency();
        EXPECT_EQ(m_Manager->GetRealVoiceCount(), c.wantReal);
        EXPECT_EQ(m_Manager->GetVirtualVoiceCount(), c.wantVirtual);
        EXPECT_EQ(m_Manager->GetSpeakerModeSetting(), c.wantSpeakerMode);
        EXPECT_EQ(m_Manager->GetSampleRateSetting(), c.wantSampleRate);
        EXPECT_EQ(m_Manager->GetVolume(), 1.0f);
        EXPECT_EQ(m_Manager->GetRequestedDSPBufferSize(), 8192);
    }
}

// The settings as version 1 stored them: no requested length of its own.
struct StoredVersionOne
{
    float volume = 0.5f;
    int32_t dspBufferSize = 1024;
    static const char* GetTypeString() { return "AudioManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version has to be written as 1 for the manager to treat the missing requested length
        // as old data rather than as a field left at its default.
        transfer.SetVersion(1);
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(dspBufferSize, "m_DSPBufferSize");
    }
};

TEST_F(AudioManagerTest, VersionOneDataTakesTheStoredLengthAsTheRequestedOne)
{
    StoredVersionOne stored;
    // The stored data holds one length, 1024, and the read has to put it in both fields; otherwise
    // an old project would lose the buffer length it had chosen.
    SafeReadInto(stored, *m_Manager);
    EXPECT_EQ(m_Manager->GetVolume(), 0.5f);
    EXPECT_EQ(m_Manager->GetDSPBufferSize(), 1024);
    EXPECT_EQ(m_Manager->GetRequestedDSPBufferSize(), 1024);
}

TEST_F(AudioManagerTest, AStartBuildsTheGroupTreeAndAVolumeChangeAloneDoesNotRestart)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    audiokit::System* system = m_Manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(m_Manager->GetOpenedOutput(), audiokit::kOutputMemory);
    ASSERT_NE(GetSoundManager(), nullptr);
    EXPECT_EQ(GetSoundManager(), m_Manager->GetSoundManager());
    // "m_SampleRate" 0 keeps the kit's own rate.
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 48000);
    EXPECT_EQ(m_Manager->GetDSPBufferSize(), 1024);

    struct Link
    {
        audiokit::ChannelGroup* group;
        const char* name;
        audiokit::ChannelGroup* parent;
    };
    audiokit::ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    // Two branches hang below the master, and in both the group that follows the volume is a child
    // of the one that ignores it. A sound is therefore scaled by the manager's volume only if it
    // plays in one of the inner groups.
    const Link links[] = {
        {m_Manager->GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", master},
        {m_Manager->GetChannelGroup_FX_UseVolume(), "FX_UseVol", m_Manager->GetChannelGroup_FX_IgnoreVolume()},
        {m_Manager->GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", master},
        {m_Manager->GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", m_Manager->GetChannelGroup_NoFX_IgnoreVolume()},
    };
    for (const Link& link : links)
    {
        ASSERT_NE(link.group, nullptr) << link.name;
        char name[32] = {};
        link.group->GetName(name, sizeof(name));
        EXPECT_STREQ(name, link.name);
        audiokit::ChannelGroup* parent = nullptr;
        link.group->GetParentGroup(&parent);
        EXPECT_EQ(parent, link.parent) << link.name;
    }
    char dspName[32] = {};
    ASSERT_NE(m_Manager->GetMasterDSP(), nullptr);
    m_Manager->GetMasterDSP()->GetInfo(dspName, nullptr, nullptr);
    EXPECT_STREQ(dspName, "MasterDSP");
    // The master unit counts the blocks it passes.
    const uint64_t clock = MixFrames(2);
    // Two blocks of 1024 frames. The same count must also show in the host state, where it is kept
    // as an atomic.
    EXPECT_EQ(clock, 2048u);
    EXPECT_EQ(m_Manager->GetHostState().dspClock.load(), 2048u);

    m_Manager->SetVolume(0.25f);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    // The clock serves as the sign of a restart: it would be back at 0 if the system had been
    // opened again, and it still reads 2048.
    EXPECT_EQ(m_Manager->GetDSPClock(), clock) << "no restart";
    for (audiokit::ChannelGroup* group : {m_Manager->GetChannelGroup_FX_UseVolume(), m_Manager->GetChannelGroup_NoFX_UseVolume()})
    {
        float volume = 0.0f;
        group->GetVolume(&volume);
        EXPECT_EQ(volume, 0.25f);
    }
    // The outer group stays at 1, so the volume of 0.25 is applied once on the way to the master
    // and not twice.
    float ignoring = 0.0f;
    m_Manager->GetChannelGroup_FX_IgnoreVolume()->GetVolume(&ignoring);
    EXPECT_EQ(ignoring, 1.0f);
    EXPECT_TRUE(m_Log.Messages().empty()) << m_Log.Messages().front();
}

TEST_F(AudioManagerTest, ARequestedBufferChangeRestartsAndZeroRestoresTheKitsOwnLength)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    // The clock must have left 0 before the change, or the 0 read after it would not prove a
    // restart.
    ASSERT_GT(MixFrames(1), 0u);
    m_Manager->SetRequestedDSPBufferSize(512);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u) << "restarted";
    EXPECT_EQ(m_Manager->GetDSPBufferLength(), 512);
    EXPECT_EQ(m_Manager->GetDSPBufferSize(), 512);
    // Zero means no wish of its own. The manager must then go back to the 1024 it noted at the
    // first opening, because the kit by now reports the 512 set in between.
    m_Manager->SetRequestedDSPBufferSize(0);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(m_Manager->GetDSPBufferLength(), 1024) << "the length captured at the first opening";
    EXPECT_EQ(m_Manager->GetDefaultDSPBufferLength(), 1024u);
    EXPECT_EQ(m_Output.systemsMade, 1) << "the system object is kept across restarts";
}

TEST_F(AudioManagerTest, WithAudioDisabledNothingIsCreated)
{
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    // The setting is looked at before a system is made, so the output is not even asked for one.
    EXPECT_EQ(m_Output.systemsMade, 0);
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
    EXPECT_EQ(m_Manager->GetSpatializerName(), "");
}

// Definitions by name and kind flags; counts the searches.
struct PluginRegistryDouble : AudioPluginRegistry
{
    struct Entry
    {
        const char* name;
        uint32_t flags;
    };
    // The handles given out are the addresses of these elements. Changing the vector makes earlier
    // handles invalid, so a test compares a handle before it replaces or clears the entries.
    std::vector<Entry> entries;
    int searches = 0;
    void GetDefinitionsWithFlags(std::vector<AudioPluginDefinitionHandle*>& out, uint32_t flags) override
    {
        ++searches;
        for (Entry& entry : entries)
            if ((entry.flags & flags) != 0)
                out.push_back(reinterpret_cast<AudioPluginDefinitionHandle*>(&entry));
    }
    const char* GetDefinitionName(const AudioPluginDefinitionHandle& definition) override
    {
        return reinterpret_cast<const Entry&>(definition).name;
    }
};

TEST_F(AudioManagerTest, PluginNamesResolveByKindAndExactNameAndAMatchAnswersFromTheCache)
{
    PluginRegistryDouble registry;
    // Asked for the spatializer "Spat", the first entry has the right name but the wrong kind, the
    // second differs in case, and the third fits with flags 2 | 1. Matching by name alone would
    // stop at the first, and ignoring case would stop at the second.
    registry.entries = {{"Spat", AudioPluginRegistry::kAmbisonicDecoder}, {"spat", 2}, {"Spat", 2 | 1}, {"Deco", 4}};
    Seam<AudioPluginRegistry>::ScopedOverride seam{&registry};

    m_Manager->SetSpatializerPlugin("Other");
    EXPECT_EQ(m_Manager->GetSpatializerName(), "");
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), nullptr);
    EXPECT_EQ(m_Manager->GetSpatializerName(), "") << "an unmatched name is searched again";
    // Three questions, three searches: a miss is not remembered, so a plug-in registered later can
    // still be found.
    EXPECT_EQ(registry.searches, 3);

    m_Manager->SetSpatializerPlugin("Spat");
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), reinterpret_cast<AudioPluginDefinitionHandle*>(&registry.entries[2]))
        << "the first of the spatializer kind whose name matches byte-wise";
    registry.searches = 0;
    EXPECT_EQ(m_Manager->GetSpatializerName(), "Spat");
    // The definition was found just before, yet the name still costs one search, so the two
    // answers are cached apart from each other. After that the name is answered even with the
    // registry empty.
    EXPECT_EQ(registry.searches, 1);
    registry.entries.clear();
    EXPECT_EQ(m_Manager->GetSpatializerName(), "Spat") << "from the cache";
    EXPECT_EQ(registry.searches, 1);
    m_Manager->SetSpatializerPlugin("");
    EXPECT_EQ(m_Manager->GetSpatializerName(), "");
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), nullptr);

    registry.entries = {{"Deco", 4}};
    m_Manager->SetAmbisonicDecoderPlugin("Deco");
    EXPECT_EQ(m_Manager->GetAmbisonicDecoderName(2), "") << "the caller's kind flags choose";
    EXPECT_EQ(m_Manager->GetAmbisonicDecoderName(4), "Deco");
    registry.entries.clear();
    EXPECT_EQ(m_Manager->GetAmbisonicDecoderName(4), "Deco");
    // The definition was not asked for while "Deco" was registered, so there is no cached one to
    // give, although the cached name still answers.
    EXPECT_EQ(m_Manager->GetAmbisonicDecoderDefinition(4), nullptr);
}

TEST_F(AudioManagerTest, ARefusedSampleRateFallsBackToTheSoftwareRateWithTheFirstWarning)
{
    // The output turns down exactly the rate that is set, so the first attempt fails and the
    // second, at 48000, opens. That is why the first warning is expected and the message about a
    // forced rate is not.
    m_Output.refusedRate = 32000;
    m_Manager->SetSampleRateSetting(32000);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 48000);
    EXPECT_TRUE(m_Log.Contains("FMOD failed to set the software format to the custom sample rate 32000, trying software fallback rate 48000"));
    EXPECT_FALSE(m_Log.Contains("Forced to initialize FMOD"));
}

TEST_F(AudioManagerTest, WhenTheSoftwareRateIsRefusedTooTheDriversRateIsForced)
{
    // 48000 asked for and refused: the software rate (also 48000 here) next,
    // then the driver's.
    m_Output.refusedRate = 48000;
    // The driver's rate must differ from the refused 48000, or the third and last attempt would
    // fail as well. Each step down logs its own message, and the last one names both the forced
    // rate and the selected one.
    m_Output.driverRate = 22050;
    m_Manager->SetSampleRateSetting(48000);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 22050);
    EXPECT_TRUE(m_Log.Contains("FMOD failed to set the software format to the custom sample rate 48000, trying software fallback rate 48000"));
    EXPECT_TRUE(m_Log.Contains("FMOD failed to set the software format to the previously acquired software sample rate 48000, trying device "
                               "driver's system output rate 22050"));
    EXPECT_TRUE(m_Log.Contains("Forced to initialize FMOD to to the device driver's system output rate 22050, this may impact performance "
                               "and/or give inconsistent experiences compared to selected sample rate 48000"));
}

TEST_F(AudioManagerTest, TheKitReadsFilesThroughTheEnginesFileSystem)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    // A writable array, because mkstemp puts the name it made in place of the six X characters.
    char path[] = "/tmp/velto-audio-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    const audiokit::fixtures::Bytes wav = audiokit::fixtures::MakeWav(500);
    ASSERT_EQ(write(descriptor, wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
    close(descriptor);
    audiokit::Sound* sound = nullptr;
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->CreateSound(path, audiokit::kModeCreateSample, nullptr, &sound));
    uint32_t frames = 0;
    sound->GetLength(&frames, audiokit::kTimePCM);
    // The 500 frames written to the file come back as the sound's length, which shows that the
    // file was opened and its header understood.
    EXPECT_EQ(frames, 500u);
    sound->Release();
    std::remove(path);
    // The same path, now without a file, must give the kit's own error for a missing file and not
    // a general failure.
    EXPECT_EQ(audiokit::kErrFileNotFound, m_Manager->GetFMODSystem()->CreateSound(path, audiokit::kModeCreateSample, nullptr, &sound));
}

TEST_F(AudioManagerTest, TheSpeakerModeIsLoweredToTheDriversUnlessItIsSeven)
{
    struct Case
    {
        int setting;
        int opened;
    };
    // The driver offers mode 2. Setting 5 is lowered to 2, setting 1 is already below it and
    // stays, and 7 is passed on as it is. The order makes each round a changed setting, so each
    // one opens the system anew.
    for (const Case& c : {Case{5, 2}, Case{7, 7}, Case{1, 1}})
    {
        AudioManager* manager = m_Manager;
        manager->SetSpeakerModeSetting(c.setting);
        if (manager->GetFMODSystem() == nullptr)
            manager->AwakeAfterLoad(kAwakeCreated);
        else
            manager->AwakeAfterLoad(kAwakeCreated); // a changed setting restarts
        int mode = 0;
        manager->GetFMODSystem()->GetSpeakerMode(&mode);
        EXPECT_EQ(mode, c.opened) << c.setting;
    }
}

TEST_F(AudioManagerTest, WithoutDriversTheStartEndsOnTheNoSoundOutput)
{
    m_Output.drivers = 0;
    const char* const headless[] = {"player", "-headless"};
    // The parsed command line outlives this manager and decides between the two outcomes tested
    // here, so it has to be set before the start.
    ParseCommandLine(2, headless);
    {
        ConsoleText console;
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        EXPECT_EQ(m_Manager->GetOpenedOutput(), audiokit::kOutputNoSound);
        EXPECT_EQ(console.CountOf("FMOD initialized on nosound output\n"), 1);
        EXPECT_FALSE(m_Manager->IsEmulatedOutput());
        EXPECT_TRUE(m_Log.Messages().empty()) << "the first two attempts fail silently";
    }
    Object::DeleteInstance(m_Manager);
    // A new manager is needed because the first has already settled on the plain no-sound output;
    // the interactive case must be seen from a first start.
    m_Manager = CreateObjectFromCode<AudioManager>();

    // In an interactive session the output is an emulated one, and the
    // player's first resume tries a device again, once.
    const char* const windowed[] = {"player"};
    ParseCommandLine(1, windowed);
    {
        ConsoleText console;
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        EXPECT_EQ(console.CountOf("FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please "
                                  "check your audio drivers and/or hardware for malfunction.\n"),
                  1);
        EXPECT_TRUE(m_Manager->IsEmulatedOutput());
        m_Manager->SetPausedByPlayer(true);
        m_Manager->SetPausedByPlayer(false);
        // With no driver present the retry ends on no sound again and prints its message a second
        // time. The flag is cleared all the same, and this is what keeps later resumes from
        // restarting the system again.
        EXPECT_FALSE(m_Manager->IsEmulatedOutput());
        EXPECT_EQ(console.CountOf("running on emulated software output"), 2) << "one restart";
        m_Manager->SetPausedByPlayer(true);
        m_Manager->SetPausedByPlayer(false);
        EXPECT_EQ(console.CountOf("running on emulated software output"), 2) << "later resumes do not retry";
    }
}

TEST_F(AudioManagerTest, OnlyAUnitNamedExactlySFXReverbIsRerouted)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    audiokit::System* system = m_Manager->GetFMODSystem();
    // Makes a unit that has a name and nothing else, since the rerouting goes by names. The
    // description is zeroed first, so the kit sees no callbacks and no parameters.
    auto make = [system](const char* name)
    {
        audiokit::DSPDescription description{};
        std::snprintf(description.name, sizeof(description.name), "%s", name);
        audiokit::DSP* dsp = nullptr;
        EXPECT_EQ(audiokit::kOk, system->CreateDSP(&description, &dsp));
        return dsp;
    };
    // parent <- master head <- a <- target; the reverbs feed the parent.
    audiokit::DSP* head = nullptr;
    ASSERT_EQ(audiokit::kOk, m_Manager->GetChannelGroup_FMODMaster()->GetDSPHead(&head));
    audiokit::DSP* parent = make("Output");
    audiokit::DSP* a = make("A");
    audiokit::DSP* target = make("Target");
    ASSERT_EQ(audiokit::kOk, parent->AddInput(head, 1.0f));
    ASSERT_EQ(audiokit::kOk, head->AddInput(a, 1.0f));
    ASSERT_EQ(audiokit::kOk, a->AddInput(target, 1.0f));
    audiokit::DSP* reverb = make("SFX Reverb");
    audiokit::DSP* longer = make("SFX Reverb 2");
    ASSERT_EQ(audiokit::kOk, parent->AddInput(reverb, 1.0f));
    ASSERT_EQ(audiokit::kOk, parent->AddInput(longer, 1.0f));
    // The call starts from the master group's head, finds the unit it feeds, and looks among that
    // unit's inputs for reverbs. They are moved to the far end of the chain below the head, here
    // the target, so that their sound passes through the whole chain.
    m_Manager->RerouteReverbDSPs();
    audiokit::DSP* output = nullptr;
    reverb->GetOutput(0, &output);
    EXPECT_EQ(output, target);
    longer->GetOutput(0, &output);
    EXPECT_EQ(output, parent);
    int inputs = 0;
    parent->GetNumInputs(&inputs);
    // Three inputs before, two after: the head and the unit with the longer name stay. A count of
    // 3 would mean that the reverb was connected in a second place without leaving the first.
    EXPECT_EQ(inputs, 2);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(AudioManagerTest, AFailedKitCallIsReportedWithItsTextAndCode)
{
    EXPECT_TRUE(m_Manager->CheckFMODResult(0, "unused"));
    EXPECT_FALSE(m_Manager->CheckFMODResult(96, "FMOD failed to do it ... "));
    EXPECT_FALSE(m_Manager->CheckFMODResult(23, "Opening"));
    ASSERT_EQ(m_Log.Messages().size(), 2u);
    // The caller's text is kept to the last blank, then come a colon, the quoted kit text and the
    // number. Code 96 has no text of its own and falls back to the general one.
    EXPECT_EQ(m_Log.Messages()[0], "FMOD failed to do it ... : \"Unknown error.\" (96)");
    EXPECT_EQ(m_Log.Messages()[1], "Opening: \"File not found.\" (23)");
    // The last error is the newest failure, 23, and not the first.
    EXPECT_EQ(m_Manager->GetLastErrorCode(), 23);
    EXPECT_EQ(m_Manager->GetLastErrorText(), "File not found.");
}

TEST_F(AudioManagerTest, ShutDownReleasesEverythingAndASecondStartWorks)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    Object::DeleteInstance(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(GetAudioManager(), nullptr);
    EXPECT_EQ(GetSoundManager(), nullptr);
    m_Manager = CreateObjectFromCode<AudioManager>();
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    // One block gives 1024, so the second system counts from 0 and nothing of the first one's
    // clock is carried over.
    EXPECT_EQ(MixFrames(1), 1024u);
}

TEST_F(AudioManagerTest, TheKitsMemoryIsCountedUnderTheKitsLabels)
{
    const MemoryManager& memory = GetMemoryManager();
    // The totals belong to the whole process, so the checks compare with the values found before
    // the start and not with zero.
    const int64_t kitBefore = memory.GetAllocatedBytes(kMemFMOD);
    const int64_t buffersBefore = memory.GetAllocatedBytes(kMemFMODExtraDSP);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_GT(memory.GetAllocatedBytes(kMemFMOD), kitBefore) << "the system, its groups and units";
    EXPECT_GT(memory.GetAllocatedBytes(kMemFMODExtraDSP), buffersBefore) << "the mix buffers";
    const std::vector<float> samples(2048, 0.5f);
    audiokit::CreateSoundInfo info{};
    info.size = sizeof(info);
    // The length is in bytes: 2048 floats of 4 bytes are 8192, which at two channels makes 1024
    // frames. Raw data has no header, so channels, rate and format must be given too.
    info.length = static_cast<uint32_t>(samples.size() * sizeof(float));
    info.numChannels = 2;
    info.defaultFrequency = 48000;
    info.format = audiokit::kFormatPCMFloat;
    audiokit::Sound* sound = nullptr;
    const int64_t samplesBefore = memory.GetAllocatedBytes(kMemFMODSample);
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->CreateSound(reinterpret_cast<const char*>(samples.data()),
                                                                      audiokit::kModeOpenMemory | audiokit::kModeOpenRaw, &info, &sound));
    // At least the 8192 bytes of samples must show up under the sample label; the kit may take
    // some more for its own needs.
    EXPECT_GE(memory.GetAllocatedBytes(kMemFMODSample), samplesBefore + static_cast<int64_t>(info.length));
    // The sound belongs to the system and has to be released before the manager closes it. The
    // three totals below must then match their starting values to the byte.
    sound->Release();
    Object::DeleteInstance(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(memory.GetAllocatedBytes(kMemFMOD), kitBefore) << "all given back";
    EXPECT_EQ(memory.GetAllocatedBytes(kMemFMODExtraDSP), buffersBefore);
    EXPECT_EQ(memory.GetAllocatedBytes(kMemFMODSample), samplesBefore);
}

// The player settings' audio-session wishes, as stored.
struct StoredSessionSettings
{
    bool mute = false;
    bool prepare = false;
    bool force = false;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The transfer names are the keys the player settings are read by, so they must keep this
        // exact spelling, spaces included.
        transfer.Transfer(mute, "muteOtherAudioSources");
        transfer.Transfer(prepare, "Prepare IOS For Recording");
        transfer.Transfer(force, "Force IOS Speakers When Recording");
        transfer.Align();
    }
};

TEST_F(AudioManagerTest, TheSessionRecordFollowsThePlayerSettings)
{
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    struct Case
    {
        bool mute, prepare, force;
        int32_t category;
        uint8_t forceSpeaker, mixWithOthers;
    };
    // In these rows mixWithOthers is the opposite of mute and forceSpeaker follows force. The
    // category is 1 with no wish set, 2 with mute and force, and 4 once prepare is set.
    for (const Case& c : {Case{false, false, false, 1, 0, 1}, Case{true, false, true, 2, 1, 0}, Case{true, true, false, 4, 0, 0}})
    {
        StoredSessionSettings stored{c.mute, c.prepare, c.force};
        SafeReadInto(stored, *settings);
        ASSERT_EQ(settings->GetMuteOtherAudioSources(), c.mute);
        // Each opening of the output reads them.
        if (m_Manager->GetFMODSystem() == nullptr)
            m_Manager->AwakeAfterLoad(kAwakeCreated);
        else
        {
            // Storing new settings does not touch an open system. The record is filled in while
            // the output opens, so it has to be closed and started again for the next row to show.
            m_Manager->CloseSoundSystem();
            ASSERT_TRUE(m_Manager->StartSoundSystem(0));
        }
        EXPECT_EQ(m_Manager->GetSessionRecord().category, c.category);
        EXPECT_EQ(m_Manager->GetSessionRecord().forceSpeaker, c.forceSpeaker);
        EXPECT_EQ(m_Manager->GetSessionRecord().mixWithOthers, c.mixWithOthers);
    }
    Object::DeleteInstance(settings);
}

// A source with a channel (or none) that records what the manager set.
struct TestSource : AudioSourceLink
{
    bool channel = true;
    uint64_t start = 0;
    bool scheduled = false;
    int pauseUpdates = 0;
    bool HasChannel() const override { return channel; }
    // Joins the two halves into one 64-bit clock value. The high half is widened before the shift,
    // because shifting a 32-bit value by 32 is undefined.
    void SetChannelStartDelay(uint32_t high, uint32_t low) override { start = (static_cast<uint64_t>(high) << 32) | low; }
    void SetHasScheduledStart(bool value) override { scheduled = value; }
    void UpdatePauseState() override { ++pauseUpdates; }
};

TEST_F(AudioManagerTest, ScheduledStartsBecomeDSPClockDelays)
{
    m_Manager->SetSampleRateSetting(44100);
    // Blocks of 1000 frames keep the sums below easy to follow: the three blocks mixed after the
    // start put the clock at 3000.
    m_Manager->SetRequestedDSPBufferSize(1000);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_EQ(m_Manager->GetOutputSampleRate(), 44100);
    MixFrames(3);

    TestSource now;
    TestSource relative;
    TestSource none;
    none.channel = false;
    // The sign of the time chooses the case: 0 starts at once without a delay, a negative value is
    // a delay counted from now, and a positive one is an absolute time.
    m_Manager->ScheduleSource(now, 0.0);
    m_Manager->ScheduleSource(relative, -0.5);
    m_Manager->ScheduleSource(none, 1.0);
    m_Manager->StartScheduledSources();
    EXPECT_FALSE(now.scheduled);
    EXPECT_EQ(now.start, 0u);
    EXPECT_TRUE(now.activeNode.IsInList());
    EXPECT_EQ(now.pauseUpdates, 1);
    EXPECT_TRUE(relative.scheduled);
    // The clock stands at 3000 and half a second at 44100 is 22050 frames, so the start falls on
    // 25050.
    EXPECT_EQ(relative.start, 3000u + 22050u);
    EXPECT_FALSE(none.activeNode.IsInList()) << "without a channel it only leaves the schedule";
    EXPECT_FALSE(none.scheduleNode.IsInList());
    EXPECT_TRUE(m_Manager->GetScheduledSources().empty());

    // 10,000 frames paused, then an absolute start at 2 s.
    m_Manager->SetPausedByPlayer(true);
    const uint64_t pausedAt = m_Manager->GetPauseStartClock();
    EXPECT_EQ(pausedAt, 3000u);
    MixFrames(5);
    m_Manager->SetPause(true);
    EXPECT_EQ(m_Manager->GetPauseStartClock(), pausedAt) << "a second pause keeps the first clock";
    MixFrames(5);
    m_Manager->SetPause(false);
    m_Manager->SetPausedByPlayer(false);
    // The pause began at 3000 and two runs of 5 blocks take the clock to 13000, so 10000 frames
    // count as paused. Had the second pause replaced the starting clock, the first 5000 would be
    // lost.
    EXPECT_EQ(m_Manager->GetPausedClockTotal(), 10000u);
    EXPECT_EQ(m_Manager->GetPauseStartClock(), 0u);
    TestSource absolute;
    m_Manager->ScheduleSource(absolute, 2.0);
    m_Manager->Update();
    // Two seconds are 88200 frames, and the 10000 paused ones are added. Without them an absolute
    // time would come too early by the length of the pauses.
    EXPECT_EQ(absolute.start, 98200u);
    // The sources are locals linked into the manager's lists, so they have to leave before the end
    // of the scope. The one without a channel is in no list by now.
    m_Manager->RemoveSource(now);
    m_Manager->RemoveSource(relative);
    m_Manager->RemoveSource(absolute);
}

TEST_F(AudioManagerTest, WithoutASystemTheQueriesAnswerZero)
{
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 0);
    EXPECT_EQ(m_Manager->GetDriverCount(), 0);
    EXPECT_EQ(m_Manager->GetDSPBufferLength(), 0);
    // Updates, like questions, must be harmless before a start. A pause has no clock to remember
    // then, so its start stays 0.
    m_Manager->Update();
    m_Manager->FixedUpdate();
    m_Manager->SetPausedByPlayer(true);
    EXPECT_EQ(m_Manager->GetPauseStartClock(), 0u);
}

TEST_F(AudioManagerTest, ADeviceListChangeSelectsTheDefaultDriverAndNotifies)
{
    m_Output.drivers = 3;
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    audiokit::System* system = m_Manager->GetFMODSystem();
    // Driver 2 is chosen first so that the move to driver 0 can be seen; starting from 0, the
    // check would pass without anything having happened.
    ASSERT_EQ(audiokit::kOk, system->SetDriver(2));
    // The stand-in device changes: the kit tells the manager inside its update.
    ASSERT_EQ(audiokit::kOk, system->SetMemoryDevice(3, audiokit::kSpeakerStereo, 44100, 0));
    ASSERT_EQ(audiokit::kOk, system->Update());
    int driver = -1;
    system->GetDriver(&driver);
    EXPECT_EQ(driver, 0) << "a zero output GUID selects the default driver";
    EXPECT_TRUE(m_Manager->IsConfigurationChangePending());
    EXPECT_TRUE(m_Manager->IsDeviceChangePending());
    // The change is merely noted inside the kit's update and told to listeners here, which clears
    // both marks. A reset from a listener thus does not run in the middle of the kit's own call.
    m_Manager->DispatchConfigurationChanged();
    EXPECT_FALSE(m_Manager->IsConfigurationChangePending());
    EXPECT_FALSE(m_Manager->IsDeviceChangePending());

    // By GUID: the driver in use answers true at once, another is selected.
    uint8_t guid[16];
    char name[64];
    ASSERT_EQ(audiokit::kOk, system->GetDriverInfo(0, name, sizeof(name), guid));
    // Driver 0 is already in use, so the call succeeds without marking a change. Driver 1 below is
    // a real change and must be marked.
    EXPECT_TRUE(m_Manager->SelectOutputDevice(guid));
    EXPECT_FALSE(m_Manager->IsConfigurationChangePending()) << "no notification for the driver in use";
    ASSERT_EQ(audiokit::kOk, system->GetDriverInfo(1, name, sizeof(name), guid));
    EXPECT_TRUE(m_Manager->SelectOutputDevice(guid));
    system->GetDriver(&driver);
    EXPECT_EQ(driver, 1);
    EXPECT_EQ(std::memcmp(m_Manager->GetOutputDeviceGUID(), guid, 16), 0);
    EXPECT_TRUE(m_Manager->IsDeviceChangePending());
    uint8_t unknown[16] = {1, 2, 3};
    EXPECT_FALSE(m_Manager->SelectOutputDevice(unknown));
    m_Manager->SetInputDevice(guid);
    EXPECT_EQ(std::memcmp(m_Manager->GetInputDeviceGUID(), guid, 16), 0);
    // Null stands for the default device and is stored as zeros, in place of the GUID set before.
    m_Manager->SetInputDevice(nullptr);
    EXPECT_EQ(m_Manager->GetInputDeviceGUID()[0], 0);
}

// A file-level counter, because the callback is a plain function with no object passed to it. The
// test sets it to 0 first, so that repeated runs count alike.
int s_Notifications = 0;
void ResetFromTheNotification()
{
    ++s_Notifications;
    // Resetting sends the same notification again, so this function calls itself by way of the
    // manager until the manager refuses.
    GetAudioManager()->ResetSoundSystem();
}

TEST_F(AudioManagerTest, AResetInsideTheNotificationNestsOnceMoreThenStops)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    s_Notifications = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&ResetFromTheNotification);
    m_Manager->ResetSoundSystem();
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&ResetFromTheNotification);
    // The outer reset sends notification 1, whose reset sends notification 2, whose reset is
    // refused and logs the message. That makes two calls and one message.
    EXPECT_EQ(s_Notifications, 2);
    auto recursions = [this]
    {
        int count = 0;
        // A search from the back that may only start at position 0 is a test for a prefix, so
        // anything the log adds behind the text does not matter.
        for (const std::string& message : m_Log.Messages())
            count += message.rfind("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been "
                                   "aborted after two recursions. Use the deviceWasChanged argument to only call "
                                   "AudioSettings.SetConfiguration in response to device changes.",
                                   0) == 0
                         ? 1
                         : 0;
        return count;
    };
    EXPECT_EQ(recursions(), 1);
    EXPECT_NE(m_Manager->GetFMODSystem(), nullptr);
    // The next notification runs from the top again.
    m_Manager->ResetSoundSystem();
    // The callback is gone, so the count of notifications stays at 2. The message count stays at 1
    // because the depth went back to zero; a depth left over would have logged a second one.
    EXPECT_EQ(recursions(), 1);
    EXPECT_EQ(s_Notifications, 2);
}

TEST_F(AudioManagerTest, StoppingARenderThatDoesNotRunIsAnError)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_FALSE(m_Manager->StopAudioRender());
    // Exactly one message: the start before it has to be silent, or this count would be off.
    ASSERT_EQ(m_Log.Messages().size(), 1u);
    EXPECT_EQ(m_Log.Messages()[0], "Error: AudioRender.Stop() called while system was not recording.");
}

struct TestListener : AudioListenerLink
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f GetWorldToLocalMatrix() const override { return matrix; }
};

TEST_F(AudioManagerTest, TheNewestListenerIsActiveAndTheKitsListenerTakesTheAttributes)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    TestListener first;
    TestListener second;
    second.matrix.SetIdentity();
    // Element 12 is the x translation. The value 5 tells this matrix from the first listener's
    // identity, which has 0 there.
    second.matrix.m_Data[12] = 5.0f;
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
    m_Manager->AddListener(first);
    m_Manager->AddListener(second);
    EXPECT_EQ(m_Manager->GetActiveListener(), &second);
    // The fourth vector is the one that arrives as forward: the check below finds its x of 1.
    m_Manager->UpdateListenerAttributes(Vector3f(1, 2, 3), Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
    audiokit::Vector position{};
    audiokit::Vector forward{};
    m_Manager->GetFMODSystem()->Get3DListenerAttributes(0, &position, nullptr, &forward, nullptr);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(forward.x, 1.0f);
    EXPECT_EQ(m_Manager->GetListenerMatrix().m_Data[12], 5.0f);
    // Taking away the newest listener makes the one before it active again. Both are locals, so
    // both must be removed before the scope ends.
    m_Manager->RemoveListener(second);
    EXPECT_EQ(m_Manager->GetActiveListener(), &first);
    m_Manager->RemoveListener(first);
}

TEST_F(AudioManagerTest, TheModuleRegistersTheManagerItsSystemsAndThePlayersPause)
{
    ModuleRegistration registration("Audio");
    RegisterAudioModule(registration);
    EXPECT_STREQ(registration.GetEngineModuleName(), "Audio");
    EXPECT_EQ(registration.GetClasses().size(), 6u) << "the manager, the two clip classes, the audio behaviour, the source and the listener";
    std::vector<std::string> systems;
    for (const ModuleRegistration::PlayerLoopSystem& system : registration.GetPlayerLoopSystems())
        systems.push_back(system.name);
    EXPECT_EQ(systems, (std::vector<std::string>{"FixedUpdate/AudioFixedUpdate", "PostLateUpdate/UpdateAudio",
                                                 "PostLateUpdate/UpdateVideoTextures"}));

    // The player's pause reaches the manager through the interface.
    Seam<IPlayerAudio>::ScopedOverride playerAudio;
    // These functions connect the player's pause interface, but they do not create the audio
    // interface behind it. A pause sent now is therefore lost, which the next check shows.
    for (ModuleRegistration::Function fill : registration.GetPlayerStartSeamFills())
        fill();
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    GetPlayerAudio().SetPaused(true);
    EXPECT_FALSE(m_Manager->IsPausedByPlayer()) << "no interface before the module is created";
    registration.GetEngineModuleWork().front().initialize();
    GetPlayerAudio().SetPaused(true);
    EXPECT_TRUE(m_Manager->IsPausedByPlayer());
    GetPlayerAudio().SetPaused(false);
    EXPECT_FALSE(m_Manager->IsPausedByPlayer());
    // A pause entry called off the main thread (the shell warns and goes on)
    // reaches audio at its next main-thread update, not on that thread.
    std::thread([] { GetPlayerAudio().SetPaused(true); }).join();
    EXPECT_FALSE(m_Manager->IsPausedByPlayer());
    registration.GetPlayerLoopSystems()[1].function();
    EXPECT_TRUE(m_Manager->IsPausedByPlayer());
    GetPlayerAudio().SetPaused(false);
    registration.GetPlayerLoopSystems()[1].function();
    EXPECT_FALSE(m_Manager->IsPausedByPlayer()) << "a later main-thread change wins over the pending one";
    // The frame system runs the manager's update and then the sound manager's.
    const uint64_t clock = m_Manager->GetDSPClock();
    registration.GetPlayerLoopSystems()[1].function();
    // Running the frame update mixes nothing in this setup, so the clock stays where it was.
    EXPECT_EQ(m_Manager->GetDSPClock(), clock);
    EXPECT_EQ(m_Manager->GetHostState().flags & 1u, 1u) << "the frame update ran";
    GetPlayerAudio().OnPlayerQuit();
    registration.GetEngineModuleWork().front().cleanup();
    EXPECT_EQ(GetAudioInterface(), nullptr);
    // The loop may still call the entry after the clean-up, so it has to accept that there is no
    // interface.
    registration.GetPlayerLoopSystems()[1].function(); // empty again: nothing
}

TEST(AudioModuleTest, TheInterfaceIsMadeOnceAndDestroyClearsEverything)
{
    EnsureAudioManagerClassForTests();
    EXPECT_EQ(GetAudioInterface(), nullptr);
    AudioModule::Create();
    IAudio* audio = GetAudioInterface();
    ASSERT_NE(audio, nullptr);
    AudioModule::Create();
    EXPECT_EQ(GetAudioInterface(), audio) << "no second interface";
    EXPECT_NE(AudioModule::GetFixedUpdateCallback(), nullptr);
    EXPECT_NE(AudioModule::GetUpdateCallback(), nullptr);
    EXPECT_NE(AudioModule::GetVideoTexturesCallback(), nullptr);

    // No manager exists in this test, which has no fixture. The interface must answer for itself
    // then: disabled, no drivers, clock 0.
    EXPECT_TRUE(audio->IsAudioDisabled()) << "no manager yet";
    EXPECT_EQ(audio->GetOutputDriverCount(), 0);
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    struct Case
    {
        const char* text;
        bool known;
    };
    // The text is compared as a whole extension and without regard to case: "OGG" is known, while
    // "song.ogg" is not, because nothing is cut off before the comparison.
    for (const Case& c : {Case{"ogg", true}, Case{"OGG", true}, Case{"xm", true}, Case{"mp3", false}, Case{"mp2", false},
                          Case{"song.ogg", false}, Case{"", false}})
        EXPECT_EQ(audio->IsAudioTypeKnown(c.text), c.known) << c.text;
    audio->Update(); // without a manager: nothing
    // Without a download there is nothing to type or read: an empty clip.
    AudioClip* empty = audio->CreateAudioClipFromStream(nullptr, "http://host/a.ogg", false, false, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetSound().IsNull());
    Object::DeleteInstance(empty);

    AudioModule::Destroy();
    EXPECT_EQ(GetAudioInterface(), nullptr);
    EXPECT_EQ(AudioModule::GetFixedUpdateCallback(), nullptr);
    EXPECT_EQ(AudioModule::GetUpdateCallback(), nullptr);
    EXPECT_EQ(AudioModule::GetVideoTexturesCallback(), nullptr);
    // A second call finds everything cleared already and must do nothing.
    AudioModule::Destroy();
}

TEST_F(AudioManagerTest, TheModuleForwardsToTheManager)
{
    AudioModule::Create();
    IAudio* audio = GetAudioInterface();
    // Through the interface this does what AwakeAfterLoad does on the manager, start included, so
    // the values read below come from an open system.
    audio->ApplyManagerSettings(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetOutputSampleRate(), 48000);
    EXPECT_EQ(audio->GetDSPBufferLength(), 1024);
    EXPECT_EQ(audio->GetOutputDriverCount(), 1);
    audio->SetPausedByPlayer(true);
    EXPECT_TRUE(m_Manager->IsPausedByPlayer());
    audio->SetPausedByPlayer(false);
    AudioModule::GetUpdateCallback()();
    AudioModule::Destroy();
}
} // namespace

// The internal calls of AudioSettings ask the manager itself: a started
// manager answers its setting and the kit's format, a disabled one answers 0
// with the calls' errors, and without a manager they answer 0 and log
// nothing.
TEST_F(AudioManagerTest, TheAudioSettingsCallsAnswerTheManagersSettingAndItsKit)
{
    // The plug-in names are managed strings.
    static const bool ready = []
    {
        // The runtime is shared by the whole process, and the static value makes this run once
        // even if the test is repeated. The check before it covers a runtime that another test has
        // already started.
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
        return true;
    }();
    (void)ready;
    m_Manager->SetSpeakerModeSetting(3);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(AudioSettings_get_speakerMode(), 3) << "the \"Default Speaker Mode\" setting";
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 48000);
    // The values start at -1, which no real answer has, so it can be told whether the call wrote
    // to them.
    int32_t length = -1;
    int32_t count = -1;
    AudioSettings_GetDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ScriptingStringToString(AudioSettings_GetSpatializerPluginName().Get()), "");
    EXPECT_EQ(ScriptingStringToString(AudioSettings_GetAmbisonicDecoderPluginName().Get()), "");
    EXPECT_TRUE(m_Log.Messages().empty()) << m_Log.Messages().front();

    // Disabled in the project's settings: no system, the two errors.
    Object::DeleteInstance(m_Manager);
    m_Manager = CreateObjectFromCode<AudioManager>();
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    // The log already holds whatever the steps so far left in it, so the two errors are looked for
    // behind this count.
    const size_t before = m_Log.Messages().size();
    ASSERT_EQ(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    length = -1;
    count = -1;
    AudioSettings_GetDSPBufferSize(&length, &count);
    EXPECT_EQ(length, -1) << "the references are left as they were";
    EXPECT_EQ(count, -1);
    const std::vector<std::string> messages = m_Log.Messages();
    ASSERT_EQ(messages.size(), before + 2);
    EXPECT_EQ(messages[before],
              "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
    EXPECT_EQ(messages[before + 1],
              "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");

    // No manager: no audio system, nothing logged.
    Object::DeleteInstance(m_Manager);
    // Deleted here, so the pointer is cleared to keep TearDown from deleting it again.
    m_Manager = nullptr;
    const size_t logged = m_Log.Messages().size();
    EXPECT_EQ(AudioSettings_get_speakerMode(), 0);
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    AudioSettings_GetDSPBufferSize(&length, &count);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(m_Log.Messages().size(), logged);
}

// The module's start-up gives the playable graphs the audio output's clock:
// the kit's rate, block length and mixed samples.
TEST_F(AudioManagerTest, TheModulesStartUpGivesTheDirectorTheOutputClockOfTheKit)
{
    // Starts with no clock, so the one found after the module's functions have run must be theirs.
    Seam<IDirectorAudioClock>::ScopedOverride clockSeam(nullptr);
    ModuleRegistration registration("Audio");
    RegisterAudioModule(registration);
    Seam<ScriptComponentModules>::ScopedOverride filterSlots;
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    IDirectorAudioClock* clock = GetDirectorAudioClock();
    ASSERT_NE(clock, nullptr);
    // The clock is there before any system is open and answers 0. The same object gives 48000
    // after the start, so it asks the kit at each call and keeps no copy.
    EXPECT_EQ(clock->GetOutputSampleRate(), 0u) << "no kit open yet";
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(clock->GetOutputSampleRate(), 48000u);
    EXPECT_EQ(clock->GetBufferLength(), static_cast<uint32_t>(m_Manager->GetDSPBufferLength()));
    EXPECT_GT(clock->GetBufferLength(), 0u);
    const uint64_t before = clock->GetOutputClock();
    const uint64_t mixed = MixFrames(2);
    // Both read the same frame count, so graphs and audio sources agree on the time.
    EXPECT_EQ(clock->GetOutputClock(), mixed);
    EXPECT_GT(mixed, before);
    // The module's last shut-down step is the clock's.
    registration.GetShutdowns().back()();
    EXPECT_EQ(GetDirectorAudioClock(), nullptr) << "the clean-up takes it away";
}
