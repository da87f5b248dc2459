#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Manipulation/Camera/OrbitCameraRig.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Transform.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::OrbitCameraRig;
using VeltoEngine::Vector3;

constexpr int kPivotTagNumber = 20040;
constexpr float k = OrbitCameraRig::kDegreesToRadians;

// The companion's camera rig: what the preset sets.
struct RecordingRig final : Frames::EditorCameraRig
{
    void SetYaw(VeltoEngine::GameObject* object, float value) override { calls.push_back(Name(object) + " yaw " + std::to_string(value)); }
    void SetPitch(VeltoEngine::GameObject* object, float value) override { calls.push_back(Name(object) + " pitch " + std::to_string(value)); }
    static std::string Name(VeltoEngine::GameObject* object)
    {
        return object != nullptr ? managed::String::ToUTF8(object->get_name().Get()).c_str() : "none";
    }
    std::vector<std::string> calls;
};

// The target (pivot tag) at (1, 2, 3), the view camera (camera tag) with a
// child camera, the companion object, and the rig's object with its own
// camera at field of view 60: distance 10, zoom speed 1, pan gain 0.5.
class OrbitRigTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kPivotTagNumber, ContentNames::kFigurePivotTag);
        m_Target = &MakeGameObject("Target", nullptr, Vector3f(1, 2, 3));
        m_Target->SetTag(kPivotTagNumber);
        m_View = MakeCamera(Vector3f(0, 0, -8), TagManager::kMainCameraTag);
        GameObject& viewObject = *static_cast<GameObject*>(m_View->get_gameObject()->GetCachedPtr());
        m_Child = AddCamera(MakeGameObject("Child Camera", &viewObject));
        MakeGameObject(ContentNames::kCameraCompanionObjectName);
        m_RigObject = &MakeGameObject("Orbit Rig");
        m_Own = AddCamera(*m_RigObject);
        m_Own->set_fieldOfView(60.0f);
        m_View->set_fieldOfView(50.0f);
        m_Child->set_fieldOfView(50.0f);
    }

    Ref<VeltoEngine::Camera> AddCamera(GameObject& object)
    {
        ::Camera* camera = CreateObjectFromCode<::Camera>();
        object.AddComponentInternal(camera);
        return managed::Cast<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(camera).Get());
    }

    Ref<OrbitCameraRig> MakeRig()
    {
        Ref<OrbitCameraRig> rig = AddScriptOf<OrbitCameraRig>(*m_RigObject);
        rig->distance = 10.0f;
        rig->zoomSpeed = 1.0f;
        rig->panGain = 0.5f;
        Frame();
        return rig;
    }
    Vector3 TargetAt() { return TransformShell(*m_Target)->get_position(); }
    Vector3 RigAt() { return TransformShell(*m_RigObject)->get_position(); }

    GameObject* m_Target = nullptr;
    GameObject* m_RigObject = nullptr;
    Ref<VeltoEngine::Camera> m_View;
    Ref<VeltoEngine::Camera> m_Child;
    Ref<VeltoEngine::Camera> m_Own;
};

TEST_F(OrbitRigTest, TheMinimumFieldOfViewFollowsTheAppMode)
{
    const float expected[] = {0.0f, 19.9f, 3.9f, 2.9f, 2.5f, 0.9f, 0.0f, 0.0f, 0.0f};
    for (int mode = 0; mode <= 8; ++mode)
    {
        SCOPED_TRACE(mode);
        SetAppMode(mode);
        Ref<OrbitCameraRig> rig = MakeRig();
        EXPECT_FLOAT_EQ(rig->minFieldOfView, expected[mode]);
        // A large negative zoom leaves both cameras at the minimum (the
        // engine's camera keeps a field of view of at least 1e-5).
        rig->ZoomBy(-1000.0f);
        EXPECT_NEAR(m_View->get_fieldOfView(), expected[mode], 2e-5f);
        EXPECT_NEAR(m_Child->get_fieldOfView(), expected[mode], 2e-5f);
        rig->ZoomBy(1000.0f);
        EXPECT_FLOAT_EQ(m_View->get_fieldOfView(), 74.9f);
        rig->set_enabled(false);
    }
}

