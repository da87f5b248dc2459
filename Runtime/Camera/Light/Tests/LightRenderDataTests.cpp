/*
 * Checks a light's render record from creation to its last release: default values, copying,
 * clamping of settings, derived values such as final colour and area range, and the read-only
 * questions asked of it. Some tests create a bare record, write its fields directly and call one
 * function on it; others go through a Light's setters and read the record back. A bare record
 * starts with one reference, so those tests end with Release. Tests that need other collaborators
 * replace function hooks through a seam before creating the records or lights that use them.
 */
#include <cstring>
#include <cmath>
#include <functional>

#include "Runtime/Camera/Light/LightQueries.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
// Command-buffer lists as tokens: how many were made and destroyed shows that
// each record frees its lists exactly once.
struct LightRecordBufferCounts
{
    // The hooks are plain functions with no state of their own, so they count in statics. The
    // values carry over from test to test, and a test that reads them must first set both to 0.
    static inline int copies = 0;
    static inline int destroyed = 0;
};
// Returns the source pointer itself instead of allocating, so a record and its copy hold the same
// token. This works only together with DestroyCountedBuffers, which frees nothing; the const_cast
// is harmless because the lists are not written here.
LightCommandBufferLists* CopyCountedBuffers(const LightCommandBufferLists& source, MemLabelId)
{
    ++LightRecordBufferCounts::copies;
    return const_cast<LightCommandBufferLists*>(&source);
}
// Only counts the call. The pointer may be the address of a static token that two records share,
// so deleting it here would be an invalid free.
void DestroyCountedBuffers(LightCommandBufferLists*, MemLabelId)
{
    ++LightRecordBufferCounts::destroyed;
}

using LightRenderDataTest = LightTest;

// Pins the defaults first, then changes one or more fields of each kind and resets. The baking
// output is the exception: Create gives it default values, yet Reset leaves whatever is stored
// there.
TEST_F(LightRenderDataTest, NewRecordHoldsTheResetValuesAndResetKeepsTheBakingOutput)
{
    LightRenderData* data = LightRenderData::Create(kMemLight);
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(kInstanceIDNone, data->ownerInstanceID);
    EXPECT_EQ(kLightPoint, data->type);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), data->color);
    EXPECT_EQ(0xFFFFFFFFu, data->cullingMask);
    EXPECT_EQ(1.0f, data->intensity);
    EXPECT_EQ(10.0f, data->range);
    EXPECT_EQ(Vector2f(1, 1), data->areaSize);
    EXPECT_EQ(30.0f, data->spotAngle);
    EXPECT_EQ(10.0f, data->cookieSize);
    // The record starts with derived values that match its settings: the half angle of 30 degrees
    // is 15, with cotangent 3.7320508 and inverse cosine 1.0352762. They need no update call
    // before the first read.
    EXPECT_FLOAT_EQ(3.7320508f, data->cotanHalfSpotAngle);
    EXPECT_FLOAT_EQ(1.0352762f, data->invCosHalfSpotAngle);
    EXPECT_EQ(-1, data->bakingOutput.probeOcclusionLightIndex);
    EXPECT_EQ(-1, data->bakingOutput.occlusionMaskChannel);
    EXPECT_EQ(4, data->bakingOutput.lightmapBakeType);
    EXPECT_EQ(2, data->bakingOutput.mixedLightingMode);
    EXPECT_EQ(0, data->bakingOutput.isBaked);
    EXPECT_EQ(4, data->lightmapping);
    EXPECT_EQ(6570.0f, data->colorTemperature);
    EXPECT_EQ(0, data->shadows.type);
    EXPECT_EQ(-1, data->shadows.resolution);
    EXPECT_EQ(-1, data->shadows.customResolution);
    EXPECT_EQ(1.0f, data->shadows.strength);
    EXPECT_EQ(0.05f, data->shadows.bias);
    EXPECT_EQ(0.4f, data->shadows.normalBias);
    EXPECT_EQ(0.2f, data->shadows.nearPlane);
    EXPECT_EQ(1.0f, data->bounceIntensity);
    // Also derived from the defaults: intensity 1 and a 1 x 1 area give sqrt(200 * 1 - 1) * 1 *
    // 0.5 = 7.053368.
    EXPECT_FLOAT_EQ(7.053368f, data->areaRange);
    // Compares bytes rather than values, so even a -0.0 in place of 0.0 would fail.
    EXPECT_EQ(0, std::memcmp(&Matrix4x4f::identity, &data->localToWorldNoScale, sizeof(Matrix4x4f)));
    // The optional block is allocated on first demand; this getter does not create it and returns
    // null until GetOrCreateOptionalBlock has been called.
    EXPECT_EQ(nullptr, data->GetOptionalBlock());

    data->type = kLightSpot;
    data->intensity = 3.0f;
    data->shadows.bias = 2.0f;
    data->finalColor = ColorRGBAf(2, 2, 2, 2);
    // In order: probe occlusion index 3, mask channel 1, bake type 1, mixed mode 0, baked 1. The
    // index, bake type and baked flag checked after the reset all differ from their defaults of
    // -1, 4 and 0, so a reset that touched them would show.
    data->bakingOutput = LightBakingOutput{3, 1, 1, 0, 1};
    data->GetOrCreateOptionalBlock()[5] = 7;
    data->Reset();
    EXPECT_EQ(kLightPoint, data->type);
    EXPECT_EQ(1.0f, data->intensity);
    EXPECT_EQ(0.05f, data->shadows.bias);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), data->finalColor);
    EXPECT_EQ(nullptr, data->GetOptionalBlock()) << "reset frees the block";
    EXPECT_EQ(3, data->bakingOutput.probeOcclusionLightIndex) << "the bake's output survives a reset";
    EXPECT_EQ(1, data->bakingOutput.lightmapBakeType);
    EXPECT_EQ(1, data->bakingOutput.isBaked);
    data->Release();
}

