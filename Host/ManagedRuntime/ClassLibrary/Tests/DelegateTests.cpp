/*
 * Exercises managed delegates through listener methods that append to one text log, so a test
 * reads the order of calls as a string such as "A1 B1 ". The fixture makes two entries, a and b,
 * on one listener; the tests combine, remove, compare and invoke them, then turn to static
 * functions, lambdas, interface methods, the described Invoke and the helpers that change a
 * delegate field in place. The log, the static call total and the held delegate are globals that
 * outlive a test, so a test sets or clears them before it relies on them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ClassLibrary/ManualResetEvent.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::Action;
using managed::Delegate;
using managed::Func;
using managed::Ref;
using managedtest::CatchManaged;

// Calls as text: "A1 " for listener method A called with 1.
std::string g_Calls;

class Listener : public managed::Object
{
    MANAGED_CLASS(Listener, managed::Object)

public:
    void OnA(int32_t value) { Record("A", value); }
    void OnB(int32_t value) { Record("B", value); }
    int32_t Scale(int32_t value) const { return value * m_Factor; }
    void Throw(int32_t) { managed::RaiseInvalidOperationException("listener failed"); }
    // Appends instead of assigning, so a chain leaves one piece of text per call, in call order.
    void Record(const char* name, int32_t value) { g_Calls += name + std::to_string(value) + " "; }

    // Differs from the factor 2 of DropHeldAndDouble, so a result tells which function gave it: 4
    // becomes 12 here and 8 there.
    int32_t m_Factor = 3;
};

void Listener::Describe(managed::ClassBuilder<Listener>& d)
{
    d.Name("ManagedTests", "Listener", managedtest::kTestAssembly);
    d.Field("m_Factor", &Listener::m_Factor, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(Listener)

using IntAction = Action<int32_t>;
using IntToInt = Func<int32_t, int32_t>;

// The only reference to a delegate, dropped by the delegate's own call.
Ref<IntToInt> g_Held;

int32_t DropHeldAndDouble(int32_t value)
{
    // Runs inside the delegate's own Invoke and drops the last reference to it. The argument was
    // passed by value, so the next line does not depend on the delegate.
    g_Held = nullptr;
    return value * 2;
}

// A target only the delegate holds: its member still runs on it once the
// delegate's last outside reference is gone.
class HeldTarget : public managed::Object
{
    MANAGED_CLASS(HeldTarget, managed::Object)

public:
    int32_t DropHeldAndScale(int32_t value)
    {
        // The next line reads m_Factor through this, so the target has to outlive the delegate's
        // last outside reference until the call returns.
        g_Held = nullptr;
        return value * m_Factor;
    }

    int32_t m_Factor = 5;
};

void HeldTarget::Describe(managed::ClassBuilder<HeldTarget>& d)
{
    d.Name("ManagedTests", "HeldTarget", managedtest::kTestAssembly);
    d.Field("m_Factor", &HeldTarget::m_Factor, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(HeldTarget)

int32_t g_StaticCalls = 0;
void CountStatic(int32_t value)
{
    // Adds the value instead of counting calls, so the total shows the argument as well: two calls
    // with 5 give 10.
    g_StaticCalls += value;
}

class DelegateTest : public managedtest::ManagedTest
{
protected:
    // Must stay declared before a and b, whose initializers bind to it.
    Ref<Listener> m_Listener = managed::New<Listener>();
    Ref<IntAction> a = IntAction::Create(m_Listener.Get(), &Listener::OnA);
    Ref<IntAction> b = IntAction::Create(m_Listener.Get(), &Listener::OnB);

    Ref<IntAction> Chain(std::initializer_list<IntAction*> parts)
    {
        // Starts as null, so the first Combine answers the first part itself and a chain of one
        // part is that very delegate.
        Ref<IntAction> chain;
        for (IntAction* part : parts)
            chain = IntAction::Combine(chain.Get(), part);
        return chain;
    }
    // Clears the log first, so the answer holds this call alone. The delegate must not be null;
    // the argument is fixed at 1.
    std::string Run(IntAction* d)
    {
        g_Calls.clear();
        d->Invoke(1);
        return g_Calls;
    }
};

TEST_F(DelegateTest, CombineCallsEveryEntryInOrder)
{
    Ref<IntAction> ab = IntAction::Combine(a.Get(), b.Get());
    EXPECT_EQ(ab->GetInvocationCount(), 2);
    EXPECT_EQ(Run(ab.Get()), "A1 B1 ");
    // Duplicates are kept: a delegate combined with itself runs its whole list twice.
    Ref<IntAction> abab = IntAction::Combine(ab.Get(), ab.Get());
    EXPECT_EQ(Run(abab.Get()), "A1 B1 A1 B1 ");
    EXPECT_EQ(abab->GetTarget().Get(), m_Listener.Get());

    // Compares pointers: with one side null, the other side comes back as the same object, not as
    // an equal copy.
    EXPECT_EQ(IntAction::Combine(a.Get(), nullptr).Get(), a.Get());
    EXPECT_EQ(IntAction::Combine(nullptr, b.Get()).Get(), b.Get());
    EXPECT_FALSE(IntAction::Combine(nullptr, nullptr));
}

TEST_F(DelegateTest, RemoveTakesTheLastMatchingRun)
{
    // a b a b minus (a b) leaves a b; minus a leaves a b b.
    Ref<IntAction> abab = Chain({a.Get(), b.Get(), a.Get(), b.Get()});
    Ref<IntAction> ab = Chain({a.Get(), b.Get()});
    EXPECT_EQ(Run(IntAction::Remove(abab.Get(), ab.Get()).Get()), "A1 B1 ");
    EXPECT_EQ(Run(IntAction::Remove(abab.Get(), a.Get()).Get()), "A1 B1 B1 ");

    // A run must match whole and in order: (b a) is found in a b a b, (a a) is not.
    Ref<IntAction> ba = Chain({b.Get(), a.Get()});
    // The run b a sits at positions 1 and 2, so a from position 0 and b from position 3 are left.
    EXPECT_EQ(Run(IntAction::Remove(abab.Get(), ba.Get()).Get()), "A1 B1 ");
    Ref<IntAction> aa = Chain({a.Get(), a.Get()});
    // Without a match the source comes back as the same object.
    EXPECT_EQ(IntAction::Remove(abab.Get(), aa.Get()).Get(), abab.Get());

    // Removing everything leaves null; one entry left is that entry itself.
    EXPECT_FALSE(IntAction::Remove(ab.Get(), ab.Get()));
    EXPECT_EQ(IntAction::Remove(ab.Get(), b.Get()).Get(), a.Get());
    EXPECT_FALSE(IntAction::Remove(nullptr, a.Get()));
    EXPECT_EQ(IntAction::Remove(a.Get(), nullptr).Get(), a.Get());

    // An equal delegate made separately removes the same entry.
    Ref<IntAction> otherA = IntAction::Create(m_Listener.Get(), &Listener::OnA);
    // Entries match by target and method, not by object identity, so b alone is left.
    EXPECT_EQ(IntAction::Remove(ab.Get(), otherA.Get()).Get(), b.Get());
    // Same method on another target is a different entry.
    Ref<Listener> other = managed::New<Listener>();
    Ref<IntAction> foreign = IntAction::Create(other.Get(), &Listener::OnA);
    EXPECT_EQ(IntAction::Remove(ab.Get(), foreign.Get()).Get(), ab.Get());
}

TEST_F(DelegateTest, EqualityFollowsTheInvocationList)
{
    Ref<IntAction> ab1 = Chain({a.Get(), b.Get()});
    // The Ref that Create returns lives until the end of this statement, so its raw pointer stays
    // valid while Chain combines it.
    Ref<IntAction> ab2 = Chain({IntAction::Create(m_Listener.Get(), &Listener::OnA).Get(), b.Get()});
    Ref<IntAction> ba = Chain({b.Get(), a.Get()});
    EXPECT_TRUE(ab1->Equals(ab2.Get()));
    // Equal lists must hash alike even though their first entries are separate objects. Nothing is
    // asked of the hashes of unequal lists, which may collide.
    EXPECT_EQ(ab1->GetHashCode(), ab2->GetHashCode());
    EXPECT_FALSE(ab1->Equals(ba.Get()));
    EXPECT_FALSE(a->Equals(b.Get()));

    Ref<managed::Array<Ref<Delegate>>> list = ab1->GetInvocationList();
    ASSERT_EQ(list->GetLength(), 2);
    EXPECT_EQ((*list)[0].Get(), a.Get());
    EXPECT_EQ((*list)[1].Get(), b.Get());
}

TEST_F(DelegateTest, StaticFunctionsLambdasAndResults)
{
    g_StaticCalls = 0;
    Ref<IntAction> s = IntAction::Create(&CountStatic);
    Ref<IntAction> twice = IntAction::Combine(s.Get(), s.Get());
    twice->Invoke(5);
    EXPECT_EQ(g_StaticCalls, 10);
    // The removed chain is a separate object with the same two entries, so it matches the whole
    // list and null is left.
    EXPECT_FALSE(IntAction::Remove(twice.Get(), Chain({s.Get(), s.Get()}).Get()));
    EXPECT_FALSE(s->GetTarget());

    int32_t offset = 100;
    // Captures offset by value, so the delegate carries its own copy of 100.
    Ref<IntToInt> add = IntToInt::Create([offset](int32_t v) { return v + offset; });
    Ref<IntToInt> scale = IntToInt::Create(m_Listener.Get(), &Listener::Scale);
    EXPECT_EQ(add->Invoke(1), 101);
    // A combined function answers the last entry's result.
    EXPECT_EQ(IntToInt::Combine(add.Get(), scale.Get())->Invoke(2), 6);
    // Both entries run: scale gives 6 first, then add gives 102, and the earlier result is
    // dropped.
    EXPECT_EQ(IntToInt::Combine(scale.Get(), add.Get())->Invoke(2), 102);

    Ref<Action<>> none = Action<>::Create([] { ++g_StaticCalls; });
    none->Invoke();
    EXPECT_EQ(g_StaticCalls, 11);
    EXPECT_STREQ(Action<>::StaticClass()->GetFullName().c_str(), "System.Action");
    // The number after the backtick counts the type arguments, for Func with the result type
    // included: one int parameter and an int result make 2.
    EXPECT_STREQ(IntToInt::StaticClass()->GetName(), "Func`2");
    EXPECT_STREQ(IntAction::StaticClass()->GetName(), "Action`1");
}

TEST_F(DelegateTest, AnExceptionStopsTheCallsAndMismatchedClassesAreRefused)
{
    Ref<IntAction> failing = IntAction::Create(m_Listener.Get(), &Listener::Throw);
    Ref<IntAction> chain = Chain({a.Get(), failing.Get(), b.Get()});
    g_Calls.clear();
    EXPECT_EQ(CatchManaged([&] { chain->Invoke(7); }), "System.InvalidOperationException: listener failed");
    // Throw raises before it logs anything and b is never reached, so only the entry ahead of it
    // shows.
    EXPECT_EQ(g_Calls, "A7 ");

    Ref<Action<>> other = Action<>::Create([] {});
    EXPECT_EQ(CatchManaged([&] { Delegate::Combine(a.Get(), other.Get()); }),
              "System.ArgumentException: Delegates must be of the same type.");
    // Unlike Combine, Remove does not raise for another delegate class: it finds no match and
    // answers the source.
    EXPECT_EQ(Delegate::Remove(a.Get(), other.Get()).Get(), a.Get());
    EXPECT_EQ(
        CatchManaged([] { IntAction::Create(static_cast<Listener*>(nullptr), &Listener::OnA); }).rfind("System.ArgumentNullException", 0),
        0u);
}

TEST_F(DelegateTest, BindsInterfaceMethods)
{
    Ref<managed::ManualResetEvent> event = managed::New<managed::ManualResetEvent>();
    managed::IDisposable* disposable = event.Get();
    // Bound through an interface pointer, yet GetTarget must answer the event object itself.
    Ref<Action<>> dispose = Action<>::Create(disposable, &managed::IDisposable::Dispose);
    EXPECT_EQ(dispose->GetTarget().Get(), event.Get());
    dispose->Invoke();
    // The event refuses Set once disposed, which shows that Invoke reached its Dispose. rfind from
    // position 0 matches only at the start, so the message after the class name is left open.
    EXPECT_EQ(CatchManaged([&] { event->Set(); }).rfind("System.ObjectDisposedException", 0), 0u);
}

TEST_F(DelegateTest, ACallMayDropTheLastReferenceToItsDelegate)
{
    // A function, a member of a target nothing else holds, and a combination
    // of both kinds: each call completes and answers its result.
    g_Held = IntToInt::Create(&DropHeldAndDouble);
    EXPECT_EQ(g_Held->Invoke(4), 8);
    EXPECT_FALSE(g_Held);

    // The Ref from New ends with this statement, which leaves the delegate as the target's only
    // holder.
    g_Held = IntToInt::Create(managed::New<HeldTarget>().Get(), &HeldTarget::DropHeldAndScale);
    EXPECT_EQ(g_Held->Invoke(4), 20);
    EXPECT_FALSE(g_Held);

    // The first entry drops the delegate while the second has yet to run. An answer of 4 * 3 = 12
    // instead of 8 shows that the list was still walked to its end.
    g_Held = IntToInt::Combine(IntToInt::Create(&DropHeldAndDouble).Get(), IntToInt::Create(m_Listener.Get(), &Listener::Scale).Get());
    EXPECT_EQ(g_Held->Invoke(4), 12);
    EXPECT_FALSE(g_Held);
}

TEST_F(DelegateTest, InvokeThroughTheDescribedMethod)
{
    const managed::Method* invoke = IntAction::StaticClass()->FindMethod("Invoke", 1);
    ASSERT_NE(invoke, nullptr);
    int32_t argument = 4;
    void* args[] = {&argument};
    g_Calls.clear();
    // The thunk takes the object and an array of pointers to the arguments, so the int goes in by
    // its address. The combined delegate is a temporary that lives until the call is over.
    invoke->GetThunk()(IntAction::Combine(a.Get(), b.Get()).Get(), args);
    EXPECT_EQ(g_Calls, "A4 B4 ");
}
TEST_F(DelegateTest, FieldEventHelpersCombineInOrderAndRemoveTheLastMatch)
{
    Ref<IntAction> field;
    managed::CombineIntoField(field, a.Get());
    managed::CombineIntoField(field, b.Get());
    managed::CombineIntoField(field, a.Get());
    EXPECT_EQ(Run(field.Get()), "A1 B1 A1 ");
    managed::RemoveFromField(field, a.Get());
    EXPECT_EQ(Run(field.Get()), "A1 B1 ");
    // Removing null changes nothing, just as Remove does with a null second argument.
    managed::RemoveFromField(field, static_cast<IntAction*>(nullptr));
    EXPECT_EQ(Run(field.Get()), "A1 B1 ");

    // ReadField answers a counted reference of its own.
    const int32_t countBefore = field->GetRefCount();
    {
        Ref<IntAction> read = managed::ReadField(field);
        EXPECT_EQ(read, field);
        EXPECT_EQ(field->GetRefCount(), countBefore + 1);
    }
    // The inner scope has ended and read has given its reference back.
    EXPECT_EQ(field->GetRefCount(), countBefore);

    // A change that raises leaves the field as it was.
    Ref<IntAction> before = field;
    EXPECT_EQ(CatchManaged(
                  [&]
                  {
                      // The callback raises before it can answer a new delegate, so there is
                      // nothing to store in the field.
                      managed::ChangeField(field, a.Get(),
                                           [](IntAction*, IntAction*) -> Ref<IntAction>
                                           { managed::RaiseInvalidOperationException("refused"); });
                  }),
              "System.InvalidOperationException: refused");
    EXPECT_EQ(field, before);

    managed::RemoveFromField(field, a.Get());
    managed::RemoveFromField(field, b.Get());
    // The field held a b, so taking out both entries leaves null and not an empty delegate.
    EXPECT_FALSE(field);
    EXPECT_FALSE(managed::ReadField(field));
}
} // namespace
