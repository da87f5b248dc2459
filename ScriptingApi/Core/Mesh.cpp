/*
 * Gives the managed Mesh and MeshFilter their behaviour by forwarding to engine functions reached
 * through internal call slots. Calls come in through the public properties and methods, pass a
 * readability or submesh check where this layer makes one, and end in a thin Impl wrapper that
 * makes the native call. A refused call logs an error against the mesh; index getters then return
 * an empty array, and setters leave the mesh as it was. Vertex data is addressed by channel,
 * element format and dimension, so the typed accessors differ mainly in those values. The Describe
 * functions publish the members and enums to the managed side.
 */
#include "ScriptingApi/Core/Mesh.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using Rendering::VertexAttribute;
using ShellPtr = managed::Object*;
using ArrayPtr = managed::ArrayBase*;
using ChannelType = Mesh::InternalVertexChannelType;

// Each slot names its managed method by full signature, and the C++ function type beside it has to
// agree with that text. Instance methods receive the object as an extra first argument that the
// signature omits; Internal_Create is static, so there the mesh is listed.
InternalCallSlot<void(ShellPtr)> s_MeshInternalCreate("VeltoEngine.Mesh::Internal_Create(VeltoEngine.Mesh)");
// The native side answers with an untyped array, which the wrappers narrow to the element type
// they promise.
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr, int32_t, bool)>
    s_MeshGetTrianglesImpl("VeltoEngine.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)");
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr, int32_t, bool)>
    s_MeshGetIndicesImpl("VeltoEngine.Mesh::GetIndicesImpl(System.Int32,System.Boolean)");
InternalCallSlot<void(ShellPtr, int32_t, MeshTopology, ArrayPtr, int32_t, bool, int32_t)> s_MeshSetIndicesImpl(
    "VeltoEngine.Mesh::SetIndicesImpl(System.Int32,VeltoEngine.MeshTopology,System.Array,System.Int32,System.Boolean,System.Int32)");
InternalCallSlot<void(ShellPtr, VertexAttribute)>
    s_MeshPrintErrorCantAccessChannel("VeltoEngine.Mesh::PrintErrorCantAccessChannel(VeltoEngine.Rendering.VertexAttribute)");
InternalCallSlot<bool(ShellPtr, VertexAttribute)> s_MeshHasChannel("VeltoEngine.Mesh::HasChannel(VeltoEngine.Rendering.VertexAttribute)");
// The format parameter's type is nested in Mesh, hence the slash in its name. It must match the
// name and nesting registered for that enum at the end of the file.
InternalCallSlot<void(ShellPtr, VertexAttribute, ChannelType, int32_t, ArrayPtr, int32_t)> s_MeshSetArrayForChannelImpl(
    "VeltoEngine.Mesh::SetArrayForChannelImpl(VeltoEngine.Rendering.VertexAttribute,VeltoEngine.Mesh/InternalVertexChannelType,"
    "System.Int32,System.Array,System.Int32)");
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr, VertexAttribute, ChannelType, int32_t)> s_MeshGetAllocArrayFromChannelImpl(
    "VeltoEngine.Mesh::GetAllocArrayFromChannelImpl(VeltoEngine.Rendering.VertexAttribute,VeltoEngine.Mesh/InternalVertexChannelType,"
    "System.Int32)");
InternalCallSlot<bool(ShellPtr)> s_MeshGetCanAccess("VeltoEngine.Mesh::get_canAccess()");
InternalCallSlot<int32_t(ShellPtr)> s_MeshGetVertexCount("VeltoEngine.Mesh::get_vertexCount()");
InternalCallSlot<int32_t(ShellPtr)> s_MeshGetSubMeshCount("VeltoEngine.Mesh::get_subMeshCount()");
InternalCallSlot<void(ShellPtr, bool)> s_MeshClearImpl("VeltoEngine.Mesh::ClearImpl(System.Boolean)");
InternalCallSlot<void(ShellPtr)> s_MeshRecalculateBoundsImpl("VeltoEngine.Mesh::RecalculateBoundsImpl()");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_MeshFilterGetSharedMesh("VeltoEngine.MeshFilter::get_sharedMesh()");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_MeshFilterSetMesh("VeltoEngine.MeshFilter::set_mesh(VeltoEngine.Mesh)");

