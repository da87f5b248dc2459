/*
 * Tests how FigureRig carries joint positions over a curve to its driven objects. The fixture
 * installs a simple polyline in place of the curve service, builds joints, driven objects and a
 * rig at known places, and Frame() then lets the rig run. Joint positions arrive as control
 * points, the curve is evaluated at the rig's parameters, and the results, taken through the rig's
 * inverse transform, are compared with numbers worked out by hand. Tests with several rounds call
 * TearDown and SetUp themselves between rounds.
 */
#include <cmath>
#include <functional>
#include <vector>

#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Host/ManagedRuntime/Cast.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace manipulationtest
{
namespace
{
using managed::Ref;
using Manipulation::FigureRig;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// A curve of straight pieces between its control points: t = 1.5 lies
// halfway from point 1 to point 2. Evaluated in world space, as the rig
// writes world positions.
class PolylineCurve final : public Manipulation::ControlPointCurveServices
{
public:
    Ref<VeltoEngine::Component> FindCurve(VeltoEngine::GameObject* owner) override
    {
        // The owner's transform serves as the curve handle, since the other methods ignore the
        // component they are given. With present false the rig finds no curve.
        return present ? managed::Cast<VeltoEngine::Component>(owner->get_transform().Get()) : nullptr;
    }
    void SetControlPoint(VeltoEngine::Component*, int32_t index, Vector3 point) override
    {
        // The list grows to the highest index written, so its size tells a test how many points
        // the rig's layout uses.
        if (static_cast<size_t>(index) >= points.size())
            points.resize(index + 1);
        points[index] = point;
        // Called after the point is stored, which lets a test call back into the rig in the middle
        // of a capture.
        if (onWrite)
            onWrite();
    }
    Vector3 GetWorldPoint(VeltoEngine::Component*, float t) override
    {
        ++evaluations;
        const int i = static_cast<int>(std::floor(t));
        const float f = t - static_cast<float>(i);
        // A whole t returns its point directly, so the last point can be asked for without reading
        // one past the end: with five points, t = 4 never touches points[5].
        if (f == 0.0f)
            return points[i];
        return Vector3::Lerp(points[i], points[i + 1], f);
    }

    bool present = true;
    std::vector<Vector3> points;
    int evaluations = 0;
    std::function<void()> onWrite;
};

class FigureRigTest : public ManipulationTest
{
protected:
    void SetUp() override
    {
        ManipulationTest::SetUp();
        // Cleared because a test may run SetUp more than once, and the lists must then index only
        // the current round's objects. The curve's present flag, count and callback are not reset
        // here.
        m_Joints.clear();
        m_Driven.clear();
        m_Curve.points.clear();
        Manipulation::InstallControlPointCurve(&m_Curve);
    }
    void TearDown() override
    {
        // The curve is a member of the fixture, so it must not stay installed once the fixture is
        // gone.
        Manipulation::InstallControlPointCurve(nullptr);
        ManipulationTest::TearDown();
    }

    // Joints A to D (and E) up the y axis, one unit apart, the last one
    // above them; driven objects at the origin; the rig at (0, 0, 5).
    Ref<FigureRig> MakeRig(int driven, const std::vector<float>& parameters)
    {
        const char* names[] = {ContentNames::kRigJointAName, ContentNames::kRigJointBName, ContentNames::kRigJointCName,
                               ContentNames::kRigJointDName, ContentNames::kRigJointEName};
        // All five are made whatever the layout, so in m_Joints indices 0 to 4 are A to E and
        // index 5 is the last joint, at height 10.
        for (int i = 0; i < 5; ++i)
            m_Joints.push_back(&MakeGameObject(names[i], nullptr, Vector3f(0.0f, static_cast<float>(i), 1.0f)));
        m_Joints.push_back(&MakeGameObject(ContentNames::kRigJointLastName, nullptr, Vector3f(0.0f, 10.0f, 1.0f)));
        MakeGameObject("Frame Editor");
        m_RigObject = &MakeGameObject("Figure Rig", nullptr, Vector3f(0, 0, 5));
        Ref<FigureRig> rig = AddScriptOf<FigureRig>(*m_RigObject);
        rig->drivenObjects = managed::NewArray<Ref<Transform>>(driven);
        for (int i = 0; i < driven; ++i)
        {
            m_Driven.push_back(&MakeGameObject("Segment", nullptr, Vector3f(0, 0, 0)));
            rig->drivenObjects->Data()[i] = TransformShell(*m_Driven.back());
        }
        // The number of parameters is independent of the number of driven objects, so a test can
        // make them differ.
        rig->curveParameters = managed::NewArray<float>(static_cast<int32_t>(parameters.size()));
        for (size_t i = 0; i < parameters.size(); ++i)
            rig->curveParameters->Data()[i] = parameters[i];
        return rig;
    }
    Vector3 DrivenPosition(int i) { return TransformShell(*m_Driven[i])->get_position(); }
    Quaternion DrivenRotation(int i) { return TransformShell(*m_Driven[i])->get_rotation(); }
    void ExpectDrivenAt(int i, float x, float y, float z)
    {
        SCOPED_TRACE(i);
        const Vector3 p = DrivenPosition(i);
        EXPECT_FLOAT_EQ(p.x, x);
        EXPECT_FLOAT_EQ(p.y, y);
        EXPECT_FLOAT_EQ(p.z, z);
    }

    PolylineCurve m_Curve;
    std::vector<GameObject*> m_Joints;
    std::vector<GameObject*> m_Driven;
    GameObject* m_RigObject = nullptr;
};

TEST_F(FigureRigTest, FivePointsFromTheJointsPlaceTheDrivenObjectsOnTheCurve)
{
    Ref<FigureRig> rig = MakeRig(5, {0.0f, 1.5f, 2.0f, 3.0f, 3.5f});
    Frame();
    // Points 0 to 3 from joints A to D, point 4 from the last joint.
    ASSERT_EQ(m_Curve.points.size(), 5u);
    // Joint E stands at height 4 but is not part of this layout: the fifth point has the last
    // joint's height, 10.
    const float heights[] = {0, 1, 2, 3, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_Curve.points[i].y, heights[i]);
    // Each curve point taken through the rig's inverse transform: 5 units
    // nearer in z than the joints.
    ExpectDrivenAt(0, 0, 0, -4);
    ExpectDrivenAt(1, 0, 1.5f, -4);
    ExpectDrivenAt(2, 0, 2, -4);
    ExpectDrivenAt(3, 0, 3, -4);
    // t = 3.5 lies halfway between heights 3 and 10, which is 6.5; in z the joints' 1 less the
    // rig's 5 gives -4.
    ExpectDrivenAt(4, 0, 6.5f, -4);
    EXPECT_FALSE(rig->busy);
    // No orientation pass outside the first editor-A scene.
    EXPECT_EQ(Quaternion::Dot(DrivenRotation(1), Quaternion::get_identity()), 1.0f);
}

TEST_F(FigureRigTest, SixPointsInTheSecondEditorAScene)
{
    SetSceneName(ContentNames::kEditorASecondSceneName);
    MakeRig(6, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 4.5f});
    Frame();
    // Here joint E is point 4 and the last joint moves on to point 5, so t = 4.5 gives (4 + 10) /
    // 2 = 7.
    ASSERT_EQ(m_Curve.points.size(), 6u);
    EXPECT_EQ(m_Curve.points[4].y, 4.0f);
    EXPECT_EQ(m_Curve.points[5].y, 10.0f);
    ExpectDrivenAt(4, 0, 4, -4);
    ExpectDrivenAt(5, 0, 7, -4);
}

TEST_F(FigureRigTest, TheRigRefreshesEveryFrameOnlyInTheEditorAScenesAndNotWhilePlaybackRuns)
{
    struct Case
    {
        const char* scene;
        bool busy;
        bool refreshed;
    };
    const Case cases[] = {
        {"Elsewhere", false, false},
        {ContentNames::kEditorAFirstSceneName, false, true},
        {ContentNames::kEditorASecondSceneName, false, true},
        {ContentNames::kEditorAFirstSceneName, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        SetSceneName(c.scene);
        m_Services.playbackBusy[0] = c.busy;
        MakeRig(6, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
        Frame();
        // Moved after the first frame, so only a refresh in the second frame can bring driven
        // object 0, at t = 0, down to -2. Without one it stays at 0.
        TransformShell(*m_Joints[0])->set_position(Vector3(0, -2, 1));
        Frame();
        EXPECT_EQ(DrivenPosition(0).y, c.refreshed ? -2.0f : 0.0f);
        // Gives each case a fresh scene. The closing SetUp also leaves a live fixture for the
        // framework's own TearDown after the last case.
        TearDown();
        SetUp();
    }
}

TEST_F(FigureRigTest, ACaptureCalledFromInsideACaptureReturnsAtOnce)
{
    Ref<FigureRig> rig = MakeRig(5, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    Frame();
    m_Curve.evaluations = 0;
    int inner = 0;
    // Installed after the first frame, so only the capture below is counted.
    m_Curve.onWrite = [&]
    {
        ++inner;
        rig->CaptureJointPoints();
    };
    rig->CaptureJointPoints();
    // Five writes by the outer capture give five inner calls. An inner call that did not return at
    // once would write points too and raise this count. The five evaluations are likewise the
    // outer capture's own, one per driven object.
    EXPECT_EQ(inner, 5);
    EXPECT_EQ(m_Curve.evaluations, 5);
    EXPECT_FALSE(rig->busy);
}

TEST_F(FigureRigTest, TheFirstEditorASceneAimsTheChainAlongTheCurve)
{
    SetSceneName(ContentNames::kEditorAFirstSceneName);
    // A bent chain: the driven objects follow the joints, which turn off
    // the vertical above joint C.
    Ref<FigureRig> rig = MakeRig(5, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    // Moved before the first frame, so the start already sees the bend: the points run (0,0),
    // (0,1), (0,2), (1,3), (2,4) in x and y.
    TransformShell(*m_Joints[3])->set_position(Vector3(1, 3, 1));
    TransformShell(*m_Joints[5])->set_position(Vector3(2, 4, 1));
    Frame();
    // Driven object 1 looks at driven object 2.
    const Vector3 forward = TransformShell(*m_Driven[1])->get_forward();
    // Both vectors have length 1, so their dot product is the cosine of the angle between them,
    // and 1 means the same direction. Here that is straight up, from (0,1) to (0,2).
    const Vector3 toNext = Vector3::Normalize(Vector3::op_Subtraction(DrivenPosition(2), DrivenPosition(1)));
    EXPECT_NEAR(Vector3::Dot(forward, toNext), 1.0f, 1e-5f);
    EXPECT_FALSE(rig->busy);
}

TEST_F(FigureRigTest, DuringAnUndoTheChainEndsKeepTheirRotations)
{
    for (const bool undoing : {false, true})
    {
        SCOPED_TRACE(undoing ? "undoing" : "not undoing");
        SetSceneName(ContentNames::kEditorAFirstSceneName);
        Ref<FigureRig> rig = MakeRig(5, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
        TransformShell(*m_Joints[3])->set_position(Vector3(1, 3, 1));
        TransformShell(*m_Joints[5])->set_position(Vector3(2, 4, 1));
        // Rotations of 0, 10, 20, 30 and 40 degrees about x, so the two ends can be checked
        // against 0 and 40.
        for (int i = 0; i < 5; ++i)
            TransformShell(*m_Driven[i])->set_rotation(Quaternion::Euler(10.0f * static_cast<float>(i), 0, 0));
        m_Services.undoInProgress[0] = undoing;
        Frame();
        // The absolute value is taken because a quaternion and its negative are the same rotation.
        // The dot product is the cosine of half the angle, so 0.999999 allows about 0.16 degrees.
        const bool firstKept = std::fabs(Quaternion::Dot(DrivenRotation(0), Quaternion::Euler(0, 0, 0))) > 0.999999f;
        const bool lastKept = std::fabs(Quaternion::Dot(DrivenRotation(4), Quaternion::Euler(40, 0, 0))) > 0.999999f;
        // Checks both directions: the ends keep their rotations during an undo and must have
        // turned without one.
        EXPECT_EQ(firstKept, undoing);
        EXPECT_EQ(lastKept, undoing);
        EXPECT_FALSE(rig->busy);
        TearDown();
        SetUp();
    }
}

TEST_F(FigureRigTest, SetUpAndCaptureFailures)
{
    {
        SCOPED_TRACE("a joint the scene lacks");
        Ref<FigureRig> rig = MakeRig(5, {0, 1, 2, 3, 4});
        DestroyObjectImmediate(m_Joints[0]);
        // Joint A was the first object made, so its entry is the first in the list and goes with
        // it.
        m_Made.erase(m_Made.begin());
        // The start message fails at the missing joint: nothing captured.
        Frame();
        EXPECT_TRUE(m_Curve.points.empty());
        EXPECT_FALSE(Posing::IsPresent(rig->jointA.Get()));
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("parameters shorter than the layout");
        // Three parameters for five driven objects: 0 to 2 are placed, then the capture fails at
        // index 3, which stays at the origin, and busy remains set.
        Ref<FigureRig> rig = MakeRig(5, {0, 1, 2});
        Frame();
        EXPECT_TRUE(rig->busy);
        ExpectDrivenAt(2, 0, 2, -4);
        ExpectDrivenAt(3, 0, 0, 0);
        // Still busy: later captures return at once.
        TransformShell(*m_Joints[0])->set_position(Vector3(0, -2, 1));
        rig->CaptureJointPoints();
        // Joint A is now at height -2, so an unchanged 0 shows that the capture did nothing.
        ExpectDrivenAt(0, 0, 0, -4);
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("no curve on the rig's object");
        // SetUp does not restore this flag, so a block added after this one has to set it back to
        // true.
        m_Curve.present = false;
        Ref<FigureRig> rig = MakeRig(5, {0, 1, 2, 3, 4});
        Frame();
        EXPECT_TRUE(rig->busy);
        // Busy has to be cleared first, or the capture would return at once and raise nothing.
        EXPECT_EQ(RaisedClass([&] { rig->busy = false; rig->CaptureJointPoints(); }), "System.NullReferenceException");
    }
}
} // namespace
} // namespace manipulationtest
