/*
 * Lays out text once per distinct set of settings and keeps the result, so that repeated lookups
 * and draws skip the layout. A lookup settles the font, size, style and alignment, scans the cache
 * from the oldest entry, and on a miss builds an entry, runs Generate on it and appends it.
 * Generate fills the vertices grouped by material and the caret positions; the drawing and cursor
 * methods only read those. A first draw streams the vertices, and later ones use buffers owned by
 * the entry. Collection relies on the frame number that each lookup stamps on the entry it
 * returns.
 */
#include "Modules/TextRendering/CachedTextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace TextRendering
{
namespace
{
// Position, colour and texture coordinate 0: the TextVertex stream.
constexpr uint32_t kTextVertexChannels = 1u << kVertexChannelPosition | 1u << kVertexChannelColor | 1u << kVertexChannelTexCoord0;
constexpr uint32_t kTextVertexStride = sizeof(TextVertex);
// 16-bit indices reach this many vertices.
constexpr int32_t kMaxBufferedVertices = 65536;
// One past the nine placements 0 to 8 that GetTextOffset knows.
constexpr int32_t kAnyAnchor = 9;
constexpr int32_t kAnchorColumnAlignment = 3;

const StaticVertexFormatHandle* const s_TextVertexFormat = DeclareStaticVertexFormat(kTextVertexChannels);

using GeneratorList = dynamic_array<CachedTextMeshGenerator*>;

// Newest last. Entries left at shut-down go with the list.
struct TextMeshGeneratorCache
{
    GeneratorList entries{kMemUtility};
    TextMeshGeneratorCache() = default;
    TextMeshGeneratorCache(const TextMeshGeneratorCache&) = delete;
    TextMeshGeneratorCache& operator=(const TextMeshGeneratorCache&) = delete;
    // Deleting an entry here can happen after the graphics device is gone; ReleaseBuffers checks
    // for that.
    ~TextMeshGeneratorCache()
    {
        for (size_t i = entries.size(); i-- > 0;)
            delete entries[i];
    }
};
RuntimeStatic<TextMeshGeneratorCache> s_Cache(kMemUtility, alignof(TextMeshGeneratorCache), "Utility", "TextMeshGeneratorCache");

// Held as an ID and not as a pointer, so a default font that has since been destroyed is noticed
// when the ID no longer resolves.
InstanceID s_DefaultFontID = kInstanceIDNone;

int32_t LayoutCacheFrame()
{
    // Without a time manager the frame is always 0, so entries do not age and a non-negative
    // lifetime never runs out.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

Font* ResolveFont(int32_t instanceID)
{
    // Only a font that is already loaded is found. An ID that now belongs to another type of
    // object gives null as well.
    Object* object = InstanceIDToObjectIfLoaded(instanceID);
    return object != nullptr && object->IsDerivedFrom<Font>() ? static_cast<Font*>(object) : nullptr;
}

FontImpl* DefaultFontImpl()
{
    if (s_DefaultFontID != kInstanceIDNone)
        if (Font* font = ResolveFont(s_DefaultFontID); font != nullptr)
            return &font->GetImpl();
    // Reached when nothing is remembered or the remembered font is gone. A failed search is not
    // remembered, so the next lookup tries again.
    Font* font = GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    s_DefaultFontID = font->GetInstanceID();
    return &font->GetImpl();
}

// A request without text asks for the empty text.
size_t RequestLength(const CachedTextLayoutRequest& request)
{
    // A negative length counts as 0, which keeps the cast to an unsigned size from producing a
    // huge length.
    return request.text != nullptr ? static_cast<size_t>(std::max(request.textLength, 0)) : 0;
}

// Compares against the settled font, size, style and alignment, not the raw ones in the request.
// The lifetime is not compared: an entry keeps the one it was created with.
bool Matches(const CachedTextMeshGenerator& entry, const CachedTextLayoutRequest& request, int32_t fontID, int32_t size, int32_t style,
             int32_t alignment)
{
    if (entry.fontInstanceID != fontID)
        return false;
    // A request for any anchor skips the alignment test too, so the entry found may have an anchor
    // and alignment of its own.
    if (request.anchor != kAnyAnchor && (entry.anchor != request.anchor || entry.alignment != alignment))
        return false;
    if (entry.wrapWidth != request.wrapWidth || entry.tabSize != request.tabSize || entry.lineSpacing != request.lineSpacing)
        return false;
    if (entry.size != size || entry.scale != request.scale || entry.style != style)
        return false;
    if (entry.richText != request.richText || entry.pixelCorrect != request.pixelCorrect || entry.color != request.color)
        return false;
    // The text comes last because it is the costliest test. The length check in front of memcmp
    // matters because the request's text may be null when the length is 0.
    const size_t length = RequestLength(request);
    if (entry.text.size() != length)
        return false;
    return length == 0 || std::memcmp(entry.text.data(), request.text, length * sizeof(uint16_t)) == 0;
}
} // namespace

CachedTextMeshGenerator::CachedTextMeshGenerator()
    : vertices(kMemDynamicArray), quadCounts(kMemDynamicArray), text(kMemUTF16String), cursorPositions(kMemDynamicArray)
{
}

CachedTextMeshGenerator::~CachedTextMeshGenerator()
{
    ReleaseBuffers();
}

void CachedTextMeshGenerator::ReleaseBuffers()
{
    // With no device left, the pointers are simply dropped. The device is fetched only when there
    // is a buffer to delete.
    GfxDevice* device = (vertexBuffer != nullptr || indexBuffer != nullptr) && HasGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device != nullptr)
    {
        if (vertexBuffer != nullptr)
            device->DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device->DeleteBuffer(indexBuffer);
    }
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

void CachedTextMeshGenerator::Generate()
{
    // Emptied before the font is looked up, so an entry whose font is gone ends with no materials
    // and DrawMaterial returns at once.
    vertices.clear();
    quadCounts.clear();
    cursorPositions.clear();
    textRect = Rectf(0, 0, 0, 0);
    Font* font = ResolveFont(fontInstanceID);
    if (font == nullptr)
        return;

    // The layout writes into temporary memory; the result is copied into the entry's own array,
    // which outlives this call.
    dynamic_array<TextVertex> output(kMemTempAlloc);
    TextLayoutState state(text.data(), static_cast<int32_t>(text.size()), font->GetImpl(), color, size, wrapWidth, FLT_MAX, richText, style,
                          1.0f, lineSpacing, scale, 1.0f, alignment, tabSize, pixelCorrect ? TextLayoutState::kPixelRounding : 0u, output,
                          kMemTempAlloc);
    state.Setup();
    state.Layout();
    // Grouping has to precede the copies below: DrawMaterial finds a material's quads by adding up
    // the counts of the materials before it.
    state.GroupByMaterial();
    vertices.assign(output.begin(), output.end());
    quadCounts.resize_uninitialized(static_cast<size_t>(state.GetMaterialCount()));
    for (int32_t m = 0; m < state.GetMaterialCount(); ++m)
        quadCounts[m] = state.GetQuadCount(m);
    cursorPositions.resize_uninitialized(static_cast<size_t>(state.GetUnitCount()));
    for (int32_t i = 0; i < state.GetUnitCount(); ++i)
        cursorPositions[i] = state.GetPenPosition(i);
    textRect = state.GetTextRect();
}

// The anchor's column is anchor % 3 and its row anchor / 3. Across, the offset is the left edge,
// centre or right edge of the rectangle without regard to the text's width. Down, the text height
// is taken into account: with y 10, height 100 and a text 20 high, the rows start at 10, 50 and
// 90. Other anchors give a zero offset.
Vector2f CachedTextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float textHeight = textRect.height;
    Vector2f offset(0, 0);
    switch (anchor)
    {
        case 0: offset = Vector2f(x, y); break;
        case 1: offset = Vector2f(x + w / 2, y); break;
        case 2: offset = Vector2f(x + w, y); break;
        case 3: offset = Vector2f(x, (2 * y + h - textHeight) / 2); break;
        case 4: offset = Vector2f(x + w / 2, (2 * y + h - textHeight) / 2); break;
        case 5: offset = Vector2f(x + w, (2 * y + h - textHeight) / 2); break;
        case 6: offset = Vector2f(x, y + h - textHeight); break;
        case 7: offset = Vector2f((2 * x + w) / 2, y + h - textHeight); break;
        case 8: offset = Vector2f(x + w, y + h - textHeight); break;
        default: break;
    }
    // Rounds to the nearest whole unit with halves going up, so 10.5 becomes 11 and -2.5 becomes
    // -2.
    if (pixelCorrect)
        offset = Vector2f(std::floor(offset.x + 0.5f), std::floor(offset.y + 0.5f));
    return offset;
}

Vector2f CachedTextMeshGenerator::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    const Vector2f offset = GetTextOffset(rect);
    // An entry whose font was gone when it was laid out has no positions.
    if (cursorPositions.empty())
        return offset;
    // An index equal to the text length is valid: it is the caret behind the last character.
    int32_t i = index < 0 ? 0 : std::min(index, static_cast<int32_t>(text.size()));
    // Keeps the caret within the quads that 16-bit indices reach: 16382 gives 65532 and passes,
    // while 16383 gives 65536 and is pulled back to 16382.
    if (int64_t(i) * 4 + 4 >= kMaxBufferedVertices)
        i = 16382;
    // The positions come from the layout's own unit count, so that count has the last word before
    // the array is read.
    i = std::min(i, static_cast<int32_t>(cursorPositions.size()) - 1);
    return Vector2f(cursorPositions[i].x + offset.x, cursorPositions[i].y + offset.y);
}

