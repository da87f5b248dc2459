/*
 * Tests how the sound manager shares, loads and disposes sound instances, using real kit opens of
 * files and memory. A blocking GetHandle returns a ready sound or a null handle, while a
 * non-blocking one returns at once and advances as Pump runs manager updates. Disposed instances
 * wait in a queue until an update or a flush destroys them, which also turns handles still
 * pointing at them null. Because the kit opens non-blocking files on its own thread, the tests
 * hold it with the file gate where they need a fixed state, and poll with a bounded loop where
 * they need it to finish.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Modules/Audio/Tests/SoundLayerTestSupport.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"

namespace
{
using namespace audiokit::fixtures;
using audiokit::kModeNonBlocking;

TEST_F(SoundLayerTest, ClipsNamingOneResourceShareAnInstanceUnlessOneChannelPerInstance)
{
    const StreamedResource resource = WriteFile(MakeWav(1000));
    TestClip first, second;
    // The two calls differ only in their clip, so the equality below shows that the clip is no
    // part of the match.
    SoundHandle a = manager->GetHandle(resource, -1, 0, 0, &first, false);
    SoundHandle b = manager->GetHandle(resource, -1, 0, 0, &second, false);
    ASSERT_FALSE(a.IsNull());
    EXPECT_TRUE(a == b);
    // One open for two handles: the second call reused the instance instead of loading an equal
    // copy.
    EXPECT_EQ(files.opens, 1);
    SoundHandle other = manager->GetHandle(resource, 0, 0, 0, &second, false);
    EXPECT_FALSE(other == a) << "another sub-sound index";
    SoundHandle single = manager->GetHandle(resource, -1, 0, kSoundFlagOneChannelPerInstance, &second, false);
    // Same arguments as the call before, flag included, so only the flag can keep the two apart.
    SoundHandle again = manager->GetHandle(resource, -1, 0, kSoundFlagOneChannelPerInstance, &second, false);
    EXPECT_FALSE(single == a);
    EXPECT_FALSE(single == again) << "a one-channel sound never matches";
}

TEST_F(SoundLayerTest, ABlockingContainerOpenTakesTheSubSoundAtOnce)
{
    const StreamedResource bank = WriteFile(MakeBank({MakeWav(100), MakeWav(200), MakeWav(300)}));
    SoundHandle handle = manager->GetHandle(bank, 1, 0, 0, nullptr, false);
    ASSERT_FALSE(handle.IsNull());
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateReady);
    SoundHandle::Instance& instance = *handle.GetInstance();
    ASSERT_NE(instance.m_FSB, nullptr) << "the container is kept";
    audiokit::Sound* sub = nullptr;
    ASSERT_EQ(audiokit::kOk, instance.m_FSB->GetSubSound(1, &sub));
    EXPECT_EQ(instance.m_Sound, sub);
    // The division is in integers: 200 * 1000 / 22050 gives 9, so whole milliseconds are expected.
    // It also tells the sub-sounds apart, as index 0 would give 4 and index 2 would give 13.
    EXPECT_FLOAT_EQ(handle->GetLengthMS(), static_cast<float>(200 * 1000 / 22050));
    EXPECT_FLOAT_EQ(handle->GetFrequency(), 22050.0f);
    EXPECT_TRUE(instance.m_ManagerNode.IsInList());

    // A sound without sub-sounds is its own sound.
    SoundHandle plain = manager->GetHandle(WriteFile(MakeWav(50)), 1, 0, 0, nullptr, false);
    ASSERT_EQ(plain.GetLoadState(), SoundHandle::kLoadStateReady);
    EXPECT_EQ(plain.GetInstance()->m_FSB, nullptr);
    EXPECT_NE(plain.GetInstance()->m_Sound, nullptr);
}

TEST_F(SoundLayerTest, ANonBlockingOpenGoesThroughItsStatesOverUpdates)
{
    const StreamedResource bank = WriteFile(MakeBank({MakeWav(100), MakeWav(200), MakeWav(300)}));
    // Shut before the handle is requested, so the opener thread stalls in FileGate::Open and the
    // opening state can be checked without a race.
    files.Shut();
    SoundHandle handle = manager->GetHandle(bank, 2, kModeNonBlocking, 0, nullptr, false);
    ASSERT_FALSE(handle.IsNull());
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateOpening);
    EXPECT_EQ(handle->GetLengthMS(), 0.0f) << "0 in every state but ready";
    EXPECT_EQ(handle->GetFrequency(), 0.0f);
    Pump(3);
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateOpening) << "the kit still opens it";
    // One poll for each manager update: three pumps, three polls.
    EXPECT_EQ(handle.GetInstance()->m_PollCount, 3);
    files.Release();
    // The opener thread finishes in its own time.
    std::vector<int> states{handle.GetLoadState()};
    for (int i = 0; i < 400 && handle.GetLoadState() != SoundHandle::kLoadStateReady; ++i)
    {
        // One update per round, because several at once could step through the sub-sound state
        // before it is recorded.
        Pump();
        if (states.back() != handle.GetLoadState())
            states.push_back(handle.GetLoadState());
        // Leaves the opener thread time to work; 400 rounds of 2 ms bound the wait to a little
        // under a second at the least, so a stuck open fails the test instead of hanging it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(states,
              (std::vector<int>{SoundHandle::kLoadStateOpening, SoundHandle::kLoadStateOpeningSubSound, SoundHandle::kLoadStateReady}));
    ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateReady);
    EXPECT_FLOAT_EQ(handle->GetLengthMS(), static_cast<float>(300 * 1000 / 22050));

    // Without sub-sounds: straight from 1 to 3.
    SoundHandle plain = manager->GetHandle(WriteFile(MakeWav(50)), -1, kModeNonBlocking, 0, nullptr, false);
    std::vector<int> plainStates;
    for (int i = 0; i < 400 && plain.GetLoadState() != SoundHandle::kLoadStateReady; ++i)
    {
        Pump();
        plainStates.push_back(plain.GetLoadState());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // This list keeps repeats, so a visit to the sub-sound state seen after any of the pumps would
    // fail here.
    for (int state : plainStates)
        EXPECT_NE(state, SoundHandle::kLoadStateOpeningSubSound);
    EXPECT_EQ(plain.GetLoadState(), SoundHandle::kLoadStateReady);
}

TEST_F(SoundLayerTest, AKitOpenErrorFailsTheSoundAndDisposesItInTheSameUpdate)
{
    StreamedResource missing;
    missing.m_Source = "/nonexistent/velto-sound.wav";
    SoundHandle handle = manager->GetHandle(missing, -1, kModeNonBlocking, 0, nullptr, false);
    ASSERT_FALSE(handle.IsNull());
    // The failure shows as the handle turning null, not as a state to wait for. By then neither
    // the disposal queue nor the loading list may hold the instance.
    for (int i = 0; i < 400 && !handle.IsNull(); ++i)
    {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(handle.IsNull()) << "failed, queued and destroyed by one update";
    EXPECT_TRUE(manager->GetDisposal().empty());
    EXPECT_TRUE(manager->GetLoading().empty());
}

TEST_F(SoundLayerTest, AFormatFailureIsTriedOnceMoreWithoutTheSuggestedType)
{
    const StreamedResource garbage = WriteFile(Bytes(600, 0x5A));
    SoundHandle handle = manager->GetHandle(garbage, -1, 0, 0, nullptr, false);
    EXPECT_TRUE(handle.IsNull());
    EXPECT_EQ(files.opens, 2) << "the first attempt with the bank type, then without";
    // Two attempts, yet one message: the first failure is not logged on its own.
    ASSERT_EQ(log.Messages(kLogTypeError).size(), 1u);
    EXPECT_EQ(log.Messages(kLogTypeError)[0], "Error: Cannot create FMOD::Sound instance for resource " +
                                                  std::string(garbage.m_Source.c_str()) + ", (Unsupported file or audio format.)");

    StreamedResource missing;
    missing.m_Source = "/nonexistent/velto-sound.wav";
    // Reset, since the garbage file left the count at 2. The gate counts an open before fopen
    // fails, so the missing file still gives 1.
    files.opens = 0;
    EXPECT_TRUE(manager->GetHandle(missing, -1, 0, 0, nullptr, false).IsNull());
    EXPECT_EQ(files.opens, 1) << "another failure is not retried";
}

TEST_F(SoundLayerTest, DroppingTheLastHandleQueuesAReadySoundButNotAnOpeningOne)
{
    SoundHandle ready = manager->GetHandle(WriteFile(MakeWav(10)), -1, 0, 0, nullptr, false);
    // Kept as a raw pointer because the handle lets go of the instance on Release. It may be read
    // only until Pump destroys the instance.
    SoundHandle::Instance* instance = ready.GetInstance();
    ASSERT_NE(instance, nullptr);
    ready.Release();
    EXPECT_TRUE(instance->m_Disposed);
    EXPECT_FALSE(manager->GetDisposal().empty());
    Pump();
    EXPECT_TRUE(manager->GetDisposal().empty()) << "destroyed by the update";

    files.Shut();
    SoundHandle opening = manager->GetHandle(WriteFile(MakeWav(10)), -1, kModeNonBlocking, 0, nullptr, false);
    SoundHandle::Instance* waiting = opening.GetInstance();
    opening.Release();
    // Readable after the release because an instance that is still opening is neither queued nor
    // destroyed when its last handle goes.
    EXPECT_FALSE(waiting->m_Disposed);
    EXPECT_TRUE(manager->GetDisposal().empty());
    files.Release();
}

TEST_F(SoundLayerTest, FlushingWaitsForAnInstanceTheKitStillOpens)
{
    files.Shut();
    SoundHandle opening = manager->GetHandle(WriteFile(MakeWav(10)), -1, kModeNonBlocking, 0, nullptr, false);
    // Disposing directly queues the instance although it is still opening, which dropping the
    // handle would not do.
    manager->DisposeSound(opening.GetInstance());
    // The flush blocks this thread, so another one has to open the gate.
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            files.Release();
        });
    const auto start = std::chrono::steady_clock::now();
    manager->FlushDisposedSounds();
    const auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the checks, as the lambda refers to the fixture and a thread object destroyed
    // while joinable ends the program.
    opener.join();
    EXPECT_TRUE(manager->GetDisposal().empty());
    // The handle was not released by the test; destroying the instance cleared it.
    EXPECT_TRUE(opening.IsNull());
    EXPECT_GE(waited, std::chrono::milliseconds(40));
}

TEST_F(SoundLayerTest, AnAACClipLoopsPastTheEncoderDelay)
{
    TestClip clip;
    clip.compressionFormat = 7;
    clip.lengthSeconds = 1.5f;
    clip.frequency = 44100;
    // 70000 samples, so that the loop end expected below, 68262, still lies inside the sound.
    SoundHandle handle = manager->GetHandle(WriteFile(MakeWav(70000)), -1, 0, 0, &clip, false);
    ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateReady);
    uint32_t start = 0;
    uint32_t end = 0;
    ASSERT_EQ(audiokit::kOk, handle.GetInstance()->m_Sound->GetLoopPoints(&start, audiokit::kTimePCM, &end, audiokit::kTimePCM));
    EXPECT_EQ(start, 2112u);
    // The clip's length and frequency give 1.5 * 44100 = 66150 samples; shifted by the delay of
    // 2112 that makes 68262.
    EXPECT_EQ(end, 68262u);
    EXPECT_EQ(handle.GetInstance()->GetClip(), &clip);
}

TEST_F(SoundLayerTest, UnloadingAClipDisposesItsSoundsAndTheHooksReachModifiedAndLoadedClips)
{
    TestClip clip;
    clip.resource = WriteFile(MakeWav(10));
    SoundHandle handle = manager->GetHandle(clip.resource, -1, 0, 0, &clip, false);
    manager->RegisterModifiedClip(clip);
    // The clip is registered as modified and also has a loaded sound, yet each callback may reach
    // its hook only once.
    GetGlobalCallbacks().exitPlayMode.Invoke();
    GetGlobalCallbacks().beforeDomainUnload.Invoke();
    EXPECT_EQ(clip.restores, 1);
    EXPECT_EQ(clip.domainUnloads, 1);
    // Unloading destroys the sound even though a handle to it is still held, and that handle turns
    // null.
    manager->UnloadClip(clip);
    EXPECT_TRUE(handle.IsNull());
    EXPECT_FALSE(clip.GetModifiedClipNode().IsInList());
}

TEST_F(SoundLayerTest, CreateSoundInternalMakesAReadySoundFromTheCallersRecord)
{
    const Bytes wav = MakeWav(500);
    audiokit::CreateSoundInfo info{};
    info.size = sizeof(info);
    // Memory has no end of file to find, so the record has to state how many bytes there are.
    info.length = static_cast<uint32_t>(wav.size());
    SoundHandle handle;
    ASSERT_EQ(
        0, manager->CreateSoundInternal(reinterpret_cast<const char*>(wav.data()), audiokit::kModeOpenMemory, &info, handle, 0, nullptr));
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateReady);
    EXPECT_EQ(handle.GetInstance()->m_FSB, nullptr);
    // Four bytes are too few for a WAV header, so the same data now fails as a format error.
    info.length = 4;
    // Starts as a copy of a valid handle, so the null check below proves that a failed call clears
    // what it was given.
    SoundHandle failed = handle;
    EXPECT_EQ(audiokit::kErrFormat, manager->CreateSoundInternal(reinterpret_cast<const char*>(wav.data()), audiokit::kModeOpenMemory,
                                                                 &info, failed, 0, nullptr));
    EXPECT_TRUE(failed.IsNull());
}
} // namespace
