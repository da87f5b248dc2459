/*
 * The tests here check the code that turns lights into shader constants, keywords, textures,
 * scissor rectangles and per-object light lists, mostly against values worked out by hand. The
 * fixture makes real lights, copies each into a visible-light record and hands the records to the
 * function under test. For classification, the records and the importance list are parallel
 * arrays, and the result is a block written into the fixture's byte buffer. That block points back
 * into the records, so neither the buffer nor the records may change while a block is being read.
 * The last test needs no lights and compares the index constants with the names registered at
 * start-up.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/ObjectLightAssignment.h"
#include "Runtime/Camera/Light/ObjectLightsBlock.h"
#include "Runtime/Camera/Light/LightShaderSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/Light/ObjectLightClassification.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Math/LightAttenuation.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
using namespace LightBuiltins;

// Lights on game objects and the visible-light records a cull would keep of
// them.
class LightShaderSetupTest : public LightTest
{
protected:
    Light& MakeTypedLight(int32_t type, const Vector3f& position, float range = 5.0f)
    {
        Light& light = MakeLight();
        light.GetGameObject().GetTransform().SetPosition(position);
        // Visible reads the position from the light's render data and not from the transform, so
        // the move has to reach the light before a record is made from it.
        light.EnsureTransformUpToDate();
        light.SetType(type);
        light.SetRange(range);
        return light;
    }
    // Copies the light's current values into a record. Later setter calls do not change the copied
    // fields, which is why the tests build a new record after each change. Only lightData is
    // shared with the light, and functions that read colours through it depend on that.
    static VisibleLight Visible(const Light& light)
    {
        const LightRenderData& data = light.GetRenderData();
        VisibleLight visible;
        visible.lightData = light.GetSharedRenderData();
        visible.lightType = data.type;
        visible.hasCookie = data.hasCookie ? 1 : 0;
        visible.cookieBinding = data.cookieBinding;
        visible.renderMode = data.renderMode;
        visible.cullingMask = data.cullingMask;
        visible.bakingOutput = data.bakingOutput;
        visible.position = data.localToWorldNoScale.GetPosition();
        visible.range = data.range;
        return visible;
    }
    // Views the bytes at the offset as a block without copying. The reference holds only while the
    // array keeps its storage, so growing or clearing the array ends its use.
    static const ObjectLightsBlock& BlockAt(const dynamic_array<uint8_t>& bytes, uint32_t offset)
    {
        return *reinterpret_cast<const ObjectLightsBlock*>(bytes.data() + offset);
    }
    // A classification of point lights at the origin, each with the given
    // importance (and render mode).
    struct Listed
    {
        int32_t type;
        float importance;
        // Left at 0 unless a test needs a light that is forced into, or kept out of, the per-pixel
        // group.
        int32_t renderMode = 0;
    };
    // Rebuilds both arrays from scratch, so light pointers in a block from an earlier Classify
    // must not be used after this call.
    void MakeListedLights(std::initializer_list<Listed> listed)
    {
        m_Visible.clear();
        m_List.clear();
        for (const Listed& l : listed)
        {
            Light& light = MakeTypedLight(l.type, Vector3f(0.0f, 0.0f, 0.0f));
            light.SetRenderMode(l.renderMode);
            m_Visible.push_back(Visible(light));
            // The list size before the push equals the index of the record just added, so entry i
            // always refers to m_Visible[i].
            m_List.push_back(PerObjectLightEntry{static_cast<int32_t>(m_List.size()), l.importance});
        }
    }
    // Classifies the current list for a box of half-size 0.5 at the origin. Each call reuses
    // m_Bytes, so a test must finish its checks on one block before it asks for the next. The
    // options, sheet and bias default to values that leave occlusion unchanged.
    const ObjectLightsBlock& Classify(const ObjectLightsLoopSettings& settings, uint32_t options = 0,
                                       const ShaderPropertySheet* sheet = nullptr, float bias = 0.0f)
    {
        m_Bytes.clear();
        ObjectLightsInput object;
        object.worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        object.layer = m_Layer;
        object.probeInterpolation = m_Probe;
        const uint32_t offset = ClassifyObjectLights(m_Bytes, m_List.data(), static_cast<int>(m_List.size()), m_Visible.data(), object,
                                                     sheet, options, settings, bias);
        return BlockAt(m_Bytes, offset);
    }
    // Turns a light pointer from a block back into its list position by pointer difference. This
    // is valid only for pointers into m_Visible; null gives -1, which the test tables use for "no
    // main light".
    int IndexOf(const VisibleLight* light) const { return light == nullptr ? -1 : static_cast<int>(light - m_Visible.data()); }
    // Gives the per-pixel lights as indices in block order, so a test can compare membership and
    // order in one check.
    std::vector<int> AddLights(const ObjectLightsBlock& block) const
    {
        std::vector<int> out;
        for (int i = 0; i < block.addLightCount; ++i)
            out.push_back(IndexOf(block.GetAddLights()[i]));
        return out;
    }
    std::vector<int> VertexLights(const ObjectLightsBlock& block) const
    {
        std::vector<int> out;
        for (int i = 0; i < block.vertexLightCount; ++i)
            out.push_back(IndexOf(block.GetVertexLights()[i]));
        return out;
    }

    // Blocks hold pointers to these elements, so a push that reallocates the vector would leave
    // them dangling.
    std::vector<VisibleLight> m_Visible;
    std::vector<PerObjectLightEntry> m_List;
    dynamic_array<uint8_t> m_Bytes{kMemTempAlloc};
    // The layer given to the classified object. At 0, a light's culling mask must have bit 0 set
    // to reach it.
    int32_t m_Layer = 0;
    // Stays at its default until a test sets up a probe; Classify passes it on with the object.
    ProbeInterpolation m_Probe;
    BuiltinShaderValues m_Builtins;
    ShaderKeywordSet m_Keywords;
    ShaderPropertySheet m_Sheet{kMemTempAlloc};
    ShaderTextureBinding m_SpotDefault, m_PointDefault;
};

TEST_F(LightShaderSetupTest, FalloffAtItsEdgePointsAndApproximationAgainstSingleValues)
{
    const struct
    {
        // The input x is squared distance over squared range. At 0.25 the value is 1 / (1 + 25 *
        // 0.25) = 0.137931. From 0.64 on, a linear fade down to 0 at x = 1 is multiplied in: at
        // 0.82 it is (1 - 0.82) / 0.36 = 0.5, so 1 / 21.5 becomes 0.023256.
        float x, value;
    } points[] = {{0.0f, 1.0f}, {0.25f, 0.137931f}, {0.64f, 0.058824f}, {0.82f, 0.023256f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const auto& p : points)
        EXPECT_NEAR(p.value, LightAttenuationFalloff(p.x), 1e-6f) << p.x;
    EXPECT_EQ(1.0f / (1.0f + 25.0f * 0.63f), LightAttenuationFalloff(0.63f)) << "before the fade starts";
    EXPECT_LT(LightAttenuationFalloff(0.65f), 1.0f / (1.0f + 25.0f * 0.65f)) << "after it";

    // Distances and ranges are both squared. The ratios are 0, 0.25, 1 and 25, so the last light
    // is far out of range.
    const float distances[4] = {0.0f, 4.0f, 25.0f, 100.0f};
    const float ranges[4] = {1.0f, 16.0f, 25.0f, 4.0f};
    float approx[4];
    // The four-at-once version has no fade and no cut-off. At ratio 1 it still gives 1 / 26, where
    // the exact falloff gives 0, so the two cannot be swapped near the edge of the range.
    LightAttenuationApprox4(distances, ranges, approx);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f * distances[i] / ranges[i]), approx[i]) << i;
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f * 0.25f), approx[1]);
}

TEST_F(LightShaderSetupTest, WorldToLightMatrixAndKeywordsPerType)
{
    Light& point = MakeTypedLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), 4.0f);
    Matrix4x4f matrix;
    ASSERT_TRUE(ComputeWorldToLightMatrix(Visible(point), matrix));
    // The test position lies 4 units along z from the light, and the matrix divides by the range
    // of 4, so the edge of the range lands at length 1.
    const Vector3f local = matrix.MultiplyPoint3(Vector3f(1.0f, 2.0f, 7.0f));
    EXPECT_NEAR(0.0f, local.x, 1e-6f);
    EXPECT_NEAR(1.0f, local.z, 1e-6f) << "4 units away at range 4";
    SetLightKeywords(Visible(point), m_Keywords);
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kPoint));

    Light& spot = MakeTypedLight(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f), 10.0f);
    spot.SetSpotAngle(90.0f);
    ASSERT_TRUE(ComputeWorldToLightMatrix(Visible(spot), matrix));
    EXPECT_NEAR(0.1f, matrix.Get(0, 0), 1e-6f);
    EXPECT_NEAR(2.0f / 1.0f * 0.1f, matrix.Get(3, 2), 1e-6f) << "2 / cot(45 degrees), scaled by 1 / reach";
    // With no constant term in the last row, w grows with the depth along the cone, which makes
    // this a projection. The point light's matrix above is checked only as an offset and a scale.
    EXPECT_EQ(0.0f, matrix.Get(3, 3));
    SetLightKeywords(Visible(spot), m_Keywords);
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kSpot));
    EXPECT_FALSE(m_Keywords.IsEnabled(LightKeywords::kPoint)) << "the other light keywords are cleared";

    Light& directional = MakeTypedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    // An element is set to 7, a value the function would not produce, to prove that a false return
    // leaves the output matrix as it was. Callers must therefore test the result before they use
    // the matrix.
    Matrix4x4f untouched = Matrix4x4f::identity;
    untouched.Get(0, 1) = 7.0f;
    matrix = untouched;
    EXPECT_FALSE(ComputeWorldToLightMatrix(Visible(directional), matrix));
    EXPECT_EQ(7.0f, matrix.Get(0, 1));
    SetLightKeywords(Visible(directional), m_Keywords);
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kDirectional));
    EXPECT_FALSE(m_Keywords.IsEnabled(LightKeywords::kSpot));

    directional.SetCookie(&MakeCookie(32, 32));
    directional.SetCookieSize(4.0f);
    ASSERT_TRUE(ComputeWorldToLightMatrix(Visible(directional), matrix));
    // A cookie size of 4 gives a scale of 1 / 4, and the 0.5 offset puts the light's origin in the
    // middle of the texture. A position 2 units along x maps to 2 * 0.25 + 0.5 = 1, the edge of
    // the cookie. Depth is dropped, since the pattern is the same along the whole beam.
    EXPECT_FLOAT_EQ(0.25f, matrix.Get(0, 0));
    EXPECT_FLOAT_EQ(0.5f, matrix.Get(0, 3));
    EXPECT_EQ(0.0f, matrix.Get(2, 2));
    SetLightKeywords(Visible(directional), m_Keywords);
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kDirectionalCookie));
    EXPECT_FALSE(m_Keywords.IsEnabled(LightKeywords::kDirectional));

    Light& area = MakeTypedLight(kLightRectangle, Vector3f(0.0f, 0.0f, 0.0f));
    // An area light takes neither path: it gets no matrix, and after the keyword call the bits 0
    // to 4 must all be off, whatever the earlier lights in this test switched on.
    EXPECT_FALSE(ComputeWorldToLightMatrix(Visible(area), matrix));
    SetLightKeywords(Visible(area), m_Keywords);
    for (int bit = 0; bit <= 4; ++bit)
        EXPECT_FALSE(m_Keywords.IsEnabled(bit)) << bit;
}

TEST_F(LightShaderSetupTest, LightColourAndTextureByTypeAndCookie)
{
    // Two different ids make it visible which default texture was chosen.
    m_SpotDefault.textureID = 11;
    m_PointDefault.textureID = 22;
    const int32_t offsetName = FastPropertyName("_LightTexture0").index;
    (void)offsetName;
    // Reads the texture id back from m_Sheet, with -1 for a property that was never set. It sees
    // only that sheet, so the directional case below looks into its own.
    auto boundTexture = [this]() -> int32_t
    {
        const int32_t offset = m_Sheet.FindTextureProperty(FastPropertyName("_LightTexture0"));
        return offset < 0 ? -1 : m_Sheet.GetTextureRecordAtOffset(offset).textureID;
    };
    Light& point = MakeTypedLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    point.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    SetupLightColorAndCookie(Visible(point), m_Builtins, m_Sheet, m_SpotDefault, m_PointDefault, 2.0f);
    const LightShaderData& shader = point.GetRenderData().shaderData;
    // The intensity factor of 2 scales all four components, alpha included.
    EXPECT_EQ(Vector4f(shader.color.r * 2.0f, shader.color.g * 2.0f, shader.color.b * 2.0f, shader.color.a * 2.0f),
              m_Builtins.vectors[RenderLoopBuiltins::kVectorLightColor0]);
    EXPECT_EQ(22, boundTexture());

    Light& spot = MakeTypedLight(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f));
    SetupLightColorAndCookie(Visible(spot), m_Builtins, m_Sheet, m_SpotDefault, m_PointDefault, 1.0f);
    EXPECT_EQ(11, boundTexture());

    // m_Sheet still holds the spot's texture from the call above, so only an empty sheet can show
    // that a directional light without a cookie writes none.
    ShaderPropertySheet fresh(kMemTempAlloc);
    Light& directional = MakeTypedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    SetupLightColorAndCookie(Visible(directional), m_Builtins, fresh, m_SpotDefault, m_PointDefault, 1.0f);
    EXPECT_LT(fresh.FindTextureProperty(FastPropertyName("_LightTexture0")), 0) << "no texture without a cookie";

    // The cookie is set on the record and not on the light. The result of 33 instead of 11 shows
    // that the record's own cookie wins over the spot default.
    VisibleLight withCookie = Visible(spot);
    withCookie.hasCookie = 1;
    withCookie.cookieBinding.textureID = 33;
    SetupLightColorAndCookie(withCookie, m_Builtins, m_Sheet, m_SpotDefault, m_PointDefault, 1.0f);
    EXPECT_EQ(33, boundTexture());
}

TEST_F(LightShaderSetupTest, ForwardAddLightPositionPerType)
{
    Light& point = MakeTypedLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    SetupForwardAddLight(Visible(point), m_Builtins, m_Keywords, m_Sheet, m_SpotDefault, m_PointDefault, 1.0f);
    // The fourth component tells the shader how to read the vector: 1 marks a position, and 0, as
    // for the directional light below, marks a direction.
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), m_Builtins.vectors[kVectorWorldSpaceLightPos0]);
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kPoint));
    EXPECT_TRUE(m_Builtins.isDirty);

    Light& directional = MakeTypedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    SetupForwardAddLight(Visible(directional), m_Builtins, m_Keywords, m_Sheet, m_SpotDefault, m_PointDefault, 1.0f);
    EXPECT_EQ(Vector4f(-0.0f, -0.0f, -1.0f, 0.0f), m_Builtins.vectors[kVectorWorldSpaceLightPos0]) << "towards the light";
}

TEST_F(LightShaderSetupTest, ForwardBaseWithVertexLightsAndMainLight)
{
    Light& first = MakeTypedLight(kLightPoint, Vector3f(1.0f, 0.0f, 0.0f), 5.0f);
    Light& second = MakeTypedLight(kLightPoint, Vector3f(0.0f, 2.0f, 0.0f), 10.0f);
    Light& main = MakeTypedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    // Indices 3 and 4 repeat the two point lights so that four vertex lights can be filled, with
    // the main light between them at index 2. The vector is not resized afterwards, so the
    // pointers taken from it in the loop stay valid.
    std::vector<VisibleLight> visible = {Visible(first), Visible(second), Visible(main), Visible(first), Visible(second)};

    for (const int count : {0, 1, 2, 3, 4})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // The block is followed in memory by its arrays, so the buffer is sized for this many
        // vertex lights and zeroed before the block is filled by hand.
        bytes.resize_initialized(ObjectLightsBlock::GetSize(0, count), 0);
        ObjectLightsBlock& block = *reinterpret_cast<ObjectLightsBlock*>(bytes.data());
        block.vertexLightCount = count;
        block.addLightFade = 1.0f;
        block.vertexLightFade = 0.5f;
        // Only the round with three vertex lights has no main light, so one loop covers both
        // branches at its end.
        block.mainLight = count == 3 ? nullptr : &visible[2];
        block.mainLightOcclusion = 0.75f;
        const VisibleLight* order[4] = {&visible[0], &visible[1], &visible[3], &visible[4]};
        for (int i = 0; i < count; ++i)
        {
            // With no per-pixel lights in the block, the vertex lights start at slot 0 of both
            // arrays. The accessors return const pointers, hence the casts.
            const_cast<const VisibleLight**>(block.GetLights())[i] = order[i];
            const_cast<float*>(block.GetOcclusions())[i] = 1.0f;
        }
        BuiltinShaderValues builtins;
        // The 9s show whether the position vector was written at all. With no vertex lights it
        // must keep them.
        builtins.vectors[kVector4LightPosX0] = Vector4f(9.0f, 9.0f, 9.0f, 9.0f);
        ShaderKeywordSet keywords;
        // Switched on beforehand so that the round without vertex lights has to turn it off, as a
        // keyword left over from an earlier object would need.
        keywords.Enable(LightKeywords::kVertexLightOn);
        SetupForwardBaseLights(block, builtins, keywords, m_Sheet, m_SpotDefault, m_PointDefault);
        if (count == 0)
        {
            EXPECT_FALSE(keywords.IsEnabled(LightKeywords::kVertexLightOn));
            EXPECT_EQ(Vector4f(9.0f, 9.0f, 9.0f, 9.0f), builtins.vectors[kVector4LightPosX0]) << "nothing written";
        }
        else
        {
            EXPECT_TRUE(keywords.IsEnabled(LightKeywords::kVertexLightOn)) << count;
            EXPECT_FLOAT_EQ(1.0f, builtins.vectors[kVector4LightPosX0].x) << count;
            // The attenuation factor is 25 / range^2, and the first light's range is 5, so it
            // comes to 1.
            EXPECT_FLOAT_EQ(25.0f / 25.0f, builtins.vectors[kVector4LightAtten0].x) << count;
            // The shader data holds four lights at once, so slots past the count must be made
            // harmless. A black colour removes their light, and a factor of 1 keeps the
            // attenuation well defined.
            for (int i = count; i < 4; ++i)
            {
                EXPECT_EQ(0.0f, builtins.vectors[kVector4LightPosY0][i]) << count << " slot " << i;
                EXPECT_EQ(1.0f, builtins.vectors[kVector4LightAtten0][i]) << count << " slot " << i;
                EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), builtins.vectors[kVectorLightColorFirst + i]) << count << " slot " << i;
            }
            // The last vertex light carries the vertex fade.
            const ColorRGBAf color = order[count - 1]->lightData->shaderData.color;
            EXPECT_FLOAT_EQ(color.r * (count == 1 ? 0.5f : 0.5f), builtins.vectors[kVectorLightColorFirst + count - 1].x) << count;
        }
        if (block.mainLight == nullptr)
        {
            // The vectors are cleared when there is no main light; otherwise the previous object's
            // main light would stay in them.
            EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), builtins.vectors[kVectorWorldSpaceLightPos0]);
            EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), builtins.vectors[RenderLoopBuiltins::kVectorLightColor0]);
        }
        else
        {
            EXPECT_EQ(Vector4f(-0.0f, -0.0f, -1.0f, 0.0f), builtins.vectors[kVectorWorldSpaceLightPos0]) << count;
            // The occlusion of 0.75 dims the main light by scaling its colour.
            EXPECT_FLOAT_EQ(main.GetRenderData().shaderData.color.r * 0.75f, builtins.vectors[RenderLoopBuiltins::kVectorLightColor0].x) << count;
            EXPECT_TRUE(keywords.IsEnabled(LightKeywords::kDirectional));
        }
    }
}

TEST_F(LightShaderSetupTest, VertexLitSpotAttenuationUnusedSlotsAndParams)
{
    Light& spot = MakeTypedLight(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
    spot.SetSpotAngle(90.0f);
    Light& point = MakeTypedLight(kLightPoint, Vector3f(0.0f, 0.0f, 2.0f), 2.0f);
    // These are copies, so the narrow cone set further down does not change the spot light itself.
    LightShaderData records[2] = {spot.GetRenderData().shaderData, point.GetRenderData().shaderData};
    SetupVertexLitLights(2, records, m_Builtins, m_Keywords);
    // The first two values describe the cone. x is cos(45 degrees), from half the spot angle of
    // 90; y is 1 / (cos(22.5 degrees) - cos(45 degrees)) = 1 / 0.216773, the scale of the fade
    // between the inner and outer cone.
    EXPECT_NEAR(0.707107f, m_Builtins.vectors[kVectorLightAttenFirst].x, 1e-6f);
    EXPECT_NEAR(4.613126f, m_Builtins.vectors[kVectorLightAttenFirst].y, 1e-4f);
    // The last two values describe the range: 25 / range^2 and range^2, here 25 / 16 and 16 for a
    // range of 4.
    EXPECT_FLOAT_EQ(25.0f / 16.0f, m_Builtins.vectors[kVectorLightAttenFirst].z);
    EXPECT_FLOAT_EQ(16.0f, m_Builtins.vectors[kVectorLightAttenFirst].w);
    // A light without a cone gets -1 and 1 in the two cone values. Its range of 2 gives 25 / 4 and
    // 4.
    EXPECT_EQ(Vector4f(-1.0f, 1.0f, 25.0f / 4.0f, 4.0f), m_Builtins.vectors[kVectorLightAttenFirst + 1]);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), m_Builtins.vectors[kVectorSpotDirectionFirst + 1]);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 2.0f, 1.0f), m_Builtins.vectors[kVectorLightPositionFirst + 1]) << "identity view";
    // Slots beyond the given lights are reset up to the full eight, with black and a fixed
    // direction, so nothing from an earlier, longer set remains.
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), m_Builtins.vectors[kVectorLightColorFirst + i]) << i;
        EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), m_Builtins.vectors[kVectorLightPositionFirst + i]) << i;
    }
    EXPECT_EQ(Vector4f(2.0f, 0.0f, 1.0f, 0.0f), m_Builtins.vectors[kVectorVertexLightParams]);
    // One spot among the lights is enough to select the spot keyword, although a point light is
    // present as well.
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kSpot));

    // Equal cosines (a cone too narrow to tell them apart) give 1, not a division by 0.
    records[0].spotAngle = 1e-6f;
    SetupVertexLitLights(1, records, m_Builtins, m_Keywords);
    EXPECT_EQ(1.0f, m_Builtins.vectors[kVectorLightAttenFirst].y);

    // Only points: the point keyword; only directional lights: none.
    SetupVertexLitLights(1, &records[1], m_Builtins, m_Keywords);
    EXPECT_TRUE(m_Keywords.IsEnabled(LightKeywords::kPoint));
    EXPECT_FALSE(m_Keywords.IsEnabled(LightKeywords::kSpot));
    Light& directional = MakeTypedLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    LightShaderData sun = directional.GetRenderData().shaderData;
    SetupVertexLitLights(1, &sun, m_Builtins, m_Keywords);
    // The keyword set is reused from call to call, so this also shows that the point keyword of
    // the previous call is cleared.
    EXPECT_FALSE(m_Keywords.IsEnabled(LightKeywords::kPoint));
    EXPECT_EQ(Vector4f(-0.0f, -0.0f, -1.0f, 0.0f), m_Builtins.vectors[kVectorLightPositionFirst]);
}

TEST_F(LightShaderSetupTest, HarmonicsLightOfAnObjectLargerThanTheLightsRange)
{
    Light& light = MakeTypedLight(kLightPoint, Vector3f(0.0f, 3.0f, 0.0f), 2.0f);
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    // Object radius^2 = 3 * 16 = 48 > range^2 = 4: distance is the radius,
    // attenuated again by 4 / 48.
    AddLightToSphericalHarmonics(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 4.0f, 4.0f), Visible(light), sh, 1.0f);
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    // The light is 3 units away, but the box's radius is about 6.93, so the radius is used as the
    // distance. That gives 1 / 301, and the second factor of 1 / 12 makes it about 0.000277.
    const float attenuation = 1.0f / (1.0f + 25.0f * 48.0f / 4.0f) * (4.0f / 48.0f);
    // The harmonics take finalColor, not the shader colour that the forward and vertex paths read.
    const ColorRGBAf c = light.GetRenderData().finalColor;
    // The direction runs from the object's centre towards the light and has length 1.
    expected.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(c.r * attenuation, c.g * attenuation, c.b * attenuation, c.a * attenuation));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(expected.sh[i], sh.sh[i]) << i;
}

TEST_F(LightShaderSetupTest, ClassificationFadesAndGroups)
{
    ObjectLightsLoopSettings settings;
    settings.pixelLightLimit = 2;

    // The second of three point lights is the fade entry and also the first vertex light.
    MakeListedLights({{kLightPoint, 10.0f}, {kLightPoint, 5.0f}, {kLightPoint, 4.9f}});
    const ObjectLightsBlock& faded = Classify(settings);
    EXPECT_EQ(std::vector<int>({0, 1}), AddLights(faded));
    EXPECT_EQ(std::vector<int>({1, 2}), VertexLights(faded));
    // The fade is the gap between the last per-pixel light and the next one, 5 - 4.9 = 0.1, over
    // the spread 10 - 4.9 plus 0.001. The small term keeps the divisor above 0 when all
    // importances are equal.
    EXPECT_NEAR(0.1f / 5.101f, faded.addLightFade, 1e-5f);
    EXPECT_NEAR(0.0196f, faded.addLightFade, 1e-4f);

    // A gap of 1000 or more: no fade.
    MakeListedLights({{kLightPoint, 1005.0f, 1}, {kLightPoint, 5.0f}, {kLightPoint, 4.9f}});
    const ObjectLightsBlock& gap = Classify(settings);
    // Without a fade the second light is fully per-pixel, so it no longer appears among the vertex
    // lights as it did above.
    EXPECT_EQ(1.0f, gap.addLightFade);
    EXPECT_EQ(std::vector<int>({2}), VertexLights(gap));

    // More than four secondary lights: the fifth goes into the harmonics.
    settings.pixelLightLimit = 0;
    MakeListedLights({{kLightPoint, 6}, {kLightPoint, 5}, {kLightPoint, 4}, {kLightPoint, 3}, {kLightPoint, 2}});
    const ObjectLightsBlock& many = Classify(settings);
    // A limit of 0 leaves no per-pixel lights, so all five compete for the four vertex slots.
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), VertexLights(many));
    EXPECT_NE(0.0f, many.sh[0].w) << "the fifth light lit the harmonics";
    EXPECT_EQ(1.0f, many.mainLightOcclusion);
}

TEST_F(LightShaderSetupTest, ClassificationMainLightRulesAndSettingsBits)
{
    // One classification with its expected groups. Lights are named by their position in the list,
    // and main is -1 when no main light is expected. The loopMain fields describe a main light the
    // loop has already picked, which in these cases is the first light.
    struct Case
    {
        const char* name;
        std::vector<Listed> lights;
        uint32_t flags;
        bool loopMain;
        uint32_t loopMainMask;
        bool loopMainCookie;
        int main;
        std::vector<int> add;
        std::vector<int> vertex;
    };
    // The per-pixel limit is 2 in every case. In the last one, lights 0 and 1 fill it, light 2 is
    // left for the vertices, and light 1 is listed there too because it is fading. A light
    // expected in no group was either dropped or put into the harmonics.
    const Case cases[] = {
        {"loop main light", {{kLightDirectional, 16}, {kLightPoint, 5}}, 0, true, 0xFFFFFFFFu, false, 0, {1}, {}},
        // The loop's light is taken whatever its render mode; refused, a
        // render mode 2 directional light goes into the harmonics.
        {"loop main light of render mode 2", {{kLightDirectional, 16, 2}, {kLightPoint, 5}}, 0, true, 0xFFFFFFFFu, false, 0, {1}, {}},
        {"loop main light off this layer", {{kLightDirectional, 16, 2}, {kLightPoint, 5}}, 0, true, 0xFFFFFFFEu, false, -1, {1}, {}},
        {"loop main light with cookie", {{kLightDirectional, 16, 2}, {kLightPoint, 5}}, 0, true, 0xFFFFFFFFu, true, -1, {1}, {}},
        {"first directional of the list", {{kLightPoint, 9}, {kLightDirectional, 5}}, 0, false, 0, false, 1, {0}, {}},
        {"render mode 2 is never main", {{kLightDirectional, 9, 2}, {kLightPoint, 5}}, 0, false, 0, false, -1, {1}, {}},
        {"render mode 2 to secondary", {{kLightPoint, 9, 2}, {kLightPoint, 5}}, 0, false, 0, false, -1, {1}, {0}},
        // The fade entry is the second light; the last per-pixel light (the
        // forced one) is also listed as a vertex light.
        {"render mode 1 beyond the limit", {{kLightPoint, 9}, {kLightPoint, 8}, {kLightPoint, 7, 1}}, 0, false, 0, false, -1, {0, 1, 2}, {2}},
        {"bit 0 drops secondary", {{kLightPoint, 9}, {kLightPoint, 8}, {kLightPoint, 7}}, kObjectLightsDropSecondary, false, 0, false, -1, {0, 1}, {}},
        {"bit 5 all secondary", {{kLightPoint, 9}, {kLightPoint, 8}}, kObjectLightsAllSecondary, false, 0, false, -1, {}, {0, 1}},
        {"bit 6 no classification", {{kLightDirectional, 16}, {kLightPoint, 8}}, kObjectLightsNoClassification, true, 0xFFFFFFFFu, false, 0, {}, {}},
        {"bit 1 vertex lit", {{kLightDirectional, 9}, {kLightPoint, 8}, {kLightPoint, 7}}, kObjectLightsVertexLit, true, 0xFFFFFFFFu, false, -1, {}, {0, 1, 2}},
        {"render mode 3 is read as 0", {{kLightPoint, 9, 3}, {kLightPoint, 8, -1}, {kLightPoint, 7, 0x7FFFFFFF}}, 0, false, 0, false, -1, {0, 1}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        m_Visible.clear();
        m_List.clear();
        for (const Listed& l : c.lights)
        {
            Light& light = MakeTypedLight(l.type, Vector3f(0.0f, 0.0f, 0.0f));
            // Written straight into the render data and not through SetRenderMode, so values such
            // as -1 and 0x7FFFFFFF reach the classification unchanged.
            light.GetSharedRenderData()->renderMode = l.renderMode;
            m_Visible.push_back(Visible(light));
            m_List.push_back(PerObjectLightEntry{static_cast<int32_t>(m_List.size()), l.importance});
        }
        // The mask and cookie are changed on the record after it is built, so the light itself is
        // not touched. A mask of 0xFFFFFFFE lacks bit 0, and the object is on layer 0, so the
        // loop's light is refused.
        m_Visible[0].cullingMask = c.loopMain ? c.loopMainMask : m_Visible[0].cullingMask;
        m_Visible[0].hasCookie = c.loopMainCookie ? 1 : 0;
        ObjectLightsLoopSettings settings;
        settings.pixelLightLimit = 2;
        settings.flags = c.flags;
        settings.hasMainLight = c.loopMain;
        const ObjectLightsBlock& block = Classify(settings);
        EXPECT_EQ(c.main, IndexOf(block.mainLight)) << c.name;
        EXPECT_EQ(c.add, AddLights(block)) << c.name;
        EXPECT_EQ(c.vertex, VertexLights(block)) << c.name;
    }
}

TEST_F(LightShaderSetupTest, OcclusionFromThePropertySheetAndFromTheLoopsProbes)
{
    MakeListedLights({{kLightPoint, 9}, {kLightPoint, 8}, {kLightPoint, 7}});
    m_Visible[0].bakingOutput.occlusionMaskChannel = 2;
    m_Visible[1].bakingOutput.occlusionMaskChannel = 7; // stored data nothing checks
    m_Visible[2].bakingOutput.occlusionMaskChannel = -1;
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(FastPropertyName("velto_ProbesOcclusion"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f), 0);
    ObjectLightsLoopSettings settings;
    settings.pixelLightLimit = 4;
    // The lighting mode is stored in the flags above the single-bit options, so it has to be
    // shifted into place.
    settings.flags = kObjectLightingPropertyBlock << kObjectLightsModeShift;
    const ObjectLightsBlock& fromSheet = Classify(settings, 0, &sheet, 0.05f);
    ASSERT_EQ(3, fromSheet.addLightCount);
    // Channel 2 picks the third component, 0.3, and the bias of 0.05 is added to it. The lights
    // without a usable channel start at 1, and the bias does not lift them above it.
    EXPECT_FLOAT_EQ(0.35f, fromSheet.GetOcclusions()[0]);
    EXPECT_EQ(1.0f, fromSheet.GetOcclusions()[1]) << "a channel past the four counts as none";
    EXPECT_EQ(1.0f, fromSheet.GetOcclusions()[2]);
    EXPECT_EQ(1.0f, fromSheet.mainLightOcclusion);

    // Mode 2 with the loop's probe-occlusion data: one probe, light 4 at 0.25.
    LightProbeOcclusion record{{4, -1, -1, -1}, {0.25f, 1.0f, 1.0f, 1.0f}, {0, -1, -1, -1}};
    // It only points at the local record, which has to outlive the Classify calls below.
    RendererLightingData lighting;
    lighting.probeOcclusion = &record;
    lighting.probeOcclusionCount = 1;
    // Links the first light to the record's entry for light 4, which holds 0.25. The other two
    // lights are not linked, so they start from 1 and only the bias lowers them.
    m_Visible[0].bakingOutput.probeOcclusionLightIndex = 4;
    MakeSingleProbeInterpolation(0, m_Probe);
    settings.lightingData = &lighting;
    settings.flags = (kObjectLightingProbesBaked << kObjectLightsModeShift) | kObjectLightsProbeOcclusion;
    const ObjectLightsBlock& fromProbes = Classify(settings, 0, nullptr, -0.5f);
    EXPECT_EQ(0.0f, fromProbes.GetOcclusions()[0]) << "0.25 - 0.5 clamped";
    EXPECT_EQ(0.5f, fromProbes.GetOcclusions()[1]);
    EXPECT_EQ(0.5f, fromProbes.mainLightOcclusion) << "no main light: 1 with the bias";

    settings.flags = kObjectLightingProbesBaked << kObjectLightsModeShift;
    const ObjectLightsBlock& without = Classify(settings, 0, nullptr, -0.5f);
    // The flag also switches off the bias: the same -0.5 that lowered every value above has no
    // effect here.
    EXPECT_EQ(1.0f, without.GetOcclusions()[0]) << "without the flag every value is 1";
}

TEST_F(LightShaderSetupTest, LightingModeOfANode)
{
    struct Case
    {
        const char* name;
        uint32_t loopFlags;
        uint32_t usage;
        uint16_t lightmap, dynamicLightmap;
        int32_t materials;
        bool flag;
        int32_t mode;
    };
    // A dynamic lightmap decides first, giving mode 0 even with probes allowed. Usages 1 and 2 use
    // probes only with loop bit 1, and usage 3 only with loop bit 0. With probes and the flag, a
    // lightmap gives 3 and none gives 4; without the flag, the lightmap gives 0. The index 0xFFFE
    // counts as no lightmap, just like 0xFFFF.
    const Case cases[] = {
        {"dynamic lightmap", 3, 1, 0xFFFF, 3, 2, true, 0},
        {"usage 4", 3, 4, 0xFFFF, 0xFFFF, 2, true, 5},
        {"probes, flag, lightmap", 2, 1, 0, 0xFFFF, 2, true, 3},
        {"probes, flag, no lightmap", 2, 2, 0xFFFF, 0xFFFF, 2, true, 4},
        {"probes, one material", 2, 1, 0xFFFF, 0xFFFF, 1, true, 4},
        {"probes, lightmap, no flag", 2, 1, 0, 0xFFFF, 2, false, 0},
        {"usage 3 needs bit 0", 2, 3, 0xFFFF, 0xFFFF, 2, true, 1},
        {"usage 3 with bit 0", 1, 3, 0xFFFF, 0xFFFF, 2, true, 4},
        {"usage 1 needs bit 1", 1, 1, 0xFFFF, 0xFFFF, 2, true, 1},
        {"no probes, lightmap", 0, 0, 5, 0xFFFF, 2, true, 0},
        {"no probes, nothing", 0, 0, 0xFFFE, 0xFFFE, 2, true, 1},
    };
    for (const Case& c : cases)
    {
        RenderNode node{};
        // The usage is packed into the renderer flags from bit 15 up; the other bits stay 0.
        node.rendererFlags = c.usage << 15;
        node.lightmapIndex = c.lightmap;
        node.dynamicLightmapIndex = c.dynamicLightmap;
        node.materialCount = c.materials;
        EXPECT_EQ(c.mode, GetObjectLightingMode(c.loopFlags, node, c.flag)) << c.name;
    }

    float defaults[kObjectReflectionProbeValueCount];
    // Every default has its own value, so a value copied to the wrong place would show up in the
    // comparison.
    for (int i = 0; i < kObjectReflectionProbeValueCount; ++i)
        defaults[i] = static_cast<float>(i);
    float out[kObjectReflectionProbeValueCount] = {};
    RenderNode node{};
    node.rendererFlags = 1u << 13;
    const PerObjectProbeData candidates;
    GetObjectReflectionProbeData(defaults, nullptr, 0, candidates, node, 0, out);
    EXPECT_EQ(0, std::memcmp(defaults, out, sizeof(out))) << "without probe blending the loop's defaults";
}

TEST_F(LightShaderSetupTest, ScissorRectanglesForOneEyeAndBothEyes)
{
    const RectInt viewport(100, 50, 800, 600);
    // The rectangle is scaled by the viewport's size: 0.25 * 800 = 200 and 0.25 * 600 = 150. The
    // last argument decides whether the viewport's origin of (100, 50) is added, which gives (300,
    // 200) on the next line.
    EXPECT_EQ(RectInt(200, 150, 400, 300), NormalizedRectToPixels(Rectf(0.25f, 0.25f, 0.5f, 0.5f), viewport, false));
    EXPECT_EQ(RectInt(300, 200, 400, 300), NormalizedRectToPixels(Rectf(0.25f, 0.25f, 0.5f, 0.5f), viewport, true));

    const Rectf eyes[2] = {Rectf(0.0f, 0.0f, 0.25f, 0.5f), Rectf(0.5f, 0.25f, 0.25f, 0.5f)};
    const int sizes[2] = {64, 0};
    m_Device.ClearLog();
    EXPECT_EQ(RectInt(0, 0, 200, 300), SetLightScissorRect(eyes, false, viewport, false, sizes, m_Device));
    // The log must not be empty before its last entry is read.
    ASSERT_FALSE(m_Device.GetLog().empty());
    EXPECT_EQ(kGfxOpSetScissorRect, m_Device.GetLog().back().GetOperation());

    m_Device.SetSinglePassStereo(2);
    // Together the eyes cover 0 to 0.75 on both axes, which is 600 by 450 pixels. One scissor
    // serves both eyes, so it has to contain both rectangles.
    EXPECT_EQ(RectInt(0, 0, 600, 450), SetLightScissorRect(eyes, true, viewport, false, sizes, m_Device)) << "the union";
    m_Device.SetSinglePassStereo(1);
    EXPECT_EQ(RectInt(32, 0, 600, 450), SetLightScissorRect(eyes, true, viewport, false, sizes, m_Device)) << "moved by 64 / 2";
    const Rectf oneEmpty[2] = {Rectf(0.0f, 0.0f, 0.0f, 0.0f), Rectf(0.5f, 0.25f, 0.25f, 0.5f)};
    m_Device.SetSinglePassStereo(2);
    // A plain union would stretch to the empty rectangle's corner at (0, 0). Leaving it out keeps
    // the right eye's own area, with x at 0.5 * 800 = 400.
    EXPECT_EQ(RectInt(400, 150, 200, 300), SetLightScissorRect(oneEmpty, true, viewport, false, sizes, m_Device)) << "empty eye ignored";
    m_Device.SetSinglePassStereo(0);

    // Emptied so that the entry read below can only come from RestoreScissor.
    m_Device.ClearLog();
    RestoreScissor(false, RectInt(0, 0, 0, 0), m_Device);
    EXPECT_EQ(kGfxOpDisableScissor, m_Device.GetLog().back().GetOperation());
}
} // namespace

namespace
{
// Runs without the fixture, so it registers the names itself before any lookup. The setup code
// addresses its vectors by these constants, and a mismatch would send values to the wrong shader
// parameter without any error.
TEST(LightBuiltinNamesTest, IndicesAndKeywordBitsAreTheDevicesTable)
{
    InitBuiltinShaderParamNames();
    InitBuiltinKeywords();
    const struct
    {
        const char* name;
        int32_t index;
    } vectors[] = {{"velto_LightColor0", kVectorLightColorFirst},     {"velto_LightColor7", kVectorLightColorFirst + 7},
                   {"velto_LightPosition0", kVectorLightPositionFirst}, {"velto_SpotDirection0", kVectorSpotDirectionFirst},
                   {"velto_LightAtten0", kVectorLightAttenFirst},       {"velto_VertexLightParams", kVectorVertexLightParams},
                   {"_WorldSpaceLightPos0", kVectorWorldSpaceLightPos0}, {"velto_4LightPosX0", kVector4LightPosX0},
                   {"velto_4LightPosY0", kVector4LightPosY0},           {"velto_4LightPosZ0", kVector4LightPosZ0},
                   {"velto_4LightAtten0", kVector4LightAtten0}};
    for (const auto& c : vectors)
    {
        // Starts at -1 so that a lookup that finds nothing cannot pass by chance with a matching
        // index.
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVector(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
    const struct
    {
        const char* name;
        int32_t index;
    } matrices[] = {{"velto_MatrixV", kMatrixView}, {"velto_WorldToLight", kMatrixWorldToLight}};
    for (const auto& c : matrices)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinMatrix(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
    const struct
    {
        const char* name;
        int32_t bit;
    } keywords[] = {{"SPOT", LightKeywords::kSpot},   {"DIRECTIONAL", LightKeywords::kDirectional},
                    {"DIRECTIONAL_COOKIE", LightKeywords::kDirectionalCookie}, {"POINT", LightKeywords::kPoint},
                    {"POINT_COOKIE", LightKeywords::kPointCookie}, {"VERTEXLIGHT_ON", LightKeywords::kVertexLightOn}};
    for (const auto& c : keywords)
        EXPECT_EQ(c.bit, ShaderKeyword::Find(c.name)) << c.name;
}
} // namespace
