/*
 * Checks the read array and the filter array that AudioScriptBuffers hands out, through an audio
 * manager on the memory output. The fixture creates the manager without waking it; the first test
 * wakes it to get a kit system, and the second shows that without one both requests return null. A
 * request presents one lasting array at the asked length, so a pointer from an earlier request
 * sees its length change with the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Manager/AudioScriptBuffers.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
class AudioScriptBuffersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        static const bool ready = []
        {
            if (!managed::IsRuntimeInitialized())
                managed::InitializeRuntime();
            InstallScriptingObjectHandles();
            return true;
        }();
        (void)ready;
        // Not woken here, because one test needs the manager without a kit system.
        m_Manager = CreateObjectFromCode<AudioManager>();
    }
    void TearDown() override { Object::DeleteInstance(m_Manager); }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioScriptBuffersTest, EachRequestSeesItsOwnLengthAndNeverMoreThanTheRoom)
{
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    AudioScriptBuffers& buffers = m_Manager->GetScriptBuffers();
    EXPECT_EQ(&buffers, &m_Manager->GetScriptBuffers()) << "made once";
    EXPECT_EQ(buffers.GetReadCapacity(), 4096);
    int rate = 0, outputChannels = 0, maxInputChannels = 0, resampler = 0, bits = 0;
    audiokit::SampleFormat format{};
    m_Manager->GetFMODSystem()->GetSoftwareFormat(&rate, &format, &outputChannels, &maxInputChannels, &resampler, &bits);
    // The room must do for input and output alike, so the wider of the two channel counts is
    // taken: with 2 and 6 channels it would be 1024 * 6 = 6144 floats.
    const int32_t filterRoom = 1024 * std::max(outputChannels, maxInputChannels);
    EXPECT_EQ(buffers.GetFilterCapacity(), filterRoom) << "the kit's block length times its widest channel count";

    // A 2048-byte read is 512 samples.
    managed::Array<float>* read = buffers.GetReadArray(2048 / 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLength(), 512);
    (*read)[511] = 0.75f;
    // The longer request changes the length of the array that read points to. The value written at
    // index 511 is still there, so the contents were neither copied nor cleared.
    managed::Array<float>* whole = buffers.GetReadArray(4096);
    ASSERT_EQ(whole, read) << "the same array, presented again";
    EXPECT_EQ(whole->GetLength(), 4096);
    EXPECT_EQ((*whole)[511], 0.75f);
    EXPECT_EQ(buffers.GetReadArray(8192), nullptr) << "past the room";
    EXPECT_EQ(buffers.GetReadArray(-1), nullptr);

    managed::Array<float>* filter = buffers.GetFilterArray(2048);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetLength(), 2048);
    // One float past the room is refused with null, not cut down to fit.
    EXPECT_EQ(buffers.GetFilterArray(filterRoom + 1), nullptr);

    // A reallocation makes new arrays of full room.
    buffers.Reallocate(m_Manager->GetFMODSystem());
    // The zero shows that nothing was carried over from the old array.
    managed::Array<float>* fresh = buffers.GetReadArray(16);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ((*fresh)[0], 0.0f);
}

TEST_F(AudioScriptBuffersTest, WithoutAKitSystemThereAreNoArrays)
{
    AudioScriptBuffers& buffers = m_Manager->GetScriptBuffers();
    EXPECT_EQ(buffers.GetReadArray(16), nullptr);
    EXPECT_EQ(buffers.GetFilterArray(16), nullptr);
}
} // namespace
