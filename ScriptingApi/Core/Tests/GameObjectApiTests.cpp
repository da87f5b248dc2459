/*
 * Exercises the managed GameObject, Component and Behaviour calls on real engine objects and
 * compares the results with the native objects behind them. Tests build a small hierarchy, wrap it
 * with `Shell`, call through the wrapper and turn the answer back with `Native`. Much of the code
 * is about component queries, where the general query, the fast path that writes into a caller's
 * slot and the answer kept between queries must agree. The rest covers construction, layers, tags,
 * active flags, refused additions and the exceptions raised for null arguments or for receivers
 * that are destroyed or unattached.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.bindings.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

class GameObjectApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // Only tags 0 and 20 are named here. The tag tests rely on "Enemy" and tag 7 having no
        // definition.
        m_Tags = CreateObjectFromCode<TagManager>();
        m_Tags->SetTag(0, "Untagged");
        m_Tags->SetTag(20, "Player");
    }
    void TearDown() override
    {
        Object::DeleteInstance(m_Tags);
        ScriptingApiTest::TearDown();
    }

    // Both overloads go from the native object to its managed shell and cast it to the type whose
    // methods are tested.
    Ref<ve::GameObject> Shell(GameObject& gameObject) { return managed::As<ve::GameObject>(ShellOf(&gameObject).Get()); }
    Ref<ve::Component> Shell(Component& component) { return managed::As<ve::Component>(ShellOf(&component).Get()); }
    static Ref<managed::Type> TypeOf(const managed::Class* klass) { return managed::Type::Of(klass); }
    // Passing null through as null lets a query without a match be compared directly with an
    // expected `nullptr`. A shell whose engine object is gone is a different case and isn't told
    // apart here.
    static Object* Native(managed::Object* shell) { return shell != nullptr ? GetCachedNativePointer(shell) : nullptr; }
    static Ref<managed::String> Text(const char* text) { return managed::String::Create(text); }
    static std::string Utf8(managed::String* text) { return managed::String::ToUTF8(text).c_str(); }

    // A game object made by managed code, destroyed after the test.
    Ref<ve::GameObject> Track(const Ref<ve::GameObject>& shell)
    {
        // Only the instance id is kept, so the list holds no reference that would keep the managed
        // object alive.
        m_Made.push_back(shell->GetInstanceID());
        return shell;
    }

    TagManager* m_Tags = nullptr;
};

// Each expected answer has something in front of it or behind it that must not be chosen: a script
// of another class, a plain engine component and a second `TestBehaviour`. The interface query
// gives `hover` because it precedes the engine behaviours.
TEST_F(GameObjectApiTest, GetComponentFindsTheFirstMatchInComponentOrderOrNull)
{
    GameObject& root = MakeGameObject("Root");
    AddScript(root, apitest::PlainScript::StaticClass());
    MonoBehaviour& hover = AddScript(root, apitest::HoverScript::StaticClass());
    AddTestComponent<TestPlainComponent>(root);
    TestBehaviour& firstEngine = AddTestComponent<TestBehaviour>(root);
    AddTestComponent<TestBehaviour>(root);
    Ref<ve::GameObject> shell = Shell(root);

    const struct
    {
        const managed::Class* klass;
        Object* expected;
    } cases[] = {
        {apitest::TestBehaviourShell::StaticClass(), &firstEngine},
        {apitest::HoverScript::StaticClass(), &hover},
        {apitest::IHoverable::StaticClass(), &hover},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Native(shell->GetComponent(TypeOf(c.klass).Get()).Get()), c.expected) << c.klass->GetFullName().c_str();

    Ref<ve::GameObject> bare = Shell(MakeGameObject("Bare"));
    EXPECT_FALSE(bare->GetComponent(TypeOf(apitest::IHoverable::StaticClass()).Get()));
    EXPECT_FALSE(bare->GetComponent(TypeOf(apitest::HoverScript::StaticClass()).Get()));
    // A missing component gives null, but a missing type is a caller's error and raises.
    EXPECT_EQ(CallAndCatch([&] { bare->GetComponent(nullptr); }), "System.ArgumentException: Type cannot be null.");
}

TEST_F(GameObjectApiTest, ChildrenAndParentSearchesSkipInactiveGameObjects)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& asleep = MakeGameObject("Asleep", &root);
    // The component below "Asleep" is added before the one on "Asleep" itself. The search
    // including inactive objects still gives `asleepOne`, so a parent comes before its children
    // whatever the order of creation.
    AddTestComponent<TestBehaviour>(MakeGameObject("UnderAsleep", &asleep));
    TestBehaviour& asleepOne = AddTestComponent<TestBehaviour>(asleep);
    TestBehaviour& awakeOne = AddTestComponent<TestBehaviour>(MakeGameObject("Awake", &root));
    asleep.SetActive(false);
    // With the root off, nothing in the tree is active in the hierarchy. `awakeOne` is still found
    // without inactive objects, so what counts for a child is its own flag and not the state it
    // gets from above.
    root.SetActive(false);
    Ref<managed::Type> type = TypeOf(apitest::TestBehaviourShell::StaticClass());
    EXPECT_EQ(Native(Shell(root)->GetComponentInChildren(type.Get(), false).Get()), &awakeOne);
    EXPECT_EQ(Native(Shell(root)->GetComponentInChildren(type.Get(), true).Get()), &asleepOne);
    // The root is inactive and inactive objects aren't asked for, yet its own component is the
    // answer: the object the search starts from is exempt from the filter.
    TestBehaviour& own = AddTestComponent<TestBehaviour>(root);
    EXPECT_EQ(Native(Shell(root)->GetComponentInChildren(type.Get(), false).Get()), &own);

    // "Bottom" has no match and "Middle" has one but is switched off, so the search upwards passes
    // it and ends at "Top". The same is then asked through a component, which must search from its
    // game object.
    GameObject& top = MakeGameObject("Top");
    GameObject& middle = MakeGameObject("Middle", &top);
    GameObject& bottom = MakeGameObject("Bottom", &middle);
    TestBehaviour& topOne = AddTestComponent<TestBehaviour>(top);
    AddTestComponent<TestBehaviour>(middle);
    middle.SetActive(false);
    EXPECT_EQ(Native(Shell(bottom)->GetComponentInParent(type.Get()).Get()), &topOne);
    Ref<ve::Component> bottomTransform = Shell(bottom.GetTransform());
    EXPECT_EQ(Native(bottomTransform->GetComponentInParent(type.Get()).Get()), &topOne);
}

TEST_F(GameObjectApiTest, GetComponentsInternalFillsAListOrReturnsAnArrayTypedOnlyWhenAsked)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& first = AddTestComponent<TestBehaviour>(root);
    TestBehaviour& second = AddTestComponent<TestBehaviour>(MakeGameObject("Child", &root));
    Ref<ve::GameObject> shell = Shell(root);
    const managed::Class* klass = apitest::TestBehaviourShell::StaticClass();
    Ref<managed::Type> type = TypeOf(klass);

    // When a list is given the matches go into it, root before child, and the return value is
    // empty. Callers must read the list and not the result.
    Ref<ve::Component::ComponentList> list = managed::New<ve::Component::ComponentList>();
    EXPECT_FALSE(shell->GetComponentsInternal(type.Get(), true, true, false, false, list.Get()));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Native(list->GetItem(0).Get()), &first);
    EXPECT_EQ(Native(list->GetItem(1).Get()), &second);

    // Without a list the matches come back as an array. With the first two flags set it is an
    // array of the searched class and includes the child; with both clear, below, it is an array
    // of `Component` with the root's match alone.
    Ref<managed::ArrayBase> typed = shell->GetComponentsInternal(type.Get(), true, true, false, false, nullptr);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->GetClass(), GetScriptingArrayClass(klass, 1));
    EXPECT_EQ(typed->GetLength(), 2);
    Ref<managed::ArrayBase> plain = shell->GetComponentsInternal(type.Get(), false, false, false, false, nullptr);
    EXPECT_EQ(plain->GetClass(), GetScriptingArrayClass(ve::Component::StaticClass(), 1));
    EXPECT_EQ(plain->GetLength(), 1);

    Ref<managed::Array<Ref<ve::Component>>> children = Shell(root.GetTransform())->GetComponentsInChildren(type.Get());
    ASSERT_EQ(children->GetLength(), 2);
    EXPECT_EQ(Native((*children)[1].Get()), &second);
    Ref<ve::Component::ComponentList> own = managed::New<ve::Component::ComponentList>();
    // Asked on the child's component, the query covers only that component's game object: the
    // root's match isn't in the list.
    Shell(second)->GetComponents(type.Get(), own.Get());
    EXPECT_EQ(own->GetCount(), 1);
}

TEST_F(GameObjectApiTest, FastPathsWriteTheSlotBeforeTheAddress)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(root);
    Ref<managed::Type> found = TypeOf(apitest::TestBehaviourShell::StaticClass());
    Ref<managed::Type> missing = TypeOf(apitest::HoverScript::StaticClass());
    Ref<managed::Object> slots[2];
    // The fast path takes the address just past the slot it fills, so passing the address of
    // `slots[1]` makes it write `slots[0]`. `slots[1]` is there to give a valid address and must
    // stay empty.
    const intptr_t slotEnd = reinterpret_cast<intptr_t>(&slots[1]);

    Shell(root)->GetComponentFastPath(found.Get(), slotEnd);
    EXPECT_EQ(Native(slots[0].Get()), &behaviour);
    EXPECT_FALSE(slots[1]);
    // The slot still holds the component from the query before, so an empty slot afterwards means
    // that a miss clears it and doesn't just leave it alone.
    Shell(root)->GetComponentFastPath(missing.Get(), slotEnd);
    EXPECT_FALSE(slots[0]);

    Shell(root.GetTransform())->GetComponentFastPath(found.Get(), slotEnd);
    EXPECT_EQ(Native(slots[0].Get()), &behaviour);
    // A component that was never put on a game object, so there is nothing to search. The call
    // raises, and the slot, filled by the query just above, must be empty even then.
    TestBehaviour* loose = CreateObjectFromCode<TestBehaviour>();
    Ref<ve::Component> looseShell = Shell(*loose);
    EXPECT_EQ(CallAndCatch([&] { looseShell->GetComponentFastPath(found.Get(), slotEnd); }), "System.NullReferenceException: ");
    EXPECT_FALSE(slots[0]);
    // No game object owns this component, so the test has to destroy it itself.
    DestroyObjectImmediate(loose);
}

// The slot may already hold an answer from an earlier query: it ends up
// holding this query's answer whatever it held, and a null type empties it.
TEST_F(GameObjectApiTest, AFastPathSlotHoldsThisQuerysAnswerWhateverItHeldBefore)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(root);
    GameObject& other = MakeGameObject("Other");
    TestBehaviour& otherBehaviour = AddTestComponent<TestBehaviour>(other);
    Ref<managed::Type> found = TypeOf(apitest::TestBehaviourShell::StaticClass());
    Ref<managed::Type> missing = TypeOf(apitest::HoverScript::StaticClass());
    // Taken from the shell's class, so the type is the one the transform's wrapper really has.
    Ref<managed::Type> transformType = TypeOf(ShellOf(&root.GetTransform())->GetClass());
    struct Case
    {
        const char* held;
        Ref<managed::Object> before;
        managed::Type* type;
        Component* answer;
    };
    // Each case starts with a slot that could be mistaken for the answer: the right one already,
    // one from another game object, one of another type, or one where there should be none. A fast
    // path that trusted the old content would fail at least one of them.
    const Case cases[] = {
        {"its own answer", ShellOf(&behaviour), found.Get(), &behaviour},
        {"another object's component", ShellOf(&otherBehaviour), found.Get(), &behaviour},
        {"the game object's other component", ShellOf(&root.GetTransform()), found.Get(), &behaviour},
        {"the answer to another type", ShellOf(&behaviour), transformType.Get(), &root.GetTransform()},
        {"an answer, for a type not there", ShellOf(&behaviour), missing.Get(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.held);
        Ref<managed::Object> slots[2];
        slots[0] = c.before;
        const intptr_t slotEnd = reinterpret_cast<intptr_t>(&slots[1]);
        Shell(root)->GetComponentFastPath(c.type, slotEnd);
        EXPECT_EQ(Native(slots[0].Get()), c.answer);
        EXPECT_FALSE(slots[1]);
        // Filled again because the first query has overwritten it; the component's fast path has
        // to start from the same old content as the game object's.
        slots[0] = c.before;
        Shell(root.GetTransform())->GetComponentFastPath(c.type, slotEnd);
        EXPECT_EQ(Native(slots[0].Get()), c.answer);
        if (c.answer != nullptr)
        {
            // Comparing the native pointers alone would accept a second wrapper for the same
            // component. The slot must hold the very wrapper that `ShellOf` gives.
            EXPECT_EQ(slots[0].Get(), ShellOf(c.answer).Get()) << "the component's own wrapper";
        }
    }
    Ref<managed::Object> slots[2];
    // The slot is filled first so that the check after the exception can tell that it was emptied.
    // The same is repeated below for the component's fast path.
    slots[0] = ShellOf(&behaviour);
    const intptr_t slotEnd = reinterpret_cast<intptr_t>(&slots[1]);
    EXPECT_EQ(CallAndCatch([&] { Shell(root)->GetComponentFastPath(nullptr, slotEnd); }), "System.ArgumentException: Type cannot be null.");
    EXPECT_FALSE(slots[0]);
    slots[0] = ShellOf(&behaviour);
    EXPECT_EQ(CallAndCatch([&] { Shell(root.GetTransform())->GetComponentFastPath(nullptr, slotEnd); }),
              "System.ArgumentException: Type cannot be null.");
    EXPECT_FALSE(slots[0]);
}

TEST_F(GameObjectApiTest, TheFastPathFindsWhatTheGeneralQueryFindsForEveryKindOfType)
{
    GameObject& root = MakeGameObject("Root");
    // The order of adding decides the expected answers. `plain` comes first and so answers for the
    // scripts' common base class, and `derived` comes before the script of class `BaseScript` and
    // so answers for that class.
    MonoBehaviour& plain = AddScript(root, apitest::PlainScript::StaticClass());
    MonoBehaviour& derived = AddScript(root, apitest::DerivedScript::StaticClass());
    // The base class's own script comes after the derived one.
    AddScript(root, apitest::BaseScript::StaticClass());
    MonoBehaviour& hover = AddScript(root, apitest::HoverScript::StaticClass());
    TestBehaviour& engine = AddTestComponent<TestBehaviour>(root);
    const struct
    {
        const char* name;
        const managed::Class* klass;
        Component* expected;
    } cases[] = {
        {"a script class, found through a class derived from it", apitest::BaseScript::StaticClass(), &derived},
        {"the derived script class", apitest::DerivedScript::StaticClass(), &derived},
        {"a script class found first", apitest::PlainScript::StaticClass(), &plain},
        {"an interface", apitest::IHoverable::StaticClass(), &hover},
        {"an engine class", apitest::TestBehaviourShell::StaticClass(), &engine},
        {"the scripts' engine base", ve::MonoBehaviour::StaticClass(), &plain},
        {"the game object's first component", ShellOf(&root.GetTransform())->GetClass(), &root.GetTransform()},
    };
    Ref<ve::GameObject> shell = Shell(root);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<managed::Type> type = TypeOf(c.klass);
        Ref<managed::Object> slots[2];
        // The slots are new for each type, so this first query starts from an empty slot, while
        // the one at the end of the loop body finds the answer in place. Both must agree with the
        // general query in between.
        shell->GetComponentFastPath(type.Get(), reinterpret_cast<intptr_t>(&slots[1]));
        EXPECT_EQ(Native(slots[0].Get()), c.expected);
        EXPECT_EQ(Native(shell->GetComponent(type.Get()).Get()), c.expected) << "the general query";
        shell->GetComponentFastPath(type.Get(), reinterpret_cast<intptr_t>(&slots[1]));
        EXPECT_EQ(Native(slots[0].Get()), c.expected) << "asked again with the answer in the slot";
    }
}

// A game object keeps its last answer to a query by class; every change that
// can alter the answer comes after the same query was answered (and kept)
// here, and the next answer is the one the general query gives.
TEST_F(GameObjectApiTest, AKeptAnswerNeverOutlivesAChangeOfTheComponentsOrOfTheirClasses)
{
    using Check = std::function<void(Component* expected)>;
    const struct
    {
        const char* change;
        const managed::Class* klass;
        // Each case gets a game object and a `check` function. It calls `check` before the change,
        // which lets an answer be kept, and again after it, when an outdated answer would show.
        std::function<void(GameObject&, const Check&)> steps;
    } cases[] = {
        {"a matching component added", apitest::TestBehaviourShell::StaticClass(),
         [](GameObject& root, const Check& check)
         {
             // A miss is asked for first, so that a remembered "not there" would also be caught
             // once the component has been added.
             check(nullptr);
             check(&AddTestComponent<TestBehaviour>(root));
         }},
        {"the answer removed", apitest::TestBehaviourShell::StaticClass(),
         [](GameObject& root, const Check& check)
         {
             TestBehaviour& first = AddTestComponent<TestBehaviour>(root);
             TestBehaviour& second = AddTestComponent<TestBehaviour>(root);
             // Asked while `first` exists, so the answer kept is the one about to be destroyed.
             // Afterwards it must be `second`, neither null nor the dead component.
             check(&first);
             DestroyObjectImmediate(&first);
             check(&second);
         }},
        {"the Transform replaced", ve::Transform::StaticClass(),
         [](GameObject& root, const Check& check)
         {
             check(&root.GetTransform());
             Transform* replacement = CreateObjectFromCode<Transform>();
             // The component count stays the same here and only the object changes, so a kept
             // answer can't be judged by the number of components.
             root.ReplaceTransform(replacement);
             check(replacement);
         }},
        {"the answer's script let go", apitest::IHoverable::StaticClass(),
         [this](GameObject& root, const Check& check)
         {
             MonoBehaviour& hover = AddScript(root, apitest::HoverScript::StaticClass());
             TestBehaviour& engine = AddTestComponent<TestBehaviour>(root);
             check(&hover);
             // The component stays on the game object but loses its script instance, so it no
             // longer answers for the interface. The query moves on to `engine`, whose class
             // matches the interface as well.
             hover.GetMonoBehaviourReference().Release(hover);
             check(&engine);
         }},
        {"a script given a class", apitest::BaseScript::StaticClass(),
         [this](GameObject& root, const Check& check)
         {
             MonoBehaviour& script = AddScript(root, apitest::PlainScript::StaticClass());
             // Starts from a script without an instance, for which nothing matches. The class set
             // below derives from `BaseScript`, so the same component must now be found although
             // no component was added or removed.
             script.GetMonoBehaviourReference().Release(script);
             check(nullptr);
             ManagedMonoBehaviourRef& reference = script.GetMonoBehaviourReference();
             // The script cache for the class is set before an instance of that class is attached.
             reference.SetScriptCache(GetOrCreateScriptCache(apitest::DerivedScript::StaticClass(), nullptr, 0));
             reference.SetInstance(script, NewScriptingObject(apitest::DerivedScript::StaticClass()).Get());
             check(&script);
         }},
        {"the scripting manager out of its slot and back", apitest::TestBehaviourShell::StaticClass(),
         [](GameObject& root, const Check& check)
         {
             TestBehaviour& engine = AddTestComponent<TestBehaviour>(root);
             check(&engine);
             Object* manager = GetManagerFromSlot(kMonoManagerSlot);
             // The slot is emptied only for one check. The manager must go back afterwards, both
             // for the last check and for what the fixture still has to do.
             SetManagerInSlot(kMonoManagerSlot, nullptr);
             // Without the manager's tables an engine class is not known.
             check(nullptr);
             SetManagerInSlot(kMonoManagerSlot, manager);
             check(&engine);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        GameObject& root = MakeGameObject("Root");
        Ref<ve::GameObject> shell = Shell(root);
        Ref<managed::Type> type = TypeOf(c.klass);
        int step = 0;
        c.steps(root,
                [&](Component* expected)
                {
                    // The counter tells the checks of one case apart in a failure message: 0 is
                    // the state before the change, 1 the one after it, and so on for longer cases.
                    SCOPED_TRACE(step++);
                    // New slots for each check, so what is tested is the answer kept by the game
                    // object and not something left in the slot.
                    Ref<managed::Object> slots[2];
                    const intptr_t slotEnd = reinterpret_cast<intptr_t>(&slots[1]);
                    shell->GetComponentFastPath(type.Get(), slotEnd);
                    EXPECT_EQ(Native(slots[0].Get()), expected);
                    // The first query after a change may have to search again; the second can use
                    // what that search kept, so both ways are covered.
                    shell->GetComponentFastPath(type.Get(), slotEnd);
                    EXPECT_EQ(Native(slots[0].Get()), expected) << "asked again";
                    EXPECT_EQ(Native(shell->GetComponent(type.Get()).Get()), expected) << "the general query";
                });
    }
}

TEST_F(GameObjectApiTest, AComponentsOwnClassFindsItselfOrAnEarlierOne)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& first = AddTestComponent<TestBehaviour>(root);
    TestBehaviour& second = AddTestComponent<TestBehaviour>(root);
    Ref<managed::Type> type = TypeOf(apitest::TestBehaviourShell::StaticClass());
    EXPECT_EQ(Native(Shell(first)->GetComponentByType(type.Get()).Get()), &first);
    // A component asked for its own class doesn't simply return itself: `second` gives `first`,
    // which comes earlier on the game object.
    EXPECT_EQ(Native(Shell(second)->GetComponentByType(type.Get()).Get()), &first);
    // The query by text matches the bare class name. With the namespace in front nothing is found,
    // although the class is there.
    EXPECT_EQ(Native(Shell(second)->GetComponent(Text("VeltoEngine.TestBehaviour").Get()).Get()), nullptr);
    EXPECT_EQ(Native(Shell(second)->GetComponent(Text("TestBehaviour").Get()).Get()), &first);
}

TEST_F(GameObjectApiTest, ManagedConstructionMakesANamedGameObjectWithItsTransform)
{
    // Made by managed code and not by `MakeGameObject`, so it has to be tracked to be destroyed
    // after the test.
    Ref<ve::GameObject> unnamed = Track(ve::GameObject::Create());
    EXPECT_EQ(Utf8(unnamed->get_name().Get()), "New Game Object");
    EXPECT_TRUE(ve::Object::op_Implicit(unnamed->get_transform().Get()));
    EXPECT_TRUE(unnamed->get_activeSelf());

    // The null list of components raises, but only after the game object has been made and named,
    // as the `Find` below shows. Since the exception takes the place of the return value, the
    // object has to be found by name to be tracked. `rfind(..., 0)` giving 0 means that the text
    // starts with that prefix.
    EXPECT_EQ(CallAndCatch([&] { ve::GameObject::Create(Text("Made").Get(), nullptr); }).rfind("System.NullReferenceException: ", 0), 0u);
    Ref<ve::GameObject> made = ve::GameObject::Find(Text("Made").Get());
    ASSERT_TRUE(ve::Object::op_Implicit(made.Get()));
    Track(made);
    EXPECT_EQ(Native(made->get_transform()->get_gameObject().Get()), Native(made.Get()));
    EXPECT_FALSE(ve::GameObject::Find(Text("").Get()));
    EXPECT_FALSE(ve::GameObject::Find(Text("/").Get()));
    // A leading slash starts the path at the root, so "/Made" finds the root object, while a slash
    // alone names nothing.
    EXPECT_TRUE(ve::GameObject::Find(Text("/Made").Get()));
}

TEST_F(GameObjectApiTest, LayersOutsideTheRangeAreLoggedAndIgnored)
{
    Ref<ve::GameObject> shell = Shell(MakeGameObject("Root"));
    // A valid layer is set first, so the test can tell an ignored value from one that was clamped
    // or reset: after 32 or -1 the layer must still be 5.
    shell->set_layer(5);
    for (int32_t layer : {32, -1})
    {
        // Made anew for each value, so the comparison demands exactly one message per refused
        // layer.
        apitest::LoggedMessages log;
        shell->set_layer(layer);
        EXPECT_EQ(log.messages, std::vector<std::string>{"A game object can only be in one layer. The layer needs to be in the range [0...31]"});
        EXPECT_EQ(shell->get_layer(), 5);
    }
}

TEST_F(GameObjectApiTest, TagsByNameReportEmptyAndUndefinedNames)
{
    GameObject& player = MakeGameObject("Player");
    MakeGameObject("Plain");
    Ref<ve::GameObject> shell = Shell(player);
    EXPECT_EQ(Utf8(shell->get_tag().Get()), "Untagged");
    // Both game objects carry this tag, yet the search finds nothing: objects with the default tag
    // aren't reported.
    EXPECT_FALSE(ve::GameObject::FindWithTag(Text("Untagged").Get()));
    ASSERT_TRUE(ve::GameObject::FindGameObjectsWithTag(Text("Player").Get()));
    // A defined tag that no object has gives an empty array and not null, so callers can read the
    // length without a check.
    EXPECT_EQ(ve::GameObject::FindGameObjectsWithTag(Text("Player").Get())->GetLength(), 0);

    // Index 20 was named "Player" in `SetUp`. The tag is set on the native object and read back
    // through the transform's wrapper, which must report the tag of its game object.
    player.SetTag(20);
    EXPECT_EQ(Utf8(Shell(player.GetTransform())->get_tag().Get()), "Player");
    EXPECT_EQ(Native(ve::GameObject::FindWithTag(Text("Player").Get()).Get()), &player);
    EXPECT_EQ(ve::GameObject::FindGameObjectsWithTag(Text("Player").Get())->GetLength(), 1);

    const struct
    {
        const char* tag;
        const char* expected;
    } cases[] = {
        {nullptr, "System.ArgumentException: Tag: tag name is null or empty."},
        {"", "System.ArgumentException: Tag: tag name is null or empty."},
        {"Enemy", "VeltoEngine.VeltoException: Tag: Enemy is not defined."},
    };
    // Both searches must refuse in the same way. A null or empty name is an argument error, while
    // a name that isn't defined gives the engine's own exception with the name in its text.
    for (const auto& c : cases)
    {
        Ref<managed::String> tag = c.tag != nullptr ? Text(c.tag) : nullptr;
        EXPECT_EQ(CallAndCatch([&] { ve::GameObject::FindWithTag(tag.Get()); }), c.expected);
        EXPECT_EQ(CallAndCatch([&] { ve::GameObject::FindGameObjectsWithTag(tag.Get()); }), c.expected);
    }
    // The number can be set without a name behind it; the exception comes only when the tag is
    // read as text.
    player.SetTag(7);
    EXPECT_EQ(CallAndCatch([&] { shell->get_tag(); }), "VeltoEngine.VeltoException: GameObject has undefined tag!");
}

TEST_F(GameObjectApiTest, UnattachedAndDestroyedReceiversRaise)
{
    // The answers differ by method for a component without a game object: `get_transform` raises a
    // message of its own, `get_gameObject` gives null, and the query and the tag raise a null
    // reference.
    TestBehaviour* loose = CreateObjectFromCode<TestBehaviour>();
    Ref<ve::Component> looseShell = Shell(*loose);
    EXPECT_EQ(CallAndCatch([&] { looseShell->get_transform(); }), "VeltoEngine.VeltoException: The component is not attached to any game object!");
    EXPECT_FALSE(looseShell->get_gameObject());
    EXPECT_EQ(CallAndCatch([&] { looseShell->GetComponent(Text("Transform").Get()); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([&] { looseShell->get_tag(); }).rfind("System.NullReferenceException: ", 0), 0u);
    DestroyObjectImmediate(loose);

    GameObject& gone = MakeGameObject("Gone");
    Ref<ve::GameObject> shell = Shell(gone);
    Ref<ve::Component> transform = Shell(gone.GetTransform());
    // The wrappers were taken before this and outlive the engine objects, so each call below has a
    // valid managed receiver with nothing behind it. Destroying the game object takes its
    // transform along.
    DestroyObjectImmediate(&gone);
    const std::string empty = "System.NullReferenceException: ";
    EXPECT_EQ(CallAndCatch([&] { shell->get_layer(); }), empty);
    EXPECT_EQ(CallAndCatch([&] { shell->SetActive(true); }), empty);
    // Both the receiver and the type are unusable here. The null reference and not "Type cannot be
    // null." shows that the receiver is checked first.
    EXPECT_EQ(CallAndCatch([&] { shell->GetComponent(nullptr); }), empty);
    EXPECT_EQ(CallAndCatch([&] { transform->get_transform(); }), empty);
    EXPECT_EQ(CallAndCatch([&] { transform->SendMessage(Text("Hello").Get(), nullptr, ve::SendMessageOptions::RequireReceiver); }), empty);
}

TEST_F(GameObjectApiTest, ActiveFlagsAndActiveAndEnabledBehaviours)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Child", &root);
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(child);
    Ref<ve::Behaviour> shell = managed::As<ve::Behaviour>(ShellOf(&behaviour).Get());
    EXPECT_TRUE(shell->get_isActiveAndEnabled());

    // Switching the parent off leaves the child's own flag and the behaviour's enabled flag as
    // they were. Only the two combined answers, active in the hierarchy and active and enabled,
    // turn false.
    Shell(root)->set_active(false);
    EXPECT_TRUE(Shell(child)->get_activeSelf());
    EXPECT_FALSE(Shell(child)->get_activeInHierarchy());
    EXPECT_TRUE(shell->get_enabled());
    EXPECT_FALSE(shell->get_isActiveAndEnabled());

    Shell(root)->SetActive(true);
    // The reverse case: the hierarchy is active again and the behaviour itself is off. The native
    // flag is read as well, to show that the setter reached the engine object.
    shell->set_enabled(false);
    EXPECT_TRUE(Shell(child)->get_activeInHierarchy());
    EXPECT_FALSE(shell->get_isActiveAndEnabled());
    EXPECT_FALSE(behaviour.GetEnabled());
}

TEST_F(GameObjectApiTest, OnlyLiveScriptComponentsAreScriptBehaviours)
{
    GameObject& root = MakeGameObject("Root");
    MonoBehaviour& script = AddScript(root, apitest::PlainScript::StaticClass());
    EXPECT_TRUE(MonoBehaviour_IsObjectMonoBehaviour(script.GetInstance().Get()));
    EXPECT_FALSE(MonoBehaviour_IsObjectMonoBehaviour(ShellOf(&root.GetTransform()).Get()));
    Ref<ve::Object> shell = ShellOf(&root);
    // A destroyed object is not answered with false: the question raises, so callers can't use it
    // to test whether an object is still alive.
    DestroyObjectImmediate(&root);
    EXPECT_EQ(CallAndCatch([&] { MonoBehaviour_IsObjectMonoBehaviour(shell.Get()); }), "System.NullReferenceException: ");
}
} // namespace

namespace
{
// Four types that can't be added, each refused for a different reason. A refusal doesn't raise:
// the result is null and exactly one message explains it.
TEST_F(GameObjectApiTest, AddComponentRefusalsAreLoggedAndGiveNull)
{
    GameObject& native = MakeGameObject("Holder");
    Ref<ve::GameObject> shell = Shell(native);
    struct Case
    {
        const managed::Class* klass;
        std::string message;
    };
    const Case cases[] = {
        {ve::MonoBehaviour::StaticClass(),
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead."},
        {apitest::IHoverable::StaticClass(), "AddComponent asking for \"IHoverable\" which is not a Velto engine type."},
        {ve::Component::StaticClass(), "Can't add component 'Component' to Holder because such a component is already added to the game object!"},
        {ve::GameObject::StaticClass(), "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        // Created inside the loop so that each case is compared with its own message alone.
        apitest::LoggedMessages logged;
        EXPECT_FALSE(shell->AddComponent(TypeOf(c.klass).Get())) << c.klass->GetFullName().c_str();
        EXPECT_EQ(logged.messages, std::vector<std::string>{c.message});
    }
    // Still the one component the holder began with, so none of the refusals left something half
    // added.
    EXPECT_EQ(native.GetComponentCount(), 1u);

    // An engine type of the class's name is added and its shell returned.
    Ref<ve::Component> added = shell->AddComponent(TypeOf(ve::Behaviour::StaticClass()).Get());
    ASSERT_TRUE(added);
    ASSERT_EQ(native.GetComponentCount(), 2u);
    // The new component goes to the end, at index 1, and the returned shell must stand for that
    // very component.
    EXPECT_EQ(Native(added.Get()), &native.GetComponentAtIndex(1));
}
} // namespace