// A binary search over the caret positions, which must be in reading order: y rising from line to
// line and x rising within a line. The point is first moved into the text's own space by undoing
// the anchor offset.
int32_t CachedTextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const int32_t last = static_cast<int32_t>(cursorPositions.size()) - 1;
    const Vector2f offset = GetTextOffset(rect);
    const float px = point.x - offset.x;
    const float py = point.y - offset.y;

    float lineHeight = 0;
    if (const Font* font = ResolveFont(fontInstanceID); font != nullptr)
    {
        lineHeight = font->m_LineSpacing;
        // Scales the font's line spacing from its nominal size to the entry's: spacing 18 at font
        // size 16 becomes 36 at size 32. A size of 0 keeps the font's own spacing.
        if (size != 0 && font->m_FontSize != 0)
            lineHeight = static_cast<float>(std::min(size, kMaxFontSize)) * font->m_LineSpacing / static_cast<float>(font->m_FontSize);
    }
    if (pixelCorrect)
        lineHeight = std::floor(lineHeight + 0.5f);

    int32_t lo = 0;
    int32_t hi = last;
    // The condition only guards against an empty list; the breaks inside end the search.
    while (last >= 0)
    {
        const int32_t mid = (lo + hi) / 2;
        const float y = cursorPositions[mid].y;
        // The point lies at least one line height below this caret, so the answer is further on.
        if (py - lineHeight >= y)
        {
            lo = mid + 1;
            if (hi <= mid)
                break;
            continue;
        }
        if (y <= py)
        {
            // A caret owns the span between the midpoints to its neighbours: with carets at 0, 10
            // and 22, a point between 5 and 16 belongs to the middle one. A neighbour on another
            // line is replaced by a far-off value, so the first and last carets of a line own
            // everything out to that side.
            const float x = cursorPositions[mid].x;
            const Vector2f& next = cursorPositions[mid == last ? mid : mid + 1];
            const float nx = next.y == y ? next.x : 10000.0f;
            if ((x + nx) / 2 < px)
            {
                lo = mid + 1;
                if (hi <= mid)
                    break;
                continue;
            }
            const Vector2f& previous = cursorPositions[mid == 0 ? mid : mid - 1];
            const float vx = previous.y == y ? previous.x : -10000.0f;
            if ((x + vx) / 2 <= px)
                return mid;
        }
        hi = mid - 1;
        if (lo >= mid)
            break;
    }
    // hi is -1 when there are no positions or the point lies before the first one; both give index
    // 0.
    return hi < 0 ? 0 : hi;
}

