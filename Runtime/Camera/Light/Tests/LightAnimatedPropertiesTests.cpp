/*
 * Checks how animation curves write to and read from a light through the table of properties that
 * the light class registers. A recording implementation of the animation interface is installed
 * before the light class starts, so the table handed over can be picked up and used directly. Bind
 * turns an attribute name into a bound curve, and Write and Read then go through that curve. The
 * tests compare the outcome with the light's own record, its halo handle and the events the
 * listeners received.
 */
#include <vector>

#include "Runtime/Animation/Binding/AnimationBinding.h"
#include "Runtime/Camera/Light/Tests/LightTestSupport.h"

namespace
{
struct Registration
{
    const Type* type;
    int32_t kind;
    // Borrowed from whoever registers it; nothing here frees it.
    IAnimationBinding* binding;
};

class RecordingAnimationInterface final : public IAnimationInterface
{
public:
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        registered.push_back({type, kind, binding});
    }
    std::vector<Registration> registered;
};

// The light class started with a recording animation module, so that its
// table of animatable properties is made and handed over.
class LightAnimatedPropertiesTest : public LightTest
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, because that is where the light class starts and looks
        // for the animation module.
        m_AnimationSeam.Install(&m_Animation);
        LightTest::SetUp();
    }
    // The table the light registered; null when it registered none.
    const IAnimationBinding* Table() const { return m_Animation.registered.empty() ? nullptr : m_Animation.registered[0].binding; }
    // Binds the attribute on the light; false when it does not bind.
    bool Bind(Light& light, const char* attribute, BoundCurve& curve, bool isReference = false) const
    {
        // Binding takes two steps: the name becomes a generic binding, which fails for unknown
        // names and for reference curves, and the generic binding then becomes an index stored in
        // the curve.
        GenericBinding generic;
        if (Table() == nullptr || !Table()->GenerateBinding(attribute, isReference, generic))
            return false;
        curve.targetObject = &light;
        return !Table()->GetBindingValueType(&light, generic, curve.boundIndex).IsNone();
    }
    // Writes the value through the bound attribute (failing the test when it
    // does not bind).
    void Write(Light& light, const char* attribute, float value) const
    {
        BoundCurve curve;
        // A fatal assertion leaves just this function, so the calling test goes on after a failed
        // write.
        ASSERT_TRUE(Bind(light, attribute, curve)) << attribute;
        Table()->SetFloatValue(curve, value);
    }
    float Read(Light& light, const char* attribute) const
    {
        // The check below is a non-fatal one because fatal assertions cannot be used in a function
        // that returns a value.
        BoundCurve curve;
        EXPECT_TRUE(Bind(light, attribute, curve)) << attribute;
        return Table() != nullptr ? Table()->GetFloatValue(curve) : 0.0f;
    }

    // Declared before the override that points to it, so it is destroyed after that override.
    RecordingAnimationInterface m_Animation;
    Seam<IAnimationInterface>::ScopedOverride m_AnimationSeam;
};

TEST_F(LightAnimatedPropertiesTest, TheClassRegistersOneTableForLightOnlyWithTheAnimationModule)
{
    ASSERT_EQ(1u, m_Animation.registered.size());
    EXPECT_EQ(TypeOf<Light>(), m_Animation.registered[0].type);
    EXPECT_EQ(25, m_Animation.registered[0].kind);
    Light& light = MakeLight();
    BoundCurve curve;
    EXPECT_FALSE(Bind(light, "m_Flare", curve)) << "not in the table";
    EXPECT_FALSE(Bind(light, "m_Intensity", curve, true)) << "an object-reference curve";

    // Made once while it exists.
    Light::InitializeAnimatedProperties();
    EXPECT_EQ(1u, m_Animation.registered.size());

    // Without the animation module nothing is made.
    Light::CleanupAnimatedProperties();
    // The table was dropped and the list emptied first; with the old table still there, the next
    // call would add nothing for that reason alone and the check would prove nothing.
    m_Animation.registered.clear();
    {
        Seam<IAnimationInterface>::ScopedOverride absent;
        absent.Install(nullptr);
        Light::InitializeAnimatedProperties();
    }
    EXPECT_TRUE(m_Animation.registered.empty());
}

