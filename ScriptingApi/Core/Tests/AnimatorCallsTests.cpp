#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Animation/Animator.bindings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;

// An animator with one float parameter "Speed"; the other names fail with
// "no such parameter".
class AnimatorDouble : public AnimatorServices
{
public:
    int32_t SetFloatID(Object*, int32_t id, float value) override
    {
        if (id != Animator_StringToHash(NewScriptingStringFromUTF8("Speed").Get()))
            return kParameterDoesNotExist;
        speed = value;
        return kParameterSucceeded;
    }
    int32_t GetFloatID(Object*, int32_t id, float* value) override
    {
        if (id != Animator_StringToHash(NewScriptingStringFromUTF8("Speed").Get()))
        {
            *value = 99.0f; // a failed read answers 0 whatever was written
            return kParameterDoesNotExist;
        }
        *value = speed;
        return kParameterSucceeded;
    }
    void CrossFade(Object*, int32_t layer, int32_t stateHash, float timeOffset, float duration, float time) override
    {
        crossFade = {static_cast<float>(layer), static_cast<float>(stateHash), timeOffset, duration, time};
    }
    float speed = 0.0f;
    std::vector<float> crossFade;
};

class AnimatorCallsTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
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
    EXPECT_EQ(Animator_StringToHash(Text("123456789").Get()), -873187034);
    for (const char* name : {"", "Base Layer.Idle", "Speed", "h\xc3\xbc" "ft", "\xe8\xb5\xb0\xe3\x82\x8b", "\xf0\x9f\x8f\x83"})
    {
        const uint32_t expected = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
        EXPECT_EQ(Animator_StringToHash(Text(name).Get()), static_cast<int32_t>(expected)) << name;
    }
}

TEST_F(AnimatorCallsTest, NullDefaultIsAnAnimatorWithoutControllerNotHumanoid)
{
    apitest::LoggedMessages logged;
    EXPECT_EQ(Animator_GetFloatString(Self(), Text("Missing").Get()), 0.0f);
    EXPECT_FALSE(Animator_GetBoolString(Self(), Text("Missing").Get()));
    Animator_SetTriggerString(Self(), Text("Jump").Get());
    Animator_ResetTriggerString(Self(), Text("Jump").Get());
    Animator_SetFloatString(Self(), Text("Speed").Get(), 2.0f);
    EXPECT_FALSE(Animator_get_isHuman(Self()));
    EXPECT_EQ(Animator_GetBoneTransformInternal(Self(), 10).Get(), nullptr);
    EXPECT_EQ(HumanTrait_GetBoneIndexFromMono(0), -1);
    Vector3f delta(1.0f, 2.0f, 3.0f);
    Animator_get_deltaPosition_Injected(Self(), &delta);
    EXPECT_EQ(delta, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(logged.messages.empty());
}

TEST_F(AnimatorCallsTest, ParametersByNameReachTheirHashAndFailuresAnswerZero)
{
    AnimatorDouble animator;
    Seam<AnimatorServices>::ScopedOverride seam(&animator);
    apitest::LoggedMessages logged;
    Animator_SetFloatString(Self(), Text("Speed").Get(), 2.5f);
    EXPECT_EQ(Animator_GetFloatString(Self(), Text("Speed").Get()), 2.5f);
    Animator_SetFloatString(Self(), Text("Other").Get(), 7.0f);
    EXPECT_EQ(animator.speed, 2.5f);
    EXPECT_EQ(Animator_GetFloatString(Self(), Text("Other").Get()), 0.0f);
    EXPECT_TRUE(logged.messages.empty());

    // Managed order (hash, duration, layer, offset, time) reaches the
    // animator as (layer, hash, offset, duration, time).
    Animator_CrossFade(Self(), 5, 0.25f, 2, 0.5f, 0.75f);
    EXPECT_EQ(animator.crossFade, (std::vector<float>{2.0f, 5.0f, 0.5f, 0.25f, 0.75f}));
}

TEST_F(AnimatorCallsTest, AMissingAnimatorRaisesTheEmptyNullReference)
{
    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    for (ScriptingObjectPtr self : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        EXPECT_EQ(CallAndCatch([&] { Animator_get_isHuman(self); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { Animator_SetTriggerString(self, Text("Jump").Get()); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { Animator_GetBoneTransformInternal(self, 0); }), "System.NullReferenceException: ");
    }
}

} // namespace