// Follows a source with two holders and one copy through to their ends. A copy needs its own
// optional block and its own buffer lists, because each record frees what it holds when its last
// reference goes.
TEST_F(LightRenderDataTest, CopyTakesEveryFieldTheBlockAndTheBuffersAndEachRecordFreesItsOwnOnce)
{
    Seam<LightRenderDataModules>::ScopedOverride lightRenderDataModulesSeam;
    LightRecordBufferCounts::copies = LightRecordBufferCounts::destroyed = 0;
    lightRenderDataModulesSeam->copyCommandBuffers = &CopyCountedBuffers;
    lightRenderDataModulesSeam->destroyCommandBuffers = &DestroyCountedBuffers;
    // Static storage gives the token an address that stays valid for the whole test. It stands in
    // for buffer lists and is never read as one, which holds only while both counting hooks are
    // installed.
    static int token = 0;
    LightRenderData* source = LightRenderData::Create(kMemLight);
    source->commandBuffers = reinterpret_cast<LightCommandBufferLists*>(&token);
    source->color = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    source->shadows.customResolution = 1234;
    source->GetOrCreateOptionalBlock()[127] = 9;
    // Raises the source to two references before the copy is made, which shows that the copy
    // starts at 1 and does not inherit the source's count.
    source->AddRef();
    LightRenderData* copy = LightRenderData::CreateCopy(*source);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(2, source->GetRefCount());
    EXPECT_EQ(source->color, copy->color);
    EXPECT_EQ(1234, copy->shadows.customResolution);
    ASSERT_NE(nullptr, copy->GetOptionalBlock());
    // Different addresses with equal content prove a deep copy. With a shared block, releasing
    // both records would free it twice.
    EXPECT_NE(source->GetOptionalBlock(), copy->GetOptionalBlock());
    EXPECT_EQ(9, copy->GetOptionalBlock()[127]);
    EXPECT_EQ(1, LightRecordBufferCounts::copies);

    source->Release();
    EXPECT_EQ(0, LightRecordBufferCounts::destroyed) << "one holder left";
    // The source's last reference goes first, while the copy is still alive; the copy must not
    // depend on the source, and its own release brings the count to 2.
    source->Release();
    EXPECT_EQ(1, LightRecordBufferCounts::destroyed);
    copy->Release();
    EXPECT_EQ(2, LightRecordBufferCounts::destroyed);
}

