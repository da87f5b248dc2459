#pragma once

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Video/WebCamTexture.h"

// The test video source of BaseVideoTextureTests.cpp.
void RegisterClass_TestVideoTexture(const char* moduleName);

// The classes of these tests, registered once per process, and the class
// hooks run for each test.
inline void EnsureVideoClassesForTests()
{
    static const bool registered = []
    {
        RegisterObjectModelClasses();
        RegisterClass_Texture("Core");
        RegisterClass_BaseVideoTexture("Audio");
        RegisterClass_WebCamTexture("Audio");
        RegisterClass_TestVideoTexture("Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture::InitializeClass();
    BaseVideoTexture::InitializeClass();
}