// Makes both buffers or neither. The members are set only at the very end, so after a failure the
// entry still looks unbuffered and DrawMaterial falls back to streaming.
bool CachedTextMeshGenerator::CreateBuffers(GfxDevice& device)
{
    const size_t vertexCount = vertices.size();
    if (vertexCount > static_cast<size_t>(kMaxBufferedVertices))
        return false;
    GfxBufferDesc vertexDesc;
    vertexDesc.size = vertexCount * kTextVertexStride;
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = kTextVertexStride;
    GfxBuffer* vertexData = device.CreateBuffer(vertexDesc);
    if (vertexData == nullptr)
        return false;
    device.UpdateBuffer(vertexData, vertices.data(), 0);

    const size_t quadCount = vertexCount / 4;
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(quadCount * 6);
    for (size_t k = 0; k < quadCount; ++k)
    {
        // The vertex limit above keeps this in range: the last possible quad starts at 65532 and
        // its highest index is 65535.
        const uint16_t v = static_cast<uint16_t>(k * 4);
        uint16_t* quad = &indices[k * 6];
        // Two triangles per quad sharing the edge from corner 2 to corner 0. The second quad gets
        // 5, 6, 4 and 6, 7, 4.
        quad[0] = static_cast<uint16_t>(v + 1);
        quad[1] = static_cast<uint16_t>(v + 2);
        quad[2] = v;
        quad[3] = static_cast<uint16_t>(v + 2);
        quad[4] = static_cast<uint16_t>(v + 3);
        quad[5] = v;
    }
    GfxBufferDesc indexDesc;
    indexDesc.size = indices.size() * sizeof(uint16_t);
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = sizeof(uint16_t);
    GfxBuffer* indexData = device.CreateBuffer(indexDesc);
    if (indexData == nullptr)
    {
        device.DeleteBuffer(vertexData);
        return false;
    }
    device.UpdateBuffer(indexData, indices.data(), 0);
    vertexBuffer = vertexData;
    indexBuffer = indexData;
    return true;
}

