/*
 * Skips GL calls by comparing each request with what the record says is already bound, and turns
 * state descriptions into cached state objects. Texture binding updates a unit's record right
 * after the GL call it stands for, so ForgetTexture and ResetBindings must clear records once GL
 * no longer matches them. The four Get functions share one pattern: look the description up in a
 * map, convert it on a miss, and return the address of the map's entry. InitDefaults and
 * ResetToDefaultStates build their states through those same lookups.
 */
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
    // BindTexture takes no unit and works on the active one, so the switch has to come before it.
    // BindSampler names its unit itself.
    if (activeTextureUnit != unit)
    {
        api.SetActiveTextureUnit(unit);
        activeTextureUnit = unit;
    }
    TextureUnitRecord& record = textureUnits[unit];
    // The sampler is settled before the texture because the early return below, for an unchanged
    // name, would otherwise skip a changed key. Without the caps bit the record's key stays at -1
    // and no sampler object is made.
    if (samplerKey != record.samplerKey && (caps.shaderCaps & 0x4000) != 0)
    {
        GLuint sampler = 0;
        // A key outside 0..511, such as -1, leaves sampler at 0, which unbinds the sampler object
        // so that the texture's own parameters apply. Key 149 (binary 10010101) gives filter 1,
        // wrap U 1, wrap V 1 and wrap W 2.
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
    // A unit at or past the used count is bound without looking at its record. Binding unit 5
    // first raises the count to 6; units 0 to 4 still hold the initial name -1, so their first
    // real texture differs and is bound too.
    if (unit >= usedTextureUnits)
        usedTextureUnits = unit + 1;
    else if (record.name == name)
        return;
    api.BindTexture(name, target);
    record.name = name;
    record.target = target;
}

// GL may hand a deleted name out again. A record still holding it would make BindTextureAndSampler
// return early and leave the new texture unbound.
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

DeviceStateRecordGLES* gActiveDeviceStateGLES = nullptr;

// The reversal is decided when a description is first seen and then stays in the cached object, so
// gActiveGLApi and its usesReverseZ must be settled before the first call. With reversed depth,
// function 4 (less-or-equal) is looked up as 7; a value above 8 is treated as 8.
const DeviceDepthStateGLES* DeviceStateRecordGLES::GetDepthState(const GfxDepthState& description)
{
    auto found = depthStates.find(description);
    if (found == depthStates.end())
    {
        DeviceDepthStateGLES state = {};
        state.sourceState = description;
        // Reversed depth (near 1, far 0) turns each comparison around: less
        // becomes greater, less-or-equal greater-or-equal, and the other way.
        static const uint8_t kReversed[9] = {0, 1, 5, 3, 7, 2, 6, 4, 8};
        const int function = description.depthFunc < 9 ? description.depthFunc : 8;
        const bool reversed = gActiveGLApi != nullptr && gActiveGLApi->GetCaps().usesReverseZ;
        state.depthFunc = GLEnumTables::kCompare[reversed ? kReversed[function] : function];
        found = depthStates.emplace(description, state).first;
    }
    // Map entries keep their address when others are inserted, which is what lets callers hold
    // this pointer.
    return &found->second;
}

const DeviceStencilStateGLES* DeviceStateRecordGLES::GetStencilState(const GfxStencilState& description)
{
    auto found = stencilStates.find(description);
    if (found == stencilStates.end())
    {
        DeviceStencilStateGLES state = {};
        state.sourceState = description;
        // The depth half of gl comes from an empty depth description and says nothing about the
        // depth state in use; that one is kept in DeviceDepthStateGLES.
        state.gl = GLApi::ConvertDepthStencilState(GfxDepthState{}, description);
        found = stencilStates.emplace(description, state).first;
    }
    return &found->second;
}

const DeviceBlendStateGLES* DeviceStateRecordGLES::GetBlendState(const GfxBlendState& description)
{
    auto found = blendStates.find(description);
    if (found == blendStates.end())
    {
        DeviceBlendStateGLES state = {};
        state.sourceState = description;
        state.gl = GLApi::ConvertBlendState(description);
        found = blendStates.emplace(description, state).first;
    }
    return &found->second;
}

const DeviceRasterStateGLES* DeviceStateRecordGLES::GetRasterState(const GfxRasterState& description)
{
    auto found = rasterStates.find(description);
    if (found == rasterStates.end())
    {
        DeviceRasterStateGLES state = {};
        state.sourceState = description;
        found = rasterStates.emplace(description, state).first;
    }
    return &found->second;
}

namespace
{
GfxBlendState DefaultBlendDescription()
{
    // Zeroing first matters beyond the defaults: the maps compare descriptions byte by byte, so a
    // field left unset would make equal states look different.
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = 1; // one
        target.dstBlend = 0; // zero
        target.srcBlendAlpha = 1;
        target.dstBlendAlpha = 0;
    }
    return blend;
}

GfxStencilState DefaultStencilDescription()
{
    GfxStencilState stencil = {};
    stencil.readMask = 0xFF;
    stencil.writeMask = 0xFF;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    return stencil;
}

GfxRasterState DefaultRasterDescription()
{
    GfxRasterState raster = {};
    raster.cullMode = 2;
    raster.depthClip = 1;
    return raster;
}
} // namespace

void DeviceStateRecordGLES::InitDefaults()
{
    defaultBlendState = GetBlendState(DefaultBlendDescription());
    defaultDepthState = GetDepthState(GfxDepthState{1, 4});
    defaultStencilState = GetStencilState(DefaultStencilDescription());
    defaultRasterState = GetRasterState(DefaultRasterDescription());
}

// The descriptions equal those of InitDefaults, so the lookups return the same objects and the
// current pointers compare equal to the defaults. With a null api only the record is reset.
void DeviceStateRecordGLES::ResetToDefaultStates(GLContextObject defaultFramebuffer, GLContextObject defaultVertexArray)
{
    if (api != nullptr)
        api->ResetState(defaultFramebuffer, defaultVertexArray);
    blendState = GetBlendState(DefaultBlendDescription());
    stencilState = GetStencilState(DefaultStencilDescription());
    stencilReference = 0;
    rasterState = GetRasterState(DefaultRasterDescription());
    depthState = nullptr;
}
