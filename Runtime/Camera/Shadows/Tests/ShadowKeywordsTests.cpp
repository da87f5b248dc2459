/*
 * Checks the keyword and constant setup that tells receivers how to sample shadows, and the
 * quality and device tests that decide whether there are shadows at all. Keyword tests work on a
 * local pass context and compare its shadow bits. The quality tests share one level installed in
 * the manager slot, which they edit in place between queries.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"

using namespace ShadowTesting;

namespace
{
// Writes one character per shadow keyword in ascending id order, so a whole state compares as one
// string. It relies on the ids from depth to single cascade being consecutive.
std::string ShadowBits(const ShaderPassContext& context)
{
    std::string bits;
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        bits += context.keywords.IsEnabled(keyword) ? '1' : '0';
    return bits;
}
} // namespace

TEST(ShadowKeywords, FollowTheLightTheShadowTypeAndTheProjection)
{
    struct Case
    {
        int32_t lightType;
        int32_t shadowType;
        int32_t projection;
        bool screenSpace;
        bool softAllowed;
        // Bits 5 to 10: depth, screen, cube, soft, split spheres, single cascade.
        const char* expected;
    };
    // Reading \"010110\": screen, soft and split spheres are on. Projection 0 drops the spheres, a
    // disallowed soft request drops the soft bit, and a point light swaps depth for cube. Shadow
    // type 0 keeps only depth, even with projection 1.
    const Case cases[] = {
        {kLightDirectional, 1, 1, false, true, "100010"}, {kLightDirectional, 2, 1, true, true, "010110"},
        {kLightDirectional, 2, 0, false, false, "100000"}, {kLightPoint, 2, 1, false, true, "001100"},
        {kLightSpot, 1, 1, false, true, "100000"},        {kLightDirectional, 0, 1, false, true, "100000"},
    };
    for (const Case& c : cases)
    {
        ShaderPassContext context(kMemShader);
        // A leftover cube bit must vanish for the lights that are not point lights, so setting the
        // keywords has to clear old ones too.
        context.keywords.Enable(kKeywordShadowsCube);
        SetShadowKeywords(context, c.lightType, c.shadowType, c.projection, c.screenSpace, c.softAllowed);
        EXPECT_EQ(ShadowBits(context), c.expected) << c.lightType << " " << c.shadowType << " " << c.projection;
        ClearShadowKeywords(context);
        EXPECT_EQ(ShadowBits(context), "000000");
    }
}

TEST(ShadowKeywords, OneCascadeSetsTheSingleCascadeKeywordAndStillWritesTheSplits)
{
    ShaderPassContext context(kMemShader);
    BuiltinShaderValues builtins;
    Matrix4x4f matrices[4];
    // The x scales are 1, 1/2, 1/3 and 1/4. Dividing the first by each gives 1, 2, 3 and 4, which
    // is where the expected 2 in y and 4 in w of vector 61 come from.
    for (int k = 0; k < 4; ++k)
    {
        matrices[k] = Matrix4x4f::identity;
        matrices[k].Get(0, 0) = 1.0f / static_cast<float>(k + 1);
    }
    const float splits[5] = {0.3f, 20.0f, 20.2f, 20.402f, 20.606f};
    const Vector4f spheres[4] = {Vector4f(1, 2, 3, 16), Vector4f(0, 0, 0, 25), Vector4f(0, 0, 0, 36), Vector4f(0, 0, 0, 49)};
    SetCascadedShadowConstants(builtins, matrices, 1, splits, spheres, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    // Five split distances make two overlapping vectors: 54 holds where each cascade begins and 55
    // where it ends. The unused ones are written as well.
    EXPECT_EQ(builtins.vectors[54], Vector4f(0.3f, 20.0f, 20.2f, 20.402f));
    EXPECT_EQ(builtins.vectors[55], Vector4f(20.0f, 20.2f, 20.402f, 20.606f));
    EXPECT_EQ(builtins.vectors[56], Vector4f(1, 2, 3, 16));
    EXPECT_EQ(builtins.vectors[60], Vector4f(16, 25, 36, 49));
    EXPECT_NEAR(builtins.vectors[61].y, 2.0f, 1e-4f);
    EXPECT_NEAR(builtins.vectors[61].w, 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(builtins.matrices[7].Get(0, 0), 0.5f);
    EXPECT_TRUE(builtins.isDirty);
    SetCascadedShadowConstants(builtins, matrices, 4, splits, spheres, context);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
}

class ShadowQualityTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        quality = CreateObjectFromCode<QualitySettings>();
        m_Created.push_back(quality);
        quality->GetLevels().push_back(QualitySetting());
        quality->SetCurrentIndexNoApply(0);
        SetManagerInSlot(kQualitySettingsSlot, quality);
    }
    void TearDown() override
    {
        SetManagerInSlot(kQualitySettingsSlot, nullptr);
        ShadowTest::TearDown();
    }
    QualitySettings* quality = nullptr;
};

// Walks one condition at a time. Passing true also demands a shadow distance above 0, while
// passing false ignores the distance, as the pair of checks at distance 0 shows.
TEST_F(ShadowQualityTest, QualityShadowsZeroTurnsEveryShadowTestOff)
{
    QualitySetting& level = quality->GetLevels()[0];
    level.shadows = 0;
    level.shadowDistance = 50.0f;
    EXPECT_FALSE(AreShadowsEnabled(true));
    EXPECT_FALSE(AreShadowsEnabled(false));
    EXPECT_FALSE(AreSoftShadowsEnabled(AreShadowsEnabled(false), true, level.shadows, level.shadowDistance));
    level.shadows = 2;
    EXPECT_TRUE(AreShadowsEnabled(true));
    EXPECT_TRUE(AreSoftShadowsEnabled(true, true, level.shadows, level.shadowDistance));
    EXPECT_FALSE(AreSoftShadowsEnabled(true, true, 1, level.shadowDistance));
    level.shadowDistance = 0.0f;
    EXPECT_FALSE(AreShadowsEnabled(true));
    EXPECT_TRUE(AreShadowsEnabled(false));

    ShadowDeviceCaps caps = MakeCaps();
    // The veto turns off soft shadows only. The second override then removes shadows altogether,
    // so the final false comes from the device: the same query was true just before with this
    // level.
    caps.softShadowVeto = true;
    ScopedShadowDeviceCapsOverride veto(caps);
    EXPECT_FALSE(AreSoftShadowsEnabled(true, true, 2, 10.0f));
    caps.shadows = false;
    ScopedShadowDeviceCapsOverride none(caps);
    EXPECT_FALSE(DeviceSupportsShadows());
    EXPECT_FALSE(AreShadowsEnabled(false));
}
