/*
 * Turns a texture's stored filter, wrap, anisotropy and mip bias values into the sampler record a
 * device takes, and keeps the global anisotropy limits that shape it. Apply only forwards what
 * MakeSamplerState builds, and that function changes the record alone, so the stored settings
 * survive on a device that cannot honour them. The two format queries at the end behave
 * differently: when the format cannot be filtered they write into the settings passed to them.
 */
#include "Runtime/Graphics/Texture/TextureSettings.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Read each time a sampler record is built, so new limits reach a texture only with its next
// Apply.
int32_t s_UserMinAniso = 1;
int32_t s_UserMaxAniso = 16;

int32_t ClampSamplerValue(int32_t value, int32_t maximum)
{
    return std::clamp(value, 0, maximum);
}

// A true result leaves the settings untouched; a false one has already overwritten m_FilterMode,
// so a caller that needs the old mode must save it first.
bool IsGraphicsFormatFilterable(GLTextureSettings& settings, GraphicsFormat format, uint32_t compatibleUsage)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsFormat compatible = caps.FindCompatibleFormat(format, compatibleUsage);
    if (caps.IsFormatSupported(compatible, kUsageLinear))
        return true;
    settings.m_FilterMode = kTexFilterNearest;
    return false;
}
} // namespace

void GLTextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapU = kTexWrapRepeat;
    m_WrapV = kTexWrapRepeat;
    m_WrapW = kTexWrapRepeat;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = ClampSamplerValue(m_FilterMode, kTexFilterTrilinear);
    m_WrapU = ClampSamplerValue(m_WrapU, kTexWrapMirrorOnce);
    m_WrapV = ClampSamplerValue(m_WrapV, kTexWrapMirrorOnce);
    m_WrapW = ClampSamplerValue(m_WrapW, kTexWrapMirrorOnce);
}

TextureSamplerState GLTextureSettings::MakeSamplerState(TextureDimension dimension, bool hasMipMaps, int32_t colorSpace,
                                                        int32_t shadowSamplingMode, bool isNonPowerOfTwo) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    TextureSamplerState state = {};
    state.dimension = dimension;
    state.wrapU = ClampSamplerValue(m_WrapU, kTexWrapMirrorOnce);
    state.wrapV = ClampSamplerValue(m_WrapV, kTexWrapMirrorOnce);
    state.wrapW = ClampSamplerValue(m_WrapW, kTexWrapMirrorOnce);
    // Sits before the mirror-once step on purpose: a texture forced to clamp here no longer asks
    // for mirror-once and raises no warning.
    if (isNonPowerOfTwo && dimension == kTexDim2D && caps.npotSupport < 2)
        state.wrapU = state.wrapV = state.wrapW = kTexWrapClamp;
    if (!caps.hasMirrorOnceWrap)
    {
        int32_t* wraps[] = {&state.wrapU, &state.wrapV, &state.wrapW};
        // Up to three axes may be replaced, but one record logs the warning once.
        bool warned = false;
        for (int32_t* wrap : wraps)
        {
            if (*wrap != kTexWrapMirrorOnce)
                continue;
            if (!warned)
                WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, "
                              "check SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
            warned = true;
            *wrap = kTexWrapMirror;
        }
    }
    state.filterMode = m_FilterMode == kTexFilterTrilinear && !hasMipMaps ? kTexFilterBilinear : m_FilterMode;
    // Zero anisotropy and point filtering bypass the user minimum. With limits 4 and 8 and a
    // filtered mode, a stored 1 gives 4, 6 stays 6, 16 gives 8, and 0 still gives 1.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        state.anisoLevel = 1;
    else if (m_Aniso < s_UserMinAniso)
        state.anisoLevel = s_UserMinAniso;
    else
        state.anisoLevel = std::min(m_Aniso, s_UserMaxAniso);
    state.mipBias = m_MipBias;
    state.hasMipMaps = hasMipMaps ? 1 : 0;
    state.colorSpace = colorSpace;
    state.shadowSamplingMode = shadowSamplingMode;
    return state;
}

void GLTextureSettings::Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMaps, int32_t colorSpace,
                              int32_t shadowSamplingMode, bool isNonPowerOfTwo) const
{
    device.SetTextureParams(texture, MakeSamplerState(dimension, hasMipMaps, colorSpace, shadowSamplingMode, isNonPowerOfTwo));
}

void SetAnisoLimits(int32_t minimum, int32_t maximum)
{
    if (minimum < 1)
        AssertString("gUserMinAniso < 1");
    if (maximum > 16)
        AssertString("gUserMaxAniso > 16");
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
}

void GetAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}

bool IsFilterModeSupported(GLTextureSettings& settings, RenderTextureFormat format)
{
    return IsGraphicsFormatFilterable(settings, GetGraphicsFormat(format, false), kUsageRender);
}

bool IsFormatFilterableSRGB(GLTextureSettings& settings, TextureFormat format)
{
    return IsGraphicsFormatFilterable(settings, GetGraphicsFormat(format, false), kUsageSample);
}
