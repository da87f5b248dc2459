/*
 * Runs the typed template forms of component queries, object creation and search, array casts,
 * asserts and attribute lookup through managed shells, and checks them against the native objects
 * behind those shells. A test builds native game objects and components with the fixture, wraps
 * them with Shell, calls the template under test, and goes back through Native or Natives so that
 * expectations compare native pointers. Expected exceptions come back from CallAndCatch as text
 * that starts with the exception's type name, and an empty text means that nothing was raised. The
 * order in which components are added matters, because many expectations depend on which match
 * comes first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;
using Shells = ve::ArrayOf<apitest::TestBehaviourShell>;
using ShellList = ve::ListOf<apitest::TestBehaviourShell>;

// Compares two texts without regard to ASCII case, and records the order in
// which it was asked.
class CaseBlindComparer final : public managed::Object, public managed::Collections::Generic::IEqualityComparer<Ref<managed::String>>
{
    MANAGED_CLASS(CaseBlindComparer, managed::Object)

public:
    // One comparison appends two entries, x and then y, so a caller can read from the record which
    // argument was passed first.
    bool EqualValues(const Ref<managed::String>& x, const Ref<managed::String>& y) override
    {
        asked.push_back(managed::String::ToUTF8(x.Get()).c_str());
        asked.push_back(managed::String::ToUTF8(y.Get()).c_str());
        return Lower(x) == Lower(y);
    }
    // Texts that EqualValues calls equal must hash alike. Lowering keeps the length, so "Hand" and
    // "HAND" both give 4. Different texts of the same length collide, which the hash contract
    // allows.
    int32_t GetValueHashCode(const Ref<managed::String>& value) override { return static_cast<int32_t>(Lower(value).size()); }

    // UTF-8 copies in call order. Nothing clears them, so an exact match against this list needs a
    // new comparer.
    std::vector<std::string> asked;

private:
    // Works byte by byte on the UTF-8 text. Bytes of characters outside ASCII never fall between
    // 'A' and 'Z', so they pass through unchanged. As an example, 'H' is 72, and 72 - 65 + 97
    // gives 104, which is 'h'.
    static std::string Lower(const Ref<managed::String>& text)
    {
        std::string lower = managed::String::ToUTF8(text.Get()).c_str();
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
};

// The interface has to be named here as well as in the C++ base list, since this is where the
// managed class description gets it.
void CaseBlindComparer::Describe(managed::ClassBuilder<CaseBlindComparer>& d)
{
    d.Name("GenericMethodTests", "CaseBlindComparer", "GenericMethodTests.dll")
        .Implements<managed::Collections::Generic::IEqualityComparer<Ref<managed::String>>>();
}
MANAGED_CLASS_DEFINE(CaseBlindComparer)

class MarkedBase : public ve::MonoBehaviour
{
    MANAGED_CLASS(MarkedBase, ve::MonoBehaviour)
};

// Base and derived class each carry a different attribute, so a lookup on this class shows whether
// the answer was its own or inherited.
class MarkedDerived final : public MarkedBase
{
    MANAGED_CLASS(MarkedDerived, MarkedBase)
};

void MarkedBase::Describe(managed::ClassBuilder<MarkedBase>& d)
{
    d.Name("Game", "MarkedBase", "GenericMethodTests.dll").Attribute<ve::ExecuteInEditMode>();
}
MANAGED_CLASS_DEFINE(MarkedBase)

void MarkedDerived::Describe(managed::ClassBuilder<MarkedDerived>& d)
{
    d.Name("Game", "MarkedDerived", "GenericMethodTests.dll").Attribute<ve::DisallowMultipleComponent>();
}
MANAGED_CLASS_DEFINE(MarkedDerived)

class GenericMethodTest : public apitest::ScriptingApiTest
{
protected:
    // The throw flag is static and would outlive the test that sets it. Clearing it here also
    // covers a test that leaves early on a failed ASSERT.
    void TearDown() override
    {
        ve::Assert::set_throwOnFailure(false);
        ScriptingApiTest::TearDown();
    }

    Ref<ve::GameObject> Shell(GameObject& gameObject) { return managed::As<ve::GameObject>(ShellOf(&gameObject).Get()); }
    Ref<ve::Component> Shell(Component& component) { return managed::As<ve::Component>(ShellOf(&component).Get()); }
    // A null shell gives a null native pointer, so a query without a match can be compared with
    // nullptr directly.
    static Object* Native(managed::Object* shell) { return shell != nullptr ? GetCachedNativePointer(shell) : nullptr; }
    static Ref<managed::String> Text(const char* text) { return managed::String::Create(text); }

    // Goes through GetObject because the elements may be interface references, as with an
    // IHoverable array, and not only object references. A null element stays in the result as
    // nullptr, so positions and sizes match the array's.
    template <class Sequence> static std::vector<Object*> Natives(const Sequence& shells)
    {
        std::vector<Object*> natives;
        for (const auto& shell : shells)
            natives.push_back(Native(shell.GetObject()));
        return natives;
    }
    // A non-const list picks this overload over the template. It reads by index up to the count,
    // so spare capacity in the backing array does not show up as extra entries.
    static std::vector<Object*> Natives(ShellList& list)
    {
        std::vector<Object*> natives;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            natives.push_back(Native(list.GetItem(i).GetObject()));
        return natives;
    }
};

// Also covers lookups that start from a component and not from the game object; they search the
// siblings on the same game object.
TEST_F(GenericMethodTest, GetComponentAnswersTheFirstMatchTypedAndAllocatesNothingWhenNoneMatches)
{
    GameObject& root = MakeGameObject("Root");
    AddScript(root, apitest::PlainScript::StaticClass());
    MonoBehaviour& hover = AddScript(root, apitest::HoverScript::StaticClass());
    // Added after the hover script and also an IHoverable, so the interface query below has two
    // candidates and must choose by component order.
    TestBehaviour& engine = AddTestComponent<TestBehaviour>(root);
    Ref<ve::GameObject> shell = Shell(root);

    Ref<apitest::IHoverable> byInterface = shell->GetComponent<apitest::IHoverable>();
    EXPECT_EQ(Native(byInterface.GetObject()), &hover) << "the script comes before the engine implementer";
    EXPECT_EQ(Native(shell->GetComponent<apitest::TestBehaviourShell>().Get()), &engine);
    EXPECT_EQ(Native(Shell(root.GetTransform())->GetComponent<apitest::HoverScript>().Get()), &hover);
    // The base type matches every component, so the answer is simply the first one on the game
    // object, its transform.
    Ref<ve::Component> transform = shell->GetComponent<ve::Component>();
    EXPECT_EQ(Native(transform.Get()), &root.GetTransform());

    Ref<ve::GameObject> bare = Shell(MakeGameObject("Bare"));
    Ref<ve::Component> bareTransform = bare->get_transform();
    // The type objects and the shells exist after the first round.
    for (int round = 0; round < 2; ++round)
    {
        const size_t live = managed::ObjectHeap::GetLiveObjectCount();
        EXPECT_FALSE(bare->GetComponent<apitest::IHoverable>());
        EXPECT_FALSE(bare->GetComponent<apitest::HoverScript>());
        EXPECT_FALSE(bareTransform->GetComponent<apitest::TestBehaviourShell>());
        // A hit is part of the measured round too: its shell was already made by the queries
        // above, so answering it again must not add a live object.
        EXPECT_TRUE(shell->GetComponent<apitest::TestBehaviourShell>());
        // Round 0 only warms up. A count taken there could include objects that are created once
        // and then kept.
        if (round == 1)
        {
            EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), live);
        }
    }
}

// The tree is Root with two behaviours, Awake with one, and Asleep with one plus a child holding
// another. That makes five in all, of which three are left once Asleep's subtree is skipped.
TEST_F(GenericMethodTest, ArrayQueriesAnswerTArraysAndSkipInactiveChildrenWithTheirSubtrees)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& own = AddTestComponent<TestBehaviour>(root);
    TestBehaviour& second = AddTestComponent<TestBehaviour>(root);
    GameObject& awake = MakeGameObject("Awake", &root);
    TestBehaviour& awakeOne = AddTestComponent<TestBehaviour>(awake);
    GameObject& asleep = MakeGameObject("Asleep", &root);
    TestBehaviour& asleepOne = AddTestComponent<TestBehaviour>(asleep);
    TestBehaviour& underAsleep = AddTestComponent<TestBehaviour>(MakeGameObject("UnderAsleep", &asleep));
    asleep.SetActive(false);
    // With the root off, Awake is inactive in the hierarchy although its own flag is still on. The
    // child query below is expected to include it, so skipping follows each child's own flag and
    // not the state inherited from its parents.
    root.SetActive(false);
    Ref<ve::GameObject> shell = Shell(root);

    Ref<Shells> components = shell->GetComponents<apitest::TestBehaviourShell>();
    EXPECT_EQ(Natives(*components), (std::vector<Object*>{&own, &second})) << "an inactive game object still answers";
    // The array's runtime class must be the array of T itself, not an array of some base type that
    // merely holds the right elements.
    EXPECT_EQ(components->GetClass(), managed::ClassOf<Shells>::Get());
    EXPECT_EQ(Natives(*shell->GetComponentsInChildren<apitest::TestBehaviourShell>()), (std::vector<Object*>{&own, &second, &awakeOne}));
    EXPECT_EQ(Natives(*shell->GetComponentsInChildren<apitest::TestBehaviourShell>(true)),
              (std::vector<Object*>{&own, &second, &awakeOne, &asleepOne, &underAsleep}));
    Ref<ve::Component> ownShell = Shell(own);
    EXPECT_EQ(Natives(*ownShell->GetComponents<apitest::IHoverable>()), (std::vector<Object*>{&own, &second}));
    EXPECT_EQ(Natives(*ownShell->GetComponentsInChildren<apitest::TestBehaviourShell>()).size(), 3u);
    EXPECT_EQ(Natives(*ownShell->GetComponentsInChildren<apitest::TestBehaviourShell>(true)).size(), 5u);

    EXPECT_EQ(Native(shell->GetComponentInChildren<apitest::TestBehaviourShell>().Get()), &own);
    // The starting object is inactive here, so the inactive ones are asked for explicitly. Its own
    // component comes before the one in its child.
    EXPECT_EQ(Native(Shell(asleep)->GetComponentInChildren<apitest::TestBehaviourShell>(true).Get()), &asleepOne);
    EXPECT_EQ(Native(Shell(awake)->GetComponentInChildren<apitest::HoverScript>().Get()), nullptr);
    // Switches the chain above Awake back on for the two lookups that follow, which do not ask for
    // inactive objects.
    root.SetActive(true);
    EXPECT_EQ(Native(Shell(awakeOne)->GetComponentInParent<apitest::TestBehaviourShell>().Get()), &awakeOne);
    EXPECT_EQ(Native(Shell(awake.GetTransform())->GetComponentInChildren<apitest::IHoverable>().GetObject()), &awakeOne);
}

// Covers the list overloads on both game objects and components, including how they treat the
// list's existing storage.
TEST_F(GenericMethodTest, ListQueriesFillTheCallersListAndKeepAnArrayLargeEnough)
{
    GameObject& root = MakeGameObject("Root");
    TestBehaviour& own = AddTestComponent<TestBehaviour>(root);
    GameObject& child = MakeGameObject("Child", &root);
    TestBehaviour& childOne = AddTestComponent<TestBehaviour>(child);
    GameObject& asleep = MakeGameObject("Asleep", &root);
    TestBehaviour& asleepOne = AddTestComponent<TestBehaviour>(asleep);
    asleep.SetActive(false);
    Ref<ve::GameObject> shell = Shell(root);

    Ref<ShellList> roomy = managed::New<ShellList>(8);
    // Kept as a raw pointer only to compare identity after the query; a changed pointer would mean
    // that the storage was replaced.
    managed::Array<Ref<apitest::TestBehaviourShell>>* backing = roomy->GetBackingArray();
    shell->GetComponents<apitest::TestBehaviourShell>(roomy.Get());
    EXPECT_EQ(Natives(*roomy), (std::vector<Object*>{&own}));
    EXPECT_EQ(roomy->GetBackingArray(), backing) << "eight elements are enough for one";

    // With capacity 0 the three results cannot fit, so the query has to supply a larger array.
    // That new array must still have T as its element class, or later typed use of the list would
    // meet the wrong array type.
    Ref<ShellList> tight = managed::New<ShellList>(0);
    shell->GetComponentsInChildren<apitest::TestBehaviourShell>(true, tight.Get());
    EXPECT_EQ(Natives(*tight), (std::vector<Object*>{&own, &childOne, &asleepOne}));
    EXPECT_EQ(tight->GetBackingArray()->GetElementClass(), apitest::TestBehaviourShell::StaticClass());

    // One row for each remaining overload. Child queries list the starting object first and then
    // go down; parent queries also start with the object itself and then go up, so the child's row
    // expects childOne before own.
    const struct
    {
        const char* form;
        std::function<void(ShellList*)> query;
        std::vector<Object*> expected;
    } cases[] = {
        {"GameObject.GetComponentsInChildren(false, list)", [&](ShellList* l) { shell->GetComponentsInChildren<apitest::TestBehaviourShell>(false, l); },
         {&own, &childOne}},
        {"GameObject.GetComponentsInParent(false, list)",
         [&](ShellList* l) { Shell(child)->GetComponentsInParent<apitest::TestBehaviourShell>(false, l); }, {&childOne, &own}},
        {"GameObject.GetComponentsInParent(true, list)",
         [&](ShellList* l) { Shell(asleep)->GetComponentsInParent<apitest::TestBehaviourShell>(true, l); }, {&asleepOne, &own}},
        {"Component.GetComponents(list)", [&](ShellList* l) { Shell(childOne)->GetComponents<apitest::TestBehaviourShell>(l); }, {&childOne}},
        {"Component.GetComponentsInChildren(list)", [&](ShellList* l) { Shell(own)->GetComponentsInChildren<apitest::TestBehaviourShell>(l); },
         {&own, &childOne}},
        {"Component.GetComponentsInChildren(true, list)",
         [&](ShellList* l) { Shell(own)->GetComponentsInChildren<apitest::TestBehaviourShell>(true, l); }, {&own, &childOne, &asleepOne}},
        {"Component.GetComponentsInParent(false, list)",
         [&](ShellList* l) { Shell(childOne)->GetComponentsInParent<apitest::TestBehaviourShell>(false, l); }, {&childOne, &own}},
    };
    for (const auto& c : cases)
    {
        // A new list for each row keeps results of one form from hiding a form that appends or
        // does nothing.
        Ref<ShellList> list = managed::New<ShellList>();
        c.query(list.Get());
        EXPECT_EQ(Natives(*list), c.expected) << c.form;
    }
}

// The component is created on its own and never added to a game object, so each form fails when it
// needs the game object to search.
TEST_F(GenericMethodTest, AComponentWithoutGameObjectRaisesNullReferenceInEveryForm)
{
    TestBehaviour* loose = CreateObjectFromCode<TestBehaviour>();
    Ref<ve::Component> shell = Shell(*loose);
    // A real list is passed, so a null argument cannot be the cause of the exception in the list
    // forms.
    Ref<ShellList> list = managed::New<ShellList>();
    using T = apitest::TestBehaviourShell;
    const struct
    {
        const char* form;
        std::function<void()> call;
    } cases[] = {
        {"GetComponent", [&] { shell->GetComponent<T>(); }},
        {"GetComponents(list)", [&] { shell->GetComponents<T>(list.Get()); }},
        {"GetComponentInChildren", [&] { shell->GetComponentInChildren<T>(); }},
        {"GetComponentInParent", [&] { shell->GetComponentInParent<T>(); }},
        {"GetComponents", [&] { shell->GetComponents<T>(); }},
        {"GetComponentsInChildren", [&] { shell->GetComponentsInChildren<T>(); }},
        {"GetComponentsInChildren(true)", [&] { shell->GetComponentsInChildren<T>(true); }},
        {"GetComponentsInChildren(list)", [&] { shell->GetComponentsInChildren<T>(list.Get()); }},
        {"GetComponentsInParent(true, list)", [&] { shell->GetComponentsInParent<T>(true, list.Get()); }},
    };
    // rfind with position 0 can match only at the start of the text, so this is a prefix test: 0
    // when the exception type fits, npos otherwise.
    for (const auto& c : cases)
        EXPECT_EQ(CallAndCatch(c.call).rfind("System.NullReferenceException: ", 0), 0u) << c.form;
    // No game object owns this component, so it has to be destroyed by hand.
    DestroyObjectImmediate(loose);
}

// Both refusals, a bare MonoBehaviour and an interface, answer null and log one message each
// instead of raising.
TEST_F(GenericMethodTest, AddComponentAnswersTheAddedComponentOrNullWhenRefused)
{
    GameObject& native = MakeGameObject("Holder");
    Ref<ve::GameObject> shell = Shell(native);
    {
        // The capture is limited to this block, so messages from the successful add below do not
        // enter the count of 2.
        apitest::LoggedMessages refused;
        EXPECT_FALSE(shell->AddComponent<ve::MonoBehaviour>());
        EXPECT_FALSE(shell->AddComponent<apitest::IHoverable>());
        EXPECT_EQ(refused.messages.size(), 2u);
    }
    Ref<ve::Behaviour> added = shell->AddComponent<ve::Behaviour>();
    ASSERT_TRUE(added);
    // Index 0 is the transform. Finding the added component at index 1 also shows that the two
    // refused calls left nothing on the object.
    EXPECT_EQ(Native(added.Get()), &native.GetComponentAtIndex(1));
}

// Clones, the script asset and the scriptable object are not made by MakeGameObject, so the test
// records or destroys them itself.
TEST_F(GenericMethodTest, CreationAndSearchAnswerTypedObjects)
{
    GameObject& root = MakeGameObject("Root");
    // The clone finds its class through the script asset.
    MonoScript* asset = CreateObjectFromCode<MonoScript>();
    asset->Rebuild(apitest::HoverScript::StaticClass());
    m_Made.push_back(asset->GetInstanceID());
    MonoBehaviour& hover = AddScript(root, apitest::HoverScript::StaticClass());
    // Must be set before Instantiate, because the clone reads its script reference from the source
    // component.
    hover.GetMonoBehaviourReference().SetScriptInstanceID(asset->GetInstanceID());
    Ref<apitest::HoverScript> source = managed::As<apitest::HoverScript>(hover.GetInstance().Get());

    Ref<apitest::HoverScript> clone = ve::Object::Instantiate<apitest::HoverScript>(source.Get());
    // Asks the engine whether the object is alive, which a non-null reference alone does not tell.
    // It is an ASSERT because the next line dereferences the clone.
    ASSERT_TRUE(ve::Object::op_Implicit(clone.Get()));
    // Instantiating a component copies the whole game object it sits on, so the game object's ID
    // is recorded and not the component's.
    m_Made.push_back(clone->get_gameObject()->GetInstanceID());
    EXPECT_NE(clone.Get(), source.Get());
    EXPECT_NE(Native(clone->get_gameObject().Get()), &root) << "the clone's own component";
    Ref<apitest::HoverScript> placed = ve::Object::Instantiate<apitest::HoverScript>(source.Get(), {1, 2, 3}, {0, 0, 0, 1});
    ASSERT_TRUE(ve::Object::op_Implicit(placed.Get()));
    m_Made.push_back(placed->get_gameObject()->GetInstanceID());

    Ref<apitest::Data> data = ve::ScriptableObject::CreateInstance<apitest::Data>();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_Awakes, 1);
    ve::Object::DestroyImmediateNoAssets(data.Get());
    EXPECT_FALSE(ve::ScriptableObject::CreateInstance<apitest::PlainScript>()) << "no scriptable object: null stays null";

    Ref<ve::ArrayOf<apitest::HoverScript>> found = ve::Object::FindObjectsOfType<apitest::HoverScript>();
    // The three are the source, the plain clone and the placed clone.
    EXPECT_EQ(found->GetLength(), 3);
    EXPECT_EQ(found->GetClass(), managed::ClassOf<ve::ArrayOf<apitest::HoverScript>>::Get());
    EXPECT_FALSE(ve::Resources::GetBuiltinResource<ve::TextAsset>(Text("Missing.txt").Get()));
}

// The cast looks at each element, not at the declared element type: an array of Object converts as
// long as its contents fit.
TEST_F(GenericMethodTest, CastObjectArrayKeepsNullsAndRaisesForAnObjectThatIsNoT)
{
    GameObject& root = MakeGameObject("Root");
    EXPECT_FALSE(ve::Object::CastObjectArray<ve::GameObject>(nullptr));

    // Slots 1 and 2 start as null. The first cast therefore sees one game object and two nulls,
    // and must keep the length of 3.
    Ref<ve::ArrayOf<ve::Object>> objects = managed::NewArray<Ref<ve::Object>>(3);
    (*objects)[0] = ShellOf(&root);
    Ref<ve::ArrayOf<ve::GameObject>> typed = ve::Object::CastObjectArray<ve::GameObject>(objects.Get());
    ASSERT_EQ(typed->GetLength(), 3);
    EXPECT_EQ(Native((*typed)[0].Get()), &root);
    EXPECT_FALSE((*typed)[1]);

    (*objects)[2] = ShellOf(&root.GetTransform());
    // Slots 0 and 1 still fit, so the transform in slot 2 alone makes the whole cast fail. The
    // message has to name both the class found and the class wanted.
    const std::string raised = CallAndCatch([&] { ve::Object::CastObjectArray<ve::GameObject>(objects.Get()); });
    EXPECT_EQ(raised.rfind("System.InvalidCastException: ", 0), 0u) << raised;
    EXPECT_NE(raised.find("Transform"), std::string::npos) << raised;
    EXPECT_NE(raised.find("VeltoEngine.GameObject"), std::string::npos) << raised;

    // An array of plain integers holds no object references at all, and it fails with the same
    // exception type.
    Ref<managed::Array<int32_t>> numbers = managed::NewArray<int32_t>(1);
    EXPECT_EQ(CallAndCatch([&] { ve::Object::CastObjectArray<ve::GameObject>(numbers.Get()); }).rfind("System.InvalidCastException: ", 0), 0u);
}

TEST_F(GenericMethodTest, SafeLengthCountsNullAsEmpty)
{
    // The casts choose between the array and list overloads, which a bare nullptr could not do.
    EXPECT_EQ(ve::NoAllocHelpers::SafeLength(static_cast<managed::ArrayBase*>(nullptr)), 0);
    EXPECT_EQ(ve::NoAllocHelpers::SafeLength(managed::NewArray<int32_t>(3).Get()), 3);
    EXPECT_EQ(ve::NoAllocHelpers::SafeLength(static_cast<ShellList*>(nullptr)), 0);
    // Capacity 16 with one element added makes a count of 1 distinguishable from the storage size.
    Ref<managed::Collections::Generic::List<int32_t>> numbers = managed::New<managed::Collections::Generic::List<int32_t>>(16);
    numbers->Add(7);
    EXPECT_EQ(ve::NoAllocHelpers::SafeLength(numbers.Get()), 1) << "the count, not the capacity";
}

TEST_F(GenericMethodTest, AreEqualComparesEngineObjectsByEngineEqualityAndOthersThroughTheComparer)
{
    // Needed for everything below: the failures are observed as exceptions, and this flag makes a
    // failed assertion raise one.
    ve::Assert::set_throwOnFailure(true);
    const std::string failed = "VeltoEngine.AssertionFailedException: ";
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    Ref<ve::GameObject> firstShell = Shell(first);
    Ref<ve::GameObject> secondShell = Shell(second);
    // A second request for the same native object, used to compare an object with itself after it
    // has been destroyed.
    Ref<ve::GameObject> again = Shell(first);
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<ve::GameObject>>(firstShell, secondShell, nullptr); }).rfind(failed, 0), 0u);
    // Both natives are destroyed from here on while their shells stay referenced, so the next
    // calls test equality on dead objects.
    DestroyObjectImmediate(&first);
    DestroyObjectImmediate(&second);
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<ve::GameObject>>(firstShell, again, nullptr); }), "");
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<ve::GameObject>>(nullptr, secondShell, nullptr); }), "")
        << "a destroyed object equals null";
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<ve::GameObject>>(firstShell, nullptr, nullptr, nullptr); }), "")
        << "no comparer is asked for engine objects";
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<ve::GameObject>>(firstShell, secondShell, nullptr); }).rfind(failed, 0), 0u)
        << "two distinct shells are two objects, destroyed or not";

    EXPECT_EQ(CallAndCatch([] { ve::Assert::AreEqual<float>(0.5f, 0.5f, nullptr); }), "");
    // The arguments are (expected, actual) but the message puts the actual value first, so 1 and 2
    // appear as "2 == 1". The caller's own text must be in there as well.
    const std::string numbers = CallAndCatch([] { ve::Assert::AreEqual<int32_t>(1, 2, Text("mine").Get()); });
    EXPECT_EQ(numbers.rfind(failed, 0), 0u);
    EXPECT_NE(numbers.find("2 == 1"), std::string::npos) << numbers;
    EXPECT_NE(numbers.find("mine"), std::string::npos) << numbers;

    Ref<CaseBlindComparer> comparer = managed::New<CaseBlindComparer>();
    Ref<managed::String> expected = Text("Hand");
    Ref<managed::String> actual = Text("HAND");
    // Both texts lower to "hand", so the custom comparer accepts what the default comparison below
    // rejects.
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<managed::String>>(expected, actual, nullptr, comparer.Get()); }), "");
    EXPECT_EQ(comparer->asked, (std::vector<std::string>{"HAND", "Hand"})) << "asked with (actual, expected)";
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<managed::String>>(expected, actual, nullptr); }).rfind(failed, 0), 0u);
    // Leaving the comparer out selects the default one, but passing null explicitly raises for
    // strings. Engine objects above accept the same null, since their equality never reaches the
    // comparer.
    EXPECT_EQ(CallAndCatch([&] { ve::Assert::AreEqual<Ref<managed::String>>(expected, actual, nullptr, nullptr); }).rfind("System.NullReferenceException: ", 0),
              0u);
}

// A missing attribute and a null type both give a null result and not an exception.
TEST_F(GenericMethodTest, FindAttributeOfTypeSearchesTheClassThenItsBases)
{
    Ref<managed::Type> derived = managed::Type::Of(MarkedDerived::StaticClass());
    Ref<managed::Type> base = managed::Type::Of(MarkedBase::StaticClass());
    EXPECT_TRUE(ve::AttributeHelperEngine::FindAttributeOfType<ve::ExecuteInEditMode>(derived.Get())) << "inherited";
    EXPECT_TRUE(ve::AttributeHelperEngine::FindAttributeOfType<ve::DisallowMultipleComponent>(derived.Get()));
    EXPECT_FALSE(ve::AttributeHelperEngine::FindAttributeOfType<ve::DisallowMultipleComponent>(base.Get()));
    EXPECT_FALSE(ve::AttributeHelperEngine::FindAttributeOfType<ve::ExecuteAlways>(derived.Get()));
    EXPECT_FALSE(ve::AttributeHelperEngine::FindAttributeOfType<ve::ExecuteAlways>(nullptr));
    // Every attribute matches this base type, so only the search order decides which of the two is
    // answered.
    Ref<managed::Attribute> first = ve::AttributeHelperEngine::FindAttributeOfType<managed::Attribute>(derived.Get());
    EXPECT_EQ(first->GetClass(), ve::DisallowMultipleComponent::StaticClass()) << "the class's own before its base's";
}

// The arguments have no influence on the result: passing true still gives false. The type argument
// alone selects false, null or 0.
TEST_F(GenericMethodTest, TheDefaultGenericAnswersItsTypesDefault)
{
    Ref<managed::String> text = Text("anything");
    EXPECT_FALSE(ve::DefaultResult<bool>(text, true));
    EXPECT_FALSE(ve::DefaultResult<Ref<managed::String>>(text));
    EXPECT_EQ(ve::DefaultResult<int32_t>(), 0);
}
} // namespace
