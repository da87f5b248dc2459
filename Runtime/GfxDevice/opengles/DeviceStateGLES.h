#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// The device's record of what it has bound on each texture unit, and the
// sampler objects it made for sampler keys. GL thread only.
struct DeviceStateRecordGLES
{
    static constexpr int kTextureUnitCount = 64;
    static constexpr int kSamplerKeyCount = 512;

    struct TextureUnitRecord
    {
        GLuint name = static_cast<GLuint>(-1);
        int32_t samplerKey = -1;
        GLenum target = 0;
    };
    TextureUnitRecord textureUnits[kTextureUnitCount];
    int usedTextureUnits = 0;
    int activeTextureUnit = -1;
    // Made on first use from the key: bits 0-1 filter, 2-3, 4-5 and 6-7 wrap
    // U, V and W.
    GLuint samplers[kSamplerKeyCount] = {};

    // A unit at or above maxTexUnits logs "OpenGL Error: Invalid texture
    // unit!" and changes nothing.
    void BindTextureAndSampler(GLApi& api, GLuint name, GLenum target, int unit, int samplerKey);
    // Every unit that holds the name forgets it.
    void ForgetTexture(GLApi& api, GLuint name);
    // Every unit record, the used count and the active unit back to their
    // initial values.
    void ResetBindings();
};
