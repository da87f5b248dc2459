#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/Manipulation/Controllers/LimitedPartRotators.h"
#include "App/Manipulation/Controllers/PartControllersTexts.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using namespace Manipulation;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;
namespace RotatorNames = Manipulation::LimitedRotatorTexts;

// An angle read back from the engine, as a signed angle.
float Signed(float degrees)
{
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

// The member scene with the highlight material, a renderer of two materials,
// the part `m_Part` (named "Part") over the joint over the controller's grip,
// and the handle objects of every name, each with the drag behaviour and two
// children.
class LimitedRotatorTest : public PartDragTest
{
public:
    void SetUp() override
    {
        PartDragTest::SetUp();
        MakeMemberScene();
        m_Highlight = managed::New<VeltoEngine::Material>();
        SetHighlightResource(m_Highlight);
        m_Rest = managed::New<VeltoEngine::Material>();
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;
        for (const char* name : {RotatorNames::kHandleH1, RotatorNames::kHandleH2, RotatorNames::kHandleH3, RotatorNames::kHandleH4, RotatorNames::kPairAFirst, RotatorNames::kPairASecond,
                                 RotatorNames::kPairBFirst, RotatorNames::kPairBSecond, RotatorNames::kPairCFirst, RotatorNames::kPairCSecond})
            MakeHandle(name);
        SetTouches(1);
    }

    GameObject& MakeHandle(const char* name)
    {
        GameObject& handle = MakeGameObject(name);
        AddScriptOf<DragIndicator>(handle)->set_enabled(false);
        MakeGameObject((std::string(name) + " child 0").c_str(), &handle);
        MakeGameObject((std::string(name) + " child 1").c_str(), &handle);
        return handle;
    }

    // The member on a grip below the part: one level (parent) or two.
    template <class T> Ref<T> Make(int levels, const char* partName = "Part", Vector3 angles = Vector3(0, 0, 0))
    {
        m_Part = &MakeGameObject(partName);
        TransformShell(*m_Part)->set_localEulerAngles(angles);
        GameObject* parent = m_Part;
        if (levels == 2)
            parent = &MakeGameObject("Joint", m_Part);
        m_Grip = &MakeGameObject("Grip", parent);
        Ref<T> member = AddScriptOf<T>(*m_Grip);
        member->rendererObject = GameObjectShell(MakeGameObject("Mesh"));
        if constexpr (std::is_same_v<T, PartDragController33>)
            member->dragBehaviourHolder = GameObjectShell(MakeHandle("Camera Turn Handle"));
        Frame();
        m_Services.Take();
        return member;
    }

    Vector3 Angles() { return TransformShell(*m_Part)->get_localEulerAngles(); }
    bool Tinted() { return m_Services.materials->Data()[0].Get() == m_Highlight.Get(); }
    void Press() { SendPointerMessage(*m_Grip, "OnCursorPress"); }
    void Drag(float h, float v)
    {
        SetDragAxes(h, v);
        SendPointerMessage(*m_Grip, "OnCursorDrag");
    }
    void Release() { SendPointerMessage(*m_Grip, "OnCursorRelease"); }

    Ref<VeltoEngine::Material> m_Highlight;
    Ref<VeltoEngine::Material> m_Rest;
    GameObject* m_Part = nullptr;
    GameObject* m_Grip = nullptr;
};

TEST_F(LimitedRotatorTest, TheLimitTestUsesTwiceTheStepAndARefusedStepLeavesThePart)
{
    Ref<PartDragController34> roll = Make<PartDragController34>(2, "Part", Vector3(0, 0, 25));
    Press();
    EXPECT_FLOAT_EQ(roll->rollTotal, 25.0f);
    Drag(2.0f, 0.0f);
    EXPECT_NEAR(roll->rollTotal, 27.2f, 1e-4f);
    EXPECT_NEAR(Signed(Angles().z), 27.2f, 1e-3f);
    Drag(2.0f, 0.0f);
    EXPECT_NEAR(roll->rollTotal, 27.2f, 1e-4f) << "2c + 27.2 = 31.6 is refused";
    EXPECT_NEAR(Signed(Angles().z), 27.2f, 1e-3f);
    Release();

    Ref<PartDragController42> yaw = Make<PartDragController42>(2);
    Press();
    Drag(-12.6f / 1.1f, 0.0f);
    EXPECT_FLOAT_EQ(yaw->yawTotal, 0.0f) << "-25.2 is not above -25";
    EXPECT_NEAR(Signed(Angles().y), 0.0f, 1e-3f);
    Drag(-12.4f / 1.1f, 0.0f);
    EXPECT_NEAR(yaw->yawTotal, -12.4f, 1e-4f);
    EXPECT_NEAR(Signed(Angles().y), 12.4f, 1e-3f) << "RotateBy (0, -c, 0)";
}

TEST_F(LimitedRotatorTest, ThePressTakesSignedStartAnglesAndExactly180KeepsTheTotal)
{
    Ref<PartDragController34> member = Make<PartDragController34>(2, "Part", Vector3(0, 0, 350));
    Press();
    EXPECT_NEAR(member->rollTotal, -10.0f, 1e-3f);
    Release();
    TransformShell(*m_Part)->set_localEulerAngles(Vector3(350, 0, 0));
    Press();
    EXPECT_NEAR(member->pitchTotal, 10.0f, 1e-3f);
    EXPECT_NEAR(member->rollTotal, 0.0f, 1e-3f);
    Release();
    TransformShell(*m_Part)->set_localEulerAngles(Vector3(0, 0, 180));
    member->rollTotal = 7.0f;
    Press();
    EXPECT_FLOAT_EQ(member->rollTotal, 7.0f);
    EXPECT_FLOAT_EQ(LimitedPartRotator::SignedAngle(0.0f, member->rollTotal) ? member->rollTotal : -1.0f, 0.0f);
}

TEST_F(LimitedRotatorTest, FortyFiveTurnsOnlyWithVerticalMovementAndItsRollFollowsTheSignName)
{
    Ref<PartDragController45> member = Make<PartDragController45>(1);
    Press();
    Drag(5.0f, 0.0f);
    EXPECT_NEAR(Angles().y, 0.0f, 1e-4f);
    EXPECT_NEAR(Angles().z, 0.0f, 1e-4f);
    Drag(0.0f, 10.0f);
    EXPECT_NEAR(member->rollTotal, 11.0f, 1e-4f);
    EXPECT_NEAR(Signed(Angles().z), -11.0f, 1e-3f) << "not the sign name: the roll turns by -d";
    Release();

    Make<PartDragController45>(1, RotatorNames::kSignName45);
    Press();
    Drag(0.0f, 10.0f);
    EXPECT_NEAR(Signed(Angles().z), 11.0f, 1e-3f);
}

// Each member's zeroed angle is 0 after each drag frame; the handle's
// children are hidden from press to release; the tint is on from press to
// release in every app mode.
TEST_F(LimitedRotatorTest, EveryMemberZeroesItsAngleHidesItsHandleAndUntintsInEveryMode)
{
    struct Case
    {
        const char* name;
        Ref<LimitedPartRotator> (*make)(LimitedRotatorTest&);
        int zeroed;
        int hiddenChildren;
    };
    const Case cases[] = {
        {"31", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController31>(2); }, 0, 1},
        {"33", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController33>(1); }, 0, 0},
        {"34", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController34>(2); }, 1, 2},
        {"35", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController35>(2); }, 1, 2},
        {"36", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController36>(2); }, 1, 2},
        {"37", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController37>(2); }, 1, 2},
        {"38", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController38>(2); }, 1, 2},
        {"39", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController39>(2); }, 1, 2},
        {"42", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController42>(2); }, 2, 1},
        {"44", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController44>(1); }, 2, 1},
        {"45", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController45>(1); }, 0, 1},
        {"46", [](LimitedRotatorTest& t) -> Ref<LimitedPartRotator> { return t.Make<PartDragController46>(1); }, 0, 1},
    };
    for (const Case& c : cases)
    {
        for (int mode : {0, 3, 5, 8})
        {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << mode);
            SetAppMode(mode);
            m_Services.materials->Data()[0] = m_Rest;
            m_Services.materials->Data()[1] = m_Rest;
            Ref<LimitedPartRotator> member = c.make(*this);
            const std::string holder = managed::String::ToUTF8(member->dragBehaviourHolder->get_name().Get()).c_str();
            Press();
            EXPECT_TRUE(Tinted());
            const Calls pressed = m_Services.Take();
            for (int i = 0; i < 2; ++i)
            {
                const std::string off = "renderer " + holder + " child " + std::to_string(i) + " off";
                EXPECT_EQ(std::count(pressed.begin(), pressed.end(), off), i < c.hiddenChildren ? 1 : 0) << off;
            }
            for (int frame = 0; frame < 3; ++frame)
            {
                Drag(1.0f, 1.5f);
                const Vector3 angles = Angles();
                const float zeroed = c.zeroed == 0 ? angles.x : c.zeroed == 1 ? angles.y : angles.z;
                EXPECT_NEAR(std::fmod(zeroed + 0.5f, 360.0f) - 0.5f, 0.0f, 1e-3f);
            }
            EXPECT_TRUE(Tinted());
            Release();
            EXPECT_FALSE(Tinted());
            const Calls released = m_Services.Take();
            for (int i = 0; i < c.hiddenChildren; ++i)
            {
                const std::string on = "renderer " + holder + " child " + std::to_string(i) + " on";
                EXPECT_EQ(std::count(released.begin(), released.end(), on), 1) << on;
            }
            member->set_enabled(false);
        }
    }
}

