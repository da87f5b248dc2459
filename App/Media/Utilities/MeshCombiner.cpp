/*
 * Merges several meshes into one, and applies this to an object's children at start so that they
 * are drawn per material. ChildMeshCombiner collects the drawable pieces, groups them by material
 * and hands each group to MeshCombiner::Combine as an array of MeshInstance. Combine first sizes
 * the merged arrays, then fills them channel by channel through the Copy methods, which share a
 * running offset, and last rebases the indices. Vertex and index data line up only because each
 * pass visits the same instances in the same order.
 */
#include "App/Media/Utilities/MeshCombiner.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "App/Media/Utilities/SceneUtilityTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"

namespace Media
{
using managed::Array;
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::Matrix4x4;
using VeltoEngine::Mesh;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;

namespace
{
// The single test for whether an instance takes part. Combine applies it in the counting pass and
// in every filling pass; if one pass used another test, the offsets would no longer match the
// array sizes.
bool Counts(const MeshInstance& instance)
{
    return VeltoEngine::Object::op_Implicit(instance.mesh.Get());
}

Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p)
{
    // The homogeneous coordinate of the result. For a matrix whose last row is 0, 0, 0, 1 it is 1
    // and the division changes nothing.
    const float w = m.m30 * p.x + m.m31 * p.y + m.m32 * p.z + m.m33;
    return Vector3((m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03) / w, (m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13) / w,
                   (m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23) / w);
}

Vector3 TransformDirection(const Matrix4x4& m, const Vector3& v)
{
    // The result is normalised because a matrix with scale changes the vector's length.
    return Vector3::Normalize(m.MultiplyVector(v));
}

// Keeps normals perpendicular to their surface under uneven scale. With scale (2, 1, 1), the
// surface direction (1, -1, 0) becomes (2, -1, 0), and the normal (1, 1, 0) becomes (0.5, 1, 0)
// through this matrix; their dot product is 1 - 1 = 0. The plain matrix would give (2, 1, 0) and a
// dot product of 3.
Matrix4x4 InverseTranspose(const Matrix4x4& m)
{
    return Matrix4x4::Transpose(Matrix4x4::Inverse(m));
}
} // namespace

void MeshCombiner::CopyPositions(int32_t vertexCount, Array<Vector3>* source, Array<Vector3>* destination, int32_t& offset, Matrix4x4 transform)
{
    for (int32_t i = 0; i < source->GetLength(); ++i)
        (*destination)[offset + i] = TransformPoint(transform, source->Data()[i]);
    // The offset moves by the vertex count and not by the number of elements copied. For a mesh of
    // 4 vertices with an empty channel, the loop writes nothing but the offset still goes from,
    // say, 8 to 12, so the next mesh's data lands beside its own vertices. The other Copy methods
    // rely on the same step.
    offset += vertexCount;
}

void MeshCombiner::CopyNormals(int32_t vertexCount, Array<Vector3>* source, Array<Vector3>* destination, int32_t& offset, Matrix4x4 transform)
{
    for (int32_t i = 0; i < source->GetLength(); ++i)
        (*destination)[offset + i] = TransformDirection(transform, source->Data()[i]);
    offset += vertexCount;
}

void MeshCombiner::CopyTangents(int32_t vertexCount, Array<Vector4>* source, Array<Vector4>* destination, int32_t& offset, Matrix4x4 transform)
{
    for (int32_t i = 0; i < source->GetLength(); ++i)
    {
        const Vector4& t = source->Data()[i];
        // Only x, y and z form the direction. The w component is carried over unchanged, since it
        // is a separate factor and must not be transformed or normalised.
        const Vector3 direction = TransformDirection(transform, Vector3(t.x, t.y, t.z));
        (*destination)[offset + i] = Vector4(direction.x, direction.y, direction.z, t.w);
    }
    offset += vertexCount;
}

void MeshCombiner::CopyTexCoords(int32_t vertexCount, Array<Vector2>* source, Array<Vector2>* destination, int32_t& offset)
{
    for (int32_t i = 0; i < source->GetLength(); ++i)
        (*destination)[offset + i] = source->Data()[i];
    offset += vertexCount;
}

void MeshCombiner::CopyColors(int32_t vertexCount, Array<Color>* source, Array<Color>* destination, int32_t& offset)
{
    for (int32_t i = 0; i < source->GetLength(); ++i)
        (*destination)[offset + i] = source->Data()[i];
    offset += vertexCount;
}

