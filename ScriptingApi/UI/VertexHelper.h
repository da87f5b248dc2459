#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/TextRendering/UIVertex.h"

// The UI toolkit's mesh builder: vertices as eight parallel streams and a
// triangle list, borrowed from the list pools on first use and given back by
// Dispose, written into an engine mesh channel by channel. A helper kept for
// the whole program allocates nothing per frame once the pools are warm.
namespace VeltoEngine::UI
{
class VertexHelper final : public managed::Object, public managed::IDisposable
{
    MANAGED_CLASS(VertexHelper, managed::Object)

public:
    template <class T> using ValueList = managed::Collections::Generic::List<T>;

    // No streams until the first operation that needs them.
    VertexHelper() = default;
    // The mesh's channels and the indices of sub-mesh 0, in pooled streams.
    static managed::Ref<VertexHelper> Create(Mesh* m);

    // Empties the streams when there are any.
    void Clear();
    // Gives the streams back to their pools; the next use takes new ones.
    void Dispose() override;
    int32_t get_vertexCount() const { return m_StreamsReady ? m_PositionStream->GetCount() : 0; }
    int32_t get_indexCount() const { return m_StreamsReady ? m_IndexList->GetCount() : 0; }

    // An index outside the streams raises System.ArgumentOutOfRangeException.
    void GetVertex(UIVertex& vertex, int32_t i);
    void SetVertex(UIVertex vertex, int32_t i);
    // 65000 vertices or more raise System.ArgumentException after the mesh
    // was cleared; the helper keeps its contents.
    void FillMesh(Mesh* mesh);

    void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3, Vector3 normal, Vector4 tangent);
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0);
    // Drops the vertex's uv2 and uv3.
    void AddVertex(UIVertex v);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    // Fewer than four entries raise after the ones read were added, with no
    // triangle.
    void AddQuad(managed::Array<UIVertex>* verts);
    // The streams become the vertices; the indices are appended.
    void AddVertexStream(ValueList<UIVertex>* verts, ValueList<int32_t>* indices);
    // The streams become the vertices, the indices 0 .. n - 1.
    void AddTriangleStream(ValueList<UIVertex>* verts);
    // One vertex per index.
    void GetTriangleStream(ValueList<UIVertex>* stream);

private:
    void InitializeListIfRequired();

    managed::Ref<ValueList<Vector3>> m_PositionStream;
    managed::Ref<ValueList<Color32>> m_ColorStream;
    managed::Ref<ValueList<Vector2>> m_Uv0Stream;
    managed::Ref<ValueList<Vector2>> m_Uv1Stream;
    managed::Ref<ValueList<Vector2>> m_Uv2Stream;
    managed::Ref<ValueList<Vector2>> m_Uv3Stream;
    managed::Ref<ValueList<Vector3>> m_NormalStream;
    managed::Ref<ValueList<Vector4>> m_TangentStream;
    managed::Ref<ValueList<int32_t>> m_IndexList;
    bool m_StreamsReady = false;
};

class VertexHelperStatics final : public managed::Object
{
    MANAGED_CLASS(VertexHelperStatics, managed::Object)

public:
    void Initialize();

    Vector4 s_DefaultTangent{};
    Vector3 s_DefaultNormal{};
};
} // namespace VeltoEngine::UI
