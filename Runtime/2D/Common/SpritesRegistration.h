#pragma once

// Registration of the sprite classes; the engine's class registration list
// calls each with its module name ("Core").
void RegisterClass_Sprite(const char* moduleName);
void RegisterClass_SpriteAtlas(const char* moduleName);

// Both, in module "Core": for programs that use sprites without the engine's
// full class list (tests, tools, fuzz targets), before InitializeTypeRegistry.
void RegisterSpriteClasses();