// Works in two stages: count, then fill. A null array raises the argument error, while an array
// without a live mesh gives zero-length channels and still returns a new mesh.
Ref<Mesh> MeshCombiner::Combine(MeshInstanceArray* instances, bool joinAsStrip)
{
    if (!instances)
        managed::RaiseArgumentNullException("instances");
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    for (const MeshInstance& instance : *instances)
    {
        if (!Counts(instance))
            continue;
        // The whole vertex set is counted for each instance, even though the instance contributes
        // the indices of just one sub-mesh. A mesh of 100 vertices listed twice, for two
        // sub-meshes, takes up 200 vertices in the result.
        vertexCount += instance.mesh->get_vertexCount();
        indexCount += instance.mesh->GetTrianglesImpl(instance.subMeshIndex, true)->GetLength();
    }

    Ref<Array<Vector3>> positions = managed::NewArray<Vector3>(vertexCount);
    Ref<Array<Vector3>> normals = managed::NewArray<Vector3>(vertexCount);
    Ref<Array<Vector4>> tangents = managed::NewArray<Vector4>(vertexCount);
    Ref<Array<Vector2>> uv = managed::NewArray<Vector2>(vertexCount);
    Ref<Array<Vector2>> uv2 = managed::NewArray<Vector2>(vertexCount);
    Ref<Array<Color>> colors = managed::NewArray<Color>(vertexCount);
    Ref<Array<int32_t>> indices = managed::NewArray<int32_t>(indexCount);

    // One offset variable serves all the channels in turn, so it must return to 0 before each
    // channel starts.
    int32_t offset = 0;
    for (const MeshInstance& instance : *instances)
        if (Counts(instance))
            CopyPositions(instance.mesh->get_vertexCount(), instance.mesh->get_vertices().Get(), positions.Get(), offset, instance.transform);
    offset = 0;
    for (const MeshInstance& instance : *instances)
        if (Counts(instance))
            CopyNormals(instance.mesh->get_vertexCount(), instance.mesh->get_normals().Get(), normals.Get(), offset,
                        InverseTranspose(instance.transform));
    offset = 0;
    for (const MeshInstance& instance : *instances)
        if (Counts(instance))
            CopyTangents(instance.mesh->get_vertexCount(), instance.mesh->get_tangents().Get(), tangents.Get(), offset,
                         InverseTranspose(instance.transform));
    offset = 0;
    for (const MeshInstance& instance : *instances)
        if (Counts(instance))
            CopyTexCoords(instance.mesh->get_vertexCount(), instance.mesh->get_uv().Get(), uv.Get(), offset);
    offset = 0;
    for (const MeshInstance& instance : *instances)
        if (Counts(instance))
            CopyTexCoords(instance.mesh->get_vertexCount(), instance.mesh->get_uv2().Get(), uv2.Get(), offset);
    offset = 0;
    for (const MeshInstance& instance : *instances)
        if (Counts(instance))
            CopyColors(instance.mesh->get_vertexCount(), instance.mesh->get_colors().Get(), colors.Get(), offset);

    int32_t vertexOffset = 0;
    int32_t indexOffset = 0;
    for (const MeshInstance& instance : *instances)
    {
        if (!Counts(instance))
            continue;
        Ref<Array<int32_t>> pieceIndices = instance.mesh->GetTrianglesImpl(instance.subMeshIndex, true);
        // Indices in a piece count from its own first vertex, so they are raised by the vertices
        // already placed. If two pieces have 4 vertices each and both use 0, 1, 2, the second one
        // is stored as 4, 5, 6.
        for (int32_t index : *pieceIndices)
            (*indices)[indexOffset++] = index + vertexOffset;
        // Advances by the full vertex count, as the Copy methods do, so that indices and vertex
        // channels stay in step.
        vertexOffset += instance.mesh->get_vertexCount();
    }

    Ref<Mesh> combined = Mesh::Create();
    combined->set_name(managed::String::Create(Texts::kCombinedMeshName).Get());
    // The vertices are set before the index list, which refers to them.
    combined->set_vertices(positions.Get());
    combined->set_normals(normals.Get());
    combined->set_colors(colors.Get());
    combined->set_uv(uv.Get());
    combined->set_uv2(uv2.Get());
    combined->set_tangents(tangents.Get());
    if (joinAsStrip)
        combined->SetTriangles(indices.Get(), 0, true, 0);
    else
        combined->set_triangles(indices.Get());
    return combined;
}

