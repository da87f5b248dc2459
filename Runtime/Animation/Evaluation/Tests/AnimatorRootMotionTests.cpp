/*
 * Checks ComputeAnimatorRootDelta against one motion worked out by hand. A motion record and a
 * root go in, the deltas, velocities, pivot and body come out in an AnimatorRootMotion, and the
 * root is moved in place. Because of that write, a pass needs a fresh RootMotionCase. The second
 * test feeds rotations without a usable length, then resets the deltas of the same results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Evaluation/AnimatorRootMotion.h"

namespace animator_root_motion_tests
{
using gestalo::float3;
using gestalo::float4;

// Sine and cosine of 45 degrees, so (0, kHalf, 0, kHalf) is a unit quaternion for 90 degrees about
// y.
const float kHalf = std::sqrt(0.5f);

void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Compares by the absolute dot product because q and -q are the same rotation. For unit
// quaternions the tolerance of 1e-5 lets through about half a degree.
void ExpectRotation(const Quaternionf& actual, const Quaternionf& expected, const char* what)
{
    EXPECT_NEAR(std::fabs(actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w), 1.0f, 1e-5f)
        << what << ": " << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

// A root a quarter turn about y at (1, 0, 0) with scale 2, moving one unit
// forward (z) over half a second and turning a quarter turn about y.
struct RootMotionCase
{
    gestalo::MotionDeltaRecord motion;
    gestalo::xform root;

    RootMotionCase()
    {
        motion.deltaTime = 0.5f;
        motion.deltaPosition = float3(0.0f, 0.0f, 1.0f);
        motion.deltaRotation = float4(0.0f, kHalf, 0.0f, kHalf);
        motion.bodyX.t = float3(0.0f, 1.0f, 0.0f);
        root.t = float3(1.0f, 0.0f, 0.0f);
        root.q = float4(0.0f, kHalf, 0.0f, kHalf);
        root.s = float3(2.0f, 2.0f, 2.0f);
    }
};

TEST(AnimatorRootMotion, TheDeltasAreTurnedIntoTheRootsSpaceAndScaledOnlyForAHuman)
{
    struct Case
    {
        float humanScale;
        float along;
    };
    // Forward turned a quarter about y is +x; scale 2, and the human scale.
    for (const Case& c : {Case{1.0f, 2.0f}, Case{1.5f, 3.0f}})
    {
        RootMotionCase data;
        AnimatorRootMotion results;
        ComputeAnimatorRootDelta(data.motion, data.root, float3(0.0f, 0.0f, 0.0f), c.humanScale, results);
        ExpectVector(results.deltaPosition, Vector3f(c.along, 0.0f, 0.0f), "delta position");
        // The delta over 0.5 seconds: 2 / 0.5 = 4 for the first case, 3 / 0.5 = 6 for the second.
        ExpectVector(results.velocity, Vector3f(2.0f * c.along, 0.0f, 0.0f), "velocity");
        ExpectRotation(results.deltaRotation, Quaternionf(0.0f, kHalf, 0.0f, kHalf), "delta rotation");
        EXPECT_NEAR(results.angularVelocity.y, float(M_PI), 1e-4f) << "a quarter turn in half a second";
        // The moved root: at (1 + along, 0, 0), a half turn about y.
        EXPECT_NEAR(data.root.t.x, 1.0f + c.along, 1e-5f);
        ExpectRotation(Quaternionf(data.root.q.x, data.root.q.y, data.root.q.z, data.root.q.w), Quaternionf(0.0f, 1.0f, 0.0f, 0.0f),
                       "moved root");
        ExpectVector(results.pivotPosition, Vector3f(1.0f + c.along, 0.0f, 0.0f), "pivot on the moved root");
        // The body's height of 1 takes the root's scale and the human scale: 1 x 2 x 1.5 = 3 in
        // the second case.
        ExpectVector(results.bodyPosition, Vector3f(1.0f + c.along, 2.0f * c.humanScale, 0.0f), "body above the moved root");
        ExpectRotation(results.bodyRotation, Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), "body turned with the root");
    }
}

TEST(AnimatorRootMotion, ADegenerateRotationBecomesTheIdentity)
{
    RootMotionCase data;
    // Tiny but not zero: the squared length, 1e-32, still fits a float, so a test for exactly 0
    // would miss it.
    data.motion.deltaRotation = float4(1e-16f, 0.0f, 0.0f, 0.0f);
    data.motion.bodyX.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    AnimatorRootMotion results;
    ComputeAnimatorRootDelta(data.motion, data.root, float3(0.0f, 0.0f, 0.0f), 1.0f, results);
    ExpectRotation(results.deltaRotation, Quaternionf::identity(), "delta rotation");
    // The root keeps its unit rotation; a body rotation of length 0 is the
    // identity.
    ExpectRotation(Quaternionf(data.root.q.x, data.root.q.y, data.root.q.z, data.root.q.w), Quaternionf(0.0f, kHalf, 0.0f, kHalf), "root");
    // The root is a quarter turn about y, yet the body comes out as the identity and not as that
    // quarter turn.
    ExpectRotation(results.bodyRotation, Quaternionf::identity(), "body");

    // Clears the deltas and leaves the pivot at 1 + 2 = 3, where the compute call put it.
    results.ResetDeltas();
    ExpectVector(results.deltaPosition, Vector3f::zero, "reset");
    EXPECT_EQ(results.deltaRotation.w, 1.0f);
    ExpectVector(results.pivotPosition, Vector3f(3.0f, 0.0f, 0.0f), "the pivot stays");
}
} // namespace animator_root_motion_tests
