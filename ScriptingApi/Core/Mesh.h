#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Vector.h"

// Meshes built and edited from managed code: every channel and index list
// goes through the engine mesh by internal calls. This side picks the channel,
// the element format and the component count of each member, refuses reads
// and writes of meshes that are not readable (logged, nothing changes, reads
// answer empty arrays), checks sub-mesh numbers before index reads and
// writes, and hands lists over as their backing arrays.
namespace VeltoEngine
{
namespace Rendering
{
// The vertex channel.
enum class VertexAttribute : int32_t
{
    Position = 0,
    Normal = 1,
    Tangent = 2,
    Color = 3,
    TexCoord0 = 4,
    TexCoord1 = 5,
    TexCoord2 = 6,
    TexCoord3 = 7,
    TexCoord4 = 8,
    TexCoord5 = 9,
    TexCoord6 = 10,
    TexCoord7 = 11,
    BlendWeight = 12,
    BlendIndices = 13,
};
} // namespace Rendering

enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

class Mesh final : public Object
{
    MANAGED_CLASS(Mesh, Object)

public:
    // The element format a channel read asks for.
    enum class InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color = 2,
    };

    template <class T> using ValueList = managed::Collections::Generic::List<T>;
    using IntArray = managed::Array<int32_t>;

    // `new Mesh()`: managed::New<Mesh>() then Construct(), which makes and
    // binds the native mesh.
    static managed::Ref<Mesh> Create();
    void Construct();

    static void Internal_Create(Mesh* mono);
    managed::Ref<IntArray> GetTrianglesImpl(int32_t submesh, bool applyBaseVertex);
    managed::Ref<IntArray> GetIndicesImpl(int32_t submesh, bool applyBaseVertex);
    void SetIndicesImpl(int32_t submesh, MeshTopology topology, managed::ArrayBase* indices, int32_t arraySize, bool calculateBounds,
                        int32_t baseVertex);
    void PrintErrorCantAccessChannel(Rendering::VertexAttribute channel);
    bool HasChannel(Rendering::VertexAttribute channel);
    void SetArrayForChannelImpl(Rendering::VertexAttribute channel, InternalVertexChannelType format, int32_t dim, managed::ArrayBase* values,
                                int32_t arraySize);
    managed::Ref<managed::ArrayBase> GetAllocArrayFromChannelImpl(Rendering::VertexAttribute channel, InternalVertexChannelType format,
                                                                  int32_t dim);
    bool get_canAccess();
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    void ClearImpl(bool keepVertexLayout);
    void RecalculateBoundsImpl();