// Runs in three steps: gather and check the pieces, sort them into groups by material while
// switching their renderers off, then build one mesh per group. With no usable piece there are no
// groups, and the object is left unchanged.
void ChildMeshCombiner::Start()
{
    using VeltoEngine::MeshFilter;
    using VeltoEngine::Renderer;
    Ref<managed::Array<Ref<MeshFilter>>> filters = GetComponentsInChildren<MeshFilter>();
    // Maps world space into this object's space, in which the merged meshes are expressed.
    const Matrix4x4 worldToLocal = managed::Cast<VeltoEngine::Transform>(get_transform().Get())->get_worldToLocalMatrix();

    // What the checking pass found for one mesh filter, kept so that the grouping pass need not
    // look it up again. The materials are filled in only after the renderer and mesh have passed
    // their tests.
    struct Piece
    {
        Ref<MeshFilter> filter;
        Ref<Renderer> renderer;
        Ref<Mesh> mesh;
        Ref<managed::Array<Ref<VeltoEngine::Material>>> materials;
    };
    std::vector<Piece> pieces;
    for (const Ref<MeshFilter>& filter : *filters)
    {
        Piece piece{filter, filter->GetComponent<Renderer>(), filter->get_sharedMesh(), nullptr};
        // Pieces that are not being drawn are left out here, before their materials are looked at,
        // so an empty slot on a disabled renderer does not stop the merge.
        if (!VeltoEngine::Object::op_Implicit(piece.renderer.Get()) || !piece.renderer->get_enabled() ||
            !VeltoEngine::Object::op_Implicit(piece.mesh.Get()))
            continue;
        piece.materials = piece.renderer->get_sharedMaterials();
        // Every piece is checked before any renderer is switched off, so a
        // group that cannot be combined stays as it was.
        for (const Ref<VeltoEngine::Material>& material : *piece.materials)
        {
            if (VeltoEngine::Object::op_Implicit(material.Get()))
                continue;
            // The name is copied into a std::string so that its characters outlive the temporary
            // conversion result and are still valid for snprintf.
            const std::string name = managed::String::ToUTF8(filter->get_gameObject()->get_name().Get()).c_str();
            char message[512];
            // snprintf cuts the text to the buffer size, so a very long object name shortens the
            // message instead of overrunning it.
            std::snprintf(message, sizeof(message), Texts::kEmptyMaterialSlot, name.c_str());
            VeltoEngine::Debug::LogErrorWithContext(managed::String::Create(message).Get(), filter->get_gameObject().Get());
            return;
        }
        pieces.push_back(std::move(piece));
    }

    // By material, in the order the materials are first met.
    std::vector<std::pair<Ref<VeltoEngine::Material>, std::vector<MeshInstance>>> groups;
    for (const Piece& piece : pieces)
    {
        MeshInstance instance;
        instance.mesh = piece.mesh;
        // Read from right to left: from the piece's own space to world space, then into this
        // object's space. The merged mesh therefore appears where the pieces stood when this ran.
        instance.transform =
            worldToLocal * managed::Cast<VeltoEngine::Transform>(piece.filter->get_transform().Get())->get_localToWorldMatrix();
        const int32_t lastSubMesh = piece.mesh->get_subMeshCount() - 1;
        for (int32_t m = 0; m < piece.materials->GetLength(); ++m)
        {
            // Material slots beyond the last sub-mesh reuse that sub-mesh. With 2 sub-meshes and 3
            // materials, slots 0, 1 and 2 take sub-meshes 0, 1 and 1. With 3 sub-meshes and 1
            // material, only sub-mesh 0 is taken.
            instance.subMeshIndex = m < lastSubMesh ? m : lastSubMesh;
            VeltoEngine::Material* material = piece.materials->Data()[m].Get();
            auto group = groups.begin();
            // Materials are matched by identity, so two separate materials with equal settings
            // form two groups.
            while (group != groups.end() && group->first.Get() != material)
                ++group;
            // The iterator returned by insert must be used from here on, because growing the
            // vector can move its elements and invalidate the old one.
            if (group == groups.end())
                group = groups.insert(groups.end(), {Ref<VeltoEngine::Material>(material), {}});
            group->second.push_back(instance);
        }
        piece.renderer->set_enabled(false);
    }

    for (auto& [material, list] : groups)
    {
        // Combine takes a managed array, so the group's list is copied into one of exactly the
        // same length.
        Ref<MeshInstanceArray> instances = managed::NewArray<MeshInstance>(static_cast<int32_t>(list.size()));
        for (size_t k = 0; k < list.size(); ++k)
            instances->Data()[k] = list[k];
        // A single material needs no extra object: the merged mesh goes onto this object, reusing
        // its filter and renderer where they exist and adding them where they do not. An existing
        // filter has its mesh replaced.
        if (groups.size() == 1)
        {
            Ref<VeltoEngine::GameObject> own = get_gameObject();
            Ref<MeshFilter> filter = own->GetComponent<MeshFilter>();
            if (!VeltoEngine::Object::op_Implicit(filter.Get()))
                filter = own->AddComponent<MeshFilter>();
            if (!VeltoEngine::Object::op_Implicit(own->GetComponentByTypeName(managed::String::Create(Texts::kMeshRendererTypeName).Get()).Get()))
                own->AddComponent<VeltoEngine::MeshRenderer>();
            filter->set_mesh(MeshCombiner::Combine(instances.Get(), joinAsStrip).Get());
            // Fetched only now, so that a renderer added just above is found as well.
            Ref<Renderer> renderer = own->GetComponent<Renderer>();
            renderer->set_material(material.Get());
            // This object's own renderer may have been one of the pieces and been switched off
            // while grouping, so it has to be turned on again.
            renderer->set_enabled(true);
            continue;
        }
        Ref<VeltoEngine::GameObject> part = VeltoEngine::GameObject::Create(managed::String::Create(Texts::kCombinedPartName).Get());
        Ref<VeltoEngine::Transform> partTransform = managed::Cast<VeltoEngine::Transform>(part->get_transform().Get());
        partTransform->set_parentInternal(managed::Cast<VeltoEngine::Transform>(get_transform().Get()).Get());
        // The local pose is reset after the parent is set, so that the part's space coincides with
        // this object's space. The instance matrices lead into that space, and any other local
        // pose would shift, turn or scale the merged mesh.
        partTransform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        partTransform->set_localRotation(VeltoEngine::Quaternion::get_identity());
        partTransform->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        Ref<MeshFilter> filter = part->AddComponent<MeshFilter>();
        Ref<VeltoEngine::MeshRenderer> renderer = part->AddComponent<VeltoEngine::MeshRenderer>();
        renderer->set_material(material.Get());
        filter->set_mesh(MeshCombiner::Combine(instances.Get(), joinAsStrip).Get());
    }
}