void CachedTextMeshGenerator::DrawMaterial(GfxDevice& device, uint32_t channels, int32_t materialIndex)
{
    if (materialIndex < 0 || materialIndex >= GetMaterialCount() || quadCounts[materialIndex] <= 0)
        return;
    const int32_t q = quadCounts[materialIndex];
    // Summed in 64 bits, so that the range check below cannot be defeated by an overflow.
    int64_t before = 0;
    for (int32_t m = 0; m < materialIndex; ++m)
        before += quadCounts[m];
    const int32_t Q = static_cast<int32_t>(before);
    if ((int64_t(Q) + q) * 4 > static_cast<int64_t>(vertices.size()))
        return;

    MeshVertexFormat* format = s_TextVertexFormat != nullptr ? s_TextVertexFormat->GetFormat() : nullptr;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, channels) : nullptr;

    // useBuffers is set by the first streamed draw, so text drawn a single time never pays for
    // buffers of its own.
    if (useBuffers && (vertexBuffer != nullptr || CreateBuffers(device)))
    {
        const VertexStreamSource stream{vertexBuffer, kTextVertexStride};
        DrawBuffersRange range{};
        range.topology = kPrimitiveTriangles;
        // A quad has six 2-byte indices, hence 12 bytes. With 3 quads before and 2 to draw, this
        // is byte 36, 12 indices, and 8 vertices from vertex 12. The indices already count from
        // the start of the buffer, so the base vertex stays 0.
        range.firstIndexByte = 12 * Q;
        range.indexCount = 6 * q;
        range.baseVertex = 0;
        range.firstVertex = 4 * Q;
        range.vertexCount = 4 * q;
        range.instanceCount = 1;
        range.baseInstance = 0;
        device.DrawBuffers(indexBuffer, sizeof(uint16_t), &stream, 1, &range, 1, declaration);
        return;
    }

    DynamicVBO* vbo = device.GetDynamicVBO();
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    const uint32_t count = static_cast<uint32_t>(4 * q);
    // Leaving here does not set useBuffers, so the next draw tries to stream again.
    if (vbo == nullptr || !vbo->GetChunk(kTextVertexStride, count, 0, kPrimitiveQuads, &chunkVertices, &chunkIndices) ||
        chunkVertices == nullptr)
        return;
    std::memcpy(chunkVertices, &vertices[static_cast<size_t>(Q) * 4], static_cast<size_t>(count) * kTextVertexStride);
    vbo->ReleaseChunk(count, 0);
    vbo->DrawChunk(declaration);
    useBuffers = true;
}

