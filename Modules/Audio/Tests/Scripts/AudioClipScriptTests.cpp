/*
 * Tests the path from the audio kit's read and position callbacks, through AudioClip, to the
 * managed clip and back into the kit's buffer. Some tests call the static callbacks directly with
 * a clip's kit sound; another lets clip creation and the mixer trigger them. What the script saw
 * is read from the shared Requests() record, and what it produced from the buffer or the mixed
 * block. The fixture clears that record and starts a manager on the memory output before each
 * test.
 */
#include <gtest/gtest.h>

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
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Manager/AudioScriptBuffers.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/Audio/Tests/Scripts/AudioClipScriptSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingWrappers.h"


namespace
{
using namespace audioclipscripttest;

// Script clips whose managed clip answers the read and position requests,
// over a started audio manager on the memory output.
class AudioClipScriptTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        EnsureAudioScriptTestClasses();
        EnsureScriptClipClasses();
        // The record is one static for the whole process, so what an earlier test logged or set
        // would otherwise carry over.
        Requests().Clear();
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        // Clips go first, while the manager and the scripting world they were made in are still
        // up; the base fixture is torn down last.
        for (AudioClip* clip : m_Clips)
            Object::DeleteInstance(clip);
        Object::DeleteInstance(m_Manager);
        ScriptComponentTest::TearDown();
    }

    // The fixture owns the clip and deletes it in TearDown, so a test must not delete it itself.
    AudioClip& NewClip(int32_t frames, int16_t channels, bool stream)
    {
        m_Clips.push_back(MakeScriptClip("Script", frames, channels, 44100, stream));
        return *m_Clips.back();
    }
    // Gives null when the clip's handle has no instance, so callers that need the sound check it
    // first.
    static audiokit::Sound* KitSound(const AudioClip& clip)
    {
        SoundHandle::Instance* instance = clip.GetSound().GetInstance();
        return instance != nullptr ? instance->m_Sound : nullptr;
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioClipScriptTest, ARequestPresentsItsSampleCountAndLargerOnesComeInPiecesOfTheArraysRoom)
{
    AudioClip& clip = NewClip(100000, 2, true);
    audiokit::Sound* sound = KitSound(clip);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(Requests().reads.empty()) << "a stream asks only while it plays";

    std::vector<float> buffer(8192, -1.0f);
    // The callback's length is in bytes: 2048 / 4 bytes per float = 512 samples. The -1 fill shows
    // where writing stopped.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer.data(), 2048), 0);
    EXPECT_EQ(Requests().reads, (std::vector<int32_t>{512}));
    EXPECT_EQ(buffer[511], 0.25f);
    EXPECT_EQ(buffer[512], -1.0f) << "nothing past the request";

    // 8192 samples: two calls of 4096, filling the whole buffer in order,
    // the array never presented past its room.
    Requests().Clear();
    Requests().value = 1.0f;
    // With a step, each request writes a different number, so the values on both sides of index
    // 4096 show which call filled which half.
    Requests().step = 1.0f;
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer.data(), 8192 * 4), 0);
    EXPECT_EQ(Requests().reads, (std::vector<int32_t>{4096, 4096}));
    EXPECT_EQ(buffer[0], 1.0f);
    EXPECT_EQ(buffer[4095], 1.0f);
    EXPECT_EQ(buffer[4096], 2.0f);
    EXPECT_EQ(buffer[8191], 2.0f);
    EXPECT_EQ(m_Manager->GetScriptBuffers().GetReadCapacity(), AudioScriptBuffers::kReadCapacity);

    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 1234, audiokit::kTimePCM), 0);
    EXPECT_EQ(Requests().positions, (std::vector<int32_t>{1234}));
}

TEST_F(AudioClipScriptTest, AThrowingReadIsLoggedAndLeavesTheKitsBufferAsItWas)
{
    AudioClip& clip = NewClip(1000, 1, true);
    Requests().raise = true;
    std::vector<float> buffer(256, -1.0f);
    // The 1024 bytes cover all 256 samples, so checking the first and last shows that nothing was
    // copied. The result is still 0: the script's exception does not reach the kit as an error.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(KitSound(clip), buffer.data(), 1024), 0);
    EXPECT_EQ(Requests().reads.size(), 1u);
    EXPECT_EQ(buffer[0], -1.0f);
    EXPECT_EQ(buffer[255], -1.0f);
    bool logged = false;
    for (const std::string& message : m_Log.Messages())
        logged = logged || message.find("the read failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AudioClipScriptTest, ASampleClipPullsItsSamplesAtCreationAndAStreamWhileItPlays)
{
    // A sample: position 0, then 16384-byte reads (4096 samples) until the
    // 10000 frames are in.
    Requests().value = 0.5f;
    // The value is set beforehand because the reads happen inside this call. The clip is mono, so
    // frames equal samples: 4096 + 4096 + 1808 = 10000, the last request being cut to what
    // remains.
    AudioClip& sample = NewClip(10000, 1, false);
    EXPECT_EQ(Requests().positions, (std::vector<int32_t>{0}));
    EXPECT_EQ(Requests().reads, (std::vector<int32_t>{4096, 4096, 1808}));
    EXPECT_TRUE(sample.IsReadyToPlay());

    // A stream: read by the kit's stream thread once a channel plays it.
    Requests().Clear();
    Requests().value = 0.25f;
    AudioClip& stream = NewClip(44100, 2, true);
    SoundChannel channel = stream.CreateChannel(false, 0);
    ASSERT_FALSE(channel.IsNull());
    m_Manager->Update();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    float mixed = 0.0f;
    // Blocks stay at zero until the stream thread has delivered samples, so mixing repeats until
    // the first non-zero sample. The deadline makes a stream that never delivers fail the check
    // below instead of hanging the test.
    while (mixed == 0.0f && std::chrono::steady_clock::now() < deadline)
    {
        ASSERT_EQ(m_Manager->GetFMODSystem()->MixBlocks(1), audiokit::kOk);
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        m_Manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels);
        // A block with no frames counts as silence, so the loop goes on.
        mixed = frames > 0 && samples != nullptr ? samples[0] : 0.0f;
        if (mixed == 0.0f)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NEAR(mixed, 0.25f, 0.01f);
    // The channel is still playing, so the stream thread may be adding to the record; the lock is
    // held for both checks and released when the test body ends, before TearDown deletes the clip.
    std::lock_guard<std::mutex> guard(Requests().lock);
    ASSERT_FALSE(Requests().readThreads.empty());
    EXPECT_NE(Requests().readThreads.front(), std::this_thread::get_id());
}

TEST_F(AudioClipScriptTest, ADestroyedClipsSoundReachesNoScript)
{
    // Made directly and not through NewClip, because the test deletes it and TearDown would delete
    // it a second time.
    AudioClip* clip = MakeScriptClip("Gone", 1000, 1, 44100, true);
    // Taken before the deletion and released last, since `sound` is still handed to both callbacks
    // after the clip is gone.
    SoundHandle kept = clip->GetSound();
    audiokit::Sound* sound = KitSound(*clip);
    Object::DeleteInstance(clip);
    std::vector<float> buffer(16, -1.0f);
    // The read answers end of file, where a live clip's read gives 0, and the record stays empty
    // because no script method ran.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer.data(), 64), audiokit::kErrFileEOF);
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 0, audiokit::kTimePCM), 20);
    EXPECT_TRUE(Requests().reads.empty());
    kept.Release();
}
} // namespace