TEST_F(OrbitRigTest, AnOrbitStepPastThePitchLimitKeepsThePitchButTurnsTheYaw)
{
    Ref<OrbitCameraRig> rig = MakeRig();
    rig->OrbitBy(10.0f, 100.0f);
    EXPECT_NEAR(rig->yaw, 5.0f * k, 1e-6f);
    EXPECT_NEAR(rig->pitch, 50.0f * k, 1e-6f) << "dy 100 raises the pitch by 50 degrees";
    // 50 + 40 degrees is 1.57 radians: refused whole.
    rig->OrbitBy(10.0f, 80.0f);
    EXPECT_NEAR(rig->pitch, 50.0f * k, 1e-6f);
    EXPECT_NEAR(rig->yaw, 10.0f * k, 1e-6f);
    // The rig stands at the distance from the target and looks at it.
    const Vector3 offset = RigAt() - TargetAt();
    EXPECT_NEAR(offset.get_magnitude(), 10.0f, 1e-3f);
    EXPECT_NEAR(offset.y, 10.0f * std::sin(50.0f * k), 1e-3f);
    const Vector3 forward = TransformShell(*m_RigObject)->get_forward();
    EXPECT_NEAR(Vector3::Dot(forward, offset.get_normalized()), -1.0f, 1e-4f);
}

TEST_F(OrbitRigTest, PresetsResetTheViewAndSetTheirAnglesAndFieldsOfView)
{
    RecordingRig companion;
    Frames::ScopedEditorService<Frames::EditorCameraRig> install(companion);
    Ref<OrbitCameraRig> rig = MakeRig();
    rig->OrbitBy(30.0f, 20.0f);
    m_Own->set_fieldOfView(20.0f);
    rig->ApplyPreset(0);
    EXPECT_FLOAT_EQ(rig->yaw, 0.0f);
    EXPECT_FLOAT_EQ(rig->pitch, 0.0f);
    ExpectPointNear(RigAt(), 1.0f, 2.0f, 13.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m_Own->get_fieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(m_Child->get_fieldOfView(), 60.0f);
    EXPECT_EQ(companion.calls, (std::vector<std::string>{std::string(ContentNames::kCameraCompanionObjectName) + " yaw 0.000000",
                                                         std::string(ContentNames::kCameraCompanionObjectName) + " pitch 0.000000"}));

    rig->ApplyPreset(1);
    EXPECT_FLOAT_EQ(rig->yaw, -0.546f - 0.454f * k);
    EXPECT_FLOAT_EQ(rig->pitch, -0.41f - 0.34f * k);
    ExpectPointNear(rig->orbitStep, -0.454f, 0.34f, 0.0f);

    struct Case
    {
        int preset;
        float fieldOfView;
    };
    for (const Case& c : {Case{2, 35.0f}, Case{3, 45.0f}, Case{4, 35.0f}})
    {
        SCOPED_TRACE(c.preset);
        rig->ApplyPreset(c.preset);
        EXPECT_FLOAT_EQ(rig->yaw, -1.53f);
        EXPECT_FLOAT_EQ(rig->pitch, -0.0872f);
        EXPECT_FLOAT_EQ(m_View->get_fieldOfView(), c.fieldOfView);
        EXPECT_FLOAT_EQ(m_Child->get_fieldOfView(), c.fieldOfView);
    }
    // Clamped to the mode's minimum and the top.
    rig->minFieldOfView = 40.0f;
    rig->ApplyPreset(2);
    EXPECT_FLOAT_EQ(m_View->get_fieldOfView(), 40.0f);
}

TEST_F(OrbitRigTest, ThePanStepMovesTheTargetAtEveryPlacementUntilAZoom)
{
    Ref<OrbitCameraRig> rig = MakeRig();
    rig->ApplyPreset(0);
    const Vector3 start = TargetAt();
    rig->PanBy(2.0f, 0.0f);
    // The rig looks along -z: its right axis is world -x, the pan -1 x 0.5 x 2.
    const Vector3 once = TargetAt() - start;
    EXPECT_NEAR(once.get_magnitude(), 1.0f, 1e-4f);
    rig->OrbitBy(0.0f, 0.0f);
    EXPECT_NEAR(Vector3::Distance(TargetAt(), start), 2.0f, 1e-3f) << "the pan step moves the target again";

    rig->ApplyPreset(0);
    EXPECT_NEAR(Vector3::Distance(TargetAt(), start), 1.0f, 1e-3f) << "preset 0: one pan step";
    rig->ApplyPreset(1);
    EXPECT_NEAR(Vector3::Distance(TargetAt(), start), 2.0f, 0.05f) << "preset 1: two pan steps";
    rig->ZoomBy(0.0f);
    const Vector3 zoomed = TargetAt();
    rig->OrbitBy(0.0f, 0.0f);
    ExpectPointNear(TargetAt(), zoomed.x, zoomed.y, zoomed.z, 1e-4f);
}
} // namespace
} // namespace partdragtest
