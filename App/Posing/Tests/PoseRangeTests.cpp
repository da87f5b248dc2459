/*
 * Follows a target direction from the choice of a clip to two solved bone chains. A range accepts
 * directions by yaw and elevation; the selector returns the first range that accepts, else the
 * last, and widens the current one so that small movements do not flip the choice. The driver sets
 * itself up on a frame, then on later ones measures the direction from the first bone, asks the
 * selector, cross-fades when the range changes and solves both chains in order. A recording
 * animation and captured logs show what it asked for.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/Tests/FabrikRootTestSupport.h"
#include "App/Posing/Tools/PoseRangeSelector.h"
#include "App/Posing/Tools/RangePoseDriver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::PoseRange;
using Posing::PoseRangeSelector;
using Posing::RangePoseDriver;
using VeltoEngine::Vector3;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// A horizontal direction turned from +z toward +x by the angle.
Vector3 Heading(float degrees)
{
    // Heading(0) is (0, 0, 1), Heading(90) is (1, 0, 0) up to rounding, and negative angles turn
    // toward -x.
    return Vector3(std::sin(degrees * kDegreesToRadians), 0.0f, std::cos(degrees * kDegreesToRadians));
}

// The default angles repeat the record's own, which DefaultsOfTheRecord checks. A null clip leaves
// the name unset.
Ref<PoseRange> MakeRange(const char* clip, Vector3 direction, float yaw = 75.0f, float pitch = 45.0f, float extra = 0.0f)
{
    Ref<PoseRange> range = managed::New<PoseRange>();
    if (clip != nullptr)
        range->clipName = managed::String::Create(clip);
    range->direction = direction;
    range->yawRange = yaw;
    range->pitchRange = pitch;
    // Goes through the setter the selector's hysteresis is about, while the other values are plain
    // fields.
    range->SetExtraAngle(extra);
    return range;
}

Ref<Posing::PoseRangeArray> MakeRanges(const std::vector<Ref<PoseRange>>& ranges)
{
    // The order is kept because FindRange depends on it, and a null entry stays null, which the
    // missing-range test uses.
    Ref<Posing::PoseRangeArray> array = managed::NewArray<Ref<PoseRange>>(static_cast<int32_t>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = ranges[i];
    return array;
}

// Gives a missing range a readable name, so that a failed comparison prints "(none)" instead of
// dereferencing null. The returned string is a copy, made before the temporary UTF-8 text goes
// away.
std::string ClipOf(const Ref<PoseRange>& range)
{
    if (!range)
        return "(none)";
    return managed::String::ToUTF8(range->clipName.Get()).c_str();
}

TEST(PoseRangeTest, ContainsByYawAndElevationWithTheExtraAngle)
{
    // Level and along +z, so its yaw and elevation are both 0 and a tested direction's own angles
    // are the differences being judged.
    const Vector3 forward(0, 0, 1);
    const struct Case
    {
        const char* name;
        // The elevation of this direction is the middle of the pitch range. For (0, 1, 1) it is 45
        // degrees; (0, 1.2, 1) rises about 50.2, a difference of 5.2 and well within 20. Straight
        // up or down it has no yaw, and +z is used for it.
        Vector3 central;
        // Degrees to either side. The extra angle widens both tests: yaw 78 fails at 75 and passes
        // at 75 + 5, and (0, 1.1, 1), at about 47.7 degrees, fails at 45 and passes at 50. It does
        // not rescue a yaw range of 0 or a negative pitch range, which contain nothing.
        float yaw, pitch, extra;
        // Yaw is judged after dropping y. (0.2, 5, 1) is about 79 degrees from +z in space but
        // only 11.3 on the ground plane, so it lies within 75. A zero vector passes any yaw and
        // behaves like an elevation of 90: against (0, 1, 1) the difference is 45, beyond 42 but
        // within 42 + 5.
        Vector3 tested;
        bool contained;
    } cases[] = {
        {"zero central direction", Vector3(0, 0, 0), 180, 180, 0, forward, false},
        {"yaw range 0", forward, 0, 180, 10, forward, false},
        {"pitch range below 0", forward, 75, -1, 10, forward, false},
        {"within the yaw range", forward, 75, 45, 0, Heading(70), true},
        {"beyond the yaw range", forward, 75, 45, 0, Heading(78), false},
        {"beyond it on the other side", forward, 75, 45, 0, Heading(-78), false},
        {"within yaw range plus extra", forward, 75, 45, 5, Heading(78), true},
        {"beyond yaw range plus extra", forward, 75, 45, 5, Heading(82), false},
        {"yaw 180 switches the yaw test off", forward, 180, 45, 0, Vector3(0, 0, -1), true},
        {"yaw measured on the ground plane", forward, 75, 180, 0, Vector3(0.2f, 5, 1), true},
        {"elevation within the pitch range", forward, 75, 45, 0, Vector3(0, 0.9f, 1), true},
        {"elevation beyond the pitch range", forward, 75, 45, 0, Vector3(0, 1.1f, 1), false},
        {"elevation within pitch plus extra", forward, 75, 45, 5, Vector3(0, 1.1f, 1), true},
        {"downward elevation beyond it", forward, 75, 45, 0, Vector3(0, -1.1f, 1), false},
        {"elevation of the central direction counts", Vector3(0, 1, 1), 75, 20, 0, Vector3(0, 1.2f, 1), true},
        {"pitch 180 switches the elevation test off", forward, 75, 180, 0, Vector3(0, 10, 1), true},
        {"straight up tests yaw against +z", Vector3(0, 1, 0), 75, 45, 0, Vector3(0, 1, 0.5f), true},
        {"straight up: sideways of +z fails yaw", Vector3(0, 1, 0), 75, 45, 0, Vector3(0.5f, 1, -0.5f), false},
        {"straight down tests yaw against +z", Vector3(0, -1, 0), 75, 45, 0, Vector3(0, -1, 0.2f), true},
        {"straight down: sideways of +z fails yaw", Vector3(0, -1, 0), 75, 45, 0, Vector3(-0.2f, -1, 0), false},
        {"zero direction near an upward range", Vector3(0, 1, 0.5f), 75, 45, 0, Vector3(0, 0, 0), true},
        {"zero direction and a level range", forward, 75, 45, 0, Vector3(0, 0, 0), false},
        {"zero direction within pitch plus extra", Vector3(0, 1, 1), 75, 42, 5, Vector3(0, 0, 0), true},
        {"zero direction beyond pitch without it", Vector3(0, 1, 1), 75, 42, 0, Vector3(0, 0, 0), false},
        {"zero direction passes any yaw", Vector3(0, 0, 1), 1, 95, 0, Vector3(0, 0, 0), true},
    };
    // There is no fixture here to prepare the managed runtime, so it is done before the first
    // object is created.
    EnsurePosingTestEnvironment();
    for (const Case& c : cases)
    {
        const Ref<PoseRange> range = MakeRange("Clip", c.central, c.yaw, c.pitch, c.extra);
        EXPECT_EQ(range->Contains(c.tested), c.contained) << c.name;
    }
}

TEST(PoseRangeTest, DefaultsOfTheRecord)
{
    EnsurePosingTestEnvironment();
    const Ref<PoseRange> range = managed::New<PoseRange>();
    EXPECT_EQ(range->clipName.Get(), nullptr);
    // A zero direction contains nothing, so a new range matches no direction until one is set; it
    // can still be chosen as the last entry.
    EXPECT_TRUE(range->direction == Vector3(0, 0, 0));
    EXPECT_EQ(range->yawRange, 75.0f);
    EXPECT_EQ(range->pitchRange, 45.0f);
    EXPECT_EQ(range->extraAngle, 0.0f);
}

class PoseRangeSelectorTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        m_Selector = AddKitComponent<PoseRangeSelector>(MakeGameObject("Selector"));
    }
    Ref<PoseRangeSelector> m_Selector;
};

TEST_F(PoseRangeSelectorTest, FindsTheFirstContainingRangeElseTheLastUntested)
{
    // The driver tests below count on this default when they expect an extra angle of 5.
    EXPECT_EQ(m_Selector->hysteresis, 5.0f);
    // A new selector has an empty array, not a null one. Both must give no range, and the null
    // case is set by hand below.
    ASSERT_TRUE(m_Selector->ranges);
    EXPECT_EQ(m_Selector->ranges->GetLength(), 0);
    EXPECT_FALSE(m_Selector->FindRange(Vector3(0, 0, 1))) << "no ranges";
    m_Selector->ranges = nullptr;
    EXPECT_FALSE(m_Selector->FindRange(Vector3(0, 0, 1))) << "no range array";

    // The fallback contains nothing itself (zero direction), yet is chosen.
    m_Selector->ranges = MakeRanges({MakeRange("Nothing", Vector3(0, 0, 0))});
    EXPECT_EQ(ClipOf(m_Selector->FindRange(Vector3(0, -1, 0))), "Nothing") << "one range takes every direction";

    // The ranges overlap on purpose. Heading 90 is the very middle of "Right" but also lies within
    // the 120 degrees of "Wide", which comes first and wins. Heading 130 is beyond 120 and 40 from
    // "Right", so it goes there; 140 is 50 away, beyond 45, and falls to the last. A pitch range
    // of 180 leaves elevation out of it.
    m_Selector->ranges = MakeRanges({MakeRange("Front", Vector3(0, 0, 1), 60, 180), MakeRange("Wide", Vector3(0, 0, 1), 120, 180),
                                     MakeRange("Right", Vector3(1, 0, 0), 45, 180), MakeRange("Rest", Vector3(0, 0, 0))});
    const struct Case
    {
        Vector3 direction;
        const char* clip;
    } cases[] = {
        {Heading(10), "Front"},  {Heading(-50), "Front"}, {Heading(90), "Wide"},  {Heading(-110), "Wide"},
        {Heading(130), "Right"}, {Heading(140), "Rest"},  {Heading(180), "Rest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipOf(m_Selector->FindRange(c.direction)), c.clip) << Show(c.direction);
}

TEST_F(PoseRangeSelectorTest, AMissingRangeRaisesTheNullReferenceFailure)
{
    // The null stands first and is reached by the search. As the last entry it would be the
    // untested fallback instead.
    m_Selector->ranges = MakeRanges({nullptr, MakeRange("Rest", Vector3(0, 0, 1))});
    EXPECT_EQ(RaisedClass([&] { m_Selector->FindRange(Vector3(0, 0, 1)); }), "System.NullReferenceException");
    // It is the null entry in the array that raises, not the null argument, which is a valid way
    // to clear the current range.
    EXPECT_EQ(RaisedClass([&] { m_Selector->SetCurrent(nullptr); }), "System.NullReferenceException");
}

TEST_F(PoseRangeSelectorTest, SetCurrentGrantsTheHysteresisToThatRangeAlone)
{
    // Starting with an extra angle of 3 shows that SetCurrent overwrites the value of every range,
    // also of those that are not current.
    const Ref<PoseRange> a = MakeRange("A", Vector3(0, 0, 1), 75, 45, 3);
    const Ref<PoseRange> b = MakeRange("B", Vector3(1, 0, 0), 75, 45, 3);
    // Same settings, another object: not the current one.
    const Ref<PoseRange> bTwin = MakeRange("B", Vector3(1, 0, 0), 75, 45, 3);
    m_Selector->ranges = MakeRanges({a, b, bTwin});
    // Differs from the default, so the value must come from the field at the time of the call.
    m_Selector->hysteresis = 7.5f;
    // The current range is found by identity: b gets 7.5 while its twin with equal settings drops
    // to 0.
    m_Selector->SetCurrent(b.Get());
    EXPECT_EQ(a->extraAngle, 0.0f);
    EXPECT_EQ(b->extraAngle, 7.5f);
    EXPECT_EQ(bTwin->extraAngle, 0.0f);
    // With no current range nobody keeps the widening.
    m_Selector->SetCurrent(nullptr);
    EXPECT_EQ(b->extraAngle, 0.0f);
}

// The legacy animation's clips as the driver uses them: the mixing
// transforms and cross-fades it asked for, on the clips the test names.
class ClipRecordingAnimation final : public Posing::FigureAnimation
{
public:
    struct Mix
    {
        std::string clip;
        // Kept just to compare addresses; it does not own the transform or keep it alive.
        VeltoEngine::Transform* transform = nullptr;
        bool recursive = false;
    };

    // Finding components and reading their modes is left to m_Finder; only what the driver asks of
    // clips is answered here.
    Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool children) override
    {
        return m_Finder.FindAnimator(where, children);
    }
    Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component* where, bool children) override
    {
        return m_Finder.FindLegacyAnimation(where, children);
    }
    int32_t GetUpdateMode(VeltoEngine::Behaviour* animator) override { return m_Finder.GetUpdateMode(animator); }
    // No figure counts as human, so there are no bones to look up by number either.
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour* legacy) override { return m_Finder.AnimatesPhysics(legacy); }
    // Succeeds and records only for names listed in clips. False stands for a clip the animation
    // lacks, which is what leads the driver to its missing-clip warning.
    bool AddMixingTransform(VeltoEngine::Behaviour*, managed::String* clip, VeltoEngine::Transform* transform, bool recursive) override
    {
        // A range without a clip name is looked up as an empty name.
        const std::string name = clip != nullptr ? managed::String::ToUTF8(clip).c_str() : "";
        for (const std::string& known : clips)
            if (known == name)
            {
                mixes.push_back({name, transform, recursive});
                return true;
            }
        return false;
    }
    // Recorded without checking the name against clips, so a fade to a clip the animation lacks
    // would show up in fades.
    void CrossFade(VeltoEngine::Behaviour*, managed::String* clip) override { fades.push_back(managed::String::ToUTF8(clip).c_str()); }

    // Set by the fixture or a test before the driver's set-up runs; the two lists after it grow
    // until a test clears them.
    std::vector<std::string> clips;
    std::vector<Mix> mixes;
    std::vector<std::string> fades;

private:
    TestFigureAnimation m_Finder;
};

// A body with the driver, its selector and a legacy animation, and two
// "FABRIK" chains: an arm of three bones from (0,1,0) along +z, and a hand
// of two bones hanging from the arm's last bone. The mixing transform is
// the arm's first bone.
class RangePoseDriverTest : public FabrikRootTest
{
protected:
    void SetUp() override
    {
        FabrikRootTest::SetUp();
        // The same names Build gives its two ranges, so by default both mixing transforms succeed.
        m_Clips.clips = {"Front", "Rest"};
        m_FigureAnimationSeam.Install(&m_Clips);
    }

    // A new body each time, turned about +y by the angle; a driver built
    // before is switched off.
    void Build(bool withLegacyAnimation = true, float bodyTurn = 0.0f)
    {
        // Otherwise the previous body's driver would go on running in the coming frames and add
        // its own fades and warnings to those being counted.
        if (m_Driver)
            m_Driver->set_enabled(false);
        m_Body = &MakeGameObject("Body");
        TransformShell(*m_Body)->set_rotation(VeltoEngine::Quaternion::AngleAxis(bodyTurn, Vector3(0, 1, 0)));
        // The address is kept while the second chain is added, so AddChain must return a reference
        // that stays valid when another chain follows.
        m_Arm = &AddChain("Arm", {{0, 1, 0}, {0, 1, 0.5f}, {0, 1, 1}});
        // Hung from the arm's last bone, so solving the arm carries the hand along. That is why
        // the arm has to be solved first.
        m_Hand = &AddChain("Hand", {{0, 1, 1.2f}, {0, 1, 1.4f}}, m_Arm->bones[2]);
        m_Selector = AddKitComponent<PoseRangeSelector>(*m_Body);
        // A narrow pitch of 30 lets the direction test tell an elevation seen from the bone from
        // one seen from the driver.
        m_Front = MakeRange("Front", Vector3(0, 0, 1), 75, 30);
        // Being last, this takes whatever "Front" rejects, and its own direction and angles do not
        // matter.
        m_Rest = MakeRange("Rest", Vector3(0, 0, -1));
        m_Selector->ranges = MakeRanges({m_Front, m_Rest});
        if (withLegacyAnimation)
            AddKitComponent<TestLegacyAnimation>(*m_Body);
        // The driver sets itself up on the first frame after Build, not while it is added. The
        // fields can therefore be filled in here, and a test can still break one before calling
        // Frame.
        m_Driver = AddKitComponent<RangePoseDriver>(*m_Body);
        m_Driver->selector = m_Selector;
        m_Driver->firstIk = m_Arm->component;
        m_Driver->secondIk = m_Hand->component;
        m_Driver->mixingTransform = TransformShell(*m_Arm->bones[0]);
    }
    // A target 0.8 from the arm's first bone, level with it, turned from +z
    // by the angle.
    Vector3 TargetAt(float degrees) { return Vector3(0, 1, 0) + Heading(degrees) * 0.8f; }

    ClipRecordingAnimation m_Clips;
    // Both are replaced by every Build, so a test must not keep a chain or a range from an earlier
    // body.
    const Chain* m_Arm = nullptr;
    const Chain* m_Hand = nullptr;
    Ref<PoseRangeSelector> m_Selector;
    Ref<PoseRange> m_Front;
    Ref<PoseRange> m_Rest;
    Ref<RangePoseDriver> m_Driver;
};

TEST_F(RangePoseDriverTest, StartLimitsEachClipToThePartAndTakesBothChainsOutOfTheirSchedule)
{
    Build();
    m_Driver->targetPosition = TargetAt(0);
    Frame();
    // Stops here on a wrong count, since the loop indexes both entries.
    ASSERT_EQ(m_Clips.mixes.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The clips are limited in the order of the selector's ranges, one call for each.
        EXPECT_EQ(m_Clips.mixes[i].clip, i == 0 ? "Front" : "Rest");
        EXPECT_EQ(m_Clips.mixes[i].transform, TransformShell(*m_Arm->bones[0]).Get());
        EXPECT_TRUE(m_Clips.mixes[i].recursive);
    }
    for (const Chain* chain : {m_Arm, m_Hand})
    {
        // Disabled so that the component no longer solves on its own, yet its solver must be ready
        // because the driver now updates it directly.
        EXPECT_FALSE(chain->component->get_enabled());
        EXPECT_TRUE(chain->Solver().get_IsInitialized());
    }
    // Set-up must not repeat on later frames, or the mixing transforms would be added again.
    Frames(3);
    EXPECT_EQ(m_Clips.mixes.size(), 2u) << "once";
}

TEST_F(RangePoseDriverTest, EachFrameSolvesTheFirstChainThenTheSecondTowardTheTarget)
{
    Build();
    std::vector<std::string> order;
    // Each solver reports its own update, so the list shows both the order of the solves and their
    // number.
    m_Arm->Solver().beforeUpdate = Posing::SolverUpdateHandler::Create([&order] { order.push_back("arm"); });
    m_Hand->Solver().beforeUpdate = Posing::SolverUpdateHandler::Create([&order] { order.push_back("hand"); });
    const Vector3 target = TargetAt(20);
    m_Driver->targetPosition = target;

    // A twin of the arm solved by hand from the same pose gives the same
    // bones to the bit.
    GameObject& twinBody = MakeGameObject("TwinBody");
    // The twin repeats the arm's three bone positions and nesting, so the same solver steps on the
    // same input must give identical floats. Any other target or an additional solve by the driver
    // would break the equality.
    std::vector<GameObject*> twin;
    Ref<Posing::FabrikSolver> twinSolver = managed::New<Posing::FabrikSolver>();
    twinSolver->bones = managed::NewArray<Ref<Posing::IkPoint>>(3);
    GameObject* above = &twinBody;
    const Vector3f positions[] = {{0, 1, 0}, {0, 1, 0.5f}, {0, 1, 1}};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Each new bone becomes the parent of the next, as in the arm.
        above = &MakeGameObject(("Twin" + std::to_string(i)).c_str(), above, positions[i]);
        twin.push_back(above);
        (*twinSolver->bones)[i] = managed::New<Posing::IkPoint>(TransformShell(*above).Get());
    }
    twinSolver->Initialize(TransformShell(MakeGameObject("TwinRoot")).Get());
    twinSolver->targetPosition = target;
    // Updated once, to match the single solve the driver makes in the one frame below.
    twinSolver->Update();

    // One frame covers both set-up and the first solve.
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"arm", "hand"}));
    // Both chains receive the full target in world space; the hand is not given a remainder or an
    // offset.
    EXPECT_TRUE(m_Arm->Solver().targetPosition == target);
    EXPECT_TRUE(m_Hand->Solver().targetPosition == target);
    for (size_t i = 0; i < 3; ++i)
    {
        const Vector3 solved = m_Arm->Position(i);
        const Vector3 expected = TransformShell(*twin[i])->get_position();
        EXPECT_EQ(solved.x, expected.x) << i;
        EXPECT_EQ(solved.y, expected.y) << i;
        EXPECT_EQ(solved.z, expected.z) << i;
    }
    // (0, 1, 1.4) is where the hand's last bone began. The arm's move and the hand's own solve
    // together must bring it nearer.
    EXPECT_LT(PointDistance(m_Hand->Position(1), target), PointDistance(Vector3(0, 1, 1.4f), target)) << "the hand reached on";
    Frames(2);
    // Three frames with two solves each make 6. A component still on its own schedule would add
    // more.
    EXPECT_EQ(order.size(), 6u) << "the components do not solve by themselves";
}

TEST_F(RangePoseDriverTest, TheCurrentRangeKeepsDirectionsWithinItsHysteresis)
{
    // The steps share one driver and depend on their order: the same heading of 78 gives "Front"
    // or "Rest" according to the range that was current before.
    Build();
    // Frame by frame: the target's heading from the arm's first bone, the
    // range then current, its extra angle and the fades so far.
    const struct Step
    {
        float heading;
        const char* range;
        // Cumulative, and it grows only when the range changes. At 78 "Front" is kept while it is
        // current, since 75 + 5 = 80. After 100 has switched to "Rest", 78 is beyond the plain 75
        // and stays there until 60 comes back inside. The last step shows the same margin on the
        // other side.
        std::vector<std::string> fades;
    } steps[] = {
        {70, "Front", {"Front"}},
        {78, "Front", {"Front"}},
        {100, "Rest", {"Front", "Rest"}},
        {78, "Rest", {"Front", "Rest"}},
        {60, "Front", {"Front", "Rest", "Front"}},
        {-78, "Front", {"Front", "Rest", "Front"}},
    };
    for (const Step& step : steps)
    {
        m_Driver->targetPosition = TargetAt(step.heading);
        Frame();
        SCOPED_TRACE(step.heading);
        EXPECT_EQ(ClipOf(m_Driver->currentRange), step.range);
        EXPECT_EQ(m_Clips.fades, step.fades);
        // The selector's default hysteresis; the range that is not current must be back at 0.
        EXPECT_EQ(m_Front->extraAngle, std::string(step.range) == "Front" ? 5.0f : 0.0f);
        EXPECT_EQ(m_Rest->extraAngle, std::string(step.range) == "Rest" ? 5.0f : 0.0f);
    }
}

TEST_F(RangePoseDriverTest, DirectionIsFromTheFirstBoneInTheDriversSpace)
{
    // Turned half round, the body's +z is the world's -z.
    Build(true, 180.0f);
    const struct Case
    {
        const char* name;
        // In world space. Seen from the bone, (0, 1, -1) is level and, with the body turned round,
        // straight ahead. (0, 2, -1) rises 45 degrees from the bone, beyond 30 even with the extra
        // 5, so it is rejected although its heading is right.
        Vector3 target;
        const char* range;
    } cases[] = {
        // Level with the first bone at (0,1,0): within the front's 30
        // degrees of elevation, though 45 degrees above the driver.
        {"behind in the world, before the body", Vector3(0, 1, -1), "Front"},
        {"before in the world, behind the body", Vector3(0, 1, 1), "Rest"},
        {"before the body, 45 degrees up from the bone", Vector3(0, 2, -1), "Rest"},
    };
    for (const Case& c : cases)
    {
        m_Driver->targetPosition = c.target;
        Frame();
        EXPECT_EQ(ClipOf(m_Driver->currentRange), c.range) << c.name;
    }
}

TEST_F(RangePoseDriverTest, WithoutRangesTheClipAndCurrentRangeStay)
{
    Build();
    m_Driver->targetPosition = TargetAt(0);
    Frame();
    // An empty array gives no range at all. The last entry's fallback needs at least one entry.
    m_Selector->ranges = MakeRanges({});
    m_Driver->targetPosition = TargetAt(120);
    Frame();
    // The current range is cleared while lastRange remembers the clip that is playing, so the
    // figure keeps its pose and no new fade is asked for.
    EXPECT_FALSE(m_Driver->currentRange);
    EXPECT_EQ(ClipOf(m_Driver->lastRange), "Front");
    EXPECT_EQ(m_Clips.fades, (std::vector<std::string>{"Front"}));
    EXPECT_TRUE(m_Arm->Solver().targetPosition == TargetAt(120)) << "the chains still reach";
}

TEST_F(RangePoseDriverTest, SetUpProblemsWarnOnceAndLeaveTheChainsAlone)
{
    namespace KitTexts = Posing::KitTexts;
    const struct Case
    {
        const char* name;
        // Run after Build, so each lambda acts on the driver, selector and chains of its own case,
        // not on those existing when the table is made.
        std::function<void()> breakIt;
        const char* warning;
    } cases[] = {
        {"no selector", [this] { m_Driver->selector = nullptr; }, KitTexts::kRangeDriverNoSelector},
        {"a destroyed selector", [this] { DestroyObjectImmediate(ReadCachedPtr(m_Selector.Get())); }, KitTexts::kRangeDriverNoSelector},
        {"no second component", [this] { m_Driver->secondIk = nullptr; }, KitTexts::kRangeDriverNoIk},
        {"a component without solver", [this] { m_Arm->component->solver = nullptr; }, KitTexts::kRangeDriverNoIk},
        {"first solver no chain solver",
         [this]
         {
             // A component with a solver of another kind, so the driver gets past the
             // missing-solver check and fails on the type.
             const Ref<Posing::TrigonometricIkComponent> limb = AddKitComponent<Posing::TrigonometricIkComponent>(MakeGameObject("Limb"));
             // Kept from running and logging by itself during the frames.
             limb->set_enabled(false);
             m_Driver->firstIk = limb;
         },
         KitTexts::kRangeDriverNotChain},
        {"first chain without bones", [this] { m_Arm->component->solver->bones = managed::NewArray<Ref<Posing::IkPoint>>(0); },
         KitTexts::kRangeDriverNoFirstBone},
        {"first bone destroyed", [this] { DestroyObjectImmediate(m_Arm->bones[0]); }, KitTexts::kRangeDriverNoFirstBone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Warnings already shown stay silent until reset, which would hide the one each case
        // expects.
        Posing::testing::ResetWarningShown();
        // The recording animation outlives the bodies, so results of an earlier case must not
        // count here.
        m_Clips.mixes.clear();
        m_Clips.fades.clear();
        Build();
        m_Driver->targetPosition = TargetAt(10);
        // Off, so that their own set-up does not warn first about what the
        // case broke.
        m_Arm->component->set_enabled(false);
        m_Hand->component->set_enabled(false);
        c.breakIt();
        // Opened after the break, so only what the frames log is counted.
        LogCapture log;
        // Set-up fails on each of the three frames, but the warning must come once.
        Frames(3);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
        // The driver is the context of the warning, even when the broken part is a chain or the
        // selector.
        EXPECT_EQ(log.records[0].instanceID, m_Driver->GetInstanceID());
        EXPECT_FALSE(m_Driver->isSetUp);
        EXPECT_TRUE(m_Clips.mixes.empty());
        EXPECT_TRUE(m_Clips.fades.empty());
        // The hand's component is disabled and cannot have set itself up, so a true value here
        // would mean the driver had begun to take the chains over before all checks had passed.
        EXPECT_FALSE(m_Hand->component->isSetUp) << "not taken over";
        EXPECT_FALSE(m_Driver->currentRange);
    }
}

TEST_F(RangePoseDriverTest, AFailedSetUpIsTriedAgainEachFrame)
{
    Build();
    m_Driver->selector = nullptr;
    m_Driver->targetPosition = TargetAt(0);
    // Two failed attempts, to show that a failure is not remembered as final.
    Frames(2);
    EXPECT_FALSE(m_Driver->isSetUp);
    m_Driver->selector = m_Selector;
    // A single frame after the repair does everything: set-up, taking over the chains and the
    // first fade.
    Frame();
    EXPECT_TRUE(m_Driver->isSetUp);
    EXPECT_EQ(m_Clips.mixes.size(), 2u);
    EXPECT_FALSE(m_Arm->component->get_enabled());
    EXPECT_EQ(m_Clips.fades, (std::vector<std::string>{"Front"}));
}

TEST_F(RangePoseDriverTest, ARemovedPartAfterSetUpStopsTheDriverWithAWarning)
{
    Build();
    m_Driver->targetPosition = TargetAt(0);
    Frame();
    // Measured after the first solve, so it is the pose the driver itself last produced.
    const Vector3 before = m_Arm->Position(2);
    m_Driver->selector = nullptr;
    // Well away from the first target, so the arm would visibly move if it were still solved.
    m_Driver->targetPosition = TargetAt(60);
    LogCapture log;
    Frame();
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, Posing::KitTexts::kRangeDriverNoSelector);
    // Exact equality: the arm must not have been solved again, not even back to nearly the same
    // place.
    EXPECT_TRUE(m_Arm->Position(2) == before);
}

TEST_F(RangePoseDriverTest, AClipTheAnimationLacksOrNoAnimationWarnsAndTheChainsStillReach)
{
    const struct Case
    {
        const char* name;
        bool legacyAnimation;
        std::vector<std::string> clips;
        // A string, not a pointer as in the table above, because the missing-clip text is put
        // together around the clip's name.
        std::string warning;
        // Successful calls only: with "Rest" unknown just "Front" counts, and without an animation
        // there is nothing to call.
        size_t mixes;
        std::vector<std::string> fades;
    } cases[] = {
        {"clip missing",
         true,
         {"Front"},
         std::string(Posing::KitTexts::kRangeDriverNoClipBefore) + "Rest" + Posing::KitTexts::kRangeDriverNoClipAfter,
         1,
         {"Front"}},
        {"no legacy animation", false, {"Front", "Rest"}, Posing::KitTexts::kRangeDriverNoAnimation, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Posing::testing::ResetWarningShown();
        // Set before the frames run, since the driver's set-up looks up each clip then.
        m_Clips.clips = c.clips;
        m_Clips.mixes.clear();
        m_Clips.fades.clear();
        Build(c.legacyAnimation);
        // Selects "Front", the clip that exists in both cases, so the missing "Rest" affects the
        // warning but not the fade.
        m_Driver->targetPosition = TargetAt(0);
        LogCapture log;
        Frames(2);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
        EXPECT_EQ(m_Clips.mixes.size(), c.mixes);
        EXPECT_EQ(m_Clips.fades, c.fades);
        // The range is still chosen and the chains are still taken over and given the target; a
        // problem with the animation costs only the clips, unlike the set-up problems above.
        EXPECT_EQ(ClipOf(m_Driver->currentRange), "Front");
        EXPECT_TRUE(m_Arm->Solver().targetPosition == TargetAt(0));
        EXPECT_FALSE(m_Arm->component->get_enabled());
    }
}

TEST_F(RangePoseDriverTest, ContextMenuOpensEachComponentsOwnPages)
{
    Build();
    // Static so that the lambda below can reach it without a capture. It therefore keeps its
    // contents between cases and is cleared at the start of each.
    static std::vector<std::string> opened;
    const struct Case
    {
        const managed::Class* klass;
        managed::Object* component;
        const char* manual;
        const char* reference;
    } cases[] = {
        {PoseRangeSelector::StaticClass(), m_Selector.Get(), Posing::KitTexts::kPoseRangeSelectorManualUrl,
         Posing::KitTexts::kPoseRangeSelectorReferenceUrl},
        {RangePoseDriver::StaticClass(), m_Driver.Get(), Posing::KitTexts::kRangePoseDriverManualUrl,
         Posing::KitTexts::kRangePoseDriverReferenceUrl},
    };
    for (const Case& c : cases)
    {
        opened.clear();
        // Replaces the platform services for one pass of the loop, so that the addresses are
        // recorded and no browser is opened.
        Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
        applicationPlatformServicesSeam->openURL = [](const char* url) { opened.push_back(url); };
        for (const char* command : {"OpenUserManual", "OpenScriptReference"})
        {
            // Found by name, as a menu command would be; renaming either method on a component
            // breaks this lookup.
            const managed::Method* method = c.klass->FindMethod(command);
            ASSERT_NE(method, nullptr) << command;
            // The attribute is what puts the method into the component's context menu, so calling
            // it successfully is not enough.
            EXPECT_NE(method->FindAttribute(VeltoEngine::ContextMenu::StaticClass()), nullptr) << command;
            Ref<managed::Exception> exception;
            // An exception raised by the method is handed back through the last argument, so it
            // has to be checked explicitly.
            managed::Invoke(method, c.component, nullptr, &exception);
            EXPECT_FALSE(exception) << command;
        }
        applicationPlatformServicesSeam->openURL = nullptr;
        // The list also checks the order and that each command opened exactly one page, the manual
        // first and the reference second.
        EXPECT_EQ(opened, (std::vector<std::string>{c.manual, c.reference}));
    }
}
} // namespace
} // namespace posingtest
