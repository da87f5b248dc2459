/*
 * Carries script calls on a mesh over to the native object and its results back. Each entry point
 * that takes a script object first resolves it to its native mesh, then checks and converts the
 * arguments, and leaves the actual work to the mesh. Incoming arrays are checked by byte size and
 * handed on as raw pointers with a count; outgoing data is gathered or extracted into newly made
 * script arrays. Bad counts, short arrays and missing element classes raise script exceptions,
 * while an unsupported channel write is only logged.
 */
#include "Runtime/Graphics/Mesh/Mesh.bindings.h"

#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kMeshBindingNoElementClass = "Cannot unmarshal. No scripting class type for element!";

// The result is dereferenced without a null test, so this relies on the lookup raising, not
// returning null, when the object has no native mesh.
Mesh& MeshBindingReceiver(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<Mesh>(&self);
}

// The first element of an array handed in, after checking that it backs
// `count` elements of `elementSize` bytes; null for a null array or a count
// of 0.
const void* MeshBindingArrayData(ScriptingArrayPtr values, int32_t count, size_t elementSize)
{
    // Tested before the null array, so a negative count raises even without an array. Callers can
    // then convert a count that came through here to unsigned without it wrapping.
    if (count < 0)
        RaiseArgumentException("The element count %d is negative.", count);
    if (values == nullptr || count == 0)
        return nullptr;
    const int32_t length = values->GetLength();
    const size_t held = static_cast<size_t>(length) * values->GetElementSize();
    // Compared in bytes, not elements, so the array's element type may differ from the one asked
    // for. An array of 6 floats holds 24 bytes and backs two 12-byte vectors; a count of 3 would
    // need 36 and raises.
    if (static_cast<size_t>(count) * elementSize > held)
        RaiseArgumentException("The array holds %d elements, fewer than the %d given.", length, count);
    return ScriptingArrayElementAddress(values, 0, 0);
}

// A new int array of the gathered values; raises while the script manager has
// no int class.
ScriptingArrayRef MeshBindingIntArray(const dynamic_array<int32_t>& values)
{
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClass intClass = manager != nullptr ? manager->GetCommonClasses().int32 : nullptr;
    if (intClass == nullptr)
        RaiseArgumentException("%s", kMeshBindingNoElementClass);
    // No values still give an array, of length 0 and not null; only the copy is skipped then, as
    // there is no first element to address.
    ScriptingArrayRef array = NewScriptingArray(intClass, sizeof(int32_t), static_cast<int32_t>(values.size()));
    if (!values.empty())
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, sizeof(int32_t)), values.data(), values.size() * sizeof(int32_t));
    return array;
}

// The element class the channel read answers with, or null for a dimension
// no vector has.
ScriptingClass MeshBindingVectorClass(const CoreScriptingClasses& core, int32_t dim, size_t& elementSize)
{
    // elementSize is written only for a dimension that matches; otherwise the caller's value stays
    // and the null class makes the array maker raise.
    switch (dim)
    {
    case 2:
        elementSize = sizeof(Vector2f);
        return core.vector2;
    case 3:
        elementSize = sizeof(Vector3f);
        return core.vector3;
    case 4:
        elementSize = sizeof(Vector4f);
        return core.vector4;
    default:
        return nullptr;
    }
}

// The one place where a missing element class is refused, so callers may pass null when the core
// classes are not there yet.
ScriptingArrayRef MeshBindingNewArray(ScriptingClass klass, size_t elementSize, uint32_t count)
{
    if (klass == nullptr)
        RaiseArgumentException("%s", kMeshBindingNoElementClass);
    return NewScriptingArray(klass, static_cast<uint32_t>(elementSize), static_cast<int32_t>(count));
}
} // namespace

void Mesh_Internal_Create(ScriptingObjectPtr shell)
{
    Mesh* mesh = Mesh::InternalCreate();
    // A null shell skips only the binding; the mesh is created either way.
    if (shell != nullptr)
        BindScriptingWrapper(shell, mesh);
}

ScriptingArrayRef Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int32_t submesh, bool applyBaseVertex)
{
    const Mesh& mesh = MeshBindingReceiver(self);
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    // -1 asks for the triangles of the whole mesh, and applyBaseVertex plays no part in that call.
    if (submesh == -1)
        mesh.GetTriangles(triangles);
    else
        mesh.GetTriangles(triangles, static_cast<uint32_t>(submesh), applyBaseVertex);
    return MeshBindingIntArray(triangles);
}

ScriptingArrayRef Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, bool applyBaseVertex)
{
    const Mesh& mesh = MeshBindingReceiver(self);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, static_cast<uint32_t>(submesh), applyBaseVertex);
    return MeshBindingIntArray(indices);
}

void Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, int32_t topology, ScriptingArrayPtr indices, int32_t count,
                         bool calculateBounds, int32_t baseVertex)
{
    Mesh& mesh = MeshBindingReceiver(self);
    // Checked before the sub-mesh count is touched, so an array that is refused leaves the mesh as
    // it was.
    const void* data = MeshBindingArrayData(indices, count, sizeof(int32_t));
    if (submesh == -1)
    {
        // -1 replaces the whole mesh's indices: it is cut down to one sub-mesh, which then
        // receives them.
        mesh.SetSubMeshCount(1, false);
        submesh = 0;
    }
    // A null array with a positive count is the mesh's own refusal.
    const uint32_t passed = indices == nullptr ? static_cast<uint32_t>(count) : static_cast<uint32_t>(data != nullptr ? count : 0);
    // A null array with count 6 arrives as null and 6, whereas a real array with count 0 arrives
    // as null and 0, which is an empty write.
    mesh.SetIndices(static_cast<const uint32_t*>(data), passed, static_cast<uint32_t>(submesh), topology, calculateBounds,
                    static_cast<uint32_t>(baseVertex));
}

