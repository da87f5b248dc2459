#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"

void DeviceStateRecordGLES::BindTextureAndSampler(GLApi& api, GLuint name, GLenum target, int unit, int samplerKey)
{
    const GraphicsCaps& caps = api.GetCaps();
    if (unit < 0 || unit >= std::min(caps.maxTexUnits, kTextureUnitCount))
    {
        ErrorString("OpenGL Error: Invalid texture unit!");
        return;
    }
    if (activeTextureUnit != unit)
    {
        api.SetActiveTextureUnit(unit);
        activeTextureUnit = unit;
    }
    TextureUnitRecord& record = textureUnits[unit];
    if (samplerKey != record.samplerKey && (caps.shaderCaps & 0x4000) != 0)
    {
        GLuint sampler = 0;
        if (samplerKey >= 0 && samplerKey < kSamplerKeyCount)
        {
            if (samplers[samplerKey] == 0)
                samplers[samplerKey] = CreateSampler(target, samplerKey & 3, (samplerKey >> 2) & 3,
                                                     (samplerKey >> 4) & 3, (samplerKey >> 6) & 3, 0, true);
            sampler = samplers[samplerKey];
        }
        api.BindSampler(unit, sampler);
        record.samplerKey = samplerKey;
    }
    if (unit >= usedTextureUnits)
        usedTextureUnits = unit + 1;
    else if (record.name == name)
        return;
    api.BindTexture(name, target);
    record.name = name;
    record.target = target;
}

void DeviceStateRecordGLES::ForgetTexture(GLApi& api, GLuint name)
{
    const int units = std::min(api.GetCaps().maxTexUnits, kTextureUnitCount);
    for (int unit = 0; unit < units; ++unit)
        if (textureUnits[unit].name == name)
            textureUnits[unit] = TextureUnitRecord();
}

void DeviceStateRecordGLES::ResetBindings()
{
    for (TextureUnitRecord& record : textureUnits)
        record = TextureUnitRecord();
    usedTextureUnits = 0;
    activeTextureUnit = -1;
}
