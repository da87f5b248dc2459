#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// A clip heard through the built player: a scene whose camera carries the
// listener and whose speaker plays a 440 Hz tone on awake, mixed by the kit's
// WAV file output (the boot option "audio-wav-output") while the player runs.
namespace
{
struct MixedFile
{
    int format = 0;
    int channels = 0;
    int rate = 0;
    std::vector<float> left;
};

MixedFile ReadMixedFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    MixedFile file;
    if (bytes.size() < 46)
        return file;
    uint16_t format = 0, channels = 0;
    uint32_t rate = 0;
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    file.format = format;
    file.channels = channels;
    file.rate = static_cast<int>(rate);
    const size_t frameBytes = 4u * (channels == 0 ? 1u : channels);
    for (size_t at = 46; at + frameBytes <= bytes.size(); at += frameBytes)
    {
        float sample = 0.0f;
        std::memcpy(&sample, bytes.data() + at, 4);
        file.left.push_back(sample);
    }
    return file;
}

class BundleMakerAudioPlayerTest : public BundleMakerTest
{
protected:
    MixedFile Run(bool sourceEnabled)
    {
        const std::string wav = Path("mixed.wav");
        const std::string json = std::string(R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"class": "Camera"}, {"class": "AudioListener"}]},
            {"name": "Speaker", "components": [{"class": "AudioSource", "fields": {"m_audioClip": {"asset": "Tone"}, "m_Volume": 0.5,
             "m_Enabled": )") + (sourceEnabled ? "1" : "0") +
                                 R"(}}]}]}],
            "boot": {"audio-wav-output": ")" + wav + R"("},
            "assets": [{"kind": "AudioClip", "name": "Tone", "tone": {"frequency": 440, "seconds": 8}}]})";
        DataFolderDescription description;
        std::string error;
        EXPECT_TRUE(ParseDataFolderDescriptionJson(json, "audio.json", description, error)) << error;
        EXPECT_EQ(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, true, error), MakeFolderResult::kMade) << error;
        // The kit mixes by the wall clock while headless frames run as fast as
        // they can: enough frames that even the Release player lasts over a
        // second of mixing on a loaded machine (twenty thousand mixed less
        // than half a second in one of five runs of the whole suite at load 45).
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM, "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api none --frames 60000", Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadMixedFile(wav);
    }
};

TEST_F(BundleMakerAudioPlayerTest, ASourcePlayingOnAwakeIsHeardFromTheFirstFramesAtItsVolume)
{
    const MixedFile file = Run(true);
    ASSERT_EQ(file.format, 3);
    ASSERT_EQ(file.channels, 2);
    ASSERT_GT(file.rate, 0);
    size_t first = 0;
    while (first < file.left.size() && std::fabs(file.left[first]) < 1e-4f)
        ++first;
    ASSERT_LT(first, file.left.size()) << "the tone is in the file";
    EXPECT_LT(first, static_cast<size_t>(file.rate) / 2) << "from the first frames on";
    // Over the first second of the tone (what the run mixed of it, at least
    // half a second): its frequency from the sign changes, its peak from the
    // source's volume 0.5, the tone's 0.5 and the pan of a centred 2D sound.
    // The tone ends when the player shuts the scene down; the kit mixes
    // silence after it until it closes.
    size_t last = file.left.size();
    while (last > first && std::fabs(file.left[last - 1]) < 1e-4f)
        --last;
    const size_t span = std::min(last - first, static_cast<size_t>(file.rate));
    ASSERT_GE(span, static_cast<size_t>(file.rate) / 2);
    int crossings = 0;
    float peak = 0.0f;
    for (size_t i = first + 1; i < first + span; ++i)
    {
        crossings += (file.left[i - 1] < 0.0f) != (file.left[i] < 0.0f) ? 1 : 0;
        peak = std::max(peak, std::fabs(file.left[i]));
    }
    const double frequency = crossings / 2.0 * file.rate / static_cast<double>(span);
    EXPECT_NEAR(frequency, 440.0, 2.0);
    EXPECT_NEAR(peak, 0.25f * std::sqrt(0.5f), 0.01f);
}

TEST_F(BundleMakerAudioPlayerTest, WithTheSourceDisabledTheFileIsSilent)
{
    const MixedFile file = Run(false);
    ASSERT_EQ(file.format, 3);
    ASSERT_FALSE(file.left.empty());
    float peak = 0.0f;
    for (float sample : file.left)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_EQ(peak, 0.0f);
}
} // namespace
