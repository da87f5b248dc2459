/*
 * Follows a clip from its settings to a playable sound: mode bits, stored form, loading on and off
 * the loading thread, unloading, refused file ranges, disabled audio and destruction. The fixture
 * creates a manager for each test, but the sound manager is there only once StartAudio has run, so
 * the mode and storage tests do without it. WavSettings writes a temporary file and describes it,
 * and NewClip turns such settings into a clip that the fixture deletes. Log output is captured,
 * and several tests count exact messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/AudioKit/Tests/KitFixtures.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// CountOf compares whole messages, so this text and the next must match the logged ones to the
// letter.
constexpr const char* kTrackerText = "At present background loading of tracked music files is not supported and will therefore block the system. "
                                     "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.";
constexpr const char* kUnloadingText = "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some "
                                       "scripts may be doing too many dynamic load/unload operations which will negatively affect performance.";

// An audio manager started on the memory output, clips made in code and
// resource files written by the test (removed at the end).
class AudioClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes have to be registered before any object of them can be created from code.
        EnsureAudioClassesForTests();
        m_Manager = CreateObjectFromCode<AudioManager>();
    }
    void TearDown() override
    {
        // Clips go first, while the manager they loaded through still exists, and the files go
        // last, when no clip can be reading them.
        for (AudioClip* clip : m_Clips)
            Object::DeleteInstance(clip);
        if (m_Manager != nullptr)
            Object::DeleteInstance(m_Manager);
        for (const std::string& path : m_Paths)
            std::remove(path.c_str());
    }

    void StartAudio()
    {
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_NE(GetSoundManager(), nullptr);
    }

    AudioClip& NewClip(const SampleClip::Settings& settings)
    {
        AudioClip* clip = CreateObjectFromCode<AudioClip>();
        clip->SetSettings(settings);
        // The fixture owns the clip, so the returned reference holds until TearDown. A test that
        // deletes a clip itself must also take it out of m_Clips.
        m_Clips.push_back(clip);
        return *clip;
    }

    // A file of the bytes after a prefix; the resource naming the bytes.
    StreamedResource WriteResource(const audiokit::fixtures::Bytes& bytes, size_t prefix = 0)
    {
        // A writable array, because mkstemp replaces the X characters in place with the name it
        // chose.
        char path[] = "/tmp/velto-clip-XXXXXX";
        const int descriptor = mkstemp(path);
        EXPECT_GE(descriptor, 0);
        FILE* file = fdopen(descriptor, "wb");
        // The filler gives the resource a nonzero offset: code that ignored the offset would meet
        // these bytes instead of the WAV header.
        const audiokit::fixtures::Bytes padding(prefix, 0xEE);
        if (!padding.empty())
            std::fwrite(padding.data(), 1, padding.size(), file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        m_Paths.push_back(path);
        StreamedResource resource;
        resource.m_Source = path;
        resource.m_Offset = prefix;
        // Counts the bytes without the prefix. With a prefix of 16 the range starts at 16 and ends
        // exactly at the end of the file.
        resource.m_Size = bytes.size();
        return resource;
    }

    // Frequency, channels and length are stated here, not measured, so a clip says 1.0 s however
    // short the WAV is. Tests use this to recognise the stored length.
    SampleClip::Settings WavSettings(const audiokit::fixtures::Bytes& wav, size_t prefix = 0)
    {
        SampleClip::Settings settings;
        settings.frequency = 22050;
        settings.channels = 2;
        settings.bitsPerSample = 16;
        settings.length = 1.0f;
        settings.resource = WriteResource(wav, prefix);
        return settings;
    }

    int CountOf(const char* text) const
    {
        int count = 0;
        for (const std::string& message : m_Log.Messages())
            count += message == text ? 1 : 0;
        return count;
    }

    // Declared before the override that points to it: members are destroyed in reverse order, so
    // the override ends while the output still exists.
    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
    std::vector<std::string> m_Paths;
};

TEST_F(AudioClipTest, TheModeFollowsFormatChannelsLengthAndLoadType)
{
    struct Case
    {
        const char* what;
        int32_t channels;
        float length;
        int32_t loadType;
        int32_t format;
        uint32_t mode;
        uint32_t streamingFlags;
    };
    // The rows work in pairs. The first two differ only in length: 0.3 s stays compressed and 0.5
    // s streams, so the limit lies above 0.3 and not above 0.5. The next two differ only in
    // format: with six channels, format 1 streams and format 0 does not.
    const Case cases[] = {
        {"a short stereo stream is kept compressed", 2, 0.3f, 2, 1, 0x52 | 0x200, 0},
        {"a long stereo stream streams", 2, 0.5f, 2, 1, 0x52 | 0x80, 1},
        {"six encoded channels stream", 6, 10.0f, 1, 1, 0x52 | 0x80, 1},
        {"six PCM channels stay a compressed sample", 6, 10.0f, 1, 0, 0x52 | 0x200, 0},
        {"format 5 opens in hardware", 2, 1.0f, 0, 5, 0x32 | 0x100, 0},
        {"formats 4 and 8 too", 1, 1.0f, 0, 8, 0x32 | 0x100, 0},
        {"an unknown load type adds no bit", 1, 1.0f, 3, 0, 0x52, 0},
    };
    for (const Case& c : cases)
    {
        SampleClip::Settings settings;
        settings.channels = c.channels;
        settings.length = c.length;
        settings.loadType = c.loadType;
        settings.compressionFormat = c.format;
        AudioClip& clip = NewClip(settings);
        EXPECT_EQ(clip.CalculateFMODMode(), c.mode) << c.what;
        EXPECT_EQ(clip.GetStreamingFlags(), c.streamingFlags) << c.what;
    }

    // Loading in the background shows up as the extra 0x10000 in the mode.
    SampleClip::Settings background;
    background.channels = 2;
    background.length = 1.0f;
    background.loadInBackground = true;
    EXPECT_EQ(NewClip(background).CalculateFMODMode(), 0x52u | 0x100u | 0x10000u);
    // None of the modes above may log anything; on failure the first message is printed.
    EXPECT_TRUE(m_Log.Messages().empty()) << (m_Log.Messages().empty() ? std::string() : m_Log.Messages().front());
}

TEST_F(AudioClipTest, ATrackerModuleOpensBlockingWithAccurateTimeAndLogsPerCalculation)
{
    SampleClip::Settings settings;
    settings.channels = 2;
    settings.length = 1.0f;
    settings.isTrackerFormat = true;
    settings.loadInBackground = true;
    AudioClip& clip = NewClip(settings);
    // Background loading is requested, yet 0x10000 is missing from the mode: a tracker file is
    // opened blocking, and the log says so.
    EXPECT_EQ(clip.CalculateFMODMode(), 0x52u | 0x4000u | 0x100u) << "blocking";
    EXPECT_EQ(CountOf(kTrackerText), 1);
    // Guards the back() call on the next line, which is undefined for an empty list.
    ASSERT_FALSE(m_Log.Entries().empty());
    EXPECT_EQ(m_Log.Entries().back().instanceID, clip.GetInstanceID());
    // Called only for its log message; the mode was checked above.
    clip.CalculateFMODMode();
    EXPECT_EQ(CountOf(kTrackerText), 2) << "once per calculation";

    // Without background loading there is nothing to warn about, so the count has to stay at 2.
    settings.loadInBackground = false;
    settings.loadType = SampleClip::kCompressedInMemory;
    AudioClip& kept = NewClip(settings);
    EXPECT_EQ(kept.CalculateFMODMode(), 0x52u | 0x4000u | 0x200u) << "no stream bit";
    EXPECT_EQ(kept.GetStreamingFlags(), 1u) << "one channel per instance all the same";
    EXPECT_EQ(CountOf(kTrackerText), 2);
}

// The clip's stored form laid out by hand: its name, the fields in order with
// their alignment points and the resource's string, offset and size.
TEST_F(AudioClipTest, TheStoredFormIsTheHandLaidRecord)
{
    SampleClip::Settings settings;
    settings.loadType = 1;
    settings.channels = 2;
    settings.frequency = 44100;
    settings.bitsPerSample = 16;
    settings.length = 2.5f;
    settings.isTrackerFormat = false;
    settings.ambisonic = true;
    settings.subsoundIndex = 3;
    settings.preloadAudioData = false;
    settings.loadInBackground = true;
    settings.legacy3D = true;
    settings.resource.m_Source = "level0.resS";
    // Larger than 32 bits on purpose: an offset cut to 32 bits would come back as 2.
    settings.resource.m_Offset = 0x100000002ull;
    settings.resource.m_Size = 1234;
    settings.compressionFormat = 1;
    AudioClip& clip = NewClip(settings);
    clip.SetName("tone");

    ByteWriter expected;
    expected.Text("tone").Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(44100).Put<int32_t>(16).Put<float>(2.5f);
    // The two flags take one byte each and are padded, so that the subsound index after them
    // starts aligned. The three flags after the index are padded in the same way.
    expected.Put<uint8_t>(0).Put<uint8_t>(1).Align();
    expected.Put<int32_t>(3).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1).Align();
    expected.Text("level0.resS").Put<uint64_t>(0x100000002ull).Put<uint64_t>(1234);
    expected.Put<int32_t>(1).Align();
    const std::vector<uint8_t> bytes = WriteBinaryWith([&clip](StreamBinaryWriter& writer) { clip.DispatchTransferWrite(writer); });
    EXPECT_EQ(bytes, expected.Bytes());

    // Starts from default settings, so the values compared below can only have come from the
    // stream.
    AudioClip& copy = NewClip(SampleClip::Settings());
    BytesCache blocks(bytes);
    StreamBinaryReader reader(kNoTransferFlags, kMemDefault);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy.DispatchTransferRead(reader);
    // Reading must use up exactly the bytes written; a field missed or read twice would end
    // elsewhere.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_STREQ(copy.GetName(), "tone");
    EXPECT_EQ(copy.GetResource(), settings.resource);
    EXPECT_EQ(copy.GetSubsoundIndex(), 3);
    EXPECT_TRUE(copy.IsAmbisonic());
    EXPECT_TRUE(copy.IsLegacy3D());
    EXPECT_FALSE(copy.GetPreloadAudioData());
    EXPECT_EQ(copy.GetLengthSec(), 2.5f);

    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    clip.DispatchTransferTypeTree(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "AudioClip");
    EXPECT_EQ(root.Version(), 1);
    // Each field becomes name:type:size, which lets one comparison check order, types and sizes
    // together. A size of -1 marks a field without a fixed size, such as a string.
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type() + ":" + std::to_string(child.ByteSize()));
    const std::vector<std::string> expectedFields = {
        "m_Name:string:-1",          "m_LoadType:int:4",          "m_Channels:int:4",          "m_Frequency:int:4",
        "m_BitsPerSample:int:4",     "m_Length:float:4",          "m_IsTrackerFormat:bool:1",  "m_Ambisonic:bool:1",
        "m_SubsoundIndex:int:4",     "m_PreloadAudioData:bool:1", "m_LoadInBackground:bool:1", "m_Legacy3D:bool:1",
        "m_Resource:StreamedResource:-1", "m_CompressionFormat:int:4"};
    EXPECT_EQ(fields, expectedFields);
    const TypeTreeIterator resource = root.FindByPath("m_Resource");
    ASSERT_FALSE(resource.IsNull());
    std::vector<std::string> resourceFields;
    for (TypeTreeIterator child = resource.FirstChild(); !child.IsNull(); child = child.Next())
    {
        resourceFields.push_back(std::string(child.Name()) + ":" + child.Type());
        // Masked, so that other flags on the field don't matter.
        EXPECT_EQ(child.MetaFlags() & kHideInEditor, static_cast<uint32_t>(kHideInEditor)) << child.Name();
    }
    EXPECT_EQ(resourceFields, (std::vector<std::string>{"m_Source:string", "m_Offset:UInt64", "m_Size:UInt64"}));
}

TEST_F(AudioClipTest, AClipReadOnTheLoadingThreadOpensItsSoundThereOnlyWhenItPreloadsAndDoesNotStream)
{
    StartAudio();
    const audiokit::fixtures::Bytes wav = audiokit::fixtures::MakeWav(22050);
    struct Case
    {
        const char* what;
        bool preload;
        int32_t loadType;
        bool pending;
    };
    // Only the first row meets both conditions. The second fails on preloading alone, and the
    // third asks for preloading but streams.
    const Case cases[] = {
        {"preloading, decoded on load", true, 0, true},
        {"not preloading", false, 0, false},
        {"streaming", true, 2, false},
    };
    for (const Case& c : cases)
    {
        SampleClip::Settings settings = WavSettings(wav, 16);
        settings.preloadAudioData = c.preload;
        settings.loadType = c.loadType;
        AudioClip& clip = NewClip(settings);
        // A real second thread stands in for the loading thread. It is joined before anything is
        // checked, so the test never touches the clip from two threads at once.
        std::thread loading([&clip] { clip.AwakeFromLoadThreaded(); });
        loading.join();
        // Between the two awakes the opened sound is only held as pending; AwakeAfterLoad on the
        // main thread takes it over, which is why nothing is pending afterwards.
        EXPECT_EQ(clip.HasPendingSound(), c.pending) << c.what;
        clip.AwakeAfterLoad(kAwakeLoadedByPersistentManager);
        EXPECT_FALSE(clip.HasPendingSound()) << c.what;
        EXPECT_EQ(clip.GetLengthSec(), 1.0f) << c.what << ": the stored length while unloaded";
        if (c.pending)
        {
            EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateReady) << c.what << ": blocking";
            EXPECT_TRUE(clip.IsReadyToPlay()) << c.what;
            continue;
        }
        EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateNone) << c.what << ": no sound until first played";
        // Asking for a channel is what opens the sound of a clip that was not preloaded, so the
        // load state must have changed afterwards.
        SoundChannel channel = clip.CreateChannel(true, 0);
        EXPECT_FALSE(channel.IsNull()) << c.what;
        EXPECT_NE(clip.GetLoadState(), SoundHandle::kLoadStateNone) << c.what;
        // Ends the playback before the next case creates its clip.
        if (SoundChannelInstance* instance = channel.GetInstance())
            instance->Stop();
    }
    EXPECT_TRUE(m_Log.Messages(kLogTypeError).empty());
}

TEST_F(AudioClipTest, AwakeWithoutTheLoadingThreadLoadsPreloadingClipsAndPlaysWithAStartTime)
{
    StartAudio();
    const audiokit::fixtures::Bytes wav = audiokit::fixtures::MakeWav(2205);
    AudioClip& clip = NewClip(WavSettings(wav));
    clip.AwakeAfterLoad(kAwakeCreated);
    EXPECT_TRUE(clip.IsReadyToPlay());

    // A start time that needs both halves: 0x100000005 has to arrive as high 1 and low 5.
    SoundChannel channel = clip.CreateChannel(true, 0x100000005ull);
    ASSERT_NE(channel.GetInstance(), nullptr);
    uint32_t high = 0, low = 0;
    ASSERT_EQ(0, channel->getDelay(1, &high, &low));
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 5u);
    channel->Stop();

    SampleClip::Settings streamed = WavSettings(wav);
    // The preload setting is the same as for the first clip, so the load type alone keeps this one
    // from opening.
    streamed.loadType = SampleClip::kStreaming;
    AudioClip& stream = NewClip(streamed);
    stream.AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(stream.GetLoadState(), SoundHandle::kLoadStateNone) << "streams open on demand";
}

TEST_F(AudioClipTest, UnloadingAnOpeningSoundWarnsAndStillUnloads)
{
    StartAudio();
    SampleClip::Settings settings = WavSettings(audiokit::fixtures::MakeWav(22050));
    settings.loadInBackground = true;
    // Leaves the explicit LoadSoundData below as the only thing that starts loading.
    settings.preloadAudioData = false;
    AudioClip& clip = NewClip(settings);
    ASSERT_TRUE(clip.LoadSoundData());
    // Depends on no sound manager update having run since the load began; an Update before this
    // line could finish the opening and make the test pointless.
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateOpening) << "not polled yet";
    EXPECT_TRUE(clip.UnloadSoundData());
    EXPECT_EQ(CountOf(kUnloadingText), 1);
    EXPECT_EQ(m_Log.Entries().back().instanceID, clip.GetInstanceID());
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateNone);
    // The sound must be gone from both lists, wherever it was when the unload interrupted it.
    EXPECT_TRUE(GetSoundManager()->GetLoaded().empty());
    EXPECT_TRUE(GetSoundManager()->GetLoading().empty());

    ASSERT_TRUE(clip.LoadSoundData());
    // Waits at most 2000 rounds of about 1 ms, so a sound that never gets ready fails at the
    // assertion below instead of hanging the test. Both updates run in each round to move the
    // loading forward.
    for (int i = 0; i < 2000 && clip.GetLoadState() != SoundHandle::kLoadStateReady; ++i)
    {
        GetSoundManager()->Update();
        m_Manager->GetFMODSystem()->Update();
        usleep(1000);
    }
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateReady);
    EXPECT_TRUE(clip.UnloadSoundData());
    EXPECT_EQ(CountOf(kUnloadingText), 1) << "a ready sound unloads quietly";
}

// The resource's range comes from the file: one that reaches past the file's
// end, or past what the kit can address, opens no sound and reads nothing.
TEST_F(AudioClipTest, AResourceRangePastItsFileIsRefusedWhenTheSoundIsCreated)
{
    StartAudio();
    const audiokit::fixtures::Bytes wav = audiokit::fixtures::MakeWav(441);
    struct Case
    {
        const char* what;
        uint64_t offset;
        uint64_t size;
    };
    // The file holds 8 filler bytes and then the WAV, so offset 16 with the full size ends 8 bytes
    // too far. The third offset cut to 32 bits would be 8, the correct one, and would wrongly
    // open. A size of 0 in a row means that the real size is kept.
    const Case cases[] = {
        {"the size reaches past the end", 16, 0},
        {"the offset lies past the end", 100000, 0},
        {"the offset is beyond 32 bits", (1ull << 32) + 8, 0},
        {"the size is beyond 32 bits", 8, 1ull << 32},
    };
    for (const Case& c : cases)
    {
        SampleClip::Settings settings = WavSettings(wav, 8);
        settings.resource.m_Offset = c.offset;
        if (c.size != 0)
            settings.resource.m_Size = c.size;
        AudioClip& clip = NewClip(settings);
        // The range is tried from the loading thread first and again when a channel is requested;
        // both have to come back empty.
        std::thread loading([&clip] { clip.AwakeFromLoadThreaded(); });
        loading.join();
        EXPECT_FALSE(clip.HasPendingSound()) << c.what;
        clip.AwakeAfterLoad(kAwakeLoadedByPersistentManager);
        EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateNone) << c.what;
        EXPECT_TRUE(clip.CreateChannel(false, 0).IsNull()) << c.what;
        EXPECT_FALSE(clip.IsReadyToPlay()) << c.what;
    }
    const std::vector<std::string> errors = m_Log.Messages(kLogTypeError);
    // Four clips with eight errors in total, which is two for each clip.
    ASSERT_EQ(errors.size(), 8u);
    // rfind with position 0 is a prefix test. The rest of the path is left out because mkstemp
    // picks it anew on each run.
    for (const std::string& error : errors)
        EXPECT_EQ(error.rfind("Error: Cannot create FMOD::Sound instance for resource /tmp/velto-clip-", 0), 0u) << error;

    // The counterpart at the boundary: offset 8 plus the WAV's size is exactly the file's length,
    // so the check must not be off by one.
    AudioClip& exact = NewClip(WavSettings(wav, 8));
    exact.AwakeAfterLoad(kAwakeCreated);
    EXPECT_TRUE(exact.IsReadyToPlay()) << "a range ending at the file's end opens";
}

TEST_F(AudioClipTest, WithAudioDisabledEveryOperationAnswersItsNeutralValue)
{
    // Has to be set before the manager awakes. StartAudio is not used here because it asserts that
    // a sound manager exists.
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    SampleClip::Settings settings = WavSettings(audiokit::fixtures::MakeWav(100));
    AudioClip& clip = NewClip(settings);
    clip.AwakeFromLoadThreaded();
    EXPECT_FALSE(clip.HasPendingSound());
    clip.AwakeAfterLoad(kAwakeCreated);
    // The two load calls differ: LoadSound reports that no sound was opened, while LoadSoundData
    // and UnloadSoundData count having nothing to do as success.
    EXPECT_FALSE(clip.LoadSound());
    EXPECT_TRUE(clip.LoadSoundData());
    EXPECT_TRUE(clip.UnloadSoundData());
    EXPECT_EQ(clip.GetLoadState(), 0);
    EXPECT_TRUE(clip.CreateChannel(false, 0).IsNull());
    // With no sound to ask, length and frequency come from the stored settings.
    EXPECT_EQ(clip.GetLengthSec(), 1.0f);
    EXPECT_EQ(clip.GetFrequency(), 22050);
}

TEST_F(AudioClipTest, DestroyingAClipReleasesItsSoundAndItsWeakReference)
{
    StartAudio();
    AudioClip& clip = NewClip(WavSettings(audiokit::fixtures::MakeWav(441)));
    clip.AwakeAfterLoad(kAwakeCreated);
    ASSERT_TRUE(clip.IsReadyToPlay());
    // Taken while the clip is alive, so that the check after the deletion shows it being cleared.
    WeakPtr<SampleClip> weak(clip.GetWeakSharedData());
    EXPECT_EQ(weak.Get(), &clip);
    // The clip is deleted by hand next; left in the list, it would be deleted a second time in
    // TearDown.
    m_Clips.clear();
    Object::DeleteInstance(&clip);
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_TRUE(GetSoundManager()->GetLoaded().empty());
}
} // namespace