// One row of the consistency table: set spoils or fills a fresh record, and holds judges it after
// CheckConsistency. Both are callables, so a row can touch several fields that affect each other,
// such as range and near plane.
struct ConsistencyCase
{
    const char* name;
    std::function<void(LightRenderData&)> set;
    std::function<bool(const LightRenderData&)> holds;
};

// Out-of-range values are pulled to the nearest limit, not refused. Spot angles stay within 1 to
// 179 degrees, which keeps the half-angle terms finite: the cotangent has no finite value at 0,
// nor the inverse cosine at 180. The near plane's lower limit follows the range, at 1% of it but
// at most 0.1: range 5 gives 0.05, while 10 and 50 both give 0.1. Rectangle and disc lights are
// forced to lightmapping 2 whatever was stored.
TEST_F(LightRenderDataTest, ConsistencyKeepsEverySettingInItsRange)
{
    const ConsistencyCase cases[] = {
        {"type below 0", [](LightRenderData& d) { d.type = -3; }, [](const LightRenderData& d) { return d.type == 0; }},
        {"type above 4", [](LightRenderData& d) { d.type = 9; }, [](const LightRenderData& d) { return d.type == 4; }},
        {"lightmapping 3", [](LightRenderData& d) { d.lightmapping = 3; }, [](const LightRenderData& d) { return d.lightmapping == 4; }},
        {"lightmapping 1 kept", [](LightRenderData& d) { d.lightmapping = 1; }, [](const LightRenderData& d) { return d.lightmapping == 1; }},
        {"area light baked", [](LightRenderData& d) { d.type = kLightRectangle; d.lightmapping = 4; },
         [](const LightRenderData& d) { return d.lightmapping == 2; }},
        {"disc light baked", [](LightRenderData& d) { d.type = kLightDisc; d.lightmapping = 1; },
         [](const LightRenderData& d) { return d.lightmapping == 2; }},
        {"negative range", [](LightRenderData& d) { d.range = -2; }, [](const LightRenderData& d) { return d.range == 0; }},
        {"negative intensity", [](LightRenderData& d) { d.intensity = -1; }, [](const LightRenderData& d) { return d.intensity == 0; }},
        {"negative area size", [](LightRenderData& d) { d.areaSize = Vector2f(-1, -2); },
         [](const LightRenderData& d) { return d.areaSize == Vector2f(0, 0); }},
        {"negative cookie size", [](LightRenderData& d) { d.cookieSize = -5; }, [](const LightRenderData& d) { return d.cookieSize == 0; }},
        {"spot angle 0", [](LightRenderData& d) { d.spotAngle = 0; }, [](const LightRenderData& d) { return d.spotAngle == 1; }},
        {"spot angle 180", [](LightRenderData& d) { d.spotAngle = 180; }, [](const LightRenderData& d) { return d.spotAngle == 179; }},
        {"strength above 1", [](LightRenderData& d) { d.shadows.strength = 2; }, [](const LightRenderData& d) { return d.shadows.strength == 1; }},
        {"strength below 0", [](LightRenderData& d) { d.shadows.strength = -1; }, [](const LightRenderData& d) { return d.shadows.strength == 0; }},
        {"bias above 10", [](LightRenderData& d) { d.shadows.bias = 11; }, [](const LightRenderData& d) { return d.shadows.bias == 10; }},
        {"bias below 0", [](LightRenderData& d) { d.shadows.bias = -1; }, [](const LightRenderData& d) { return d.shadows.bias == 0; }},
        {"normal bias above 3", [](LightRenderData& d) { d.shadows.normalBias = 4; },
         [](const LightRenderData& d) { return d.shadows.normalBias == 3; }},
        {"normal bias below 0", [](LightRenderData& d) { d.shadows.normalBias = -4; },
         [](const LightRenderData& d) { return d.shadows.normalBias == 0; }},
        {"near plane floor 0.1 at range 50", [](LightRenderData& d) { d.range = 50; d.shadows.nearPlane = 0.01f; },
         [](const LightRenderData& d) { return std::abs(d.shadows.nearPlane - 0.1f) < 1e-7f; }},
        {"near plane floor 0.05 at range 5", [](LightRenderData& d) { d.range = 5; d.shadows.nearPlane = 0.01f; },
         [](const LightRenderData& d) { return std::abs(d.shadows.nearPlane - 0.05f) < 1e-7f; }},
        {"near plane 0.0001 at range 10", [](LightRenderData& d) { d.range = 10; d.shadows.nearPlane = 0.0001f; },
         [](const LightRenderData& d) { return std::abs(d.shadows.nearPlane - 0.1f) < 1e-7f; }},
        {"near plane cap 10", [](LightRenderData& d) { d.shadows.nearPlane = 20; }, [](const LightRenderData& d) { return d.shadows.nearPlane == 10; }},
        {"near plane 3 kept", [](LightRenderData& d) { d.shadows.nearPlane = 3; }, [](const LightRenderData& d) { return d.shadows.nearPlane == 3; }},
        {"negative bounce", [](LightRenderData& d) { d.bounceIntensity = -1; }, [](const LightRenderData& d) { return d.bounceIntensity == 0; }},
        {"uninterpreted fields kept",
         [](LightRenderData& d) { d.shadows.type = 7; d.shadows.resolution = 77; d.shadowCasterMode = 5; d.renderMode = 3; },
         [](const LightRenderData& d) { return d.shadows.type == 7 && d.shadows.resolution == 77 && d.shadowCasterMode == 5 && d.renderMode == 3; }},
    };
    // Each row gets a new record, so fields it does not set hold their defaults and no earlier row
    // can influence it.
    for (const ConsistencyCase& c : cases)
    {
        LightRenderData* data = LightRenderData::Create(kMemLight);
        c.set(*data);
        data->CheckConsistency();
        EXPECT_TRUE(c.holds(*data)) << c.name;
        data->Release();
    }
}

