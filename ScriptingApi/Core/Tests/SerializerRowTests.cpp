#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/ValueTypes.h"

namespace
{
// The managed serializer's built-in rows for the math value types match these
// classes, and each class is as large as the row reads and writes.
TEST(SerializerRowTest, TheMathRowsFindTheApiClassesWithTheRowSizes)
{
    apitest::EnsureScriptingApiTestEnvironment();
    struct RowCase
    {
        BuiltinTypeRow row;
        const managed::Class* klass;
        uint32_t size;
    };
    const RowCase rows[] = {
        {kRowVector3, VeltoEngine::Vector3::StaticClass(), 12}, {kRowVector2, VeltoEngine::Vector2::StaticClass(), 8},
        {kRowQuaternion, VeltoEngine::Quaternion::StaticClass(), 16}, {kRowColor, VeltoEngine::Color::StaticClass(), 16},
        {kRowBounds, VeltoEngine::Bounds::StaticClass(), 24}, {kRowVector4, VeltoEngine::Vector4::StaticClass(), 16},
        {kRowRect, VeltoEngine::Rect::StaticClass(), 16}, {kRowMatrix4x4, VeltoEngine::Matrix4x4::StaticClass(), 64},
        {kRowColor32, VeltoEngine::Color32::StaticClass(), 4}, {kRowLayerMask, VeltoEngine::LayerMask::StaticClass(), 4},
    };
    for (const RowCase& c : rows)
    {
        EXPECT_EQ(GetBuiltinTypeRowClass(c.row), c.klass) << "row " << c.row;
        EXPECT_EQ(c.klass->GetValueSize(), c.size) << c.klass->GetFullName().c_str();
    }
}

// The wrapper rows make working curves and gradients: the classes the rows
// name hold their native object in m_Ptr and make one in their parameterless
// constructor.
TEST(SerializerRowTest, TheCurveAndGradientRowsFindTheApiClasses)
{
    apitest::EnsureScriptingApiTestEnvironment();
    EXPECT_EQ(GetBuiltinTypeRowClass(kRowAnimationCurve), VeltoEngine::AnimationCurve::StaticClass());
    EXPECT_EQ(GetBuiltinTypeRowClass(kRowGradient), VeltoEngine::Gradient::StaticClass());
    for (const managed::Class* klass : {VeltoEngine::AnimationCurve::StaticClass(), VeltoEngine::Gradient::StaticClass()})
    {
        ScriptingObjectRef made = NewScriptingObject(klass);
        RunScriptingDefaultConstructor(made.Get());
        EXPECT_NE(*reinterpret_cast<intptr_t*>(reinterpret_cast<unsigned char*>(made.Get()) + 16), 0) << klass->GetFullName().c_str();
    }
}
} // namespace
