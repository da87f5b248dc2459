/*
 * Exercises ReflectionHelpers on a small managed class described in the test itself, and checks
 * that ObjectStack is a thin class over the class library's Stack. The description registers
 * methods by name, FindMethod looks them up, and the helpers turn them into delegates that are
 * then invoked. Refusals are read from the text CallAndCatch returns, where find giving 0 means
 * the text begins with that exception kind.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "ScriptingApi/Core/ReflectionHelpers.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

// Offers one instance method and one static method, since the two delegate helpers differ in which
// of them they accept.
class HelperTarget : public managed::Object
{
    MANAGED_CLASS(HelperTarget, managed::Object)

public:
    void Set(int32_t value) { m_Value = value; }
    static int32_t Doubled(int32_t value) { return value * 2; }

    int32_t m_Value = 0;
};

void HelperTarget::Describe(managed::ClassBuilder<HelperTarget>& d)
{
    d.Name("Game", "HelperTarget", "ReflectionHelpersTests.dll");
    // Private to reflection only; the C++ member is public, so the test can read it directly.
    d.Field("m_Value", &HelperTarget::m_Value, managed::kFieldPrivate);
    d.Method<&HelperTarget::Set>("Set").Params({"value"});
    d.Method<&HelperTarget::Doubled>("Doubled").Params({"value"});
}
MANAGED_CLASS_DEFINE(HelperTarget)

using ReflectionHelpersTest = apitest::ScriptingApiTest;

TEST_F(ReflectionHelpersTest, DelegatesOverDescribedMethods)
{
    using namespace managed;
    Ref<HelperTarget> target = New<HelperTarget>();
    const Method* set = HelperTarget::StaticClass()->FindMethod("Set");
    Ref<Delegate> bound = ve::ReflectionHelpers::CreateDelegate(set, Action<int32_t>::StaticClass(), target.Get());
    // The cast holds because the delegate was created from this very class. Invoke(7) runs Set on
    // the bound target.
    static_cast<Action<int32_t>*>(bound.Get())->Invoke(7);
    EXPECT_EQ(7, target->m_Value);
    EXPECT_EQ(set, ve::ReflectionHelpers::GetMethodInfo(bound.Get()).GetMethod());
    EXPECT_EQ("System.NullReferenceException: Object reference not set to an instance of an object.",
              apitest::CallAndCatch([] { ve::ReflectionHelpers::GetMethodInfo(nullptr); }));
    // Set takes an integer and Action<> passes none, so the signatures do not fit.
    EXPECT_EQ(0u, apitest::CallAndCatch([&] { ve::ReflectionHelpers::CreateDelegate(set, Action<>::StaticClass(), target.Get()); })
                      .find("System.ArgumentException: "));

    const Method* doubled = HelperTarget::StaticClass()->FindMethod("Doubled");
    Ref<Delegate> twice = ve::ReflectionHelpers::CreateStaticDelegate(Func<int32_t, int32_t>::StaticClass(), doubled);
    using IntToInt = Func<int32_t, int32_t>;
    EXPECT_EQ(8, static_cast<IntToInt*>(twice.Get())->Invoke(4));
    // The signature fits here; the refusal comes from Set being an instance method with no target
    // to bind.
    EXPECT_EQ(0u, apitest::CallAndCatch([&] { ve::ReflectionHelpers::CreateStaticDelegate(Action<int32_t>::StaticClass(), set); })
                      .find("System.ArgumentException: "));

    EXPECT_EQ(ve::ReflectionHelpers::StaticClass(), FindClassByTypeName("VeltoEngine.ReflectionHelpers, VeltoEngine.CoreModule"));
}
// The core module's object stack is the class library's stack by name.
TEST_F(ReflectionHelpersTest, TheObjectStackIsTheClassLibrarysStack)
{
    using namespace managed;
    EXPECT_EQ(ve::ObjectStack::StaticClass()->GetParent(), Collections::Stack::StaticClass());
    EXPECT_EQ(ve::ObjectStack::StaticClass(), FindClassByTypeName("VeltoEngine.ObjectStack, VeltoEngine.CoreModule"));
    Ref<ve::ObjectStack> stack = New<ve::ObjectStack>();
    Ref<String> top = String::Create("top");
    stack->Push(top.Get());
    // Pop has to return the very object pushed, not an equal text.
    EXPECT_EQ(stack->Pop().Get(), top.Get());
    EXPECT_EQ(stack->get_Count(), 0);
}
} // namespace
