/*
 * Checks a light's behaviour in memory: defaults, clamping, listing in the light manager, halo and
 * flare handles, and the shader data derived from its settings. Much of it turns on the
 * reference-counted render record. A setter or transform update writes in place while the light is
 * the sole holder, and moves the light to a copy once someone else holds a reference. Tests play
 * the part of a job by calling AddRef on the record and Release when done. The listener and the
 * recording managers of the fixture show what the light reported along the way.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Light/Tests/LightTestSupport.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
using LightComponentTest = LightTest;

// The two "none" values differ: 0 for a halo and -1 for a flare, since flare handles start at 0. A
// count of 1 means the light is the record's sole holder.
TEST_F(LightComponentTest, ANewLightHoldsItsDefaultsAndOwnsOneRecord)
{
    Light& light = MakeLight();
    EXPECT_TRUE(light.GetEnabled());
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_EQ(kInstanceIDNone, light.GetFlareInstanceID());
    EXPECT_EQ(kLightPoint, light.GetLightType());
    EXPECT_EQ(1, light.GetRenderData().GetRefCount());
    EXPECT_EQ(light.GetInstanceID(), light.GetRenderData().ownerInstanceID);
    EXPECT_EQ(10.0f, light.GetRenderData().shaderData.reach);
    EXPECT_EQ(kLightPoint, light.GetRenderData().shaderData.type);
}

TEST_F(LightComponentTest, SettersClampTheirValues)
{
    Light& light = MakeLight();
    // The lambdas capture nothing, so they convert to the plain function pointers of the table.
    // The type is carried as a float to share the same columns: 9 is cast to the integer 9,
    // clamped to 4 and read back as 4.0.
    const struct
    {
        const char* name;
        void (*set)(Light&, float);
        float (*get)(const Light&);
        float value;
        float stored;
    } cases[] = {
        {"intensity -3", [](Light& l, float v) { l.SetIntensity(v); }, [](const Light& l) { return l.GetIntensity(); }, -3.0f, 0.0f},
        {"intensity 2", [](Light& l, float v) { l.SetIntensity(v); }, [](const Light& l) { return l.GetIntensity(); }, 2.0f, 2.0f},
        {"range -1", [](Light& l, float v) { l.SetRange(v); }, [](const Light& l) { return l.GetRange(); }, -1.0f, 0.0f},
        {"range 0", [](Light& l, float v) { l.SetRange(v); }, [](const Light& l) { return l.GetRange(); }, 0.0f, 0.0f},
        {"range 25", [](Light& l, float v) { l.SetRange(v); }, [](const Light& l) { return l.GetRange(); }, 25.0f, 25.0f},
        {"spot angle 200", [](Light& l, float v) { l.SetSpotAngle(v); }, [](const Light& l) { return l.GetSpotAngle(); }, 200.0f, 179.0f},
        {"spot angle 0.5", [](Light& l, float v) { l.SetSpotAngle(v); }, [](const Light& l) { return l.GetSpotAngle(); }, 0.5f, 1.0f},
        {"spot angle 45", [](Light& l, float v) { l.SetSpotAngle(v); }, [](const Light& l) { return l.GetSpotAngle(); }, 45.0f, 45.0f},
        {"cookie size -2", [](Light& l, float v) { l.SetCookieSize(v); }, [](const Light& l) { return l.GetRenderData().cookieSize; }, -2.0f,
         0.0f},
        {"type 9", [](Light& l, float v) { l.SetType(static_cast<int32_t>(v)); },
         [](const Light& l) { return static_cast<float>(l.GetLightType()); }, 9.0f, 4.0f},
        {"type -1", [](Light& l, float v) { l.SetType(static_cast<int32_t>(v)); },
         [](const Light& l) { return static_cast<float>(l.GetLightType()); }, -1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Cleared per case so that exactly one "changed" is expected from each setter. A value
        // that leaves the setting as it was still reports: "range -1" stores 0, and "range 0"
        // right after it stores 0 again, yet one event is expected.
        listener.events.clear();
        c.set(light, c.value);
        EXPECT_EQ(c.stored, c.get(light)) << c.name;
        EXPECT_EQ(std::vector<std::string>{"changed"}, listener.events) << c.name;
    }
}

// The record is copied on write. AddRef raises its count from 1 to 2, so the next SetColor may not
// touch it: the light takes a copy with count 1, writes green there and drops its reference to the
// red one, whose count falls back to 1.
TEST_F(LightComponentTest, ARecordAJobHoldsKeepsItsColourAndBothAreFreedOnce)
{
    Light& light = MakeLight();
    light.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    LightRenderData* held = light.GetSharedRenderData();
    held->AddRef();
    light.SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_NE(held, light.GetSharedRenderData()) << "the light writes a copy of its own";
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), held->color);
    EXPECT_EQ(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), light.GetRenderData().color);
    EXPECT_EQ(1, held->GetRefCount()) << "the light gave its reference to the old record back";
    EXPECT_EQ(1, light.GetRenderData().GetRefCount());
    // An unshared record is written in place.
    LightRenderData* own = light.GetSharedRenderData();
    light.SetIntensity(2.0f);
    EXPECT_EQ(own, light.GetSharedRenderData());
    // This gives back the last reference to the red record, which the light let go of when it made
    // its copy.
    held->Release();
}

TEST_F(LightComponentTest, EnablingListsTheLightOnceAndDisablingTakesItOff)
{
    // Adding the component to an active object has already enabled and listed the light, so
    // "added" is in the events before the test does anything.
    Light& light = MakeLight();
    EXPECT_EQ(1, std::count(listener.events.begin(), listener.events.end(), "added"));
    EXPECT_TRUE(light.IsInList());
    EXPECT_EQ(1u, GetLightManager()->GetAllLights().size_slow());
    // A second call on a light already in the list must change nothing, or the light would be
    // counted twice.
    light.AddToManager();
    EXPECT_EQ(1u, GetLightManager()->GetAllLights().size_slow()) << "listed once";
    listener.events.clear();
    light.SetEnabled(false);
    EXPECT_FALSE(light.IsInList());
    EXPECT_EQ(std::vector<std::string>({"removed"}), listener.events);
    light.SetEnabled(true);
    EXPECT_TRUE(light.IsInList());

    // On an inactive game object the light is created but stays off the list.
    Light& inactive = MakeLight("Inactive", false);
    EXPECT_FALSE(inactive.IsInList());
}

TEST_F(LightComponentTest, HaloAndFlareFollowTheLightsStateAndRenewWhenReenabled)
{
    // Must come before the halo is switched on and the flare set, as those are the calls whose
    // requests are recorded.
    InstallHaloFlareManagers();
    Object& flare = NewTexture<TestTexture>("FlareAsset");
    Light& light = MakeLight();
    light.GetGameObject().SetLayer(3);
    light.SetRange(4.0f);
    light.SetDrawHalo(true);
    light.SetFlare(&flare);
    EXPECT_EQ(1, light.GetHaloHandle());
    EXPECT_EQ(0, light.GetFlareHandle());
    // Both masks are the single bit of the object's layer: layer 3 gives 1 << 3, which is 8.
    EXPECT_EQ(1u << 3, managers.haloLayerMask);
    EXPECT_EQ(1u << 3, managers.flareLayerMask);
    EXPECT_EQ(6u, managers.flareIgnoreLayers);
    EXPECT_FALSE(managers.flareDirectional);
    EXPECT_EQ(1.0f, managers.flareBrightness) << "no render settings: the defaults";
    EXPECT_EQ(3.0f, managers.flareFadeSpeed);

    // Cleared so that the list below holds the calls of disabling alone. Their order is checked
    // too: the flare is detached from its transform before its slot is marked unused.
    managers.calls.clear();
    light.SetEnabled(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_EQ(std::vector<std::string>({"RemoveHalo 1", "SetFlareTransform 0 none", "MarkFlareUnused 0"}), managers.calls);

    // Handles are not reused. The recorder gave halo 1 and flare 0 the first time, so enabling
    // again must yield 2 and 1; the old numbers would mean the light had kept handles it already
    // gave back.
    light.SetEnabled(true);
    EXPECT_EQ(2, light.GetHaloHandle()) << "a new halo";
    EXPECT_EQ(1, light.GetFlareHandle()) << "a new flare slot";

    managers.calls.clear();
    light.SetDrawHalo(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ("RemoveHalo 2", managers.calls.front());

    // A manager that cannot make a halo leaves the light without one.
    managers.refuseHalos = true;
    light.SetDrawHalo(true);
    EXPECT_EQ(0, light.GetHaloHandle());
}

TEST_F(LightComponentTest, HaloColourAndSizeFollowTheLightAndTheColourSpace)
{
    InstallHaloFlareManagers();
    Light& light = MakeLight();
    // With a range of 4 and a grey colour the light itself is not dark, so the zero size and alpha
    // below come from the halo strength.
    light.SetRange(4.0f);
    light.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    light.SetDrawHalo(true);
    // Without render settings the halo strength is 0: nothing shows.
    EXPECT_EQ(0.0f, managers.haloSize);
    EXPECT_EQ(0, managers.haloColor.a);

    // The zero strength must hold for an area light as well, whose size is given by width and
    // height.
    light.SetType(kLightRectangle);
    light.SetAreaSize(Vector2f(2.0f, 6.0f));
    EXPECT_EQ(0.0f, managers.haloSize);
}

// Moving a transform leaves the update pending, and EnsureTransformUpToDate brings it into the
// record. The test moves the light twice, with the record unshared and then held, and finally
// calls with nothing pending.
TEST_F(LightComponentTest, AMovedTransformReachesTheShaderDataBeforeCullingReadsIt)
{
    Light& light = MakeLight();
    light.SetType(kLightSpot);
    Transform& transform = light.GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    light.EnsureTransformUpToDate();
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), light.GetRenderData().shaderData.position);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), light.GetRenderData().localToWorldNoScale.GetPosition());

    // A record a job holds keeps the old position.
    LightRenderData* held = light.GetSharedRenderData();
    held->AddRef();
    // With the count at 2 the pending move must go into a copy. The light ends at x = 5, while the
    // held record still reads (1, 2, 3), so a job keeps seeing the position it started with.
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    light.EnsureTransformUpToDate();
    EXPECT_EQ(Vector4f(5.0f, 0.0f, 0.0f, 1.0f), light.GetRenderData().shaderData.position);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), held->shaderData.position);
    held->Release();

    // Nothing pending: no new record, nothing recomputed.
    LightRenderData* current = light.GetSharedRenderData();
    light.EnsureTransformUpToDate();
    EXPECT_EQ(current, light.GetSharedRenderData());
}

TEST_F(LightComponentTest, ShaderDataPerLightType)
{
    SetActiveColorSpace(kLinearColorSpace);
    Light& light = MakeLight();
    Transform& transform = light.GetGameObject().GetTransform();
    // Turned a quarter turn about y: forward is +x.
    transform.SetPositionAndRotation(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.0f, kPI * 0.5f, 0.0f), kOrderDefault));
    light.EnsureTransformUpToDate();
    light.SetRange(5.0f);
    light.SetSpotAngle(40.0f);
    light.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    // This reference looks into the light's current record and follows the setters below because
    // the record is unshared and written in place. Adding a reference to the record in this test
    // would make the next setter switch to a copy, and this one would no longer show the light's
    // values.
    const LightShaderData& shader = light.GetRenderData().shaderData;
    const ColorRGBAf linear = light.GetRenderData().finalColor;

    light.SetType(kLightSpot);
    EXPECT_EQ(kLightSpot, shader.type);
    EXPECT_NEAR(1.0f, shader.position.x, 1e-6f);
    EXPECT_NEAR(3.0f, shader.position.z, 1e-6f);
    EXPECT_EQ(1.0f, shader.position.w);
    EXPECT_NEAR(1.0f, shader.spotDirection.x, 1e-6f);
    EXPECT_NEAR(0.0f, shader.spotDirection.z, 1e-6f);
    // In homogeneous coordinates w = 0 marks a direction and w = 1 a point, so the spot's
    // direction has 0 here and its position 1 above.
    EXPECT_EQ(0.0f, shader.spotDirection.w);
    EXPECT_EQ(40.0f, shader.spotAngle);
    EXPECT_FLOAT_EQ(1.0f, shader.attenuation);
    EXPECT_EQ(5.0f, shader.reach);
    EXPECT_EQ(linear, shader.color) << "linear colour space: the final colour as it is";

    light.SetType(kLightDirectional);
    EXPECT_NEAR(1.0f, shader.position.x, 1e-6f);
    // A directional light has no place in the world, hence w = 0. The spot angle of -1 below
    // replaces the 40 left by the spot light, though the setting itself is still 40.
    EXPECT_EQ(0.0f, shader.position.w);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), shader.spotDirection);
    EXPECT_EQ(0.0f, shader.attenuation);
    EXPECT_EQ(-1.0f, shader.spotAngle);

    light.SetType(kLightPoint);
    EXPECT_NEAR(2.0f, shader.position.y, 1e-6f);
    EXPECT_EQ(1.0f, shader.position.w);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), shader.spotDirection);
    EXPECT_FLOAT_EQ(1.0f, shader.attenuation);
    EXPECT_EQ(-1.0f, shader.spotAngle);

    // Area lights get type, colour and reach; the rest stays.
    const Vector4f position = shader.position;
    light.SetType(kLightRectangle);
    light.SetAreaSize(Vector2f(2.0f, 2.0f));
    EXPECT_EQ(kLightRectangle, shader.type);
    EXPECT_EQ(position, shader.position);
    EXPECT_FLOAT_EQ(1.0f, shader.attenuation);
    EXPECT_EQ(-1.0f, shader.spotAngle);
    // The reach is taken from the area range here, not from the range of 5 that the spot light
    // used.
    EXPECT_FLOAT_EQ(light.GetRenderData().areaRange, shader.reach);

    // The setter after the switch refreshes the shader colour for gamma space. Red and green go
    // through the conversion, while alpha is passed on as it is.
    SetActiveColorSpace(kGammaColorSpace);
    light.SetType(kLightPoint);
    const ColorRGBAf final = light.GetRenderData().finalColor;
    EXPECT_FLOAT_EQ(LinearToGammaSpace(final.r), shader.color.r);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(final.g), shader.color.g);
    EXPECT_FLOAT_EQ(final.a, shader.color.a);

    // A type outside the known ones is reported and fills nothing per type.
    light.GetSharedRenderData()->type = 5;
    LogCapture log;
    light.UpdateShaderData();
    EXPECT_EQ(std::vector<std::string>{"Unsupported light type"}, log.Messages());
    EXPECT_EQ(light.GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_EQ(5, shader.type);
    // The attenuation is still the one of the point light set before, which shows that the unknown
    // type left it alone.
    EXPECT_FLOAT_EQ(1.0f, shader.attenuation);
}

TEST_F(LightComponentTest, DestructionGivesTheRecordBackWhileAJobMayStillHoldIt)
{
    Light& light = MakeLight();
    LightRenderData* held = light.GetSharedRenderData();
    held->AddRef();
    // Fetched while the light is alive; once the object is destroyed, the test goes on with the
    // held record alone.
    GameObject& gameObject = light.GetGameObject();
    // Taken off the fixture's list so that TearDown does not destroy the object again.
    std::erase(m_GameObjects, &gameObject);
    DestroyObjectChecked(&gameObject);
    // The count was 2, so 1 means the light returned its reference exactly once and the record
    // outlives it until the Release below.
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(0u, GetLightManager()->GetAllLights().size_slow());
    held->Release();
}
} // namespace
