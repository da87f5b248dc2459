/*
 * Checks the mapping between shader tag names and integer ids in both directions. Id 0 stands for
 * an empty or invalid name, the built-in tags hold fixed ids, and names first seen later take the
 * next free ones. The exact numbers hold because the fixture makes the registries afresh before
 * each test.
 */
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using ShaderTagsTest = ShaderRegistriesTest;

TEST_F(ShaderTagsTest, EmptyAndInvalidAreZero)
{
    EXPECT_EQ(GetShaderTagID(""), 0);
    EXPECT_EQ(GetShaderTagID(core::string()), 0);
    EXPECT_EQ(GetShaderTagID("<invalid>"), 0);
    EXPECT_EQ(GetShaderTagName(0), "");
}

TEST_F(ShaderTagsTest, BuiltinTagsHaveFixedIdsIgnoringCase)
{
    EXPECT_EQ(GetShaderTagID("lightmode"), 1);
    EXPECT_EQ(GetShaderTagID("ShadowCaster"), 2);
    EXPECT_EQ(GetShaderTagID("VERTEX"), 4);
    EXPECT_EQ(GetShaderTagID("Vertex"), 4);
    EXPECT_EQ(GetShaderTagName(4), "Vertex");
    EXPECT_EQ(kTagLightMode, 1);
    EXPECT_EQ(kTagRenderType, 14);
    EXPECT_EQ(kTagRenderPipeline, 17);
    EXPECT_EQ(GetShaderTagName(kTagRenderPipeline), "RenderPipeline");
}

TEST_F(ShaderTagsTest, PassTypeTableSharesEarlierIds)
{
    // Pass types whose name is already a tag reuse its id (4, 5, 6, 2 and 3); the other ten take
    // 18 to 27 in table order.
    const ShaderTagID expected[kPassTypeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int32_t i = 0; i < kPassTypeCount; ++i)
        EXPECT_EQ(kPassTypeTagIDs[i], expected[i]) << i;
    EXPECT_EQ(kPassTypeTagIDs[kPassTypeVertex], kTagVertex);
    EXPECT_EQ(kPassTypeTagIDs[kPassTypeShadowCaster], kTagShadowCaster);
    EXPECT_EQ(GetShaderTagName(kPassTypeTagIDs[kPassTypeForwardBase]), "FORWARDBASE");
}

TEST_F(ShaderTagsTest, NewNamesFollowTheBuiltinOnes)
{
    // The built-in ids end at 27. The second spelling finds the same entry, so the next new name
    // gets 29, not 30.
    EXPECT_EQ(GetShaderTagID("Opaque"), 28);
    EXPECT_EQ(GetShaderTagID("OPAQUE"), 28);
    EXPECT_EQ(GetShaderTagName(28), "Opaque");
    EXPECT_EQ(GetShaderTagID("Transparent"), 29);
    EXPECT_EQ(GetShaderTagName(1000), "<unknown tag>");
    EXPECT_EQ(GetShaderTagName(-3), "<unknown tag>");
}
} // namespace
