/*
 * Checks that a viewport label places itself at its target's viewport coordinates, with and
 * without clamping, and that a counter label writes its number into a text component. The label
 * tests move the target, call LateUpdate by hand and read the label's position back, so they need
 * no frame loop. The fixture wires one camera, target and label, and calls Start once before the
 * first LateUpdate.
 */
#include <string>

#include "App/Screens/Sequences/ScreenLabels.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

namespace
{
using managed::Ref;
using Screens::ViewportLabel;

// A camera at the origin looking along +z on the 1024 x 768 screen, a target
// and the label.
class ViewportLabelTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        GameObject& cameraObject = MakeGameObject("Camera");
        m_Camera = AddCamera(cameraObject);
        m_Target = &MakeGameObject("Target");
        GameObject& labelObject = MakeGameObject("Label");
        m_Label = AddComponent<ViewportLabel>(labelObject);
        m_Label->target = TransformShell(*m_Target);
        m_Label->useMainCamera = false;
        m_Label->cameraToUse = m_Camera;
        m_Label->offset = VeltoEngine::Vector3(0.0f, 0.0f, 0.0f);
        m_Label->Start();
        m_LabelObject = &labelObject;
    }
    void TearDown() override
    {
        // Both references are dropped first, so the fixture holds neither component while the base
        // class tears down.
        m_Label = nullptr;
        m_Camera = nullptr;
        ScreensTest::TearDown();
    }
    Vector3f LabelPosition() { return m_LabelObject->QueryComponent<Transform>()->GetPosition(); }

    Ref<VeltoEngine::Camera> m_Camera;
    Ref<ViewportLabel> m_Label;
    GameObject* m_Target = nullptr;
    GameObject* m_LabelObject = nullptr;
};

TEST_F(ViewportLabelTest, ATargetBehindTheCameraStaysOnScreenAtTheBorderWhenClamped)
{
    m_Label->clampToScreen = true;
    m_Target->QueryComponent<Transform>()->SetPosition(Vector3f(30.0f, 0.0f, -5.0f));
    m_Label->LateUpdate();
    const Vector3f clamped = LabelPosition();
    // Viewport units run from 0 to 1, so 0.95 is a border near the right edge and 0.5 the middle.
    // The depth of -5 comes out as 1, while the depth of 4 used below is kept.
    EXPECT_FLOAT_EQ(clamped.x, 0.95f);
    EXPECT_FLOAT_EQ(clamped.y, 0.5f);
    EXPECT_NEAR(clamped.z, 1.0f, 1e-4f);
    // Inside the border the clamp leaves the point as it is.
    m_Target->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    m_Label->LateUpdate();
    EXPECT_FLOAT_EQ(LabelPosition().x, 0.5f);
    EXPECT_NEAR(LabelPosition().z, 4.0f, 1e-4f);
}

TEST_F(ViewportLabelTest, WithoutClampingTheDepthIsZero)
{
    // The depths lie behind, near and far; on the camera's axis x stays 0.5 for each of them.
    for (float depth : {-5.0f, 3.0f, 40.0f})
    {
        m_Target->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, depth));
        m_Label->LateUpdate();
        EXPECT_EQ(LabelPosition().z, 0.0f) << depth;
        EXPECT_FLOAT_EQ(LabelPosition().x, 0.5f) << depth;
    }
}
} // namespace

namespace
{
TEST_F(ViewportLabelTest, ACounterLabelWritesItsNumberInDecimal)
{
    GameObject& labelObject = MakeGameObject("Counter");
    core::string error;
    ASSERT_NE(AddComponentByName(labelObject, "TextMesh", &error), nullptr) << error.c_str();
    Ref<Screens::CounterLabel> counter = AddComponent<Screens::CounterLabel>(labelObject);
    counter->SetNumber(12);
    Ref<VeltoEngine::TextMesh> text = counter->GetComponent<VeltoEngine::TextMesh>();
    EXPECT_EQ(std::string(text->get_text()->ToUTF8().c_str()), "12");
    // The second number replaces the text, sign included, and is not appended to the 12.
    counter->SetNumber(-3);
    EXPECT_EQ(std::string(text->get_text()->ToUTF8().c_str()), "-3");
}
} // namespace
