#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

// The common base of the audio components (the source and the listener); it
// adds nothing to the behaviour. Registered abstract: no factory.
class AudioBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)

public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

void RegisterClass_AudioBehaviour(const char* moduleName);

// Which step updates an audio component: 1 (the fixed step) when its game
// object or one above it has a rigid body, else 2 (the frame).
int GetAudioUpdateMode(const Component& component);
