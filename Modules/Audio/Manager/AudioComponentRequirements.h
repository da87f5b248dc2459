#pragma once

#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"

// The audio module's required-component list for the engine's module list
// (Runtime/Misc/Startup/RegisterModules): the component rules build their
// tables from it once every module has registered.

// The audio module's 9 (component, required component) pairs: AudioListener
// and AudioSource need a Transform; the other seven pairs stand for classes
// this build does not have (null records, skipped by the rules).
const EngineModuleTypeTable& GetAudioModuleRequiredComponents();
