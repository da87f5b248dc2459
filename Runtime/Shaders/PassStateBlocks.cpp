/*
 * Turns a pass's serialized render state into device state objects and caches them by key. Build
 * copies the serialized values into m_RenderState, each a constant or a property name, and
 * resolves key 0 from the global sheet; later keys are resolved from the sheets their caller
 * passes. Resolving looks up named values, clamps them into plain descriptions and, when there is
 * a device, asks it for the objects. Build has to come first, because the fallback in
 * FindStateBlocks and the blend check both read the first cache entry.
 */
#include <algorithm>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace Prismal
{
namespace
{
// Ids at and above this carry a built-in tag; only registered names drive
// state from material properties.
constexpr int32_t kFirstBuiltinNameID = 0x40000000;

// A named value drops its serialized number and keeps 0, so the number must not be read without
// checking the name first.
PassStateValue MakeStateValue(const SerializedShaderFloatValue& serialized)
{
    PassStateValue value;
    value.name = serialized.name.index;
    value.value = value.name == -1 ? serialized.val : 0.0f;
    return value;
}

PassStateStencilOps MakeStencilOps(const SerializedStencilOp& serialized)
{
    PassStateStencilOps ops;
    ops.comp = MakeStateValue(serialized.comp);
    ops.pass = MakeStateValue(serialized.pass);
    ops.fail = MakeStateValue(serialized.fail);
    ops.zFail = MakeStateValue(serialized.zFail);
    return ops;
}

bool IsConstant(const PassStateValue& value, float constant)
{
    // The comparison is exact, and a named value does not count as constant even if its property
    // currently holds the same number.
    return value.name == -1 && value.value == constant;
}

bool AreDefaultStencilOps(const PassStateStencilOps& ops)
{
    return IsConstant(ops.comp, 8.0f) && IsConstant(ops.pass, 0.0f) && IsConstant(ops.fail, 0.0f) && IsConstant(ops.zFail, 0.0f);
}

float ResolveStateFloat(const PassStateValue& value, const ShaderPropertySheet* first, const ShaderPropertySheet* second)
{
    if (value.name == -1)
        return value.value;
    // The result is dereferenced unchecked, so the lookup has to supply a value even when neither
    // sheet has the property.
    return *static_cast<const float*>(ResolvePropertyFloat(first, second, value.name).value);
}

// Truncated towards zero and held in range; NaN and values past the int32
// range land on the nearer bound instead of being undefined.
int32_t ResolveStateInt(const PassStateValue& value, const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t low,
                        int32_t high)
{
    const float resolved = ResolveStateFloat(value, first, second);
    // Written as a negated >= because every comparison with NaN is false, which sends NaN to low.
    // With bounds 0 and 10, -0.5 gives 0, 2.9 gives 2 and 12.7 gives 10.
    if (!(resolved >= static_cast<float>(low)))
        return low;
    // INT32_MAX rounds up to 2147483648 as a float, so this test has to come before the cast,
    // which is undefined for that value.
    if (resolved >= static_cast<float>(high))
        return high;
    return std::clamp(static_cast<int32_t>(resolved), low, high);
}

uint8_t ResolveStateByte(const PassStateValue& value, const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t high)
{
    return static_cast<uint8_t>(ResolveStateInt(value, first, second, 0, high));
}

// face points at the first of four consecutive bytes, in the order comp, pass, fail, zFail; the
// layout of GfxStencilState must keep to it. enabled is only ever raised, so one face with
// non-default operations turns stencil on for both. Operations read from a property also turn it
// on, even if they resolve to 8, 0, 0, 0.
void ResolveStencilFace(const PassStateStencilOps& ops, const ShaderPropertySheet* first, const ShaderPropertySheet* second, uint8_t* face,
                        uint8_t& enabled)
{
    if (AreDefaultStencilOps(ops))
    {
        face[0] = 8;
        face[1] = face[2] = face[3] = 0;
        return;
    }
    face[0] = ResolveStateByte(ops.comp, first, second, 8);
    face[1] = ResolveStateByte(ops.pass, first, second, 7);
    face[2] = ResolveStateByte(ops.fail, first, second, 7);
    face[3] = ResolveStateByte(ops.zFail, first, second, 7);
    enabled = 1;
}

bool IsShadowCasterState(const SerializedShaderState& serialized)
{
    const auto position = serialized.m_Tags.tags.find(kTagLightMode);
    return position != serialized.m_Tags.tags.end() && position->second == kTagShadowCaster;
}

// Keeps the order of first appearance, which matters because the state hash runs over the names in
// list order.
void AddNameOnce(dynamic_array<int32_t>& names, int32_t name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}
} // namespace

void ResolveRenderStateDescriptions(const PassRenderState& state, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster, GfxStencilState& stencil)
{
    blend = GfxBlendState{};
    // Targets the loop below does not reach keep these values: without separate blending that is
    // targets 1 to 7.
    for (GfxBlendTargetState& target : blend.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = 1;
        target.srcBlendAlpha = 1;
    }
    for (int32_t i = 0; i < state.GetBlendTargetCount(); ++i)
    {
        const PassStateBlendTarget& source = state.renderTargets[i];
        GfxBlendTargetState& target = blend.renderTargets[i];
        target.srcBlend = ResolveStateByte(source.srcBlend, first, second, 10);
        target.dstBlend = ResolveStateByte(source.destBlend, first, second, 10);
        target.srcBlendAlpha = ResolveStateByte(source.srcBlendAlpha, first, second, 10);
        target.dstBlendAlpha = ResolveStateByte(source.destBlendAlpha, first, second, 10);
        target.blendOp = ResolveStateByte(source.blendOp, first, second, 35);
        target.blendOpAlpha = ResolveStateByte(source.blendOpAlpha, first, second, 35);
        target.writeMask = ResolveStateByte(source.colMask, first, second, 15);
    }
    blend.separateMRTBlend = state.separateBlend ? 1 : 0;
    // Compared as a float and not truncated, so 0.25 switches it on; zClip below is truncated, and
    // there 0.25 gives 0.
    blend.alphaToMask = ResolveStateFloat(state.alphaToMask, first, second) != 0.0f ? 1 : 0;

    // Unlike the other three descriptions, depth is not reset here; ResolveStateBlocks passes in a
    // zeroed one.
    depth.depthWrite = ResolveStateFloat(state.zWrite, first, second) != 0.0f ? 1 : 0;
    depth.depthFunc = ResolveStateByte(state.zTest, first, second, 8);

    raster = GfxRasterState{};
    raster.cullMode = ResolveStateInt(state.culling, first, second, 0, 2);
    raster.depthBias = ResolveStateInt(state.offsetUnits, first, second, INT32_MIN, INT32_MAX);
    raster.slopeScaledDepthBias = ResolveStateFloat(state.offsetFactor, first, second);
    raster.depthClip = ResolveStateByte(state.zClip, first, second, 1);

    stencil = GfxStencilState{};
    // The masks are not clamped to 255 but cut to their low eight bits: 256 becomes 0 and -1
    // becomes 255.
    stencil.readMask = static_cast<uint8_t>(ResolveStateInt(state.stencilReadMask, first, second, INT32_MIN, INT32_MAX));
    stencil.writeMask = static_cast<uint8_t>(ResolveStateInt(state.stencilWriteMask, first, second, INT32_MIN, INT32_MAX));
    const PassStateStencilOps* front = &state.stencilOpFront;
    const PassStateStencilOps* back = &state.stencilOpBack;
    // The general operations replace those of the face that the cull mode selects, so cullMode
    // must already be resolved. With cullMode 2, for example, the front face takes stencilOp while
    // the back face keeps stencilOpBack; with 0 both take stencilOp.
    if (!AreDefaultStencilOps(state.stencilOp))
    {
        if (raster.cullMode == 0)
            front = back = &state.stencilOp;
        else if (raster.cullMode == 1)
            back = &state.stencilOp;
        else
            front = &state.stencilOp;
    }
    ResolveStencilFace(*front, first, second, &stencil.stencilFuncFront, stencil.stencilEnable);
    ResolveStencilFace(*back, first, second, &stencil.stencilFuncBack, stencil.stencilEnable);
}

void PassState::Build(const SerializedShaderState& serialized, dynamic_array<int32_t>& passPropertyNames)
{
    PassRenderState& state = m_RenderState;
    state.culling = MakeStateValue(serialized.culling);
    state.offsetUnits = MakeStateValue(serialized.offsetUnits);
    state.offsetFactor = MakeStateValue(serialized.offsetFactor);
    state.zClip = MakeStateValue(serialized.zClip);
    // Both offsets must be the constant 1 for this; an offset driven by a property is left alone.
    if (IsConstant(state.offsetUnits, 1.0f) && IsConstant(state.offsetFactor, 1.0f) && IsShadowCasterState(serialized))
    {
        state.offsetUnits = PassStateValue{};
        state.offsetFactor = PassStateValue{};
    }
    state.separateBlend = serialized.rtSeparateBlend;
    for (int32_t i = 0; i < state.GetBlendTargetCount(); ++i)
    {
        const SerializedShaderRTBlendState& source = serialized.rtBlend[i];
        PassStateBlendTarget& target = state.renderTargets[i];
        target.srcBlend = MakeStateValue(source.srcBlend);
        target.destBlend = MakeStateValue(source.destBlend);
        target.srcBlendAlpha = MakeStateValue(source.srcBlendAlpha);
        target.destBlendAlpha = MakeStateValue(source.destBlendAlpha);
        target.blendOp = MakeStateValue(source.blendOp);
        target.blendOpAlpha = MakeStateValue(source.blendOpAlpha);
        target.colMask = MakeStateValue(source.colMask);
    }
    state.alphaToMask = MakeStateValue(serialized.alphaToMask);
    state.zTest = MakeStateValue(serialized.zTest);
    state.zWrite = MakeStateValue(serialized.zWrite);
    state.stencilRef = MakeStateValue(serialized.stencilRef);
    // The range check leaves out -1, which marks a constant, as well as built-in names.
    if (state.stencilRef.name >= 0 && state.stencilRef.name < kFirstBuiltinNameID)
        passPropertyNames.push_back(state.stencilRef.name);
    state.stencilReadMask = MakeStateValue(serialized.stencilReadMask);
    state.stencilWriteMask = MakeStateValue(serialized.stencilWriteMask);
    state.stencilOp = MakeStencilOps(serialized.stencilOp);
    state.stencilOpFront = MakeStencilOps(serialized.stencilOpFront);
    state.stencilOpBack = MakeStencilOps(serialized.stencilOpBack);
    SetGpuProgramID(serialized.gpuProgramID);
    // Without graphics (tools, headless loads) there is no global sheet and
    // property-named values resolve to their defaults.
    const ShaderPropertySheet* globalProperties = GetGlobalShaderProperties();
    // Has to stay last, since it resolves from the finished m_RenderState. An entry already cached
    // under key 0 would be kept as it is.
    GetOrCreateStateBlocks(0, globalProperties, globalProperties);
}

// Gathers names from every value that feeds the state blocks: with one blend target that is 7 + 1
// + 20 = 28 values, with eight 56 + 1 + 20 = 77. The stencil reference is not visited, as it is no
// part of the blocks and ResolveStencilReference reads it separately.
void PassState::CollectStatePropertyNames(const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames)
{
    // The pass's own list starts afresh on each call, while the shader-wide list only grows.
    m_StatePropertyNames.clear_dealloc();
    m_PropertyDriven = false;
    const auto visit = [this, &defaults](const PassStateValue& value) {
        if (value.name < 0 || value.name >= kFirstBuiltinNameID)
            return;
        AddNameOnce(m_StatePropertyNames, value.name);
        FastPropertyName name;
        name.index = value.name;
        if (defaults.FindFloatProperty(name) < 0)
            m_PropertyDriven = true;
    };
    const PassRenderState& state = m_RenderState;
    for (int32_t i = 0; i < state.GetBlendTargetCount(); ++i)
    {
        const PassStateBlendTarget& target = state.renderTargets[i];
        for (const PassStateValue* value : {&target.srcBlend, &target.destBlend, &target.srcBlendAlpha, &target.destBlendAlpha, &target.colMask,
                                            &target.blendOp, &target.blendOpAlpha})
            visit(*value);
    }
    visit(state.alphaToMask);
    for (const PassStateValue* value : {&state.zWrite, &state.zTest, &state.culling, &state.offsetUnits, &state.offsetFactor, &state.zClip,
                                        &state.stencilReadMask, &state.stencilWriteMask})
        visit(*value);
    for (const PassStateStencilOps* ops : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
    {
        for (const PassStateValue* value : {&ops->comp, &ops->pass, &ops->fail, &ops->zFail})
            visit(*value);
    }
    for (int32_t name : m_StatePropertyNames)
        AddNameOnce(shaderNames, name);
}

void PassState::ResolveStateBlocks(PassStateBlocks& blocks, const ShaderPropertySheet* first, const ShaderPropertySheet* second) const
{
    GfxDepthState depth{};
    GfxRasterState raster{};
    GfxStencilState stencil{};
    ResolveRenderStateDescriptions(m_RenderState, first, second, blocks.blendDescription, depth, raster, stencil);
    // Shaders also load without graphics (tools, headless runs): the
    // descriptions are kept, the objects stay null.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    blocks.blend = device.CreateBlendState(blocks.blendDescription);
    blocks.depth = device.CreateDepthState(depth);
    blocks.raster = device.CreateRasterState(raster);
    blocks.stencil = device.CreateStencilState(stencil);
    blocks.madeOnDevice = true;
}

// The key alone decides: if it is cached, the sheets are not looked at, so the same key must
// always stand for the same property values.
bool PassState::GetOrCreateStateBlocks(int32_t key, const ShaderPropertySheet* first, const ShaderPropertySheet* second)
{
    for (const PassStateBlocks& blocks : m_StateBlocks)
    {
        if (blocks.key == key)
            return false;
    }
    PassStateBlocks blocks;
    blocks.key = key;
    ResolveStateBlocks(blocks, first, second);
    // Growing the array can move its entries, so a pointer from FindStateBlocks must not be kept
    // across a call that adds one.
    m_StateBlocks.push_back(blocks);
    return true;
}

const PassStateBlocks* PassState::FindStateBlocks(int32_t key) const
{
    if (m_StateBlocks.empty())
        return nullptr;
    for (const PassStateBlocks& blocks : m_StateBlocks)
    {
        if (blocks.key == key)
            return &blocks;
    }
    // An unknown key is answered with the first entry, so a caller that needs an exact match has
    // to compare the key itself.
    return &m_StateBlocks[0];
}

// For example 3.7 gives 3, 3e9 gives INT32_MAX and NaN gives INT32_MIN.
int32_t PassState::ResolveStencilReference(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const
{
    return ResolveStateInt(m_RenderState.stencilRef, first, second, INT32_MIN, INT32_MAX);
}

// Judges the values resolved when the first entry was made; a property that later selects another
// blend operation is not checked here.
bool PassState::IsBlendSupported() const
{
    if (IsInvalid())
        return false;
    if (m_StateBlocks.empty())
        return true;
    const GfxBlendState& blend = m_StateBlocks[0].blendDescription;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (blend.separateMRTBlend != 0 && !caps.hasIndependentBlend)
        return false;
    // Without separate blending only target 0 was filled from the pass, so the others need no
    // check.
    const int32_t targetCount = blend.separateMRTBlend != 0 ? 8 : 1;
    for (int32_t i = 0; i < targetCount; ++i)
    {
        const int32_t op = blend.renderTargets[i].blendOp;
        const int32_t alphaOp = blend.renderTargets[i].blendOpAlpha;
        for (const int32_t value : {op, alphaOp})
        {
            // Colour and alpha operations are tested alike: 3 and 4 need min/max support, 5 to 20
            // logic operations.
            if ((value == 3 || value == 4) && !caps.hasBlendMinMax)
                return false;
            if (value >= 5 && value <= 20 && !caps.hasBlendLogicOps)
                return false;
        }
        // Operations from 21 up need their own capability and must be the same for colour and
        // alpha: 21 with 21 passes if the device has it, 21 with 0 fails on any device.
        if (op >= 21 && (op != alphaOp || !caps.hasBlendAdvanced))
            return false;
        // Catches the opposite mix, such as colour 0 with alpha 21, which the test above lets
        // through because it starts from the colour operation.
        if (alphaOp >= 21 && alphaOp != op)
            return false;
    }
    return true;
}
} // namespace Prismal
