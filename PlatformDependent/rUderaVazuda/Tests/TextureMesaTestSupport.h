#pragma once

#include "Runtime/2D/Common/Tests/SpriteClassesForTests.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

// The object model this program's other tests share, with the texture,
// sprite and shader classes joined once, and the texture classes' hooks run.
inline void EnsureTextureClassesForMesaTests()
{
    inputtests::EnsureInputClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderTexture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        EnsureSpriteModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture::InitializeClass();
    Texture2D::InitializeClass();
}

// The camera class joined once to the same object model (every test of
// this program that makes cameras goes through here).
inline void EnsureCameraClassForMesaTests()
{
    EnsureTextureClassesForMesaTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        InitializeTypeRegistry();
        Camera::InitializeClass();
        return true;
    }();
    (void)registered;
}

// The player settings class joined once to the same object model.
inline void EnsurePlayerSettingsClassForPlatformTests()
{
    EnsureTextureClassesForMesaTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
