/*
 * Checks halo registration, batching and geometry against values worked out by hand. The fixture
 * tests drive a real manager: records are added directly, through a component or through a light,
 * then read back with GetRecords or CollectBatches. The geometry tests need no manager, as OneHalo
 * fills a batch and Build reads the written bytes back as vertices. In the fixture, classes are
 * registered before objects exist and the manager is made last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Halo/Halo.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void EnsureHaloClass()
{
    static const bool registered = []
    {
        if (FindTypeByName("Halo") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Halo, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Mirrors the bytes BuildHaloGeometry writes: 12 for the position, 4 for the colour and 8 for the
// two texture coordinates, 24 in all. Build casts between the two, so the assertion below stops
// the compile when struct and stride part.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == kHaloVertexStride);

std::vector<HaloVertex> Build(const HaloBatch& batch, bool linear)
{
    std::vector<HaloVertex> vertices(static_cast<size_t>(batch.count) * kHaloVertexCount);
    BuildHaloGeometry(batch, linear, reinterpret_cast<uint8_t*>(vertices.data()));
    return vertices;
}

HaloBatch OneHalo(Vector3f viewPosition, float size, ColorRGBA32 color)
{
    HaloBatch batch{};
    batch.count = 1;
    batch.halos[0].viewPosition = viewPosition;
    batch.halos[0].size = size;
    batch.halos[0].color = color;
    return batch;
}

// The manager made as the engine makes it, over lights' test objects.
class HaloTest : public LightTest
{
protected:
    void SetUp() override
    {
        // Before any object exists: a new class renumbers the types.
        EnsureLightClassesForTests();
        EnsureHaloClass();
        LightTest::SetUp();
        CreateHaloManager();
    }
    void TearDown() override
    {
        // Objects go before the manager, so that an enabled halo can still take its record out.
        // The list is cleared because its pointers are dead by the time the base class tears down.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        DestroyHaloManager();
        LightTest::TearDown();
    }

    Transform& MakeAt(const char* name, Vector3f position, int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.SetLayer(layer);
        gameObject.GetTransform().SetPosition(position);
        return gameObject.GetTransform();
    }
};

TEST_F(HaloTest, HandlesCountOnFromTheLastRecordAndAnEmptyManagerStartsAtOne)
{
    HaloManager& manager = *GetHaloManager();
    EXPECT_EQ(manager.AddHalo(0), 1);
    EXPECT_EQ(manager.AddHalo(1), 2);
    EXPECT_EQ(manager.AddHalo(0), 3);
    // This reference points into the manager's array, so it is read before the next add or removal
    // can move or drop the record.
    const HaloRecord& fresh = manager.GetRecords().back();
    EXPECT_EQ(fresh.transform, nullptr);
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1u);
    // Removing the last record lets its handle come back; a middle one keeps
    // the order of the others.
    manager.RemoveHalo(3);
    EXPECT_EQ(manager.AddHalo(0), 3);
    // Handles are not positions: after this, index 1 holds handle 3, and the next AddHalo would
    // answer 4, leaving 2 unused.
    manager.RemoveHalo(2);
    ASSERT_EQ(manager.GetRecords().size(), 2u);
    EXPECT_EQ(manager.GetRecords()[0].handle, 1);
    EXPECT_EQ(manager.GetRecords()[1].handle, 3);
    // Unknown handles change nothing.
    Transform& transform = MakeAt("Halo", Vector3f(0, 0, 5));
    manager.UpdateHalo(7, transform, ColorRGBA32(1, 2, 3, 4), 8, 2.0f);
    manager.RemoveHalo(7);
    EXPECT_EQ(manager.GetRecords().size(), 2u);
    EXPECT_EQ(manager.GetRecords()[0].transform, nullptr);
}

TEST_F(HaloTest, AHaloComponentJoinsWhileEnabledWithItsColourSizeAndLayer)
{
    GameObject& gameObject = MakeGameObject("Glow");
    gameObject.SetLayer(5);
    Halo& halo = *static_cast<Halo*>(AddComponentInternal(gameObject, TypeOf<Halo>(), nullptr, nullptr));
    HaloManager& manager = *GetHaloManager();
    ASSERT_EQ(manager.GetRecords().size(), 1u);
    EXPECT_EQ(halo.GetHandle(), 1);
    const HaloRecord& record = manager.GetRecords()[0];
    EXPECT_EQ(record.transform, &gameObject.GetTransform());
    EXPECT_EQ(record.color, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(record.size, 5.0f);
    EXPECT_EQ(record.layerMask, 1u << 5);
    EXPECT_EQ(record.systemIndex, 0);
    halo.SetSize(0.5f);
    EXPECT_EQ(manager.GetRecords()[0].size, 0.5f);
    halo.SetEnabled(false);
    EXPECT_TRUE(manager.GetRecords().empty());
    // A handle kept here could match a record added later, since the handle of a removed last
    // record is given out again.
    EXPECT_EQ(halo.GetHandle(), 0);
    halo.SetEnabled(true);
    EXPECT_EQ(manager.GetRecords().size(), 1u);
}

TEST_F(HaloTest, ALightThatDrawsAHaloRegistersItThroughTheLightsManager)
{
    Seam<LightModules>::ScopedOverride modules;
    // The fixture makes the manager without the module's hook that hands it to the lights, so the
    // test points the lights at it before the light asks for a halo.
    modules->haloManager = GetHaloManager();
    Light& light = MakeLight("Lamp");
    light.SetDrawHalo(true);
    HaloManager& manager = *GetHaloManager();
    ASSERT_EQ(manager.GetRecords().size(), 1u);
    EXPECT_EQ(manager.GetRecords()[0].systemIndex, 1);
    EXPECT_EQ(manager.GetRecords()[0].transform, light.GetGameObjectPtr()->GetTransformPtr());
    light.SetDrawHalo(false);
    EXPECT_TRUE(manager.GetRecords().empty());
}

TEST_F(HaloTest, OnlyHalosAtLeastTheirSizeInFrontOnASeenLayerAreBatchedSixtyFourToABatch)
{
    HaloManager& manager = *GetHaloManager();
    struct Case
    {
        float z;
        int layer;
        bool drawn;
    };
    // The camera looks down -z of view space (the identity view): z -1 with
    // size 1 is exactly its size away, z -0.99 closer.
    const Case cases[] = {{-1.0f, 0, true}, {-0.99f, 0, false}, {5.0f, 0, false}, {-3.0f, 4, false}, {-3.0f, 3, true}};
    for (const Case& c : cases)
    {
        const int handle = manager.AddHalo(0);
        manager.UpdateHalo(handle, MakeAt("Halo", Vector3f(0, 0, c.z), c.layer), ColorRGBA32(255, 255, 255, 255), 1u << c.layer, 1.0f);
    }
    dynamic_array<HaloBatch> batches(kMemTempAlloc);
    // Every layer but 4 is seen, which drops the fourth case although it is far enough away; the
    // third lies behind the camera.
    const uint32_t cullingMask = ~(1u << 4);
    EXPECT_EQ(manager.CollectBatches(Matrix4x4f::identity, cullingMask, Vector3f(0, 0, 0), false, batches), 2);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].count, 2);
    EXPECT_EQ(batches[0].halos[0].viewPosition.z, -1.0f);
    EXPECT_EQ(batches[0].halos[1].viewPosition.z, -3.0f);

    // 64 drawn halos fill one batch; the 65th starts a second.
    while (manager.GetRecords().size() < 5 + 62)
    {
        const int handle = manager.AddHalo(0);
        manager.UpdateHalo(handle, MakeAt("More", Vector3f(0, 0, -4)), ColorRGBA32(255, 255, 255, 255), 1, 1.0f);
    }
    // The 67 records are the 5 cases and 62 more. Two of the cases and all 62 are drawn, 2 + 62 =
    // 64, so the batch is exactly full and no empty second one follows. Reusing the array also
    // shows that CollectBatches starts it afresh.
    EXPECT_EQ(manager.CollectBatches(Matrix4x4f::identity, cullingMask, Vector3f(0, 0, 0), false, batches), 64);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].count, 64);
    const int handle = manager.AddHalo(0);
    manager.UpdateHalo(handle, MakeAt("Last", Vector3f(0, 0, -4)), ColorRGBA32(255, 255, 255, 255), 1, 1.0f);
    EXPECT_EQ(manager.CollectBatches(Matrix4x4f::identity, cullingMask, Vector3f(0, 0, 0), false, batches), 65);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, 64);
    EXPECT_EQ(batches[1].count, 1);
}

TEST_F(HaloTest, AReplacementShaderOnTheResultsOrNoHaloAtAllMeansNothingToDraw)
{
    HaloManager& manager = *GetHaloManager();
    CullResults results;
    EXPECT_FALSE(manager.HasHalosFor(&results));
    manager.AddHalo(0);
    EXPECT_TRUE(manager.HasHalosFor(&results));
    EXPECT_TRUE(manager.HasHalosFor(nullptr));
    results.replacementShader = 42;
    EXPECT_FALSE(manager.HasHalosFor(&results));
}

TEST(HaloGeometry, AHaloCloserThanTwiceItsSizeFadesByItsDistance)
{
    struct Case
    {
        float z;
        ColorRGBA32 expected;
    };
    // size 2: f = floor(z x -255 / 2 - 255 + 0.5) + 1; each channel x f >> 8.
    const Case cases[] = {
        {-4.0f, ColorRGBA32(200, 100, 40, 255)}, // two sizes away: unchanged
        {-9.0f, ColorRGBA32(200, 100, 40, 255)},
        {-3.0f, ColorRGBA32(100, 50, 20, 128)}, // f = 129
        {-2.0f, ColorRGBA32(0, 0, 0, 0)},       // f = 1
    };
    // For z -3 the formula gives floor(382.5 - 255 + 0.5) + 1 = 129, and 200 x 129 >> 8 = 100. At
    // z -4 it gives 256, which leaves a channel unchanged, so the fade sets in without a visible
    // step.
    for (const Case& c : cases)
    {
        const std::vector<HaloVertex> vertices = Build(OneHalo(Vector3f(0, 0, c.z), 2.0f, ColorRGBA32(200, 100, 40, 255)), false);
        for (const HaloVertex& vertex : vertices)
            ASSERT_EQ(vertex.color, c.expected) << "z " << c.z;
    }
    // Linear colour space turns red, green and blue to linear, not alpha.
    const std::vector<HaloVertex> linear = Build(OneHalo(Vector3f(0, 0, -9), 2.0f, ColorRGBA32(255, 188, 0, 77)), true);
    // At 9 away with size 2 nothing fades, so only the conversion shows: 188 is about 0.5 in
    // linear light and becomes 128, while alpha stays 77.
    EXPECT_EQ(linear[0].color, ColorRGBA32(255, 128, 0, 77));
}

TEST(HaloGeometry, TwentyOneVerticesMakeAFanAroundTheCentreJoinedByDegenerateTriangles)
{
    const std::vector<HaloVertex> vertices = Build(OneHalo(Vector3f(1, 2, -10), 0.5f, ColorRGBA32(255, 255, 255, 255)), false);
    ASSERT_EQ(vertices.size(), 21u);
    // The centre sits about a third of the size nearer the camera than the rim, at z -9.8335 here,
    // which makes the disc a shallow cone.
    const Vector3f c(1, 2, -10 + 0.333f * 0.5f);
    struct Expected
    {
        float x, y, u, v;
    };
    // Rim points in order L, BL, B, BR, R, TR, T, TL, L.
    const Expected rim[] = {{0.5f, 2, 0, 0.5f},  {0.5f, 1.5f, 0, 0}, {1, 1.5f, 0.5f, 0}, {1.5f, 1.5f, 1, 0}, {1.5f, 2, 1, 0.5f},
                            {1.5f, 2.5f, 1, 1}, {1, 2.5f, 0.5f, 1}, {0.5f, 2.5f, 0, 1}, {0.5f, 2, 0, 0.5f}};
    // Copies of the centre fill index 0, the odd indices 1 to 19, and 20. In a strip, rim, centre,
    // rim makes a real triangle and centre, rim, centre an empty one; the doubled centres at both
    // ends keep the join to the next halo empty too.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        EXPECT_NEAR(vertices[i].position.z, c.z, 1e-5f) << i;
        EXPECT_EQ(vertices[i].position.x, c.x) << i;
        EXPECT_EQ(vertices[i].u, 0.5f);
        EXPECT_EQ(vertices[i].v, 0.5f);
    }
    // Eight triangles need nine rim points, the last repeating L to close the circle; they sit at
    // the even indices 2 to 18.
    for (int k = 0; k < 9; ++k)
    {
        const HaloVertex& vertex = vertices[2 + 2 * k];
        EXPECT_FLOAT_EQ(vertex.position.x, rim[k].x) << k;
        EXPECT_FLOAT_EQ(vertex.position.y, rim[k].y) << k;
        EXPECT_FLOAT_EQ(vertex.position.z, -10.0f) << k;
        EXPECT_EQ(vertex.u, rim[k].u) << k;
        EXPECT_EQ(vertex.v, rim[k].v) << k;
    }
}
} // namespace
