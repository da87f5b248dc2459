#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BindingSupport/ScriptingBindingHelpers.h"
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/Startup/RegisterModules.h"
#include "Runtime/Misc/Startup/Tests/ModuleComponentRulesTestSupport.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

// These classes are used only through their type records, so their headers are not needed.
class Canvas;
class GUILayer;
class FlareLayer;
class AudioSource;
class BoxCollider2D;

namespace
{
// A component of a class whose code is not built yet: an object made from
// that class's record, with nothing of its own.
template <Type* Record> class StandInComponent final : public Behaviour
{
public:
    using Super = Behaviour;
    StandInComponent(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Answers the borrowed class's record, so type names and derivation checks see that class and
    // not Behaviour.
    const Type* GetType() const override { return Record; }
};

// A class without a factory is registered as abstract; while its stand-in
// factory is installed it is concrete. A class whose code is built has a
// factory of its own, which the stand-in takes the place of for these tests
// only: the record gets back what it held, for the tests that run after.
template <class Class> struct RecordBeforeStandIn
{
    // Being static members of a template, these exist once per class, so the saved state of one
    // class cannot overwrite that of another.
    static inline ObjectFactory factory = nullptr;
    static inline bool isAbstract = true;
};

template <class Class> void GiveStandInFactory()
{
    Type* record = MutableTypeOf<Class>();
    RecordBeforeStandIn<Class>::factory = record->factory;
    RecordBeforeStandIn<Class>::isAbstract = record->isAbstract;
    record->factory = &ProduceObject<StandInComponent<&TypeContainer<Class>::rtti>>;
    record->isAbstract = false;
}

template <class Class> void RemoveStandInFactory()
{
    MutableTypeOf<Class>()->factory = RecordBeforeStandIn<Class>::factory;
    MutableTypeOf<Class>()->isAbstract = RecordBeforeStandIn<Class>::isAbstract;
}

// Both the install and the remove step expand this one list, so a class added here is also
// restored.
#define VELTO_STAND_IN_CLASSES(X) X(AudioSource) X(BoxCollider2D)

class ComponentRulesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureEngineClassesForTests();
        BuildModuleComponentRuleTablesForTests();
#define VELTO_GIVE(Class) GiveStandInFactory<Class>();
        VELTO_STAND_IN_CLASSES(VELTO_GIVE)
#undef VELTO_GIVE
    }
    static void TearDownTestSuite()
    {
#define VELTO_REMOVE(Class) RemoveStandInFactory<Class>();
        VELTO_STAND_IN_CLASSES(VELTO_REMOVE)
#undef VELTO_REMOVE
    }
    void TearDown() override
    {
        // Ids are looked up again because a test may already have destroyed an object, directly or
        // along with its parent. A stored pointer would dangle then, while the lookup gives null.
        for (InstanceID id : m_Roots)
            DestroyObjectChecked(InstanceIDToObjectIfLoaded(id), true);
    }

    // Creates a game object with the named components in the given order. Leaving the list out
    // gives a plain Transform, while passing {} gives an object with no components at all.
    GameObject& Make(const char* name, std::initializer_list<const char*> classes = {"Transform"})
    {
        std::vector<const char*> names(classes);
        // The creation function receives only a pointer, so a null entry marks the end of the
        // names.
        names.push_back(nullptr);
        GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, kHideFlagsNone, names.data());
        m_Roots.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // Names come in component order, so comparing the result checks positions as well as presence.
    static std::vector<std::string> TypeNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(gameObject.GetComponentAtIndex(i).GetType()->GetName());
        return names;
    }

    // Holds every object made through Make, including those a test later puts under a parent.
    std::vector<InstanceID> m_Roots;
};

// Canvas requires a RectTransform and the object has a plain Transform, so the addition has to
// swap the transform while keeping its parent, its place among the siblings and its children.
TEST_F(ComponentRulesTest, CanvasReplacesThePlainTransformInPlaceAndIsReturned)
{
    GameObject& parent = Make("Parent");
    GameObject& first = Make("First");
    GameObject& object = Make("Object");
    GameObject& last = Make("Last");
    GameObject& child = Make("Child");
    // Parenting in this order gives First index 0, Object index 1 and Last index 2, so a
    // replacement that was appended at the end would show index 2 and not 1.
    for (GameObject* sibling : {&first, &object, &last})
        sibling->GetTransform().SetParent(&parent.GetTransform());
    child.GetTransform().SetParent(&object.GetTransform());

    core::string error;
    Component* canvas = AddComponent(object, TypeOf<Canvas>(), nullptr, &error);
    ASSERT_NE(canvas, nullptr) << error.c_str();
    EXPECT_TRUE(canvas->IsDerivedFrom(TypeOf<Canvas>()));
    EXPECT_EQ(TypeNames(object), (std::vector<std::string>{"RectTransform", "Canvas"}));
    // Fetched only after the addition, since a reference taken earlier would name the transform
    // that was replaced.
    Transform& transform = object.GetTransform();
    EXPECT_TRUE(transform.IsDerivedFrom<RectTransform>());
    EXPECT_EQ(transform.GetParent(), &parent.GetTransform());
    EXPECT_EQ(transform.GetSiblingIndex(), 1);
    ASSERT_EQ(transform.GetChildrenCount(), 1u);
    EXPECT_EQ(transform.GetChild(0).GetGameObjectPtr(), &child);
}

