/*
 * Makes audio clips from a generated tone and from a file on disk, loads them back and compares
 * their properties, their stored bytes and their use by an audio source in a scene. Descriptions
 * come either from JSON or from the cube scene with an entry appended; Make() then writes the
 * folder that LoadClip() and the scene load read from. The last test feeds in entries that must be
 * refused and checks the reason given.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/AudioKit/Tests/KitFixtures.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/AudioClipKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
class BundleMakerAudioClipTest : public BundleMakerTest
{
protected:
    // The clip of that name in the first scene's shared assets, loaded.
    AudioClip* LoadClip(const char* name)
    {
        // Goes through path IDs 1 to 255 and takes the first clip with the name; null means none
        // was found, and the tests assert on that first.
        for (int64_t pathID = 1; pathID < 256; ++pathID)
            if (AudioClip* clip = LoadAt<AudioClip>("sharedassets0.assets", pathID); clip != nullptr && std::string(clip->GetName()) == name)
                return clip;
        return nullptr;
    }
};

// A clip made from a tone loads through the player's readers with the facts
// of its data, and its resource range holds a WAV image the kit plays.
TEST_F(BundleMakerAudioClipTest, AToneClipLoadsBackWithItsDataInTheSceneResourceFile)
{
    // Rate, channels, load type and preload are all set here so that each can be read back below.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "assets": [
        {"kind": "AudioClip", "name": "Beep", "tone": {"frequency": 440, "seconds": 0.5, "rate": 22050, "channels": 2},
         "loadType": 1, "preload": false}]})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "clip.json", description, error)) << error;
    Make(description);
    AudioClip* clip = LoadClip("Beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Beep");
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannels(), 2);
    // The description does not state a sample size; the tone is made with 16 bits.
    EXPECT_EQ(clip->GetBitsPerSample(), 16);
    EXPECT_FLOAT_EQ(clip->GetLengthSec(), 0.5f);
    EXPECT_EQ(clip->GetLoadType(), 1);
    EXPECT_FALSE(clip->GetPreloadAudioData());
    EXPECT_EQ(clip->GetCompressionFormat(), 0);
    const StreamedResource& resource = clip->GetResource();
    EXPECT_EQ(resource.m_Source, "sharedassets0.assets.resS");
    // Builds the same tone again to learn the size the stored range must have. Its samples take
    // 11025 frames times 2 channels times 2 bytes, 44100 bytes, with the WAV header on top.
    const std::vector<uint8_t> wav = MakeToneWav(440, 0.5, 22050, 2, 0.5);
    EXPECT_EQ(resource.m_Size, wav.size());

    audiokit::System* system = nullptr;
    ASSERT_EQ(audiokit::kOk, audiokit::System::Create(&system));
    // The memory output is chosen before Init, so the sound can be opened and measured without
    // playing through a device.
    ASSERT_EQ(audiokit::kOk, system->SetOutput(audiokit::kOutputMemory));
    ASSERT_EQ(audiokit::kOk, system->Init(1, 0, nullptr));
    // The structure is cleared first and carries its own size; fields not set below stay zero.
    audiokit::CreateSoundInfo info{};
    info.size = sizeof(info);
    // The clip is a range inside the resource file, not a file of its own. Offset and length tell
    // the kit where the WAV image begins and ends.
    info.fileOffset = static_cast<uint32_t>(resource.m_Offset);
    info.length = static_cast<uint32_t>(resource.m_Size);
    audiokit::Sound* sound = nullptr;
    const std::string path = DataFolder() + "/" + resource.m_Source.c_str();
    ASSERT_EQ(audiokit::kOk, system->CreateSound(path.c_str(), audiokit::kModeCreateSample, &info, &sound));
    uint32_t frames = 0;
    EXPECT_EQ(audiokit::kOk, sound->GetLength(&frames, audiokit::kTimePCM));
    // Half a second at 22050 frames per second gives 11025. A frame covers both channels, so
    // stereo does not double the count.
    EXPECT_EQ(frames, 11025u);
    // The sound is released before the system that created it.
    sound->Release();
    system->Release();
}

// A file is kept as it is, with the facts the kit reads from it.
TEST_F(BundleMakerAudioClipTest, AFileClipKeepsTheFilesBytes)
{
    // The expected length of 1.0 second at 22050 Hz below corresponds to 22050 frames.
    const audiokit::fixtures::Bytes wav = audiokit::fixtures::MakeWav(22050);
    const std::string source = Path("ramp.wav");
    FILE* file = std::fopen(source.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), file);
    // Closing flushes the buffered bytes, so it has to come before Make() reads the file.
    std::fclose(file);
    DataFolderDescription description = MakeCubeDataFolderDescription();
    description.assets.push_back({kAudioClipKind, "Music", 0, "{\"file\": \"" + source + "\", \"loadType\": 2}"});
    Make(description);
    AudioClip* clip = LoadClip("Music");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetCompressionFormat(), 0);
    EXPECT_EQ(clip->GetChannels(), 2);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_FLOAT_EQ(clip->GetLengthSec(), 1.0f);
    EXPECT_EQ(clip->GetLoadType(), 2);
    // The stored size equals that of the whole source file, header included.
    EXPECT_EQ(clip->GetResource().m_Size, wav.size());
}

// A scene's audio source takes its settings and its clip from the fields.
TEST_F(BundleMakerAudioClipTest, AnAudioSourceReadsItsFieldsAndClipBack)
{
    // The source refers to its clip by asset name, and its values differ from one another so that
    // a swapped field would show. The tone leaves out its rate.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [
        {"name": "Speaker", "components": [{"class": "AudioSource", "fields": {"m_audioClip": {"asset": "Beep"}, "m_Volume": 0.5,
         "Loop": true, "m_PlayOnAwake": false, "rolloffMode": 1, "MaxDistance": 40}}]}]}], "assets": [
        {"kind": "AudioClip", "name": "Beep", "tone": {"frequency": 440, "seconds": 0.25}}]})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "source.json", description, error)) << error;
    Make(description);
    // The load call returns false on success, hence ASSERT_FALSE. The speaker can be looked up
    // only after the level is in memory.
    ASSERT_FALSE(m_Manager->LoadFileCompletely("level0"));
    GameObject* speaker = FindLoadedRoot("Speaker");
    ASSERT_NE(speaker, nullptr);
    AudioSource* source = speaker->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetVolume(), 0.5f);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FALSE(source->GetPlayOnAwake());
    // The number 1 in the description reads back as the linear rolloff.
    EXPECT_EQ(source->GetRolloffMode(), AudioSource::kRolloffLinear);
    EXPECT_EQ(source->GetMaxDistance(), 40.0f);
    ASSERT_NE(source->GetAudioClip(), nullptr);
    EXPECT_STREQ(source->GetAudioClip()->GetName(), "Beep");
    // With no "rate" in the tone, the clip gets 44100 Hz.
    EXPECT_EQ(source->GetAudioClip()->GetFrequency(), 44100);
}

TEST_F(BundleMakerAudioClipTest, AudioClipEntriesWithoutUsableDataAreRefused)
{
    // Holds the clip's parameters as JSON and a part of the error they must cause.
    struct Case
    {
        const char* parameters;
        const char* reason;
    };
    const Case cases[] = {
        {R"({})", "an audio clip needs \"file\" or \"tone\""},
        {R"({"tone": {"frequency": 440}})", "a tone needs \"frequency\" and \"seconds\""},
        {R"({"tone": {"frequency": 440, "seconds": 1}, "file": "x.wav"})", "an audio clip takes one of \"file\" and \"tone\""},
        {R"({"file": "/nonexistent/x.wav"})", "\"file\" must name a readable file"},
        {R"({"tone": {"frequency": 440, "seconds": 1}, "loadType": 3})", "\"loadType\" must be 0, 1 or 2"},
        {R"({"tone": {"frequency": 440, "seconds": 1}, "volume": 1})", "unknown parameter \"volume\""},
    };
    for (const Case& c : cases)
    {
        // The cube scene serves as a base to which one bad clip is added, built anew for every
        // case.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        description.assets.push_back({kAudioClipKind, "Clip", 0, c.parameters});
        std::vector<MadeFile> files;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << c.parameters;
        // Looks for the reason anywhere in the message, so text that names the entry may stand
        // before it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
} // namespace
