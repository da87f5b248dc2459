#pragma once

// The engine as the data maker needs it: the engine's classes registered, the
// type registry, the message numbers, the manager slots and the object
// serialization initialised, the shader name registries made; no threads,
// graphics, player or managed runtime.
// Once per process; later calls do nothing. extraClasses (tests' own classes)
// are registered before the type registry is initialised, on the first call
// only.
void InitializeBundleMaker(void (*extraClasses)() = nullptr);

// The engine's class list (RegisterAllClasses), as engine start-up registers it.
void RegisterBundleMakerClasses();
