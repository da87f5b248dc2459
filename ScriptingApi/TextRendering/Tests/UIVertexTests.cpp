/*
 * Pins the memory layout of the managed UIVertex, at compile time against the engine's own record
 * and at run time against the class description the managed runtime holds. The run-time test also
 * checks the values of the default vertex.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/TextRendering/UIVertex.h"

// The canvas renderer's vertex streams read and write the managed vertices
// in place as the engine's own record.
static_assert(sizeof(VeltoEngine::UIVertex) == sizeof(::UIVertex));
// Equal size would not reveal two swapped fields, so the offsets are compared as well.
static_assert(offsetof(VeltoEngine::UIVertex, normal) == offsetof(::UIVertex, normal));
static_assert(offsetof(VeltoEngine::UIVertex, tangent) == offsetof(::UIVertex, tangent));
static_assert(offsetof(VeltoEngine::UIVertex, color) == offsetof(::UIVertex, color));
static_assert(offsetof(VeltoEngine::UIVertex, uv0) == offsetof(::UIVertex, uv0));
static_assert(offsetof(VeltoEngine::UIVertex, uv3) == offsetof(::UIVertex, uv3));

namespace
{
TEST(UIVertexTest, TheVertexIsAFullyDescribedValueOfTheTextRenderingModule)
{
    // Starts the runtime and loads the module only where that has not been done yet, so the test
    // works alone or after others in the same process.
    if (!managed::IsRuntimeInitialized())
        managed::InitializeRuntime();
    if (managed::FindImage(VeltoEngine::kTextRenderingModuleAssembly) == nullptr)
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
    const managed::Image* image = managed::FindImage(VeltoEngine::kTextRenderingModuleAssembly);
    ASSERT_NE(image, nullptr);
    const managed::Class* klass = image->FindClass("VeltoEngine", "UIVertex");
    ASSERT_EQ(klass, VeltoEngine::UIVertex::StaticClass());
    EXPECT_TRUE(klass->IsValueType());
    // Field offsets count from the start of a boxed object, 16 bytes before the value. The last
    // field, uv3, starts at 84 and takes 8 bytes, so the value spans 92 - 16 = 76.
    EXPECT_EQ(klass->GetValueSize(), 76u);
    core::string problems;
    EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << problems.c_str();

    std::vector<std::string> fields;
    std::vector<std::string> statics;
    for (const managed::Field* field : klass->GetFields())
        (field->IsStatic() ? statics : fields).push_back(std::string(field->GetName()) + "@" + std::to_string(field->GetOffset()));
    EXPECT_EQ(fields,
              (std::vector<std::string>{"position@16", "normal@28", "tangent@40", "color@56", "uv0@60", "uv1@68", "uv2@76", "uv3@84"}));
    // Statics have their own storage, also starting at 16: the 4-byte colour ends at 20 and the
    // 16-byte tangent at 36.
    EXPECT_EQ(statics, (std::vector<std::string>{"s_DefaultColor@16", "s_DefaultTangent@20", "defaultVertex@36"}));

    // The class initialisation's values.
    const VeltoEngine::UIVertex vertex = VeltoEngine::UIVertex::DefaultVertex();
    // Ten floats in field order: position 0, 0, 0, normal 0, 0, -1 and tangent 1, 0, 0, -1. They
    // fill the 40 bytes before color.
    const float expected[] = {0, 0, 0, 0, 0, -1, 1, 0, 0, -1};
    EXPECT_EQ(std::memcmp(&vertex, expected, sizeof(expected)), 0);
    EXPECT_EQ(vertex.color, VeltoEngine::Color32(255, 255, 255, 255));
    // Eight zeros cover the four two-float sets from uv0 to uv3.
    const float zeros[8] = {};
    EXPECT_EQ(std::memcmp(&vertex.uv0, zeros, sizeof(zeros)), 0);
    managed::ShutdownRuntime();
}
} // namespace
