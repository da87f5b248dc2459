/*
 * Implements the recording side of the audio manager: listing drivers under unique names, turning
 * a name into a driver index, and starting, watching and stopping recordings. Enumeration fills a
 * name-to-index map that later lookups rely on. Starting a recording builds a mono sound in a
 * format the driver supports, has the kit record into it, and then attaches it to a new clip whose
 * instance ID is returned. The calls check for a missing kit system and then give an empty or
 * neutral result.
 */
#include <cstring>
#include <limits>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Sound/WeakPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// The kit's recording drivers as the microphone sees them: unique names, a
// name's driver, and recordings into new clips the kit fills on its threads.
namespace
{
constexpr const char* kRecordPath = "./Modules/Audio/Public/AudioManager";
// User-created sound 0x400, software 0x40, 3D 0x10.
constexpr uint32_t kRecordSoundMode = 0x450;
// An exclusive limit: 3599 seconds is the longest length accepted.
constexpr int32_t kLongestRecordingSeconds = 3600;

// Ties a driver capability bit to the sample format to ask for and to the bytes per sample that
// size the sound.
struct RecordFormat
{
    uint32_t capability;
    audiokit::SampleFormat format;
    uint32_t bytesPerSample;
};
// First match wins; none of them records 16-bit.
constexpr RecordFormat kRecordFormats[] = {
    {audiokit::kRecordCapsPCM16, audiokit::kFormatPCM16, 2}, {audiokit::kRecordCapsPCM8, audiokit::kFormatPCM8, 1},
    {audiokit::kRecordCapsPCM24, audiokit::kFormatPCM24, 3}, {audiokit::kRecordCapsPCM32, audiokit::kFormatPCM32, 4},
    {audiokit::kRecordCapsPCMFloat, audiokit::kFormatPCMFloat, 4},
};

// Table order decides when a driver offers several formats: one with both the PCM8 and PCM24 bits
// gets PCM8, because that row comes first.
RecordFormat FormatOfCaps(uint32_t caps)
{
    for (const RecordFormat& format : kRecordFormats)
        if ((caps & format.capability) != 0)
            return format;
    return kRecordFormats[0];
}
} // namespace

std::vector<core::string> AudioManager::GetRecordDevices()
{
    std::vector<core::string> names;
    // Cleared before any early return, so names from an earlier enumeration do not survive a
    // failed one.
    m_RecordDevices.clear();
    if (m_FMODSystem == nullptr)
        return names;
    int count = 0;
    if (m_FMODSystem->GetRecordNumDrivers(&count) != audiokit::kOk || count <= 0)
        return names;
    for (int i = 0; i < count; ++i)
    {
        char name[512] = {};
        // A driver that cannot be read is skipped, yet the others keep their kit index. If driver
        // 0 fails, the first name in the list maps to 1, so a position in the list is not a driver
        // index.
        if (m_FMODSystem->GetRecordDriverInfo(i, name, sizeof(name), nullptr) != audiokit::kOk)
            continue;
        core::string candidate(name);
        // Numbers are tried until the name is free. Three drivers called "Mic" become "Mic", "Mic
        // 1" and "Mic 2"; the suffix is added to the original name each time, not to the last
        // candidate.
        for (int suffix = 1; m_RecordDevices.count(candidate) != 0; ++suffix)
            candidate = Format("%s %i", name, suffix);
        names.push_back(candidate);
        m_RecordDevices[candidate] = i;
    }
    return names;
}

// A given name is looked up in the map, with -1 for an unknown one. An empty name asks for the
// selected input device, which is found by GUID. The map is filled only when empty, so newly
// connected devices show up by name after the next GetRecordDevices call.
int32_t AudioManager::GetRecordDeviceIndex(const core::string& name)
{
    if (m_RecordDevices.empty())
        GetRecordDevices();
    if (!name.empty())
    {
        const auto found = m_RecordDevices.find(name);
        return found != m_RecordDevices.end() ? found->second : -1;
    }
    if (m_FMODSystem == nullptr)
        return -1;
    int count = 0;
    if (!CheckFMODResult(m_FMODSystem->GetRecordNumDrivers(&count), "Failed to get number of recording devices"))
        return -1;
    for (int i = 0; i < count; ++i)
    {
        char driverName[255] = {};
        uint8_t guid[16] = {};
        if (m_FMODSystem->GetRecordDriverInfo(i, driverName, sizeof(driverName), guid) == audiokit::kOk &&
            std::memcmp(guid, m_InputDeviceGUID, sizeof(guid)) == 0)
            return i;
    }
    // No driver is the input device (an all-zero GUID names none): the
    // default one.
    return 0;
}

