/*
 * Checks how a pass's serialized render state becomes device state descriptions and cached state
 * blocks. Values are constants or property names; resolving reads names from up to two sheets,
 * then truncates, clamps or wraps the numbers for the blend, depth, raster and stencil
 * descriptions. Build turns the serialized form into a PassState, creates the blocks for key 0 and
 * collects the property names it uses. The fixture puts in a recording device and restores the
 * global graphics caps, which the blend support test changes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Index -1 means that no property name is attached, so the number itself is used.
Prismal::PassStateValue Constant(float value)
{
    return Prismal::PassStateValue{value, -1};
}

// The 0 is the value that remains when neither sheet supplies the property.
Prismal::PassStateValue Named(const char* name)
{
    return Prismal::PassStateValue{0.0f, FastPropertyName(name).index};
}

struct ResolvedDescriptions
{
    GfxBlendState blend{};
    GfxDepthState depth{};
    GfxRasterState raster{};
    GfxStencilState stencil{};
};

// Both sheets may be null, which is enough for states made of constants.
ResolvedDescriptions Resolve(const Prismal::PassRenderState& state, const ShaderPropertySheet* first = nullptr,
                             const ShaderPropertySheet* second = nullptr)
{
    ResolvedDescriptions out;
    Prismal::ResolveRenderStateDescriptions(state, first, second, out.blend, out.depth, out.raster, out.stencil);
    return out;
}
} // namespace

class PassStateTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        // Copied before any test edits the global caps, so TearDown can put them back for later
        // tests.
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The device is a member and dies after TearDown, so the global pointer is cleared while
        // the device still exists.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        ShaderRegistriesTest::TearDown();
    }

    RecordingGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(PassStateTest, ShadowCasterConstantOffsetsOfOneBecomeZero)
{
    struct Case
    {
        float units, factor;
        bool shadowCaster;
        int32_t bias;
        float slope;
    };
    // Only a shadow caster with both offsets equal to 1 drops to zero. Changing either number
    // keeps both, so units 2 and factor 1 give bias 2 and slope 1, and the same 1 and 1 stay for
    // another light mode.
    const Case cases[] = {{1, 1, true, 0, 0.0f}, {2, 1, true, 2, 1.0f}, {1, 2, true, 1, 2.0f}, {1, 1, false, 1, 1.0f}};
    for (const Case& c : cases)
    {
        SerializedShaderState serialized;
        serialized.offsetUnits.val = c.units;
        serialized.offsetFactor.val = c.factor;
        if (c.shadowCaster)
            serialized.m_Tags.tags[kTagLightMode] = kTagShadowCaster;
        else
            serialized.m_Tags.tags[kTagLightMode] = GetShaderTagID("ForwardBase");
        Prismal::PassState state;
        dynamic_array<int32_t> names(kMemTempAlloc);
        // Build has to see the tags, because the light mode decides whether the offsets are
        // dropped.
        state.Build(serialized, names);
        const ResolvedDescriptions out = Resolve(state.GetRenderState());
        EXPECT_EQ(out.raster.depthBias, c.bias) << c.units << " " << c.factor << " " << c.shadowCaster;
        EXPECT_EQ(out.raster.slopeScaledDepthBias, c.slope) << c.units << " " << c.factor << " " << c.shadowCaster;
    }
}

TEST_F(PassStateTest, ResolvedValuesAreTruncatedAndClamped)
{
    Prismal::PassRenderState state;
    Prismal::PassStateBlendTarget& target = state.renderTargets[0];
    // Truncated first and then limited to 10, so 12.7 gives 10, while 4.9 below becomes 4 and -3
    // becomes 0.
    target.srcBlend = Constant(12.7f);
    target.destBlend = Constant(-3.0f);
    target.srcBlendAlpha = Constant(4.9f);
    target.destBlendAlpha = Constant(11.0f);
    // Blend operations are limited to 0 through 35.
    target.blendOp = Constant(40.0f);
    target.blendOpAlpha = Constant(-1.0f);
    // The colour mask is clamped and not masked: 20 gives 15, whereas keeping its low four bits
    // would give 4.
    target.colMask = Constant(20.0f);
    // Switches test for non-zero before any truncation, so 0.5 counts as on, as does the -2 for
    // zWrite.
    state.alphaToMask = Constant(0.5f);
    state.zWrite = Constant(-2.0f);
    state.zTest = Constant(9.0f);
    state.culling = Constant(5.0f);
    // Truncation goes toward zero, so -2.9 becomes -2 and not -3. The slope factor stays a float.
    state.offsetUnits = Constant(-2.9f);
    state.offsetFactor = Constant(1.5f);
    state.zClip = Constant(3.0f);
    // Stencil masks wrap to eight bits instead of clamping: 300 - 256 leaves 44. 255.9 truncates
    // to 255.
    state.stencilReadMask = Constant(300.0f);
    state.stencilWriteMask = Constant(255.9f);
    const ResolvedDescriptions out = Resolve(state);
    const GfxBlendTargetState& blend = out.blend.renderTargets[0];
    EXPECT_EQ((std::vector<int>{blend.srcBlend, blend.dstBlend, blend.srcBlendAlpha, blend.dstBlendAlpha, blend.blendOp, blend.blendOpAlpha,
                                blend.writeMask}),
              (std::vector<int>{10, 0, 4, 10, 35, 0, 15}));
    EXPECT_EQ(out.blend.alphaToMask, 1);
    EXPECT_EQ(out.depth.depthWrite, 1);
    EXPECT_EQ(out.depth.depthFunc, 8);
    EXPECT_EQ(out.raster.cullMode, 2);
    EXPECT_EQ(out.raster.depthBias, -2);
    EXPECT_EQ(out.raster.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(out.raster.depthClip, 1);
    EXPECT_EQ(out.stencil.readMask, 44);
    EXPECT_EQ(out.stencil.writeMask, 255);
    // Only render target 0 is resolved without separate blending.
    EXPECT_EQ(out.blend.renderTargets[1].writeMask, 15);
    // Target 1 shows 1 and not the 10 of target 0, so the first target is not copied to the
    // others.
    EXPECT_EQ(out.blend.renderTargets[1].srcBlend, 1);

    // Covers the lower end of the cull range, and the upper ends for stencil: comparison 12 is cut
    // to 8 and operation 9 to 7.
    state.culling = Constant(-1.0f);
    state.stencilOp.comp = Constant(12.0f);
    state.stencilOp.pass = Constant(9.0f);
    const ResolvedDescriptions negative = Resolve(state);
    EXPECT_EQ(negative.raster.cullMode, 0);
    EXPECT_EQ(negative.stencil.stencilFuncFront, 8);
    EXPECT_EQ(negative.stencil.stencilPassOpFront, 7);
}

TEST_F(PassStateTest, StencilFacesFollowTheCullModeWhenTheGeneralOperationsAreSet)
{
    // comp of the general, front and back operations: 3, 4 and 5.
    struct Case
    {
        int cull;
        bool generalSet;
        int front, back;
    };
    // While the general operation is left at its default, each face uses its own. Once it is set,
    // cull 0 gives both faces the general 3, cull 1 leaves the front its own 4, and cull 2 leaves
    // the back its own 5.
    const Case cases[] = {{0, false, 4, 5}, {1, false, 4, 5}, {2, false, 4, 5}, {0, true, 3, 3}, {1, true, 4, 3}, {2, true, 3, 5}};
    for (const Case& c : cases)
    {
        Prismal::PassRenderState state;
        state.culling = Constant(static_cast<float>(c.cull));
        if (c.generalSet)
            state.stencilOp.comp = Constant(3.0f);
        state.stencilOpFront.comp = Constant(4.0f);
        state.stencilOpBack.comp = Constant(5.0f);
        const ResolvedDescriptions out = Resolve(state);
        EXPECT_EQ(out.stencil.stencilFuncFront, c.front) << c.cull << " " << c.generalSet;
        EXPECT_EQ(out.stencil.stencilFuncBack, c.back) << c.cull << " " << c.generalSet;
        // Any of these comparisons differs from the default, which is enough to enable stencil.
        EXPECT_EQ(out.stencil.stencilEnable, 1);
    }
    // An untouched state keeps stencil off, with comparison 8 on both faces.
    const ResolvedDescriptions defaults = Resolve(Prismal::PassRenderState());
    EXPECT_EQ(defaults.stencil.stencilEnable, 0);
    EXPECT_EQ(defaults.stencil.stencilFuncFront, 8);
    EXPECT_EQ(defaults.stencil.stencilFuncBack, 8);
}

TEST_F(PassStateTest, NamedValuesReadTheFirstSheetThenTheSecond)
{
    Prismal::PassRenderState state;
    state.zTest = Named("_StateZTest");
    state.culling = Named("_StateCull");
    ShaderPropertySheet first(kMemTempAlloc);
    ShaderPropertySheet second(kMemTempAlloc);
    // "_StateZTest" is in both sheets, so reading 3 and not 6 shows that the first wins.
    // "_StateCull" is only in the second, which must then supply it.
    first.SetFloat(FastPropertyName("_StateZTest"), 0, 3.0f);
    second.SetFloat(FastPropertyName("_StateZTest"), 0, 6.0f);
    second.SetFloat(FastPropertyName("_StateCull"), 0, 1.0f);
    const ResolvedDescriptions out = Resolve(state, &first, &second);
    EXPECT_EQ(out.depth.depthFunc, 3);
    EXPECT_EQ(out.raster.cullMode, 1);
    // With no sheet at all the name resolves to the 0 stored by Named.
    EXPECT_EQ(Resolve(state).depth.depthFunc, 0);
}

TEST_F(PassStateTest, BuildCachesKeyZeroAndAnUnknownKeyFallsBackToIt)
{
    SerializedShaderState serialized;
    serialized.stencilRef.name = FastPropertyName("_StencilRefProp");
    serialized.gpuProgramID = 12;
    Prismal::PassState state;
    dynamic_array<int32_t> names(kMemTempAlloc);
    state.Build(serialized, names);
    EXPECT_EQ(state.GetGpuProgramID(), 12);
    // The stencil reference name is reported to the caller's list even though it is the only
    // property used.
    EXPECT_EQ(names.size(), 1u);
    // Build itself creates one set of device objects, those for key 0.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateBlendState), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateStencilState), 1);
    ASSERT_EQ(state.GetStateBlockCache().size(), 1u);
    // Key 7 has no blocks yet, so the lookup returns the entry for key 0 instead of null.
    EXPECT_EQ(state.FindStateBlocks(7), &state.GetStateBlockCache()[0]);

    // True means that blocks were created; the repeated call finds key 7 and returns false.
    EXPECT_TRUE(state.GetOrCreateStateBlocks(7, nullptr, nullptr));
    EXPECT_FALSE(state.GetOrCreateStateBlocks(7, nullptr, nullptr));
    // One creation from Build and one for key 7. The new key gets its own objects although it
    // resolves to the same values.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateBlendState), 2);
    EXPECT_EQ(state.FindStateBlocks(7)->key, 7);
}

TEST_F(PassStateTest, CollectedNamesAreRegisteredOnesAndDriveStateWhenNotDefaultFloats)
{
    Prismal::PassState state;
    Prismal::PassRenderState& render = state.GetRenderState();
    // The names are set out of order and with a repeat on purpose. The result lists "_Src" before
    // "_Mask" and only once. "_Unused" is skipped because target 1 does not count without separate
    // blending, and "_RefOnly" because the stencil reference is not one of the collected names.
    render.renderTargets[0].colMask = Named("_Mask");
    render.renderTargets[0].srcBlend = Named("_Src");
    render.renderTargets[1].srcBlend = Named("_Unused");
    render.stencilOpBack.zFail = Named("_Src");
    render.stencilRef = Named("_RefOnly");
    ShaderPropertySheet defaults(kMemTempAlloc);
    defaults.SetFloat(FastPropertyName("_Src"), 0, 1.0f);
    defaults.SetFloat(FastPropertyName("_Mask"), 0, 1.0f);
    dynamic_array<int32_t> shaderNames(kMemTempAlloc);
    // "_Mask" is already known to the shader, so collecting must add only "_Src", giving two
    // names.
    shaderNames.push_back(FastPropertyName("_Mask").index);
    state.CollectStatePropertyNames(defaults, shaderNames);
    EXPECT_EQ(std::vector<int32_t>(state.GetStatePropertyNames().begin(), state.GetStatePropertyNames().end()),
              (std::vector<int32_t>{FastPropertyName("_Src").index, FastPropertyName("_Mask").index}));
    // Both collected names have float defaults, so the state stays cached per key.
    EXPECT_FALSE(state.IsPropertyDriven());
    EXPECT_EQ(shaderNames.size(), 2u);

    // A single name without a float default is enough to make the whole state property driven.
    render.zTest = Named("_NotInDefaults");
    state.CollectStatePropertyNames(defaults, shaderNames);
    EXPECT_TRUE(state.IsPropertyDriven());
    // Collecting a second time adds the new name without repeating the earlier two.
    EXPECT_EQ(state.GetStatePropertyNames().size(), 3u);
}

TEST_F(PassStateTest, BlendSupportFollowsTheCaps)
{
    struct Case
    {
        int op, alphaOp;
        bool separate, minMax, logic, advanced, independent;
        bool supported;
    };
    // Each row turns on just enough caps to show one rule. Operation 3 needs min/max, 5 needs
    // logic operations and 21 needs advanced blending. Advanced operations must also be the same
    // for colour and alpha, so 21 with 22 fails where 21 with 21 passes. Separate blending needs
    // the independent blend cap.
    const Case cases[] = {
        {0, 0, false, false, false, false, false, true},  {3, 0, false, false, false, false, false, false},
        {0, 4, false, true, false, false, false, true},   {5, 0, false, true, false, false, false, false},
        {0, 20, false, true, true, false, false, true},   {21, 21, false, true, true, false, false, false},
        {21, 21, false, true, true, true, false, true},   {21, 22, false, true, true, true, false, false},
        {0, 22, false, true, true, true, false, false},   {0, 0, true, true, true, true, false, false},
        {0, 0, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        // A reference to the global caps, so the edits reach the code under test; they are made
        // before Build so that it sees them too.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendMinMax = c.minMax;
        caps.hasBlendLogicOps = c.logic;
        caps.hasBlendAdvanced = c.advanced;
        caps.hasIndependentBlend = c.independent;
        SerializedShaderState serialized;
        serialized.rtSeparateBlend = c.separate;
        serialized.rtBlend[0].blendOp.val = static_cast<float>(c.op);
        serialized.rtBlend[0].blendOpAlpha.val = static_cast<float>(c.alphaOp);
        Prismal::PassState state;
        dynamic_array<int32_t> names(kMemTempAlloc);
        state.Build(serialized, names);
        EXPECT_EQ(state.IsBlendSupported(), c.supported) << c.op << " " << c.alphaOp << " " << c.separate;
        // Marking the state invalid overrides the caps, which shows in the rows that were
        // supported a moment before.
        state.SetInvalid();
        EXPECT_FALSE(state.IsBlendSupported());
    }
}
