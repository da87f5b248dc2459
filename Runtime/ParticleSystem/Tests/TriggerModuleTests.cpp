/*
 * Checks how TriggerModule sorts particles into inside, outside, enter and exit lists, and how it
 * kills them or fires sub-emitters. The fixture places particles either in a box at the origin or
 * far away, runs the module over an index range, and records each emit callback. Whether a
 * particle was inside is remembered in its trigger bit between runs, so the enter and exit tests
 * depend on the order of placing and running. A fake 2D physics module covers the case where a 2D
 * collider answers in place of the box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

using namespace physicstests;

TEST(TriggerModuleTest, DefaultsAndStoredValuesAreClamped)
{
    TriggerModule module;
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.inside, kTriggerActionKill);
    EXPECT_EQ(module.outside, kTriggerActionIgnore);
    EXPECT_EQ(module.radiusScale, 1.0f);

    TriggerModule stored;
    // Out of range on both sides: 7 is cut to 2 and -1 raised to 0. A radius scale of 0 becomes
    // 0.0001, so it stays positive.
    stored.inside = 7;
    stored.exit = -1;
    stored.radiusScale = 0.0f;
    stored.collisionShapes[3].SetInstanceID(42);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TriggerModule read;
    ReadBinary(bytes, read);
    EXPECT_EQ(read.inside, 2);
    EXPECT_EQ(read.exit, 0);
    EXPECT_EQ(read.radiusScale, 0.0001f);

    // A reset keeps the references.
    stored.ResetDefaults();
    EXPECT_EQ(stored.collisionShapes[3].GetInstanceID(), 42);
    EXPECT_EQ(stored.inside, kTriggerActionKill);

    TriggerModule remapped;
    // Remapping references clamps the actions too, without any bytes being read.
    remapped.outside = 9;
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    remapped.Transfer(remap);
    EXPECT_EQ(remapped.outside, 2);
}

namespace
{
struct TriggerFiring
{
    int type;
    size_t particle;
    // A fraction of the life, not a percentage: an agePercent of 10 arrives as 0.1.
    float age;
};

// Sub-emitters of the trigger type only.
class TriggerSubEmitters : public ParticleSubEmitterSource
{
public:
    int GetSubEmitterCount() const override { return 1; }
    void GetSubEmitters(ParticleSystem** targets, int32_t* properties, float* probabilities,
                        int32_t countPerType[kParticleSubEmitterTypeCount]) const override
    {
        // No target is needed, because the recorder ignores it. The count for the trigger type is
        // what announces a sub-emitter to fire.
        targets[0] = nullptr;
        properties[0] = 0;
        probabilities[0] = 1.0f;
        ++countPerType[kParticleSubEmitterTrigger];
    }
    void PrepareTarget(ParticleSystem&) const override {}
};

class TriggerPassTest : public ColliderFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before the box collider is created.
        ColliderFixture::SetUp();
        // Positions are taken as world positions, so a particle at 0 is in the box without any
        // system transform.
        m_Settings.moveWithTransform = kParticleSpaceWorld;
        m_Box = &MakeCollider<BoxCollider>("Box", Vector3f(0.0f, 0.0f, 0.0f));
        m_Module.collisionShapes[0] = m_Box;
        // The default action inside is to kill. It is switched off here so that each test turns on
        // only the actions it examines.
        m_Module.inside = kTriggerActionIgnore;
        m_Data.emitSubEmitter.emit = &Record;
        m_Data.emitSubEmitter.userData = &m_Fired;
        m_Data.PrepareSubEmitters(&m_Source, m_Particles);
    }

    // Static so that it can serve as the plain emit callback; the list to fill arrives through
    // user.
    static void Record(void* user, ParticleSystemEmissionState&, ParticleSystemUpdateData&, ParticleSystemParticles&, int type, int,
                       size_t particle, float, float, float u, float, float)
    {
        static_cast<std::vector<TriggerFiring>*>(user)->push_back(TriggerFiring{type, particle, u});
    }

    // n particles at rest; those listed are placed in the box, the others far off.
    void MakeParticles(size_t n, std::vector<size_t> insideBox)
    {
        m_Particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            m_Particles.velocity.x[i] = m_Particles.velocity.y[i] = m_Particles.velocity.z[i] = 0.0f;
            m_Particles.animatedVelocity.x[i] = m_Particles.animatedVelocity.y[i] = m_Particles.animatedVelocity.z[i] = 0.0f;
            m_Particles.size.x[i] = 0.1f;
            m_Particles.agePercent[i] = 10.0f;
            m_Particles.invStartLifetime[i] = 1.0f;
            m_Particles.randomSeed[i] = 0;
        }
        Place(insideBox);
    }
    // Changes positions only. Ages and trigger bits stay as they were, so a test can move
    // particles between runs and provoke an exit.
    void Place(std::vector<size_t> insideBox)
    {
        for (size_t i = 0; i < m_Particles.GetParticleCount(); ++i)
        {
            const bool in = std::find(insideBox.begin(), insideBox.end(), i) != insideBox.end();
            m_Particles.position.x[i] = in ? 0.0f : 50.0f + static_cast<float>(i);
            m_Particles.position.y[i] = 0.0f;
            m_Particles.position.z[i] = 0.0f;
        }
    }
    // Updates the half-open range [first, end); particles outside it keep their place in the
    // arrays.
    void Run(size_t first, size_t end)
    {
        const float steps[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        m_Module.Update(m_Data, m_Particles, first, end, steps);
    }
    std::vector<uint32_t> List(int list) const
    {
        const dynamic_array<uint32_t>& l = m_Particles.triggerParticleLists[list];
        return std::vector<uint32_t>(l.begin(), l.end());
    }

    ParticleSystemReadOnlyState m_Settings{kMemDefault};
    ParticleSystemState m_State{kMemDefault};
    ParticleSystemParticles m_Particles{kMemDefault};
    // Built from the settings and state, so it has to be declared after both: members are
    // initialised in order of declaration.
    ParticleSystemUpdateData m_Data{nullptr, m_Settings, m_State, 0.02f};
    TriggerSubEmitters m_Source;
    TriggerModule m_Module;
    BoxCollider* m_Box = nullptr;
    std::vector<TriggerFiring> m_Fired;
};
} // namespace

TEST_F(TriggerPassTest, IgnoringEverythingOnlyEmptiesTheInsideAndOutsideLists)
{
    MakeParticles(3, {1});
    // Every list starts with a leftover 7, which shows afterwards which lists the update empties
    // and which it leaves to grow.
    for (int list = 0; list < 4; ++list)
        m_Particles.triggerParticleLists[list].push_back(7);
    Run(0, 3);
    EXPECT_TRUE(List(kTriggerListInside).empty());
    EXPECT_TRUE(List(kTriggerListOutside).empty());
    EXPECT_EQ(List(kTriggerListEnter), std::vector<uint32_t>{7});
    EXPECT_EQ(List(kTriggerListExit), std::vector<uint32_t>{7});
    EXPECT_EQ(m_Particles.agePercent[1], 10.0f);
    EXPECT_TRUE(m_Fired.empty());
}

TEST_F(TriggerPassTest, InsideCallbackListsTheParticleInTheBox)
{
    m_Module.inside = kTriggerActionCallback;
    m_Module.outside = kTriggerActionCallback;
    MakeParticles(7, {5});
    // Starts at 4 to show that the lists hold indices into the whole particle set, not offsets
    // from the start of the range.
    Run(4, 7);
    EXPECT_EQ(List(kTriggerListInside), std::vector<uint32_t>{5});
    EXPECT_EQ(List(kTriggerListOutside), (std::vector<uint32_t>{4, 6}));
    ASSERT_EQ(m_Fired.size(), 3u);
    EXPECT_EQ(m_Fired[0].type, kParticleSubEmitterTrigger);
    // Callbacks fire sub-emitters as well as filling lists. The inside particle 5 comes first,
    // ahead of the outside particle 4 with the lower index.
    EXPECT_EQ(m_Fired[0].particle, 5u);
    EXPECT_FLOAT_EQ(m_Fired[0].age, 0.1f);
}

TEST_F(TriggerPassTest, EnterAndExitAreListedOnce)
{
    m_Module.enter = kTriggerActionCallback;
    m_Module.exit = kTriggerActionCallback;
    MakeParticles(2, {0});
    // Particle 0 is inside in all three passes, but only the first one finds its bit unset and
    // lists it as entering.
    for (int pass = 0; pass < 3; ++pass)
        Run(0, 2);
    EXPECT_EQ(List(kTriggerListEnter), std::vector<uint32_t>{0});
    EXPECT_TRUE(List(kTriggerListExit).empty());
    Place({});
    Run(0, 2);
    Run(0, 2);
    EXPECT_EQ(List(kTriggerListExit), std::vector<uint32_t>{0});
    // Still there from the first pass: updates add to the enter and exit lists without emptying
    // them.
    EXPECT_EQ(List(kTriggerListEnter), std::vector<uint32_t>{0});
}

TEST_F(TriggerPassTest, ExitKillWithTheColliderGoneKillsEveryFlaggedParticle)
{
    m_Module.exit = kTriggerActionKill;
    MakeParticles(6, {0, 1, 4});
    // This pass sets the trigger bits of 0, 1 and 4. Nothing dies yet, since nothing has left the
    // box.
    Run(0, 6);
    EXPECT_EQ(m_Particles.agePercent[0], 10.0f);
    // Destroys the box together with its object, so m_Box must not be used after this.
    DestroyObjectImmediate(&m_Box->GetGameObject());
    // Only [4, 6) is updated, but every flagged particle from 0 dies.
    Run(4, 6);
    EXPECT_EQ(m_Particles.agePercent[0], 100.0f);
    EXPECT_EQ(m_Particles.agePercent[1], 100.0f);
    EXPECT_EQ(m_Particles.agePercent[4], 100.0f);
    // Particles 2 and 5 were never inside. They have no bit set and survive, although 5 is in the
    // updated range.
    EXPECT_EQ(m_Particles.agePercent[2], 10.0f);
    EXPECT_EQ(m_Particles.agePercent[5], 10.0f);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FALSE(m_Particles.triggerBits.Get(i));
    EXPECT_TRUE(m_Fired.empty()) << "no sub-emitter on this path";
}

TEST_F(TriggerPassTest, EnterKillWithInsideCallbackListsThenKills)
{
    m_Module.enter = kTriggerActionKill;
    m_Module.inside = kTriggerActionCallback;
    MakeParticles(2, {1});
    Run(0, 2);
    // The particle is still listed as inside although the enter action kills it in the same
    // update.
    EXPECT_EQ(List(kTriggerListInside), std::vector<uint32_t>{1});
    EXPECT_EQ(m_Particles.agePercent[1], 100.0f);
    EXPECT_EQ(m_Particles.agePercent[0], 10.0f);
    // Listed (age 0.1), then killed (age 1).
    ASSERT_EQ(m_Fired.size(), 2u);
    EXPECT_FLOAT_EQ(m_Fired[0].age, 0.1f);
    // The kill sets the age to the end of life before firing, so the second callback sees 1.0
    // instead of 0.1.
    EXPECT_EQ(m_Fired[1].age, 1.0f);
}

namespace
{
// A 2D physics module for which one component is a 2D collider that every
// particle is inside.
class Everywhere2D : public IPhysics2D
{
public:
    GameObject* Raycast(GameObject&, const Ray&, float, int32_t) override { return nullptr; }
    Collider2D* AsCollider2D(Component& component) override
    {
        // The cast result serves only as a non-null marker for the chosen component and is never
        // dereferenced here. While shape is null, no component matches.
        return &component == shape ? reinterpret_cast<Collider2D*>(&component) : nullptr;
    }
    void QueryParticleTriggers(ParticleTriggerBlock* blocks, int32_t blockCount, Collider2D* const*, int32_t colliderCount) override
    {
        // Adds up the colliders over all calls, so the test can tell how often the 2D path was
        // taken.
        queried += colliderCount;
        for (int32_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                blocks[b].result[lane] = 1;
    }
    Component* shape = nullptr;
    int queried = 0;
};
} // namespace

TEST_F(TriggerPassTest, ATwoDimensionalColliderBeforeAThreeDimensionalOneIsUsed)
{
    GameObject& both = MakeGameObject("Both", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider& box = AddCollider<BoxCollider>(both);
    Everywhere2D physics2D;
    // The transform comes before the box among the object's components, so a search in component
    // order meets the 2D answer first.
    physics2D.shape = &both.GetTransform(); // the first component
    Seam<IPhysics2D>::ScopedOverride installed(&physics2D);
    // The slot refers to the box itself; the 2D collider is found through the object they share.
    m_Module.collisionShapes[0] = &box;
    m_Module.inside = kTriggerActionCallback;
    // Both particles are at 50 or beyond, so the box alone would list neither of them as inside.
    MakeParticles(2, {});
    Run(0, 2);
    // One collider in a single query: the box is not counted, and the two particles do not cause a
    // query each.
    EXPECT_EQ(physics2D.queried, 1);
    EXPECT_EQ(List(kTriggerListInside), (std::vector<uint32_t>{0, 1})) << "far from the box, inside by the 2D answer";
}
