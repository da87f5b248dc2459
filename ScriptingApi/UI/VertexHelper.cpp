/*
 * Builds UI geometry as eight parallel channel lists plus an index list, and moves it to and from
 * meshes and lists of whole vertices. Entry i of each channel list belongs to vertex i, so the add
 * calls append to all eight together. Operations that need the lists call InitializeListIfRequired
 * first, while Clear, Dispose and the two counts test m_StreamsReady and borrow nothing. FillMesh
 * copies the lists out and leaves them as they are, so a helper that is reused needs Clear before
 * the next shape. After Dispose the same helper can start again with new lists.
 */
#include "ScriptingApi/UI/VertexHelper.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "Runtime/Utilities/StringFormat.h"

namespace VeltoEngine::UI
{
namespace
{
// Meshes index their vertices with 16 bits, one value kept back.
constexpr int32_t kMaxVertexCount = 65000;

// The default normal and tangent live in a separate statics object; its fields stay zero until
// Initialize has run.
VertexHelperStatics& HelperStatics()
{
    return *managed::GetStatics<VertexHelperStatics>();
}

// A null array adds nothing, so after Create a stream can be shorter than the position stream,
// which alone sets the vertex count.
template <class T> void AppendArray(managed::Collections::Generic::List<T>& list, managed::Array<T>* values)
{
    if (values == nullptr)
        return;
    for (int32_t i = 0; i < values->GetLength(); ++i)
        list.Add((*values)[i]);
}
} // namespace

void VertexHelper::Describe(managed::ClassBuilder<VertexHelper>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "VertexHelper", kUIAssembly).Flags(kTypeSealed).Implements<IDisposable>();
    d.Field("m_PositionStream", &VertexHelper::m_PositionStream, kFieldPrivate);
    d.Field("m_ColorStream", &VertexHelper::m_ColorStream, kFieldPrivate);
    d.Field("m_Uv0Stream", &VertexHelper::m_Uv0Stream, kFieldPrivate);
    d.Field("m_Uv1Stream", &VertexHelper::m_Uv1Stream, kFieldPrivate);
    d.Field("m_Uv2Stream", &VertexHelper::m_Uv2Stream, kFieldPrivate);
    d.Field("m_Uv3Stream", &VertexHelper::m_Uv3Stream, kFieldPrivate);
    d.Field("m_NormalStream", &VertexHelper::m_NormalStream, kFieldPrivate);
    d.Field("m_TangentStream", &VertexHelper::m_TangentStream, kFieldPrivate);
    d.Field("m_IndexList", &VertexHelper::m_IndexList, kFieldPrivate);
    d.Field("m_StreamsReady", &VertexHelper::m_StreamsReady, kFieldPrivate);
    // Registered under VertexHelper but stored in VertexHelperStatics, which describes the same
    // two fields again below; a renamed or added default has to change in both places.
    d.StaticField("s_DefaultTangent", &VertexHelperStatics::s_DefaultTangent, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_DefaultNormal", &VertexHelperStatics::s_DefaultNormal, kFieldPrivate | kFieldInitOnly);
    d.Method<&VertexHelper::Clear>("Clear");
    d.Method<&VertexHelper::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
    d.Property<&VertexHelper::get_vertexCount>("vertexCount");
    d.Property<&VertexHelper::get_indexCount>("indexCount");
    d.Method<&VertexHelper::GetVertex>("GetVertex").Params({"vertex", "i"});
    d.Method<&VertexHelper::SetVertex>("SetVertex").Params({"vertex", "i"});
    d.Method<&VertexHelper::FillMesh>("FillMesh").Params({"mesh"});
    // AddVertex is overloaded, so the signature is spelled out to pick one function; the bare
    // member pointer would be ambiguous.
    d.Method<void(Vector3, Color32, Vector2, Vector2, Vector2, Vector2, Vector3, Vector4), &VertexHelper::AddVertex>("AddVertex")
        .Params({"position", "color", "uv0", "uv1", "uv2", "uv3", "normal", "tangent"});
    d.Method<void(Vector3, Color32, Vector2, Vector2, Vector3, Vector4), &VertexHelper::AddVertex>("AddVertex")
        .Params({"position", "color", "uv0", "uv1", "normal", "tangent"});
    d.Method<void(Vector3, Color32, Vector2), &VertexHelper::AddVertex>("AddVertex").Params({"position", "color", "uv0"});
    d.Method<void(UIVertex), &VertexHelper::AddVertex>("AddVertex").Params({"v"});
    d.Method<&VertexHelper::AddTriangle>("AddTriangle").Params({"idx0", "idx1", "idx2"});
    d.Method<&VertexHelper::AddQuad>("AddQuad").Params({"verts"});
    d.Method<&VertexHelper::AddVertexStream>("AddVertexStream").Params({"verts", "indices"});
    d.Method<&VertexHelper::AddTriangleStream>("AddTriangleStream").Params({"verts"});
    d.Method<&VertexHelper::GetTriangleStream>("GetTriangleStream").Params({"stream"});
}
MANAGED_CLASS_DEFINE(VertexHelper)

void VertexHelperStatics::Describe(managed::ClassBuilder<VertexHelperStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "VertexHelper/Statics", kUIAssembly);
    d.Field("s_DefaultTangent", &VertexHelperStatics::s_DefaultTangent, kFieldPrivate | kFieldStatic);
    d.Field("s_DefaultNormal", &VertexHelperStatics::s_DefaultNormal, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(VertexHelperStatics)

void VertexHelperStatics::Initialize()
{
    // By the common rule cross(normal, tangent) * w, these two defaults give (0, -1, 0) * -1 = (0,
    // 1, 0): the bitangent points up a quad that faces along negative z.
    s_DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    s_DefaultNormal = Vector3(0.0f, 0.0f, -1.0f);
}

managed::Ref<VertexHelper> VertexHelper::Create(Mesh* m)
{
    // Checked before any list is borrowed, so a null mesh leaves nothing to give back.
    if (m == nullptr)
        managed::RaiseNullReferenceException("");
    managed::Ref<VertexHelper> helper = managed::New<VertexHelper>();
    helper->InitializeListIfRequired();
    // The temporary reference returned by each getter lives until the end of its statement, which
    // keeps the array alive while it is copied.
    AppendArray(*helper->m_PositionStream, m->get_vertices().Get());
    AppendArray(*helper->m_ColorStream, m->get_colors32().Get());
    AppendArray(*helper->m_Uv0Stream, m->get_uv().Get());
    AppendArray(*helper->m_Uv1Stream, m->get_uv2().Get());
    AppendArray(*helper->m_Uv2Stream, m->get_uv3().Get());
    AppendArray(*helper->m_Uv3Stream, m->get_uv4().Get());
    AppendArray(*helper->m_NormalStream, m->get_normals().Get());
    AppendArray(*helper->m_TangentStream, m->get_tangents().Get());
    AppendArray(*helper->m_IndexList, m->GetIndices(0).Get());
    return helper;
}

// Takes all nine lists or none, and sets the flag last, so a ready helper has no list still to
// fetch. The lists are not emptied here: the code counts on the pools handing out empty ones.
void VertexHelper::InitializeListIfRequired()
{
    if (m_StreamsReady)
        return;
    m_PositionStream = ListPool<Vector3>::Get();
    m_ColorStream = ListPool<Color32>::Get();
    m_Uv0Stream = ListPool<Vector2>::Get();
    m_Uv1Stream = ListPool<Vector2>::Get();
    m_Uv2Stream = ListPool<Vector2>::Get();
    m_Uv3Stream = ListPool<Vector2>::Get();
    m_NormalStream = ListPool<Vector3>::Get();
    m_TangentStream = ListPool<Vector4>::Get();
    m_IndexList = ListPool<int32_t>::Get();
    m_StreamsReady = true;
}

// Keeps the borrowed lists for the next shape, unlike Dispose, and borrows none just to empty
// them.
void VertexHelper::Clear()
{
    if (!m_StreamsReady)
        return;
    m_PositionStream->Clear();
    m_ColorStream->Clear();
    m_Uv0Stream->Clear();
    m_Uv1Stream->Clear();
    m_Uv2Stream->Clear();
    m_Uv3Stream->Clear();
    m_NormalStream->Clear();
    m_TangentStream->Clear();
    m_IndexList->Clear();
}

// The flag makes a second call do nothing, so a list cannot go back to its pool twice. The
// references are dropped after the release because a pooled list may next belong to another
// helper, and writing through an old reference would change that helper's geometry.
void VertexHelper::Dispose()
{
    if (!m_StreamsReady)
        return;
    ListPool<Vector3>::Release(m_PositionStream.Get());
    ListPool<Color32>::Release(m_ColorStream.Get());
    ListPool<Vector2>::Release(m_Uv0Stream.Get());
    ListPool<Vector2>::Release(m_Uv1Stream.Get());
    ListPool<Vector2>::Release(m_Uv2Stream.Get());
    ListPool<Vector2>::Release(m_Uv3Stream.Get());
    ListPool<Vector3>::Release(m_NormalStream.Get());
    ListPool<Vector4>::Release(m_TangentStream.Get());
    ListPool<int32_t>::Release(m_IndexList.Get());
    m_PositionStream = nullptr;
    m_ColorStream = nullptr;
    m_Uv0Stream = nullptr;
    m_Uv1Stream = nullptr;
    m_Uv2Stream = nullptr;
    m_Uv3Stream = nullptr;
    m_NormalStream = nullptr;
    m_TangentStream = nullptr;
    m_IndexList = nullptr;
    m_StreamsReady = false;
}

void VertexHelper::GetVertex(UIVertex& vertex, int32_t i)
{
    InitializeListIfRequired();
    // The position is read first, so an index outside the position stream raises before any field
    // of the vertex is changed.
    vertex.position = m_PositionStream->GetItem(i);
    vertex.color = m_ColorStream->GetItem(i);
    vertex.uv0 = m_Uv0Stream->GetItem(i);
    vertex.uv1 = m_Uv1Stream->GetItem(i);
    vertex.uv2 = m_Uv2Stream->GetItem(i);
    vertex.uv3 = m_Uv3Stream->GetItem(i);
    vertex.normal = m_NormalStream->GetItem(i);
    vertex.tangent = m_TangentStream->GetItem(i);
}

// Overwrites all eight channels, uv2 and uv3 included, so a GetVertex, change, SetVertex round
// trip keeps what AddVertex would drop.
void VertexHelper::SetVertex(UIVertex vertex, int32_t i)
{
    InitializeListIfRequired();
    m_PositionStream->SetItem(i, vertex.position);
    m_ColorStream->SetItem(i, vertex.color);
    m_Uv0Stream->SetItem(i, vertex.uv0);
    m_Uv1Stream->SetItem(i, vertex.uv1);
    m_Uv2Stream->SetItem(i, vertex.uv2);
    m_Uv3Stream->SetItem(i, vertex.uv3);
    m_NormalStream->SetItem(i, vertex.normal);
    m_TangentStream->SetItem(i, vertex.tangent);
}

void VertexHelper::FillMesh(Mesh* mesh)
{
    InitializeListIfRequired();
    if (mesh == nullptr)
        managed::RaiseNullReferenceException("");
    mesh->Clear();
    // 64999 vertices pass and 65000 raise. Only the position stream is counted, as in
    // get_vertexCount.
    if (m_PositionStream->GetCount() >= kMaxVertexCount)
        managed::RaiseArgumentException(
            Format("A UI mesh takes fewer than %d vertices; this one has %d.", kMaxVertexCount, m_PositionStream->GetCount()).c_str());
    mesh->SetVertices(m_PositionStream.Get());
    mesh->SetColors(m_ColorStream.Get());
    mesh->SetUVs(0, m_Uv0Stream.Get());
    mesh->SetUVs(1, m_Uv1Stream.Get());
    mesh->SetUVs(2, m_Uv2Stream.Get());
    mesh->SetUVs(3, m_Uv3Stream.Get());
    mesh->SetNormals(m_NormalStream.Get());
    mesh->SetTangents(m_TangentStream.Get());
    // The triangles follow the vertices they refer to, and the bounds come last so that they cover
    // the new positions.
    mesh->SetTriangles(m_IndexList.Get(), 0);
    mesh->RecalculateBounds();
}

// The other overloads end here; this is the one that appends, one entry to every channel, which
// keeps the streams equally long.
void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3, Vector3 normal, Vector4 tangent)
{
    InitializeListIfRequired();
    m_PositionStream->Add(position);
    m_ColorStream->Add(color);
    m_Uv0Stream->Add(uv0);
    m_Uv1Stream->Add(uv1);
    m_Uv2Stream->Add(uv2);
    m_Uv3Stream->Add(uv3);
    m_NormalStream->Add(normal);
    m_TangentStream->Add(tangent);
}

void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    AddVertex(position, color, uv0, uv1, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), normal, tangent);
}