std::string MeshNameText(Mesh& mesh)
{
    // Copied into a std::string, because the converted UTF-8 text is a temporary that ends with
    // this statement.
    return managed::String::ToUTF8(mesh.get_name().Get()).c_str();
}

// Shared by the triangle and index getters, whose slots both return the untyped array base.
Ref<Mesh::IntArray> MeshIntArray(Ref<managed::ArrayBase> answer)
{
    return managed::Cast<Mesh::IntArray>(answer.GetObject());
}
} // namespace

void Mesh::Describe(managed::ClassBuilder<Mesh>& d)
{
    using namespace managed;
    constexpr uint32_t kPrivate = kMethodPrivate;
    constexpr uint32_t kInternal = kMethodAssembly;
    d.Name("VeltoEngine", "Mesh", kCoreModuleAssembly).Flags(kTypeSealed);
    // The constructor is an ordinary method in C++, published under the metadata name for instance
    // constructors.
    d.Method<&Mesh::Construct>(".ctor", kMethodPublic);
    d.Method<&Mesh::Internal_Create>("Internal_Create", kMethodPrivate | kMethodStatic).Params({"mono"});
    // The Impl methods are published as private: they are the raw native entries, and script is
    // meant to reach them through the checked public methods.
    d.Method<&Mesh::GetTrianglesImpl>("GetTrianglesImpl", kPrivate).Params({"submesh", "applyBaseVertex"});
    d.Method<&Mesh::GetIndicesImpl>("GetIndicesImpl", kPrivate).Params({"submesh", "applyBaseVertex"});
    d.Method<&Mesh::SetIndicesImpl>("SetIndicesImpl", kPrivate)
        .Params({"submesh", "topology", "indices", "arraySize", "calculateBounds", "baseVertex"});
    d.Method<&Mesh::PrintErrorCantAccessChannel>("PrintErrorCantAccessChannel", kPrivate).Params({"ch"});
    d.Method<&Mesh::HasChannel>("HasChannel", kMethodPublic).Params({"channel"});
    d.Method<&Mesh::SetArrayForChannelImpl>("SetArrayForChannelImpl", kPrivate).Params({"channel", "format", "dim", "values", "arraySize"});
    d.Method<&Mesh::GetAllocArrayFromChannelImpl>("GetAllocArrayFromChannelImpl", kPrivate).Params({"channel", "format", "dim"});
    d.Method<&Mesh::get_canAccess>("get_canAccess", kInternal);
    d.Method<&Mesh::get_vertexCount>("get_vertexCount");
    d.Method<&Mesh::get_subMeshCount>("get_subMeshCount");
    d.Method<&Mesh::ClearImpl>("ClearImpl", kPrivate).Params({"keepVertexLayout"});
    d.Method<&Mesh::RecalculateBoundsImpl>("RecalculateBoundsImpl", kPrivate);
    d.Method<&Mesh::GetUVChannel>("GetUVChannel", kMethodPrivate | kMethodStatic).Params({"uvIndex"});
    d.Method<&Mesh::DefaultDimensionForChannel>("DefaultDimensionForChannel", kMethodPrivate | kMethodStatic).Params({"channel"});
    d.Method<&Mesh::SetSizedArrayForChannel>("SetSizedArrayForChannel", kPrivate).Params({"channel", "format", "dim", "values", "valuesCount"});
    d.Method<&Mesh::PrintErrorCantAccessIndices>("PrintErrorCantAccessIndices", kPrivate);
    d.Method<&Mesh::CheckCanAccessSubmesh>("CheckCanAccessSubmesh", kPrivate).Params({"submesh", "errorAboutTriangles"});
    d.Method<&Mesh::get_vertices>("get_vertices");
    d.Method<&Mesh::set_vertices>("set_vertices").Params({"value"});
    d.Method<&Mesh::SetVertices>("SetVertices").Params({"inVertices"});
    d.Method<&Mesh::get_normals>("get_normals");
    d.Method<&Mesh::set_normals>("set_normals").Params({"value"});
    d.Method<&Mesh::SetNormals>("SetNormals").Params({"inNormals"});
    d.Method<&Mesh::get_tangents>("get_tangents");
    d.Method<&Mesh::set_tangents>("set_tangents").Params({"value"});
    d.Method<&Mesh::SetTangents>("SetTangents").Params({"inTangents"});
    d.Method<&Mesh::get_uv>("get_uv");
    d.Method<&Mesh::set_uv>("set_uv").Params({"value"});
    d.Method<&Mesh::get_uv2>("get_uv2");
    d.Method<&Mesh::set_uv2>("set_uv2").Params({"value"});
    d.Method<&Mesh::get_uv3>("get_uv3");
    d.Method<&Mesh::get_uv4>("get_uv4");
    d.Method<&Mesh::get_colors>("get_colors");
    d.Method<&Mesh::set_colors>("set_colors").Params({"value"});
    d.Method<&Mesh::get_colors32>("get_colors32");
    d.Method<&Mesh::SetColors>("SetColors").Params({"inColors"});
    d.Method<&Mesh::SetUVs>("SetUVs").Params({"channel", "uvs"});
    d.Method<&Mesh::set_triangles>("set_triangles").Params({"value"});
    // The C++ name is overloaded here, so the function type has to be spelled out to choose which
    // member is registered. Each overload needs its own entry.
    d.Method<Ref<IntArray>(int32_t, bool), &Mesh::GetTriangles>("GetTriangles").Params({"submesh", "applyBaseVertex"});
    d.Method<Ref<IntArray>(int32_t), &Mesh::GetTriangles>("GetTriangles").Params({"submesh"});
    d.Method<Ref<IntArray>(int32_t, bool), &Mesh::GetIndices>("GetIndices").Params({"submesh", "applyBaseVertex"});
    d.Method<Ref<IntArray>(int32_t), &Mesh::GetIndices>("GetIndices").Params({"submesh"});
    d.Method<void(IntArray*, int32_t, bool, int32_t), &Mesh::SetTriangles>("SetTriangles")
        .Params({"triangles", "submesh", "calculateBounds", "baseVertex"});
    d.Method<void(IntArray*, int32_t), &Mesh::SetTriangles>("SetTriangles").Params({"triangles", "submesh"});
    d.Method<void(ValueList<int32_t>*, int32_t, bool, int32_t), &Mesh::SetTriangles>("SetTriangles")
        .Params({"triangles", "submesh", "calculateBounds", "baseVertex"});
    d.Method<void(ValueList<int32_t>*, int32_t), &Mesh::SetTriangles>("SetTriangles").Params({"triangles", "submesh"});
    d.Method<&Mesh::Clear>("Clear");
    d.Method<&Mesh::RecalculateBounds>("RecalculateBounds");
}
MANAGED_CLASS_DEFINE(Mesh)

