#include "ScriptingApi/TextRendering/UIVertex.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace VeltoEngine
{
void UIVertex::Describe(managed::ClassBuilder<UIVertex>& d)
{
    using namespace managed;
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
}
MANAGED_CLASS_DEFINE(UIVertex)
} // namespace VeltoEngine
