/*
 * Tests which force fields and wind zones act on a particle, and how strongly. The fixture puts
 * fake fields behind the ParticleForceFieldComponents seam, and Step runs CollectForces and then
 * Update on one resting particle, so the returned velocity is what the forces added in that step.
 * Fields reach the module by two routes, the ParticleForceFields registry for the layer filter and
 * instance IDs for the list filter, and AddField can leave a field out of the first. The opening
 * test covers defaults and storage and needs no scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceFieldParameters.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Wind/WindManager.h"

using namespace physicstests;

TEST(ExternalForcesModuleTest, DefaultsAndTheStoredFormClampTheFilter)
{
    ExternalForcesModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.multiplier, 1.0f);
    EXPECT_EQ(module.influenceFilter, kInfluenceByLayer);
    EXPECT_EQ(module.influenceMask.m_Bits, 0xFFFFFFFFu);

    ExternalForcesModule stored(kMemDefault);
    stored.influenceFilter = 5;
    stored.multiplier = 0.25f;
    stored.influenceList.resize_initialized(2, ParticleSystemForceFieldReference());
    stored.influenceList[1].SetInstanceID(33);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    // Writing already limits the filter in the stored module itself, from 5 to 2, so the bytes
    // hold 2.
    EXPECT_EQ(stored.influenceFilter, 2);
    ExternalForcesModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.influenceFilter, 2);
    EXPECT_EQ(read.multiplier, 0.25f);
    ASSERT_EQ(read.influenceList.size(), 2u);
    EXPECT_EQ(read.influenceList[1].GetInstanceID(), 33);

    TypeTree tree;
    BuildTypeTree(stored, tree);
    ExternalForcesModule safe(kMemDefault);
    // The same bytes are read by way of the type tree, and the list must keep its length and the
    // ID in its second entry on this path too.
    SafeReadValue(bytes, tree, safe);
    ASSERT_EQ(safe.influenceList.size(), 2u);
    EXPECT_EQ(safe.influenceList[1].GetInstanceID(), 33);

    read.ResetDefaults();
    EXPECT_TRUE(read.influenceList.empty());
}

namespace
{
// A force-field component as the module sees it.
struct FakeForceField
{
    GameObject* gameObject = nullptr;
    bool enabled = true;
    // The field owns one reference to this block. The module can put another block here through
    // GetParametersSlot, so a pointer taken before a step may no longer be the field's afterwards.
    ForceFieldParameters* parameters = nullptr;
};

class FakeForceFieldComponents : public ParticleForceFieldComponents
{
public:
    // Looks up by ID alone, so a field that was never registered is still found. An unknown ID
    // gives null.
    ParticleSystemForceField* Resolve(InstanceID id) override
    {
        for (auto& [fieldID, field] : byID)
            if (fieldID == id)
                return Of(*field);
        return nullptr;
    }
    GameObject* GetGameObject(ParticleSystemForceField& field) override { return From(field).gameObject; }
    bool GetEnabled(ParticleSystemForceField& field) override { return From(field).enabled; }
    ForceFieldParameters** GetParametersSlot(ParticleSystemForceField& field) override { return &From(field).parameters; }

    // The result is only a handle for a FakeForceField. It must go back through From and never be
    // used as a real ParticleSystemForceField.
    static ParticleSystemForceField* Of(FakeForceField& field) { return reinterpret_cast<ParticleSystemForceField*>(&field); }
    static FakeForceField& From(ParticleSystemForceField& field) { return *reinterpret_cast<FakeForceField*>(&field); }

    std::vector<std::pair<InstanceID, FakeForceField*>> byID;
};

// A 3D texture that cannot give its texels.
class UnreadableTextures : public ParticleVectorFieldTextures
{
public:
    // The size query succeeds and only GetPixels fails, so a refresh gets as far as asking for the
    // texels before it meets the error.
    bool GetSize(InstanceID, int32_t& width, int32_t& height, int32_t& depth) override
    {
        width = height = depth = 2;
        return true;
    }
    bool GetPixels(InstanceID, ColorRGBAf*) override
    {
        ErrorString("Texture has no data");
        return false;
    }
};

class TestWindZone : public IWindZone
{
};

class ExternalForcesTest : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        m_Settings.moveWithTransform = kParticleSpaceWorld;
        // The registry must exist before AddField pushes into it.
        ParticleForceFields::Create();
    }
    void TearDown() override
    {
        ParticleForceFields::Destroy();
        // Releases the block each field holds now, which may be a copy the module put in place of
        // the one AddField created.
        for (FakeForceField& field : m_Fields)
            if (field.parameters != nullptr)
                field.parameters->Release();
        ColliderFixture::TearDown();
    }

    // A sphere field of reach 10 pushing 2 along x, on the layer, at the origin.
    FakeForceField& AddField(int layer, bool registered = true)
    {
        FakeForceField& field = m_Fields.emplace_back();
        GameObject& gameObject = MakeGameObject("Field");
        gameObject.SetLayer(static_cast<uint32_t>(layer));
        field.gameObject = &gameObject;
        field.parameters = ForceFieldParameters::Create(kMemDefault);
        field.parameters->rangeEnd = 10.0f;
        field.parameters->forceX.Reset(kMinMaxCurveScalar, 2.0f);
        // The ID is that of the game object, the same one List stores, so a listed reference
        // resolves to this field.
        m_Components.byID.emplace_back(gameObject.GetInstanceID(), &field);
        if (registered)
            ParticleForceFields::Get()->push_back(FakeForceFieldComponents::Of(field));
        return field;
    }
    void List(const FakeForceField& field)
    {
        ParticleSystemForceFieldReference reference;
        reference.SetInstanceID(field.gameObject->GetInstanceID());
        m_Module.influenceList.push_back(reference);
    }

    // One particle at the position, at rest; collect and apply one step.
    Vector3f Step(const Vector3f& position = Vector3f(1.0f, 0.0f, 0.0f), float dt = 0.5f)
    {
        // Position, velocity, size and seed are set anew on each call, so steps within a test do
        // not add up.
        m_Particles.Resize(1);
        m_Particles.position.x[0] = position.x, m_Particles.position.y[0] = position.y, m_Particles.position.z[0] = position.z;
        m_Particles.velocity.x[0] = m_Particles.velocity.y[0] = m_Particles.velocity.z[0] = 0.0f;
        m_Particles.animatedVelocity.x[0] = m_Particles.animatedVelocity.y[0] = m_Particles.animatedVelocity.z[0] = 0.0f;
        m_Particles.size.x[0] = 1.0f;
        m_Particles.randomSeed[0] = 1;
        // The update data is new for each step, so m_Records counts the forces gathered in this
        // step only. CollectForces must come first because Update applies what it gathered.
        ParticleSystemUpdateData data(nullptr, m_Settings, m_State, dt);
        m_Module.CollectForces(data);
        m_Records = data.externalForces.size();
        const float steps[4] = {dt, dt, dt, dt};
        m_Module.Update(data, m_Particles, 0, 1, steps, m_Bounds);
        return Vector3f(m_Particles.velocity.x[0], m_Particles.velocity.y[0], m_Particles.velocity.z[0]);
    }

    Seam<ParticleForceFieldComponents>::ScopedOverride m_Installed{&m_Components};
    FakeForceFieldComponents m_Components;
    std::vector<FakeForceField> m_Fields = []
    {
        std::vector<FakeForceField> v;
        // Tests hold references into this vector and the registry holds addresses from it, so it
        // must not reallocate. A fixture can therefore have at most 8 fields.
        v.reserve(8);
        return v;
    }();
    ParticleSystemReadOnlyState m_Settings{kMemDefault};
    ParticleSystemState m_State{kMemDefault};
    ParticleSystemParticles m_Particles{kMemDefault};
    ExternalForcesModule m_Module{kMemDefault};
    AABB m_Bounds{Vector3f::zero, Vector3f(5.0f, 5.0f, 5.0f)};
    size_t m_Records = 0;
};
} // namespace

TEST_F(ExternalForcesTest, FiltersChooseTheFieldsThatAct)
{
    FakeForceField& onLayer = AddField(3);
    FakeForceField& elsewhere = AddField(4, false);
    // The force of 2 over the step of 0.5 gives a velocity of 1, the value expected below wherever
    // exactly one field acts.
    EXPECT_FLOAT_EQ(Step().x, 1.0f) << "by layer: the registered field";

    m_Module.multiplier = 0.0f;
    EXPECT_EQ(Step().x, 0.0f);
    EXPECT_EQ(m_Records, 1u) << "still gathered";
    m_Module.multiplier = 1.0f;

    // Mask 0 by layer: nothing, whatever the list.
    m_Module.influenceMask.m_Bits = 0;
    List(elsewhere);
    EXPECT_EQ(Step().x, 0.0f);

    // By list: the listed field only; listed twice it acts once.
    m_Module.influenceFilter = kInfluenceByList;
    // This is the second entry for the same field. It is not in the registry, so it can only be
    // reached by its ID, and one record shows that the duplicate was dropped.
    List(elsewhere);
    EXPECT_FLOAT_EQ(Step().x, 1.0f);
    EXPECT_EQ(m_Records, 1u);

    // By layer and list: a listed field on a masked layer comes from the layer pass only.
    m_Module.influenceFilter = kInfluenceByLayerAndList;
    m_Module.influenceMask.m_Bits = 1u << 3;
    m_Module.influenceList.clear();
    List(onLayer);
    // The field passes the layer mask and is also listed. Taking it from both passes would give 2.
    EXPECT_FLOAT_EQ(Step().x, 1.0f);
    EXPECT_EQ(m_Records, 1u);

    // A disabled field is skipped.
    onLayer.enabled = false;
    // The field is both on the layer and in the list, so being disabled has to stop it on both
    // routes.
    EXPECT_EQ(Step().x, 0.0f);
}

TEST_F(ExternalForcesTest, AFieldOutOfReachOfTheBoundsIsSkipped)
{
    FakeForceField& field = AddField(0);
    field.gameObject->GetTransform().SetPosition(Vector3f(40.0f, 0.0f, 0.0f));
    EXPECT_EQ(Step().x, 0.0f);
    // The particle at x = 1 is now 13 away, past the range of 10. Raising the range to 20 below
    // brings it inside without moving anything.
    field.gameObject->GetTransform().SetPosition(Vector3f(14.0f, 0.0f, 0.0f));
    EXPECT_EQ(Step().x, 0.0f) << "the particle is outside the field's own range";
    field.parameters->rangeEnd = 20.0f;
    EXPECT_FLOAT_EQ(Step().x, 1.0f);
}

TEST_F(ExternalForcesTest, AnUnreadableTextureSwitchesOnlyTheVectorTermOff)
{
    UnreadableTextures textures;
    Seam<ParticleVectorFieldTextures>::ScopedOverride installed(&textures);
    FakeForceField& field = AddField(0);
    field.parameters->vectorTexture = 77;
    field.parameters->vectorSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    field.parameters->vectorAttraction.Reset(kMinMaxCurveScalar, 1.0f);
    // Another holder: the refresh works on a copy.
    ForceFieldParameters* held = field.parameters;
    held->AddReference();
    LogCapture capture;
    // The plain force along x still gives 1, although the vector term is set up with a speed of 5.
    EXPECT_FLOAT_EQ(Step().x, 1.0f);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "Texture has no data");
    EXPECT_NE(field.parameters, held);
    // The ID is recorded even though the read failed. That keeps the next step from trying again
    // and logging a second error.
    EXPECT_EQ(field.parameters->cachedTextureID, 77);
    EXPECT_TRUE(field.parameters->vectorPixels.empty());
    EXPECT_EQ(held->cachedTextureID, kInstanceIDNone) << "the held block is unchanged";
    // Gives up the reference taken by this test. The field's own block is the copy, which TearDown
    // releases.
    held->Release();
    // The cache is read once per change of the reference.
    Step();
    EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST_F(ExternalForcesTest, WindZonesPushAlongTheirAxisOrAwayFromTheirCentre)
{
    WindManager winds;
    TestWindZone directional;
    GameObject& directionalObject = MakeGameObject("Wind");
    directional.gameObject = &directionalObject;
    directional.windMain = 2.0f;
    // Without a pulse the wind is steady, so the expected values do not depend on time.
    directional.windPulseMagnitude = 0.0f;
    winds.AddZone(directional);
    m_Module.multiplier = 0.5f;
    const Vector3f push = Step(Vector3f(1.0f, 0.0f, 0.0f), 0.1f);
    // Multiplier 0.5 * wind 2 * step 0.1 = 0.1, along the z axis of the unrotated object.
    EXPECT_FLOAT_EQ(push.z, 0.1f);
    EXPECT_EQ(push.x, 0.0f);

    // By list only: no wind.
    m_Module.influenceFilter = kInfluenceByList;
    EXPECT_EQ(Step(Vector3f::zero, 0.1f).z, 0.0f);
    m_Module.influenceFilter = kInfluenceByLayer;

    directional.mode = IWindZone::kSpherical;
    directional.radius = 4.0f;
    m_Module.multiplier = 1.0f;
    directional.windMain = 1.0f;
    // The push falls off with the square of the distance: 1 - (2 / 4)^2 = 0.75 at half the radius
    // and 0 at the radius itself.
    EXPECT_FLOAT_EQ(Step(Vector3f(2.0f, 0.0f, 0.0f), 1.0f).x, 0.75f);
    EXPECT_EQ(Step(Vector3f(4.0f, 0.0f, 0.0f), 1.0f).x, 0.0f);
    // At the centre there is no direction away from it, so the result must be zero and not an
    // undefined vector.
    EXPECT_EQ(SqrMagnitude(Step(Vector3f::zero, 1.0f)), 0.0f);
}
