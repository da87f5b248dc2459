#pragma once

// Registration of the object model's own classes; the engine's class
// registration list calls each with its module name. Object itself is
// provided by the type registry.
void RegisterClass_EditorExtension(const char* moduleName);
void RegisterClass_NamedObject(const char* moduleName);
void RegisterClass_GameManager(const char* moduleName);
void RegisterClass_GlobalGameManager(const char* moduleName);
void RegisterClass_LevelGameManager(const char* moduleName);
void RegisterClass_TagManager(const char* moduleName);
