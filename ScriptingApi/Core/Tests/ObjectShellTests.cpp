/*
 * Pins down what scripts observe through a managed shell while its native object is alive and
 * after it is destroyed: equality, hash codes, names, strict calls, the lookup of internal calls
 * and cloning. A shell outlives its native object, so several tests take a shell, destroy the
 * native side and then question the shell again. Exceptions come back from CallAndCatch as one
 * string of class name and message, and an empty string means none was raised. Tracked references
 * and a parameter attribute are covered too, as their equality treats null in its own way.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Scripting/Object.bindings.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Scripting/NativeCallRegistration.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/TrackedReference.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

class ObjectShellTest : public apitest::ScriptingApiTest
{
};

// Reads the name through the managed getter, so the text makes the whole trip from the native
// object to a managed string and back to UTF-8. The std::string copies the characters before the
// temporary conversion result ends.
std::string NameOf(ve::Object* object)
{
    return managed::String::ToUTF8(object->get_name().Get()).c_str();
}

TEST_F(ObjectShellTest, ADestroyedShellReadsAsNullToTheEngineButNotToAReferenceTest)
{
    GameObject& native = MakeGameObject("Cube");
    Ref<ve::Object> shell = ShellOf(&native);
    // Kept from the time the object was alive. The hash must be the same after the destruction, or
    // a shell used as a key in a hashed container could no longer be found there.
    const int32_t hash = shell->GetHashCode();
    EXPECT_NE(shell->GetInstanceID(), 0);
    EXPECT_EQ(shell->GetInstanceID(), native.GetInstanceID());
    EXPECT_TRUE(ve::Object::op_Implicit(shell.Get()));
    EXPECT_FALSE(shell->Equals(nullptr));

    DestroyObjectImmediate(&native);
    // The engine's operators take a destroyed shell as null on either side, although the pointer
    // itself is still set, as the plain comparison below shows.
    EXPECT_TRUE(ve::Object::op_Equality(shell.Get(), nullptr));
    EXPECT_FALSE(ve::Object::op_Inequality(nullptr, shell.Get()));
    EXPECT_NE(shell.Get(), nullptr);
    EXPECT_TRUE(shell->Equals(nullptr));
    EXPECT_FALSE(ve::Object::op_Implicit(shell.Get()));
    // The ID falls to 0 with the native object while the hash stays, so the hash cannot simply be
    // the current answer of GetInstanceID.
    EXPECT_EQ(shell->GetInstanceID(), 0);
    EXPECT_EQ(shell->GetHashCode(), hash);
    EXPECT_EQ(std::string(managed::String::ToUTF8(shell->ToString().Get()).c_str()), "null");
}

// Tracked references compare by the record they name; null stands for a
// record that is gone.
TEST_F(ObjectShellTest, TrackedReferencesCompareByTheirRecordsAndNullEqualsAGoneOne)
{
    // Makes a reference that names a bare number. No record lies behind these addresses, so
    // comparing and hashing may use only the value.
    auto reference = [](intptr_t address)
    {
        Ref<ve::TrackedReference> made = managed::New<ve::TrackedReference>();
        made->m_Ptr = address;
        return made;
    };
    Ref<ve::TrackedReference> gone = reference(0), first = reference(0x40), alsoFirst = reference(0x40), second = reference(0x80),
                              alsoGone = reference(0);
    // Null stands on either side in turn, because the operator has to be symmetric. The last row
    // pairs two separate references that both hold 0: they count as equal because both records are
    // gone.
    const struct
    {
        ve::TrackedReference* x;
        ve::TrackedReference* y;
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true},           {nullptr, gone.Get(), true},        {gone.Get(), nullptr, true},
        {nullptr, first.Get(), false},      {first.Get(), nullptr, false},      {first.Get(), alsoFirst.Get(), true},
        {first.Get(), second.Get(), false}, {gone.Get(), alsoGone.Get(), true},
    };
    for (const auto& c : cases)
    {
        // On failure, -1 is printed for a null operand, since 0 is already the address of a gone
        // reference.
        EXPECT_EQ(ve::TrackedReference::op_Equality(c.x, c.y), c.equal)
            << (c.x != nullptr ? c.x->m_Ptr : -1) << " " << (c.y != nullptr ? c.y->m_Ptr : -1);
        // Equals needs a receiver, so rows with a null x go through the operator alone.
        if (c.x != nullptr)
        {
            EXPECT_EQ(c.x->Equals(c.y), c.equal);
        }
    }
    // Another class is taken as null.
    Ref<ve::Object> shell = ShellOf(&MakeGameObject("Other"));
    EXPECT_FALSE(first->Equals(shell.Get()));
    EXPECT_TRUE(gone->Equals(shell.Get()));
    // 0x100000005 is 2^32 + 5. A hash of 5 shows that the low 32 bits are taken as they are;
    // folding in the upper half with an exclusive or would give 4.
    Ref<ve::TrackedReference> far = reference(static_cast<intptr_t>(0x100000005));
    EXPECT_EQ(far->GetHashCode(), 5);
}

TEST_F(ObjectShellTest, TwoDestroyedShellsAreUnequalButEachEqualsNull)
{
    Ref<ve::Object> first = ShellOf(&MakeGameObject("A"));
    Ref<ve::Object> second = ShellOf(&MakeGameObject("B"));
    DestroyObjectImmediate(GetCachedNativePointer(first.Get()));
    DestroyObjectImmediate(GetCachedNativePointer(second.Get()));
    // Each destroyed shell equals null, yet the two differ from each other, so this equality is
    // not transitive. A shell still equals itself, destroyed or not.
    EXPECT_FALSE(ve::Object::CompareBaseObjects(first.Get(), second.Get()));
    EXPECT_TRUE(ve::Object::CompareBaseObjects(first.Get(), first.Get()));
    EXPECT_TRUE(ve::Object::CompareBaseObjects(first.Get(), nullptr));
    EXPECT_TRUE(ve::Object::CompareBaseObjects(nullptr, second.Get()));
    EXPECT_TRUE(ve::Object::CompareBaseObjects(nullptr, nullptr));
    EXPECT_FALSE(first->Equals(second.Get()));
    // The string holds the same text that ToString gives for a destroyed shell, but a live object
    // of another class is not null.
    EXPECT_FALSE(first->Equals(managed::String::Create("null").Get()));
}

TEST_F(ObjectShellTest, EqualsWithAStringIsFalseEvenForALiveShell)
{
    Ref<ve::Object> shell = ShellOf(&MakeGameObject("Cube"));
    // The string matches the object's name on purpose: equality goes by the object, not by its
    // text.
    EXPECT_FALSE(shell->Equals(managed::String::Create("Cube").Get()));
    EXPECT_TRUE(shell->Equals(shell.Get()));
}

TEST_F(ObjectShellTest, TheInstanceIdOffsetIsAskedOnceAndIsEight)
{
    EXPECT_EQ(Object_GetOffsetOfInstanceIDInCPlusPlusObject(), 8);
    Ref<ve::Object> shell = ShellOf(&MakeGameObject("Cube"));
    VeltoEngine::ObjectStatics* statics = managed::GetStatics<VeltoEngine::ObjectStatics>();
    // Resetting the cached offset to -1 makes the next GetInstanceID ask the engine again. The
    // returned ID is ignored, since the test is about the value the call stores in the static.
    statics->s_InstanceIdOffset = -1;
    shell->GetInstanceID();
    EXPECT_EQ(statics->s_InstanceIdOffset, 8);
}

TEST_F(ObjectShellTest, ToStringNamesTheObjectAndItsManagedClass)
{
    Ref<ve::Object> shell = ShellOf(&MakeGameObject("Cube"));
    EXPECT_EQ(std::string(managed::String::ToUTF8(shell->ToString().Get()).c_str()), "Cube (VeltoEngine.GameObject)");
}

TEST_F(ObjectShellTest, NamesGoThroughTheEngineAndANullNameClearsIt)
{
    GameObject& native = MakeGameObject("Cube");
    Ref<ve::Object> shell = ShellOf(&native);
    EXPECT_EQ(NameOf(shell.Get()), "Cube");
    shell->set_name(managed::String::Create("Sphere").Get());
    EXPECT_STREQ(native.GetName(), "Sphere");
    // A null string is accepted and stored as an empty name; it raises nothing while the object is
    // alive.
    shell->set_name(nullptr);
    EXPECT_STREQ(native.GetName(), "");
    shell->set_hideFlags(VeltoEngine::HideFlags::DontSave);
    // 52 is 32 + 16 + 4, so this one enum value sets three bits in the native flags.
    EXPECT_EQ(native.GetHideFlags(), 52u);
}

TEST_F(ObjectShellTest, StrictCallsOnADestroyedShellRaiseAnEmptyNullReference)
{
    GameObject& native = MakeGameObject("Cube");
    Ref<ve::Object> shell = ShellOf(&native);
    DestroyObjectImmediate(&native);
    EXPECT_EQ(CallAndCatch([&] { shell->get_name(); }), "System.NullReferenceException: ");
    // A live shell accepts a null name, so the exception here comes from the destroyed receiver
    // and not from the argument.
    EXPECT_EQ(CallAndCatch([&] { shell->set_name(nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([&] { ve::Object::DontDestroyOnLoad(shell.Get()); }), "System.NullReferenceException: ");
    // A null argument gets the full message, unlike the destroyed shells above, whose message is
    // empty.
    EXPECT_EQ(CallAndCatch([&] { ve::Object::IsNativeObjectAlive(nullptr); }), "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(ObjectShellTest, AnUnregisteredNameRaisesMissingMethodOnEveryCall)
{
    // The slot carries the full signature, while removal and registration use the name without its
    // parameter list. The lookup has to match one with the other.
    managed::InternalCallSlot<void(managed::Object*, float)> slot("VeltoEngine.ve::Object::Destroy(VeltoEngine.Object,System.Single)");
    managed::RemoveInternalCall("VeltoEngine.ve::Object::Destroy");
    const std::string expected = "System.MissingMethodException: VeltoEngine.ve::Object::Destroy(VeltoEngine.Object,System.Single)";
    EXPECT_EQ(CallAndCatch([&] { slot(nullptr, 0.0f); }), expected);
    // The second call shows that a failed lookup is not taken as settled: it raises again and the
    // slot stays unresolved.
    EXPECT_EQ(CallAndCatch([&] { slot(nullptr, 0.0f); }), expected);
    EXPECT_FALSE(slot.IsResolved());
    // Puts the removed name back, as the removal would otherwise outlast this test. The same slot
    // then resolves on its next call, and Destroy accepts the null object.
    RegisterNativeCall("VeltoEngine.ve::Object::Destroy", &Object_Destroy);
    EXPECT_EQ(CallAndCatch([&] { slot(nullptr, 0.0f); }), "");
}

TEST_F(ObjectShellTest, InstantiateChecksItsSourceBeforeAnyInternalCall)
{
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and leaves the wording of the message open.
    EXPECT_EQ(CallAndCatch([] { ve::Object::Instantiate<VeltoEngine::GameObject>(nullptr); }).rfind("System.ArgumentException: ", 0), 0u);
    EXPECT_EQ(CallAndCatch([] { ve::Object::Instantiate(nullptr, {}, {0, 0, 0, 1}); }).rfind("System.ArgumentException: ", 0), 0u);

    GameObject& native = MakeGameObject("Cube");
    Ref<VeltoEngine::GameObject> shell = managed::As<VeltoEngine::GameObject>(ShellOf(&native).Get());
    DestroyObjectImmediate(&native);
    // A null source is an argument error, but a shell whose native object is gone raises a null
    // reference with an empty message.
    EXPECT_EQ(CallAndCatch([&] { ve::Object::Instantiate<VeltoEngine::GameObject>(shell.Get()); }), "System.NullReferenceException: ");
}

TEST_F(ObjectShellTest, AClonesNameEndsInCloneAndItsClassMustMatch)
{
    GameObject& native = MakeGameObject("Cube");
    Ref<VeltoEngine::GameObject> source = managed::As<VeltoEngine::GameObject>(ShellOf(&native).Get());
    Ref<VeltoEngine::GameObject> clone = ve::Object::Instantiate<VeltoEngine::GameObject>(source.Get());
    ASSERT_TRUE(ve::Object::op_Implicit(clone.Get()));
    // Clones come from Instantiate and not from MakeGameObject, so their IDs are entered here by
    // hand.
    m_Made.push_back(clone->GetInstanceID());
    EXPECT_EQ(NameOf(clone.Get()), "Cube(Clone)");
    EXPECT_NE(clone->GetInstanceID(), source->GetInstanceID());

    Ref<ve::Object> placed = ve::Object::Instantiate(source.Get(), {1, 2, 3}, {0, 0, 0, 1});
    m_Made.push_back(placed->GetInstanceID());
    EXPECT_EQ(NameOf(placed.Get()), "Cube(Clone)");
    const Vector3f position = static_cast<GameObject*>(GetCachedNativePointer(placed.Get()))->GetTransform().GetPosition();
    // The position asked for is {1, 2, 3} with the identity rotation, so y has to be 2.
    EXPECT_FLOAT_EQ(position.y, 2.0f);

    // The cast passes a game object off as a component, which the template would not accept
    // otherwise, so the mismatch is found at run time. The message must name both the actual and
    // the requested class.
    const std::string raised = CallAndCatch([&] { ve::Object::Instantiate<VeltoEngine::Component>(reinterpret_cast<VeltoEngine::Component*>(source.Get())); });
    EXPECT_NE(raised.find("System.InvalidCastException"), std::string::npos) << raised;
    EXPECT_NE(raised.find("VeltoEngine.GameObject"), std::string::npos) << raised;
    EXPECT_NE(raised.find("VeltoEngine.Component"), std::string::npos) << raised;
}
} // namespace

namespace
{
TEST(ParameterDefaultAttributeTest, EqualityFollowsTheValuesWithNullEqualToNullOnly)
{
    // This is a plain TEST without the fixture, so the environment must be made ready before the
    // first managed object is created.
    apitest::EnsureScriptingApiTestEnvironment();
    using VeltoEngine::ParameterDefaultAttribute;
    Ref<ParameterDefaultAttribute> white = managed::New<ParameterDefaultAttribute>(managed::String::Create("Color.white").Get());
    Ref<ParameterDefaultAttribute> sameText = managed::New<ParameterDefaultAttribute>(managed::String::Create("Color.white").Get());
    Ref<ParameterDefaultAttribute> none = managed::New<ParameterDefaultAttribute>(nullptr);
    Ref<ParameterDefaultAttribute> alsoNone = managed::New<ParameterDefaultAttribute>(nullptr);
    EXPECT_TRUE(white->Equals(sameText.Get()));
    EXPECT_EQ(white->GetHashCode(), sameText->GetHashCode());
    EXPECT_TRUE(none->Equals(alsoNone.Get()));
    EXPECT_FALSE(none->Equals(white.Get()));
    EXPECT_FALSE(white->Equals(none.Get()));
    // The same text in a bare string is not equal, because the argument has to be an attribute as
    // well.
    EXPECT_FALSE(white->Equals(managed::String::Create("Color.white").Get()));
    // An attribute that holds null is still an object, so it does not equal null itself.
    EXPECT_FALSE(none->Equals(nullptr));
    // With no value to hash, the attribute falls back to the hash of the base class; the qualified
    // call goes past the override to get it.
    EXPECT_EQ(none->GetHashCode(), none->managed::Object::GetHashCode());
}
} // namespace
