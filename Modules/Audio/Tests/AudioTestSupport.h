#pragma once

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

// The module's classes and the player settings, registered once.
inline void EnsureAudioClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        RegisterClass_AudioManager("Audio");
        RegisterClass_SampleClip("Audio");
        RegisterClass_AudioClip("Audio");
        RegisterClass_AudioBehaviour("Audio");
        RegisterClass_AudioSource("Audio");
        RegisterClass_AudioListener("Audio");
        RegisterClass_PlayerSettings("Core");
        // The rigid body, for the audio components' update step and velocity
        // (no physics kit: it makes no actor).
        RegisterClass_Rigidbody("Physics");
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
