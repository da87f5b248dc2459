/*
 * Turns one described audio clip entry into an AudioClip object plus the encoded bytes that are
 * streamed beside it. The bytes come either from a file, taken as they are, or from a sine tone
 * synthesised as a WAV image in memory. Both sources then pass through the audio kit, which
 * supplies the channels, bits, rate, length and format, so the description never states them. The
 * clip object is created only after every check has passed, and a refusal returns false with a
 * message in the error string. Registration ties the kind's name to the builder and must run
 * before entries of this kind can be built.
 */
#include "Tools/BundleMaker/Kinds/AudioClipKind.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Clips/AudioClip.h"

namespace
{
// Stored unchanged in the clip's compressionFormat, so the numbers are part of the built data and
// cannot be renumbered freely.
constexpr int kFormatPCM = 0;
constexpr int kFormatVorbis = 1;
constexpr int kFormatMP3 = 3;

// Writes the low byte first, as WAV requires, whatever the host's byte order; bits above the
// lowest 16 are dropped. 44100 (0xAC44) becomes 44 AC.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

// Copies exactly four characters without a terminator, so a shorter tag must be padded, as "fmt "
// is with its space.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

// Succeeds with no bytes for an empty file; BuildAudioClipEntry refuses that case later with its
// own message.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // A failed ftell gives -1 and stops here, before the size is used for the buffer. The rewind
    // is needed because measuring left the position at the end.
    ok = ok && size >= 0 && size <= 0x7FFFFFFF && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(size));
        ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

// The facts the clip stores, read by the audio kit from the data.
bool ReadSoundFacts(const std::vector<uint8_t>& bytes, SampleClip::Settings& settings, std::string& error)
{
    audiokit::System* system = nullptr;
    if (audiokit::System::Create(&system) != audiokit::kOk)
    {
        error = "the audio kit could not start";
        return false;
    }
    audiokit::Sound* sound = nullptr;
    audiokit::CreateSoundInfo info{};
    info.size = sizeof(info);
    info.length = static_cast<uint32_t>(bytes.size());
    // From here each step runs only while the result is still kOk, so the first failure's code
    // survives to the message and control still reaches the releases below. The output is chosen
    // before Init.
    int result = system->SetOutput(audiokit::kOutputMemory);
    if (result == audiokit::kOk)
        result = system->Init(1, 0, nullptr);
    if (result == audiokit::kOk)
        result = system->CreateSound(reinterpret_cast<const char*>(bytes.data()), audiokit::kModeOpenMemory | audiokit::kModeCreateSample,
                                     &info, &sound);
    audiokit::SoundType type = audiokit::kSoundUnknown;
    int channels = 0;
    int bits = 0;
    float frequency = 0.0f;
    uint32_t frames = 0;
    if (result == audiokit::kOk)
        result = sound->GetFormat(&type, nullptr, &channels, &bits);
    if (result == audiokit::kOk)
        result = sound->GetDefaults(&frequency, nullptr, nullptr, nullptr);
    if (result == audiokit::kOk)
        result = sound->GetLength(&frames, audiokit::kTimePCM);
    // The sound belongs to the system, so it goes first; it is null when creation failed or was
    // skipped.
    if (sound != nullptr)
        sound->Release();
    system->Release();
    // A zero rate is refused even when every call succeeded, since the length below divides by it.
    // The message then shows the success code.
    if (result != audiokit::kOk || frequency <= 0.0f)
    {
        error = "the audio kit cannot read the data (code " + std::to_string(result) + ")";
        return false;
    }
    settings.channels = channels;
    settings.bitsPerSample = bits;
    settings.frequency = static_cast<int32_t>(frequency);
    // Seconds, divided in double because a float cannot hold every frame count above 16777216.
    // 66150 frames at 44100 give 1.5.
    settings.length = static_cast<float>(frames / static_cast<double>(frequency));
    switch (type)
    {
    case audiokit::kSoundOggVorbis:
        settings.compressionFormat = kFormatVorbis;
        break;
    case audiokit::kSoundMPEG:
        settings.compressionFormat = kFormatMP3;
        break;
    case audiokit::kSoundIT:
    case audiokit::kSoundMOD:
    case audiokit::kSoundS3M:
    case audiokit::kSoundXM:
        settings.isTrackerFormat = true;
        settings.compressionFormat = kFormatPCM;
        break;
    default:
        settings.compressionFormat = kFormatPCM;
        break;
    }
    return true;
}