TEST_F(LimitedRotatorTest, APairHandleIsChosenByThePartsNameAndTheMarkedMembersSetTheSecondEditorsCapture)
{
    Ref<PartDragController31> first = Make<PartDragController31>(2, RotatorNames::kPairATest);
    EXPECT_EQ(managed::String::ToUTF8(first->dragBehaviourHolder->get_name().Get()), RotatorNames::kPairAFirst);
    Ref<PartDragController31> second = Make<PartDragController31>(2, "Other");
    EXPECT_EQ(managed::String::ToUTF8(second->dragBehaviourHolder->get_name().Get()), RotatorNames::kPairASecond);

    Make<PartDragController34>(2);
    Press();
    const Calls marked = m_Services.Take();
    EXPECT_NE(std::find(marked.begin(), marked.end(), "B.current frame edited"), marked.end());
    Release();
    Make<PartDragController35>(2);
    Press();
    const Calls unmarked = m_Services.Take();
    EXPECT_EQ(std::find(unmarked.begin(), unmarked.end(), "B.current frame edited"), unmarked.end());
}

TEST_F(LimitedRotatorTest, TwoFingersIgnoreThePressAndTheDragButNotTheRelease)
{
    Ref<PartDragController34> member = Make<PartDragController34>(2);
    SetTouches(2);
    Press();
    EXPECT_FALSE(member->dragging);
    EXPECT_FALSE(Tinted());
    SetTouches(1);
    Press();
    SetTouches(2);
    Drag(3.0f, 0.0f);
    EXPECT_NEAR(Angles().z, 0.0f, 1e-4f);
    Release();
    EXPECT_FALSE(member->dragging);
    EXPECT_FALSE(Tinted());
}

