#pragma once

// Registration of the object model's own classes; the module's registration
// (BaseClassesModule.h) adds each, called with its module name. Object is
// provided by the type registry.
void RegisterClass_EditorExtension(const char* moduleName);
void RegisterClass_NamedObject(const char* moduleName);
void RegisterClass_GameManager(const char* moduleName);
void RegisterClass_GlobalGameManager(const char* moduleName);
void RegisterClass_LevelGameManager(const char* moduleName);
void RegisterClass_TagManager(const char* moduleName);
void RegisterClass_GameObject(const char* moduleName);
void RegisterClass_Component(const char* moduleName);
void RegisterClass_Behaviour(const char* moduleName);
void RegisterClass_Transform(const char* moduleName);
void RegisterClass_RectTransform(const char* moduleName);
void RegisterClass_TimeManager(const char* moduleName);
void RegisterClass_DelayedCallManager(const char* moduleName);

// Every class above, in module "Core", with the
// message parameter types: what a program that uses the object model without
// the engine's full class list (tests, benchmarks) registers before
// InitializeTypeRegistry.
void RegisterObjectModelClasses();
