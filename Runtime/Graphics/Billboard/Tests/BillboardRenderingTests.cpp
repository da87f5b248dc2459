/*
 * Tests the billboard vectors, the keyword and the restoring scope directly on local keyword sets
 * and values, with no device. Views are built from three chosen axes, so the expected tangent,
 * normal and angle can be worked out by hand. The fixture rebuilds the global keyword registry
 * around each test.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Graphics/Billboard/BillboardRendering.h"

namespace
{
class BillboardRenderingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clears first as well, in case an earlier test left keywords registered.
        CleanupKeywords();
        InitBuiltinKeywords();
    }
    void TearDown() override { CleanupKeywords(); }

    // A view matrix whose rotation rows are the camera's axes.
    static Matrix4x4f View(const Vector3f& x, const Vector3f& y, const Vector3f& z)
    {
        // Only the rotation part is replaced. The translation stays zero, which is harmless
        // because the calculation takes the camera position as a separate argument.
        Matrix4x4f view;
        view.SetIdentity();
        const Vector3f rows[3] = {x, y, z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                view.Get(r, c) = rows[r].GetPtr()[c];
        return view;
    }
};

TEST_F(BillboardRenderingTest, ACameraAlongZGivesTangentMinusXAndAQuarterTurn)
{
    // With z = (0, 0, 1) the tangent is (-1, 0, 0) and the angle atan2(1, 0) = pi/2.
    const BillboardCameraValues v = ComputeBillboardCameraValues(View({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(-1.0f, v.tangent.x);
    EXPECT_FLOAT_EQ(0.0f, v.tangent.y);
    EXPECT_FLOAT_EQ(0.0f, v.tangent.z);
    EXPECT_FLOAT_EQ(0.0f, v.tangent.w);
    EXPECT_FLOAT_EQ(1.0f, v.normal.z); // (0, 1, 0) x (-1, 0, 0)
    EXPECT_FLOAT_EQ(1.0f, v.cameraParams.x);
    EXPECT_FLOAT_EQ(3.0f, v.cameraParams.z);
    EXPECT_NEAR(1.5707964f, v.cameraParams.w, 1e-6f);

    // Looking along -z the tangent is +x: atan2(-1, 0) is negative and wraps.
    const BillboardCameraValues back = ComputeBillboardCameraValues(View({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}), Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(1.0f, back.tangent.x);
    EXPECT_NEAR(6.2831855f - 1.5707964f, back.cameraParams.w, 1e-5f);
}

TEST_F(BillboardRenderingTest, ACameraLookingStraightDownUsesItsXAxis)
{
    // With z = (0, -1, 0) the cross product with up vanishes, which forces the fallback to the x
    // axis. That axis has length 2 here to show that it is passed on unscaled, while the normal
    // still comes out as (0, 0, -1).
    const BillboardCameraValues v = ComputeBillboardCameraValues(View({2, 0, 0}, {0, 0, 1}, {0, -1, 0}), Vector3f(0, 10, 0));
    EXPECT_FLOAT_EQ(2.0f, v.tangent.x); // the x axis as it stands, not normalised
    const Vector3f t(v.tangent.x, v.tangent.y, v.tangent.z), n(v.normal.x, v.normal.y, v.normal.z);
    EXPECT_NEAR(0.0f, Dot(t, n), 1e-6f);
    EXPECT_NEAR(0.0f, n.y, 1e-6f);
    EXPECT_NEAR(1.0f, Dot(n, n), 1e-6f);
}

TEST_F(BillboardRenderingTest, SetWritesTheVectorsAndTheKeyword)
{
    ShaderKeywordSet keywords{};
    BuiltinShaderValues values;
    // Cleared so that the check below proves that the call itself marks the values.
    values.isDirty = false;
    const float angle = SetBillboardCameraParams(keywords, values, true, View({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), Vector3f(4, 5, 6));
    EXPECT_NEAR(1.5707964f, angle, 1e-6f);
    EXPECT_TRUE(values.isDirty);
    EXPECT_TRUE(keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
    EXPECT_FLOAT_EQ(-1.0f, values.vectors[kBuiltinBillboardTangent].x);
    EXPECT_FLOAT_EQ(1.0f, values.vectors[kBuiltinBillboardNormal].z);
    EXPECT_FLOAT_EQ(5.0f, values.vectors[kBuiltinBillboardCameraParams].y);
    EXPECT_FLOAT_EQ(angle, values.vectors[kBuiltinBillboardCameraParams].w);
    // Same view and position with the flag off, so only the clearing of the keyword is in
    // question.
    SetBillboardCameraParams(keywords, values, false, View({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), Vector3f(4, 5, 6));
    EXPECT_FALSE(keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
}

// Covers both ends a scope can have: destroyed without Set, when it must write nothing, and
// destroyed after Set, when it must bring back the keyword and all three vectors.
TEST_F(BillboardRenderingTest, AShadowScopeRestoresTheCameraValuesOnlyWhenItComputed)
{
    ShaderKeywordSet keywords{};
    BuiltinShaderValues values;
    const Matrix4x4f camera = View({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    SetBillboardCameraParams(keywords, values, true, camera, Vector3f(4, 5, 6)); // the quality level faces the camera position
    const BillboardCameraValues cameraValues = ComputeBillboardCameraValues(camera, Vector3f(4, 5, 6));

    {
        // Had this scope restored on destruction, the 42 written after its construction would be
        // replaced by the saved -1.
        BillboardCameraScope unused(keywords, values);
        values.vectors[kBuiltinBillboardTangent].x = 42.0f; // someone else's write
    }
    EXPECT_EQ(42.0f, values.vectors[kBuiltinBillboardTangent].x); // left as it was
    // Puts the camera's tangent back, or the next scope would save the 42 as the value to restore.
    values.vectors[kBuiltinBillboardTangent] = cameraValues.tangent;

    {
        BillboardCameraScope shadow(keywords, values);
        // This view's tangent is (0, 0, -1) and its position the origin, so both differ from the
        // camera's values.
        shadow.Set(false, View({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}), Vector3f(0, 0, 0));
        EXPECT_FALSE(keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
        EXPECT_FLOAT_EQ(0.0f, values.vectors[kBuiltinBillboardCameraParams].x);
        // Cleared after Set, so a dirty flag seen past the block can come only from the
        // destructor.
        values.isDirty = false;
    }
    EXPECT_TRUE(values.isDirty);
    EXPECT_TRUE(keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
    EXPECT_FLOAT_EQ(cameraValues.tangent.x, values.vectors[kBuiltinBillboardTangent].x);
    EXPECT_FLOAT_EQ(cameraValues.normal.z, values.vectors[kBuiltinBillboardNormal].z);
    EXPECT_FLOAT_EQ(4.0f, values.vectors[kBuiltinBillboardCameraParams].x);
    EXPECT_FLOAT_EQ(cameraValues.cameraParams.w, values.vectors[kBuiltinBillboardCameraParams].w);
}
} // namespace
