#include <gtest/gtest.h>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Column-major elements 1, 2, ..., 16.
Matrix4x4f CountingMatrix()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = static_cast<float>(i + 1);
    return m;
}

void ExpectMatrixEq(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m_Data[i], actual.m_Data[i]) << "element " << i;
}
} // namespace

TEST(GfxDeviceMatrices, InvertProjectionFlipsTheSecondRowOnce)
{
    ScopedGfxDeviceEnvironment environment;
    GetGraphicsCaps().usesOpenGLConventions = true;
    NullGfxDevice device;
    const Matrix4x4f projection = CountingMatrix();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.ClearMatrixChangeBits();

    device.SetInvertProjectionMatrix(true);
    EXPECT_FLOAT_EQ(-1.0f, device.GetBuiltinShaderValues().projectionYSign);
    Matrix4x4f flipped = projection;
    for (int element : {1, 5, 9, 13})
        flipped.m_Data[element] = -flipped.m_Data[element];
    ExpectMatrixEq(flipped, device.GetDeviceProjectionMatrix());
    ExpectMatrixEq(projection, device.GetProjectionMatrix());
    EXPECT_EQ(uint32_t(kGfxMatrixChangeProjection), device.GetMatrixChangeBits());
    ExpectMatrixEq(flipped * view, device.GetBuiltinShaderValues().GetMatrix(kShaderMatViewProjection));

    // The same value again changes nothing.
    device.ClearMatrixChangeBits();
    device.SetStateDirty(false);
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(0u, device.GetMatrixChangeBits());
    EXPECT_FALSE(device.IsStateDirty());
    ExpectMatrixEq(flipped, device.GetDeviceProjectionMatrix());

    device.SetInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ(1.0f, device.GetBuiltinShaderValues().projectionYSign);
    ExpectMatrixEq(projection, device.GetDeviceProjectionMatrix());
}

TEST(GfxDeviceMatrices, CalculateDeviceProjectionByConventions)
{
    struct Case
    {
        bool openGLConventions;
        bool invert;
        bool reverseZ;
        float row1[4]; // elements 1, 5, 9, 13 after the call
        float row2[4]; // elements 2, 6, 10, 14 after the call
    };
    const Case cases[] = {
        {true, false, false, {2, 6, 10, 14}, {3, 7, 11, 15}},
        {true, true, false, {2, 6, 10, 14}, {3, 7, 11, 15}},
        {true, false, true, {2, 6, 10, 14}, {-3, -7, -11, -15}},
        {true, true, true, {2, 6, 10, 14}, {-3, -7, -11, -15}},
        {false, false, false, {2, 6, 10, 14}, {3.5f, 7.5f, 11.5f, 15.5f}},
        {false, true, false, {-2, -6, -10, -14}, {3.5f, 7.5f, 11.5f, 15.5f}},
        {false, false, true, {2, 6, 10, 14}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {false, true, true, {-2, -6, -10, -14}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    ScopedGfxDeviceEnvironment environment;
    NullGfxDevice device;
    for (const Case& c : cases)
    {
        GetGraphicsCaps().usesReverseZ = c.reverseZ;
        Matrix4x4f m = CountingMatrix();
        device.CalculateDeviceProjection(m, c.openGLConventions, c.invert);
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_FLOAT_EQ(float(column * 4 + 1), m.m_Data[column * 4]);
            EXPECT_FLOAT_EQ(c.row1[column], m.m_Data[column * 4 + 1]);
            EXPECT_FLOAT_EQ(c.row2[column], m.m_Data[column * 4 + 2]);
            EXPECT_FLOAT_EQ(float(column * 4 + 4), m.m_Data[column * 4 + 3]);
        }
    }
}

TEST(GfxDeviceMatrices, SetViewMatrixKeepsTheInverseAndResetsWorld)
{
    ScopedGfxDeviceEnvironment environment;
    NullGfxDevice device;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(4, 5, 6));
    device.SetWorldMatrix(world);
    device.ClearMatrixChangeBits();

    Matrix4x4f view;
    view.SetTRS(Vector3f(1, -2, 3), Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f), Vector3f(1, 1, 1));
    device.SetViewMatrix(view);

    const BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    ExpectMatrixEq(view, device.GetViewMatrix());
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(view, inverse);
    ExpectMatrixEq(inverse, builtins.GetMatrix(kShaderMatInverseView));
    ExpectMatrixEq(Matrix4x4f::identity, device.GetWorldMatrix());
    ExpectMatrixEq(device.GetDeviceProjectionMatrix() * view, builtins.GetMatrix(kShaderMatViewProjection));
    EXPECT_EQ(uint32_t(kGfxMatrixChangeView), device.GetMatrixChangeBits());

    device.SetWorldMatrix(world);
    ExpectMatrixEq(view * world, device.GetWorldViewMatrix());
}

TEST(GfxDeviceMatrices, SetProjectionMatrixConvertsForTheDevice)
{
    ScopedGfxDeviceEnvironment environment;
    GetGraphicsCaps().usesOpenGLConventions = false;
    GetGraphicsCaps().usesReverseZ = true;
    NullGfxDevice device;
    const Matrix4x4f projection = CountingMatrix();
    device.SetProjectionMatrix(projection);
    ExpectMatrixEq(projection, device.GetProjectionMatrix());
    Matrix4x4f expected = projection;
    device.CalculateDeviceProjection(expected, false, false);
    ExpectMatrixEq(expected, device.GetDeviceProjectionMatrix());
    EXPECT_EQ(uint32_t(kGfxMatrixChangeProjection), device.GetMatrixChangeBits());
    EXPECT_TRUE(device.GetBuiltinShaderValues().isDirty);
}

TEST(GfxDeviceMatrices, WorldMatrixAndTypeSetsTheWindingFromBit2)
{
    RecordingGfxDevice device;
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 4);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 3);
    const core::string text = device.GetLogText();
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find("  SetInvertedWinding(true)\n"));
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find("  SetInvertedWinding(false)\n"));
}