// Goes through the six-argument overload, so uv1, uv2 and uv3 become zero and the normal and
// tangent come from the statics.
void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0)
{
    const VertexHelperStatics& statics = HelperStatics();
    AddVertex(position, color, uv0, Vector2(0.0f, 0.0f), statics.s_DefaultNormal, statics.s_DefaultTangent);
}

void VertexHelper::AddVertex(UIVertex v)
{
    AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

// Indices are absolute positions in the streams and are not checked against the vertex count, so a
// triangle may be added before its vertices.
void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    InitializeListIfRequired();
    m_IndexList->Add(idx0);
    m_IndexList->Add(idx1);
    m_IndexList->Add(idx2);
}

void VertexHelper::AddQuad(managed::Array<UIVertex>* verts)
{
    InitializeListIfRequired();
    if (verts == nullptr)
        managed::RaiseNullReferenceException("");
    // Read before the loop, since each AddVertex raises the count. With 8 vertices present the
    // corners become 8 to 11 and the triangles 8, 9, 10 and 10, 11, 8, which share the diagonal
    // from 8 to 10. The corners must therefore come in order around the quad.
    const int32_t startIndex = get_vertexCount();
    for (int32_t i = 0; i < 4; ++i)
    {
        const UIVertex& v = (*verts)[i];
        AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
    }
    AddTriangle(startIndex, startIndex + 1, startIndex + 2);
    AddTriangle(startIndex + 2, startIndex + 3, startIndex);
}

