#pragma once

#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"

// The required-component lists that the audio group of internal calls holds
// for the module registration list (Runtime/Misc/Startup/RegisterModules):
// the component rules build their tables from them once every module has
// registered.

// The audio module's 9 (component, required component) pairs: AudioListener
// and AudioSource need a Transform; the other seven pairs stand for classes
// this build does not have (null records, skipped by the rules).
const EngineModuleTypeTable& GetAudioModuleRequiredComponents();

// The animation module's 6 (component type, Transform) pairs, constant
// initialised. None of that module's component classes is in this build, so
// every pair is the null pair and the list has no effect.
const EngineModuleTypeTable& GetAnimationModuleRequiredComponents();