void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    const Mesh& mesh = MeshBindingReceiver(self);
    // The range test keeps the name table from being read out of bounds; an unknown channel is
    // reported with an empty name.
    const char* name = channel >= 0 && channel < kVertexChannelCount ? kMeshChannelNames[channel] : "";
    ErrorStringObject(
        Format("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)", name, mesh.GetName())
            .c_str(),
        mesh.GetInstanceID());
}

bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    const Mesh& mesh = MeshBindingReceiver(self);
    if (channel < 0 || channel >= kVertexChannelCount)
        return false;
    // A channel the mesh does not store has dimension 0.
    return GetChannelDimension(mesh.GetVertexData().GetChannel(channel)) != 0;
}

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim, ScriptingArrayPtr values,
                                 int32_t count)
{
    Mesh& mesh = MeshBindingReceiver(self);
    // Past this test a channel at or above the first texture coordinate can only be a texture
    // coordinate set.
    if (channel < 0 || channel >= kVertexChannelBlendWeights)
    {
        ErrorStringObject("Mesh component setting not implemented", mesh.GetInstanceID());
        return;
    }
    const bool texCoord = channel >= kVertexChannelTexCoord0;
    // Only texture coordinates take their size from dim; the other channels have a fixed element
    // type and ignore it.
    if (texCoord && (dim < 2 || dim > 4))
        return;

    size_t elementSize = 0;
    // The element size has to be known before the array can be checked, hence one switch for the
    // size and a second for the write.
    switch (channel)
    {
    case kVertexChannelPosition:
    case kVertexChannelNormal:
        elementSize = sizeof(Vector3f);
        break;
    case kVertexChannelTangent:
        elementSize = sizeof(Vector4f);
        break;
    case kVertexChannelColor:
        elementSize = format != 0 ? sizeof(ColorRGBA32) : sizeof(ColorRGBAf);
        break;
    default:
        // Two floats per vertex make 8 bytes an element, four make 16.
        elementSize = sizeof(float) * static_cast<size_t>(dim);
        break;
    }
    const void* data = MeshBindingArrayData(values, count, elementSize);
    // Unlike the index write, a null array with a positive count becomes an empty write here.
    const uint32_t passed = data != nullptr ? static_cast<uint32_t>(count) : 0;
    switch (channel)
    {
    case kVertexChannelPosition:
        mesh.SetVertices(static_cast<const Vector3f*>(data), passed);
        break;
    case kVertexChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(data), passed);
        break;
    case kVertexChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(data), passed);
        break;
    case kVertexChannelColor:
        if (format != 0)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), passed);
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), passed);
        break;
    default:
        // The set number is the distance from the first texture coordinate channel, so that
        // channel itself is set 0.
        mesh.SetUVs(channel - kVertexChannelTexCoord0, static_cast<const float*>(data), passed, dim);
        break;
    }
}

ScriptingArrayRef Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim)
{
    const Mesh& mesh = MeshBindingReceiver(self);
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // The extract calls are given no length, so every array below must be made with exactly this
    // many elements.
    const uint32_t count = mesh.GetVertexCount();
    if (channel == kVertexChannelColor)
    {
        // Colours choose their element type by format alone; dim is not looked at.
        if (format != 0)
        {
            ScriptingArrayRef array = MeshBindingNewArray(core != nullptr ? core->color32 : nullptr, sizeof(ColorRGBA32), count);
            if (count != 0)
                mesh.ExtractColorArray32(static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array.Get(), 0, sizeof(ColorRGBA32))));
            return array;
        }
        ScriptingArrayRef array = MeshBindingNewArray(core != nullptr ? core->color : nullptr, sizeof(ColorRGBAf), count);
        if (count != 0)
            mesh.ExtractColorArray(static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(array.Get(), 0, sizeof(ColorRGBAf))));
        return array;
    }
    // A dimension no vector class covers answers null instead of raising.
    if (dim < 2 || dim > 4)
        return nullptr;
    size_t elementSize = 0;
    ScriptingClass klass = core != nullptr ? MeshBindingVectorClass(*core, dim, elementSize) : nullptr;
    ScriptingArrayRef array = MeshBindingNewArray(klass, elementSize, count);
    // New arrays are zero-filled, which is the answer for a missing channel.
    if (count != 0)
        mesh.ExtractChannel(channel, kVertexFormatFloat, dim, ScriptingArrayElementAddress(array.Get(), 0, elementSize));
    return array;
}

bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return MeshBindingReceiver(self).IsReadable();
}

int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(MeshBindingReceiver(self).GetVertexCount());
}

int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(MeshBindingReceiver(self).GetSubMeshCount());
}

void Mesh_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout)
{
    MeshBindingReceiver(self).Clear(keepVertexLayout);
}

// Lets a caller that wrote indices with calculateBounds false ask for the bounds once, after its
// last write.
void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    MeshBindingReceiver(self).RecalculateBounds();
}