TEST_F(LimitedRotatorTest, TogglesFlipBetweenZeroAndTheirOpenAngle)
{
    Make<PartDragController32>(1);
    Press();
    ExpectPointNear(Angles(), 50.0f, 0.0f, 0.0f, 1e-3f);
    EXPECT_TRUE(Tinted());
    Release();
    EXPECT_FALSE(Tinted());
    Press();
    ExpectPointNear(Angles(), 0.0f, 0.0f, 0.0f, 1e-3f);
    Release();
    // Other y and z angles are reset by either press.
    TransformShell(*m_Part)->set_localEulerAngles(Vector3(0, 30, 20));
    Press();
    ExpectPointNear(Angles(), 50.0f, 0.0f, 0.0f, 1e-3f);
    Release();
    TransformShell(*m_Part)->set_localEulerAngles(Vector3(50, 30, 20));
    Press();
    ExpectPointNear(Angles(), 0.0f, 0.0f, 0.0f, 1e-3f);
    Release();

    Make<PartDragController41>(1);
    Press();
    ExpectPointNear(Angles(), 10.0f, 0.0f, 0.0f, 1e-3f);
    const Calls marked = m_Services.Take();
    EXPECT_NE(std::find(marked.begin(), marked.end(), "B.current frame edited"), marked.end());
    Release();
    Press();
    ExpectPointNear(Angles(), 0.0f, 0.0f, 0.0f, 1e-3f);
}
} // namespace
} // namespace partdragtest