// A cookie must fit the light's current type: point lights keep cubes, while spot and directional
// lights keep 2D textures, and spot lights also need equal sides. A wrong dimension is dropped
// silently; only the non-square spot cookie is dropped with a message.
TEST_F(LightRenderDataTest, CookiesTheLightTypeCannotUseAreDroppedAndANonSquareSpotCookieIsReported)
{
    Light& light = MakeLight();
    TestTexture& flat = MakeCookie(64, 64);
    TestTexture& cube = MakeCookie(64, 64, kTexDimCube);
    TestTexture& wide = MakeCookie(256, 128);
    struct Case
    {
        const char* name;
        int32_t type;
        Texture* cookie;
        // True when the record should still refer to the cookie after SetCookie; hasCookie must
        // agree with it.
        bool kept;
        bool reported;
    };
    const Case cases[] = {
        {"2D on a point light", kLightPoint, &flat, false, false},
        {"cube on a point light", kLightPoint, &cube, true, false},
        {"cube on a spot light", kLightSpot, &cube, false, false},
        {"cube on a directional light", kLightDirectional, &cube, false, false},
        {"square on a spot light", kLightSpot, &flat, true, false},
        {"256 x 128 on a spot light", kLightSpot, &wide, false, true},
        {"256 x 128 on a directional light", kLightDirectional, &wide, true, false},
    };
    for (const Case& c : cases)
    {
        // The type is set before the capture starts, so the entries counted below come from
        // SetCookie and not from the previous row's cookie meeting a new type.
        light.SetType(c.type);
        LogCapture log;
        light.SetCookie(c.cookie);
        EXPECT_EQ(c.kept ? c.cookie->GetInstanceID() : kInstanceIDNone, light.GetRenderData().cookie.GetInstanceID()) << c.name;
        EXPECT_EQ(c.kept, light.GetRenderData().hasCookie) << c.name;
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // An assertion that ends the test on failure, since entries[0] is read next and would be
        // out of bounds in an empty list.
        ASSERT_EQ(c.reported ? 1u : 0u, entries.size()) << c.name;
        if (c.reported)
        {
            EXPECT_EQ("Spotlight cookies must be square (width and height must be equal)", entries[0].message);
            EXPECT_EQ(light.GetInstanceID(), entries[0].instanceID);
        }
    }
}

