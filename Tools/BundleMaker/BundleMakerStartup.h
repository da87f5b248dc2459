#pragma once

#include <string>

// The engine as the data maker needs it: the engine's classes registered, the
// type registry, the message numbers, the manager slots and the object
// serialization initialised, the shader name registries made; no threads,
// graphics, player or managed runtime.
// Once per process; later calls do nothing. extraClasses (tests' own classes)
// are registered before the type registry is initialised, on the first call
// only.
void InitializeBundleMaker(void (*extraClasses)() = nullptr);

// What writing script components needs, started once per process by the
// first making that writes one: the initialisation records (managed-object
// serialization among them), the managed runtime with the process's assembly
// list (SetScriptingAssemblyRegistrationList; its start gives objects their
// managed handles) and the script component's class set-up. False with the reason when the runtime
// does not start.
bool StartBundleMakerScripting(std::string& reason);

// What writing managed objects needs, once per process (the script manager
// once per making): the immediate-mode
// GUI module (its style row in the managed serialization), the managed runtime
// (StartBundleMakerScripting), then the script manager awakened as the player
// awakens it once read (its assemblies resolved, the common classes and type
// tables filled, managed-object serialization set up). The script manager's
// assemblies are filled before. False with the reason when it cannot start.
bool StartBundleMakerScriptManager(std::string& reason);

// The engine's class list (RegisterAllClasses), as engine start-up registers it.
void RegisterBundleMakerClasses();
