#pragma once

#include "Modules/Video/BaseVideoTexture.h"
#include "Modules/Video/WebCamTexture.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture/Texture.h"

// The test video source of BaseVideoTextureTests.cpp.
void RegisterClass_TestVideoTexture(const char* moduleName);

// The classes of these tests, registered once per process beside the object
// model whichever of this program's support headers registered it, and the
// class hooks run for each test.
inline void EnsureVideoClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(BaseVideoTexture, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(WebCamTexture, "Audio");
        RegisterClass_TestVideoTexture("Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture::InitializeClass();
    BaseVideoTexture::InitializeClass();
}
