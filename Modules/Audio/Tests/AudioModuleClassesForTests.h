#pragma once

#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Clips/SampleClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"

// The audio module's own classes (manager, clips, behaviours, source and
// listener), each registered unless the process already holds it; the sets
// that need them add their other classes and start the type registry.
inline void EnsureAudioModuleClassesForTests()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(AudioManager, "Audio");
    VELTO_ENSURE_CLASS_FOR_TESTS(SampleClip, "Audio");
    VELTO_ENSURE_CLASS_FOR_TESTS(AudioClip, "Audio");
    VELTO_ENSURE_CLASS_FOR_TESTS(AudioBehaviour, "Audio");
    VELTO_ENSURE_CLASS_FOR_TESTS(AudioSource, "Audio");
    VELTO_ENSURE_CLASS_FOR_TESTS(AudioListener, "Audio");
}
