#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Clips/SampleClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioModuleClassesForTests.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

// A stereo 16-bit 44100 Hz WAV of frames holding one value.
inline std::vector<uint8_t> ConstantWav(uint32_t frames, int16_t value)
{
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    put(36 + frames * 4, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(frames * 4, 4);
    for (uint32_t f = 0; f < frames * 2; ++f)
        put(static_cast<uint16_t>(value), 2);
    return out;
}

// One second of a constant stereo signal written to a new file (named from
// `pattern`, a template ending in XXXXXX) and the clip settings that read it;
// the file is removed with the record.
class ConstantWavFile
{
public:
    explicit ConstantWavFile(const char* pattern, int16_t value = 16384)
    {
        std::string name = pattern;
        const int descriptor = mkstemp(name.data());
        if (descriptor < 0)
            return;
        const std::vector<uint8_t> wav = ConstantWav(44100, value);
        FILE* file = fdopen(descriptor, "wb");
        if (file == nullptr)
        {
            close(descriptor);
            std::remove(name.c_str());
            return;
        }
        const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed)
        {
            std::remove(name.c_str());
            return;
        }
        m_Path = name;
        m_Size = wav.size();
    }
    ~ConstantWavFile()
    {
        if (!m_Path.empty())
            std::remove(m_Path.c_str());
    }
    ConstantWavFile(const ConstantWavFile&) = delete;
    ConstantWavFile& operator=(const ConstantWavFile&) = delete;

    bool IsWritten() const { return !m_Path.empty(); }
    const std::string& Path() const { return m_Path; }
    SampleClip::Settings ClipSettings() const
    {
        SampleClip::Settings settings;
        settings.frequency = 44100;
        settings.channels = 2;
        settings.bitsPerSample = 16;
        settings.length = 1.0f;
        settings.resource.m_Source = m_Path.c_str();
        settings.resource.m_Size = m_Size;
        return settings;
    }

private:
    std::string m_Path;
    size_t m_Size = 0;
};

class Rigidbody;

// The module's classes and the player settings, registered once.
inline void EnsureAudioClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        EnsureAudioModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        // The rigid body, for the audio components' update step and velocity
        // (no physics kit: it makes no actor).
        VELTO_ENSURE_CLASS_FOR_TESTS(Rigidbody, "Physics");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// The memory output, with its stand-in device as the test sets it.
struct MemoryOutput : AudioOutputServices
{
    int drivers = 1;
    int driverSpeakerMode = audiokit::kSpeakerStereo;
    int driverRate = 44100;
    int refusedRate = 0;
    int systemsMade = 0;
    int DefaultOutput() override { return audiokit::kOutputMemory; }
    void PrepareSystem(audiokit::System& system) override
    {
        ++systemsMade;
        system.SetMemoryDevice(drivers, driverSpeakerMode, driverRate, refusedRate);
    }
};
