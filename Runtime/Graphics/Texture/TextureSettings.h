#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

class GfxDevice;

// Filter modes and wrap modes of GLTextureSettings.
enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};
enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
    kTexWrapMirrorOnce = 3,
};

// A texture's sampler settings, stored as "m_TextureSettings" of type
// "GLTextureSettings" (version 2; version 1 held one "m_WrapMode" for all three
// axes). Reaches the device only through Apply, which clamps a copy.
struct GLTextureSettings
{
    int32_t m_FilterMode;
    int32_t m_Aniso; // 0: none
    float m_MipBias;
    int32_t m_WrapU;
    int32_t m_WrapV;
    int32_t m_WrapW;

    GLTextureSettings() { Reset(); }

    // Filter bilinear, aniso 1, mip bias 0, repeat on every axis.
    void Reset();
    // Filter mode into 0..2, wrap modes into 0..3; aniso is not clamped here.
    void CheckConsistency();
    // Builds the sampler record (wraps clamped; clamp for a non-power-of-two
    // 2D texture on a device without full support; mirror-once turned into
    // mirror with a warning on a device without it; trilinear without mips
    // turned bilinear; anisotropy within the global limits) and hands it to
    // the device.
    void Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMaps, int32_t colorSpace,
               int32_t shadowSamplingMode, bool isNonPowerOfTwo) const;
    // The record Apply hands to the device.
    TextureSamplerState MakeSamplerState(TextureDimension dimension, bool hasMipMaps, int32_t colorSpace, int32_t shadowSamplingMode,
                                         bool isNonPowerOfTwo) const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(GLTextureSettings) == 24);

template <class TransferFunction> void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if (transfer.IsStoredVersionAtMost(1))
    {
        int32_t wrapMode = m_WrapU;
        transfer.Transfer(wrapMode, "m_WrapMode");
        if (transfer.DidReadLastField())
            m_WrapU = m_WrapV = m_WrapW = wrapMode;
        return;
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}

// The user anisotropy limits every texture's Apply honours (initially 1 and
// 16). A minimum below 1 or a maximum above 16 is reported as an assertion
// and stored all the same.
void SetAnisoLimits(int32_t minimum, int32_t maximum);
void GetAnisoLimits(int32_t& minimum, int32_t& maximum);

// Whether the device can filter the format (in the compatible form it would
// use for rendering, or for sampling); when it cannot, the filter mode is
// set to point.
bool IsFilterModeSupported(GLTextureSettings& settings, RenderTextureFormat format);
bool IsFormatFilterableSRGB(GLTextureSettings& settings, TextureFormat format);
