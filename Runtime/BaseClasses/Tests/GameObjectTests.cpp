/*
 * Exercises game objects from the outside: component queries, activation, behaviour updates,
 * messages, layers, tags and destruction. A test builds a small hierarchy, triggers one operation
 * and compares the shared journal, the states its components recorded, or the captured log with
 * the exact expected sequence. The fixture registers the message handlers once, empties the
 * journal before each test and destroys the listed root objects afterwards. The behaviour managers
 * and active lists are shared by the tests too, so a behaviour left enabled on a surviving object
 * would disturb later ones.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The first message carries an int, which shows up in the journal; the second carries no value and
// is meant to pass disabled behaviours by.
MessageIdentifier kTestGameObjectPing("OnTestGameObjectPing", MessageIdentifier::kNoOptions, TypeOf<int>());
MessageIdentifier kTestGameObjectEnabledOnly("OnTestGameObjectEnabledOnly", MessageIdentifier::kDontSendToDisabled);

// Writes the message name, the name of the receiver's game object and, for an int, its value: a
// ping of 3 to "Target" becomes "OnTestGameObjectPing@Target:3". The cast to Component holds
// because the fixture registers this callback for component classes only.
void JournalMessage(void*, Object& receiver, int32_t messageID, MessageData& data)
{
    const char* name = GetMessageHandler().GetMessageRegistry().GetMessage(messageID).name;
    std::string entry = std::string(name) + "@" + static_cast<Component&>(receiver).GetName();
    if (data.type == TypeOf<int>())
        entry += ":" + std::to_string(data.intValue);
    TestJournal().push_back(entry);
}

// Keeps the root objects of a test and destroys them when it ends. Objects that a test destroys
// itself must stay out of the list, or TearDown would be handed a dead pointer.
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        // A static initialised by a lambda, so the registrations run once per process although
        // SetUp runs for each test; the message handler outlives the single test.
        static const bool handlers = []
        {
            MessageHandler& handler = GetMessageHandler();
            handler.RegisterMessageCallback(TypeOf<TestPlainComponent>(), kTestGameObjectPing, &JournalMessage, TypeOf<int>());
            handler.RegisterMessageCallback(TypeOf<TestBehaviour>(), kTestGameObjectPing, &JournalMessage, TypeOf<int>());
            handler.RegisterMessageCallback(TypeOf<TestBehaviour>(), kTestGameObjectEnabledOnly, &JournalMessage);
            handler.RegisterMessageCallback(TypeOf<TestPlainComponent>(), kTestGameObjectEnabledOnly, &JournalMessage);
            // TestPlainComponent alone journals these engine messages. A TestBehaviour on the same
            // object adds no entry for them, which keeps the expected lists short.
            for (const MessageIdentifier* message : {&kOnLayersChanged, &kOnDidRemoveComponent, &kOnTransformChildrenChanged,
                                                     &kOnBeforeTransformParentChanged, &kOnTransformParentChanged})
                handler.RegisterMessageCallback(TypeOf<TestPlainComponent>(), *message, &JournalMessage, message->GetParameterType());
            // Comes after the last registration, so the table is built from the complete set of
            // callbacks.
            handler.BuildSupportTable();
            return true;
        }();
        (void)handlers;
        TestJournal().clear();
    }
    void TearDown() override
    {
        // Roots are enough, since destroying a game object takes its children and components with
        // it. Whatever this writes to the journal is dropped by the next SetUp.
        for (GameObject* gameObject : m_Roots)
            DestroyObjectChecked(gameObject);
    }

    GameObject& Root(const char* name, bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_Roots.push_back(&gameObject);
        return gameObject;
    }

    std::vector<GameObject*> m_Roots;
};

TEST_F(GameObjectTest, TransformIsTheFirstComponentAndQueriesFollowTypeRanges)
{
    GameObject& gameObject = MakeTestGameObject("Body", false);
    m_Roots.push_back(&gameObject);
    TestPlainComponent& plain = AddTestComponent<TestPlainComponent>(gameObject);
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(gameObject);

    ASSERT_EQ(3u, gameObject.GetComponentCount());
    EXPECT_EQ(gameObject.GetTransformPtr(), &gameObject.GetComponentAtIndex(0));
    // Asking for a base class finds a derived component, while the exact query below finds nothing
    // for Behaviour, because the attached component is a TestBehaviour.
    EXPECT_EQ(&behaviour, gameObject.QueryComponentByType(TypeOf<Behaviour>()));
    EXPECT_EQ(gameObject.GetTransformPtr(), gameObject.QueryComponentByType(TypeOf<Component>())) << "the first in list order";
    EXPECT_EQ(&plain, gameObject.QueryComponentByType(TypeOf<TestPlainComponent>()));
    EXPECT_EQ(nullptr, gameObject.QueryComponentByExactType(TypeOf<Behaviour>()));
    EXPECT_EQ(&behaviour, gameObject.QueryComponentByExactType(TypeOf<TestBehaviour>()));
    // The Transform stands at 0, the plain component at 1 and the behaviour at 2, in the order of
    // attaching; a component that is not found gives -1.
    EXPECT_EQ(2, gameObject.GetComponentIndex(&behaviour));
    EXPECT_EQ(-1, gameObject.GetComponentIndex(nullptr));
    // A type that was never registered must match no component, rather than fall by chance into
    // the range of some class.
    static Type unregistered;
    EXPECT_EQ(nullptr, gameObject.QueryComponentByType(&unregistered));
    EXPECT_STREQ("Body", plain.GetName());
    EXPECT_EQ(&gameObject, plain.GetGameObjectPtr());
}

TEST_F(GameObjectTest, ActivationWalksChildrenThenComponents)
{
    GameObject& parent = Root("Parent", false);
    GameObject& child = MakeTestChild(parent, "Child");
    TestBehaviour& parentBehaviour = AddTestComponent<TestBehaviour>(parent);
    TestBehaviour& childBehaviour = AddTestComponent<TestBehaviour>(child);
    EXPECT_FALSE(child.IsActive()) << "the parent is inactive";
    // Drops anything recorded while the components were being attached, so the lists below hold
    // the activation alone.
    parentBehaviour.seenStates.clear();
    childBehaviour.seenStates.clear();

    parent.Activate();
    EXPECT_TRUE(child.IsActive());
    // One entry each: a behaviour is awakened once, while its own game object, not the parent, is
    // in the components pass.
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kActivatingComponents}), parentBehaviour.seenStates);
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kActivatingComponents}), childBehaviour.seenStates);
    EXPECT_EQ(GameObject::kIdle, parent.GetActivationState());

    parentBehaviour.seenStates.clear();
    parent.Deactivate();
    EXPECT_FALSE(child.IsActive());
    // Deactivating the parent leaves the child's own flag alone, so the child becomes active again
    // together with the parent.
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kDeactivatingComponents}), parentBehaviour.seenStates);
    EXPECT_EQ(1, childBehaviour.removeCount);
}

TEST_F(GameObjectTest, ComponentInParentsWalksUpTheTransforms)
{
    GameObject& root = Root("Root");
    GameObject& child = MakeTestChild(root, "Child");
    GameObject& grandChild = MakeTestChild(child, "GrandChild");
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(root);
    // The search climbs from the grandchild over the child to the root. It begins at the object
    // itself, as the next check shows by getting the grandchild's own Transform, and gives null
    // when even the root has no match.
    EXPECT_EQ(&behaviour, GetComponentInParents(grandChild, TypeOf<Behaviour>()));
    EXPECT_EQ(grandChild.GetTransformPtr(), GetComponentInParents(grandChild, TypeOf<Transform>()));
    EXPECT_EQ(nullptr, GetComponentInParents(child, TypeOf<TestPlainComponent>()));
    EXPECT_EQ(&behaviour, GetComponentWithScript(root, TypeOf<Behaviour>(), nullptr)) << "engine types ignore the script";
}

TEST_F(GameObjectTest, ChildComponentsRunDuringTheParentsChildrenPass)
{
    GameObject& parent = Root("Parent", false);
    GameObject& child = MakeTestChild(parent, "Child");
    TestBehaviour& childBehaviour = AddTestComponent<TestBehaviour>(child);
    // Set after attaching, so observedStates is still empty here and only seenStates needs
    // clearing.
    childBehaviour.observed = &parent;
    childBehaviour.seenStates.clear();

    parent.Activate();
    // Both lists are filled by the same call: while the child awakes its components, the parent is
    // still busy with its children. Deactivation nests in the same way.
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kActivatingChildren}), childBehaviour.observedStates);
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kActivatingComponents}), childBehaviour.seenStates);

    childBehaviour.observedStates.clear();
    childBehaviour.seenStates.clear();
    parent.Deactivate();
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kDeactivatingChildren}), childBehaviour.observedStates);
    EXPECT_EQ((std::vector<uint32_t>{GameObject::kDeactivatingComponents}), childBehaviour.seenStates);
}

TEST_F(GameObjectTest, BehaviourRegistersOnlyWhenEnabledAndActive)
{
    GameObject& gameObject = Root("Object", false);
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(gameObject);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    gameObject.Activate();
    EXPECT_TRUE(behaviour.IsAddedToManager());
    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    // Disabling twice must not remove twice, hence a removeCount of 1.
    behaviour.SetEnabled(false);
    EXPECT_EQ(1, behaviour.removeCount);
    gameObject.Deactivate();
    // Enabling below an inactive object only sets the flag; the behaviour joins the managers with
    // the next activation. That makes two adds in total, one for each Activate.
    behaviour.SetEnabled(true);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    gameObject.Activate();
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(2, behaviour.addCount);
}

TEST_F(GameObjectTest, BehaviourManagersUpdateInExecutionOrderAndTolerateRemoval)
{
    GameObject& gameObject = Root("Object", false);
    TestBehaviour& late = AddTestComponent<TestBehaviour>(gameObject);
    TestBehaviour& early = AddTestComponent<TestBehaviour>(gameObject);
    TestBehaviour& middle = AddTestComponent<TestBehaviour>(gameObject);
    TestBehaviour& removed = AddTestComponent<TestBehaviour>(gameObject);
    late.label = "late";
    late.executionOrder = 100;
    early.label = "early";
    early.executionOrder = -100;
    middle.label = "middle";
    removed.label = "removed";
    removed.executionOrder = 100;
    // Static because the callback is a plain function pointer and cannot capture the local
    // reference.
    static TestBehaviour* s_Removed;
    s_Removed = &removed;
    middle.onUpdate = [](TestBehaviour&) { s_Removed->SetEnabled(false); };
    gameObject.Activate();

    GetBehaviourManager().Update();
    // The orders are -100, 0, 100 and 100. With equal orders "removed" would follow "late", but
    // "middle" disables it before its turn, so it is never called.
    EXPECT_EQ((std::vector<std::string>{"early.Update", "middle.Update", "late.Update"}), TestJournal());
    TestJournal().clear();
    // Disabling took the behaviour out of the fixed and late managers as well, so it is missing
    // from these walks although they had not started at that time.
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"early.FixedUpdate", "middle.FixedUpdate", "late.FixedUpdate", "early.LateUpdate",
                                        "middle.LateUpdate", "late.LateUpdate"}),
              TestJournal());
    middle.onUpdate = nullptr;
    gameObject.Deactivate();
    // Holds only if no other object still has a behaviour registered, because the manager is
    // shared by the whole process.
    EXPECT_TRUE(GetBehaviourManager().IsEmpty());
}

// The labels of the Update calls the journal holds, in order; clears it.
std::vector<std::string> TakeUpdates()
{
    std::vector<std::string> updates;
    // The suffix has 7 characters, so "a.Update" gives "a". The size check keeps the subtraction
    // from wrapping round and skips an empty label. "a.FixedUpdate" does not match, since its last
    // 7 characters are "dUpdate".
    for (const std::string& entry : TestJournal())
        if (entry.size() > 7 && entry.compare(entry.size() - 7, 7, ".Update") == 0)
            updates.push_back(entry.substr(0, entry.size() - 7));
    TestJournal().clear();
    return updates;
}

TEST_F(GameObjectTest, TheUpdateWalkKeepsItsOrderWhileBehavioursLeaveAndJoinDuringIt)
{
    GameObject& gameObject = Root("Walk", false);
    // Static so that the callback below can reach the walkers without capturing them.
    static TestBehaviour* s_Walkers[7];
    const char* const labels[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < 7; ++i)
    {
        s_Walkers[i] = &AddTestComponent<TestBehaviour>(gameObject);
        s_Walkers[i]->label = labels[i];
    }
    // "g" starts disabled, so that it can join for the first time in the middle of a walk.
    s_Walkers[6]->SetEnabled(false);
    gameObject.Activate();
    GetBehaviourManager().Update();
    ASSERT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e", "f"}), TakeUpdates());

    // b, called second: the one called before it leaves and joins again,
    // the last one leaves before its turn, a new one joins, and b itself
    // leaves and joins again (half of those walked have left by then).
    s_Walkers[1]->onUpdate = [](TestBehaviour& self)
    {
        s_Walkers[0]->SetEnabled(false);
        s_Walkers[0]->SetEnabled(true);
        s_Walkers[5]->SetEnabled(false);
        s_Walkers[6]->SetEnabled(true);
        // Cleared first, so the shuffle happens in this one walk and the later frames only observe
        // its result.
        self.onUpdate = nullptr;
        self.SetEnabled(false);
        self.SetEnabled(true);
    };
    // The list goes from a b c d e f to b c d e f a, loses f, gains g at the end, and becomes c d
    // e a g b once b has rejoined. This walk still calls c, d and e but none of those that joined
    // during it, so a and b are not called twice and g has to wait.
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), TakeUpdates())
        << "each called once, the one that left before its turn not at all";
    // Two frames, to show that the new order is stable and not an effect of the walk that was
    // disturbed.
    for (int frame = 0; frame < 2; ++frame)
    {
        GetBehaviourManager().Update();
        EXPECT_EQ((std::vector<std::string>{"c", "d", "e", "a", "g", "b"}), TakeUpdates())
            << "those that joined follow the ones that stayed, in joining order";
    }
    for (TestBehaviour* walker : s_Walkers)
        walker->SetEnabled(false);
    EXPECT_TRUE(GetBehaviourManager().IsEmpty());
    // Updating an empty manager must be harmless and call nothing.
    GetBehaviourManager().Update();
    EXPECT_TRUE(TakeUpdates().empty());
}

TEST_F(GameObjectTest, BehavioursDestroyedByAnothersUpdateAreNotCalledAgainWhereverTheyStand)
{
    // Joining in the order before, killer, after, last; later in a later bucket.
    static GameObject* s_Doomed[2];
    // Made without Root, because the killer destroys both doomed objects before TearDown runs.
    s_Doomed[0] = &MakeTestGameObject("Doomed before", false);
    GameObject& killerObject = Root("Killer", false);
    s_Doomed[1] = &MakeTestGameObject("Doomed after", false);
    GameObject& lastObject = Root("Last", false);
    AddTestComponent<TestBehaviour>(*s_Doomed[0]).label = "before";
    TestBehaviour& killer = AddTestComponent<TestBehaviour>(killerObject);
    killer.label = "killer";
    AddTestComponent<TestBehaviour>(*s_Doomed[1]).label = "after";
    TestBehaviour& later = AddTestComponent<TestBehaviour>(*s_Doomed[1]);
    later.label = "later";
    later.executionOrder = 10;
    AddTestComponent<TestBehaviour>(lastObject).label = "last";
    // Activation decides the joining order, not attaching. "later" joins before "last" but has
    // order 10, so it is called after the whole bucket of order 0.
    for (GameObject* gameObject : {s_Doomed[0], &killerObject, s_Doomed[1], &lastObject})
        gameObject->Activate();
    GetBehaviourManager().Update();
    ASSERT_EQ((std::vector<std::string>{"before", "killer", "after", "last", "later"}), TakeUpdates());

    killer.onUpdate = [](TestBehaviour&)
    {
        // The first object has already been called in this walk and the second has not. Destroying
        // it also removes "later", which the walk has yet to reach in another bucket.
        DestroyObjectImmediate(s_Doomed[0]);
        DestroyObjectImmediate(s_Doomed[1]);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"before", "killer", "last"}), TakeUpdates()) << "those destroyed before their turn are skipped";
    // Has to be cleared before the next Update, since both entries of s_Doomed now point to
    // destroyed objects.
    killer.onUpdate = nullptr;
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"killer", "last"}), TakeUpdates());
}

TEST_F(GameObjectTest, ActiveListsHoldTaggedObjectsFirstAndFollowActivity)
{
    GameObject& untagged = Root("Untagged");
    GameObject& tagged = Root("Tagged", false);
    // Tagged while inactive, so the object enters the tagged list directly when it is activated.
    tagged.SetTag(5);
    tagged.Activate();
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // The newest entry stands at the back. The lists are shared by the process and may hold other
    // objects, so the tests look there instead of counting.
    EXPECT_EQ(&tagged, lists.tagged.back().GetData());
    EXPECT_EQ(&untagged, lists.untagged.back().GetData());
    tagged.Deactivate();
    EXPECT_FALSE(tagged.GetActiveListNode().IsInList());
    // Tagging an object that is already active moves it to the other list at once, without a new
    // activation.
    untagged.SetTag(7);
    EXPECT_EQ(&untagged, lists.tagged.back().GetData());
}

TEST_F(GameObjectTest, SetLayerRefusesThirtyTwoAndTellsTheComponents)
{
    GameObject& gameObject = Root("Layered");
    AddTestComponent<TestPlainComponent>(gameObject);
    LogCapture log;
    // 32 is the first value beyond the range, and -1 turns into 4294967295 as uint32_t. Each gives
    // its own error, leaves the layer at 0 and sends no message.
    gameObject.SetLayer(32);
    gameObject.SetLayer(static_cast<uint32_t>(-1));
    EXPECT_EQ(0, gameObject.GetLayer());
    EXPECT_EQ((std::vector<std::string>{"A game object can only be in one layer. The layer needs to be in the range [0...31]",
                                        "A game object can only be in one layer. The layer needs to be in the range [0...31]"}),
              log.Messages(kLogTypeError));
    EXPECT_TRUE(TestJournal().empty());
    // 31 is the highest layer allowed; this single successful change accounts for the single
    // journal entry.
    gameObject.SetLayer(31);
    EXPECT_EQ(31, gameObject.GetLayer());
    EXPECT_EQ((std::vector<std::string>{"OnLayersChanged@Layered"}), TestJournal());
}

TEST_F(GameObjectTest, SendMessageReachesHandlersAndRespectsGuardAndEnabledOnly)
{
    GameObject& gameObject = Root("Target");
    AddTestComponent<TestPlainComponent>(gameObject);
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(gameObject);
    MessageData data = MessageData::Int(3);
    gameObject.SendMessage(kTestGameObjectPing, data);
    // Two equal entries, because both components have a ping handler and share the name of their
    // game object.
    EXPECT_EQ((std::vector<std::string>{"OnTestGameObjectPing@Target:3", "OnTestGameObjectPing@Target:3"}), TestJournal());

    TestJournal().clear();
    behaviour.SetEnabled(false);
    gameObject.SendMessage(kTestGameObjectEnabledOnly);
    EXPECT_EQ(1u, TestJournal().size()) << "the disabled behaviour is skipped, the plain component is not";

    TestJournal().clear();
    LogCapture log;
    {
        // The restriction ends with the inner block. A message sent under it is dropped with a
        // warning, so the journal stays empty afterwards too.
        ExecutionRestrictionsScope scope(kDisallowSendMessage);
        gameObject.SendMessage(kTestGameObjectPing, data);
    }
    EXPECT_TRUE(TestJournal().empty());
    EXPECT_EQ((std::vector<std::string>{"SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"}),
              log.Messages(kLogTypeWarning));
}

TEST_F(GameObjectTest, MessagesReachTheHierarchyAndAllActiveObjects)
{
    GameObject& root = Root("Root");
    GameObject& child = MakeTestChild(root, "Child");
    GameObject& inactive = MakeTestChild(root, "Inactive", false);
    // The plain components are attached after the children have their parent. Earlier ones would
    // journal the transform messages of the parenting and spoil the exact comparison below.
    AddTestComponent<TestPlainComponent>(root);
    AddTestComponent<TestPlainComponent>(child);
    AddTestComponent<TestPlainComponent>(inactive);
    MessageData data = MessageData::Int(1);
    SendMessageToHierarchy(root.GetTransform(), kTestGameObjectPing, data);
    // The hierarchy is walked from the root down, children in their order, and inactive objects
    // are reached as well.
    EXPECT_EQ((std::vector<std::string>{"OnTestGameObjectPing@Root:1", "OnTestGameObjectPing@Child:1", "OnTestGameObjectPing@Inactive:1"}),
              TestJournal());
    TestJournal().clear();
    SendMessageToAllActiveGameObjects(kTestGameObjectPing, data);
    std::vector<std::string> journal = TestJournal();
    // The order among all active objects is left open; the checks ask for two receivers and for
    // the absence of the inactive one.
    EXPECT_EQ(2u, journal.size());
    EXPECT_EQ(journal.end(), std::find(journal.begin(), journal.end(), "OnTestGameObjectPing@Inactive:1"));
}

TEST_F(GameObjectTest, MessageMaskIsTheUnionOfTheComponentsAndIsPassedOnChange)
{
    GameObject& gameObject = Root("Masked");
    TestPlainComponent& a = AddTestComponent<TestPlainComponent>(gameObject);
    a.supportedMessages = 0x5;
    // The game object keeps its own copy of the mask, so it has to be asked to collect again after
    // a component's field has changed.
    gameObject.UpdateSupportedMessages();
    TestPlainComponent& b = AddTestComponent<TestPlainComponent>(gameObject);
    b.supportedMessages = 0x12;
    gameObject.UpdateSupportedMessages();
    // 0x5 | 0x12 is 0x17. The first component is told the union for the whole object, not just its
    // own bits.
    EXPECT_EQ(0x17u, gameObject.GetSupportedMessages());
    EXPECT_EQ(0x17u, a.seenMasks.back());
    size_t before = a.seenMasks.size();
    gameObject.UpdateSupportedMessages();
    EXPECT_EQ(before, a.seenMasks.size()) << "an unchanged mask is not passed again";
}

TEST_F(GameObjectTest, RemovingAComponentDetachesItAndTellsTheOthers)
{
    GameObject& gameObject = Root("Holder");
    AddTestComponent<TestPlainComponent>(gameObject);
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(gameObject);
    // Index 2 is the behaviour, after the Transform and the plain component. The plain component
    // that stays behind reports the removal.
    gameObject.RemoveComponentAtIndex(2);
    EXPECT_EQ(nullptr, behaviour.GetGameObjectPtr());
    EXPECT_EQ((std::vector<std::string>{"OnDidRemoveComponent@Holder"}), TestJournal());
    // Removal detaches the component without deleting it, and TearDown no longer reaches it
    // through the game object, so the test has to delete it.
    Object::DeleteInstance(&behaviour);
}

TEST_F(GameObjectTest, SetEnabledOnAPlainComponentIsRefused)
{
    GameObject& gameObject = Root("Plain");
    TestPlainComponent& plain = AddTestComponent<TestPlainComponent>(gameObject);
    LogCapture log;
    plain.SetEnabled(false);
    // The refused call changes nothing: the component still counts as enabled and the error names
    // its class.
    EXPECT_TRUE(plain.GetEnabled());
    EXPECT_EQ(
        (std::vector<std::string>{
            "Component of class 'TestPlainComponent' does not support SetEnabled calls. Do not call SetEnabled on this class."}),
        log.Messages(kLogTypeError));
}

TEST_F(GameObjectTest, DestroyingAHierarchyDeletesEverythingAndMarksComponentsFirst)
{
    // Made without Root, since the test destroys the hierarchy itself.
    GameObject& root = MakeTestGameObject("Root");
    GameObject& child = MakeTestChild(root, "Child");
    AddTestComponent<TestPlainComponent>(child);
    // The IDs are taken before the destruction, because the references are dead afterwards and
    // only a lookup by ID can show that the objects are gone.
    InstanceID rootID = root.GetInstanceID();
    InstanceID childID = child.GetInstanceID();
    InstanceID transformID = child.GetTransform().GetInstanceID();

    EXPECT_TRUE(DestroyObjectChecked(&root));
    // A component that goes down with its game object hears WillDestroy once. It gets no
    // WillDestroyGameObject, and no removal message is journalled.
    EXPECT_EQ((std::vector<std::string>{"WillDestroy"}), TestJournal());
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(rootID));
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(childID));
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(transformID));
}

TEST_F(GameObjectTest, DestroyRulesRefuseTransformsAndObjectsInActivation)
{
    GameObject& gameObject = Root("Guarded");
    LogCapture log;
    // The Transform cannot be destroyed on its own; it goes only together with its game object.
    EXPECT_FALSE(DestroyObjectChecked(gameObject.GetTransformPtr()));
    EXPECT_EQ((std::vector<std::string>{"Can't destroy Transform component of 'Guarded'. If you want to destroy the game object, please "
                                        "call 'Destroy' on the game object instead. Destroying the transform component is not allowed."}),
              log.Messages(kLogTypeError));
    {
        // The scope closes before TearDown, which could not destroy the object either while the
        // restriction holds.
        ExecutionRestrictionsScope scope(kDisallowImmediateDestruction);
        EXPECT_FALSE(DestroyObjectChecked(&gameObject));
    }
    EXPECT_NE(nullptr, gameObject.GetTransformPtr());
}

TEST_F(GameObjectTest, DestroyingDuringActivationIsRefused)
{
    GameObject& parent = Root("Parent", false);
    GameObject& first = MakeTestChild(parent, "First");
    MakeTestChild(parent, "Second");
    static GameObject* s_First;
    static GameObject* s_Second;
    s_First = &first;
    // Children are numbered in the order they were attached, so index 1 is "Second".
    s_Second = &parent.GetTransform().GetChild(1).GetGameObject();
    TestBehaviour& destroyer = AddTestComponent<TestBehaviour>(first);
    destroyer.onAwake = [](TestBehaviour&)
    {
        // Runs while "First" is being activated inside the parent's children pass. "First" is
        // refused for its own state and "Second" for that of its parent, which is why the two
        // messages differ.
        EXPECT_FALSE(DestroyObjectChecked(s_First));
        EXPECT_FALSE(DestroyObjectChecked(s_Second));
    };
    LogCapture log;
    parent.Activate();
    destroyer.onAwake = nullptr;
    EXPECT_EQ((std::vector<std::string>{"Cannot destroy GameObject while it is being activated or deactivated.",
                                        "Cannot destroy GameObject while it's parent is being activated or deactivated."}),
              log.Messages(kLogTypeError));
    // Both children are still there, so a refused destruction does not detach anything either.
    EXPECT_EQ(2u, parent.GetTransform().GetChildrenCount());
}

TEST_F(GameObjectTest, CreateGameObjectAddsNamedComponentsAndReportsUnknownNames)
{
    LogCapture log;
    // The null pointer ends the list. A namespace in front of the class name is accepted, and a
    // bad name is reported and skipped without stopping the names after it.
    const char* const names[] = {"Transform", "VeltoEngine.TestBehaviour", "NoSuchClass", "TagManager", nullptr};
    GameObject* gameObject = CreateGameObjectWithHideFlags("Made", true, kHideFlagsHiddenObject, names);
    // Not made through Root, so it is listed by hand for TearDown to destroy.
    m_Roots.push_back(gameObject);
    // Four names give two components. "NoSuchClass" is unknown, while "TagManager" exists but is
    // no Component, hence the two different errors.
    ASSERT_EQ(2u, gameObject->GetComponentCount());
    EXPECT_NE(nullptr, gameObject->GetTransformPtr());
    // The hide flags given for the game object are passed on to the components created with it.
    EXPECT_EQ(kHideFlagsHiddenObject, gameObject->GetComponentAtIndex(1).GetHideFlags());
    EXPECT_TRUE(static_cast<TestBehaviour&>(gameObject->GetComponentAtIndex(1)).IsAddedToManager());
    EXPECT_EQ((std::vector<std::string>{"Can't add component because class 'NoSuchClass' doesn't exist!",
                                        "Can't add component because 'TagManager' is not derived from Component."}),
              log.Messages(kLogTypeError));
}
} // namespace
