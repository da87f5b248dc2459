#pragma once

#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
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
        RegisterClass_Texture("Core");
        RegisterClass_RenderTexture("Core");
        RegisterClass_Texture2D("Core");
        RegisterSpriteClasses();
        RegisterClass_Shader("Core");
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
        RegisterClass_Camera("Core");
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
        RegisterClass_PlayerSettings("Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// RGBA bytes of one level of a texture's GL texture, read through a
// framebuffer over it.
inline std::vector<uint8_t> ReadGLTextureLevel(GfxDeviceGLES& device, TextureID id, int level, int width, int height)
{
    GLApi& api = device.GetApi();
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(1, GLContextObject{framebuffer, api.GetContextHandle()});
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetTextureRecord(id)->glName, level);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.BindFramebuffer(1, GLContextObject{0, api.GetContextHandle()});
    api.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}
