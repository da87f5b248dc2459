/*
 * Exercises a record that poses one bone whenever it is applied. Apply adds a world offset to the
 * position and pulls the result toward a target, then turns the bone by an Euler offset and blends
 * that toward a target rotation. The fixture captures a tilted pelvis, so the targets start at its
 * own pose while offsets and weights stay zero. Apply works on the pose it finds, so calls build
 * on one another unless a test puts the start pose back. Poses are compared by tolerance where
 * arithmetic is involved and bit by bit where nothing may change.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::PoseOffsetBone;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// NaN compares false with everything, itself included, so it slips past a plain range check on a
// weight; the cases below pin down what Apply makes of it.
constexpr float kPoseOffsetNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPoseOffsetInf = std::numeric_limits<float>::infinity();

// 1 for the same rotation (either sign).
float PoseOffsetAlignment(Quaternion a, Quaternion b)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and q and
    // -q are the same rotation, hence the absolute value. The limit of 1 - 1e-6 used below lets
    // through a difference of about 0.16 degrees.
    return std::fabs(Quaternion::Dot(a, b));
}

// A pelvis under a turned, raised root, so that every world value the
// record writes goes through the parent's transform.
class PoseOffsetBoneTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        GameObject& root = MakeGameObject("Root", nullptr, Vector3f(0.5f, 0.2f, -0.3f));
        TransformShell(root)->set_rotation(Quaternion::Euler(10.0f, 35.0f, -5.0f));
        m_Pelvis = TransformShell(MakeGameObject("Pelvis", &root, Vector3f(0.6f, 1.1f, -0.2f)));
        m_Pelvis->set_rotation(Quaternion::Euler(-8.0f, 50.0f, 12.0f));
        m_Record = managed::New<PoseOffsetBone>();
        // Captured only after the pelvis has its final pose, so the targets equal that pose until
        // a test changes them.
        m_Record->Capture(m_Pelvis.Get());
    }
    ChainPoseRecord Pose() const
    {
        // Holds the pelvis alone; a change to the root would go unnoticed here.
        ChainPoseRecord pose;
        pose.Add(*m_Pelvis);
        return pose;
    }

    Ref<VeltoEngine::Transform> m_Pelvis;
    Ref<PoseOffsetBone> m_Record;
};

TEST_F(PoseOffsetBoneTest, ANewRecordAndARecordWithoutABoneChangeNothing)
{
    Ref<PoseOffsetBone> fresh = managed::New<PoseOffsetBone>();
    EXPECT_FALSE(fresh->IsValid());
    fresh->Apply();
    EXPECT_FALSE(fresh->bone);

    // Captured but otherwise new: every offset and weight zero.
    const ChainPoseRecord before = Pose();
    // Applied twice and compared by bits, so that even a rounding error from writing the unchanged
    // pose back through the turned parent would show.
    EXPECT_TRUE(m_Record->IsValid());
    m_Record->Apply();
    m_Record->Apply();
    EXPECT_TRUE(Pose().SameBitsAs(before));

    // A bone that was destroyed since counts as missing.
    GameObject& gone = MakeGameObject("Gone");
    Ref<PoseOffsetBone> orphan = managed::New<PoseOffsetBone>();
    orphan->Capture(TransformShell(gone).Get());
    // With an offset set, an application that went ahead would have something to write to the
    // destroyed bone.
    orphan->positionOffset = Vector3(1.0f, 0.0f, 0.0f);
    DestroyObjectImmediate(&gone);
    // The record still holds its reference here, so validity has to depend on the engine object's
    // life and not just on the reference being set.
    EXPECT_FALSE(orphan->IsValid());
    orphan->Apply();
    EXPECT_EQ(RaisedClass([&] { m_Record->Capture(nullptr); }), "System.NullReferenceException");
}

TEST_F(PoseOffsetBoneTest, CaptureTakesTheWorldPoseAsTheTargetsAndKeepsOffsetsAndWeights)
{
    // All four differ from their zero defaults, so a Capture that reset one of them would be
    // noticed.
    m_Record->positionOffset = Vector3(0.1f, 0.2f, 0.3f);
    m_Record->positionWeight = 0.4f;
    m_Record->rotationOffset = Vector3(4.0f, 5.0f, 6.0f);
    m_Record->rotationWeight = 0.7f;
    // Moves the bone away from the pose captured in SetUp; otherwise stale targets would pass as
    // well.
    m_Pelvis->set_position(Vector3(1.0f, 1.0f, 1.0f));
    m_Record->Capture(m_Pelvis.Get());
    EXPECT_EQ(m_Record->bone.Get(), m_Pelvis.Get());
    // Read back instead of assuming (1, 1, 1): the world position passes through the turned parent
    // and may come back rounded.
    const Vector3 position = m_Pelvis->get_position();
    const Vector3 euler = m_Pelvis->get_eulerAngles();
    // The capture must copy what the getters return without any arithmetic, so bits are compared.
    // The target rotation is kept as Euler angles, not as a quaternion.
    EXPECT_EQ(std::memcmp(&m_Record->targetPosition, &position, sizeof position), 0);
    EXPECT_EQ(std::memcmp(&m_Record->targetRotation, &euler, sizeof euler), 0);
    EXPECT_EQ(m_Record->positionOffset.y, 0.2f);
    EXPECT_EQ(m_Record->positionWeight, 0.4f);
    EXPECT_EQ(m_Record->rotationOffset.z, 6.0f);
    EXPECT_EQ(m_Record->rotationWeight, 0.7f);
}

TEST_F(PoseOffsetBoneTest, TheOffsetIsAddedThenThePullAndTheTurnFollowTheirWeights)
{
    const Vector3 start = m_Pelvis->get_position();
    const Quaternion startRotation = m_Pelvis->get_rotation();
    const Vector3 offset(0.3f, -0.1f, 0.2f);
    const Vector3 target(2.0f, 0.5f, 1.0f);
    struct Case
    {
        float positionWeight;
        Vector3 expected;
    };
    // The pull starts from the position with the offset already added, so 0.5 ends midway between
    // start + offset and the target. A weight of 3 is clamped to 1, and a NaN weight counts as 0,
    // leaving just the offset.
    const Case cases[] = {
        {0.0f, start + offset},           {0.5f, Vector3::Lerp(start + offset, target, 0.5f)}, {1.0f, target}, {3.0f, target},
        {kPoseOffsetNaN, start + offset},
    };
    for (const Case& c : cases)
    {
        // Without this reset the offset of the previous case would still be in the position and be
        // added a second time.
        m_Pelvis->set_position(start);
        m_Pelvis->set_rotation(startRotation);
        m_Record->positionOffset = offset;
        m_Record->targetPosition = target;
        m_Record->positionWeight = c.positionWeight;
        LogCapture capture;
        m_Record->Apply();
        EXPECT_LT(Vector3::Distance(m_Pelvis->get_position(), c.expected), 1e-6f) << c.positionWeight;
        EXPECT_GT(PoseOffsetAlignment(m_Pelvis->get_rotation(), startRotation), 1.0f - 1e-6f) << "no turn";
        EXPECT_TRUE(capture.records.empty()) << "a NaN weight is no error";
    }

    // The turn pre-multiplies: about the world axes.
    m_Pelvis->set_position(start);
    // The loop left a NaN weight and an offset behind; both are cleared so that only the turn acts
    // from here on.
    m_Record->positionOffset = Vector3::get_zero();
    m_Record->positionWeight = 0.0f;
    m_Record->rotationOffset = Vector3(0.0f, 30.0f, 0.0f);
    m_Record->Apply();
    // The offset stands on the left of the product. With the factors swapped, the 30 degrees would
    // be about the pelvis's own tilted y axis and give another rotation.
    EXPECT_GT(PoseOffsetAlignment(m_Pelvis->get_rotation(), Quaternion::Euler(0.0f, 30.0f, 0.0f) * startRotation), 1.0f - 1e-6f);
    EXPECT_LT(Vector3::Distance(m_Pelvis->get_position(), start), 1e-6f);

    // Half way toward the target rotation, and a NaN weight turns nothing.
    const Quaternion turned = m_Pelvis->get_rotation();
    // Cleared, or the next Apply would turn by another 30 degrees before blending.
    m_Record->rotationOffset = Vector3::get_zero();
    m_Record->targetRotation = Vector3(0.0f, -40.0f, 20.0f);
    m_Record->rotationWeight = 0.5f;
    m_Record->Apply();
    // The blend starts from the rotation the bone had just before Apply, which is the turned one
    // and not the captured one.
    EXPECT_GT(PoseOffsetAlignment(m_Pelvis->get_rotation(), Quaternion::Slerp(turned, Quaternion::Euler(0.0f, -40.0f, 20.0f), 0.5f)),
              1.0f - 1e-6f);
    const Quaternion half = m_Pelvis->get_rotation();
    m_Record->rotationWeight = kPoseOffsetNaN;
    m_Record->Apply();
    EXPECT_GT(PoseOffsetAlignment(m_Pelvis->get_rotation(), half), 1.0f - 1e-6f);
}

TEST_F(PoseOffsetBoneTest, FullWeightsLandExactlyOnTheTargetsWhateverTheOffsets)
{
    // Includes angles beyond a half turn and two full turns about z. At weight 1 the target
    // replaces whatever rotation these produce.
    const Vector3 rotationOffsets[] = {Vector3(0.0f, 0.0f, 0.0f), Vector3(30.0f, 40.0f, 50.0f), Vector3(-170.0f, 90.0f, 720.0f)};
    // The pose is not reset between passes: each starts where the last one ended, which must not
    // matter at full weight either.
    for (const Vector3& rotationOffset : rotationOffsets)
    {
        m_Record->positionOffset = Vector3(5.0f, -3.0f, 1.0f);
        m_Record->targetPosition = Vector3(0.25f, 0.9f, -0.4f);
        m_Record->positionWeight = 1.0f;
        m_Record->rotationOffset = rotationOffset;
        m_Record->targetRotation = Vector3(15.0f, -60.0f, 5.0f);
        m_Record->rotationWeight = 1.0f;
        m_Record->Apply();
        EXPECT_LT(Vector3::Distance(m_Pelvis->get_position(), Vector3(0.25f, 0.9f, -0.4f)), 1e-6f);
        EXPECT_GT(PoseOffsetAlignment(m_Pelvis->get_rotation(), Quaternion::Euler(15.0f, -60.0f, 5.0f)), 1.0f - 1e-6f) << rotationOffset.x;
    }
}

// A NaN or infinite value that would reach the bone skips the whole
// application with one warning; a target that does not pull is not read.
TEST_F(PoseOffsetBoneTest, NonFiniteValuesChangeNothingAndWarn)
{
    struct Case
    {
        const char* name;
        Vector3 positionOffset;
        Vector3 targetPosition;
        float positionWeight;
        Vector3 rotationOffset;
        Vector3 targetRotation;
        float rotationWeight;
        // True when Apply must leave the bone alone and warn; false when the bad value is never
        // read and the rest is applied.
        bool skipped;
    };
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    // A valid offset that would move the bone. In the skipped cases it shows that the position is
    // not written when only the rotation is bad, so no half-applied pose remains.
    const Vector3 step(0.1f, 0.0f, 0.0f);
    // One bad component is enough to make a vector unusable; the infinity sits in another
    // component than the NaN.
    const Vector3 nan(kPoseOffsetNaN, 0.0f, 0.0f);
    const Vector3 inf(0.0f, kPoseOffsetInf, 0.0f);
    const Case cases[] = {
        {"NaN position offset", nan, zero, 0.0f, zero, zero, 0.0f, true},
        {"infinite position offset", inf, zero, 0.0f, zero, zero, 0.0f, true},
        {"NaN target position that pulls", step, nan, 0.5f, zero, zero, 0.0f, true},
        {"infinite target position that pulls", step, inf, 1.0f, zero, zero, 0.0f, true},
        {"NaN rotation offset", step, zero, 0.0f, nan, zero, 0.0f, true},
        {"infinite rotation offset", step, zero, 0.0f, inf, zero, 0.0f, true},
        {"NaN target rotation that turns", step, zero, 0.0f, zero, nan, 0.5f, true},
        {"infinite target rotation that turns", step, zero, 0.0f, zero, inf, 1.0f, true},
        {"NaN target position with no pull", step, nan, 0.0f, zero, zero, 0.0f, false},
        {"NaN target rotation with a NaN weight", step, zero, 0.0f, zero, nan, kPoseOffsetNaN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The warning is shown once until reset, so without this only the first skipped case would
        // log.
        Posing::testing::ResetWarningShown();
        m_Record->positionOffset = c.positionOffset;
        m_Record->targetPosition = c.targetPosition;
        m_Record->positionWeight = c.positionWeight;
        m_Record->rotationOffset = c.rotationOffset;
        m_Record->targetRotation = c.targetRotation;
        m_Record->rotationWeight = c.rotationWeight;
        // Taken per case, since the two cases that are not skipped move the bone.
        const ChainPoseRecord before = Pose();
        LogCapture capture;
        m_Record->Apply();
        const ChainPoseRecord after = Pose();
        EXPECT_TRUE(after.Finite());
        if (!c.skipped)
        {
            EXPECT_TRUE(capture.records.empty());
            EXPECT_FALSE(after.SameBitsAs(before)) << "the offset still applies";
            continue;
        }
        EXPECT_TRUE(after.SameBitsAs(before));
        // Stops the test on a wrong count, because the lines below index the first record.
        ASSERT_EQ(capture.records.size(), 1u);
        EXPECT_EQ(capture.records[0].message, Posing::KitTexts::kPoseOffsetNotFinite);
        EXPECT_EQ(capture.records[0].type, kLogTypeWarning);
        // The warning names the bone's transform as its context, not the record, which is no
        // engine object in the scene.
        EXPECT_EQ(capture.records[0].instanceID, m_Pelvis->GetInstanceID());

        // Once a warning was shown, the next skip is silent.
        LogCapture silent;
        // The values are still bad, so the pose must again stay as it was even though nothing is
        // logged.
        m_Record->Apply();
        EXPECT_TRUE(silent.records.empty());
        EXPECT_TRUE(Pose().SameBitsAs(before));
    }
}
} // namespace
} // namespace posingtest