    // 4 + uvIndex for 0 to 7; System.ArgumentException otherwise.
    static Rendering::VertexAttribute GetUVChannel(int32_t uvIndex);
    // Position and normal 3, tangent and colour 4, texture coordinates 2;
    // System.ArgumentException for the blend channels and anything else.
    static int32_t DefaultDimensionForChannel(Rendering::VertexAttribute channel);
    void SetSizedArrayForChannel(Rendering::VertexAttribute channel, InternalVertexChannelType format, int32_t dim, managed::ArrayBase* values,
                                 int32_t arraySize);
    void PrintErrorCantAccessIndices();
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);

    // The typed channel reads and writes of every channel member.
    template <class T>
    managed::Ref<managed::Array<T>> GetAllocArrayFromChannel(Rendering::VertexAttribute channel, InternalVertexChannelType format, int32_t dim);
    template <class T> managed::Ref<managed::Array<T>> GetAllocArrayFromChannel(Rendering::VertexAttribute channel);
    template <class T> void SetArrayForChannel(Rendering::VertexAttribute channel, managed::Array<T>* values);
    template <class T> void SetListForChannel(Rendering::VertexAttribute channel, ValueList<T>* values);
    template <class T>
    void SetListForChannel(Rendering::VertexAttribute channel, InternalVertexChannelType format, int32_t dim, ValueList<T>* values);
    // A set above 7 (negative ones too) is logged and changes nothing.
    template <class T> void SetUVsForSet(int32_t uvIndex, int32_t dim, ValueList<T>* uvs);

    managed::Ref<managed::Array<Vector3>> get_vertices();
    void set_vertices(managed::Array<Vector3>* value);
    void SetVertices(ValueList<Vector3>* inVertices);
    managed::Ref<managed::Array<Vector3>> get_normals();
    void set_normals(managed::Array<Vector3>* value);
    void SetNormals(ValueList<Vector3>* inNormals);
    managed::Ref<managed::Array<Vector4>> get_tangents();
    void set_tangents(managed::Array<Vector4>* value);
    void SetTangents(ValueList<Vector4>* inTangents);
    managed::Ref<managed::Array<Vector2>> get_uv();
    void set_uv(managed::Array<Vector2>* value);
    managed::Ref<managed::Array<Vector2>> get_uv2();
    void set_uv2(managed::Array<Vector2>* value);
    managed::Ref<managed::Array<Vector2>> get_uv3();
    managed::Ref<managed::Array<Vector2>> get_uv4();
    managed::Ref<managed::Array<Color>> get_colors();
    void set_colors(managed::Array<Color>* value);
    managed::Ref<managed::Array<Color32>> get_colors32();
    void SetColors(ValueList<Color32>* inColors);
    void SetUVs(int32_t channel, ValueList<Vector2>* uvs);

    void set_triangles(IntArray* value);
    managed::Ref<IntArray> GetTriangles(int32_t submesh, bool applyBaseVertex);
    managed::Ref<IntArray> GetTriangles(int32_t submesh) { return GetTriangles(submesh, true); }
    managed::Ref<IntArray> GetIndices(int32_t submesh, bool applyBaseVertex);
    managed::Ref<IntArray> GetIndices(int32_t submesh) { return GetIndices(submesh, true); }
    void SetTriangles(IntArray* triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex);
    void SetTriangles(IntArray* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true, 0); }
    void SetTriangles(ValueList<int32_t>* triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex);
    void SetTriangles(ValueList<int32_t>* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true, 0); }
    void Clear();
    void RecalculateBounds();

private:
    void LogBadUVSet();
};

// Shows a mesh on its game object.
class MeshFilter final : public Component
{
    MANAGED_CLASS(MeshFilter, Component)

public:
    managed::Ref<Mesh> get_sharedMesh();
    // Null clears the filter's mesh.
    void set_mesh(Mesh* value);
    // Named by the engine's class record so the class is always kept; does
    // nothing.
    void DontStripMeshFilter() {}
};

template <class T>
managed::Ref<managed::Array<T>> Mesh::GetAllocArrayFromChannel(Rendering::VertexAttribute channel, InternalVertexChannelType format, int32_t dim)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessChannel(channel);
        return managed::NewArray<T>(0);
    }
    if (!HasChannel(channel))
        return managed::NewArray<T>(0);
    return ResultCast<managed::Array<T>>(GetAllocArrayFromChannelImpl(channel, format, dim));
}

template <class T> managed::Ref<managed::Array<T>> Mesh::GetAllocArrayFromChannel(Rendering::VertexAttribute channel)
{
    return GetAllocArrayFromChannel<T>(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel));
}

template <class T> void Mesh::SetArrayForChannel(Rendering::VertexAttribute channel, managed::Array<T>* values)
{
    SetSizedArrayForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values,
                            NoAllocHelpers::SafeLength(values));
}

template <class T> void Mesh::SetListForChannel(Rendering::VertexAttribute channel, ValueList<T>* values)
{
    SetListForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values);
}

template <class T>
void Mesh::SetListForChannel(Rendering::VertexAttribute channel, InternalVertexChannelType format, int32_t dim, ValueList<T>* values)
{
    managed::Ref<managed::ArrayBase> backing = NoAllocHelpers::ExtractArrayFromList(values);
    SetSizedArrayForChannel(channel, format, dim, backing.Get(), NoAllocHelpers::SafeLength(values));
}

template <class T> void Mesh::SetUVsForSet(int32_t uvIndex, int32_t dim, ValueList<T>* uvs)
{
    if (static_cast<uint32_t>(uvIndex) > 7)
    {
        LogBadUVSet();
        return;
    }
    SetListForChannel(GetUVChannel(uvIndex), InternalVertexChannelType::Float, dim, uvs);
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::Rendering::VertexAttribute)
MANAGED_ENUM(VeltoEngine::MeshTopology)
MANAGED_ENUM(VeltoEngine::Mesh::InternalVertexChannelType)
