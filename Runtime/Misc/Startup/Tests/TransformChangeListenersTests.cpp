/*
 * Checks that changing one transform reaches the listeners of four component kinds, each through
 * its own change system, and that a listener which stops or dies is handed over no more. A test
 * builds an object, gives it the components through AddEveryKind and gets back a Kind for each:
 * the system to ask and the pointer it should hand over. TimesReached then takes that system's
 * pending changes and counts the pointer. Since taking uses the changes up, a test drains each
 * kind once after building, so that later counts cover only what it did afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// One transform heard by a mesh renderer, a light, a collider and a rigid
// body, each kind through its own change system and listener column, with
// the kinds' classes started as the engine starts them.
class TransformChangeListenersTest : public testing::Test
{
public:
    struct Kind
    {
        // Also the key matched against a Case's stillListening list, so the spellings must agree
        // with the ones there.
        std::string name;
        TransformChangeSystemHandle system;
        // Compared by address only, so it has to be the exact pointer the system's column holds,
        // which need not be the component's own address.
        void* listener;
    };

    void SetUp() override
    {
        // Registration comes before the class starts and object creation below. It sits behind a
        // function-local static and runs once per program, while the rest of SetUp runs for each
        // test.
        EnsureEngineClassesForTests();
        // The handler is shared by the whole program, so a later test finds the table built and
        // skips this.
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
        PhysicMaterial::InitializeClass();
        PhysicsManager::InitializeClass();
        m_Physics = CreateObjectFromCode<PhysicsManager>();
        Collider::InitializeClass();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        Light::InitializeClass();
        LightManager::Initialize();
    }
    void TearDown() override
    {
        // The objects go first, while the managers and classes their components use are still up.
        // Ids are kept instead of pointers because a test may have destroyed some of the objects
        // itself; the lookup gives null for those and they are skipped.
        for (InstanceID id : m_GameObjects)
            if (Object* gameObject = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(gameObject);
        LightManager::Cleanup();
        Light::CleanupClass();
        MeshRenderer::CleanupClass();
        Object::DeleteInstance(m_Physics);
        PhysicsManager::CleanupClass();
    }

public:
    GameObject& NewGameObject(const char* name)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        // Only objects made here are destroyed by TearDown; one made with MakeTestChild is not
        // recorded and depends on its parent being destroyed.
        m_GameObjects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // The four kinds on one game object, in the order they were added.
    std::vector<Kind> AddEveryKind(GameObject& gameObject)
    {
        // These members hold the components of the latest call only, so a Case's stop function
        // acts on the part just built.
        m_Renderer = &AddTestComponent<MeshRenderer>(gameObject);
        m_Light = &AddTestComponent<Light>(gameObject);
        m_Collider = &AddTestComponent<BoxCollider>(gameObject);
        m_Body = &AddTestComponent<Rigidbody>(gameObject);
        const PhysicsTransformSystems& physics = GetPhysicsTransformSystems();
        // The casts decide the address: a base subobject may lie elsewhere than the start of the
        // full object, and once the pointer is a void* nothing corrects that. Without the cast to
        // BaseRenderer or LightListEntry the comparison with the handed-over listener could fail
        // for a listener that is correct.
        return {
            {"MeshRenderer", GetRendererTypeUpdates().GetSystem(kRendererMesh), static_cast<BaseRenderer*>(m_Renderer)},
            {"Light", LightManager::GetTransformChangeSystem(), static_cast<LightListEntry*>(m_Light)},
            // Several colliders may share the object: the object listens.
            {"Collider", physics.colliderTR, &gameObject},
            {"Rigidbody", physics.bodyT, m_Body},
        };
    }

    // How many times the kind's stream hands over the listener this frame
    // (taking the kind's changes), and the listeners it hands over that are
    // not the kind's own.
protected:
    static int TimesReached(const Kind& kind, std::vector<void*>* others = nullptr)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        dynamic_array<void*> listeners(kMemTempAlloc);
        // The mask selects the one bit of this system: handle 5 gives 1 << 5 = 32. The 64-bit one
        // keeps the shift valid for handles up to 63.
        GetTransformChangeDispatch().GetChangedListeners(uint64_t{1} << kind.system, kind.system, changed, listeners);
        int times = 0;
        for (void* listener : listeners)
        {
            if (listener == kind.listener)
                ++times;
            else if (others != nullptr)
                others->push_back(listener);
        }
        return times;
    }

    static void Move(GameObject& gameObject, const Vector3f& position) { gameObject.GetTransform().SetLocalPosition(position); }

public:
    // Public, like NewGameObject, because the Case functions reach them through a
    // TransformChangeListenersTest reference; a TEST_F body is a derived class and may not use
    // protected members of its base that way.
    PhysicsManager* m_Physics = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    Light* m_Light = nullptr;
    BoxCollider* m_Collider = nullptr;
    Rigidbody* m_Body = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(TransformChangeListenersTest, AChangeReachesEveryKindsListenerOnceAFrameAndNoneAfterItStopsListening)
{
    GameObject& part = NewGameObject("Part");
    const std::vector<Kind> kinds = AddEveryKind(part);
    const TransformAccess access = part.GetTransform().GetTransformAccess();
    for (const Kind& kind : kinds)
    {
        // Asserted before TimesReached shifts by the handle, which an invalid value would spoil.
        ASSERT_NE(kind.system, kInvalidTransformChangeSystem) << kind.name;
        EXPECT_EQ(GetTransformChangeDispatch().GetSystemListener(access, kind.system), kind.listener) << kind.name;
        // The count is dropped on purpose: the call only empties what building the object left
        // pending.
        TimesReached(kind);
    }

    // Three changes in one frame: each listener once, then nothing.
    Move(part, Vector3f(1.0f, 0.0f, 0.0f));
    // A turn of 45 degrees about Y: sin 22.5° = 0.38268343 and cos 22.5° = 0.92387953. Placed
    // between two moves, it shows that changes of different sorts still add up to one hand-over.
    part.GetTransform().SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    Move(part, Vector3f(2.0f, 0.0f, 0.0f));
    for (const Kind& kind : kinds)
    {
        std::vector<void*> others;
        EXPECT_EQ(TimesReached(kind, &others), 1) << kind.name;
        EXPECT_TRUE(others.empty()) << kind.name;
        EXPECT_EQ(TimesReached(kind), 0) << kind.name << " a second time in the frame";
    }

    // The kinds' own passes read their listeners and bring their data up to date.
    Move(part, Vector3f(3.0f, 4.0f, 5.0f));
    // An arbitrary marker: the renderer reports it back below as its last update frame, which ties
    // the update to this pass.
    GetRendererTypeUpdates().SetContextValue(7);
    GetRendererTypeUpdates().UpdateAll(nullptr);
    GetLightManager()->UpdateChangedLights();
    m_Physics->SyncTransforms();
    // The part has no parent, so its local position is also the world position the renderer, light
    // and body must show.
    const Vector3f expected(3.0f, 4.0f, 5.0f);
    EXPECT_EQ(m_Renderer->GetRendererData().transformInfo.worldMatrix.GetPosition(), expected);
    EXPECT_EQ(m_Renderer->GetLastTransformUpdateFrame(), 7);
    EXPECT_EQ(m_Light->GetRenderData().localToWorldNoScale.GetPosition(), expected);
    ASSERT_NE(m_Body->GetActor(), nullptr);
    const Vector3f bodyPosition = m_Body->GetActor()->GetGlobalPose().p;
    EXPECT_EQ(bodyPosition, expected);
    // Each pass must have taken its system's changes; one that updated its data but left them
    // pending would give 1 here.
    for (const Kind& kind : kinds)
        EXPECT_EQ(TimesReached(kind), 0) << kind.name << " after its own pass";
}

TEST_F(TransformChangeListenersTest, AListenerThatStopsIsNoLongerReachedAndOneReparentedIsReachedInItsNewHierarchy)
{
    struct Case
    {
        const char* how;
        // Receives the fixture for its components and NewGameObject, and the part as the object to
        // act on.
        std::function<void(TransformChangeListenersTest&, GameObject&)> stop;
        // The kinds that still listen afterwards.
        std::vector<std::string> stillListening;
    };
    // Disabling leaves the Rigidbody listening because only the other three are switched off.
    // Re-parenting stops nothing, so all four kinds must survive it.
    const std::vector<Case> cases = {
        {"disabled",
         [](TransformChangeListenersTest& test, GameObject&)
         {
             test.m_Renderer->SetEnabled(false);
             test.m_Light->SetEnabled(false);
             test.m_Collider->SetEnabled(false);
         },
         {"Rigidbody"}},
        {"removed",
         [](TransformChangeListenersTest& test, GameObject&)
         {
             // The fixture's pointers dangle from here until the next AddEveryKind. The checks
             // after this only compare the stored listener addresses and never read through them.
             DestroyObjectImmediate(test.m_Renderer);
             DestroyObjectImmediate(test.m_Light);
             DestroyObjectImmediate(test.m_Collider);
             DestroyObjectImmediate(test.m_Body);
         },
         {}},
        {"deactivated", [](TransformChangeListenersTest&, GameObject& gameObject) { gameObject.Deactivate(); }, {}},
        {"re-parented under another root",
         [](TransformChangeListenersTest& test, GameObject& gameObject)
         { gameObject.GetTransform().SetParent(&test.NewGameObject("OtherRoot").GetTransform()); },
         {"MeshRenderer", "Light", "Collider", "Rigidbody"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        GameObject& oldRoot = NewGameObject("OldRoot");
        GameObject& part = MakeTestChild(oldRoot, "Part");
        const std::vector<Kind> kinds = AddEveryKind(part);
        for (const Kind& kind : kinds)
            TimesReached(kind);

        c.stop(*this, part);
        // The move follows the stop, so a listener still wired up would count 1. In the
        // re-parented case the expected count stays 1 although SetParent and this move both
        // touched the part.
        Move(part, Vector3f(0.0f, 2.0f, 0.0f));
        // The old root moves too: its hierarchy must hand over nothing of the part's.
        Move(oldRoot, Vector3f(5.0f, 0.0f, 0.0f));
        // Fetched after the stop step, since re-parenting puts the part in another hierarchy and
        // an earlier access would describe its old place.
        const TransformAccess access = part.GetTransform().GetTransformAccess();
        for (const Kind& kind : kinds)
        {
            const bool listening = std::find(c.stillListening.begin(), c.stillListening.end(), kind.name) != c.stillListening.end();
            std::vector<void*> others;
            EXPECT_EQ(TimesReached(kind, &others), listening ? 1 : 0) << kind.name;
            EXPECT_TRUE(others.empty()) << kind.name;
            EXPECT_EQ(GetTransformChangeDispatch().GetSystemListener(access, kind.system), listening ? kind.listener : nullptr)
                << kind.name;
        }
        // Only the re-parented case enters: "disabled" has a listener left but keeps its parent,
        // and the other two have empty lists.
        if (!c.stillListening.empty() && part.GetTransform().GetParent() != &oldRoot.GetTransform())
        {
            // A change of the new parent reaches the moved part's listeners.
            Move(*part.GetTransform().GetParent()->GetGameObjectPtr(), Vector3f(0.0f, 0.0f, 9.0f));
            for (const Kind& kind : kinds)
                EXPECT_EQ(TimesReached(kind), 1) << kind.name << " through its new parent";
        }
        // Worked out before anything is destroyed: where the part is still a child of oldRoot it
        // goes with it and could not be asked afterwards. Null means there is no second root to
        // destroy.
        GameObject* elsewhere =
            part.GetTransform().GetParent() != &oldRoot.GetTransform() ? part.GetTransform().GetRoot().GetGameObjectPtr() : nullptr;
        DestroyObjectImmediate(&oldRoot);
        if (elsewhere != nullptr)
            DestroyObjectImmediate(elsewhere);
    }

    // A destroyed object's listeners are never handed over again, not even
    // to the object that takes its transform's slot.
    GameObject& root = NewGameObject("Root");
    GameObject& doomed = MakeTestChild(root, "Doomed");
    const std::vector<Kind> gone = AddEveryKind(doomed);
    for (const Kind& kind : gone)
        TimesReached(kind);
    DestroyObjectImmediate(&doomed);
    // The newcomer gets none of the four components. If the doomed object's column entries
    // outlived it in a reused slot, these moves would hand over an old pointer, seen as a count of
    // 1 or as an entry in others.
    GameObject& newcomer = MakeTestChild(root, "Newcomer");
    Move(newcomer, Vector3f(1.0f, 1.0f, 1.0f));
    Move(root, Vector3f(2.0f, 2.0f, 2.0f));
    const TransformAccess access = newcomer.GetTransform().GetTransformAccess();
    for (const Kind& kind : gone)
    {
        std::vector<void*> others;
        EXPECT_EQ(TimesReached(kind, &others), 0) << kind.name;
        EXPECT_TRUE(others.empty()) << kind.name;
        EXPECT_EQ(GetTransformChangeDispatch().GetSystemListener(access, kind.system), nullptr) << kind.name;
    }
}
} // namespace