// The flag passed to UpdateFinalColor decides the order of the steps. Without linear intensity the
// colour is multiplied first and then converted, so red is GammaToLinearSpace(0.5 * 2); with it
// the colour is converted first and then multiplied, giving GammaToLinearSpace(0.5) * 2. Alpha is
// only multiplied, never converted: 0.5 * 2 = 1.
TEST_F(LightRenderDataTest, FinalColourWithAndWithoutLinearIntensityAndColourTemperature)
{
    LightRenderData* data = LightRenderData::Create(kMemLight);
    data->color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    data->intensity = 2.0f;
    data->colorTemperature = 2000.0f;

    data->UpdateFinalColor(false);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(1.0f), data->finalColor.r);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), data->finalColor.g);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), data->finalColor.b);
    EXPECT_FLOAT_EQ(1.0f, data->finalColor.a);

    data->useColorTemperature = true;
    data->UpdateFinalColor(false);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), data->finalColor.g) << "temperature unused without linear intensity";

    data->useColorTemperature = false;
    data->UpdateFinalColor(true);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f) * 2.0f, data->finalColor.r);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.25f) * 2.0f, data->finalColor.g);
    // Blue is 1, which the gamma conversion leaves at 1, so only the intensity of 2 remains.
    EXPECT_FLOAT_EQ(2.0f, data->finalColor.b);
    EXPECT_FLOAT_EQ(1.0f, data->finalColor.a);

    // The temperature tint multiplies the already linear colour, alpha included, and counts only
    // when both the record's switch and the linear flag are on.
    data->useColorTemperature = true;
    data->UpdateFinalColor(true);
    const ColorRGBAf tint = ColorTemperatureToRGB(2000.0f);
    EXPECT_FLOAT_EQ(tint.r * GammaToLinearSpace(0.5f) * 2.0f, data->finalColor.r);
    EXPECT_FLOAT_EQ(tint.g * GammaToLinearSpace(0.25f) * 2.0f, data->finalColor.g);
    EXPECT_FLOAT_EQ(tint.b * 2.0f, data->finalColor.b);
    EXPECT_FLOAT_EQ(tint.a * 0.5f * 2.0f, data->finalColor.a);
    data->Release();
}

// The setters must refresh the derived values themselves, as no update is called here. At 90
// degrees the half angle is 45, so the cotangent is 1 and the inverse cosine is the square root of
// 2.
TEST_F(LightRenderDataTest, SpotTermsAndAreaRangeFollowTheSettings)
{
    Light& light = MakeLight();
    light.SetSpotAngle(90.0f);
    EXPECT_NEAR(1.0f, light.GetRenderData().cotanHalfSpotAngle, 1e-6f);
    EXPECT_NEAR(std::sqrt(2.0f), light.GetRenderData().invCosHalfSpotAngle, 1e-6f);

    light.SetAreaSize(Vector2f(2.0f, 4.0f));
    light.SetIntensity(1.0f);
    // The root is of 200 * intensity - 1, so intensity 1 gives 199 and 0.5 gives 99. It is scaled
    // by half of the 4-unit side, not the 2-unit one.
    EXPECT_FLOAT_EQ(std::sqrt(199.0f) * 4.0f * 0.5f, light.GetRenderData().areaRange);
    light.SetIntensity(0.5f);
    EXPECT_FLOAT_EQ(std::sqrt(99.0f) * 2.0f, light.GetRenderData().areaRange);
    // Too dim to reach the cut-off: the range is 0, not the root of a negative number.
    light.SetIntensity(0.0f);
    EXPECT_EQ(0.0f, light.GetRenderData().areaRange);
}

