/*
 * Rewrites a graphic's generated vertices from components that sit beside it. A changed setting
 * only marks the graphic's vertices dirty; the rewriting happens when ModifyMesh is called with
 * the helper that holds the geometry. Shadow and Outline unroll that geometry into a pooled
 * triangle list, turn existing entries into tinted copies, append the sources and hand the list
 * back, so the place in the list decides what draws on top. PositionAsUV1 edits the helper's
 * vertices in place and keeps their number.
 */
#include "ScriptingApi/UI/MeshEffects.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Outline's four passes each append the untouched sources once more.
constexpr int32_t kOutlineVertexFactor = 5;

// An effect can sit on an object without a graphic, or outlive it, so only a live graphic is
// marked.
void MarkGraphicVerticesDirty(BaseMeshEffect& effect)
{
    Ref<Graphic> graphic = effect.get_graphic();
    if (VeltoEngine::Object::op_Implicit(graphic.Get()))
        graphic->MarkVerticesDirty();
}

// Hands the helper's triangles, one vertex per index, in a pooled list to
// `edit`, then makes the edited list the helper's triangles.
template <class Edit> void EditTriangleStream(VertexHelper& vh, Edit edit)
{
    // The stream is read before Clear empties the helper, and the list returns to the pool only
    // after AddTriangleStream has used it.
    Ref<Shadow::VertexList> verts = ListPool<UIVertex>::Get();
    vh.GetTriangleStream(verts.Get());
    edit(*verts);
    vh.Clear();
    vh.AddTriangleStream(verts.Get());
    ListPool<UIVertex>::Release(verts.Get());
}
} // namespace

// ---- BaseMeshEffect ----

void BaseMeshEffect::Describe(managed::ClassBuilder<BaseMeshEffect>& d)
{
    using namespace managed;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "BaseMeshEffect", kUIAssembly).Flags(kTypeAbstract).Implements<IMeshModifier>();
    d.Field("m_CachedGraphic", &BaseMeshEffect::m_CachedGraphic, kFieldPrivate);
    d.Property<&BaseMeshEffect::get_graphic>("graphic");
    d.Method<&BaseMeshEffect::OnEnable>("OnEnable", kHook);
    d.Method<&BaseMeshEffect::OnDisable>("OnDisable", kHook);
    d.Method<&BaseMeshEffect::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    // ModifyMesh is overloaded, so each registration spells out the signature it means.
    d.Method<void(Mesh*), &BaseMeshEffect::ModifyMesh>("ModifyMesh", kVirtual).Params({"mesh"});
    d.Method<void(VertexHelper*), &BaseMeshEffect::ModifyMesh>("ModifyMesh", kVirtual | kMethodAbstract).Params({"vh"});
}
MANAGED_CLASS_DEFINE(BaseMeshEffect)

Ref<Graphic> BaseMeshEffect::get_graphic()
{
    // The conversion is false for a destroyed graphic as well as for null, so a stale reference is
    // looked up again instead of being returned. The result is null when the object has no
    // graphic.
    if (!VeltoEngine::Object::op_Implicit(m_CachedGraphic.Get()))
        m_CachedGraphic = GetComponent<Graphic>();
    return m_CachedGraphic;
}

void BaseMeshEffect::OnEnable()
{
    UIBehaviour::OnEnable();
    MarkGraphicVerticesDirty(*this);
}

void BaseMeshEffect::OnDisable()
{
    MarkGraphicVerticesDirty(*this);
    UIBehaviour::OnDisable();
}

// Animation can write the serialized fields directly, past the setters that would mark the
// graphic, so the marking is done here.
void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    MarkGraphicVerticesDirty(*this);
    UIBehaviour::OnDidApplyAnimationProperties();
}

void BaseMeshEffect::ModifyMesh(Mesh* mesh)
{
    Ref<VertexHelper> vh = VertexHelper::Create(mesh);
    try
    {
        // Resolves to the helper overload that the derived effect implements. FillMesh is not
        // reached when the edit throws, and the helper is disposed on both ways out.
        ModifyMesh(vh.Get());
        vh->FillMesh(mesh);
    }
    catch (...)
    {
        vh->Dispose();
        throw;
    }
    vh->Dispose();
}

// ---- Shadow ----

void Shadow::Describe(managed::ClassBuilder<Shadow>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Shadow", kUIAssembly).Attribute<AddComponentMenu>("UI/Effects/Shadow");
    d.Field("m_EffectColor", &Shadow::m_EffectColor, kFieldPrivate).SerializeField();
    d.Field("m_EffectDistance", &Shadow::m_EffectDistance, kFieldPrivate).SerializeField();
    d.Field("m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha, kFieldPrivate).SerializeField();
    d.Property<&Shadow::get_effectColor, &Shadow::set_effectColor>("effectColor");
    d.Property<&Shadow::get_effectDistance, &Shadow::set_effectDistance>("effectDistance");
    d.Property<&Shadow::get_useGraphicAlpha, &Shadow::set_useGraphicAlpha>("useGraphicAlpha");
    d.Method<&Shadow::ApplyShadowZeroAlloc>("ApplyShadowZeroAlloc", kMethodFamily).Params({"verts", "color", "start", "end", "x", "y"});
    d.Method<&Shadow::ApplyShadow>("ApplyShadow", kMethodFamily).Params({"verts", "color", "start", "end", "x", "y"});
    d.Method<void(VertexHelper*), &Shadow::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual).Params({"vh"});
}
MANAGED_CLASS_DEFINE(Shadow)

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    MarkGraphicVerticesDirty(*this);
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamping comes before the comparison, so the test sees the value that would be stored: with
    // x at 600, asking for 900 and the same y gives 600 again and marks nothing dirty.
    value.x = Mathf::Clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = Mathf::Clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    if (Vector2::op_Equality(m_EffectDistance, value))
        return;
    m_EffectDistance = value;
    MarkGraphicVerticesDirty(*this);
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphicVerticesDirty(*this);
}