CachedTextMeshGenerator* GetCachedTextMeshGenerator(const CachedTextLayoutRequest& request)
{
    FontImpl* font = request.font != nullptr ? request.font : DefaultFontImpl();
    if (font == nullptr)
        return nullptr;
    const bool dynamic = font->IsDynamic();
    // Fonts that are not dynamic ignore style and size. Zeroing both lets requests that differ
    // only in them share one entry.
    const int32_t style = dynamic ? request.style : 0;
    const int32_t size = std::min(dynamic ? request.size : 0, kMaxFontSize);
    int32_t alignment = request.alignment;
    // Settled before the search, so that following the anchor and naming the same alignment
    // outright find the same entry: anchor 5 gives 5 % 3 = 2.
    if (request.anchor >= 0 && request.anchor <= 8 && alignment == kAnchorColumnAlignment)
        alignment = request.anchor % 3;
    const int32_t fontID = font->GetOwner().GetInstanceID();
    const int32_t frame = LayoutCacheFrame();

    GeneratorList& cache = s_Cache.Get()->entries;
    for (CachedTextMeshGenerator* entry : cache)
    {
        if (Matches(*entry, request, fontID, size, style, alignment))
        {
            entry->lastUsedFrame = frame;
            return entry;
        }
    }

    // Placed after the search, so a request answered from the cache does not repeat the warning.
    if (!dynamic && (request.style != 0 || request.size != 0))
        WarningString("Font size and style overrides are only supported for dynamic fonts.");

    CachedTextMeshGenerator* entry = new CachedTextMeshGenerator();
    entry->fontInstanceID = fontID;
    entry->anchor = request.anchor == kAnyAnchor ? 0 : request.anchor;
    entry->alignment = alignment;
    entry->pixelCorrect = request.pixelCorrect;
    entry->wrapWidth = request.wrapWidth;
    entry->lineSpacing = request.lineSpacing;
    entry->tabSize = request.tabSize;
    entry->richText = request.richText;
    entry->size = size;
    entry->scale = request.scale;
    entry->style = style;
    entry->color = request.color;
    if (const size_t length = RequestLength(request); length > 0)
        entry->text.assign(request.text, request.text + length);
    entry->lifetimeFrames = request.lifetimeFrames;
    // Runs before the entry joins the list. If the layout leads to a rebuilt font texture, the
    // cache may be cleared, and a listed entry would be deleted while still being filled.
    entry->Generate();
    entry->lastUsedFrame = frame;
    cache.push_back(entry);
    return entry;
}

void CollectUnusedTextMeshGenerators()
{
    if (!s_Cache.IsCreated())
        return;
    GeneratorList& cache = s_Cache.Get()->entries;
    const int64_t frame = LayoutCacheFrame();
    // Going backwards, an erase shifts only entries that were already visited.
    for (size_t i = cache.size(); i-- > 0;)
    {
        CachedTextMeshGenerator* entry = cache[i];
        // Strictly older than the lifetime: with 5 frames and a last use in frame 10, the entry
        // survives frame 15 and goes in frame 16.
        if (int64_t(entry->lifetimeFrames) < frame - entry->lastUsedFrame)
        {
            cache.erase(cache.begin() + i);
            delete entry;
        }
    }
}

void ClearCachedTextGenerators()
{
    if (!s_Cache.IsCreated())
        return;
    GeneratorList& cache = s_Cache.Get()->entries;
    for (size_t i = cache.size(); i-- > 0;)
        delete cache[i];
    cache.clear();
}

const dynamic_array<CachedTextMeshGenerator*>& GetTextMeshGeneratorCache()
{
    // This is the live list, so lookups, collections and clears change it while a caller holds the
    // reference.
    return s_Cache.Get()->entries;
}

void ResetCachedDefaultFont()
{
    s_DefaultFontID = kInstanceIDNone;
}
} // namespace TextRendering
