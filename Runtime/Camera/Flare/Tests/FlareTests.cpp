/*
 * Checks lens flares at two levels. The first tests call free functions with hand-made inputs: the
 * visibility target, the brightness step, the image rectangles and the vertex builder. The later
 * ones run the flare manager with real lights, a camera and a flare layer, where a light's handle
 * indexes a slot and each registered camera keeps its own brightness for that slot. Ray tests are
 * replaced throughout, by callbacks in the first group and by a physics seam override where a
 * manager test needs a blocked view, so no physics scene is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Flare/Flare.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Registers the three component classes once per process. The function-local static runs the
// lambda on the first call only, so every test's SetUp may call it.
void EnsureFlareClasses()
{
    static const bool registered = []
    {
        // Each class is looked up by name first because another test in the same binary may
        // already have registered it.
        if (FindTypeByName("Camera") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        if (FindTypeByName("Flare") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Flare, "Core");
        if (FindTypeByName("FlareLayer") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(FlareLayer, "Core");
        // Runs after the registrations, so the registry is initialised with all three classes
        // present, and before the camera's own class set-up.
        InitializeTypeRegistry();
        Camera::InitializeClass();
        return true;
    }();
    (void)registered;
}

// Answers every ray with a hit while blocking is set, and keeps the rays.
class BlockingRaycast final : public IRaycast
{
public:
    void CollideParticles(PhysicsSceneHandle, const float[4], const ParticleSweepBlock*, int32_t, int32_t, const ParticleCollisionSettings&,
                          dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleTriggerBlock*, int32_t, Collider* const*, int32_t) override {}
    // Only the return value carries the answer: the RaycastHit is left unwritten, so a caller that
    // read the hit would see whatever it passed in. With blocking at its default of false, every
    // ray is clear.
    bool Raycast(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, RaycastHit&, float) override { return blocking; }
    void RaycastAll(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject&) override { return 0; }

    bool blocking = false;
};

// The field order matches the braces in RecordRay, which fills the struct by position; reordering
// one without the other would mix up the values.
struct RecordedRay
{
    Vector3f origin, direction;
    float length;
    int32_t layers;
};

// The context must point to a std::vector<RecordedRay>. Returning false reports that nothing was
// hit, so the source counts as unhidden and the target depends on the viewport and depth tests
// alone.
bool RecordRay(void* context, const Vector3f& origin, const Vector3f& direction, float length, int32_t layers)
{
    static_cast<std::vector<RecordedRay>*>(context)->push_back({origin, direction, length, layers});
    return false;
}

// Ignores its context, so it can be swapped for RecordRay with the same arguments.
bool AlwaysHit(void*, const Vector3f&, const Vector3f&, float, int32_t)
{
    return true;
}

// The bounds are exclusive: with a far clip of 100, a point source at depth 100 gets target 0
// while one at 99.9 gets 1. A directional source at depth 100 still gets 1, as the far clip does
// not apply to it.
TEST(FlareVisibility, OnlyASourceStrictlyInsideTheViewportWithinTheFarClipAndUnhiddenIsVisible)
{
    struct Case
    {
        Vector3f viewport;
        bool directional;
        bool hidden;
        float target;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 10}, false, false, 1}, {{0.0f, 0.5f, 10}, false, false, 0}, {{1.0f, 0.5f, 10}, false, false, 0},
        {{0.5f, 0.0f, 10}, false, false, 0}, {{0.5f, 1.0f, 10}, false, false, 0}, {{0.5f, 0.5f, 100}, false, false, 0},
        {{0.5f, 0.5f, 100}, true, false, 1}, {{0.5f, 0.5f, 10}, false, true, 0},  {{0.999f, 0.001f, 99.9f}, false, false, 1},
        // Behind the camera a point source projects through the centre.
        {{0.5f, 0.5f, -10}, false, false, 0},
    };
    for (const Case& c : cases)
    {
        FlareVisibilityInput input{};
        input.viewport = c.viewport;
        input.directional = c.directional;
        input.farClip = 100;
        input.sourcePosition = Vector3f(0, 0, 10);
        std::vector<RecordedRay> rays;
        // The target is compared exactly, since it is a plain 0 or 1 and not a faded value.
        EXPECT_EQ(ComputeFlareTarget(input, c.hidden ? &AlwaysHit : &RecordRay, &rays), c.target)
            << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z << (c.directional ? " directional" : "");
    }
}

// Both calls append to the same vector, so rays[0] belongs to the point source and rays[1] to the
// directional one.
TEST(FlareVisibility, TheRayRunsToThePointSourceOrAgainstTheDirectionalOnesDirectionOverTheLayersNotIgnored)
{
    FlareVisibilityInput input{};
    input.viewport = Vector3f(0.5f, 0.5f, 5);
    input.farClip = 100;
    input.cameraPosition = Vector3f(1, 2, 3);
    input.sourcePosition = Vector3f(1, 2, 8);
    input.ignoreLayers = 6;
    std::vector<RecordedRay> rays;
    EXPECT_EQ(ComputeFlareTarget(input, &RecordRay, &rays), 1.0f);
    input.directional = true;
    // For a directional source this field holds a direction instead of a position. Its length of 2
    // shows that the ray is normalised: (0, 0, 2) gives (0, 0, -1).
    input.sourcePosition = Vector3f(0, 0, 2);
    EXPECT_EQ(ComputeFlareTarget(input, &RecordRay, &rays), 1.0f);
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_EQ(rays[0].origin, Vector3f(1, 2, 3));
    EXPECT_EQ(rays[0].direction, Vector3f(0, 0, 1));
    // The distance from the camera at z 3 to the source at z 8.
    EXPECT_EQ(rays[0].length, 5.0f);
    // The ignored layers arrive inverted: a mask of 6 (bits 1 and 2) becomes a ray mask with every
    // other bit set.
    EXPECT_EQ(rays[0].layers, ~6);
    EXPECT_EQ(rays[1].direction, Vector3f(0, 0, -1));
    EXPECT_EQ(rays[1].length, 10000.0f);
}

// One step is 3 x 0.1 = 0.3. Fading in gives 0.3, 0.6, 0.9 and then 1.0, clamped from 1.2. Fading
// out takes half steps of 0.15, so 1.0 needs seven frames, the last one clamped at 0.
TEST(FlareVisibility, AtFadeSpeedThreeAndATenthOfASecondAFlareFadesInInFourFramesAndOutInSeven)
{
    float brightness = 0;
    int framesIn = 0;
    // The cap of 100 frames ends the loop with a failed count, not a hang, if the brightness never
    // arrives.
    while (brightness < 1.0f && framesIn < 100)
        brightness = StepFlareBrightness(brightness, 1, 3.0f * 0.1f), ++framesIn;
    EXPECT_EQ(framesIn, 4);
    int framesOut = 0;
    while (brightness > 0.0f && framesOut < 100)
        brightness = StepFlareBrightness(brightness, 0, 3.0f * 0.1f), ++framesOut;
    EXPECT_EQ(framesOut, 7);
    // Exactly zero, not merely close: the clamp must land on the bound, or the loops above would
    // not end where they do.
    EXPECT_EQ(brightness, 0.0f);
}

TEST(FlareLayouts, EachLayoutCutsItsImagesInsetByHalfATexelWithVFromTheBottom)
{
    // Half a texel in u and in v. The values differ so that a mix-up of the two axes shows.
    const Vector2f half(0.01f, 0.02f);
    struct Case
    {
        int32_t layout;
        uint32_t image;
        float u0, vTop, u1, vBottom;  // before the flip: v0, v1
    };
    const Case cases[] = {
        {0, 0, 0.01f, 0.02f, 0.99f, 0.48f},         {0, 1, 0.01f, 0.52f, 0.49f, 0.73f},
        {0, 4, 0.51f, 0.77f, 0.99f, 0.98f},         {1, 1, 0.0f, 0.5f, 0.49f, 0.73f},
        {1, 2, 0.0f, 0.75f, 0.49f, 0.98f},          {1, 3, 0.51f, 0.52f, 0.74f, 0.605f},
        {1, 6, 0.76f, 0.645f, 0.99f, 0.73f},        {3, 3, 0.51f, 0.52f, 0.99f, 0.98f},
    };
    for (const Case& c : cases)
    {
        // The rectangle starts at the top edge and has a negative height. Layout 0, image 0 covers
        // v 0.02 to 0.48 from the top, so y is 0.98 and y + height is 0.52, a height of -0.46.
        const Rectf rect = FlareImageRect(c.layout, c.image, half);
        EXPECT_NEAR(rect.x, c.u0, 1e-5f) << c.layout << "/" << c.image;
        EXPECT_NEAR(rect.x + rect.width, c.u1, 1e-5f) << c.layout << "/" << c.image;
        EXPECT_NEAR(rect.y, 1.0f - c.vTop, 1e-5f) << c.layout << "/" << c.image;
        EXPECT_NEAR(rect.y + rect.height, 1.0f - c.vBottom, 1e-5f) << c.layout << "/" << c.image;
    }
}

// Mirrors the vertex layout that BuildFlareGeometry writes as raw bytes; the field order has to
// follow it, because the size check below would not notice two swapped fields.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == kFlareVertexStride);

TEST(FlareGeometry, ElementsLieAlongTheLineFromTheSourceThroughTheScreenCentreSizedByDepth)
{
    // The three elements cover a plain one on the source, a zoomed one on the screen centre and a
    // rotated one between them.
    FlareElement elements[3];
    elements[0].position = 0, elements[0].size = 10, elements[0].zoom = false;
    elements[1].position = 1, elements[1].size = 20, elements[1].zoom = true;
    elements[2].position = 0.5f, elements[2].size = 10, elements[2].rotate = true, elements[2].zoom = false;
    FlareGeometryInput input{};
    input.view = Matrix4x4f::identity;
    input.inverseView = Matrix4x4f::identity;
    input.brightness = 0.5f;
    input.color = ColorRGBAf(1, 0.5f, 0, 1);
    input.textureLayout = 2;
    input.position = Vector3f(3, 4, -10);
    input.elements = elements;
    input.elementCount = 3;
    // Four vertices and six indices per element. The builder gets bare pointers without sizes, so
    // these must grow with elementCount.
    std::vector<FlareVertex> vertices(12);
    std::vector<uint16_t> indices(18);
    BuildFlareGeometry(input, reinterpret_cast<uint8_t*>(vertices.data()), indices.data());
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));

    // The mean of an element's four corners, which is its centre whether or not the square is
    // turned.
    const auto centre = [&](int k)
    {
        Vector3f sum(0, 0, 0);
        for (int i = 0; i < 4; ++i)
            sum = sum + vertices[static_cast<size_t>(4 * k + i)].position;
        return sum * 0.25f;
    };
    // Position 0 on the source, 1 on the screen centre, 0.5 half way; all at
    // the source's depth.
    EXPECT_NEAR(centre(0).x, 3, 1e-5f);
    EXPECT_NEAR(centre(0).y, 4, 1e-5f);
    EXPECT_NEAR(centre(1).x, 0, 1e-5f);
    EXPECT_NEAR(centre(1).y, 0, 1e-5f);
    EXPECT_NEAR(centre(2).x, 1.5f, 1e-5f);
    EXPECT_NEAR(centre(2).z, -10, 1e-5f);
    // Half extents: depth x size x 0.01 (x brightness when zoomed).
    EXPECT_NEAR(std::fabs(vertices[0].position.x - centre(0).x), 1.0f, 1e-5f);
    // Element 1 is twice as large but zoomed: 10 x 20 x 0.01 x 0.5 is again 1, the same as 10 x 10
    // x 0.01 for element 0.
    EXPECT_NEAR(std::fabs(vertices[4].position.x - centre(1).x), 1.0f, 1e-5f);
    // A rotated element is a square turned along the line (3, 4) / 5.
    const Vector3f corner = vertices[8].position - centre(2);
    // The corner lies 1.4 from the centre, the builder's factor for the half diagonal of a square
    // with half extent 1; sqrt(2) would miss the tolerance.
    EXPECT_NEAR(corner.x, 1.4f * 0.6f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.4f * 0.8f, 1e-5f);
    // Light colour x the gamma brightness (0.5 -> 0.7354) for faded elements.
    EXPECT_EQ(vertices[0].color, ColorRGBA32(188, 94, 0, 188));
    // The whole texture (layout 2: one cell), v flipped: corner 0 at (u1, v0).
    EXPECT_EQ(vertices[0].u, 1.0f);
    EXPECT_EQ(vertices[0].v, 1.0f);
    EXPECT_EQ(vertices[2].u, 0.0f);
    EXPECT_EQ(vertices[2].v, 0.0f);
}

// A camera at the origin looking along +z and a light in front of it with a
// flare, over the managers as the engine makes them.
class FlareManagerTest : public LightTest
{
protected:
    // The order matters: classes are registered before any object is made, the screen query is
    // replaced before the screen manager is created, and the flare manager exists before the
    // lights' module seam is pointed at it. The flare gets one default element so that it is not
    // empty.
    void SetUp() override
    {
        EnsureLightClassesForTests();
        EnsureFlareClasses();
        LightTest::SetUp();
        m_Screen->mainDisplaySize = &QueryScreen;
        ScreenManager::Create();
        CreateFlareManager();
        m_Modules->flareManager = GetFlareManager();
        GameObject& cameraObject = MakeGameObject("Camera");
        m_Camera = static_cast<Camera*>(AddComponentInternal(cameraObject, TypeOf<Camera>(), nullptr, nullptr));
        m_Flare = CreateObjectFromCode<Flare>();
        m_Flare->GetElements().push_back(FlareElement());
    }
    // Game objects go first, so the lights are destroyed while their flare and the flare manager
    // still exist. The list is then cleared because its pointers no longer refer to live objects.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        DestroyObjectChecked(m_Flare);
        DestroyFlareManager();
        ScreenManager::Destroy();
        LightTest::TearDown();
    }

    // All lights made here share the one flare asset; what tells them apart in the manager is the
    // slot each gets from SetFlare.
    Light& MakeFlaringLight(const char* name, Vector3f position)
    {
        Light& light = MakeLight(name);
        light.GetGameObjectPtr()->GetTransform().SetPosition(position);
        light.SetFlare(m_Flare);
        return light;
    }

    static bool QueryScreen(int* width, int* height)
    {
        *width = 640;
        *height = 480;
        return true;
    }

    Seam<ScreenManagerServices>::ScopedOverride m_Screen;
    Seam<LightModules>::ScopedOverride m_Modules;
    Camera* m_Camera = nullptr;
    Flare* m_Flare = nullptr;
};

// The light has its slot before the camera is registered, so AddCamera must also cover slots that
// already exist.
TEST_F(FlareManagerTest, AVisibleFlareFadesInAndAHiddenOneFadesOutAtHalfTheSpeed)
{
    Light& light = MakeFlaringLight("Lamp", Vector3f(0, 0, 10));
    ASSERT_EQ(light.GetFlareHandle(), 0);
    FlareManager& manager = *GetFlareManager();
    EXPECT_EQ(manager.GetBrightness(*m_Camera, 0), -1.0f) << "no entry before the camera's flare layer";
    manager.AddCamera(*m_Camera);
    BlockingRaycast raycast;
    // Declared after the raycast it points to, so it is destroyed first and the seam never holds a
    // dead object.
    Seam<IRaycast>::ScopedOverride physics(&raycast);
    std::vector<float> seen;
    for (int frame = 0; frame < 4; ++frame)
    {
        manager.UpdateVisibility(*m_Camera, 0.1f);
        seen.push_back(manager.GetBrightness(*m_Camera, 0));
    }
    raycast.blocking = true;
    for (int frame = 0; frame < 7; ++frame)
    {
        manager.UpdateVisibility(*m_Camera, 0.1f);
        seen.push_back(manager.GetBrightness(*m_Camera, 0));
    }
    const std::vector<float> expected = {0.3f, 0.6f, 0.9f, 1.0f, 0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.1f, 0.0f};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "frame " << i;

    // Behind the camera the flare fades out even unhidden.
    raycast.blocking = false;
    // One visible frame lifts the brightness from 0 to 0.3; the next, with the light behind the
    // camera, takes off 0.15.
    manager.UpdateVisibility(*m_Camera, 0.1f);
    light.GetGameObjectPtr()->GetTransform().SetPosition(Vector3f(0, 0, -10));
    manager.UpdateVisibility(*m_Camera, 0.1f);
    EXPECT_NEAR(manager.GetBrightness(*m_Camera, 0), 0.15f, 1e-5f);
}

// Handles are indices held by lights, so the slot array must not shrink when one is released: the
// second light keeps handle 1 while slot 0 is empty.
TEST_F(FlareManagerTest, AReleasedSlotKeepsItsIndexAndIsReusedWithItsBrightnessCleared)
{
    FlareManager& manager = *GetFlareManager();
    manager.AddCamera(*m_Camera);
    Light& first = MakeFlaringLight("First", Vector3f(0, 0, 10));
    Light& second = MakeFlaringLight("Second", Vector3f(0, 1, 10));
    EXPECT_EQ(first.GetFlareHandle(), 0);
    EXPECT_EQ(second.GetFlareHandle(), 1);
    manager.UpdateVisibility(*m_Camera, 0.1f);
    EXPECT_NEAR(manager.GetBrightness(*m_Camera, 0), 0.3f, 1e-5f);
    first.SetEnabled(false);
    ASSERT_EQ(manager.GetSlots().size(), 2u);
    EXPECT_EQ(manager.GetSlots()[0].used, 0);
    EXPECT_EQ(manager.GetSlots()[0].transform, nullptr);
    Light& third = MakeFlaringLight("Third", Vector3f(0, 2, 10));
    EXPECT_EQ(third.GetFlareHandle(), 0);
    EXPECT_EQ(manager.GetSlots().size(), 2u);
    // The first light had reached 0.3 here. Without the clearing, the third light's flare would
    // start part-way lit.
    EXPECT_EQ(manager.GetBrightness(*m_Camera, 0), 0.0f);
    EXPECT_NEAR(manager.GetBrightness(*m_Camera, 1), 0.3f, 1e-5f);
    // A fresh slot's defaults as the manager gives them before a light
    // updates it.
    const int fresh = manager.AddFlare(0);
    EXPECT_EQ(fresh, 2);
    EXPECT_EQ(manager.GetSlots()[2].fadeSpeed, 3.0f);
    EXPECT_EQ(manager.GetSlots()[2].ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(manager.GetBrightness(*m_Camera, 2), 0.0f);
}

// Adding the component is enough to register the camera, with no AddCamera call; disabling and
// enabling it removes and restores the entry.
TEST_F(FlareManagerTest, AFlareLayerGivesItsCameraAnEntryWhileEnabled)
{
    FlareManager& manager = *GetFlareManager();
    FlareLayer& layer = *static_cast<FlareLayer*>(AddComponentInternal(*m_Camera->GetGameObjectPtr(), TypeOf<FlareLayer>(), nullptr, nullptr));
    EXPECT_TRUE(manager.HasCamera(*m_Camera));
    layer.SetEnabled(false);
    EXPECT_FALSE(manager.HasCamera(*m_Camera));
    layer.SetEnabled(true);
    EXPECT_TRUE(manager.HasCamera(*m_Camera));
}
} // namespace
