/*
 * Exercises method lookup, class lookup by type name, type objects, delegate binding and
 * compare-exchange on references, all against small classes described here. RegisterLookupClasses
 * puts those classes into one image; the fixture calls it in SetUp, while the borrow test, which
 * has no fixture, starts the runtime and calls it itself. Methods found through Find are handed to
 * CreateDelegate, and the target's m_Last shows which body ran and with what value. Several tests
 * check exact reference counts, so adding a Ref, or letting one live longer, changes the expected
 * numbers.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Type.h"

namespace managedtest
{
namespace
{
constexpr const char* kReflectionAssembly = "ReflectionLookupTests.dll";

// Gives the lookups a base to climb to. Its methods leave different marks: Speak answers 1 here
// and 2 in LookupDerived, TakeInt stores its argument and TakeObject stores -1, so a test can tell
// which body ran.
class LookupBase : public managed::Object
{
    MANAGED_CLASS(LookupBase, managed::Object)

public:
    virtual int32_t Speak() { return 1; }
    void TakeInt(int32_t value) { m_Last = value; }
    void BasePrivate() {}
    void BaseProtected() {}

    int32_t m_Last = 0;
};

class LookupDerived : public LookupBase
{
    MANAGED_CLASS(LookupDerived, LookupBase)

public:
    int32_t Speak() override { return 2; }
    // Described as "F", like LookupBase::TakeInt, so the overloads of F are spread over two
    // classes. Being here, F(object) is closer to LookupDerived than F(int), which is what the
    // exact-match check needs.
    void TakeObject(managed::Object*) { m_Last = -1; }
    void OwnPrivate() {}
    void OwnProtected() {}
    void OwnPublic() {}
    static void OwnStatic() {}
    // The parameter is a reference, and a lookup that passes plain int32_t must not find it.
    void ByReference(int32_t& value) { value = 3; }
    void Both(managed::Object*) {}
    void Both(int32_t) {}
    void Pair(int32_t, float) {}
    int32_t Result() { return 5; }
};

class LookupOuter : public managed::Object
{
    MANAGED_CLASS(LookupOuter, managed::Object)
};

class LookupInner : public managed::Object
{
    MANAGED_CLASS(LookupInner, managed::Object)
};

// Lookups see the names given here and not the C++ names: TakeInt is found as "F".
void LookupBase::Describe(managed::ClassBuilder<LookupBase>& d)
{
    using namespace managed;
    d.Name("ReflTest", "LookupBase", kReflectionAssembly);
    d.Field("m_Last", &LookupBase::m_Last, kFieldPublic);
    d.Method<&LookupBase::Speak>("Speak", kMethodPublic | kMethodVirtual);
    d.Method<&LookupBase::TakeInt>("F", kMethodPublic);
    // Access comes from these flags. All the methods are public in C++, so changing a flag here
    // changes what the lookup tests find.
    d.Method<&LookupBase::BasePrivate>("BasePrivate", kMethodPrivate);
    d.Method<&LookupBase::BaseProtected>("BaseProtected", kMethodFamily);
}
MANAGED_CLASS_DEFINE(LookupBase)

void LookupDerived::Describe(managed::ClassBuilder<LookupDerived>& d)
{
    using namespace managed;
    d.Name("ReflTest", "LookupDerived", kReflectionAssembly);
    d.Method<&LookupDerived::Speak>("Speak", kMethodPublic | kMethodVirtual);
    d.Method<&LookupDerived::TakeObject>("F", kMethodPublic);
    d.Method<&LookupDerived::OwnPrivate>("OwnPrivate", kMethodPrivate);
    d.Method<&LookupDerived::OwnProtected>("OwnProtected", kMethodFamily);
    d.Method<&LookupDerived::OwnPublic>("OwnPublic", kMethodPublic);
    // No static flag is passed, yet a lookup with kBindingStatic finds this method, so being
    // static is taken from the function itself.
    d.Method<&LookupDerived::OwnStatic>("OwnStatic", kMethodPublic);
    d.Method<&LookupDerived::ByReference>("ByReference", kMethodPublic);
    // Both is overloaded, so the signature is spelled out to select one function; the plain
    // pointer form used above would be ambiguous.
    d.Method<void(Object*), &LookupDerived::Both>("Both");
    d.Method<void(int32_t), &LookupDerived::Both>("Both");
    d.Method<&LookupDerived::Pair>("Pair");
    d.Method<&LookupDerived::Result>("Result");
}
MANAGED_CLASS_DEFINE(LookupDerived)

void LookupOuter::Describe(managed::ClassBuilder<LookupOuter>& d)
{
    d.Name("ReflTest", "LookupOuter", kReflectionAssembly);
}
MANAGED_CLASS_DEFINE(LookupOuter)

void LookupInner::Describe(managed::ClassBuilder<LookupInner>& d)
{
    // Nesting makes the outer class part of the type name: this class is found as
    // "ReflTest.LookupOuter+LookupInner".
    d.Name("", "LookupInner", kReflectionAssembly).NestedIn<LookupOuter>();
}
MANAGED_CLASS_DEFINE(LookupInner)

// A class whose type object no other test asks for, so the first borrow
// makes it.
class BorrowedTypeProbe final : public managed::Object
{
    MANAGED_CLASS(BorrowedTypeProbe, managed::Object)
};

void BorrowedTypeProbe::Describe(managed::ClassBuilder<BorrowedTypeProbe>& d)
{
    d.Name("ReflTest", "BorrowedTypeProbe", kReflectionAssembly);
}
MANAGED_CLASS_DEFINE(BorrowedTypeProbe)

void RegisterLookupClasses()
{
    // This runs before every fixture test and again in the borrow test, so within one process the
    // image may already exist and hold these classes.
    managed::Image* image = managed::GetOrCreateImage(kReflectionAssembly);
    image->Register<BorrowedTypeProbe>();
    image->Register<LookupBase>();
    image->Register<LookupDerived>();
    image->Register<LookupOuter>();
    image->Register<LookupInner>();
}

class ReflectionTest : public ManagedTest
{
protected:
    void SetUp() override
    {
        RegisterLookupClasses();
        // Type objects live as long as their class: made before the count.
        managed::Type::Of(managed::String::StaticClass());
        // Comes after the type object is made. ClassLookupByTypeName asks for the type of
        // System.String, and if that object were first made inside the test it would outlive it
        // and upset the live count.
        ManagedTest::SetUp();
    }

    // Looks up on LookupDerived, so inherited methods are reached from there. An empty list asks
    // for a method without parameters, and null means that nothing matched. The list's backing
    // array lives until the end of the caller's full expression, which covers the lookup.
    static const managed::Method* Find(const char* name, std::initializer_list<const managed::Class*> parameters, uint32_t flags = 52)
    {
        return managed::FindMethodByParameters(LookupDerived::StaticClass(), name, parameters.begin(), static_cast<int>(parameters.size()),
                                               flags);
    }
};

// The set is wider than numbers: bool, char16_t and void* count as primitive, while void does not.
TEST_F(ReflectionTest, IsPrimitiveCoversTheNumericKindsOnly)
{
    using namespace managed;
    EXPECT_TRUE(ClassOf<bool>::Get()->IsPrimitive());
    EXPECT_TRUE(ClassOf<char16_t>::Get()->IsPrimitive());
    EXPECT_TRUE(ClassOf<int32_t>::Get()->IsPrimitive());
    EXPECT_TRUE(ClassOf<uint64_t>::Get()->IsPrimitive());
    EXPECT_TRUE(ClassOf<double>::Get()->IsPrimitive());
    EXPECT_TRUE(ClassOf<void*>::Get()->IsPrimitive());
    EXPECT_FALSE(ClassOf<void>::Get()->IsPrimitive());
    EXPECT_FALSE(String::StaticClass()->IsPrimitive());
    EXPECT_FALSE(Object::StaticClass()->IsPrimitive());
    EXPECT_FALSE(LookupBase::StaticClass()->IsPrimitive());
}

TEST_F(ReflectionTest, MethodLookupWithInstanceAndBothAccessFlags)
{
    using managed::ClassOf;
    struct Case
    {
        const char* name;
        bool found;
    };
    // BaseProtected and BasePrivate are both declared in LookupBase, so the pair shows that the
    // search climbs to the base but passes over private methods there.
    const Case cases[] = {
        {"OwnPrivate", true}, {"OwnProtected", true}, {"OwnPublic", true}, {"BaseProtected", true},
        {"BasePrivate", false}, // a base's private method is not inherited
        {"OwnStatic", false},   // flags 52 never find static methods
        {"Missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Find(c.name, {}) != nullptr) << c.name;

    // With one access group left out, a method of that group is not found even though its name and
    // parameters match.
    EXPECT_EQ(nullptr, Find("OwnPublic", {}, managed::kBindingInstance | managed::kBindingNonPublic));
    EXPECT_EQ(nullptr, Find("OwnPrivate", {}, managed::kBindingInstance | managed::kBindingPublic));
    EXPECT_NE(nullptr, Find("OwnStatic", {}, managed::kBindingStatic | managed::kBindingPublic));
    // The private method that was hidden from LookupDerived is found when its own class is asked.
    EXPECT_NE(nullptr, managed::FindMethodByParameters(LookupBase::StaticClass(), "BasePrivate", nullptr, 0, 52));

    // An exact match wins over a closer class; F(object) serves an int when alone.
    const managed::Class* intClass = ClassOf<int32_t>::Get();
    // Two methods fit an int: F(object) in LookupDerived and F(int) in LookupBase. The exact one
    // is chosen although its class is further away.
    const managed::Method* exact = Find("F", {intClass});
    ASSERT_NE(nullptr, exact);
    EXPECT_EQ(LookupBase::StaticClass(), exact->GetClass());
    // Here both overloads sit in the same class, so the parameter type alone decides.
    const managed::Method* both = Find("Both", {intClass});
    ASSERT_NE(nullptr, both);
    EXPECT_EQ(intClass, both->GetParameterType(0).klass);
    // A String is not an int but can be passed as an Object, so the answer is LookupDerived's F.
    const managed::Method* objectOnly = Find("F", {managed::String::StaticClass()});
    ASSERT_NE(nullptr, objectOnly);
    EXPECT_EQ(LookupDerived::StaticClass(), objectOnly->GetClass());

    EXPECT_EQ(nullptr, Find("ByReference", {intClass}));
    // A float is not converted to int32_t, so LookupBase's F(int) does not qualify and F(object)
    // is what remains.
    const managed::Method* forFloat = Find("F", {ClassOf<float>::Get()});
    ASSERT_NE(nullptr, forFloat);
    EXPECT_EQ(managed::Object::StaticClass(), forFloat->GetParameterType(0).klass) << "a float reaches only F(object)";
    // The number of parameters must agree: one int does not match Pair(int, float) on its first
    // parameter alone.
    EXPECT_EQ(nullptr, Find("Pair", {intClass}));
    EXPECT_NE(nullptr, Find("Pair", {intClass, ClassOf<float>::Get()}));
}

TEST_F(ReflectionTest, ClassLookupByTypeName)
{
    using managed::FindClassByTypeName;
    EXPECT_EQ(managed::String::StaticClass(), FindClassByTypeName("System.String"));
    EXPECT_EQ(managed::ClassOf<int32_t>::Get(), FindClassByTypeName("System.Int32, mscorlib"));
    // The assembly part is written without the ".dll" that the image's name carries.
    EXPECT_EQ(LookupDerived::StaticClass(), FindClassByTypeName("ReflTest.LookupDerived, ReflectionLookupTests"));
    // Version, Culture and PublicKeyToken are accepted after the assembly name, but an unknown key
    // such as Flavour in the list below refuses the whole name.
    EXPECT_EQ(LookupDerived::StaticClass(),
              FindClassByTypeName("ReflTest.LookupDerived, ReflectionLookupTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"));
    EXPECT_EQ(LookupInner::StaticClass(), FindClassByTypeName("ReflTest.LookupOuter+LookupInner, ReflectionLookupTests"));

    // Covers blank names, unknown assemblies, array, pointer, by-reference and generic forms, and
    // misplaced separators. The bare "ReflTest.LookupDerived" is refused although the class is
    // registered: without an assembly part this image is not searched, while System.String is
    // found that way.
    const char* const refused[] = {
        "", " ", "Foo, NoSuch", "System.Int32[]", "System.Int32*", "System.Int32&", "System.String, ", "ReflTest.LookupDerived",
        "ReflTest.LookupDerived, ReflectionLookupTests, Flavour=sweet", "System.Collections.Generic.List`1[[System.Int32]]",
        "ReflTest.LookupOuter+, ReflectionLookupTests", "ReflTest.LookupOuter+Nope, ReflectionLookupTests", "System..String", ".String",
    };
    for (const char* name : refused)
        EXPECT_EQ(nullptr, FindClassByTypeName(name)) << '"' << name << '"';
    EXPECT_EQ(nullptr, FindClassByTypeName(nullptr));

    // GetType treats its two bad inputs differently: an unknown name answers null, but a null name
    // raises ArgumentNullException. A find result of 0 means that the caught text starts with that
    // name.
    EXPECT_EQ(managed::String::StaticClass(), managed::Type::GetType(managed::String::Create("System.String").Get())->GetTypeClass());
    EXPECT_EQ(nullptr, managed::Type::GetType(managed::String::Create("Foo, NoSuch").Get()));
    EXPECT_EQ(0u, CatchManaged([] { managed::Type::GetType(nullptr); }).find("System.ArgumentNullException"));
}

// Outside the live-object count: the first borrow makes a type object that
// lives as long as its class.
TEST(TypeObjectBorrowTest, ABorrowAnswersTheClassesObjectAndTakesNoCount)
{
    // A plain TEST has no SetUp to rely on, so the runtime and the classes must be made ready
    // here.
    managed::InitializeRuntime();
    RegisterLookupClasses();
    EXPECT_EQ(nullptr, managed::Type::Borrow(nullptr));

    managed::Type* made = managed::Type::Borrow(BorrowedTypeProbe::StaticClass());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1, made->GetRefCount()) << "held by the class alone";
    EXPECT_EQ(BorrowedTypeProbe::StaticClass(), made->GetTypeClass());
    // Of returns a counted reference, but the temporary dies at the end of this statement, so the
    // count is back to 1 for the check below.
    EXPECT_EQ(made, managed::Type::Of(BorrowedTypeProbe::StaticClass()).Get()) << "one object per class";
    EXPECT_EQ(made, managed::Type::Borrow(BorrowedTypeProbe::StaticClass()));
    EXPECT_EQ(1, made->GetRefCount());

    managed::Type* string = managed::Type::Borrow(managed::String::StaticClass());
    // Other code may hold String's type object too, so the count is compared before and after the
    // borrow and not with a fixed number.
    const int32_t count = string->GetRefCount();
    EXPECT_EQ(string, managed::Type::Borrow(managed::String::StaticClass()));
    EXPECT_EQ(count, string->GetRefCount());
}

using IntAction = managed::Action<int32_t>;
using ObjectAction = managed::Action<managed::Object*>;
using LongAction = managed::Action<int64_t>;
using IntResult = managed::Func<int32_t>;

TEST_F(ReflectionTest, DelegateBindingRefusals)
{
    using namespace managed;
    Ref<LookupDerived> target = New<LookupDerived>();
    Ref<LookupOuter> stranger = New<LookupOuter>();
    // Declared by LookupBase but bound to a LookupDerived target below; a target of a derived
    // class is accepted.
    const Method* takeInt = Find("F", {ClassOf<int32_t>::Get()});
    const Method* takeObject = Find("F", {String::StaticClass()});
    const Method* ownStatic = Find("OwnStatic", {}, kBindingStatic | kBindingPublic);
    const Method* ownPublic = Find("OwnPublic", {});
    const Method* result = Find("Result", {});
    struct Case
    {
        const char* what;
        const Class* delegateClass;
        Object* target;
        const Method* method;
    };
    // Each row breaks the one rule it names and is otherwise a fitting set of arguments.
    // LongAction with F(int), for example, has a good target and one parameter, but int64_t is not
    // widened or narrowed to int32_t.
    const Case refusals[] = {
        {"static method", Action<>::StaticClass(), target.Get(), ownStatic},
        {"null target", IntAction::StaticClass(), nullptr, takeInt},
        {"target of another class", IntAction::StaticClass(), stranger.Get(), takeInt},
        {"counts differ", IntAction::StaticClass(), target.Get(), ownPublic},
        {"parameter not assignable", ObjectAction::StaticClass(), target.Get(), takeInt},
        {"value types not identical", LongAction::StaticClass(), target.Get(), takeInt},
        {"results differ", Action<>::StaticClass(), target.Get(), result},
        {"results differ the other way", IntResult::StaticClass(), target.Get(), ownPublic},
        {"not a delegate class", LookupOuter::StaticClass(), target.Get(), ownPublic},
    };
    for (const Case& c : refusals)
    {
        const std::string raised = CatchManaged([&] { CreateDelegate(c.delegateClass, c.target, c.method); });
        // The colon is part of the match, so ArgumentNullException would not pass here. A null
        // target is therefore an ArgumentException, while the null method below raises
        // ArgumentNullException.
        EXPECT_EQ(0u, raised.find("System.ArgumentException: ")) << c.what << ": " << raised;
    }
    EXPECT_EQ(0u, CatchManaged([&] { CreateDelegate(IntAction::StaticClass(), target.Get(), nullptr); }).find("System.ArgumentNullException"));

    // A reference parameter takes a derived argument class.
    Ref<Delegate> bound = CreateDelegate(managed::Action<String*>::StaticClass(), target.Get(), takeObject);
    ASSERT_TRUE(bound);
    // CreateDelegate returns the general Delegate, so a cast is needed to reach the typed Invoke.
    // TakeObject ignores its argument, so null will do, and m_Last going from 0 to -1 proves the
    // call.
    static_cast<managed::Action<String*>*>(bound.Get())->Invoke(nullptr);
    EXPECT_EQ(-1, target->m_Last);
}

TEST_F(ReflectionTest, BoundDelegatesCallThroughTheThunk)
{
    using namespace managed;
    Ref<LookupDerived> target = New<LookupDerived>();
    // Looked up on LookupBase on purpose: the method bound is the base's Speak, yet the call must
    // answer 2 from LookupDerived.
    const Method* speak = FindMethodByParameters(LookupBase::StaticClass(), "Speak", nullptr, 0, 52);
    ASSERT_NE(nullptr, speak);
    Ref<Delegate> speaker = CreateDelegate(IntResult::StaticClass(), target.Get(), speak);
    EXPECT_EQ(2, static_cast<IntResult*>(speaker.Get())->Invoke()) << "the override runs";

    const Method* takeInt = Find("F", {ClassOf<int32_t>::Get()});
    Ref<Delegate> first = CreateDelegate(IntAction::StaticClass(), target.Get(), takeInt);
    // A separate delegate object with the same method and target; it must equal first, and the
    // Remove step below depends on that.
    Ref<Delegate> second = CreateDelegate(IntAction::StaticClass(), target.Get(), takeInt);
    static_cast<IntAction*>(first.Get())->Invoke(42);
    EXPECT_EQ(42, target->m_Last);
    EXPECT_EQ(takeInt, first->GetMethod().GetMethod());
    EXPECT_TRUE(first->GetMethod() == second->GetMethod());
    EXPECT_TRUE(first->Equals(second.Get()));
    EXPECT_EQ(target.GetObject(), first->GetTarget().GetObject());

    // A C++ entry of the same member function is a different method.
    Ref<IntAction> native = IntAction::Create(static_cast<LookupBase*>(target.Get()), &LookupBase::TakeInt);
    Ref<IntAction> nativeAgain = IntAction::Create(static_cast<LookupBase*>(target.Get()), &LookupBase::TakeInt);
    EXPECT_FALSE(native->GetMethod() == first->GetMethod());
    EXPECT_TRUE(native->GetMethod() == nativeAgain->GetMethod());
    // The delegate's method value leads back to a described Method only if it was bound from one;
    // for a C++ entry that pointer is null.
    EXPECT_EQ(nullptr, native->GetMethod().GetMethod());
    EXPECT_FALSE(first->Equals(native.Get()));

    // Different methods on one target never compare equal.
    const Method* both = Find("Both", {ClassOf<int32_t>::Get()});
    // Same target and same signature as first, so the method is the only difference.
    Ref<Delegate> other = CreateDelegate(IntAction::StaticClass(), target.Get(), both);
    EXPECT_FALSE(other->GetMethod() == first->GetMethod());
    EXPECT_FALSE(other->Equals(first.Get()));

    // A combined delegate reports its last entry.
    Ref<Delegate> combined = Delegate::Combine(first.Get(), other.Get());
    EXPECT_TRUE(combined->GetMethod() == other->GetMethod());
    // Remove matches by equality, not identity: the list is {first, other}, second equals first,
    // so first is taken out and other is left.
    Ref<Delegate> removed = Delegate::Remove(combined.Get(), second.Get());
    EXPECT_TRUE(removed->Equals(other.Get()));

    // A static method binds without a target.
    const Method* ownStatic = Find("OwnStatic", {}, kBindingStatic | kBindingPublic);
    Ref<Delegate> staticCall = CreateStaticDelegate(Action<>::StaticClass(), ownStatic);
    static_cast<Action<>*>(staticCall.Get())->Invoke();
    // An instance method is refused here, mirroring the static method that CreateDelegate refuses.
    EXPECT_EQ(0u, CatchManaged([&] { CreateStaticDelegate(IntAction::StaticClass(), takeInt); }).find("System.ArgumentException"));
}

TEST_F(ReflectionTest, CompareExchangeOnAReferenceKeepsCounts)
{
    using namespace managed;
    Ref<LookupOuter> first = New<LookupOuter>();
    Ref<LookupOuter> second = New<LookupOuter>();
    Ref<LookupOuter> field = first;
    // The starting point for the counts below: the local and the field each hold one reference.
    ASSERT_EQ(2, first->GetRefCount());

    // The arguments are the field, the new value and the value expected. The field holds first and
    // not second, so nothing is stored. The count of 3 is the local, the field and seen; second is
    // back to 1 once the temporary has gone.
    Ref<LookupOuter> seen = Interlocked::CompareExchange(field, second, Ref<LookupOuter>(second));
    EXPECT_EQ(first, seen) << "a mismatch answers the value found";
    EXPECT_EQ(first, field);
    EXPECT_EQ(3, first->GetRefCount());
    EXPECT_EQ(1, second->GetRefCount());
    // Dropped so that first is back at 2 before the exchange that succeeds.
    seen = nullptr;

    // Now the field matches. It gives up first and takes second, so first is held by its local and
    // previous, and second by its local and the field: 2 each.
    Ref<LookupOuter> previous = Interlocked::CompareExchange(field, second, first);
    EXPECT_EQ(first, previous);
    EXPECT_EQ(second, field);
    EXPECT_EQ(2, first->GetRefCount()) << "the field's reference moved to the answer";
    EXPECT_EQ(2, second->GetRefCount());
    previous = nullptr;
    EXPECT_EQ(1, first->GetRefCount());

    // Storing an empty reference clears the field. Its hold on second passes to none, and clearing
    // none leaves the local's single reference.
    Ref<LookupOuter> none = Interlocked::CompareExchange(field, Ref<LookupOuter>(), second);
    EXPECT_EQ(second, none);
    EXPECT_FALSE(field);
    none = nullptr;
    EXPECT_EQ(1, second->GetRefCount());
}
} // namespace
} // namespace managedtest