TEST_F(LightAnimatedPropertiesTest, EachAnimatedValueReachesTheLightAsItsSetterStoresIt)
{
    struct Case
    {
        const char* attribute;
        float written;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        float (*stored)(const Light&);
        // Differs from the written value where the setter clamps: intensity -1 becomes 0 and spot
        // angle 200 becomes 179.
        float expected;
    };
    const Case cases[] = {
        {"m_Color.r", 0.5f, [](const Light& l) { return l.GetColor().r; }, 0.5f},
        {"m_Color.g", 0.25f, [](const Light& l) { return l.GetColor().g; }, 0.25f},
        {"m_Color.b", 0.75f, [](const Light& l) { return l.GetColor().b; }, 0.75f},
        {"m_Color.a", 0.125f, [](const Light& l) { return l.GetColor().a; }, 0.125f},
        {"m_CookieSize", 4.0f, [](const Light& l) { return l.GetRenderData().cookieSize; }, 4.0f},
        {"m_Intensity", 2.5f, [](const Light& l) { return l.GetIntensity(); }, 2.5f},
        {"m_Intensity", -1.0f, [](const Light& l) { return l.GetIntensity(); }, 0.0f},
        {"m_Range", 7.0f, [](const Light& l) { return l.GetRange(); }, 7.0f},
        {"m_Range", -5.0f, [](const Light& l) { return l.GetRange(); }, 0.0f},
        {"m_Shadows.m_Strength", 0.5f, [](const Light& l) { return l.GetRenderData().shadows.strength; }, 0.5f},
        {"m_Shadows.m_Bias", 0.3f, [](const Light& l) { return l.GetRenderData().shadows.bias; }, 0.3f},
        {"m_Shadows.m_NormalBias", 1.5f, [](const Light& l) { return l.GetRenderData().shadows.normalBias; }, 1.5f},
        {"m_Shadows.m_NearPlane", 0.7f, [](const Light& l) { return l.GetRenderData().shadows.nearPlane; }, 0.7f},
        {"m_SpotAngle", 45.0f, [](const Light& l) { return l.GetSpotAngle(); }, 45.0f},
        {"m_SpotAngle", 200.0f, [](const Light& l) { return l.GetSpotAngle(); }, 179.0f},
        {"m_ColorTemperature", 3200.0f, [](const Light& l) { return l.GetRenderData().colorTemperature; }, 3200.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attribute << " " << c.written);
        Light& light = MakeLight();
        light.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        // A record a job holds keeps what it had; the light writes its own.
        LightRenderData* held = light.GetSharedRenderData();
        // The extra reference makes the record shared, so the write has to go to a fresh copy
        // instead of changing it in place.
        held->AddRef();
        const LightRenderData before = *held;
        // Drops the events caused by making and colouring the light, so that exactly one event
        // from the write remains.
        listener.events.clear();
        Write(light, c.attribute, c.written);
        EXPECT_EQ(c.expected, c.stored(light));
        EXPECT_EQ(c.expected, Read(light, c.attribute)) << "read back through the table";
        EXPECT_NE(held, light.GetSharedRenderData());
        EXPECT_EQ(before.intensity, held->intensity);
        EXPECT_EQ(before.shadows.bias, held->shadows.bias);
        EXPECT_EQ(before.color, held->color);
        EXPECT_EQ(std::vector<std::string>({"changed"}), listener.events) << "the light manager's listeners hear of it";
        held->Release();
    }
    // Only the written channel changes.
    Light& light = MakeLight();
    // Four different channel values, so a write that landed in the wrong channel would show.
    light.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    Write(light, "m_Color.g", 0.9f);
    EXPECT_EQ(ColorRGBAf(0.1f, 0.9f, 0.3f, 0.4f), light.GetColor());
}

TEST_F(LightAnimatedPropertiesTest, TheHaloCurveTurnsTheHaloOnAboveAThousandthAndTheAreaRangeIsReadForAreaLights)
{
    // Needed before the first write, since turning the halo on asks for a handle at once.
    InstallHaloFlareManagers();
    Light& light = MakeLight();
    Write(light, "m_DrawHalo", 0.5f);
    EXPECT_TRUE(light.GetRenderData().drawHalo);
    EXPECT_EQ(1, light.GetHaloHandle()) << "the halo made at once";
    // The curve reads back the on/off state as 1 or 0, not the 0.5 that was written.
    EXPECT_EQ(1.0f, Read(light, "m_DrawHalo"));
    Write(light, "m_DrawHalo", 0.0005f);
    EXPECT_FALSE(light.GetRenderData().drawHalo);
    EXPECT_EQ(0, light.GetHaloHandle()) << "the halo given back at once";
    EXPECT_EQ(0.0f, Read(light, "m_DrawHalo"));
    // The size of the value decides, not its sign: -0.5 is further from zero than a thousandth.
    Write(light, "m_DrawHalo", -0.5f);
    EXPECT_TRUE(light.GetRenderData().drawHalo);

    light.SetRange(3.0f);
    light.SetType(kLightRectangle);
    light.SetAreaSize(Vector2f(4.0f, 2.0f));
    // Makes sure the two ranges differ; otherwise the next check could not tell which one was
    // read.
    ASSERT_NE(light.GetRenderData().areaRange, 3.0f);
    EXPECT_EQ(light.GetRenderData().areaRange, Read(light, "m_Range"));
    light.SetType(kLightSpot);
    EXPECT_EQ(3.0f, Read(light, "m_Range"));
}
} // namespace
