/*
 * Builds the single textured quad of a graphic and can size its rectangle to the texture. The
 * setters ignore equal values and otherwise mark what depends on the change; the geometry itself
 * is produced in OnPopulateMesh. Sizing and drawing both ask get_mainTexture, so they agree on the
 * fallback when no texture is set.
 */
#include "ScriptingApi/UI/RawImage.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
void RawImage::Describe(managed::ClassBuilder<RawImage>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "RawImage", kUIAssembly).Attribute<AddComponentMenu>("UI/Raw Image");
    // Data saved under the name m_Tex still loads into this field.
    d.Field("m_Texture", &RawImage::m_Texture, kFieldPrivate).SerializeField().FormerlySerializedAs("m_Tex");
    d.Field("m_UVRect", &RawImage::m_UVRect, kFieldPrivate).SerializeField();
    d.Property<&RawImage::get_texture, &RawImage::set_texture>("texture");
    d.Property<&RawImage::get_uvRect, &RawImage::set_uvRect>("uvRect");
    d.Property<&RawImage::get_mainTexture>("mainTexture", kVirtual);
    d.Method<&RawImage::SetNativeSize>("SetNativeSize", kVirtual);
    d.Method<void(VertexHelper*), &RawImage::OnPopulateMesh>("OnPopulateMesh", kHook).Params({"vh"});
}
MANAGED_CLASS_DEFINE(RawImage)

RawImage::RawImage()
{
    m_UseLegacyMeshPath = false;
}

// Both marks are needed: the material side carries the texture, and the vertices depend on it
// through the UV scale.
void RawImage::set_texture(Texture* value)
{
    if (Object::op_Equality(m_Texture.Get(), value))
        return;
    m_Texture = managed::Ref<Texture>(value);
    MarkVerticesDirty();
    MarkMaterialDirty();
}

// The comparison is exact, component by component. Only the vertices are marked, because the
// rectangle affects drawing through the UVs alone.
void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect.get_x() == value.get_x() && m_UVRect.get_y() == value.get_y() && m_UVRect.get_width() == value.get_width() &&
        m_UVRect.get_height() == value.get_height())
        return;
    m_UVRect = value;
    MarkVerticesDirty();
}

managed::Ref<Texture> RawImage::get_mainTexture()
{
    // A destroyed texture fails this test like a null one and falls through to the material's.
    if (Object::op_Implicit(m_Texture.Get()))
        return m_Texture;
    managed::Ref<Material> material = get_material();
    if (Object::op_Implicit(material.Get()))
    {
        managed::Ref<Texture> texture = material->get_mainTexture();
        if (Object::op_Implicit(texture.Get()))
            return texture;
    }
    return Graphic::get_mainTexture();
}

void RawImage::SetNativeSize()
{
    managed::Ref<Texture> texture = get_mainTexture();
    if (!Object::op_Implicit(texture.Get()))
        return;
    // A 256 x 128 texture with a UV rectangle 0.5 wide and 1 high gives 128 x 128.
    const int32_t w = Mathf::RoundToInt(static_cast<float>(texture->get_width()) * m_UVRect.get_width());
    const int32_t h = Mathf::RoundToInt(static_cast<float>(texture->get_height()) * m_UVRect.get_height());
    managed::Ref<RectTransform> rect = get_rectTransform();
    // With both anchors on one point, sizeDelta is the size itself and no longer an offset from
    // the parent's.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(static_cast<float>(w), static_cast<float>(h)));
}

void RawImage::OnPopulateMesh(VertexHelper* vh)
{
    managed::Ref<Texture> texture = get_mainTexture();
    // Clearing comes before the texture test, so without a texture the graphic ends up with no
    // geometry instead of its old quad.
    vh->Clear();
    if (!Object::op_Implicit(texture.Get()))
        return;
    const Rect r = GetPixelAdjustedRect();
    const float left = r.get_x();
    const float bottom = r.get_y();
    const float right = r.get_x() + r.get_width();
    const float top = r.get_y() + r.get_height();
    const Vector2 texel = texture->get_texelSize();
    // The scale is 1 when the texel size is the reciprocal of the texture size (256 * 1/256); any
    // other texel size stretches the UVs to match.
    const float scaleX = static_cast<float>(texture->get_width()) * texel.x;
    const float scaleY = static_cast<float>(texture->get_height()) * texel.y;
    const Color32 color = Color32::op_ImplicitFromColor(get_color());
    // The corners run bottom left, top left, top right, bottom right; the two triangles below
    // index them in this order and share the diagonal from corner 0 to corner 2.
    vh->AddVertex(Vector3(left, bottom, 0.0f), color, Vector2(m_UVRect.get_xMin() * scaleX, m_UVRect.get_yMin() * scaleY));
    vh->AddVertex(Vector3(left, top, 0.0f), color, Vector2(m_UVRect.get_xMin() * scaleX, m_UVRect.get_yMax() * scaleY));
    vh->AddVertex(Vector3(right, top, 0.0f), color, Vector2(m_UVRect.get_xMax() * scaleX, m_UVRect.get_yMax() * scaleY));
    vh->AddVertex(Vector3(right, bottom, 0.0f), color, Vector2(m_UVRect.get_xMax() * scaleX, m_UVRect.get_yMin() * scaleY));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}
} // namespace VeltoEngine::UI
