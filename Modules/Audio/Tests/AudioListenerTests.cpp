/*
 * Checks how a listener derives position and velocity from its transform, which update moves it,
 * and how its extension properties are stored. The fixture starts an audio manager on a memory
 * output beside a time manager with a fixed step, so that velocities come out as exact numbers.
 * The tests move a transform, run the manager's Update or FixedUpdate, and read back what the
 * listener recorded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// An audio manager on the memory output and a time manager stepping 0.02 s.
class AudioListenerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Time = CreateObjectFromCode<TimeManager>();
        // Fifty captured frames a second fix the step at 1 / 50 = 0.02 s whatever the real time,
        // which the velocity check relies on.
        m_Time->SetCaptureFrameRate(50);
        m_Time->Update();
    }
    void TearDown() override
    {
        // The objects go before the managers, so that an enabled listener can still leave the
        // manager's list.
        for (GameObject* object : m_Objects)
            DestroyObjectImmediate(object);
        Object::DeleteInstance(m_Time);
        Object::DeleteInstance(m_Manager);
    }
    AudioListener& NewListener(const char* name, const char* extraClass = nullptr)
    {
        GameObject* object = CreateGameObject(name, "Transform", "AudioListener", extraClass, nullptr);
        m_Objects.push_back(object);
        return *object->QueryComponent<AudioListener>();
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(AudioListenerTest, VelocityComesFromPositionDeltasAndStartsAtZero)
{
    AudioListener& listener = NewListener("Ears");
    listener.GetTransformPtr()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    // Switching off and on starts the tracking afresh at x = 3, so the jump from the origin does
    // not count as movement.
    listener.SetEnabled(false);
    listener.SetEnabled(true);
    EXPECT_EQ(listener.GetVelocity(), Vector3f::zero) << "the first update after enabling";
    EXPECT_EQ(m_Manager->GetActiveListener(), &listener);
    listener.GetTransformPtr()->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    m_Manager->Update();
    // One unit, from x = 3 to x = 4, in 0.02 s gives 50 units a second.
    EXPECT_NEAR(listener.GetVelocity().x, 50.0f, 1e-3f);
    EXPECT_EQ(listener.GetPosition(), Vector3f(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(listener.GetUpdateModeInEffect(), 2);
    EXPECT_EQ(listener.GetForward(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(listener.GetUp(), Vector3f(0.0f, 1.0f, 0.0f));
    // Element 12 is the x translation: the inverse of an unrotated transform at x = 4 moves by -4.
    EXPECT_EQ(m_Manager->GetListenerMatrix().m_Data[12], -4.0f) << "the manager keeps the newest listener's world-to-local matrix";

    // Fixed steps do not move a listener without a body.
    listener.GetTransformPtr()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    m_Manager->FixedUpdate();
    EXPECT_EQ(listener.GetPosition(), Vector3f(4.0f, 0.0f, 0.0f));

    listener.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
}

TEST_F(AudioListenerTest, AListenerOnABodyUpdatesOnlyInTheFixedStep)
{
    AudioListener& listener = NewListener("Rider", "Rigidbody");
    listener.GetTransformPtr()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    m_Manager->Update();
    EXPECT_EQ(listener.GetUpdateModeInEffect(), 1);
    EXPECT_EQ(listener.GetPosition(), Vector3f::zero) << "not in the frame update";
    m_Manager->FixedUpdate();
    EXPECT_EQ(listener.GetPosition(), Vector3f(1.0f, 0.0f, 0.0f));
}

TEST_F(AudioListenerTest, ClearingExtensionPropertiesMovesTheLastIntoTheGap)
{
    AudioListener& listener = NewListener("Props");
    const int32_t a = 1, b = 2, c = 3;
    for (int32_t name : {a, b, a, c})
        listener.AppendExtensionProperty({name, name + 10, 0.5f * static_cast<float>(name)});
    // The list 1, 2, 1, 3 loses its first entry and the last fills the gap: 3, 2, 1. The 1 now at
    // the end goes too, leaving 3, 2, so the order is not kept.
    listener.ClearExtensionProperties(a);
    ASSERT_EQ(listener.GetNumExtensionProperties(), 2);
    EXPECT_EQ(listener.ReadExtensionName(0), c);
    EXPECT_EQ(listener.ReadExtensionName(1), b);
    EXPECT_EQ(listener.ReadExtensionPropertyName(0), 13);
    EXPECT_EQ(listener.ReadExtensionPropertyValue(1), 1.0f);
    // Index 2 is past the two entries left and reads as zero.
    EXPECT_EQ(listener.ReadExtensionPropertyValue(2), 0.0f);
    listener.Reset();
    EXPECT_EQ(listener.GetNumExtensionProperties(), 0);
}
} // namespace