Ref<Mesh> Mesh::Create()
{
    // Creation takes two steps: New makes the managed object, then Construct asks the engine to
    // create its native mesh. Skipping the second would leave an object that Internal_Create never
    // saw.
    Ref<Mesh> mesh = managed::New<Mesh>();
    mesh->Construct();
    return mesh;
}

void Mesh::Construct()
{
    Internal_Create(this);
}

// Static, as in the managed signature, so the mesh travels as an ordinary argument and not as the
// receiver.
void Mesh::Internal_Create(Mesh* mono)
{
    s_MeshInternalCreate(mono);
}

Ref<Mesh::IntArray> Mesh::GetTrianglesImpl(int32_t submesh, bool applyBaseVertex)
{
    return MeshIntArray(s_MeshGetTrianglesImpl(this, submesh, applyBaseVertex));
}

Ref<Mesh::IntArray> Mesh::GetIndicesImpl(int32_t submesh, bool applyBaseVertex)
{
    return MeshIntArray(s_MeshGetIndicesImpl(this, submesh, applyBaseVertex));
}

// Takes the count separately from the array, so a caller can pass an array longer than the part in
// use. Checks nothing itself; callers test readability and the submesh first.
void Mesh::SetIndicesImpl(int32_t submesh, MeshTopology topology, managed::ArrayBase* indices, int32_t arraySize, bool calculateBounds,
                          int32_t baseVertex)
{
    s_MeshSetIndicesImpl(this, submesh, topology, indices, arraySize, calculateBounds, baseVertex);
}

void Mesh::PrintErrorCantAccessChannel(VertexAttribute channel)
{
    s_MeshPrintErrorCantAccessChannel(this, channel);
}

bool Mesh::HasChannel(VertexAttribute channel)
{
    return s_MeshHasChannel(this, channel);
}