// Both bounds are inclusive. The range test is negated so that NaN, which fails every comparison,
// is refused too; "out" keeps its old value on failure.
bool ReadNumber(const rapidjson::Value& value, const char* name, double low, double high, double& out, std::string& error)
{
    if (!value.IsNumber() || !(value.GetDouble() >= low && value.GetDouble() <= high))
    {
        error = "\"" + std::string(name) + "\" must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = value.GetDouble();
    return true;
}

bool ReadTone(const rapidjson::Value& tone, std::vector<uint8_t>& bytes, std::string& error)
{
    if (!tone.IsObject())
    {
        error = "\"tone\" must be an object";
        return false;
    }
    // -1 marks the two required values as not given; it cannot clash with real input, whose lower
    // bounds are above zero. The other three are defaults.
    double frequency = -1.0, seconds = -1.0, rate = 44100.0, channels = 1.0, amplitude = 0.5;
    for (const auto& member : tone.GetObject())
    {
        const std::string key = member.name.GetString();
        bool ok = false;
        if (key == "frequency")
            ok = ReadNumber(member.value, "frequency", 1.0, 96000.0, frequency, error);
        else if (key == "seconds")
            ok = ReadNumber(member.value, "seconds", 0.001, 600.0, seconds, error);
        else if (key == "rate")
            ok = ReadNumber(member.value, "rate", 1000.0, 96000.0, rate, error);
        else if (key == "channels")
            ok = ReadNumber(member.value, "channels", 1.0, 8.0, channels, error);
        else if (key == "amplitude")
            ok = ReadNumber(member.value, "amplitude", 0.0, 1.0, amplitude, error);
        else
            error = "unknown tone parameter \"" + key + "\"; a tone takes \"frequency\", \"seconds\", \"rate\", \"channels\", \"amplitude\"";
        // An unknown name leaves "ok" false, so it ends here as well. A repeated name is accepted
        // and the last value wins.
        if (!ok)
            return false;
    }
    if (frequency < 0.0 || seconds < 0.0)
    {
        error = "a tone needs \"frequency\" and \"seconds\"";
        return false;
    }
    // Fractions are cut off, so 2.9 channels become 2. The accepted ranges give at least one frame
    // (0.001 s at 1000) and at most 921600000 data bytes, which fits the 32-bit WAV sizes.
    bytes = MakeToneWav(frequency, seconds, static_cast<int>(rate), static_cast<int>(channels), amplitude);
    return true;
}

bool BuildAudioClipEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "audio clip", localID, parameters, error))
        return false;
    std::vector<uint8_t> bytes;
    bool haveData = false;
    SampleClip::Settings settings;
    for (const auto& member : parameters.GetObject())
    {
        const std::string key = member.name.GetString();
        const rapidjson::Value& value = member.value;
        if (key == "file" || key == "tone")
        {
            // Also refuses the same source given twice, not just one of each.
            if (haveData)
            {
                error = "an audio clip takes one of \"file\" and \"tone\"";
                return false;
            }
            haveData = true;
            if (key == "tone" && !ReadTone(value, bytes, error))
                return false;
            if (key == "file" && (!value.IsString() || !ReadFileBytes(value.GetString(), bytes)))
            {
                error = "\"file\" must name a readable file";
                return false;
            }
        }
        else if (key == "loadType")
        {
            // IsInt refuses 1.0 as well as numbers out of range.
            if (!value.IsInt() || value.GetInt() < 0 || value.GetInt() > 2)
            {
                error = "\"loadType\" must be 0, 1 or 2";
                return false;
            }
            settings.loadType = value.GetInt();
        }
        else if (key == "preload" || key == "loadInBackground")
        {
            if (!value.IsBool())
            {
                error = "\"" + key + "\" must be true or false";
                return false;
            }
            (key == "preload" ? settings.preloadAudioData : settings.loadInBackground) = value.GetBool();
        }
        else
        {
            error = "unknown parameter \"" + key + "\"; an audio clip takes \"file\", \"tone\", \"loadType\", \"preload\", \"loadInBackground\"";
            return false;
        }
    }
    if (!haveData)
    {
        error = "an audio clip needs \"file\" or \"tone\"";
        return false;
    }
    // Runs after the loop so that members may come in any order; it fills other fields of the same
    // settings than the loop does. Empty data skips the audio kit and leaves the error blank,
    // which selects the message below.
    if (bytes.empty() || !ReadSoundFacts(bytes, settings, error))
    {
        if (error.empty())
            error = "the audio data is empty";
        return false;
    }
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    clip->SetName(entry.name.c_str());
    clip->SetSettings(settings);
    BuiltAsset asset{clip, localID, nullptr};
    asset.streamedBytes = std::move(bytes);
    // Points into the clip itself, so the clip must stay alive for as long as the asset's resource
    // is to be filled in.
    asset.streamResource = &clip->GetResourceForWriting();
    made.push_back(std::move(asset));
    return true;
}
} // namespace

// Builds a 44-byte header and interleaved 16-bit samples, the same value in every channel.
// Amplitude must stay within 0 to 1, or the samples overflow 16 bits.
std::vector<uint8_t> MakeToneWav(double frequency, double seconds, int rate, int channels, double amplitude)
{
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * rate));
    const uint32_t frameBytes = static_cast<uint32_t>(channels) * 2u;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data. One second of
    // stereo at 44100 has 4-byte frames, so 176400 data bytes and 176436 here.
    Put32(out, 36 + frames * frameBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * frameBytes);
    Put16(out, frameBytes);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, frames * frameBytes);
    for (uint32_t f = 0; f < frames; ++f)
    {
        // The phase is computed afresh from the frame index, so rounding errors do not build up
        // over a long tone.
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency * f / rate);
        const int16_t sample = static_cast<int16_t>(std::lround(value * 32767.0));
        for (int c = 0; c < channels; ++c)
            Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

void RegisterAudioClipAssetKind()
{
    RegisterAssetKind({kAudioClipKind, AssetTarget::kSceneSharedAssets, &BuildAudioClipEntry});
}
