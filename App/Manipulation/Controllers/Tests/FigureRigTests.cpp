#include <cmath>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FigureRig;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

class FigureRigTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        m_Joints.clear();
        m_Driven.clear();
    }

    // Joints A to D (and E) up the y axis at z = 1, one unit apart, the last
    // one above them (at 4 for five points, 5 for six): evenly spaced points
    // on a line, so the curve at t is the line at (count - 1) x t. Driven
    // objects at the origin; the rig and its curve at (0, 0, 5).
    Ref<FigureRig> MakeRig(int driven, const std::vector<float>& parameters, bool withCurve = true)
    {
        const char* names[] = {ContentNames::kRigJointAName, ContentNames::kRigJointBName, ContentNames::kRigJointCName,
                               ContentNames::kRigJointDName, ContentNames::kRigJointEName};
        for (int i = 0; i < 5; ++i)
            m_Joints.push_back(&MakeGameObject(names[i], nullptr, Vector3f(0.0f, static_cast<float>(i), 1.0f)));
        m_Joints.push_back(&MakeGameObject(ContentNames::kRigJointLastName, nullptr, Vector3f(0.0f, static_cast<float>(driven - 1), 1.0f)));
        MakeGameObject("Frame Editor");
        m_RigObject = &MakeGameObject("Figure Rig", nullptr, Vector3f(0, 0, 5));
        if (withCurve)
        {
            m_Curve = AddScriptOf<Screens::ControlPointCurve>(*m_RigObject);
            m_Curve->points = managed::NewArray<Vector3>(driven);
        }
        Ref<FigureRig> rig = AddScriptOf<FigureRig>(*m_RigObject);
        rig->drivenObjects = managed::NewArray<Ref<Transform>>(driven);
        for (int i = 0; i < driven; ++i)
        {
            m_Driven.push_back(&MakeGameObject("Segment", nullptr, Vector3f(0, 0, 0)));
            rig->drivenObjects->Data()[i] = TransformShell(*m_Driven.back());
        }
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
        EXPECT_NEAR(p.x, x, 1e-5f);
        EXPECT_NEAR(p.y, y, 1e-5f);
        EXPECT_NEAR(p.z, z, 1e-5f);
    }
    Vector3 Point(int i) { return m_Curve->points->Data()[i]; }

    Ref<Screens::ControlPointCurve> m_Curve;
    std::vector<GameObject*> m_Joints;
    std::vector<GameObject*> m_Driven;
    GameObject* m_RigObject = nullptr;
};

TEST_F(FigureRigTest, FivePointsFromTheJointsPlaceTheDrivenObjectsOnTheCurve)
{
    Ref<FigureRig> rig = MakeRig(5, {0.0f, 0.375f, 0.5f, 0.75f, 1.0f});
    const Ref<managed::Array<Vector3>> points = m_Curve->points;
    Frame();
    // Points 0 to 3 from joints A to D, point 4 from the last joint, written
    // into the curve's own array.
    EXPECT_EQ(m_Curve->points.Get(), points.Get());
    const float heights[] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Point(i).y, heights[i]);
        EXPECT_EQ(Point(i).z, 1.0f);
    }
    // The curve evaluates through its object's transform and the rig takes
    // that back: the driven objects sit on the joints' line.
    ExpectDrivenAt(0, 0, 0, 1);
    ExpectDrivenAt(1, 0, 1.5f, 1);
    ExpectDrivenAt(2, 0, 2, 1);
    ExpectDrivenAt(3, 0, 3, 1);
    ExpectDrivenAt(4, 0, 4, 1);
    EXPECT_FALSE(rig->busy);
    // No orientation pass outside the first editor-A scene.
    EXPECT_EQ(Quaternion::Dot(DrivenRotation(1), Quaternion::get_identity()), 1.0f);
}

