/*
 * Converts between one managed list of UIVertex and separate managed lists for its channels, in
 * both directions, and fills index lists. StreamList gives raw access to a list's backing array,
 * and every writer goes through the same order: Prepare for room, fill the elements, Finish with
 * the count. Splitting skips channels that have no list, while assembling needs every channel to
 * cover every index and checks that before it writes.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGenericList.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// A managed List<T> of one stream, whatever T.
struct StreamList
{
    explicit StreamList(ScriptingObjectPtr list) : fields(list) {}

    bool IsNull() const { return fields.IsNull(); }
    // Returned by reference, so that assigning to it in Prepare puts the new array into the list
    // itself.
    managed::Ref<managed::ArrayBase>& Items() const { return fields.Items(); }
    int32_t& Size() const { return fields.Size(); }

    // The element count; 0 for no list.
    int32_t Count() const { return IsNull() ? 0 : Size(); }
    // The cast is unchecked: T must be the list's real element type. The pointer belongs to the
    // present backing array, so one taken before a Prepare that replaces the array does not point
    // at the new elements.
    template <class T> const T* Elements() const { return IsNull() || !Items() ? nullptr : static_cast<const T*>(Items()->GetData()); }

    // Room for `count` elements: the backing array itself when it is long
    // enough, else a new array of the list's element class.
    template <class T> T* Prepare(int32_t count) const
    {
        managed::Ref<managed::ArrayBase>& items = Items();
        if (!items || items->GetLength() < count)
        {
            // A list without a backing array still has a typed items field, so the element class
            // is read from that field's type instead.
            ScriptingClass element = items ? items->GetElementClass()
                                           : GetScriptingTypeElementClass(GetScriptingFieldType(GetGenericListItemsField(
                                                 GetScriptingObjectClass(fields.GetObject()))));
            // The old elements are not copied over, so a caller must write all `count` elements.
            // An array of 4 asked for 6 is replaced by one of exactly 6, while an array of 8 is
            // kept with its spare room.
            items = NewScriptingArray(element, sizeof(T), count);
        }
        return static_cast<T*>(items->GetData());
    }
    // Prepare leaves the list's size alone, so this comes last, with the number of elements
    // written.
    void Finish(int32_t count) const { fields.Finish(count); }

    ScriptingGenericList fields;
};

// Writes one channel of every vertex into a list.
template <class T, class Read> void StreamWriteChannel(ScriptingObjectPtr target, const UIVertex* vertices, int32_t count, Read read)
{
    // A null target is passed over, which lets a caller leave out channels. With a count of 0
    // `vertices` is not read and may be null, but the list is still finished as empty.
    StreamList list(target);
    if (list.IsNull())
        return;
    T* out = list.template Prepare<T>(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = read(vertices[i]);
    list.Finish(count);
}
} // namespace

void CanvasRenderer::SplitUIVertexStreams(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                          ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                          ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    // No vertex list counts as an empty one: the given channel lists are then finished with 0
    // elements rather than left with their old contents.
    StreamList source(vertices);
    const int32_t count = source.Count();
    const UIVertex* in = source.Elements<UIVertex>();
    StreamWriteChannel<Vector3f>(positions, in, count, [](const UIVertex& v) { return v.position; });
    StreamWriteChannel<Vector3f>(normals, in, count, [](const UIVertex& v) { return v.normal; });
    StreamWriteChannel<ColorRGBA32>(colors, in, count, [](const UIVertex& v) { return v.color; });
    StreamWriteChannel<Vector2f>(uv0, in, count, [](const UIVertex& v) { return v.uv0; });
    StreamWriteChannel<Vector2f>(uv1, in, count, [](const UIVertex& v) { return v.uv1; });
    StreamWriteChannel<Vector2f>(uv2, in, count, [](const UIVertex& v) { return v.uv2; });
    StreamWriteChannel<Vector2f>(uv3, in, count, [](const UIVertex& v) { return v.uv3; });
    StreamWriteChannel<Vector4f>(tangents, in, count, [](const UIVertex& v) { return v.tangent; });
}

void CanvasRenderer::SplitIndicesStreams(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    StreamList list(indices);
    if (list.IsNull())
        return;
    // Only the number of vertices matters here, since split vertices are not shared: 4 vertices
    // give the indices 0, 1, 2, 3.
    const int32_t count = StreamList(vertices).Count();
    int32_t* out = list.Prepare<int32_t>(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = i;
    list.Finish(count);
}

void CanvasRenderer::CreateUIVertexStream(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                          ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                          ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices,
                                          ScriptingExceptionRef* exception)
{
    // Undoes the sharing of vertices: the output gets one vertex for each index, in index order.
    // Indices 2, 0, 2 give three vertices, the first and last both copies of element 2.
    StreamList output(vertices);
    StreamList indexList(indices);
    const StreamList channels[] = {StreamList(positions), StreamList(colors), StreamList(uv0),     StreamList(uv1),
                                   StreamList(uv2),       StreamList(uv3),    StreamList(normals), StreamList(tangents)};
    const int32_t count = indexList.Count();
    const int32_t* index = indexList.Elements<int32_t>();

    // Every index is checked before anything is written, so a refused call
    // leaves the output as it was.
    int32_t shortest = INT32_MAX;
    // A missing channel counts 0, so a single null list makes `shortest` 0 and any index is
    // refused. With seven channels of 4 elements and one of 3, index 3 is refused too. Without
    // indices nothing is refused, and the output is finished empty.
    for (const StreamList& channel : channels)
        shortest = std::min(shortest, channel.Count());
    for (int32_t i = 0; i < count; ++i)
    {
        if (index[i] < 0 || index[i] >= shortest)
        {
            // Without a place for the exception the call still stops here, with the output
            // unwritten.
            if (exception != nullptr)
                *exception = CreateManagedException("System", "ArgumentOutOfRangeException",
                                                    "Index %d does not address an element of every vertex stream.", index[i]);
            return;
        }
    }
    // Tested after the indices, so a bad index is reported even when there is no list to fill.
    if (output.IsNull())
        return;

    const Vector3f* position = channels[0].Elements<Vector3f>();
    const ColorRGBA32* color = channels[1].Elements<ColorRGBA32>();
    const Vector2f* uv[4] = {channels[2].Elements<Vector2f>(), channels[3].Elements<Vector2f>(), channels[4].Elements<Vector2f>(),
                             channels[5].Elements<Vector2f>()};
    const Vector3f* normal = channels[6].Elements<Vector3f>();
    const Vector4f* tangent = channels[7].Elements<Vector4f>();
    // The vertices are put together apart, so all reading through the raw channel pointers is over
    // before Prepare, which may allocate a managed array.
    dynamic_array<UIVertex> assembled(kMemTempAlloc);
    assembled.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t at = index[i];
        UIVertex& v = assembled[static_cast<size_t>(i)];
        v.position = position[at];
        v.normal = normal[at];
        v.tangent = tangent[at];
        v.color = color[at];
        v.uv0 = uv[0][at];
        v.uv1 = uv[1][at];
        v.uv2 = uv[2][at];
        v.uv3 = uv[3][at];
    }
    UIVertex* out = output.Prepare<UIVertex>(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = assembled[static_cast<size_t>(i)];
    output.Finish(count);
}
