/*
 * Follows particle lights from selection to submission. SelectParticles sets a bit for the
 * particles that get a light, Update places one copy of the template light per marked particle,
 * and SubmitVisibleLights hands the copies of the requested type to the culling pass. The copies
 * are reference counted and are taken up again by the next update unless someone else still holds
 * them. The fixture marks its particles at ratio 1, so tests call MakeParticles, then Place, then
 * Submit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Returns the indices whose light bit is set, in ascending order, so that a selection can be
// compared as a whole list.
std::vector<size_t> MarkedLights(const ParticleSystemParticles& particles)
{
    std::vector<size_t> marked;
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
        if (particles.lightBits.Get(i))
            marked.push_back(i);
    return marked;
}
} // namespace

TEST(LightsModuleTest, SelectionByDrawOrByCarry)
{
    LightsModule module(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    particles.Resize(8);
    module.ratio = 1.0f;
    module.SelectParticles(particles, 0, 8);
    EXPECT_EQ(MarkedLights(particles).size(), 8u);

    // Ratio 0 has to clear the eight marks of the previous call and leave the random state as it
    // was, so later selections do not depend on it.
    const XorShift128State before = module.selectionRandom;
    module.ratio = 0.0f;
    module.SelectParticles(particles, 0, 8);
    EXPECT_TRUE(MarkedLights(particles).empty());
    EXPECT_EQ(module.selectionRandom, before) << "no draw at ratio 0";

    module.randomDistribution = false;
    module.ratio = 0.5f;
    module.SeedSelection(3);
    // Without random distribution the ratio is added up per particle, and one is marked when the
    // sum reaches 1, which is then taken off. From a carry of 0, steps of 0.5 reach 1 at particles
    // 1 and 3.
    module.SelectParticles(particles, 0, 4);
    EXPECT_EQ(MarkedLights(particles), (std::vector<size_t>{1, 3}));
    module.SeedSelection(3);
    module.ratio = 0.3f;
    // Steps of 0.3 give 0.3, 0.6, 0.9, 1.2, so particle 3 is marked with 0.2 carried on; then 0.5,
    // 0.8, 1.1 marks particle 6. The remainder is kept, otherwise the second mark would fall on 7.
    module.SelectParticles(particles, 0, 8);
    EXPECT_EQ(MarkedLights(particles), (std::vector<size_t>{3, 6}));
    // Particles past the newborn count stay unmarked.
    module.SeedSelection(3);
    module.ratio = 1.0f;
    // Selects three particles starting at index 2. Particle 6 still carries its mark from the
    // previous selection and must lose it, although it lies beyond this range.
    module.SelectParticles(particles, 2, 3);
    EXPECT_EQ(MarkedLights(particles), (std::vector<size_t>{2, 3, 4}));

    LightsModule stored(kMemDefault);
    // The fields themselves accept out-of-range values; writing the module and reading it back
    // brings a negative light count to 0 and a ratio above 1 to 1.
    stored.maxLights = -3;
    stored.ratio = 1.5f;
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    LightsModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.maxLights, 0);
    EXPECT_EQ(read.ratio, 1.0f);
}

namespace
{
// A system of marked particles and a template record.
class LightsPlacementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings.moveWithTransform = kParticleSpaceWorld;
        m_Template = LightRenderData::Create(kMemDefault);
        m_Template->type = kLightSpot;
        m_Template->range = 3.0f;
        m_Template->intensity = 2.0f;
        m_Module.enabled = true;
        m_Module.ratio = 1.0f;
        m_Module.UseTemplate(m_Template, 100);
    }
    void TearDown() override
    {
        // The module gives up its copies before the test drops the reference it got from Create.
        m_Module.ReleaseLights();
        m_Template->Release();
    }

    // Puts particle i at x = i, at rest, white and of size 1, so that a light's place identifies
    // its particle and neither size nor colour alters the template's values. The marks are set
    // last, once the arrays have their new length.
    void MakeParticles(size_t n)
    {
        m_Particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            m_Particles.position.x[i] = static_cast<float>(i), m_Particles.position.y[i] = 0.0f, m_Particles.position.z[i] = 0.0f;
            m_Particles.velocity.x[i] = m_Particles.velocity.y[i] = m_Particles.velocity.z[i] = 0.0f;
            m_Particles.animatedVelocity.x[i] = m_Particles.animatedVelocity.y[i] = m_Particles.animatedVelocity.z[i] = 0.0f;
            m_Particles.size.x[i] = 1.0f;
            m_Particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            m_Particles.agePercent[i] = 0.0f;
            m_Particles.invStartLifetime[i] = 1.0f;
            m_Particles.randomSeed[i] = static_cast<uint32_t>(i);
        }
        m_Module.SelectParticles(m_Particles, 0, n);
    }
    // Runs one module update over all the particles; meshRendering decides how a three-axis size
    // scales the range.
    void Place(bool meshRendering = false)
    {
        ParticleSystemUpdateData data(nullptr, m_Settings, m_State, 0.02f);
        m_Module.Update(data, m_Particles, 0, m_Particles.GetParticleCount(), nullptr, nullptr, meshRendering);
    }
    AdditionalLights Submit(int type)
    {
        AdditionalLights lights;
        lights.lightType = type;
        m_Module.SubmitVisibleLights(type, lights);
        return lights;
    }

    ParticleSystemReadOnlyState m_Settings{kMemDefault};
    ParticleSystemState m_State{kMemDefault};
    ParticleSystemParticles m_Particles{kMemDefault};
    LightsModule m_Module{kMemDefault};
    LightRenderData* m_Template = nullptr;
};
} // namespace

// The shaders read a light's shader values: each submitted copy's are its
// own place, direction, range and colour, not the template's; and its
// passes are not cut to an empty part of the screen.
TEST_F(LightsPlacementTest, ASubmittedCopyCarriesTheShaderValuesOfItsOwnPlaceRangeAndColour)
{
    // Values that no copy should end up with: a copy that merely took over the template's shader
    // data would show 60 and 99 here.
    m_Template->shaderData.position = Vector4f(60.0f, 0.0f, 0.0f, 1.0f);
    m_Template->shaderData.reach = 99.0f;
    MakeParticles(3);
    Place();
    const AdditionalLights spots = Submit(kLightSpot);
    ASSERT_EQ(spots.records.size(), 3u);
    for (const VisibleLight& record : spots.records)
    {
        const LightRenderData& copy = *record.lightData;
        const Vector3f position = copy.localToWorldNoScale.GetPosition();
        const Vector3f forward = copy.localToWorldNoScale.GetAxisZ();
        EXPECT_EQ(copy.shaderData.type, kLightSpot);
        // The fourth component is 1 for a position and 0 for a direction. With the template's
        // range of 3 the attenuation below comes to 25 / 9, about 2.78.
        EXPECT_EQ(copy.shaderData.position, Vector4f(position.x, position.y, position.z, 1.0f));
        EXPECT_EQ(copy.shaderData.spotDirection, Vector4f(forward.x, forward.y, forward.z, 0.0f));
        EXPECT_EQ(copy.shaderData.reach, copy.range);
        EXPECT_EQ(copy.shaderData.attenuation, 25.0f / (copy.range * copy.range));
        EXPECT_EQ(copy.shaderData.spotAngle, copy.spotAngle);
        for (const Rectf& rect : record.screenRects)
            EXPECT_EQ(rect, Rectf(0.0f, 0.0f, 1.0f, 1.0f)) << "drawn over the whole view";
        // The particle's white (the copies take the particle colour) at the
        // template's intensity.
        EXPECT_GT(copy.shaderData.color.r, 0.0f);
        EXPECT_EQ(copy.shaderData.color.r, copy.shaderData.color.b);
    }
    EXPECT_NE(spots.records[0].lightData->shaderData.position, spots.records[1].lightData->shaderData.position);
}

TEST_F(LightsPlacementTest, EveryMarkedParticleIsPlacedAndTheFirstMaxLightsSubmitted)
{
    MakeParticles(50);
    Place();
    // The limit on the number of lights applies at submission and not at placement: all 50 are
    // placed, and the first 20 in particle order are handed on.
    EXPECT_EQ(m_Module.GetActiveLights().size(), 50u);
    const AdditionalLights spots = Submit(kLightSpot);
    ASSERT_EQ(spots.records.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(spots.records[i].position.x, static_cast<float>(i));
    EXPECT_TRUE(Submit(kLightPoint).records.empty()) << "a spot template in the point pass";

    // A spot light at rest faces +x.
    const Matrix4x4f& matrix = m_Module.GetActiveLights()[0]->localToWorldNoScale;
    EXPECT_NEAR(matrix.GetAxisZ().x, 1.0f, 1e-5f);
    EXPECT_NEAR(matrix.GetAxisZ().y, 0.0f, 1e-5f);

    // The copies come back for the next update.
    Place();
    EXPECT_EQ(m_Module.GetActiveLights().size(), 50u);
    EXPECT_TRUE(m_Module.GetFreeLights().empty());
}

TEST_F(LightsPlacementTest, PointAndDirectionalTemplates)
{
    m_Template->type = kLightPoint;
    MakeParticles(2);
    // A moving particle would turn a spot light; a point light must ignore the velocity and keep a
    // pure translation.
    m_Particles.velocity.y[1] = 5.0f;
    Place();
    const Matrix4x4f& matrix = m_Module.GetActiveLights()[1]->localToWorldNoScale;
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(matrix.m_Data[k], translation.m_Data[k]) << k;
    EXPECT_EQ(Submit(kLightPoint).records.size(), 2u);

    // The type is changed on the template itself, and the next update has to pick it up.
    // Directional copies are placed but match neither the spot nor the point pass.
    m_Template->type = kLightDirectional;
    Place();
    EXPECT_EQ(m_Module.GetActiveLights().size(), 2u) << "placed";
    EXPECT_TRUE(Submit(kLightSpot).records.empty());
    EXPECT_TRUE(Submit(kLightPoint).records.empty());
}

TEST_F(LightsPlacementTest, RangeFollowsTheEmitterScaleAndTheSize)
{
    MakeParticles(1);
    m_State.emitterScale = Vector3f(2.0f, 2.0f, 2.0f);
    Place();
    // Template range 3 times the uniform emitter scale 2.
    EXPECT_FLOAT_EQ(m_Module.GetActiveLights()[0]->range, 6.0f);

    m_State.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    m_Particles.Add3DSize();
    // Without mesh rendering the factor is the square root of x times y, sqrt(1 x 4) = 2, and z
    // plays no part. With it the cube root of all three counts: cbrt(36), about 3.30, for a range
    // near 9.91.
    m_Particles.size.x[0] = 1.0f, m_Particles.size.y[0] = 4.0f, m_Particles.size.z[0] = 9.0f;
    Place(false);
    EXPECT_FLOAT_EQ(m_Module.GetActiveLights()[0]->range, 3.0f * 2.0f);
    Place(true);
    EXPECT_NEAR(m_Module.GetActiveLights()[0]->range, 3.0f * std::cbrt(36.0f), 1e-5f);
}

TEST_F(LightsPlacementTest, ReplacingTheTemplateReleasesEveryCopy)
{
    MakeParticles(3);
    Place();
    LightRenderData* held = m_Module.GetActiveLights()[0];
    // The second reference keeps the module from reusing this copy and keeps the pointer valid
    // after the module lets go of it.
    held->AddRef(); // a culling result still holds it
    Place();
    // The held copy stays active; the other two are reused and one is made.
    EXPECT_EQ(m_Module.GetActiveLights().size(), 4u);
    EXPECT_TRUE(m_Module.GetFreeLights().empty());

    LightRenderData* other = LightRenderData::Create(kMemDefault);
    m_Module.UseTemplate(other, 200);
    EXPECT_TRUE(m_Module.GetActiveLights().empty());
    EXPECT_TRUE(m_Module.GetFreeLights().empty());
    EXPECT_EQ(held->GetRefCount(), 1) << "only the culling result holds it now";
    held->Release();
    other->Release();
}

namespace
{
// Offers a single module to the culling callback, or none while the pointer is null. It does not
// own the module, which must outlive it.
class OneLightsModule : public ParticleLightsModules
{
public:
    void VisitVisibleLightsModules(const CullResults&, void (*visit)(const LightsModule&, void*), void* user) override
    {
        if (module != nullptr)
            visit(*module, user);
    }
    const LightsModule* module = nullptr;
};
} // namespace

TEST_F(LightsPlacementTest, TheCullingHookIsRegisteredOnceAndSubmitsVisibleSystems)
{
    auto& list = GetGlobalCallbacks().lightCulling;
    // An earlier registration would hide whether this one works, so the hook is taken out before
    // the count is read. Registering twice may then add just one entry.
    list.Unregister(&ParticleLightsCullingCallback);
    const uint32_t before = list.GetCount();
    RegisterParticleLightsCullingCallback();
    RegisterParticleLightsCullingCallback();
    EXPECT_EQ(list.GetCount(), before + 1u);
    EXPECT_TRUE(list.IsRegistered(&ParticleLightsCullingCallback));
    list.Unregister(&ParticleLightsCullingCallback);

    // Declared before the override and so destroyed after it, which keeps the installed pointer
    // valid for as long as the override lasts.
    OneLightsModule sources;
    sources.module = &m_Module;
    Seam<ParticleLightsModules>::ScopedOverride installed(&sources);
    MakeParticles(4);
    Place();
    AdditionalLights spots;
    spots.lightType = kLightSpot;
    ParticleLightsCullingCallback(kLightSpot, spots);
    EXPECT_TRUE(spots.records.empty()) << "no cull to look in";
    CullResults cull;
    spots.cullResults = &cull;
    ParticleLightsCullingCallback(kLightSpot, spots);
    EXPECT_EQ(spots.records.size(), 4u);
}