void MeshInstance::Describe(managed::ClassBuilder<MeshInstance>& d)
{
    d.Name(Texts::kNamespace, "MeshInstance", Texts::kAssembly);
    d.Field("mesh", &MeshInstance::mesh, managed::kFieldPublic);
    d.Field("subMeshIndex", &MeshInstance::subMeshIndex, managed::kFieldPublic);
    d.Field("transform", &MeshInstance::transform, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(MeshInstance)

void MeshCombiner::Describe(managed::ClassBuilder<MeshCombiner>& d)
{
    using namespace managed;
    d.Name(Texts::kNamespace, "MeshCombiner", Texts::kAssembly).Flags(kTypeSealed);
    // The parameter names are given in the order of the C++ signature, here and in the calls
    // below.
    d.Method<&MeshCombiner::Combine>("Combine", kMethodPublic | kMethodStatic).Params({"instances", "joinAsStrip"});
    d.Method<&MeshCombiner::CopyPositions>("CopyPositions", kMethodPublic | kMethodStatic)
        .Params({"vertexCount", "source", "destination", "offset", "transform"});
    d.Method<&MeshCombiner::CopyNormals>("CopyNormals", kMethodPublic | kMethodStatic)
        .Params({"vertexCount", "source", "destination", "offset", "transform"});
    d.Method<&MeshCombiner::CopyTangents>("CopyTangents", kMethodPublic | kMethodStatic)
        .Params({"vertexCount", "source", "destination", "offset", "transform"});
    d.Method<&MeshCombiner::CopyTexCoords>("CopyTexCoords", kMethodPublic | kMethodStatic).Params({"vertexCount", "source", "destination", "offset"});
    d.Method<&MeshCombiner::CopyColors>("CopyColors", kMethodPublic | kMethodStatic).Params({"vertexCount", "source", "destination", "offset"});
}
MANAGED_CLASS_DEFINE(MeshCombiner)

void ChildMeshCombiner::Describe(managed::ClassBuilder<ChildMeshCombiner>& d)
{
    using namespace managed;
    d.Name(Texts::kNamespace, "ChildMeshCombiner", Texts::kAssembly).Flags(kTypeSealed).Attribute<VeltoEngine::AddComponentMenu>(Texts::kCombinerMenuPath);
    d.Field("joinAsStrip", &ChildMeshCombiner::joinAsStrip, kFieldPublic);
    d.Method<&ChildMeshCombiner::Start>("Start", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ChildMeshCombiner)

void RegisterMeshCombinerClasses(managed::Image& image)
{
    // The element type is registered ahead of the class whose Combine method takes an array of it.
    image.Register<MeshInstance>();
    image.Register<MeshCombiner>();
    image.Register<ChildMeshCombiner>();
}
} // namespace Media
