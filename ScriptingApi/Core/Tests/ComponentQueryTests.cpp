/*
 * Searches small game object trees by managed type and checks which native components come back,
 * in what order, and when the search raises instead. Query fills in the common part of a
 * ComponentQuery, a test sets the flags it is about, and Found runs the search and turns the
 * managed result array into native pointers that can be compared with the objects the test made.
 * The list test reads its results from the caller's list instead, through ItemsOf and VersionOf.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BindingSupport/ComponentQuery.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
using ComponentList = managed::Collections::Generic::List<Ref<VeltoEngine::Component>>;

class ComponentQueryTest : public apitest::ScriptingApiTest
{
protected:
    // Fields not set here keep ComponentQuery's own defaults; tests switch on recursive, single,
    // direction or includeInactive afterwards. The query keeps the object's address, so the object
    // must outlive it.
    static ComponentQuery Query(GameObject& gameObject, const managed::Class* klass)
    {
        ComponentQuery query;
        query.gameObject = &gameObject;
        query.type = managed::Type::Of(klass).Get();
        query.typedResult = 1;
        return query;
    }

    // The count is passed apart from the array because a list's backing array can be longer than
    // its contents: the roomy list below has 5 slots and 2 results. A null element becomes a null
    // pointer, so positions stay comparable.
    static std::vector<Object*> Natives(managed::ArrayBase* array, int32_t count)
    {
        std::vector<Object*> natives;
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptingObjectPtr element = static_cast<ScriptingObjectPtr>(*ScriptingArrayElementPtrAddress(array, i));
            natives.push_back(element != nullptr ? GetCachedNativePointer(element) : nullptr);
        }
        return natives;
    }

    static std::vector<Object*> Found(const ComponentQuery& query)
    {
        // The Ref holds the array while Natives reads it. A null result and an empty array both
        // come out as an empty vector.
        ScriptingObjectRef found = FindComponentsByManagedTypeOrRaise(query);
        managed::ArrayBase* array = static_cast<managed::ArrayBase*>(found.Get());
        return array != nullptr ? Natives(array, array->GetLength()) : std::vector<Object*>{};
    }
};

// The list's backing array and version, read as the engine writes them.
managed::ArrayBase* ItemsOf(ComponentList& list)
{
    // The byte offsets here and in VersionOf depend on the layout of List, so moving or resizing
    // its fields means changing both numbers.
    return *reinterpret_cast<managed::ArrayBase**>(reinterpret_cast<unsigned char*>(&list) + 16);
}
int32_t VersionOf(ComponentList& list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(&list) + 28);
}

TEST_F(ComponentQueryTest, ANullTypeIsAnArgumentError)
{
    // Built by hand because Query would fill in a type.
    ComponentQuery query;
    query.gameObject = &MakeGameObject("Root");
    EXPECT_EQ(CallAndCatch([&] { FindComponentsByManagedTypeOrRaise(query); }), "System.ArgumentException: Type cannot be null.");
}

TEST_F(ComponentQueryTest, AChildTransformWithoutItsGameObjectStopsAChildrenSearch)
{
    GameObject& root = MakeGameObject("Root");
    Transform* orphan = CreateObjectFromCode<Transform>();
    orphan->SetParent(&root.GetTransform(), kLocalPositionStays);
    ComponentQuery query = Query(root, VeltoEngine::Behaviour::StaticClass());
    query.recursive = 1;
    EXPECT_EQ(CallAndCatch([&] { FindComponentsByManagedTypeOrRaise(query); }),
              "System.InvalidOperationException: Accessing game object transform hiearchy before loading of scene has completed. This is "
              "not allowed.");
    // The orphan belongs to no game object, so the test removes it itself, and takes it out of
    // root's children before destroying it.
    orphan->SetParent(nullptr, kLocalPositionStays);
    DestroyObjectImmediate(orphan);
}

TEST_F(ComponentQueryTest, AListKeepsALongEnoughArrayAndGetsAnExactOneOtherwise)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& first = AddTestComponent<TestBehaviour>(root);
    TestBehaviour& second = AddTestComponent<TestBehaviour>(MakeGameObject("Child", &root));
    ComponentQuery query = Query(root, apitest::TestBehaviourShell::StaticClass());
    query.recursive = 1;

    // Capacity 5 for 2 results: the array must stay the same object, and the version goes up by
    // one for the whole fill, not by one per component. The call returns null because the results
    // go into the list.
    Ref<ComponentList> roomy = managed::New<ComponentList>(5);
    managed::ArrayBase* before = ItemsOf(*roomy);
    const int32_t version = VersionOf(*roomy);
    query.resultList = roomy.Get();
    EXPECT_FALSE(FindComponentsByManagedTypeOrRaise(query));
    EXPECT_EQ(ItemsOf(*roomy), before);
    EXPECT_EQ(roomy->GetCount(), 2);
    EXPECT_EQ(VersionOf(*roomy), version + 1);
    EXPECT_EQ(Natives(ItemsOf(*roomy), 2), (std::vector<Object*>{&first, &second}));

    // Capacity 1 is too short for 2 results, so the list gets a new array of exactly 2 slots, with
    // no spare room for growth.
    Ref<ComponentList> tight = managed::New<ComponentList>(1);
    before = ItemsOf(*tight);
    query.resultList = tight.Get();
    FindComponentsByManagedTypeOrRaise(query);
    EXPECT_NE(ItemsOf(*tight), before);
    EXPECT_EQ(ItemsOf(*tight)->GetLength(), 2);
    EXPECT_EQ(tight->GetCount(), 2);
}

TEST_F(ComponentQueryTest, AnInterfaceFindsScriptsAndEngineComponentsWhoseClassesImplementIt)
{
    GameObject& root = MakeGameObject("Root");
    AddScript(root, apitest::PlainScript::StaticClass());
    MonoBehaviour& hover = AddScript(root, apitest::HoverScript::StaticClass());
    AddTestComponent<TestPlainComponent>(root);
    TestBehaviour& engine = AddTestComponent<TestBehaviour>(root);
    // PlainScript and TestPlainComponent are there to be passed over. The matches come in the
    // order they were added, script and engine component alike.
    EXPECT_EQ(Found(Query(root, apitest::IHoverable::StaticClass())), (std::vector<Object*>{&hover, &engine}));

    // The script base class matches both scripts but not the two engine components; a concrete
    // script class matches just its own.
    ComponentQuery scripts = Query(root, VeltoEngine::MonoBehaviour::StaticClass());
    EXPECT_EQ(Found(scripts).size(), 2u);
    ComponentQuery script = Query(root, apitest::HoverScript::StaticClass());
    EXPECT_EQ(Found(script), (std::vector<Object*>{&hover}));
}

TEST_F(ComponentQueryTest, AFailedSingleSearchMakesNoManagedObject)
{
    GameObject& root = MakeGameObject("Root");
    TestPlainComponent& plain = AddTestComponent<TestPlainComponent>(root);
    ComponentQuery query = Query(root, apitest::IHoverable::StaticClass());
    query.single = 1;
    EXPECT_FALSE(FindComponentsByManagedTypeOrRaise(query));
    // The search must decide from the native component's class. Neither the plain component nor
    // the transform may have gained a managed wrapper by being looked at and rejected.
    EXPECT_FALSE(GetScriptingObjectFromHandle(plain.GetScriptingObjectHandle()));
    EXPECT_FALSE(GetScriptingObjectFromHandle(root.GetTransform().GetScriptingObjectHandle()));
}

TEST_F(ComponentQueryTest, ParentsSkipInactiveOnesButTheWalkGoesOn)
{
    GameObject& top = MakeGameObject("Top");
    GameObject& middle = MakeGameObject("Middle", &top);
    GameObject& bottom = MakeGameObject("Bottom", &middle);
    TestBehaviour& topBehaviour = AddTestComponent<TestBehaviour>(top);
    TestBehaviour& middleBehaviour = AddTestComponent<TestBehaviour>(middle);
    // Switching middle off leaves top active, so top is still found although the walk passes
    // through an inactive object. With includeInactive the nearest parent comes first.
    middle.SetActive(false);
    ComponentQuery query = Query(bottom, apitest::TestBehaviourShell::StaticClass());
    query.recursive = 1;
    query.direction = ComponentQuery::kParents;
    EXPECT_EQ(Found(query), (std::vector<Object*>{&topBehaviour}));
    query.includeInactive = 1;
    EXPECT_EQ(Found(query), (std::vector<Object*>{&middleBehaviour, &topBehaviour}));
}

TEST_F(ComponentQueryTest, ChildrenSearchTheStartEvenWhenInactiveAndSkipInactiveSubtrees)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& awake = MakeGameObject("Awake", &root);
    GameObject& asleep = MakeGameObject("Asleep", &root);
    GameObject& underAsleep = MakeGameObject("UnderAsleep", &asleep);
    TestBehaviour& own = AddTestComponent<TestBehaviour>(root);
    TestBehaviour& awakeOne = AddTestComponent<TestBehaviour>(awake);
    AddTestComponent<TestBehaviour>(asleep);
    AddTestComponent<TestBehaviour>(underAsleep);
    asleep.SetActive(false);
    // With root off, nothing below it is active in the hierarchy, yet awake is still found:
    // children are judged by their own flag. asleep's own flag is off, so its subtree is left out,
    // including underAsleep, whose own flag is on. includeInactive brings back all four.
    root.SetActive(false);
    ComponentQuery query = Query(root, apitest::TestBehaviourShell::StaticClass());
    query.recursive = 1;
    EXPECT_EQ(Found(query), (std::vector<Object*>{&own, &awakeOne}));
    query.includeInactive = 1;
    EXPECT_EQ(Found(query).size(), 4u);
}
} // namespace
