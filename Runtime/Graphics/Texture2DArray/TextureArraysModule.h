#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the classes
// Texture2DArray and CubemapArray under the engine module "Core", the code
// classes of the cube, 3D, 2D-array and cube-array kinds (so the built-in
// cubes, volumes and arrays are made at graphics start-up) and the texture
// bindings' creation of 3D textures and arrays.
void RegisterTextureArraysModule(ModuleRegistration& registration);

// The script creation of a 3D texture (dimension 3), 2D array (5) or cube
// array (6, depth: the cube count): construct, new instance id, reset,
// initialise; then the colour space of the graphics format, the wrapper
// bound, awake as created from code. A texture that refuses its
// initialisation is destroyed and the answer is false.
bool CreateTextureForScripts(ScriptingObjectPtr managedTexture, int32_t dimension, int32_t width, int32_t height, int32_t depth,
                             int32_t graphicsFormat, uint32_t flags, void* nativeTexture);

// Installs and removes the code classes of the four kinds (the module's
// start-up and shut-down; tests of the built-in textures call them too).
void InstallTextureKindClasses();
void RemoveTextureKindClasses();