TEST_F(ComponentRulesTest, RequirementsAreAddedBeforeWhatNeedsThem)
{
    struct Case
    {
        const Type* type;
        std::vector<std::string> components;
    };
    // Each holder starts with a Transform, so only the other requirement is created. For TextMesh
    // that is a MeshRenderer, which lands at index 1, ahead of the TextMesh at index 2.
    const Case cases[] = {
        {TypeOf<TextMesh>(), {"Transform", "MeshRenderer", "TextMesh"}},
        {TypeOf<FixedJoint>(), {"Transform", "Rigidbody", "FixedJoint"}},
        {TypeOf<GUILayer>(), {"Transform", "Camera", "GUILayer"}},
        {TypeOf<FlareLayer>(), {"Transform", "Camera", "FlareLayer"}},
    };
    for (const Case& c : cases)
    {
        GameObject& object = Make("Holder");
        core::string error;
        Component* added = AddComponent(object, c.type, nullptr, &error);
        ASSERT_NE(added, nullptr) << c.type->GetName() << ": " << error.c_str();
        EXPECT_TRUE(added->IsDerivedFrom(c.type));
        EXPECT_EQ(TypeNames(object), c.components) << c.type->GetName();
    }
}

// Each case sets up the present components, tries one addition by name and expects a null result,
// the exact message and an unchanged component list.
TEST_F(ComponentRulesTest, RefusedAdditionsNameTheRuleAndChangeNothing)
{
    struct Case
    {
        std::vector<const char*> present;
        const char* added;
        std::string message;
    };
    // The cases cover conflicting classes, a second instance of a single-instance class, an
    // abstract class, an unknown name and a class that is no component. In the TextMesh case the
    // unchanged list also shows that the required MeshRenderer is not left behind by a refused
    // addition. In the last case the message gives the name without its namespace prefix.
    const Case cases[] = {
        {{"Transform", "MeshFilter"}, "TextMesh",
         "Can't add component 'TextMesh' to Holder because it conflicts with the existing 'MeshFilter' derived component!"},
        {{"Transform", "BoxCollider2D"}, "BoxCollider",
         "Can't add component 'BoxCollider' to Holder because it conflicts with the existing 'BoxCollider2D' derived component!"},
        {{"Transform", "Camera"}, "Camera", "Can't add component 'Camera' to Holder because such a component is already added to the game object!"},
        {{"Transform", "Rigidbody"}, "Rigidbody",
         "Can't add component 'Rigidbody' to Holder because such a component is already added to the game object!"},
        {{"Transform"}, "Transform", "Can't add component 'Transform' to Holder because such a component is already added to the game object!"},
        {{"Transform"}, "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        {{"Transform"}, "NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {{"Transform"}, "VeltoEngine.GameObject", "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> present(c.present);
        present.push_back(nullptr);
        // Starts empty so that the case's own list, Transform included, is everything the object
        // holds.
        GameObject& object = Make("Holder", {});
        AddComponentsByName(object, present.data());
        const std::vector<std::string> before = TypeNames(object);
        // Confirms the setup itself worked. If a component were missing, the addition below could
        // succeed or be refused for a different reason.
        ASSERT_EQ(before.size(), c.present.size());
        core::string error;
        EXPECT_EQ(AddComponentByName(object, c.added, &error), nullptr) << c.added;
        EXPECT_EQ(std::string(error.c_str()), c.message);
        EXPECT_EQ(TypeNames(object), before) << c.added;
    }
}

TEST_F(ComponentRulesTest, ThePrefixedNameAndMultipleInstanceTypesAreAccepted)
{
    GameObject& object = Make("Holder");
    core::string error;
    ASSERT_NE(AddComponentByName(object, "VeltoEngine.Camera", &error), nullptr);
    // The second Camera is refused under the prefixed name too, so the prefix does not get round
    // the single-instance rule.
    EXPECT_EQ(AddComponentByName(object, "VeltoEngine.Camera", &error), nullptr);
    for (const char* name : {"AudioSource", "AudioSource", "BoxCollider", "BoxCollider"})
        EXPECT_NE(AddComponentByName(object, name, &error), nullptr) << name << ": " << error.c_str();
    // One Camera shows that the refused one left nothing behind, and the doubled classes stand in
    // the order they were added.
    EXPECT_EQ(TypeNames(object), (std::vector<std::string>{"Transform", "Camera", "AudioSource", "AudioSource", "BoxCollider", "BoxCollider"}));
}

TEST_F(ComponentRulesTest, ARequiredComponentStaysUnlessASecondOneMeetsTheNeed)
{
    GameObject& object = Make("Holder");
    // Adding the joint also brings in the Rigidbody it requires, which is the component the rest
    // of the test tries to remove.
    ASSERT_NE(AddComponent(object, TypeOf<FixedJoint>(), nullptr, nullptr), nullptr);
    Rigidbody* body = object.QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Rigidbody because FixedJoint depends on it");
    {
        LogCapture capture;
        // CanRemoveComponent returns its reason through the string, whereas the destroy call
        // reports the same text as a logged error.
        EXPECT_FALSE(DestroyObjectChecked(body));
        EXPECT_EQ(capture.Messages(kLogTypeError), (std::vector<std::string>{"Can't remove Rigidbody because FixedJoint depends on it"}));
    }

    // The checked path refuses a second Rigidbody, so the unchecked one is used to reach a state
    // where either body can meet the joint's need.
    ASSERT_NE(AddComponentUnchecked(object, TypeOf<Rigidbody>()), nullptr);
    EXPECT_TRUE(CanRemoveComponent(*body, &error));
    // The string still held the refusal from above, so this shows that a successful check clears
    // it.
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(DestroyObjectChecked(body));
    // The order was Transform, Rigidbody, FixedJoint, Rigidbody. Losing the body at index 1 leaves
    // the second one behind the joint, which shows that the original was the one destroyed.
    EXPECT_EQ(TypeNames(object), (std::vector<std::string>{"Transform", "FixedJoint", "Rigidbody"}));
}

TEST_F(ComponentRulesTest, TransformsCannotBeDestroyedButTheirGameObjectsCan)
{
    GameObject& plain = Make("Plain");
    GameObject& ui = Make("Panel", {"RectTransform"});
    LogCapture capture;
    EXPECT_FALSE(DestroyObjectChecked(&plain.GetTransform()));
    EXPECT_FALSE(DestroyObjectChecked(&ui.GetTransform()));
    const std::vector<std::string> messages = capture.Messages(kLogTypeError);
    ASSERT_EQ(messages.size(), 2u);
    // The two messages differ in their last sentence as well: a plain Transform is called "the
    // transform component", while a RectTransform is given by its class name.
    EXPECT_EQ(messages[0], "Can't destroy Transform component of 'Plain'. If you want to destroy the game object, please call 'Destroy' on the "
                           "game object instead. Destroying the transform component is not allowed.");
    EXPECT_EQ(messages[1], "Can't destroy RectTransform component of 'Panel'. If you want to destroy the game object, please call 'Destroy' "
                           "on the game object instead. Destroying the RectTransform component is not allowed.");
    // Taken before the destruction, because the reference to the object is no longer usable
    // afterwards.
    InstanceID id = plain.GetInstanceID();
    EXPECT_TRUE(DestroyObjectChecked(&plain));
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
}

// At namespace scope because RecordDeletion is a plain function registered with null user data. It
// keeps its contents between uses, so a test must clear it first.
std::vector<std::string> s_DeletionOrder;

// Logs an entry of the form type@game object, such as "BoxCollider@First", and ignores other
// events. A component's entry takes the name from its owner, so the owner must still exist when
// its components report.
void RecordDeletion(void*, Object* object, int32_t eventCode)
{
    if (eventCode == kObjectEventDestroying)
        s_DeletionOrder.push_back(std::string(object->GetType()->GetName()) + "@" +
                                  (object->IsDerivedFrom<Component>() ? static_cast<Component*>(object)->GetGameObject().GetName()
                                                                      : object->GetName()));
}

// Covers the components present at the time of the call; one added later would not be logged.
void WatchDeletion(GameObject& gameObject)
{
    gameObject.AddEventCallback(&RecordDeletion, nullptr);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        gameObject.GetComponentAtIndex(i).AddEventCallback(&RecordDeletion, nullptr);
}

TEST_F(ComponentRulesTest, AHierarchyIsDeletedChildrenFirstComponentsInOrderThenTheirObject)
{
    GameObject& root = Make("Root", {"Transform", "AudioSource"});
    GameObject& first = Make("First", {"Transform", "BoxCollider", "AudioSource"});
    GameObject& leaf = Make("Leaf");
    GameObject& second = Make("Second");
    first.GetTransform().SetParent(&root.GetTransform());
    second.GetTransform().SetParent(&root.GetTransform());
    leaf.GetTransform().SetParent(&first.GetTransform());
    for (GameObject* gameObject : {&root, &first, &leaf, &second})
        WatchDeletion(*gameObject);

    s_DeletionOrder.clear();
    {
        LogCapture capture;
        // The inner block ends this restriction before the real deletion below, which would
        // otherwise be refused as well.
        ExecutionRestrictionsScope guard(kDisallowImmediateDestruction);
        EXPECT_FALSE(DestroyObjectChecked(&root));
        EXPECT_EQ(capture.Messages(kLogTypeError),
                  (std::vector<std::string>{"Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                                            "callbacks or OnValidate. You must use Destroy instead."}));
        // The restriction also holds for a single component, not just for whole game objects.
        EXPECT_FALSE(DestroyObjectChecked(first.QueryComponentByType(TypeOf<BoxCollider>())));
    }
    EXPECT_TRUE(s_DeletionOrder.empty()) << "a refusal deletes nothing";

    // Root's children go in sibling order, each after its own children: Leaf, First, Second, then
    // Root. Within First the components go by index, Transform, BoxCollider, AudioSource, and the
    // game object follows them.
    EXPECT_TRUE(DestroyObjectChecked(&root));
    EXPECT_EQ(s_DeletionOrder, (std::vector<std::string>{"Transform@Leaf", "GameObject@Leaf", "Transform@First", "BoxCollider@First",
                                                         "AudioSource@First", "GameObject@First", "Transform@Second", "GameObject@Second",
                                                         "Transform@Root", "AudioSource@Root", "GameObject@Root"}));
}

TEST_F(ComponentRulesTest, QueriesFindTheMainCameraAndDescribeObjects)
{
    GameObject& disabled = Make("Disabled", {"Transform", "Camera"});
    GameObject& main = Make("Main", {"Transform", "Camera"});
    GameObject& untagged = Make("Untagged", {"Transform", "Camera"});
    // Three enabled cameras exist here, but none carries the tag, so being a camera is not enough.
    EXPECT_EQ(FindMainCamera(), nullptr);
    disabled.SetTag(TagManager::kMainCameraTag);
    main.SetTag(TagManager::kMainCameraTag);
    // The disabled object got the tag first, so a search that ignored the enabled state could
    // return its camera instead of Main's.
    static_cast<Behaviour*>(disabled.QueryComponentByType(TypeOf<Camera>()))->SetEnabled(false);
    Component* camera = main.QueryComponentByType(TypeOf<Camera>());
    EXPECT_EQ(FindMainCamera(), camera);
    EXPECT_EQ(FindGameObjectWithTagNumber(0), nullptr) << "untagged game objects are not in the tagged list";
    // The tag lookup works on game objects and does not look at components, so the object with the
    // disabled camera is still found.
    EXPECT_EQ(FindGameObjectWithTagNumber(TagManager::kMainCameraTag), &disabled);

    EXPECT_EQ(std::string(GetObjectDescription(nullptr).c_str()), "null");
    EXPECT_EQ(std::string(GetObjectDescription(camera).c_str()), "Main (VeltoEngine.Camera)");

    GameObject& child = Make("Child");
    child.GetTransform().SetParent(&untagged.GetTransform());
    EXPECT_EQ(std::string(GetSceneHierarchyPath(&untagged).c_str()), "Untagged");
    // A component gives the path of its game object, so passing the child's Transform ends in
    // "Child".
    EXPECT_EQ(std::string(GetSceneHierarchyPath(&child.GetTransform()).c_str()), "Untagged/Child");
    EXPECT_EQ(std::string(GetHierarchyPathDescription(&child).c_str()), "Scene hierarchy path \"Untagged/Child\"");
    // An asset is neither a game object nor a component, so it has no place in the hierarchy and
    // both queries return empty text.
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    EXPECT_TRUE(GetSceneHierarchyPath(asset).empty());
    EXPECT_TRUE(GetHierarchyPathDescription(asset).empty());
    // Not created through Make, so TearDown does not know about it and the test has to delete it
    // itself.
    Object::DeleteInstance(asset);
}
} // namespace