// Fills the record's fields by hand and checks that the services return the stored values without
// recomputing them.
TEST_F(LightRenderDataTest, ServicesCountReferencesAndAnswerFromTheRecord)
{
    Seam<LightRenderDataServices>::ScopedOverride lightRenderDataServicesSeam;
    LightRenderData* data = LightRenderData::Create(kMemLight);
    data->shadows.type = 2;
    data->areaRange = 4.5f;
    data->renderMode = 2;
    // Deliberately out of step with the default 30 degree angle, whose cotangent would be about
    // 3.73; getting 0.75 back shows that the projection uses the stored term.
    data->cotanHalfSpotAngle = 0.75f;
    LightRenderDataServices& services = *lightRenderDataServicesSeam;
    RetainLightRenderData(data);
    EXPECT_EQ(2, data->GetRefCount());
    // Takes back only the reference added above. The creator's own reference remains, so the
    // record can still be read.
    ReleaseLightRenderData(data);
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_TRUE(services.hasShadows(data));
    EXPECT_EQ(4.5f, services.areaRange(data));
    EXPECT_EQ(-1000.0f, services.renderModeBias(data));
    Matrix4x4f worldToLocal;
    float cotangent = 0.0f;
    services.spotProjection(data, worldToLocal, cotangent);
    EXPECT_EQ(0.75f, cotangent);
    data->shadows.type = 0;
    EXPECT_FALSE(services.hasShadows(data));
    data->Release();
}

// CheckConsistency leaves an unknown render mode in the record, so the functions that read it must
// cope with every 32-bit value. Using the mode as a table index without a range check would read
// out of bounds for -1 or the two extremes.
TEST_F(LightRenderDataTest, RenderModeBiasTableAndStoredModesOutsideItReadAsZero)
{
    const struct
    {
        int32_t mode;
        float bias;
    } cases[] = {{0, 0.0f}, {1, 1000.0f}, {2, -1000.0f}, {3, 0.0f}, {-1, 0.0f}, {0x7FFFFFFF, 0.0f}, {-0x7FFFFFFF - 1, 0.0f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.bias, GetLightRenderModeBias(c.mode)) << c.mode;
        EXPECT_EQ(c.mode >= 0 && c.mode <= 2 ? c.mode : 0, GetEffectiveLightRenderMode(c.mode)) << c.mode;
    }
}