TEST_F(FigureRigTest, SixPointsInTheSecondEditorAScene)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[1]);
    MakeRig(6, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.9f});
    Frame();
    EXPECT_EQ(Point(4).y, 4.0f);
    EXPECT_EQ(Point(5).y, 5.0f);
    ExpectDrivenAt(4, 0, 4, 1);
    ExpectDrivenAt(5, 0, 4.5f, 1);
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
        {Frames::FramesTexts::kFirstEditorScenes[0], false, true},
        {Frames::FramesTexts::kFirstEditorScenes[1], false, true},
        {Frames::FramesTexts::kFirstEditorScenes[0], true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        SetSceneName(c.scene);
        m_Services.playbackBusy[0] = c.busy;
        MakeRig(6, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
        Frame();
        TransformShell(*m_Joints[0])->set_position(Vector3(0, -2, 1));
        Frame();
        EXPECT_EQ(DrivenPosition(0).y, c.refreshed ? -2.0f : 0.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(FigureRigTest, ACaptureWhileOneRunsReturnsAtOnce)
{
    Ref<FigureRig> rig = MakeRig(5, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    Frame();
    TransformShell(*m_Joints[0])->set_position(Vector3(0, -2, 1));
    rig->busy = true;
    rig->CaptureJointPoints();
    EXPECT_EQ(Point(0).y, 0.0f);
    ExpectDrivenAt(0, 0, 0, 1);
    rig->busy = false;
    rig->CaptureJointPoints();
    ExpectDrivenAt(0, 0, -2, 1);
}

TEST_F(FigureRigTest, TheFirstEditorASceneAimsTheChainAlongTheCurve)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    // A bent chain: the driven objects follow the joints, which turn off
    // the vertical above joint C.
    Ref<FigureRig> rig = MakeRig(5, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    TransformShell(*m_Joints[3])->set_position(Vector3(1, 3, 1));
    TransformShell(*m_Joints[5])->set_position(Vector3(2, 4, 1));
    Frame();
    // Driven object 1 looks at driven object 2.
    const Vector3 forward = TransformShell(*m_Driven[1])->get_forward();
    const Vector3 toNext = Vector3::Normalize(DrivenPosition(2) - DrivenPosition(1));
    EXPECT_NEAR(Vector3::Dot(forward, toNext), 1.0f, 1e-5f);
    EXPECT_FALSE(rig->busy);
}

TEST_F(FigureRigTest, DuringAnUndoTheChainEndsKeepTheirRotations)
{
    for (const bool undoing : {false, true})
    {
        SCOPED_TRACE(undoing ? "undoing" : "not undoing");
        SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
        Ref<FigureRig> rig = MakeRig(5, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
        TransformShell(*m_Joints[3])->set_position(Vector3(1, 3, 1));
        TransformShell(*m_Joints[5])->set_position(Vector3(2, 4, 1));
        for (int i = 0; i < 5; ++i)
            TransformShell(*m_Driven[i])->set_rotation(Quaternion::Euler(10.0f * static_cast<float>(i), 0, 0));
        m_Services.undoInProgress[0] = undoing;
        Frame();
        const bool firstKept = std::fabs(Quaternion::Dot(DrivenRotation(0), Quaternion::Euler(0, 0, 0))) > 0.999999f;
        const bool lastKept = std::fabs(Quaternion::Dot(DrivenRotation(4), Quaternion::Euler(40, 0, 0))) > 0.999999f;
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
        Ref<FigureRig> rig = MakeRig(5, {0, 0.25f, 0.5f, 0.75f, 1});
        DestroyObjectImmediate(m_Joints[0]);
        m_Made.erase(m_Made.begin());
        // The start message fails at the missing joint: nothing captured.
        Frame();
        EXPECT_EQ(Point(1).y, 0.0f);
        EXPECT_FALSE(Posing::IsPresent(rig->jointA.Get()));
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("parameters shorter than the layout");
        Ref<FigureRig> rig = MakeRig(5, {0, 0.25f, 0.5f});
        Frame();
        EXPECT_TRUE(rig->busy);
        ExpectDrivenAt(2, 0, 2, 1);
        ExpectDrivenAt(3, 0, 0, 0);
        // Still busy: later captures return at once.
        TransformShell(*m_Joints[0])->set_position(Vector3(0, -2, 1));
        rig->CaptureJointPoints();
        ExpectDrivenAt(0, 0, 0, 1);
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("no curve on the rig's object");
        Ref<FigureRig> rig = MakeRig(5, {0, 0.25f, 0.5f, 0.75f, 1}, false);
        Frame();
        EXPECT_TRUE(rig->busy);
        EXPECT_EQ(RaisedClass([&] { rig->busy = false; rig->CaptureJointPoints(); }), "System.NullReferenceException");
    }
}
// The first editor's playback start and every exported frame ask the
// navigation hooks to have the figure rig capture its joint points: body-part
// manipulation's registration answers with the rig on the object with the rig
// tag; a scene without it raises the null reference.
TEST_F(FigureRigTest, TheEditorsNavigationHasTheTaggedRigCaptureItsJointPoints)
{
    constexpr int kRigTagNumber = 20003;
    for (const bool tagged : {true, false})
    {
        SCOPED_TRACE(tagged ? "tagged rig" : "no tagged rig");
        SetSceneName("Elsewhere");
        GetTagManager()->SetTag(kRigTagNumber, ContentNames::kFigureRigTag);
        MakeRig(5, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
        if (tagged)
            m_RigObject->SetTag(kRigTagNumber);
        Frame();
        // Outside the editor-A scenes the rig refreshes only when asked.
        TransformShell(*m_Joints[0])->set_position(Vector3(0, -2, 1));
        Frame();
        ExpectDrivenAt(0, 0, 0, 1);
        Ref<Frames::FrameEditorA> editor = AddScriptOf<Frames::FrameEditorA>(MakeGameObject("Editor A"));
        bool raised = false;
        try
        {
            Frames::GetFrameNavigationServices().CaptureJointPoints(*editor);
        }
        catch (const managed::ManagedException&)
        {
            raised = true;
        }
        EXPECT_EQ(raised, !tagged);
        EXPECT_EQ(Point(0).y, tagged ? -2.0f : 0.0f);
        ExpectDrivenAt(0, 0, tagged ? -2.0f : 0.0f, 1);
        TearDown();
        SetUp();
    }
}
} // namespace
} // namespace partdragtest
