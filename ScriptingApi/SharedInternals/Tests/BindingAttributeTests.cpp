/*
 * Checks the binding attributes as managed objects: which constructor arguments they refuse, which
 * fields each constructor sets, and how TextFormat fills its placeholders. The fixture starts the
 * runtime and loads the assembly before an attribute is created. Failures are compared as text,
 * with RaisedBy turning a managed exception into a string and Utf8 making a null string visible.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/SharedInternals/BindingAttributes.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using managed::New;
using managed::Ref;
using managed::String;
namespace vb = VeltoEngine::Bindings;

class BindingAttributeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static runs its initializer once per process, so the runtime is
        // initialized and the assembly loaded for the first test only, although SetUp runs before
        // each one. Initialization has to come before the load.
        static const bool ready = []
        {
            managed::InitializeRuntime();
            managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
            return true;
        }();
        (void)ready;
    }
};

// The class of the exception the call raised and its parameter name.
template <class F> std::string RaisedBy(F&& call)
{
    // Turns the outcome into one comparable string: a null header gives
    // "System.ArgumentNullException header", the class name, a space and the parameter name.
    // Exceptions that are not ManagedException pass through and fail the test.
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        std::string text = e.GetException()->GetClass()->GetFullName().c_str();
        // The cast also has to accept derived classes, since the ArgumentNullException cases
        // expect a parameter name too. Other managed exceptions yield the class name alone.
        if (Ref<managed::ArgumentException> argument = managed::As<managed::ArgumentException>(e.GetException().Get()))
            text += std::string(" ") + String::ToUTF8(argument->GetParamName().Get()).c_str();
        return text;
    }
    // An empty result means that the call raised nothing, which is what the "header given" case
    // expects.
    return "";
}

std::string Utf8(const Ref<String>& text)
{
    // The marker keeps a null string apart from an empty one, which would otherwise print the
    // same.
    return text ? String::ToUTF8(text.Get()).c_str() : "<null>";
}

TEST_F(BindingAttributeTest, NamingTextsRefuseNullAndEmpty)
{
    Ref<String> empty = String::Create("");
    // The calls run while the array is being initialized, so each outcome is already stored when
    // the loop compares it. Null and empty are separate cases because they raise different
    // exception classes.
    const struct
    {
        const char* what;
        std::string raised;
        std::string expected;
    } cases[] = {
        {"header null", RaisedBy([] { New<vb::BindingHeaderAttribute>(nullptr); }), "System.ArgumentNullException header"},
        {"header empty", RaisedBy([&] { New<vb::BindingHeaderAttribute>(empty.Get()); }), "System.ArgumentException header"},
        {"method null", RaisedBy([] { New<vb::BindingMethodAttribute>(static_cast<String*>(nullptr)); }), "System.ArgumentNullException name"},
        {"method empty", RaisedBy([&] { New<vb::BindingMethodAttribute>(empty.Get(), true); }), "System.ArgumentException name"},
        {"free function empty", RaisedBy([&] { New<vb::BindingFreeFunctionAttribute>(empty.Get()); }), "System.ArgumentException name"},
        {"name null", RaisedBy([] { New<vb::BindingNameAttribute>(nullptr); }), "System.ArgumentNullException name"},
        {"type header empty", RaisedBy([&] { New<vb::BindingTypeAttribute>(empty.Get()); }), "System.ArgumentException header"},
        {"header given", RaisedBy([] { New<vb::BindingHeaderAttribute>(String::Create("Runtime/Export/Debug.bindings").Get()); }), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.raised, c.expected) << c.what;
}

TEST_F(BindingAttributeTest, ConstructorsSetTheirFieldsAndLeaveTheDefaults)
{
    // The constructor without arguments leaves the name null and does not raise, while passing a
    // null name explicitly is refused.
    Ref<vb::BindingMethodAttribute> nameless = New<vb::BindingMethodAttribute>();
    EXPECT_EQ(Utf8(nameless->Get_name()), "<null>");
    EXPECT_FALSE(nameless->Get_isThreadSafe() || nameless->Get_isFreeFunction() || nameless->Get_throwsException() || nameless->Get_hasExplicitThis());

    // The second argument sets the thread-safe flag, and the free-function flag comes from the
    // class itself, with or without a name.
    Ref<vb::BindingFreeFunctionAttribute> free = New<vb::BindingFreeFunctionAttribute>(String::Create("IsWorldPlaying").Get(), true);
    EXPECT_TRUE(free->Get_isFreeFunction());
    EXPECT_TRUE(free->Get_isThreadSafe());
    EXPECT_TRUE(New<vb::BindingFreeFunctionAttribute>()->Get_isFreeFunction());
    EXPECT_TRUE(New<vb::BindingThreadSafeAttribute>()->Get_isThreadSafe());
    EXPECT_TRUE(New<vb::BindingThrowsAttribute>()->Get_throwsException());

    Ref<vb::BindingPropertyAttribute> field = New<vb::BindingPropertyAttribute>(String::Create("left").Get(), false, 1);
    EXPECT_EQ(field->Get_targetType(), 1);
    EXPECT_FALSE(field->Get_isFreeFunction());

    // Given only a name, the constructor builds the declaration by putting "struct " in front:
    // "AABB" becomes "struct AABB". With two texts the second is kept as written, including its
    // semicolon.
    Ref<vb::BindingClassAttribute> named = New<vb::BindingClassAttribute>(String::Create("AABB").Get());
    EXPECT_EQ(Utf8(named->Get_declaration()), "struct AABB");
    Ref<vb::BindingClassAttribute> declared =
        New<vb::BindingClassAttribute>(String::Create("BitField").Get(), String::Create("struct BitField;").Get());
    EXPECT_EQ(Utf8(declared->Get_declaration()), "struct BitField;");

    EXPECT_TRUE(New<vb::BindingConditionAttribute>(String::Create("PLATFORM_IOS").Get())->Get_enabled());
    EXPECT_EQ(New<vb::BindingStaticAccessorAttribute>(String::Create("AsyncOperationBindings").Get(), 2)->Get_accessorType(), 2);
    // The overload that starts with the options number leaves the header null, so code that reads
    // the header has to allow for that.
    Ref<vb::BindingTypeAttribute> intermediate = New<vb::BindingTypeAttribute>(1, String::Create("MonoHumanBone").Get());
    EXPECT_EQ(intermediate->Get_codegenOptions(), 1);
    EXPECT_EQ(Utf8(intermediate->Get_header()), "<null>");
    EXPECT_FALSE(New<vb::UnmarshalledArgumentAttribute>()->Get_asPointer());
    EXPECT_TRUE(New<vb::TypeInferredQueryAttribute>()->Get_enabled());
}

TEST_F(BindingAttributeTest, TextFormatFormatsLikeStringFormat)
{
    // Arguments travel as an array of object references, so the integer must be boxed. {0} takes
    // the boxed 3 and {1} takes "cubes".
    Ref<managed::Array<Ref<managed::Object>>> args = managed::NewArray<Ref<managed::Object>>(2);
    (*args)[0] = managed::Box(int32_t(3));
    (*args)[1] = String::Create("cubes");
    EXPECT_EQ(Utf8(VeltoEngine::TextFormat::Format(String::Create("{0} {1}").Get(), args.Get())), "3 cubes");
}
} // namespace
