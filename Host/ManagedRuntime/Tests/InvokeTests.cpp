/*
 * Calls described methods by name through Invoke and checks how arguments, results and exceptions
 * cross that boundary. The test classes list their methods in Describe functions, where FindMethod
 * then finds them. Arguments travel as an array of pointers, holding the address of a value or the
 * object itself for a reference, and value results come back boxed. An exception does not leave
 * Invoke; it lands in the caller's slot, if one was passed.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

using namespace managed;

namespace managedtest
{

namespace
{
// Fails in three ways, with a managed exception, a std::exception and a plain int, since Invoke
// has to turn each into a managed exception differently. The two static methods cover by-reference
// and null arguments.
class Thrower : public Object
{
    MANAGED_CLASS(Thrower, Object)

public:
    Ref<String> Managed() { RaiseArgumentException("bad argument", "value"); }
    int32_t Native() { throw std::runtime_error("native failure"); }
    void Unknown() { throw 42; }
    static void Swap(int32_t& a, int32_t& b)
    {
        int32_t t = a;
        a = b;
        b = t;
    }
    static Ref<String> Describe(Object* object) { return object ? object->ToString() : String::Create("null"); }
};

void Thrower::Describe(ClassBuilder<Thrower>& d)
{
    d.Name("ManagedTests", "Thrower", kTestAssembly);
    d.Method<&Thrower::Managed>("Managed");
    d.Method<&Thrower::Native>("Native");
    d.Method<&Thrower::Unknown>("Unknown");
    d.Method<&Thrower::Swap>("Swap").Params({"a", "b"});
    // Describe is also the name of the function that fills the ClassBuilder, so the signature has
    // to be spelled out to select the overload that takes an object. Managed code sees it under
    // another name.
    d.Method<Ref<String>(Object*), &Thrower::Describe>("DescribeObject").Params({"o"});
}
MANAGED_CLASS_DEFINE(Thrower)

// A value type with an instance method.
struct Counter
{
    MANAGED_STRUCT(Counter)
    int32_t value;
    // Changes the struct itself and also returns the new value, so a caller can tell a run on the
    // original from a run on a copy.
    int32_t Add(int32_t amount)
    {
        value += amount;
        return value;
    }
};

void Counter::Describe(ClassBuilder<Counter>& d)
{
    d.Name("ManagedTests", "Counter", kTestAssembly);
    d.Field("value", &Counter::value, kFieldPublic);
    d.Method<&Counter::Add>("Add").Params({"amount"});
}
MANAGED_CLASS_DEFINE(Counter)

// Properties, an indexer and overloads (one of them a member template).
class Gauge : public Object
{
    MANAGED_CLASS(Gauge, Object)

public:
    int32_t GetLevel() const { return m_Level; }
    void SetLevel(int32_t level) { m_Level = level; }
    // Index 0 selects m_Level; every other index, negative ones included, selects m_Reserve.
    // SetPart follows the same rule.
    int32_t GetPart(int32_t index) const { return index == 0 ? m_Level : m_Reserve; }
    void SetPart(int32_t index, int32_t value) { (index == 0 ? m_Level : m_Reserve) = value; }
    int32_t Scale(int32_t factor) const { return m_Level * factor; }
    float Scale(float factor) const { return static_cast<float>(m_Level) * factor; }
    // Left out of Describe, so two Scale methods are visible to managed code and not three. The
    // signatures given there still have to select past this template.
    template <class U> int32_t Scale(const Ref<U>&) const { return -1; }

    int32_t m_Level = 0;
    int32_t m_Reserve = 0;
};

void Gauge::Describe(ClassBuilder<Gauge>& d)
{
    d.Name("ManagedTests", "Gauge", kTestAssembly);
    d.Field("m_Level", &Gauge::m_Level, kFieldPrivate);
    d.Field("m_Reserve", &Gauge::m_Reserve, kFieldPrivate);
    // The access applies to the setter alone: get_Level stays public while set_Level becomes
    // family.
    d.Property<&Gauge::GetLevel, &Gauge::SetLevel>("Level").SetterAccess(kMethodFamily);
    // Only the index is named here. The setter's last parameter gets the name "value" on its own.
    d.Property<&Gauge::GetPart, &Gauge::SetPart>("Item").Params({"index"});
    // &Gauge::Scale alone is ambiguous. The signature, with its const, picks the overload.
    d.Method<int32_t(int32_t) const, &Gauge::Scale>("Scale").Params({"factor"});
    d.Method<float(float) const, &Gauge::Scale>("Scale").Params({"factor"});
}
MANAGED_CLASS_DEFINE(Gauge)

std::string MessageOf(const Ref<Exception>& exception)
{
    // Joins the class name and the message, as in "System.Exception: native failure". Without an
    // exception it gives an empty string, so a comparison with an expected text fails cleanly and
    // nothing null is read.
    return exception
               ? std::string(exception->GetClass()->GetFullName().c_str()) + ": " + String::ToUTF8(exception->GetMessage().Get()).c_str()
               : "";
}
} // namespace

class InvokeTest : public ManagedTest
{
};

TEST_F(InvokeTest, ThrowingMethodReturnsNullWithTheExceptionInTheSlot)
{
    Ref<Thrower> thrower = New<Thrower>();
    Ref<Exception> exception;
    Ref<Object> result = Invoke(Thrower::StaticClass()->FindMethod("Managed"), thrower.Get(), nullptr, &exception);
    EXPECT_EQ(nullptr, result);
    ASSERT_TRUE(exception);
    EXPECT_EQ("System.ArgumentException: bad argument", MessageOf(exception));
    // The parameter name is kept apart from the message, which reads just "bad argument".
    EXPECT_STREQ("value", String::ToUTF8(static_cast<ArgumentException*>(exception.Get())->GetParamName().Get()).c_str());
}

TEST_F(InvokeTest, NothingEscapesTheBoundary)
{
    Ref<Thrower> thrower = New<Thrower>();
    Ref<Exception> exception;
    EXPECT_NO_THROW(Invoke(Thrower::StaticClass()->FindMethod("Native"), thrower.Get(), nullptr, &exception));
    // The text of what() becomes the message of a plain System.Exception.
    EXPECT_EQ("System.Exception: native failure", MessageOf(exception));
    EXPECT_NO_THROW(Invoke(Thrower::StaticClass()->FindMethod("Unknown"), thrower.Get(), nullptr, &exception));
    // A thrown int carries no text, so a fixed message stands in. The slot is reused between
    // calls, and each failure replaces the exception before it.
    EXPECT_EQ("System.Exception: A native exception was thrown.", MessageOf(exception));
    // A caller that does not care passes no slot.
    EXPECT_NO_THROW(Invoke(Thrower::StaticClass()->FindMethod("Managed"), thrower.Get(), nullptr, nullptr));
    // Even a null method is reported through the slot, as an exception of its own kind.
    EXPECT_NO_THROW(Invoke(nullptr, thrower.Get(), nullptr, &exception));
    EXPECT_EQ("System.ArgumentNullException: Value cannot be null.", MessageOf(exception));
}

TEST_F(InvokeTest, InstanceMethodOnNullTargetRaisesNullReference)
{
    Ref<Exception> exception;
    int32_t amount = 1;
    // The argument is valid, which leaves the null target as the only thing wrong with the call.
    void* args[] = {&amount};
    EXPECT_EQ(nullptr, Invoke(TestPlayer::StaticClass()->FindMethod("Heal"), nullptr, args, &exception));
    EXPECT_EQ("System.NullReferenceException: Object reference not set to an instance of an object.", MessageOf(exception));
}

TEST_F(InvokeTest, ArgumentsAndResultsCrossAsTheirKinds)
{
    Ref<TestPlayer> player = New<TestPlayer>();
    Ref<Exception> exception;

    int32_t amount = 5;
    // A value argument is passed by its address.
    void* healArgs[] = {&amount};
    Ref<Object> health = Invoke(TestPlayer::StaticClass()->FindMethod("Heal"), player.Get(), healArgs, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(5, Unbox<int32_t>(health.Get()));
    EXPECT_EQ(5, player->m_Health);

    Ref<String> name = String::Create("Bo");
    // A reference argument is passed as the object pointer itself, not as the address of a Ref.
    void* renameArgs[] = {name.Get()};
    // A null result does not prove success, since a failed call returns null as well. The check on
    // m_Name shows that the method ran.
    EXPECT_EQ(nullptr, Invoke(TestPlayer::StaticClass()->FindMethod("Rename"), player.Get(), renameArgs, &exception));
    EXPECT_EQ(name, player->m_Name);

    // A reference argument of the wrong class is refused, not reinterpreted.
    void* wrongArgs[] = {player.Get()};
    Invoke(TestPlayer::StaticClass()->FindMethod("Rename"), player.Get(), wrongArgs, &exception);
    EXPECT_EQ("System.ArgumentException: Object of type 'ManagedTests.Player' cannot be converted to type 'System.String'.",
              MessageOf(exception));

    int32_t value = 21;
    void* twiceArgs[] = {&value};
    // A static method needs no target, so null is accepted here where Heal was refused.
    Ref<Object> twice = Invoke(TestPlayer::StaticClass()->FindMethod("Twice"), nullptr, twiceArgs, &exception);
    EXPECT_EQ(42, Unbox<int32_t>(twice.Get()));

    int32_t a = 1, b = 2;
    void* swapArgs[] = {&a, &b};
    const Method* swap = Thrower::StaticClass()->FindMethod("Swap");
    // For a by-reference parameter the array holds the address of the caller's own variable, so
    // Swap writes straight into a and b.
    EXPECT_EQ(1, swap->GetParameterType(0).byRef);
    Invoke(swap, nullptr, swapArgs, &exception);
    EXPECT_EQ(2, a);
    EXPECT_EQ(1, b);

    // A null entry is a null reference and reaches the method as such, which answers with the text
    // "null".
    void* nullArgs[] = {nullptr};
    Ref<Object> text = Invoke(Thrower::StaticClass()->FindMethod("DescribeObject"), nullptr, nullArgs, &exception);
    EXPECT_TRUE(static_cast<String*>(text.Get())->EqualsUTF8("null"));
}

TEST_F(InvokeTest, ValueTypeMethodRunsOnTheValueInPlace)
{
    Counter counter{10};
    int32_t amount = 3;
    void* args[] = {&amount};
    Ref<Exception> exception;
    // The target of a value type's method is the address of the value, not of a box. Add therefore
    // changes counter itself, from 10 to 13.
    Ref<Object> result = Invoke(Counter::StaticClass()->FindMethod("Add"), &counter, args, &exception);
    EXPECT_EQ(13, Unbox<int32_t>(result.Get()));
    EXPECT_EQ(13, counter.value);

    // On a box: the value's address is 16 bytes in.
    Ref<Object> box = Box(Counter{1});
    // The amount is still 3, so the boxed 1 becomes 4. It is changed inside the box, where the
    // Unbox below reads it.
    Invoke(Counter::StaticClass()->FindMethod("Add"), UnboxAddress(box.Get()), args, &exception);
    EXPECT_EQ(4, Unbox<Counter>(box.Get()).value);
}

TEST_F(InvokeTest, VirtualMethodsDispatchOnTheObject)
{
    Ref<TestSquare> square = New<TestSquare>();
    Ref<Exception> exception;
    const Method* interfaceMethod = ITestShape::StaticClass()->FindMethod("CountCorners");
    Ref<Object> corners = Invoke(interfaceMethod, square.Get(), nullptr, &exception);
    EXPECT_EQ(4, Unbox<int32_t>(corners.Get()));
    // Resolving the interface's method against the object's class yields the class's own Method,
    // the one the call above ended in.
    EXPECT_EQ(TestSquare::StaticClass()->FindMethod("CountCorners"), square->GetClass()->ResolveVirtualMethod(interfaceMethod));

    // Found on Object but run on the square, so the text carries the name of the object's real
    // class.
    Ref<Object> text = Invoke(Object::StaticClass()->FindMethod("ToString"), square.Get(), nullptr, &exception);
    EXPECT_TRUE(static_cast<String*>(text.Get())->EqualsUTF8("ManagedTests.Square"));
}

TEST_F(InvokeTest, PropertiesAndOverloadsAreDescribedAsManagedCodeSeesThem)
{
    const Class* klass = Gauge::StaticClass();
    struct Expected
    {
        const char* name;
        uint32_t flags;
        std::vector<std::string> parameters;
    };
    // Each Property call makes two methods, with get_ or set_ before its name and the special-name
    // flag set. An indexer's setter takes the index first and the value last.
    const Expected accessors[] = {
        {"get_Level", kMethodPublic | kMethodSpecialName, {}},
        {"set_Level", kMethodFamily | kMethodSpecialName, {"value"}},
        {"get_Item", kMethodPublic | kMethodSpecialName, {"index"}},
        {"set_Item", kMethodPublic | kMethodSpecialName, {"index", "value"}},
    };
    for (const Expected& expected : accessors)
    {
        const Method* method = klass->FindMethod(expected.name);
        ASSERT_NE(nullptr, method) << expected.name;
        EXPECT_EQ(expected.flags, method->GetFlags()) << expected.name;
        // Must stop the test on a mismatch, because the loop below uses the method's own count to
        // index expected.parameters.
        ASSERT_EQ(expected.parameters.size(), static_cast<size_t>(method->GetParameterCount())) << expected.name;
        for (int i = 0; i < method->GetParameterCount(); ++i)
            EXPECT_EQ(expected.parameters[i], method->GetParameterName(i)) << expected.name;
    }

    Ref<Gauge> gauge = New<Gauge>();
    Ref<Exception> exception;
    int32_t index = 1, value = 9, level = 3;
    void* setItemArgs[] = {&index, &value};
    // Index 1 selects the reserve, so the 9 goes to m_Reserve and m_Level is untouched.
    Invoke(klass->FindMethod("set_Item"), gauge.Get(), setItemArgs, &exception);
    void* setLevelArgs[] = {&level};
    // The setter is described as family, yet Invoke runs it: the access flag describes the method
    // and does not block the call.
    Invoke(klass->FindMethod("set_Level"), gauge.Get(), setLevelArgs, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(9, gauge->m_Reserve);
    EXPECT_EQ(3, Unbox<int32_t>(Invoke(klass->FindMethod("get_Level"), gauge.Get(), nullptr, &exception).Get()));

    // Each overload keeps its own parameter type and thunk.
    int found = 0;
    // FindMethod takes just a name and cannot tell the overloads apart, so the test goes through
    // the whole method list.
    for (const Method* method : klass->GetMethods())
    {
        if (std::strcmp(method->GetName(), "Scale") != 0)
            continue;
        ++found;
        int32_t intFactor = 2;
        float floatFactor = 0.5f;
        // The pointer has no type of its own, so it must lead to a value of the parameter's type.
        // The bits of an int read as a float would give a wrong factor.
        void* args[] = {method->GetParameterType(0).klass == ClassOf<float>::Get() ? static_cast<void*>(&floatFactor)
                                                                                   : static_cast<void*>(&intFactor)};
        Ref<Object> result = Invoke(method, gauge.Get(), args, &exception);
        // The level is 3 from set_Level above, so the float overload gives 3 * 0.5 = 1.5 and the
        // int overload 3 * 2 = 6.
        if (method->GetParameterType(0).klass == ClassOf<float>::Get())
            EXPECT_EQ(1.5f, Unbox<float>(result.Get()));
        else
            EXPECT_EQ(6, Unbox<int32_t>(result.Get()));
    }
    EXPECT_EQ(2, found);
}

} // namespace managedtest
