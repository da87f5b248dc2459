/*
 * Calls the engine's animator bindings directly with managed objects and strings, and checks their
 * answers for string hashing, for a receiver that is no animator and for a missing receiver. The
 * fixture makes one game object and keeps its managed shell, which serves as the receiver that is
 * no animator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <zlib.h>

#include "Runtime/Animation/Component/Animator.bindings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;

class AnimatorCallsTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the game object is made.
        ScriptingApiTest::SetUp();
        m_Animator = ShellOf(&MakeGameObject("figure"));
    }
    ScriptingObjectPtr Self() { return reinterpret_cast<ScriptingObjectPtr>(m_Animator.Get()); }
    static ScriptingStringRef Text(const char* text) { return NewScriptingStringFromUTF8(text); }
    managed::Ref<VeltoEngine::Object> m_Animator;
};

TEST_F(AnimatorCallsTest, StringToHashIsTheSignedCrc32OfTheUtf8Bytes)
{
    EXPECT_EQ(Animator_StringToHash(nullptr), 0);
    // The CRC-32 of these nine digits is 0xCBF43926, or 3421780262; less 2^32, as a signed number,
    // that is -873187034.
    EXPECT_EQ(Animator_StringToHash(Text("123456789").Get()), -873187034);
    // The names include UTF-8 sequences of two, three and four bytes. One literal is split before
    // "ft" because f is a hex digit and would otherwise be read as part of the \xbc escape.
    for (const char* name : {"", "Base Layer.Idle", "Speed", "h\xc3\xbc" "ft", "\xe8\xb5\xb0\xe3\x82\x8b", "\xf0\x9f\x8f\x83"})
    {
        const uint32_t expected = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
        EXPECT_EQ(Animator_StringToHash(Text(name).Get()), static_cast<int32_t>(expected)) << name;
    }
}

// The receiver is a game object: it answers as an animator without a
// controller that is not humanoid.
TEST_F(AnimatorCallsTest, AnObjectThatIsNoAnimatorAnswersAsOneWithoutAControllerNotHumanoid)
{
    apitest::LoggedMessages logged;
    EXPECT_EQ(Animator_GetFloatString(Self(), Text("Missing").Get()), 0.0f);
    EXPECT_FALSE(Animator_GetBoolString(Self(), Text("Missing").Get()));
    Animator_SetTriggerString(Self(), Text("Jump").Get());
    Animator_ResetTriggerString(Self(), Text("Jump").Get());
    Animator_SetFloatString(Self(), Text("Speed").Get(), 2.0f);
    EXPECT_FALSE(Animator_get_isHuman(Self()));
    EXPECT_EQ(Animator_GetBoneTransformInternal(Self(), 10).Get(), nullptr);
    // Starts away from zero, so a binding that left the vector untouched would fail the
    // comparison.
    Vector3f delta(1.0f, 2.0f, 3.0f);
    Animator_get_deltaPosition_Injected(Self(), &delta);
    EXPECT_EQ(delta, Vector3f(0.0f, 0.0f, 0.0f));
    // Also covers the trigger and float setters above, which return nothing: they must pass
    // without a logged message.
    EXPECT_TRUE(logged.messages.empty());
}

TEST_F(AnimatorCallsTest, AMissingAnimatorRaisesTheEmptyNullReference)
{
    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    // Runs the same checks on a newly made object that is tied to no native one here and on a null
    // pointer; both must raise the exception with nothing after the colon.
    for (ScriptingObjectPtr self : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        EXPECT_EQ(CallAndCatch([&] { Animator_get_isHuman(self); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { Animator_SetTriggerString(self, Text("Jump").Get()); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { Animator_GetBoneTransformInternal(self, 0); }), "System.NullReferenceException: ");
    }
}

} // namespace