// Two tables run against one reused record. A point light needs a tiny but non-zero range, a spot
// light needs both range and angle to be at least 0.001, and directional and rectangle lights
// count as effective even with zeros.
TEST_F(LightRenderDataTest, EffectiveLightsAndShadowBakeKinds)
{
    LightRenderData* data = LightRenderData::Create(kMemLight);
    const struct
    {
        int32_t type;
        float range, angle;
        bool effective;
    } effective[] = {
        {kLightPoint, 1e-8f, 30, true}, {kLightPoint, 1e-9f, 30, false}, {kLightSpot, 0.001f, 0.001f, true},
        {kLightSpot, 0.0009f, 30, false}, {kLightSpot, 1, 0.0009f, false}, {kLightDirectional, 0, 0, true}, {kLightRectangle, 0, 0, true},
    };
    for (const auto& c : effective)
    {
        data->type = c.type;
        data->range = c.range;
        data->spotAngle = c.angle;
        EXPECT_EQ(c.effective, IsLightEffective(*data)) << c.type << " " << c.range << " " << c.angle;
    }

    const struct
    {
        int32_t type, bakeType, mixedMode;
        uint8_t baked;
        int32_t channel, casterMode;
        // Expected result: 0 for no baked shadows, 1 for a baked light in mixed mode 1, 2 for
        // fully baked. Area lights give 2 even when their baking output says not baked.
        int kind;
        bool excludesWithDefaultOff;
    } kinds[] = {
        {kLightPoint, 2, 0, 0, -1, 0, 0, false},  // not baked: real-time whatever the bake type
        {kLightPoint, 4, 0, 1, -1, 0, 0, false},  // real-time
        {kLightPoint, 2, 0, 1, -1, 0, 2, true},   // baked
        {kLightPoint, 1, 1, 1, -1, 0, 1, true},   // mixed with shadow masks
        {kLightPoint, 1, 0, 1, -1, 0, 0, false},  // mixed, other mode, no channel
        {kLightPoint, 1, 2, 1, 2, 1, 0, true},    // caster mode 1
        {kLightPoint, 1, 2, 1, 2, 0, 0, false},   // caster mode 0: the default flag
        {kLightPoint, 1, 2, 1, 2, 7, 0, false},   // other caster modes
        {kLightPoint, 9, 0, 1, -1, 0, 0, false},  // unknown bake type
        {kLightDisc, 4, 0, 0, -1, 0, 2, true},    // area lights
    };
    for (const auto& c : kinds)
    {
        data->type = c.type;
        data->bakingOutput = LightBakingOutput{-1, c.channel, c.bakeType, c.mixedMode, c.baked};
        data->shadowCasterMode = c.casterMode;
        EXPECT_EQ(c.kind, GetLightShadowBakeKind(*data)) << c.type << " " << c.bakeType << " " << c.mixedMode;
        // Passing false as the default makes a record with caster mode 0 and mask channel 2 answer
        // false, while caster mode 1 with the same channel answers true.
        EXPECT_EQ(c.excludesWithDefaultOff, LightExcludesLightmappedCasters(*data, false)) << c.bakeType << " " << c.casterMode;
    }
    data->bakingOutput = LightBakingOutput{-1, 2, 4, 0, 1};
    data->shadowCasterMode = 0;
    EXPECT_TRUE(LightExcludesLightmappedCasters(*data, true));
    data->Release();
}

// Checks the table's contents, then its ownership: the light's GI record adds one reference when
// it picks the table up and gives it back when a refresh finds no table.
TEST_F(LightRenderDataTest, FalloffTableHoldsTheAttenuationAtItsDistances)
{
    Seam<LightRenderDataModules>::ScopedOverride lightRenderDataModulesSeam;
    VeltoInputLightFalloffTable* table = new VeltoInputLightFalloffTable();
    FillLightFalloffTable(*table);
    const float expected[16] = {0.0f,      0.0f,     0.07932f,  0.122807f, 0.169184f, 0.21875f,  0.271845f, 0.328859f,
                                0.390244f, 0.456522f, 0.528302f, 0.606299f, 0.691358f, 0.784483f, 0.886878f, 1.0f};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], table->GetValues()[i], 1e-5f) << i;

    // A light's GI record holds a reference while the runtime exists.
    static VeltoInputLightFalloffTable* s_Shared = nullptr;
    s_Shared = table;
    lightRenderDataModulesSeam->getSharedFalloffTable = [] { return s_Shared; };
    Light& light = MakeLight();
    EXPECT_EQ(table, light.GetRenderData().giRecord.falloffTable);
    EXPECT_EQ(2, table->GetRefCount());
    // With the hook gone, the refresh must drop the old pointer and its reference. This has to
    // come before the storage is released, or the light would still point at a table whose values
    // are gone.
    lightRenderDataModulesSeam->getSharedFalloffTable = nullptr;
    light.RefreshGILightData();
    EXPECT_EQ(nullptr, light.GetRenderData().giRecord.falloffTable);
    EXPECT_EQ(1, table->GetRefCount());
    // Frees the values but not the object, so GetValues can still be called and returns null; the
    // Release below gives up the test's own, last reference.
    table->ReleaseStorage();
    EXPECT_EQ(nullptr, table->GetValues());
    table->Release();
}
} // namespace
