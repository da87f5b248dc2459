#pragma once

// Registration of the sprite classes; the module's registration below adds
// each, called with its module name ("Core").
void RegisterClass_Sprite(const char* moduleName);
void RegisterClass_SpriteAtlas(const char* moduleName);

// Both, in module "Core": for programs that use sprites without the engine's
// full class list (tests, tools, fuzz targets), before InitializeTypeRegistry.
void RegisterSpriteClasses();

class ModuleRegistration;
// The module's start-up parts (its descriptor's STARTUP): both classes under
// the engine module "Core", and the two systems of the player loop it runs,
// "EarlyUpdate/SpriteAtlasManagerUpdate" (the atlas requests; nothing before
// the atlas manager is first used) and "PostLateUpdate/SortingGroupsUpdate"
// (nothing outside the tracker's life from engine start-up to clean-up); the
// tracker's and the sprite drawing's engine lifecycle callbacks, after the
// module list's; and, as the engine initialises, the textures' refresh of
// every sprite's render data after a reload of all textures.
void RegisterSpritesModule(ModuleRegistration& registration);
