#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the ReflectionProbe
// class under the engine module "Core", the probes manager made and
// destroyed with that module's record, and the seams the manager answers
// (the probe tables, the per-frame tick, the scripted reflection system's
// update and settings, the default reflection).
void RegisterReflectionProbesModule(ModuleRegistration& registration);

// The manager's start-up and shut-down (also for tests): the manager, the
// active-scene-changed release of free pool entries, the filter materials.
void ReflectionProbesStaticInitialize();
void ReflectionProbesStaticDestroy();
