/*
 * Tests force fields from the component down to the movement of particles. The fixture runs the
 * module start-ups by hand, and its helpers build fields and resting particles that only external
 * forces can move. The tests then step systems with Simulate and compare positions with values
 * worked out on paper, follow the engine's list through enabling, deactivating and destroying,
 * count references to a shared settings block, and send a field through both readers. Game objects
 * made by the helpers belong to m_GameObjects, and a test that destroys one itself must also take
 * it out of there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture3D/Tests/Texture3DTestSupport.h"
#include "Runtime/Graphics/Texture3D/Texture3DModule.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ForceField/ParticleSystemForceField.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceFields.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void EnsureForceFieldClassesForTests()
{
    EnsureTexture3DClassForTests();
    // A function-local static runs its initializer once per process, so later tests skip the
    // registration. Inside, the order matters: classes are registered before the type registry is
    // initialized, and the classes' own set-up runs between the message handler's Initialize and
    // BuildSupportTable.
    static const bool registered = []
    {
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystem, "ParticleSystem");
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystemForceField, "ParticleSystem");
        VELTO_ENSURE_CLASS_FOR_TESTS(Rigidbody, "Physics");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        InitializeTypeRegistry();
        RegisterDefaultSafeReadConverters();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        ParticleSystem::InitializeClass();
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// The module start-ups of the force fields and of the volume textures (the
// vector fields' texels), the particle runtime with its force-field list, a
// time manager and a playing world; every game object made here destroyed at
// the end.
class ForceFieldTest : public TextureTest
{
protected:
    void SetUp() override
    {
        EnsureForceFieldClassesForTests();
        TextureTest::SetUp();
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().npotSupport = 2;
        m_Pixels->getPixelBlock = &GetTexturePixels;
        // A ModuleRegistration only collects functions here, so the fills are called by hand.
        // Without this the external forces would have no view of the components, and a vector
        // field no way to its texels.
        for (ModuleRegistrationFunction start : {&RegisterForceFieldModule, &RegisterTexture3DModule})
        {
            ModuleRegistration registration("Test");
            start(registration);
            for (ModuleRegistration::Function fill : registration.GetSeamFills())
                fill();
        }
        InitializeManagerContext();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        ParticleSystem::InitializeModule();
        SetIsWorldPlaying(true);
    }
    // Game objects go first, newest to oldest, while the particle module is still up, so that a
    // field being destroyed still finds the list it has to leave. The time manager outlives both.
    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it);
        ParticleSystem::ShutdownModule();
        SetIsWorldPlaying(false);
        Object::DeleteInstance(m_Time);
        TextureTest::TearDown();
    }

    // The object is recorded for TearDown before it is handed out, so a test that stops early on a
    // failed assertion leaves nothing behind.
    GameObject& MakeObject(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        m_GameObjects.push_back(&gameObject);
        gameObject.GetTransform().SetPosition(position);
        return gameObject;
    }
    // The field returned is enabled on an active object and already in the engine's list, so it
    // acts on any system that gathers by layer. It has default settings; tests set at least a
    // range and a force before expecting movement.
    ParticleSystemForceField& MakeField(const Vector3f& position)
    {
        ParticleSystemForceField& field = AddTestComponent<ParticleSystemForceField>(MakeObject("Field", position));
        field.AwakeAfterLoad(kAwakeCreatedFromCode);
        return field;
    }
    // A world-space system that emits nothing and moves its particles only
    // by the external forces, with particles at rest at the given positions.
    ParticleSystem& MakeSystem(const std::vector<Vector3f>& positions)
    {
        ParticleSystem& system = AddTestComponent<ParticleSystem>(MakeObject("System", Vector3f::zero));
        system.GetReadOnlyState().moveWithTransform = 1;
        // Nothing starts by itself: the particles move only in the steps a test asks for through
        // Simulate.
        system.GetReadOnlyState().playOnAwake = false;
        ParticleSystemModules& modules = system.GetModules();
        modules.shape.enabled = false;
        modules.emission.enabled = false;
        modules.externalForces.enabled = true;
        ParticleSystemParticles& particles = system.GetParticles();
        // Resize makes the particles directly, without emission, so each value the update reads is
        // filled in by hand below. Position i in the argument stays particle i, which the tests
        // rely on when they compare by index.
        particles.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            particles.position.x[i] = positions[i].x;
            particles.position.y[i] = positions[i].y;
            particles.position.z[i] = positions[i].z;
            // Both velocities start at zero, because the closed forms in the tests assume
            // particles at rest.
            particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
            particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
            particles.agePercent[i] = 0.0f;
            // The inverse of a 1000 s lifetime. The longest run here is 20 steps of 0.02 s, or 0.4
            // s, so no particle dies and the count and indices stay as they were set.
            particles.invStartLifetime[i] = 1.0f / 1000.0f;
            // Fixed seeds, different for each particle, keep runs repeatable.
            particles.randomSeed[i] = 17u + static_cast<uint32_t>(i);
        }
        return system;
    }

    static Vector3f PositionOf(ParticleSystem& system, size_t i)
    {
        const ParticleSystemParticles& particles = system.GetParticles();
        return Vector3f(particles.position.x[i], particles.position.y[i], particles.position.z[i]);
    }

    // These three are scoped because SetUp fills the seams, while TearDown does not call the
    // modules' shutdown functions.
    Seam<ImagePixelBlockServices>::ScopedOverride m_Pixels;
    Seam<ParticleForceFieldComponents>::ScopedOverride m_Components;
    Seam<ParticleVectorFieldTextures>::ScopedOverride m_VectorTextures;
    TimeManager* m_Time = nullptr;
    // The objects TearDown still has to destroy. An entry left here after a test destroyed its
    // object would be destroyed a second time.
    std::vector<GameObject*> m_GameObjects;
    SavedManagerSlots m_Slots;
};

// The tolerance of 2e-4 leaves room for float rounding summed over 20 steps, yet is far below the
// smallest movement expected through it, 0.168.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 2e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 2e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 2e-4f) << what;
}

// N steps of dt through the system's own update (gathering, the force
// field's terms, the integration): the positions follow the field's terms
// in closed form. A constant force f adds dt x f to the velocity each step,
// so after N steps the particle has moved dt² f N(N+1)/2; the gravity adds
// its strength toward the centre each step without dt; the vector field
// sets the velocity to the texel under the particle, so it moves N dt v.
TEST_F(ForceFieldTest, ParticlesInAFieldMoveByItsTermsStepByStep)
{
    const float dt = 0.02f;
    const int steps = 20;
    // With 20 steps the sum 1 + 2 + ... + 20 is 210, so ramp is 0.02 x 0.02 x 210 = 0.084. A force
    // of 2 therefore moves a particle by 0.168.
    const float ramp = dt * dt * steps * (steps + 1) * 0.5f;
    Texture3D& volume = NewTexture<Texture3D>("Field vectors");
    ASSERT_TRUE(volume.InitTexture(2, 1, 1, kTexFormatRGBAFloat, false));
    // Two RGBA float texels side by side along x: the first is a velocity of 1.5 along x, the
    // second of -2 along z. Different axes make it plain which texel a particle read. The array's
    // 32 bytes match the 2 x 1 x 1 volume created above.
    const float texels[2][4] = {{1.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f, 0.0f}};
    std::memcpy(volume.GetImageData(), texels, sizeof(texels));

    struct Case
    {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to. That is why
        // the volume's id comes in as a parameter instead of being captured.
        void (*configure)(ParticleSystemForceField&, InstanceID volume);
        Vector3f fieldPosition;
        float fieldScale;
        float multiplier;
        std::vector<Vector3f> start;
        std::vector<Vector3f> end;
    };
    // The time covered, 0.4 s: a particle carried at a steady 1.5 moves 0.6.
    const float across = dt * steps;
    // Gravity of strength 0.5 adds 0.5 to the velocity in each step, with no dt, so the path is
    // 0.5 x 0.02 x 210 = 2.1.
    const float pulled = 0.5f * dt * steps * (steps + 1) * 0.5f;
    const Case cases[] = {
        {"a constant force along x, from a field away from the origin; one particle beyond the reach stays",
         [](ParticleSystemForceField& field, InstanceID)
         {
             // The field sits at x = 1 with a reach of 5. The second particle is about 4.24 away
             // and is moved; the third, at x = 7, is 6 away and stays. If distance were measured
             // from the origin, the field's position would go untested.
             field.EditParameters().rangeEnd = 5.0f;
             field.EditParameters().forceX.Reset(kMinMaxCurveScalar, 2.0f);
         },
         Vector3f(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, {{1.0f, 1.0f, 0.0f}, {-2.0f, 0.0f, 3.0f}, {7.0f, 0.0f, 0.0f}},
         {{1.0f + 2.0f * ramp, 1.0f, 0.0f}, {-2.0f + 2.0f * ramp, 0.0f, 3.0f}, {7.0f, 0.0f, 0.0f}}},
        {"the field's scale turns the force up and the module's multiplier down",
         [](ParticleSystemForceField& field, InstanceID)
         {
             // A scale of 2 stretches the range of 2 to a reach of 4, so the particle at 3.5 is
             // inside and the one at 4.5 outside. The force becomes 3 x 2 x 0.5 = 3, giving a
             // movement of 0.252 along y. Scale and multiplier cancel in the force, and the reach
             // shows the scale by itself.
             field.EditParameters().rangeEnd = 2.0f;
             field.EditParameters().forceY.Reset(kMinMaxCurveScalar, 3.0f);
         },
         Vector3f::zero, 2.0f, 0.5f, {{0.0f, 0.0f, 3.5f}, {0.0f, 0.0f, 4.5f}}, {{0.0f, 3.0f * ramp, 3.5f}, {0.0f, 0.0f, 4.5f}}},
        {"gravity toward the centre adds its strength every step",
         [](ParticleSystemForceField& field, InstanceID)
         {
             // The particles end at 1.9 and -2.9. Neither reaches the centre, where the pull would
             // turn round and the closed form would no longer hold.
             field.EditParameters().rangeEnd = 10.0f;
             field.EditParameters().gravityStrength.Reset(kMinMaxCurveScalar, 0.5f);
         },
         Vector3f::zero, 1.0f, 1.0f, {{4.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f}},
         {{4.0f - pulled, 0.0f, 0.0f}, {0.0f, -5.0f + pulled, 0.0f}}},
        {"the vector field gives each half of the field its texel's velocity",
         [](ParticleSystemForceField& field, InstanceID texture)
         {
             // The first particle goes from x = -2 to -1.4 and so stays in the first texel's half.
             // The second moves only along z, from 0 to -0.8, and keeps to the other half. A start
             // nearer to x = 0 could cross into the other texel and break the expected sum.
             field.EditParameters().rangeEnd = 5.0f;
             field.EditParameters().vectorSpeed.Reset(kMinMaxCurveScalar, 1.0f);
             field.EditParameters().vectorAttraction.Reset(kMinMaxCurveScalar, 1.0f);
             field.SetVectorTexture(texture);
         },
         Vector3f::zero, 1.0f, 1.0f, {{-2.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}},
         {{-2.0f + 1.5f * across, 0.0f, 0.0f}, {2.0f, 1.0f, -2.0f * across}}},
    };
    for (const Case& c : cases)
    {
        ParticleSystemForceField& field = MakeField(c.fieldPosition);
        field.GetGameObject().GetTransform().SetLocalScale(Vector3f(c.fieldScale, c.fieldScale, c.fieldScale));
        c.configure(field, volume.GetInstanceID());
        ParticleSystem& system = MakeSystem(c.start);
        system.GetModules().externalForces.multiplier = c.multiplier;
        // The step size is part of the expected result. By the same formula, a single step of 0.4
        // s under a force of 2 would give 0.16 x 2 = 0.32 instead of 0.168.
        for (int step = 0; step < steps; ++step)
            system.Simulate(dt, 0);
        // Stops the test before the loop below indexes particles that are gone.
        ASSERT_EQ(system.GetParticleCount(), c.start.size()) << c.what;
        for (size_t i = 0; i < c.start.size(); ++i)
            ExpectNear(c.end[i], PositionOf(system, i), c.what);
        // The field has to leave before the next case, or it would act on that case's system too.
        // The case's system stays until TearDown but is not stepped again. The object is taken out
        // of m_GameObjects so that TearDown does not destroy it again.
        GameObject& gone = field.GetGameObject();
        std::erase(m_GameObjects, &gone);
        DestroyObjectImmediate(&gone);
    }
}
} // namespace

namespace
{
// The engine's list holds the fields that are enabled on active game
// objects, once each.
TEST_F(ForceFieldTest, TheListHoldsTheEnabledFieldsOfActiveObjects)
{
    // Held by reference, so every check below sees the list as it stands at that moment.
    const ParticleForceFieldList& list = *ParticleForceFields::Get();
    ParticleSystemForceField& a = MakeField(Vector3f::zero);
    ParticleSystemForceField& b = MakeField(Vector3f::zero);
    // New fields join at the end, so the order is that of creation.
    EXPECT_EQ(std::vector<ParticleSystemForceField*>(list.begin(), list.end()), (std::vector<ParticleSystemForceField*>{&a, &b}));
    a.SetEnabled(false);
    EXPECT_EQ(std::vector<ParticleSystemForceField*>(list.begin(), list.end()), std::vector<ParticleSystemForceField*>{&b});
    // Turning off the game object takes the field out just as disabling the component does,
    // although b itself stays enabled.
    b.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_TRUE(list.empty());
    b.GetGameObject().Activate();
    a.SetEnabled(true);
    // The field has already joined through SetEnabled, so this call must find its own entry and
    // add nothing. Since b rejoined before a, the order is now b, a, and only the size is
    // compared.
    a.AddToManager();
    EXPECT_EQ(list.size(), 2u) << "joining twice keeps one entry";
    GameObject& gone = a.GetGameObject();
    // Destroying an enabled field must take its entry along, otherwise the list would keep a
    // pointer to a dead object.
    DestroyObjectImmediate(&gone);
    std::erase(m_GameObjects, &gone);
    EXPECT_EQ(std::vector<ParticleSystemForceField*>(list.begin(), list.end()), std::vector<ParticleSystemForceField*>{&b});
}

// The external forces find a listed field by its id, its game object and
// enabled flag, and its settings through the installed view.
TEST_F(ForceFieldTest, ByListAFieldActsWhileEnabledOnAnActiveObject)
{
    ParticleSystemForceField& field = MakeField(Vector3f::zero);
    field.EditParameters().rangeEnd = 5.0f;
    field.EditParameters().forceX.Reset(kMinMaxCurveScalar, 10.0f);
    struct Case
    {
        const char* what;
        bool enabled;
        bool listed;
        bool moves;
    };
    // The last case is the telling one: the field is enabled and in the engine's list, yet must
    // not act, because this system takes only the fields named in its own list.
    const Case cases[] = {
        {"listed and enabled", true, true, true},
        {"listed, disabled", false, true, false},
        {"not listed", true, false, false},
    };
    for (const Case& c : cases)
    {
        field.SetEnabled(c.enabled);
        // Each case gets a fresh system, so neither velocity nor list entries carry over from the
        // one before. The field is shared, and its enabled flag is set anew each time.
        ParticleSystem& system = MakeSystem({Vector3f(1.0f, 0.0f, 0.0f)});
        ExternalForcesModule& forces = system.GetModules().externalForces;
        forces.influenceFilter = kInfluenceByList;
        if (c.listed)
        {
            ParticleSystemForceFieldReference reference;
            reference.SetInstanceID(field.GetInstanceID());
            forces.influenceList.push_back(reference);
        }
        // One step of 0.02 s: the velocity becomes 0.2, the position moves 0.004.
        system.Simulate(0.02f, 0);
        // Movement and no movement differ by 0.004, so a tolerance of 1e-6 tells them apart
        // easily.
        EXPECT_NEAR(PositionOf(system, 0).x, c.moves ? 1.004f : 1.0f, 1e-6f) << c.what;
    }
}

// A change made while an update holds the settings goes to a copy: the
// update keeps what it gathered, the field the new value.
TEST_F(ForceFieldTest, AChangeWhileAnUpdateHoldsTheSettingsGoesToACopy)
{
    ParticleSystemForceField& field = MakeField(Vector3f::zero);
    field.EditParameters().rangeEnd = 3.0f;
    ParticleSystem& system = MakeSystem({Vector3f::zero});
    // The update data is built by hand so that the test can stop between gathering and releasing,
    // a moment that Simulate would pass straight through.
    ParticleSystemUpdateData data(&system, system.GetReadOnlyState(), system.GetState(), 0.1f);
    system.GetModules().externalForces.CollectForces(data);
    ASSERT_EQ(data.externalForces.size(), 1u);
    const ForceFieldParameters* held = data.externalForces[0].parameters;
    EXPECT_EQ(held, &field.GetParameters());
    // One reference belongs to the field and one to the gathered data.
    EXPECT_EQ(held->GetReferenceCount(), 2);

    // With the count at 2 this edit makes a copy. The old block keeps 3 and is left to the update
    // alone, while the new one has 7 and belongs to the field alone, so both counts are 1.
    field.EditParameters().rangeEnd = 7.0f;
    EXPECT_NE(&field.GetParameters(), held);
    EXPECT_EQ(held->rangeEnd, 3.0f);
    EXPECT_EQ(held->GetReferenceCount(), 1);
    EXPECT_EQ(field.GetParameters().rangeEnd, 7.0f);
    EXPECT_EQ(field.GetParameters().GetReferenceCount(), 1);

    // A read into the field while the update holds the copy it gathered.
    ExternalForcesModule::ReleaseForces(data);
    // Gathers again, this time the block with 7. The release before it gave up the last reference
    // to the first block, so held must not be used from here on.
    system.GetModules().externalForces.CollectForces(data);
    const ForceFieldParameters* second = data.externalForces[0].parameters;
    const std::vector<uint8_t> bytes = StoredObjectBytes(field);
    BytesCache blocks(bytes);
    // Reading takes its block from EditParameters, so it makes a copy as well. The bytes came from
    // the same field and both blocks end up with 7; it is the difference of addresses that shows
    // the gathered block was not written to.
    BinaryReadObject(field, blocks, bytes.size(), kNoTransferFlags);
    EXPECT_NE(&field.GetParameters(), second);
    EXPECT_EQ(second->rangeEnd, 7.0f);
    EXPECT_EQ(field.GetParameters().rangeEnd, 7.0f);
}

// The stored form: every setting read back by the binary and by the
// type-converting reader, under the names of its tree.
TEST_F(ForceFieldTest, TheStoredFormKeepsEverySetting)
{
    ParticleSystemForceField& stored = MakeField(Vector3f::zero);
    ForceFieldParameters& p = stored.EditParameters();
    p.shape = kForceFieldCylinder;
    p.rangeStart = 0.5f;
    p.rangeEnd = 6.0f;
    p.cylinderLength = 3.0f;
    p.gravityPivot = 0.25f;
    p.randomTiltX = 0.1f;
    p.randomTiltZ = 0.2f;
    // The same order as readCurves further down, since the two arrays are compared index by index.
    MinMaxCurve* curves[] = {&p.forceX,     &p.forceY,          &p.forceZ,       &p.gravityStrength, &p.swirlSpeed,
                             &p.swirlAttraction, &p.dragStrength, &p.vectorSpeed, &p.vectorAttraction};
    // Modes alternate and values count up from 1 to 9, so a curve read into its neighbour's place
    // shows up.
    for (size_t i = 0; i < std::size(curves); ++i)
        curves[i]->Reset(i % 2 == 0 ? kMinMaxCurveScalar : kMinMaxCurveCurve, 1.0f + static_cast<float>(i));
    // Replaces the scalar 3 set by the loop with a range from -4 to 4, the one curve here whose
    // lower value is set by hand.
    p.forceZ.Reset(kMinMaxCurveTwoScalars, 4.0f);
    p.forceZ.minScalar = -4.0f;
    p.dragBySize = true;
    p.dragBySpeed = true;
    Texture3D& volume = NewTexture<Texture3D>("Vectors");
    stored.SetVectorTexture(volume.GetInstanceID());

    TypeTree tree;
    GenerateTypeTree(stored, tree, kNoTransferFlags);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // The first two names come from the base classes. The alignment point after the two flags adds
    // no name of its own. Order counts as much as spelling, because the binary reader goes by
    // position.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Shape", "m_RangeStart", "m_RangeEnd", "m_CylinderLength",
                                               "m_GravityPivot", "m_RandomTiltX", "m_RandomTiltZ", "m_ForceX", "m_ForceY", "m_ForceZ",
                                               "m_GravityStrength", "m_SwirlSpeed", "m_SwirlAttraction", "m_DragStrength",
                                               "m_DragBySize", "m_DragBySpeed", "m_VectorTexture", "m_VectorSpeed",
                                               "m_VectorAttraction"}));
    EXPECT_EQ(tree.Root().Version(), 1);

    const std::vector<uint8_t> bytes = StoredObjectBytes(stored);
    // The same bytes go through both readers: the binary one takes them in the order of Transfer,
    // the converting one is guided by the tree generated above.
    for (bool converting : {false, true})
    {
        // This field has no game object from the helpers and is not in m_GameObjects, so the loop
        // deletes it itself.
        ParticleSystemForceField* read = CreateObjectFromCode<ParticleSystemForceField>();
        BytesCache blocks(bytes);
        if (converting)
            SafeReadObject(*read, blocks, bytes.size(), tree, kNoTransferFlags);
        else
            BinaryReadObject(*read, blocks, bytes.size(), kNoTransferFlags);
        const ForceFieldParameters& q = read->GetParameters();
        EXPECT_EQ(q.shape, p.shape) << converting;
        EXPECT_EQ(std::vector<float>({q.rangeStart, q.rangeEnd, q.cylinderLength, q.gravityPivot, q.randomTiltX, q.randomTiltZ}),
                  std::vector<float>({0.5f, 6.0f, 3.0f, 0.25f, 0.1f, 0.2f}))
            << converting;
        const MinMaxCurve* readCurves[] = {&q.forceX,          &q.forceY,       &q.forceZ,      &q.gravityStrength, &q.swirlSpeed,
                                           &q.swirlAttraction, &q.dragStrength, &q.vectorSpeed, &q.vectorAttraction};
        for (size_t i = 0; i < std::size(curves); ++i)
        {
            EXPECT_EQ(readCurves[i]->minMaxState, curves[i]->minMaxState) << i;
            EXPECT_EQ(readCurves[i]->scalar, curves[i]->scalar) << i;
            EXPECT_EQ(readCurves[i]->minScalar, curves[i]->minScalar) << i;
            // Evaluating as well as comparing the stored values covers the curves' keys, which the
            // three fields above do not show.
            EXPECT_EQ(readCurves[i]->Evaluate(0.5f, 0.3f), curves[i]->Evaluate(0.5f, 0.3f)) << i;
        }
        EXPECT_TRUE(q.dragBySize && q.dragBySpeed) << converting;
        EXPECT_EQ(q.vectorTexture, volume.GetInstanceID()) << converting;
        Object::DeleteInstance(read);
    }
}
} // namespace