// Each source is appended first, then its own slot is overwritten with the copy: A, B, C with the
// range 0 to 3 ends as A', B', C', A, B, C. The range must cover whole triangles, since three
// entries in a row form one. The end is fixed on entry, so the appended sources are not visited.
void Shadow::ApplyShadowZeroAlloc(VertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    // Every vertex in the range adds one entry: 6 vertices with the range 0 to 6 need room for 12.
    const int32_t needed = verts->GetCount() + end - start;
    if (verts->GetCapacity() < needed)
        verts->SetCapacity(needed);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex vt = verts->GetItem(i);
        verts->Add(vt);
        vt.position.x += x;
        vt.position.y += y;
        Color32 newColor = color;
        // Slot i still holds the source here, because SetItem comes last. The product is formed in
        // 32 bits (at most 255 * 255 = 65025) and the division truncates: alphas 128 and 128 give
        // 16384 / 255 = 64.
        if (m_UseGraphicAlpha)
            newColor.a = static_cast<uint8_t>((static_cast<int32_t>(newColor.a) * verts->GetItem(i).color.a) / 255);
        vt.color = newColor;
        verts->SetItem(i, vt);
    }
}

void Shadow::ModifyMesh(VertexHelper* vh)
{
    if (!IsActive())
        return;
    EditTriangleStream(*vh,
                       [&](VertexList& verts)
                       {
                           // The count is taken before the call grows the list, so the range is
                           // exactly the original vertices.
                           ApplyShadow(&verts, Color32::op_ImplicitFromColor(get_effectColor()), 0, verts.GetCount(),
                                       get_effectDistance().x, get_effectDistance().y);
                       });
}

// ---- Outline ----

void Outline::Describe(managed::ClassBuilder<Outline>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Outline", kUIAssembly).Attribute<AddComponentMenu>("UI/Effects/Outline");
    d.Method<void(VertexHelper*), &Outline::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual).Params({"vh"});
}
MANAGED_CLASS_DEFINE(Outline)

void Outline::ModifyMesh(VertexHelper* vh)
{
    if (!IsActive())
        return;
    EditTriangleStream(*vh,
                       [&](VertexList& verts)
                       {
                           // Reserving the final size once spares the passes from growing the
                           // list: 6 sources become 12, 18, 24 and then 30 entries.
                           const int32_t neededCapacity = verts.GetCount() * kOutlineVertexFactor;
                           if (verts.GetCapacity() < neededCapacity)
                               verts.SetCapacity(neededCapacity);
                           const Vector2 distance = get_effectDistance();
                           const Color32 color = Color32::op_ImplicitFromColor(get_effectColor());
                           const float offsets[4][2] = {
                               {distance.x, distance.y}, {distance.x, -distance.y}, {-distance.x, distance.y}, {-distance.x, -distance.y}};
                           // Each pass works on the sources the previous one appended.
                           int32_t start = 0;
                           for (const auto& offset : offsets)
                           {
                               // With 6 sources the passes take 0-6, 6-12, 12-18 and 18-24.
                               // Entries 0 to 23 end up as the four copies and 24 to 29 as the
                               // untouched sources, drawn last. Starting each pass at 0 would move
                               // earlier copies a second time.
                               const int32_t end = verts.GetCount();
                               ApplyShadowZeroAlloc(&verts, color, start, end, offset[0], offset[1]);
                               start = end;
                           }
                       });
}

// ---- PositionAsUV1 ----

void PositionAsUV1::Describe(managed::ClassBuilder<PositionAsUV1>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "PositionAsUV1", kUIAssembly).Attribute<AddComponentMenu>("UI/Effects/Position As UV1");
    d.Method<void(VertexHelper*), &PositionAsUV1::ModifyMesh>("ModifyMesh", kMethodPublic | kMethodVirtual).Params({"vh"});
}
MANAGED_CLASS_DEFINE(PositionAsUV1)

void PositionAsUV1::ModifyMesh(VertexHelper* vh)
{
    UIVertex vert;
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
    {
        // The whole vertex is read and written back, so its other attributes survive. Only x and y
        // are taken: a position of (12, 30, 5) gives (12, 30).
        vh->GetVertex(vert, i);
        vert.uv1 = Vector2(vert.position.x, vert.position.y);
        vh->SetVertex(vert, i);
    }
}
} // namespace VeltoEngine::UI