void VertexHelper::AddVertexStream(ValueList<UIVertex>* verts, ValueList<int32_t>* indices)
{
    InitializeListIfRequired();
    // Either list may be null and is then skipped, so vertices and indices can be supplied in
    // separate calls.
    if (verts != nullptr)
        CanvasRenderer::AddUIVertexStream(verts, m_PositionStream.Get(), m_ColorStream.Get(), m_Uv0Stream.Get(), m_Uv1Stream.Get(),
                                          m_Uv2Stream.Get(), m_Uv3Stream.Get(), m_NormalStream.Get(), m_TangentStream.Get());
    // The indices are copied as given, with no offset added for vertices or indices already held.
    if (indices != nullptr)
        for (int32_t i = 0; i < indices->GetCount(); ++i)
            m_IndexList->Add(indices->GetItem(i));
}

// Unlike AddVertexStream, the index list is handed over too, so the caller supplies vertices in
// triangle order and no indices.
void VertexHelper::AddTriangleStream(ValueList<UIVertex>* verts)
{
    InitializeListIfRequired();
    if (verts != nullptr)
        CanvasRenderer::SplitUIVertexStreams(verts, m_PositionStream.Get(), m_ColorStream.Get(), m_Uv0Stream.Get(), m_Uv1Stream.Get(),
                                             m_Uv2Stream.Get(), m_Uv3Stream.Get(), m_NormalStream.Get(), m_TangentStream.Get(), m_IndexList.Get());
}

// The reverse of AddTriangleStream: the helper's lists are the source and the caller's list
// receives the result. A vertex used by two triangles appears twice, so a single quad with 4
// vertices and 6 indices comes out as 6 entries.
void VertexHelper::GetTriangleStream(ValueList<UIVertex>* stream)
{
    InitializeListIfRequired();
    if (stream != nullptr)
        CanvasRenderer::CreateUIVertexStream(stream, m_PositionStream.Get(), m_ColorStream.Get(), m_Uv0Stream.Get(), m_Uv1Stream.Get(),
                                             m_Uv2Stream.Get(), m_Uv3Stream.Get(), m_NormalStream.Get(), m_TangentStream.Get(), m_IndexList.Get());
}
} // namespace VeltoEngine::UI