// Sends the values on without testing readability; SetSizedArrayForChannel is the guarded way in.
void Mesh::SetArrayForChannelImpl(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, managed::ArrayBase* values,
                                  int32_t arraySize)
{
    s_MeshSetArrayForChannelImpl(this, channel, format, dim, values, arraySize);
}

// Returns the untyped array, so the caller must ask for a format and dimension that fit the
// element type it will convert to.
Ref<managed::ArrayBase> Mesh::GetAllocArrayFromChannelImpl(VertexAttribute channel, InternalVertexChannelType format, int32_t dim)
{
    return s_MeshGetAllocArrayFromChannelImpl(this, channel, format, dim);
}

bool Mesh::get_canAccess()
{
    return s_MeshGetCanAccess(this);
}

int32_t Mesh::get_vertexCount()
{
    return s_MeshGetVertexCount(this);
}

int32_t Mesh::get_subMeshCount()
{
    return s_MeshGetSubMeshCount(this);
}

void Mesh::ClearImpl(bool keepVertexLayout)
{
    s_MeshClearImpl(this, keepVertexLayout);
}

void Mesh::RecalculateBoundsImpl()
{
    s_MeshRecalculateBoundsImpl(this);
}

VertexAttribute Mesh::GetUVChannel(int32_t uvIndex)
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and is rejected
    // along with 8.
    if (static_cast<uint32_t>(uvIndex) > 7)
        managed::RaiseArgumentException("The uv index is invalid: it must be in the range 0 to 7.", "uvIndex");
    // Relies on TexCoord0 to TexCoord7 having consecutive enum values, so index 3 gives TexCoord3.
    return static_cast<VertexAttribute>(static_cast<int32_t>(VertexAttribute::TexCoord0) + uvIndex);
}

// Component counts for channels set without an explicit dimension: three for positions and
// normals, four for tangents and colours, two for texture coordinates.
int32_t Mesh::DefaultDimensionForChannel(VertexAttribute channel)
{
    switch (channel)
    {
    case VertexAttribute::Position:
    case VertexAttribute::Normal:
        return 3;
    case VertexAttribute::Tangent:
    case VertexAttribute::Color:
        return 4;
    case VertexAttribute::TexCoord0:
    case VertexAttribute::TexCoord1:
    case VertexAttribute::TexCoord2:
    case VertexAttribute::TexCoord3:
    case VertexAttribute::TexCoord4:
    case VertexAttribute::TexCoord5:
    case VertexAttribute::TexCoord6:
    case VertexAttribute::TexCoord7:
        return 2;
    default:
        // Raising does not return, which is why no value follows the switch. A new channel ends up
        // here until it is given a case.
        managed::RaiseArgumentException("The channel has no default dimension: blend weights and blend indices are set with an explicit one.",
                                        "channel");
    }
}

void Mesh::SetSizedArrayForChannel(VertexAttribute channel, InternalVertexChannelType format, int32_t dim, managed::ArrayBase* values,
                                   int32_t arraySize)
{
    // The access test comes first so that a mesh without readable data is never written. The
    // caller gets a logged error, not an exception, and the existing channel stays unchanged.
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dim, values, arraySize);
    else
        PrintErrorCantAccessChannel(channel);
}

void Mesh::PrintErrorCantAccessIndices()
{
    // The mesh name is included so that the log entry can be traced to an asset; passing the mesh
    // as context ties the entry to the object as well.
    const std::string text = "Not allowed to access triangles/indices on mesh '" + MeshNameText(*this) +
                             "' (isReadable is false; Read/Write must be enabled in import settings)";
    LogFromApi(ApiLogKind::Error, text.c_str(), this);
}

// Gate for the index getters and for SetTriangles. On false the error has already been logged, so
// callers just return. The flag changes only the wording of the message, not the test.
bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // Readability is tested before the range, so an unreadable mesh reports that cause even when
    // the index is wrong too.
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return false;
    }
    // With two submeshes, 0 and 1 pass while -1 and 2 fail. A mesh with no submeshes rejects every
    // index.
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    const core::string text =
        Format("Failed getting %s. Submesh index is out of bounds.", errorAboutTriangles ? "triangles" : "indices");
    LogFromApi(ApiLogKind::Error, text.c_str(), this);
    return false;
}

// Same message as the exception in GetUVChannel, but only logged, so the caller carries on.
void Mesh::LogBadUVSet()
{
    LogFromApi(ApiLogKind::Error, "The uv index is invalid: it must be in the range 0 to 7.", this);
}