// Returns a sound the caller owns, or null after a failure. Length and frequency must be positive,
// as StartMicrophone checks, since both are cast to unsigned.
SoundHandle::Instance* AudioManager::CreateRecordSound(int32_t driver, int32_t lengthSeconds, int32_t frequency, AudioClip* clip)
{
    SoundManager* sounds = GetSoundManager();
    if (m_FMODSystem == nullptr || sounds == nullptr)
        return nullptr;
    uint32_t caps = 0;
    int lowest = 0;
    int highest = 0;
    if (!CheckFMODResult(m_FMODSystem->GetRecordDriverCaps(driver, &caps, &lowest, &highest), "Failed to get recording driver capabilities"))
        return nullptr;
    const RecordFormat format = FormatOfCaps(caps);
    // The kit's length field is 32 bits: a longer recording would wrap to a
    // clip of the wrong size.
    const uint64_t bytes = static_cast<uint64_t>(lengthSeconds) * static_cast<uint64_t>(frequency) * format.bytesPerSample;
    audiokit::CreateSoundInfo info{};
    info.size = static_cast<int>(sizeof(info));
    info.length = static_cast<uint32_t>(bytes);
    info.numChannels = 1;
    info.defaultFrequency = frequency;
    info.format = format.format;
    SoundHandle::Instance* instance = nullptr;
    // An oversized request becomes an error code without calling the kit, so it is reported by the
    // same check as a real creation failure.
    const int result = bytes > std::numeric_limits<uint32_t>::max()
                           ? static_cast<int>(audiokit::kErrInvalidParam)
                           : sounds->CreateKitSound(&instance, nullptr, kRecordSoundMode, clip, 0, 0, &info);
    if (!CheckFMODResult(result, "Failed to create sound clip for recording"))
        return nullptr;
    return instance;
}

// Returns the new clip's instance ID, or 0 on failure. Arguments are checked before anything is
// allocated, and each later failure deletes what was made up to that point.
int32_t AudioManager::StartMicrophone(int32_t driver, bool loop, int32_t lengthSeconds, int32_t frequency)
{
    if (m_FMODSystem == nullptr)
        return 0;
    if (lengthSeconds <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return 0;
    }
    if (lengthSeconds >= kLongestRecordingSeconds)
    {
        ErrorString("Length of the recording must be less than one hour");
        return 0;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return 0;
    }
    AudioClip* clip = CreateObjectFromCode<AudioClip>(kMemBaseObject);
    SoundHandle::Instance* instance = CreateRecordSound(driver, lengthSeconds, frequency, clip);
    if (instance == nullptr)
    {
        Object::DeleteInstance(clip);
        return 0;
    }
    if (!CheckFMODResult(StartRecordingIntoSound(m_FMODSystem, driver, instance, loop), "Starting microphone failed"))
    {
        // The instance was never handed to the sound manager.
        DeleteAudioObject(instance);
        Object::DeleteInstance(clip);
        return 0;
    }
    // The clip is prepared and given the sound only once recording has started; until then the
    // failure paths can delete clip and sound separately.
    clip->Reset();
    clip->AttachRecordingSound(instance);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

// A result of 0 can mean the very start of the sound or a failed query; IsRecording helps tell
// them apart.
uint32_t AudioManager::GetRecordPosition(int32_t driver)
{
    uint32_t position = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->GetRecordPosition(driver, &position) != audiokit::kOk)
        return 0;
    return position;
}

void AudioManager::EndMicrophone(int32_t driver)
{
    if (m_FMODSystem != nullptr)
        VELTO_AUDIO_CHECK(kRecordPath, m_FMODSystem->RecordStop(driver), "m_FMODSystem->recordStop(deviceID)");
}

bool AudioManager::IsRecording(int32_t driver)
{
    bool recording = false;
    if (m_FMODSystem == nullptr || m_FMODSystem->IsRecording(driver, &recording) != audiokit::kOk)
        return false;
    return recording;
}

// Either output pointer may be null. On failure both values are set back to 0, so a partly filled
// result is not passed on.
void AudioManager::GetDeviceCaps(int32_t driver, int32_t* minFrequency, int32_t* maxFrequency)
{
    int lowest = 0;
    int highest = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->GetRecordDriverCaps(driver, nullptr, &lowest, &highest) != audiokit::kOk)
        lowest = highest = 0;
    if (minFrequency != nullptr)
        *minFrequency = lowest;
    if (maxFrequency != nullptr)
        *maxFrequency = highest;
}
