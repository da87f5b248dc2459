#pragma once

#include <cstdint>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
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

class Rigidbody;

// The module's classes and the player settings, registered once.
inline void EnsureAudioClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(AudioManager, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(SampleClip, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(AudioClip, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(AudioBehaviour, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(AudioSource, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(AudioListener, "Audio");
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
