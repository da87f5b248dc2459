/*
 * Registers UIVertex and its statics object with the managed runtime and supplies the default
 * vertex. The values live in UIVertexStatics: Initialize fills them once the class is initialised,
 * and DefaultVertex reads them back through GetStatics. The field descriptions depend on the
 * layout checks above them.
 */
#include "ScriptingApi/TextRendering/UIVertex.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace VeltoEngine
{
void UIVertex::Describe(managed::ClassBuilder<UIVertex>& d)
{
    using namespace managed;
    // Each offset is the one before plus that field's width: 12-byte vectors at 0 and 12, a
    // 16-byte tangent at 24, a 4-byte colour at 40, then 8-byte texture coordinates from 44. The
    // last ends at 68 + 8 = 76.
    MANAGED_ASSERT_OFFSET(UIVertex, position, 0)
    MANAGED_ASSERT_OFFSET(UIVertex, normal, 12)
    MANAGED_ASSERT_OFFSET(UIVertex, tangent, 24)
    MANAGED_ASSERT_OFFSET(UIVertex, color, 40)
    MANAGED_ASSERT_OFFSET(UIVertex, uv0, 44)
    MANAGED_ASSERT_OFFSET(UIVertex, uv1, 52)
    MANAGED_ASSERT_OFFSET(UIVertex, uv2, 60)
    MANAGED_ASSERT_OFFSET(UIVertex, uv3, 68)
    d.Name("VeltoEngine", "UIVertex", kTextRenderingModuleAssembly).Serializable();
    d.Field("position", &UIVertex::position, kFieldPublic);
    d.Field("normal", &UIVertex::normal, kFieldPublic);
    d.Field("tangent", &UIVertex::tangent, kFieldPublic);
    d.Field("color", &UIVertex::color, kFieldPublic);
    d.Field("uv0", &UIVertex::uv0, kFieldPublic);
    d.Field("uv1", &UIVertex::uv1, kFieldPublic);
    d.Field("uv2", &UIVertex::uv2, kFieldPublic);
    d.Field("uv3", &UIVertex::uv3, kFieldPublic);
    // Described as statics of UIVertex, though their storage is in UIVertexStatics.
    d.StaticField("s_DefaultColor", &UIVertexStatics::s_DefaultColor, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_DefaultTangent", &UIVertexStatics::s_DefaultTangent, kFieldPrivate | kFieldInitOnly);
    d.StaticField("defaultVertex", &UIVertexStatics::defaultVertex, kFieldPublic);
}
MANAGED_CLASS_DEFINE(UIVertex)

UIVertex UIVertex::DefaultVertex()
{
    // Returned by value, so a caller can edit its vertex without changing the shared default.
    return managed::GetStatics<UIVertexStatics>()->defaultVertex;
}

void UIVertexStatics::Describe(managed::ClassBuilder<UIVertexStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "UIVertex/Statics", kTextRenderingModuleAssembly);
    d.Field("s_DefaultColor", &UIVertexStatics::s_DefaultColor, kFieldPrivate | kFieldStatic);
    d.Field("s_DefaultTangent", &UIVertexStatics::s_DefaultTangent, kFieldPrivate | kFieldStatic);
    d.Field("defaultVertex", &UIVertexStatics::defaultVertex, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(UIVertexStatics)

void UIVertexStatics::Initialize()
{
    s_DefaultColor = Color32(255, 255, 255, 255);
    s_DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    defaultVertex.position = Vector3(0.0f, 0.0f, 0.0f);
    defaultVertex.normal = Vector3(0.0f, 0.0f, -1.0f);
    // Copied from the two defaults, which must therefore be set first; otherwise the vertex would
    // keep a zero tangent and colour.
    defaultVertex.tangent = s_DefaultTangent;
    defaultVertex.color = s_DefaultColor;
    defaultVertex.uv0 = Vector2(0.0f, 0.0f);
    defaultVertex.uv1 = Vector2(0.0f, 0.0f);
    defaultVertex.uv2 = Vector2(0.0f, 0.0f);
    defaultVertex.uv3 = Vector2(0.0f, 0.0f);
}
} // namespace VeltoEngine
