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

// A script component of a description (DataFolderDescription.h) is a
// MonoBehaviour of a managed class of the process's assembly list (a program
// or test installs it with SetScriptingAssemblyRegistrationList; the program
// installs the engine's, as velto-player does, ScriptingApi/EngineAssemblies),
// every internal call registered as in the player (a constructor may ask the
// engine). Each class gets one MonoScript in "globalgamemanagers.assets"
// (listed by its PreloadData and the script manager's "m_Scripts";
// "m_AssemblyNames" is "VeltoEngine.dll", then the process's assemblies). The
// instance is built once the scene exists (its constructor runs; nothing is
// awakened: scenes are made below an inactive holder no file holds), then
// configure sets its fields and the managed executors write them. Refused: a
// class no assembly holds, a class that is no script component, an unknown
// field name (naming the class and its fields), a reference that finds
// nothing.
//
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
