/*
 * These tests drive the local, world-matrix and world-to-local functions on a three-slot chain
 * that the fixture links by hand in the raw arrays, without Transform objects. A test writes slot
 * 0 or 1 through a setter, then reads the arrays to see what was stored and which slots were
 * marked. Marks outlive the call that made them, so a test first writes its starting values,
 * clears the marks and only then makes the call it measures.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Transform/TransformHierarchy.h"

// The setters on a hierarchy's arrays: stored values, normalised rotations,
// and the change marks of the transform and its descendants.

namespace hierarchy_setter_tests
{
// One bit for each system, so that masks can be combined and compared exactly.
constexpr uint64_t kAny = 1u << 0;
constexpr uint64_t kPosition = 1u << 1;
constexpr uint64_t kRotation = 1u << 2;
constexpr uint64_t kScale = 1u << 3;
// Belongs to none of the hierarchy's own masks, so it appears only when a caller passes it as the
// setter's last argument.
constexpr uint64_t kExtra = 1u << 4;
constexpr uint64_t kEverySystem = kAny | kPosition | kRotation | kScale | kExtra;

// A root with a child that has a child (slots 0, 1, 2), every system
// interested in every transform.
class TransformHierarchySetterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h = TransformHierarchyOps::Create(3);
        // The links below are written for slots handed out in the order 0, 1, 2.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(TransformHierarchyOps::AllocateSlot(*h), i);
        h->parentIndices[1] = 0;
        h->parentIndices[2] = 1;
        // Counts leave out the transform itself: the root has 2 below it, its child 1. Slot 2's
        // count and slot 0's parent are not written, so the tests rely on the values the slots
        // come with.
        h->descendantCounts[0] = 2;
        h->descendantCounts[1] = 1;
        h->nextIndices[0] = 1;
        h->nextIndices[1] = 2;
        // -1 ends the depth-first list.
        h->nextIndices[2] = -1;
        for (int i = 0; i < 3; ++i)
            h->systemInterested[i] = kEverySystem;
        // These masks tell the setters which bits to raise for each kind of change.
        h->systemMaskAny = kAny;
        h->systemMaskPosition = kPosition;
        h->systemMaskRotation = kRotation;
        h->systemMaskScale = kScale;
    }
    void TearDown() override { TransformHierarchyOps::Destroy(h); }

    // Resets the combined mask along with the slots, since a bit left in either would show up in
    // the next expectation.
    void ClearMarks()
    {
        for (int i = 0; i < 3; ++i)
            h->systemChanged[i] = 0;
        h->combinedSystemChanged = 0;
    }

    // Owned by the fixture: a new hierarchy for each test, destroyed in TearDown.
    TransformHierarchy* h = nullptr;
};

// The tolerance is absolute, which suits the small values used here. A NaN fails the comparison
// too.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

TEST_F(TransformHierarchySetterTest, SetLocalTRSMarksWhatChangedOnTheTransformAndItsDescendants)
{
    using TransformHierarchyOps::SetLocalTRS;
    const Quaternionf identity = Quaternionf::identity();
    // The new slot already holds zero, identity and one, so nothing changes, and the extra mask
    // must not be marked without a change.
    EXPECT_FALSE(SetLocalTRS(*h, 1, Vector3f::zero, identity, Vector3f::one, kExtra)) << "identical values";
    EXPECT_EQ(h->systemChanged[1], 0u);
    EXPECT_EQ(h->combinedSystemChanged, 0u);

    struct Case
    {
        const char* what;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        // Marks expected on slot 1, which is written.
        uint64_t self;
        // Marks expected on slot 2, whose own local values stay as they are.
        uint64_t descendants;
    };
    // Normalises to about (0, 0.707, 0, 0.707), a quarter turn about y.
    const Quaternionf turned = NormalizeRotationOrIdentity(Quaternionf(0.0f, 1.0f, 0.0f, 1.0f));
    // Descendants never get kAny, but they get more kinds of change than the transform itself:
    // turning a parent also carries its child around, and scaling it marks all three. For the
    // rotation case self is 1 + 4 + 16 = 21, descendants 2 + 4 + 16 = 22, and the combined mask
    // 23.
    const Case cases[] = {
        {"position", Vector3f(1, 0, 0), identity, Vector3f::one, kAny | kPosition | kExtra, kPosition | kExtra},
        {"rotation", Vector3f::zero, turned, Vector3f::one, kAny | kRotation | kExtra, kRotation | kPosition | kExtra},
        {"scale", Vector3f::zero, identity, Vector3f(2, 2, 2), kAny | kScale | kExtra, kScale | kPosition | kRotation | kExtra},
    };
    for (const Case& c : cases)
    {
        // Back to the starting values, so that each case differs from them in one component only.
        SetLocalTRS(*h, 1, Vector3f::zero, identity, Vector3f::one, 0);
        ClearMarks();
        EXPECT_TRUE(SetLocalTRS(*h, 1, c.position, c.rotation, c.scale, kExtra)) << c.what;
        // Marks travel down the chain, never up to the parent.
        EXPECT_EQ(h->systemChanged[0], 0u) << c.what;
        EXPECT_EQ(h->systemChanged[1], c.self) << c.what;
        EXPECT_EQ(h->systemChanged[2], c.descendants) << c.what;
        EXPECT_EQ(h->combinedSystemChanged, c.self | c.descendants) << c.what;
    }
    // The last case left the scale (2, 2, 2) in the slot.
    EXPECT_EQ(h->localTransformTypes[1], kUniformScaleTransform);

    // Only the interested systems are marked.
    SetLocalTRS(*h, 1, Vector3f::zero, identity, Vector3f::one, 0);
    ClearMarks();
    // A parent's move raises kPosition on slot 2 but not kAny, so with this interest nothing is
    // left to mark.
    h->systemInterested[2] = kAny;
    SetLocalTRS(*h, 1, Vector3f(0, 5, 0), identity, Vector3f::one, 0);
    EXPECT_EQ(h->systemChanged[2], 0u);
}

// SetLocalTR is SetLocalTRS given the stored scale: the same stored values,
// the same answer and the same marks, case by case, and the scale untouched.
TEST_F(TransformHierarchySetterTest, SetLocalTRLeavesTheScaleAndMarksAsSetLocalTRSWithTheStoredScale)
{
    using TransformHierarchyOps::SetLocalTR;
    using TransformHierarchyOps::SetLocalTRS;
    const Quaternionf identity = Quaternionf::identity();
    // Three different sizes and a negative sign, so that a component reset, swapped or made
    // positive would be noticed.
    const Vector3f scale(2.0f, 3.0f, -4.0f);
    // Holds no expected values: what SetLocalTRS does with the same input is the expectation.
    struct Case
    {
        const char* what;
        Vector3f position;
        Quaternionf rotation;
    };
    const Case cases[] = {
        {"identical values", Vector3f::zero, identity},
        {"position", Vector3f(1, 0, 0), identity},
        {"rotation, normalised", Vector3f::zero, Quaternionf(0.0f, 1.0f, 0.0f, 1.0f)},
        {"both", Vector3f(0, 2, 3), Quaternionf(0.5f, 0.0f, 0.0f, 1.0f)},
        {"a zero rotation, the identity", Vector3f::zero, Quaternionf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SetLocalTRS(*h, 1, Vector3f::zero, identity, scale, 0);
        ClearMarks();
        const bool expectedAnswer = SetLocalTRS(*h, 1, c.position, c.rotation, scale, kExtra);
        // Copied out of the arrays, because the second run overwrites the same slot.
        const Vector4f expectedPosition = h->localPositions[1];
        const Quaternionf expectedRotation = h->localRotations[1];
        const uint64_t expectedMarks[3] = {h->systemChanged[0], h->systemChanged[1], h->systemChanged[2]};
        const uint64_t expectedCombined = h->combinedSystemChanged;
        const uint8_t expectedType = h->localTransformTypes[1];

        // Both runs must start from the same values and clear marks, or their answers and marks
        // could not be compared.
        SetLocalTRS(*h, 1, Vector3f::zero, identity, scale, 0);
        ClearMarks();
        EXPECT_EQ(SetLocalTR(*h, 1, c.position, c.rotation, kExtra), expectedAnswer) << c.what;
        // Compared exactly, as both setters must store the same floats, not merely close ones.
        EXPECT_EQ(h->localPositions[1].x, expectedPosition.x) << c.what;
        EXPECT_EQ(h->localPositions[1].y, expectedPosition.y) << c.what;
        EXPECT_EQ(h->localPositions[1].z, expectedPosition.z) << c.what;
        EXPECT_EQ(h->localRotations[1], expectedRotation) << c.what;
        EXPECT_EQ(h->localScales[1].x, scale.x) << c.what;
        EXPECT_EQ(h->localScales[1].y, scale.y) << c.what;
        EXPECT_EQ(h->localScales[1].z, scale.z) << c.what;
        EXPECT_EQ(h->localTransformTypes[1], expectedType) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(h->systemChanged[i], expectedMarks[i]) << c.what << ", transform " << i;
        EXPECT_EQ(h->combinedSystemChanged, expectedCombined) << c.what;
    }
}

TEST_F(TransformHierarchySetterTest, AZeroRotationIsStoredAsTheIdentityAndOthersNormalised)
{
    using TransformHierarchyOps::SetLocalTRS;
    SetLocalTRS(*h, 1, Vector3f::zero, Quaternionf(0, 0, 0, 2), Vector3f::one, 0);
    // A zero rotation has no length to divide by. It becomes the identity, which is already
    // stored, so the answer is false.
    EXPECT_FALSE(SetLocalTRS(*h, 1, Vector3f::zero, Quaternionf(0, 0, 0, 0), Vector3f::one, 0)) << "the zero rotation is the identity";
    const Quaternionf& stored = h->localRotations[1];
    EXPECT_EQ(stored.x, 0.0f);
    EXPECT_EQ(stored.y, 0.0f);
    EXPECT_EQ(stored.z, 0.0f);
    EXPECT_EQ(stored.w, 1.0f);

    // The length is 5, giving 3/5 and 4/5.
    SetLocalTRS(*h, 1, Vector3f::zero, Quaternionf(0, 3, 0, 4), Vector3f::one, 0);
    EXPECT_NEAR(h->localRotations[1].y, 0.6f, 1e-6f);
    EXPECT_NEAR(h->localRotations[1].w, 0.8f, 1e-6f);
}

TEST_F(TransformHierarchySetterTest, WorldToLocalUndoesTheChainAndGuardsAZeroScale)
{
    using TransformHierarchyOps::SetLocalTRS;
    using TransformHierarchyOps::WorldToLocal;
    // Parent at (1, 2, 3), turned a quarter about y, scaled 2 on x and 0 on y.
    const Quaternionf quarter = NormalizeRotationOrIdentity(Quaternionf(0.0f, 1.0f, 0.0f, 1.0f));
    SetLocalTRS(*h, 0, Vector3f(1, 2, 3), quarter, Vector3f(2, 0, 1), 0);
    // WorldToLocal takes world values and overwrites them with the local ones.
    Vector3f position(1, 7, 1);
    Quaternionf rotation = quarter;
    WorldToLocal(*h, 0, position, rotation);
    // (0, 5, -2) turned back by the quarter is (2, 5, 0); x halves, y has no scale.
    ExpectVectorNear(Vector3f(1, 0, 0), position);
    EXPECT_TRUE(std::isfinite(position.y));
    // A quaternion and its negative are the same rotation, so only the size of w counts. At 1 it
    // leaves nothing for x, y and z.
    EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 1e-6f);

    // A mirror on x only: y and z of the rotation flip, x and w do not.
    SetLocalTRS(*h, 0, Vector3f::zero, Quaternionf::identity(), Vector3f(-1, 1, 1), 0);
    // No component is zero, so each sign can be seen to flip or stay: y is about 0.205 and must
    // come back as -0.205.
    const Quaternionf some = NormalizeRotationOrIdentity(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    Vector3f ignored = Vector3f::zero;
    Quaternionf mirrored = some;
    WorldToLocal(*h, 0, ignored, mirrored);
    EXPECT_FLOAT_EQ(mirrored.x, some.x);
    EXPECT_FLOAT_EQ(mirrored.y, -some.y);
    EXPECT_FLOAT_EQ(mirrored.z, -some.z);
    EXPECT_FLOAT_EQ(mirrored.w, some.w);

    // Through two levels, the local values of a child come back.
    SetLocalTRS(*h, 0, Vector3f(1, 0, 0), quarter, Vector3f(2, 2, 2), 0);
    SetLocalTRS(*h, 1, Vector3f(0, 1, 0), Quaternionf::identity(), Vector3f::one, 0);
    // Slot 2 keeps its initial zero position and identity rotation, so it sits on slot 1: the
    // offset (0, 1, 0), doubled by the root and added to (1, 0, 0), gives (1, 2, 0).
    Vector3f world = CalculateGlobalPosition(*h, 2);
    Quaternionf worldRotation = CalculateGlobalRotation(*h, 2);
    // The index names the transform whose space is wanted, here slot 2's parent.
    WorldToLocal(*h, 1, world, worldRotation);
    ExpectVectorNear(Vector3f::zero, world);
    EXPECT_NEAR(std::fabs(worldRotation.w), 1.0f, 1e-5f);
}

TEST_F(TransformHierarchySetterTest, SetWorldTRSMatrixFindsTheLocalScaleUnderItsParents)
{
    using TransformHierarchyOps::SetLocalTRS;
    using TransformHierarchyOps::SetWorldTRSMatrix;
    const Quaternionf quarter = NormalizeRotationOrIdentity(Quaternionf(0.0f, 1.0f, 0.0f, 1.0f));
    SetLocalTRS(*h, 0, Vector3f(1, 0, 0), quarter, Vector3f(2, 2, 2), 0);
    ClearMarks();
    // The child at world (1, 0, -4) with the parent's rotation and a world
    // scale of (6, 4, 2): local position (2, 0, 0)... turned back by the
    // quarter, halved; identity rotation; local scale (3, 2, 1).
    const Vector3f columns[3] = {Vector3f(6, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 2)};
    EXPECT_TRUE(SetWorldTRSMatrix(*h, 1, Vector3f(1, 0, -4), quarter, columns));
    ExpectVectorNear(CalculateGlobalPosition(*h, 1), Vector3f(1, 0, -4));
    EXPECT_NEAR(std::fabs(h->localRotations[1].w), 1.0f, 1e-5f);
    ExpectVectorNear(Vector3f(3, 2, 1), Vector3f(h->localScales[1].x, h->localScales[1].y, h->localScales[1].z));
    EXPECT_EQ(h->localTransformTypes[1], kNonUniformScaleTransform);
    // kRotation is left out, since the computed local rotation may miss the identity by a rounding
    // error.
    EXPECT_EQ(h->systemChanged[1] & (kAny | kPosition | kScale), kAny | kPosition | kScale);
    EXPECT_EQ(h->systemChanged[2] & (kPosition | kRotation | kScale), kPosition | kRotation | kScale);
    EXPECT_EQ(h->systemChanged[0], 0u);

    // The same again changes nothing.
    ClearMarks();
    const Vector4f position = h->localPositions[1];
    const Quaternionf rotation = h->localRotations[1];
    const Vector4f scale = h->localScales[1];
    // Handing back the stored local values avoids the rounding of another world conversion.
    // Normalising the stored rotation again must not count as a change.
    SetLocalTRS(*h, 1, Vector3f(position.x, position.y, position.z), rotation, Vector3f(scale.x, scale.y, scale.z), 0);
    EXPECT_EQ(h->systemChanged[1], 0u);
}
} // namespace hierarchy_setter_tests