Ref<managed::Array<Vector3>> Mesh::get_vertices()
{
    return GetAllocArrayFromChannel<Vector3>(VertexAttribute::Position);
}

void Mesh::set_vertices(managed::Array<Vector3>* value)
{
    SetArrayForChannel(VertexAttribute::Position, value);
}

// The list form of the vertices setter; both write the Position channel.
void Mesh::SetVertices(ValueList<Vector3>* inVertices)
{
    SetListForChannel(VertexAttribute::Position, inVertices);
}

Ref<managed::Array<Vector3>> Mesh::get_normals()
{
    return GetAllocArrayFromChannel<Vector3>(VertexAttribute::Normal);
}

void Mesh::set_normals(managed::Array<Vector3>* value)
{
    SetArrayForChannel(VertexAttribute::Normal, value);
}

void Mesh::SetNormals(ValueList<Vector3>* inNormals)
{
    SetListForChannel(VertexAttribute::Normal, inNormals);
}

// Tangents have four components, unlike positions and normals, so they travel as Vector4.
Ref<managed::Array<Vector4>> Mesh::get_tangents()
{
    return GetAllocArrayFromChannel<Vector4>(VertexAttribute::Tangent);
}

void Mesh::set_tangents(managed::Array<Vector4>* value)
{
    SetArrayForChannel(VertexAttribute::Tangent, value);
}

void Mesh::SetTangents(ValueList<Vector4>* inTangents)
{
    SetListForChannel(VertexAttribute::Tangent, inTangents);
}

// The property names run one ahead of the channels: uv is TexCoord0, uv2 is TexCoord1, uv3 is
// TexCoord2 and uv4 is TexCoord3.
Ref<managed::Array<Vector2>> Mesh::get_uv()
{
    return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord0);
}

void Mesh::set_uv(managed::Array<Vector2>* value)
{
    SetArrayForChannel(VertexAttribute::TexCoord0, value);
}

Ref<managed::Array<Vector2>> Mesh::get_uv2()
{
    return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord1);
}

void Mesh::set_uv2(managed::Array<Vector2>* value)
{
    SetArrayForChannel(VertexAttribute::TexCoord1, value);
}

Ref<managed::Array<Vector2>> Mesh::get_uv3()
{
    return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord2);
}

Ref<managed::Array<Vector2>> Mesh::get_uv4()
{
    return GetAllocArrayFromChannel<Vector2>(VertexAttribute::TexCoord3);
}

Ref<managed::Array<Color>> Mesh::get_colors()
{
    return GetAllocArrayFromChannel<Color>(VertexAttribute::Color);
}

void Mesh::set_colors(managed::Array<Color>* value)
{
    SetArrayForChannel(VertexAttribute::Color, value);
}

// Reads the same channel as get_colors in another element format. A Color32 counts as one packed
// element, so the dimension is 1 and not the 4 that DefaultDimensionForChannel gives for colours.
Ref<managed::Array<Color32>> Mesh::get_colors32()
{
    return GetAllocArrayFromChannel<Color32>(VertexAttribute::Color, InternalVertexChannelType::Color, 1);
}

// Uses the same packed format and dimension as get_colors32, so the two must be changed together.
void Mesh::SetColors(ValueList<Color32>* inColors)
{
    SetListForChannel(VertexAttribute::Color, InternalVertexChannelType::Color, 1, inColors);
}

void Mesh::SetUVs(int32_t channel, ValueList<Vector2>* uvs)
{
    // The dimension 2 matches the two floats of a Vector2.
    SetUVsForSet(channel, 2, uvs);
}

void Mesh::set_triangles(IntArray* value)
{
    // Only readability is tested: the submesh argument passed below is -1, which
    // CheckCanAccessSubmesh would reject as out of bounds.
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return;
    }
    // Bounds are recalculated along with the assignment and the base vertex is 0, so the indices
    // are taken as given.
    SetIndicesImpl(-1, MeshTopology::Triangles, value, NoAllocHelpers::SafeLength(value), true, 0);
}

Ref<Mesh::IntArray> Mesh::GetTriangles(int32_t submesh, bool applyBaseVertex)
{
    // A refused call returns an empty array, so script can loop over the result without testing
    // for null.
    if (!CheckCanAccessSubmesh(submesh, true))
        return managed::NewArray<int32_t>(0);
    return GetTrianglesImpl(submesh, applyBaseVertex);
}

