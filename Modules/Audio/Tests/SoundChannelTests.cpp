/*
 * Tests the channel layer over the audio kit: the handle, the channel instance behind it and the
 * parameters it buffers until it has a kit channel. An instance waits in its sound's pending list
 * while the sound opens, then gets a kit channel, and is deleted by a stop or by the kit's end
 * callback, after which handles to it read as null. Some tests play generated WAV files through
 * the fixture's system. Others attach a RecordingChannel to an instance the kit never started and
 * compare the exact calls; they detach it again before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Modules/Audio/Tests/SoundLayerTestSupport.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
using namespace audiokit::fixtures;
using audiokit::Result;

// A kit channel that writes down every call it gets; SetPosition answers
// "not ready" while refusals are left.
class RecordingChannel : public audiokit::Channel
{
public:
    // Kept in call order with the arguments written out, so one comparison checks values, order
    // and number of calls.
    std::vector<std::string> calls;
    // How many more SetPosition calls to refuse; counts down with each refusal.
    int positionRefusals = 0;
    float frequency = 22050.0f;
    void* userData = nullptr;

    Result Stop() override { return Note("stop"); }
    Result SetPaused(bool paused) override { return Note(Format("setPaused(%d)", paused)); }
    // Like most getters here, reports success and leaves the caller's variable as it was.
    // Frequency, user data, playing and virtual are the ones that get an answer.
    Result GetPaused(bool*) override { return audiokit::kOk; }
    Result SetVolume(float volume) override { return Note(Format("setVolume(%g)", volume)); }
    Result GetVolume(float*) override { return audiokit::kOk; }
    Result SetFrequency(float value) override { return Note(Format("setFrequency(%g)", value)); }
    Result GetFrequency(float* value) override
    {
        *value = frequency;
        return audiokit::kOk;
    }
    Result SetPan(float pan) override { return Note(Format("setPan(%g)", pan)); }
    Result SetMute(bool mute) override { return Note(Format("setMute(%d)", mute)); }
    Result GetMute(bool*) override { return audiokit::kOk; }
    Result SetPriority(int priority) override { return Note(Format("setPriority(%d)", priority)); }
    Result GetPriority(int*) override { return audiokit::kOk; }
    Result SetMode(uint32_t mode) override { return Note(Format("setMode(%u)", mode)); }
    Result GetMode(uint32_t*) override { return audiokit::kOk; }
    // Notes the call before deciding, so refused attempts are listed too: with 2 refusals left,
    // three calls give three entries and the third succeeds.
    Result SetPosition(uint32_t position, uint32_t) override
    {
        Note(Format("setPosition(%u)", position));
        if (positionRefusals > 0)
        {
            --positionRefusals;
            return audiokit::kErrNotReady;
        }
        return audiokit::kOk;
    }
    Result GetPosition(uint32_t*, uint32_t) override { return audiokit::kOk; }
    Result SetDelay(int kind, uint32_t high, uint32_t low) override { return Note(Format("setDelay(%d,%u,%u)", kind, high, low)); }
    Result GetDelay(int, uint32_t*, uint32_t*) override { return audiokit::kOk; }
    // Writes down the x component, or "null" for a vector that was not passed, so a test can tell
    // an absent velocity from a zero one. The temporary strings live until the whole call has been
    // noted.
    Result Set3DAttributes(const audiokit::Vector* position, const audiokit::Vector* velocity) override
    {
        return Note(Format("set3DAttributes(%s,%s)", position != nullptr ? Format("%g", position->x).c_str() : "null",
                           velocity != nullptr ? Format("%g", velocity->x).c_str() : "null"));
    }
    Result Get3DAttributes(audiokit::Vector*, audiokit::Vector*) override { return audiokit::kOk; }
    Result Set3DMinMaxDistance(float low, float high) override { return Note(Format("set3DMinMaxDistance(%g,%g)", low, high)); }
    Result Get3DMinMaxDistance(float*, float*) override { return audiokit::kOk; }
    Result Set3DPanLevel(float level) override { return Note(Format("set3DPanLevel(%g)", level)); }
    Result Set3DSpread(float spread) override { return Note(Format("set3DSpread(%g)", spread)); }
    Result SetReverbProperties(const audiokit::ReverbChannelProperties*) override { return Note("setReverbProperties"); }
    Result GetReverbProperties(audiokit::ReverbChannelProperties*) override { return audiokit::kOk; }
    Result SetChannelGroup(audiokit::ChannelGroup*) override { return Note("setChannelGroup"); }
    Result GetChannelGroup(audiokit::ChannelGroup**) override { return audiokit::kOk; }
    // Keeps the pointer for GetUserData, through which the channel callback can find its owner.
    // Null is noted differently, so a detach can be told from an attach.
    Result SetUserData(void* data) override
    {
        userData = data;
        return Note(data != nullptr ? "setUserData" : "setUserData(null)");
    }
    Result GetUserData(void** data) override
    {
        *data = userData;
        return audiokit::kOk;
    }
    Result SetCallback(audiokit::ChannelCallback) override { return Note("setCallback"); }
    Result IsPlaying(bool* playing) override
    {
        *playing = true;
        return audiokit::kOk;
    }
    Result IsVirtual(bool* isVirtual) override
    {
        *isVirtual = false;
        return audiokit::kOk;
    }
    Result GetCurrentSound(audiokit::Sound**) override { return audiokit::kOk; }
    Result GetIndex(int*) override { return audiokit::kOk; }
    Result AddDSP(audiokit::DSP*) override { return Note("addDSP"); }

    // The calls that name a parameter (not the attach's own).
    std::vector<std::string> ParameterCalls() const
    {
        // Drops user data, callback, volume, frequency and pause calls. A result of 0 from rfind
        // with position 0 means "starts with", so "setUserData" also covers "setUserData(null)".
        std::vector<std::string> kept;
        for (const std::string& call : calls)
            if (call.rfind("setUserData", 0) != 0 && call != "setCallback" && call.rfind("setVolume", 0) != 0 &&
                call.rfind("setFrequency", 0) != 0 && call.rfind("setPaused", 0) != 0)
                kept.push_back(call);
        return kept;
    }

private:
    // The other two overloads convert their text and end up here. It answers kOk, so a noted
    // setter succeeds unless its override decides otherwise, as SetPosition does.
    Result Note(const std::string& call)
    {
        calls.push_back(call);
        return audiokit::kOk;
    }
    Result Note(const char* call) { return Note(std::string(call)); }
    Result Note(const core::string& call) { return Note(std::string(call.c_str())); }
};

class SoundChannelTest : public SoundLayerTest
{
protected:
    void TearDown() override
    {
        // The test's own channel instance is in no sound's list: it goes here.
        if (SoundChannelInstance* instance = waiting.GetInstance())
        {
            // Detached before the stop: the recorder's Stop just notes the call and delivers no
            // end callback, while an instance without a kit channel is deleted at once.
            instance->SetFMODChannel(nullptr);
            instance->Stop();
        }
        SoundLayerTest::TearDown();
    }

    // Opens without the non-blocking mode, so the sound is expected to be ready on return and a
    // channel can start immediately.
    SoundHandle ReadySound(uint32_t frames = 2000, uint32_t flags = 0, SampleClip* clip = nullptr)
    {
        SoundHandle handle = manager->GetHandle(WriteFile(MakeWav(frames)), -1, 0, flags, clip, false);
        EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateReady);
        return handle;
    }
    // A channel instance not started by the kit, for the recording channel.
    SoundChannelInstance& Waiting(const SoundHandle& sound)
    {
        // Stored in the member so that TearDown can find and delete it. A second call in one test
        // would overwrite the handle, so each test makes one.
        waiting = SoundChannel::Create(sound, false);
        return *waiting.GetInstance();
    }

    SoundChannel waiting;
    RecordingChannel recorder;
};

TEST_F(SoundChannelTest, StoppingAChannelOfAnOpeningSoundDeletesItAtOnce)
{
    // Holds file access back, which keeps the sound in its opening state until Release.
    files.Shut();
    SoundHandle opening = manager->GetHandle(WriteFile(MakeWav(100)), -1, audiokit::kModeNonBlocking, 0, nullptr, false);
    SoundChannel channel = opening.CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    SoundHandle::Instance& instance = *opening.GetInstance();
    EXPECT_FALSE(instance.m_PendingChannels.empty());
    // Both variables start at the opposite of the expected answer, so the calls must really write
    // them.
    bool isVirtual = false;
    bool playing = true;
    EXPECT_EQ(0, channel->isVirtual(&isVirtual));
    EXPECT_EQ(0, channel->isPlaying(&playing));
    EXPECT_TRUE(isVirtual) << "before its kit channel";
    EXPECT_FALSE(playing);
    // No kit channel exists to deliver an end callback, so the stop itself has to delete the
    // instance and take it out of the pending list and the manager's list.
    channel->Stop();
    EXPECT_TRUE(channel.IsNull());
    EXPECT_TRUE(instance.m_PendingChannels.empty());
    EXPECT_TRUE(instance.m_Channels.empty());
    EXPECT_TRUE(manager->GetChannels().empty());
    files.Release();
}

TEST_F(SoundChannelTest, AWaitingChannelStartsWhenItsSoundIsReadyAndEndsThroughTheCallback)
{
    files.Shut();
    SoundHandle opening = manager->GetHandle(WriteFile(MakeWav(100)), -1, audiokit::kModeNonBlocking, 0, nullptr, false);
    SoundChannel channel = opening.CreateChannel(false);
    // Accepted although there is no kit channel yet; the value is buffered.
    ASSERT_EQ(0, channel->setPan(-1.0f));
    files.Release();
    // Opening finishes on its own time, so this polls up to 400 times with 2 ms between tries. The
    // assertion after the loop catches a sound that never got ready.
    for (int i = 0; i < 400 && channel->GetFMODChannel() == nullptr; ++i)
    {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_TRUE(opening.GetInstance()->m_PendingChannels.empty());
    bool playing = false;
    EXPECT_EQ(0, channel->isPlaying(&playing));
    EXPECT_TRUE(playing);
    // 100 frames: over within one block, deleted by the end callback.
    ASSERT_EQ(audiokit::kOk, system->MixBlocks(1));
    Pump();
    EXPECT_TRUE(channel.IsNull());
    EXPECT_TRUE(opening.GetInstance()->m_Channels.empty());
}

TEST_F(SoundChannelTest, ACallbackOfAnotherTypeOrAForeignTagChangesNothing)
{
    SoundHandle sound = ReadySound();
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    audiokit::Channel* kitChannel = channel->GetFMODChannel();
    // Type 1 is not the end type, so the instance must survive it.
    SoundChannelInstance::FMODChannelCallback(kitChannel, static_cast<audiokit::ChannelCallbackType>(1), nullptr, nullptr);
    EXPECT_FALSE(channel.IsNull());
    // User data tagged as belonging to a sound instance, not to a channel. The callback has to
    // check the tag before using the pointer as a channel, or it would treat a sound as one.
    SoundUserDataGeneric foreign = SoundUserDataGeneric::For(sound.GetInstance());
    recorder.userData = &foreign;
    SoundChannelInstance::FMODChannelCallback(&recorder, audiokit::kChannelCallbackEnd, nullptr, nullptr);
    EXPECT_FALSE(channel.IsNull());
    // The callback turned the foreign data away without calling the channel it came from.
    EXPECT_TRUE(recorder.calls.empty());
    channel->Stop();
    EXPECT_TRUE(channel.IsNull()) << "the kit's stop delivered the end";
}

TEST_F(SoundChannelTest, AOneChannelSoundPlayedTwiceGetsASecondInstanceInItsRing)
{
    TestClip clip;
    SoundHandle handle = ReadySound(2000, kSoundFlagOneChannelPerInstance, &clip);
    // Taken before the plays, because the second CreateChannel moves the handle to another
    // instance.
    SoundHandle::Instance* first = handle.GetInstance();
    SoundChannel a = handle.CreateChannel(true);
    SoundChannel b = handle.CreateChannel(true);
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    SoundHandle::Instance* second = handle.GetInstance();
    EXPECT_NE(first, second) << "the caller's handle is on the new instance";
    // The siblings form a closed ring. With two instances each points at the other, so the walk is
    // first, second, first.
    EXPECT_EQ(first->m_NextSibling, second);
    EXPECT_EQ(second->m_NextSibling, first);
    EXPECT_EQ(a->GetSound().GetInstance(), first);
    EXPECT_EQ(b->GetSound().GetInstance(), second);
    // The new instance shares the loaded resource, and it carries the same clip.
    EXPECT_TRUE(first->m_Resource == second->m_Resource);
    EXPECT_EQ(second->GetClip(), &clip);
}

TEST_F(SoundChannelTest, WithEveryKitChannelBusyNoChannelIsLeftBehind)
{
    TestClip clip;
    // Nothing is mixed in this test, so no channel ends and frees a voice while the loop takes
    // them all.
    SoundHandle sound = ReadySound(20000, 0, &clip);
    std::vector<SoundChannel> channels;
    for (int i = 0; i < voices; ++i)
    {
        channels.push_back(sound.CreateChannel(true));
        ASSERT_FALSE(channels.back().IsNull()) << i;
    }
    // One play more than there are voices. The warning must name the clip, and both lists must
    // still hold exactly as many channels as there are voices.
    SoundChannel refused = sound.CreateChannel(true);
    EXPECT_TRUE(refused.IsNull());
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().message, "Ran out of virtual channels. Sound will not be played.");
    EXPECT_EQ(records.back().instanceID, clip.instanceID);
    EXPECT_EQ(manager->GetChannels().size_slow(), static_cast<size_t>(voices));
    EXPECT_EQ(sound.GetInstance()->m_Channels.size_slow(), static_cast<size_t>(voices));
}

TEST_F(SoundChannelTest, PitchTimesDopplerTimesTheBaseFrequency)
{
    SoundHandle sound = ReadySound();
    SoundChannel channel = sound.CreateChannel(true);
    EXPECT_FLOAT_EQ(channel->m_BaseFrequency, 22050.0f);
    // Set directly and applied by UpdatePitch: 22050 times 2 times 1 gives 44100. The kit channel
    // is asked for the result, so the value has to have been sent.
    channel->m_Pitch = 2.0f;
    channel->m_DopplerPitch = 1.0f;
    channel->UpdatePitch();
    float frequency = 0.0f;
    ASSERT_EQ(audiokit::kOk, channel->GetFMODChannel()->GetFrequency(&frequency));
    EXPECT_FLOAT_EQ(frequency, 44100.0f);
}

TEST_F(SoundChannelTest, BufferedParametersReachTheKitChannelInTheFixedOrderOnce)
{
    SoundHandle sound = ReadySound();
    SoundChannelInstance& channel = Waiting(sound);
    // None of these has a kit channel to go to yet; each succeeds and marks its parameter as
    // pending.
    EXPECT_EQ(0, channel.setPan(0.25f));
    EXPECT_EQ(0, channel.setMute(true));
    EXPECT_EQ(0, channel.SetLoop(true));
    const audiokit::Vector velocity{3, 0, 0};
    EXPECT_EQ(0, channel.set3DAttributes(nullptr, &velocity));
    EXPECT_EQ(0, channel.set3DMinMaxDistance(5, 2));
    EXPECT_EQ(0, channel.setDelay(audiokit::kDelayDSPClockStart, 1, 2));
    EXPECT_NE(channel.GetParameterBuffer().pending & SoundChannelInstance::kDirty, 0u);
    // Attaching sends what is pending, in the layer's own order and not in that of the setters:
    // pan was set first but goes out fourth, and the loop flag arrives as a mode.
    channel.SetFMODChannel(&recorder);
    EXPECT_EQ(recorder.ParameterCalls(),
              (std::vector<std::string>{"setMute(1)", "setMode(2)", "setDelay(1,1,2)", "setPan(0.25)", "set3DMinMaxDistance(5,2)"}))
        << "a velocity alone waits for a position; the apply does not clamp";
    // The velocity stays pending because it was given without a position; everything else was sent
    // and cleared.
    EXPECT_EQ(channel.GetParameterBuffer().pending & ~SoundChannelInstance::kVelocity, 0u);
    uint32_t high = 0;
    uint32_t low = 0;
    // Answered from the buffer: the recorder's GetDelay writes nothing, so 1 and 2 cannot have
    // come from it.
    EXPECT_EQ(0, channel.getDelay(audiokit::kDelayDSPClockStart, &high, &low));
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 2u);

    // A second apply sends nothing more.
    recorder.calls.clear();
    // The leftover velocity still has no position, so even the pending entry produces no call.
    channel.ApplyBufferedParameters();
    EXPECT_TRUE(recorder.ParameterCalls().empty());
    channel.SetFMODChannel(nullptr);
}

TEST_F(SoundChannelTest, DirectSettersClampWhatTheySend)
{
    SoundHandle sound = ReadySound();
    SoundChannelInstance& channel = Waiting(sound);
    channel.SetFMODChannel(&recorder);
    // Forgets the calls made by the attach, so the list below holds the setters' calls alone.
    recorder.calls.clear();
    // With a kit channel attached, values are limited on the way out: a maximum of 2 below the
    // minimum of 5 is raised to 5, a spread of 400 becomes 360 and a pan level of -1 becomes 0.
    EXPECT_EQ(0, channel.set3DMinMaxDistance(5, 2));
    EXPECT_EQ(0, channel.set3DSpread(400));
    EXPECT_EQ(0, channel.set3DPanLevel(-1));
    const audiokit::Vector position{7, 0, 0};
    EXPECT_EQ(0, channel.set3DAttributes(&position, nullptr));
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"set3DMinMaxDistance(5,5)", "set3DSpread(360)", "set3DPanLevel(0)", "set3DAttributes(7,null)"}));
    EXPECT_EQ(channel.GetParameterBuffer().minDistance, 5.0f);
    EXPECT_EQ(channel.GetParameterBuffer().maxDistance, 2.0f) << "the buffer keeps what was given";
    channel.SetFMODChannel(nullptr);
}

TEST_F(SoundChannelTest, APositionRefusedAsNotReadyIsResentEveryUpdateUntilTaken)
{
    SoundHandle sound = ReadySound();
    SoundChannelInstance& channel = Waiting(sound);
    channel.SetFMODChannel(&recorder);
    recorder.calls.clear();
    recorder.positionRefusals = 3;
    // Returns success even though the kit is not ready; the pending bit records that the position
    // still has to be delivered.
    EXPECT_EQ(0, channel.SetPositionPCM(640));
    EXPECT_NE(channel.GetParameterBuffer().pending & SoundChannelInstance::kPositionPCM, 0u);
    // The refusals run down from 3 to 0 and the fourth send is taken. Five pumps are more than
    // that needs, so a position resent after being taken would show up as a fifth entry.
    Pump(5);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>(4, "setPosition(640)"))) << "refused three times, taken on the fourth";
    EXPECT_EQ(channel.GetParameterBuffer().pending & SoundChannelInstance::kPositionPCM, 0u);
    EXPECT_TRUE(log.Messages(kLogTypeError).empty()) << "a refusal is not logged";
    channel.SetFMODChannel(nullptr);
}
} // namespace

namespace
{
// Supplies the user stream with silence. The length counts bytes, and zero bytes read as 0.0 in
// float samples.
audiokit::Result SilentRead(audiokit::Sound*, void* data, uint32_t length)
{
    std::memset(data, 0, length);
    return audiokit::kOk;
}

TEST_F(SoundChannelTest, APlayTheKitRefusesOrADisposedSoundGivesNoChannel)
{
    // A user stream plays on one kit channel at a time: the second play is
    // refused with the kit's code and leaves nothing behind.
    audiokit::CreateSoundInfo info{};
    info.size = sizeof(info);
    // Four bytes per float sample times 4096 samples of one channel.
    info.length = 4 * 4096;
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.format = audiokit::kFormatPCMFloat;
    info.pcmReadCallback = &SilentRead;
    SoundHandle stream;
    // There is no file name, since the samples come from the read callback.
    ASSERT_EQ(0, manager->CreateSoundInternal(nullptr, audiokit::kModeOpenUser | audiokit::kModeCreateStream, &info, stream, 0, nullptr));
    SoundChannel first = stream.CreateChannel(true);
    ASSERT_FALSE(first.IsNull());
    SoundChannel second = stream.CreateChannel(true);
    EXPECT_TRUE(second.IsNull());
    ASSERT_FALSE(log.Messages(kLogTypeError).empty());
    EXPECT_EQ(log.Messages(kLogTypeError).back(), "Sound could not be played. FMOD Error: The operation is not supported.");
    // The first play is still listed and the refused one was taken out again.
    EXPECT_EQ(stream.GetInstance()->m_Channels.size_slow(), 1u);

    // A disposed sound is refused before the kit is asked.
    SoundHandle sound = ReadySound();
    SoundHandle keep = sound;
    manager->DisposeSound(sound.GetInstance());
    EXPECT_TRUE(sound.CreateChannel(false).IsNull());
    // Another message than the kit's refusal above, which shows that the play was turned down by
    // the disposed check.
    EXPECT_EQ(log.Messages(kLogTypeError).back(), "Error: Trying to play disposed sound!\n");
}
} // namespace