Ref<Mesh::IntArray> Mesh::GetIndices(int32_t submesh, bool applyBaseVertex)
{
    // Differs from GetTriangles in the wording of the error and in the native call used.
    if (!CheckCanAccessSubmesh(submesh, false))
        return managed::NewArray<int32_t>(0);
    return GetIndicesImpl(submesh, applyBaseVertex);
}

void Mesh::SetTriangles(IntArray* triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex)
{
    // Nothing is changed when the check fails. The submesh has to exist already, since an index
    // equal to the current count is refused and not added.
    if (CheckCanAccessSubmesh(submesh, true))
        SetIndicesImpl(submesh, MeshTopology::Triangles, triangles, NoAllocHelpers::SafeLength(triangles), calculateBounds, baseVertex);
}

void Mesh::SetTriangles(ValueList<int32_t>* triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex)
{
    if (!CheckCanAccessSubmesh(submesh, true))
        return;
    // Passes the list's own backing array instead of a copy, and holds it in a local reference for
    // the length of the native call.
    Ref<managed::ArrayBase> backing = NoAllocHelpers::ExtractArrayFromList(triangles);
    // The length comes from the list, not from the backing array, which can have spare room at its
    // end. A list of 6 indices over an array of 8 must send 6, or stale entries would become
    // triangles.
    SetIndicesImpl(submesh, MeshTopology::Triangles, backing.Get(), NoAllocHelpers::SafeLength(triangles), calculateBounds, baseVertex);
}

void Mesh::Clear()
{
    // Empties the mesh but asks the engine to keep the vertex layout. No readability test is made
    // on this path.
    ClearImpl(true);
}

void Mesh::RecalculateBounds()
{
    // The success path returns early, so the message below is built only for a mesh that refuses
    // access.
    if (get_canAccess())
    {
        RecalculateBoundsImpl();
        return;
    }
    const std::string text = "Not allowed to call RecalculateBounds() on mesh '" + MeshNameText(*this) + "'";
    LogFromApi(ApiLogKind::Error, text.c_str(), this);
}

void MeshFilter::Describe(managed::ClassBuilder<MeshFilter>& d)
{
    d.Name("VeltoEngine", "MeshFilter", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Method<&MeshFilter::get_sharedMesh>("get_sharedMesh");
    d.Method<&MeshFilter::set_mesh>("set_mesh").Params({"value"});
    d.Method<&MeshFilter::DontStripMeshFilter>("DontStripMeshFilter", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MeshFilter)

Ref<Mesh> MeshFilter::get_sharedMesh()
{
    // The slot returns a plain object, so it is converted to Mesh before being handed out.
    return managed::As<Mesh>(s_MeshFilterGetSharedMesh(this).Get());
}

// Pairs with get_sharedMesh under a different property name, as the managed API has it; the slot
// signatures depend on those exact names.
void MeshFilter::set_mesh(Mesh* value)
{
    s_MeshFilterSetMesh(this, value);
}
} // namespace VeltoEngine

// An enum cannot hold a Describe member of its own, so its description sits in a ClassOf
// specialization outside the engine namespace.
void managed::ClassOf<VeltoEngine::Rendering::VertexAttribute>::Describe(ClassBuilder<VeltoEngine::Rendering::VertexAttribute>& d)
{
    d.Name("VeltoEngine.Rendering", "VertexAttribute", VeltoEngine::kCoreModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Rendering::VertexAttribute)

void managed::ClassOf<VeltoEngine::MeshTopology>::Describe(ClassBuilder<VeltoEngine::MeshTopology>& d)
{
    d.Name("VeltoEngine", "MeshTopology", VeltoEngine::kCoreModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::MeshTopology)

void managed::ClassOf<VeltoEngine::Mesh::InternalVertexChannelType>::Describe(ClassBuilder<VeltoEngine::Mesh::InternalVertexChannelType>& d)
{
    // NestedIn places the enum inside Mesh, which gives it the Mesh/InternalVertexChannelType name
    // used in the channel slot signatures above.
    d.Name("VeltoEngine", "InternalVertexChannelType", VeltoEngine::kCoreModuleAssembly).NestedIn<VeltoEngine::Mesh>();
}
MANAGED_ENUM_DEFINE(VeltoEngine::Mesh::InternalVertexChannelType)
