/*
 * Builds the mesh of a sprite drawn sliced or tiled: the border cuts the sprite into up to nine
 * cells, and a cell becomes one stretched quad or a grid of repeated tiles.
 * PrepareSlicedSpriteMesh computes the cells, sizes the mesh and fills a job record,
 * ScheduleSlicedSpriteMeshJob has it filled inline or by a job, and CompleteSlicedSpriteMesh waits
 * and uploads. Counting and filling share one tile calculation, so the room made matches what is
 * written. The caller's mesh reference is released by a failed preparation or after the fill.
 * Outline generation walks the same tiles for polygon paths.
 */
#include "Runtime/2D/Common/SlicedSpriteMesh.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Past this many tiles on one axis a cell is too big whatever the other axis
// holds; small enough that the products below stay far inside 64 bits.
constexpr uint64_t kTileCountCeiling = uint64_t(1) << 24;

// One band of an axis that has length in both the sprite and the target. The index (0 low border,
// 1 middle, 2 high border) survives the dropping of other bands; offsets are measured from the low
// edge.
struct SliceSegment
{
    int index;
    float sourceOffset;
    float targetOffset;
    float sourceLength;
    float targetLength;
};

// Drops bands that would give an empty cell, keeping the order of the rest. Source {1, 2, 1} with
// target {1, 0, 1} keeps band 0 at offsets 0 and 0, and band 2 at source offset 3 and target
// offset 1.
int KeepSegments(const float (&source)[3], const float (&target)[3], SliceSegment (&kept)[3])
{
    int count = 0;
    float sourceOffset = 0.0f;
    float targetOffset = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated comparison so that NaN lengths are dropped too.
        if (!(source[i] > 0.0f) || !(target[i] > 0.0f))
        {
            // A dropped band still moves the offsets by what length it has. A negative one counts
            // as zero, so that it does not pull the following bands back.
            sourceOffset += std::max(source[i], 0.0f);
            targetOffset += std::max(target[i], 0.0f);
            continue;
        }
        kept[count++] = SliceSegment{i, sourceOffset, targetOffset, source[i], target[i]};
        sourceOffset += source[i];
        targetOffset += target[i];
    }
    return count;
}

// Whole tiles on one axis (the fill walks r = 0, 1, ... while r < count).
uint64_t WholeTiles(float count)
{
    if (count == 1.0f)
        return 1;
    // Tested before the zero case, so that infinity and NaN give the ceiling, 16,777,216, instead
    // of counting as no tiles. It also keeps the cast at the end in range.
    if (!std::isfinite(count) || count >= static_cast<float>(kTileCountCeiling))
        return kTileCountCeiling;
    if (!(count > 0.0f))
        return 0;
    // A partial last tile needs a quad of its own, so 2.3 tiles count as 3.
    return static_cast<uint64_t>(std::ceil(count));
}

// For messages printed with %d: a count such as UINT64_MAX shows as 2,147,483,647 instead of
// wrapping to a negative number.
int ClampToInt(uint64_t value)
{
    return value > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// The index buffer is held as bytes, two to an index: 12 bytes are 6 indices.
uint32_t MeshIndexCount(const SharedMeshData& mesh)
{
    return static_cast<uint32_t>(mesh.m_IndexBuffer.size() / 2);
}

// Exactly the vertex count, Position (3 floats) and TexCoord0 (2 floats)
// interleaved in stream 0, as ResizeSpriteMeshVertices lays them out.
bool HasSpriteMeshLayout(const SharedMeshData& mesh, uint32_t vertexCount)
{
    const VertexData& data = mesh.m_VertexData;
    constexpr uint32_t kChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
    if (data.GetVertexCount() != vertexCount || data.GetChannelMask() != kChannels || data.GetData() == nullptr)
        return false;
    const ChannelInfo& position = data.GetChannel(kVertexChannelPosition);
    const ChannelInfo& uv = data.GetChannel(kVertexChannelTexCoord0);
    // Position fills bytes 0 to 11 and the texture coordinate bytes 12 to 19, hence the offset of
    // 12 and the stride of 20.
    return position.stream == 0 && uv.stream == 0 && position.offset == 0 && uv.offset == 12 && position.format == kVertexFormatFloat &&
           uv.format == kVertexFormatFloat && GetChannelDimension(position) == 3 && GetChannelDimension(uv) == 2 &&
           data.GetStream(0).stride == 20;
}

// Position (x, y, 0) and first texture coordinate of vertex i.
struct SpriteMeshWriter
{
    // Takes raw pointers into the mesh once, so the writer has to be made after the last resize; a
    // resize later could leave them pointing at old storage.
    explicit SpriteMeshWriter(SharedMeshData& mesh)
    {
        VertexData& data = mesh.m_VertexData;
        positions = data.GetChannelData(kVertexChannelPosition);
        uvs = data.GetChannelData(kVertexChannelTexCoord0);
        positionStride = data.GetStream(data.GetChannel(kVertexChannelPosition).stream).stride;
        uvStride = data.GetStream(data.GetChannel(kVertexChannelTexCoord0).stream).stride;
        indices = mesh.m_IndexBuffer.data();
    }
    // Each value stored on its own: a staged array read back whole would
    // wait for its stores to drain.
    void Vertex(uint32_t i, float x, float y, float u, float v) const
    {
        uint8_t* position = positions + static_cast<size_t>(i) * positionStride;
        uint8_t* uv = uvs + static_cast<size_t>(i) * uvStride;
        const float z = 0.0f;
        std::memcpy(position, &x, 4);
        std::memcpy(position + 4, &y, 4);
        std::memcpy(position + 8, &z, 4);
        std::memcpy(uv, &u, 4);
        std::memcpy(uv + 4, &v, 4);
    }
    // The quad's two triangles t, t + 2, t + 1 and t, t + 3, t + 2.
    void QuadIndices(uint32_t at, uint32_t t) const
    {
        // The position counts indices and is doubled to bytes. With at = 6 and t = 4 this writes
        // 4, 6, 5, 4, 7, 6 into bytes 12 to 23. The casts keep 16 bits, so t + 3 has to stay below
        // 65,536.
        uint8_t* out = indices + static_cast<size_t>(at) * 2;
        const uint16_t a = static_cast<uint16_t>(t), b = static_cast<uint16_t>(t + 1), c = static_cast<uint16_t>(t + 2),
                       d = static_cast<uint16_t>(t + 3);
        std::memcpy(out, &a, 2);
        std::memcpy(out + 2, &c, 2);
        std::memcpy(out + 4, &b, 2);
        std::memcpy(out + 6, &a, 2);
        std::memcpy(out + 8, &d, 2);
        std::memcpy(out + 10, &c, 2);
    }

    uint8_t* positions;
    uint8_t* uvs;
    uint32_t positionStride;
    uint32_t uvStride;
    uint8_t* indices;
};

// The fallback when slicing gives nothing or too much: the whole sprite stretched over the size,
// borders included.
void MakeSingleQuad(SharedMeshData& mesh, const Vector2f& origin, const Vector2f& size, const Vector4f& uv)
{
    ResizeSpriteMeshVertices(mesh, 4);
    ResizeSpriteMeshIndices(mesh, 6);
    const SpriteMeshWriter writer(mesh);
    writer.Vertex(0, origin.x, origin.y, uv.x, uv.y);
    writer.Vertex(1, origin.x, origin.y + size.y, uv.x, uv.w);
    writer.Vertex(2, origin.x + size.x, origin.y + size.y, uv.z, uv.w);
    writer.Vertex(3, origin.x + size.x, origin.y, uv.z, uv.y);
    // The vertices above run lower left, upper left, upper right, lower right, unlike those of the
    // fill. The quad therefore has its own index list; QuadIndices would turn its triangles the
    // other way round.
    const uint16_t quad[6] = {0, 1, 3, 1, 2, 3};
    std::memcpy(writer.indices, quad, sizeof(quad));
    SetSpriteMeshSingleSubMesh(mesh, 6, 4);
}

// Returns left, bottom, right and top texture coordinates of the unsliced sprite. It places the
// lower left and upper right corners in units around the pivot and maps just those two points. A
// rectangle 100 wide with pivot 0.5 and 100 pixels to a unit has its corners at -0.5 and 0.5.
Vector4f OuterTextureCoordinates(const Sprite& sprite)
{
    const SpriteRenderData& data = sprite.GetRenderData();
    const Rectf& rect = sprite.GetRect();
    const Vector2f& pivot = sprite.GetPivot();
    const float p = sprite.GetPixelsToUnits();
    const float w = rect.width, h = rect.height;
    const float corners[4] = {-(w * pivot.x) / p, -(h * pivot.y) / p, (w - w * pivot.x) / p, (h - h * pivot.y) / p};
    const float positions[2][2] = {{corners[0], corners[1]}, {corners[2], corners[3]}};
    Texture2D* texture = data.texture.Get();
    // Without a texture there are no dimensions to divide by, so the full 0 to 1 square is used.
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    float uvs[2][2] = {};
    GenerateSpriteUVs(uvs, sizeof(uvs[0]), positions, sizeof(positions[0]), 2, texture->GetDataWidth(), texture->GetDataHeight(), pivot, rect,
                      data.uvTransform, data.textureRect, data.downscaleMultiplier, data.textureRectOffset, data.GetPackingRotation());
    return Vector4f(uvs[0][0], uvs[0][1], uvs[1][0], uvs[1][1]);
}

void FillSlicedSpriteMeshJob(void* userData)
{
    FillSlicedSpriteMesh(static_cast<SlicedSpriteMeshJob*>(userData));
}
} // namespace

// Splits each axis into low border, middle and high border, drops the empty bands and combines the
// rest row by row from the bottom, left to right. The cells are packed at the front of the array,
// and the return value says how many are filled.
int ComputeSliceCells(const Vector4f& border, const Vector2f& origin, const Vector2f& size, const Vector2f& spriteSize,
                      SpriteSliceCell cells[9])
{
    const float left = border.x, bottom = border.y, right = border.z, top = border.w;
    // The layout works on positive lengths; the sign of the size comes back through the mirror
    // offset below.
    const float width = std::fabs(size.x), height = std::fabs(size.y);
    // A target narrower than its two borders squeezes them in proportion. Borders 1 and 3 in a
    // width of 2 give the factor 0.5 and targets 0.5 and 1.5; the middle becomes -2 and is
    // dropped. Borders that sum to zero skip the division.
    const float sx = width < left + right ? width / (left + right) : 1.0f;
    const float sy = height < bottom + top ? height / (bottom + top) : 1.0f;
    // Source lengths stay unscaled, so a squeezed border still shows its full part of the texture.
    const float sourceX[3] = {left, spriteSize.x - left - right, right};
    const float targetX[3] = {left * sx, width - left - right, right * sx};
    const float sourceY[3] = {bottom, spriteSize.y - bottom - top, top};
    const float targetY[3] = {bottom * sy, height - bottom - top, top * sy};
    SliceSegment columns[3];
    SliceSegment rows[3];
    const int columnCount = KeepSegments(sourceX, targetX, columns);
    const int rowCount = KeepSegments(sourceY, targetY, rows);
    // Moves the cells to the low edge of a negative size without reversing their order. Size -4
    // with pivot 0.5 puts the origin at 2; adding -4 starts the cells at -2, so they cover -2 to
    // 2.
    const Vector2f mirror(size.x < 0.0f ? size.x : 0.0f, size.y < 0.0f ? size.y : 0.0f);
    int count = 0;
    for (int r = 0; r < rowCount; ++r)
    {
        for (int c = 0; c < columnCount; ++c)
        {
            SpriteSliceCell& cell = cells[count++];
            // The place in the full three by three grid, whatever was dropped: with both middles
            // gone, the four cells are numbered 0, 2, 6 and 8.
            cell.cellIndex = columns[c].index + 3 * rows[r].index;
            cell.sourceOffset = Vector2f(columns[c].sourceOffset, rows[r].sourceOffset);
            cell.sourceSize = Vector2f(columns[c].sourceLength, rows[r].sourceLength);
            cell.targetSize = Vector2f(columns[c].targetLength, rows[r].targetLength);
            cell.position = Vector2f(origin.x + columns[c].targetOffset + mirror.x, origin.y + rows[r].targetOffset + mirror.y);
        }
    }
    return count;
}

namespace
{
// The one place that decides how many tiles a cell holds and how large they are, used by the
// count, the fill and the outlines alike. Outside adaptive tiling a tile keeps the source size and
// the count may be fractional. The division relies on ComputeSliceCells having dropped cells
// without source length.
inline SpriteCellTiles CellTiles(const SpriteSliceCell& cell, int drawMode, bool adaptive, float threshold)
{
    SpriteCellTiles tiles;
    if (drawMode != kSpriteDrawModeTiled)
    {
        tiles.count = Vector2f(1.0f, 1.0f);
        tiles.tileSize = cell.targetSize;
        return tiles;
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        const float source = axis == 0 ? cell.sourceSize.x : cell.sourceSize.y;
        const float target = axis == 0 ? cell.targetSize.x : cell.targetSize.y;
        const float n = target / source;
        float count = n;
        float tile = source;
        if (adaptive)
        {
            const float whole = std::floor(n);
            // Adaptive tiling takes a whole number of tiles and stretches them to fit. With source
            // 1 and threshold 0.5, a target of 2.6 gives 3 tiles of about 0.87, and 2.4 gives 2
            // tiles of 1.2. The minimum of 1 keeps a short target visible and the divisor above
            // zero.
            count = std::max(whole + (n - whole > source * threshold ? 1.0f : 0.0f), 1.0f);
            tile = target / count;
        }
        (axis == 0 ? tiles.count.x : tiles.count.y) = count;
        (axis == 0 ? tiles.tileSize.x : tiles.tileSize.y) = tile;
    }
    return tiles;
}
} // namespace

SpriteCellTiles GetSpriteCellTiles(const SpriteSliceCell& cell, int drawMode, bool adaptive, float threshold)
{
    return CellTiles(cell, drawMode, adaptive, threshold);
}

// Must agree with WriteSlicedSpriteMesh, since the mesh is sized from these totals. A tiled cell
// of 2.5 by 1 tiles counts as 3 quads: 12 vertices and 18 indices.
void CountSlicedSpriteGeometry(float threshold, int drawMode, bool adaptive, const SpriteSliceCell* cells, int cellCount,
                               uint64_t& vertexCount, uint64_t& indexCount)
{
    vertexCount = 0;
    indexCount = 0;
    if (drawMode != kSpriteDrawModeTiled)
    {
        // One quad a cell.
        vertexCount = 4 * static_cast<uint64_t>(std::max(cellCount, 0));
        indexCount = 6 * static_cast<uint64_t>(std::max(cellCount, 0));
        return;
    }
    for (int i = 0; i < cellCount; ++i)
    {
        const SpriteCellTiles tiles = CellTiles(cells[i], drawMode, adaptive, threshold);
        // Returning at once keeps the two maximum values intact: adding another cell's quads would
        // wrap them round to small numbers that could pass the limits.
        if (!std::isfinite(tiles.count.x) || !std::isfinite(tiles.count.y))
        {
            // No count of tiles fills an infinite size.
            vertexCount = UINT64_MAX;
            indexCount = UINT64_MAX;
            return;
        }
        // Each factor is at most 2 to the 24th, so the product is at most 2 to the 48th and the
        // sums over nine cells cannot overflow.
        const uint64_t quads = WholeTiles(tiles.count.x) * WholeTiles(tiles.count.y);
        vertexCount += 4 * quads;
        indexCount += 6 * quads;
    }
}

// Takes over the caller's reference to the mesh. On true the job carries it and the fill releases
// it; on false it is already released and the job's mesh is null, so the job must not be
// scheduled.
bool PrepareSlicedSpriteMesh(SharedMeshData* mesh, const Vector2f& rendererSize, int drawMode, bool adaptive, const Sprite& sprite,
                             SlicedSpriteMeshJob& job, float adaptiveThreshold)
{
    const Rectf& rect = sprite.GetRect();
    const float p = sprite.GetPixelsToUnits();
    const Vector4f& texels = sprite.GetBorder();
    // From here on lengths are in units, no longer in texels, so that borders and renderer size
    // can be compared.
    const Vector4f border(texels.x / p, texels.y / p, texels.z / p, texels.w / p);
    const Vector2f spriteSize(rect.width / p, rect.height / p);
    const Vector2f& pivot = sprite.GetPivot();
    // Puts the pivot at zero: a size of 4 with pivot 0.5 starts at -2.
    const Vector2f origin(-(pivot.x * rendererSize.x), -(pivot.y * rendererSize.y));

    job.cellCount = ComputeSliceCells(border, origin, rendererSize, spriteSize, job.cells);
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    CountSlicedSpriteGeometry(adaptiveThreshold, drawMode, adaptive, job.cells, job.cellCount, vertexCount, indexCount);
    // The fill gets what it needs from the job record and the mesh, without going back to the
    // sprite, which lets it run as a job.
    job.adaptiveThreshold = adaptiveThreshold;
    job.adaptive = adaptive ? 1 : 0;
    job.drawMode = drawMode;
    job.spriteSize = spriteSize;
    const Vector4f uv = OuterTextureCoordinates(sprite);

    if (vertexCount < 1 || vertexCount > kSlicedSpriteMaxVertices || indexCount < 1 || indexCount > kSlicedSpriteMaxIndices)
    {
        // A count of zero comes from a size with nothing to fill and is no error; the message is
        // for counts above the limits.
        if (vertexCount != 0 && indexCount != 0)
        {
            ErrorString(Format("Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices",
                               ClampToInt(vertexCount), ClampToInt(indexCount))
                            .c_str());
        }
        MakeSingleQuad(*mesh, origin, rendererSize, uv);
        mesh->Release();
        job.mesh = nullptr;
        return false;
    }
    job.outerUVs = uv;
    job.mesh = mesh;
    // A renderer's mesh mostly keeps its size from one generation to the next.
    if (!HasSpriteMeshLayout(*mesh, static_cast<uint32_t>(vertexCount)))
        ResizeSpriteMeshVertices(*mesh, static_cast<uint32_t>(vertexCount));
    // Checked apart from the vertices, because the layout test above says nothing about the index
    // buffer.
    if (MeshIndexCount(*mesh) != indexCount)
        ResizeSpriteMeshIndices(*mesh, static_cast<uint32_t>(indexCount));
    return true;
}

namespace
{
// Whether work scheduled now would wait for the queue's current dependency.
bool QueueDependencyPending()
{
    const JobQueue* queue = GetJobQueue();
    // Without a queue nothing can be pending, and the fill may run inline.
    return queue != nullptr && !queue->GetCurrentDependency().IsComplete();
}
} // namespace

// docs/decisions/runtime-2d-common.md#small-sliced-fills-run-on-the
void ScheduleSlicedSpriteMeshJob(JobFence& fence, int drawMode, const SlicedSpriteMeshJob& job)
{
    // Expects a job for which PrepareSlicedSpriteMesh returned true. The draw mode passed here
    // replaces the job's own.
    SharedMeshData& mesh = *job.mesh;
    const uint32_t vertexCount = mesh.m_VertexData.GetVertexCount();
    // Set before the fill from the sizes already allocated; the fill writes vertices and indices
    // and leaves the sub-mesh alone.
    SetSpriteMeshSingleSubMesh(mesh, MeshIndexCount(mesh), vertexCount);
    // A small fill runs on the calling thread, unless the queue has a pending dependency: inline
    // work would run ahead of what a scheduled job would wait for.
    if (vertexCount <= kSlicedSpriteInlineFillVertices && !QueueDependencyPending())
    {
        // With the fence cleared, CompleteSlicedSpriteMesh has nothing to wait for.
        fence.Clear();
        if (job.drawMode == drawMode)
            WriteSlicedSpriteMesh(job);
        else
        {
            // The job is const, so a different draw mode needs a copy.
            SlicedSpriteMeshJob copy = job;
            copy.drawMode = drawMode;
            WriteSlicedSpriteMesh(copy);
        }
        // The inline path gives up the mesh reference here, as FillSlicedSpriteMesh does on the
        // job path.
        mesh.Release();
        return;
    }
    // The caller's job may be gone by the time the work runs, so the job gets its own copy.
    // FillSlicedSpriteMesh frees it, under the same memory label.
    SlicedSpriteMeshJob* record = static_cast<SlicedSpriteMeshJob*>(VELTO_MALLOC(kMemTempJobAlloc, sizeof(SlicedSpriteMeshJob)));
    *record = job;
    record->drawMode = drawMode;
    ScheduleJob(fence, &FillSlicedSpriteMeshJob, record);
}

// Writes the cells one after another into storage that already has its size. It neither resizes
// nor releases the mesh; both callers release it afterwards.
void WriteSlicedSpriteMesh(const SlicedSpriteMeshJob& job)
{
    SharedMeshData& mesh = *job.mesh;
    const uint64_t allocatedVertices = mesh.m_VertexData.GetVertexCount();
    const uint64_t allocatedIndices = MeshIndexCount(mesh);
    const SpriteMeshWriter writer(mesh);
    // Each renderer's mesh lives apart from the others': ask for its lines
    // before the first store, so that they arrive together rather than one
    // store miss after another.
    constexpr size_t kPrefetchBytes = 2048;
    // At most 2,048 bytes, or 32 steps of 64, are asked for in each buffer; a null buffer gives
    // zero bytes and skips its loop.
    const size_t vertexBytes =
        writer.positions != nullptr ? std::min<size_t>(static_cast<size_t>(allocatedVertices) * writer.positionStride, kPrefetchBytes) : 0;
    const size_t indexBytes = writer.indices != nullptr ? std::min<size_t>(static_cast<size_t>(allocatedIndices) * 2, kPrefetchBytes) : 0;
    for (size_t at = 0; at < vertexBytes; at += 64)
        __builtin_prefetch(writer.positions + at, 1);
    for (size_t at = 0; at < indexBytes; at += 64)
        __builtin_prefetch(writer.indices + at, 1);
    const bool adaptive = job.adaptive != 0;
    const float uL = job.outerUVs.x, vB = job.outerUVs.y, uR = job.outerUVs.z, vT = job.outerUVs.w;
    // The next free vertex and the next free index, carried from cell to cell.
    uint32_t t = 0;
    uint32_t j = 0;
    for (int i = 0; i < job.cellCount; ++i)
    {
        const SpriteSliceCell& cell = job.cells[i];
        const bool tiled = job.drawMode == kSpriteDrawModeTiled;
        const SpriteCellTiles tiles =
            tiled ? CellTiles(cell, job.drawMode, adaptive, job.adaptiveThreshold) : SpriteCellTiles{Vector2f(1.0f, 1.0f), cell.targetSize};
        const uint64_t columns = tiled ? WholeTiles(tiles.count.x) : 1;
        const uint64_t rows = tiled ? WholeTiles(tiles.count.y) : 1;
        // Whole tiles are written, so whole tiles are what must fit.
        const uint64_t neededVertices = t + 4 * columns * rows;
        const uint64_t neededIndices = j + 6 * columns * rows;
        // Tested for the whole cell before its first store. When the room runs out, the cells
        // already written stay and the fill ends there.
        if (allocatedVertices < neededVertices || allocatedIndices < neededIndices)
        {
            ErrorString(Format("Only allocated %d,%d but needs %d, %d for Sprite tiling generation", ClampToInt(allocatedVertices),
                               ClampToInt(allocatedIndices), ClampToInt(neededVertices), ClampToInt(neededIndices))
                            .c_str());
            return;
        }
        // The cell's share of the outer texture coordinates. With outer coordinates 0 to 1 and a
        // sprite 4 wide, a cell at offset 1 of length 2 spans 0.25 to 0.75.
        const float uMin = uL + (uR - uL) * cell.sourceOffset.x / job.spriteSize.x;
        const float vMin = vB + (vT - vB) * cell.sourceOffset.y / job.spriteSize.y;
        const float uMax = uL + (uR - uL) * (cell.sourceOffset.x + cell.sourceSize.x) / job.spriteSize.x;
        const float vMax = vB + (vT - vB) * (cell.sourceOffset.y + cell.sourceSize.y) / job.spriteSize.y;
        if (!tiled)
        {
            // One whole tile of the cell's size: the loop below with
            // c = r = 0 and full fractions, written straight.
            const float right = cell.position.x + tiles.tileSize.x;
            const float top = cell.position.y + tiles.tileSize.y;
            // Not shortened to uMax: float rounding can make the two differ in the last bit, and
            // this form is the one the tiled loop computes at a full fraction.
            const float rightU = uMin + (uMax - uMin);
            const float topV = vMin + (vMax - vMin);
            writer.Vertex(t, cell.position.x, cell.position.y, uMin, vMin);
            writer.Vertex(t + 1, right, cell.position.y, rightU, vMin);
            writer.Vertex(t + 2, right, top, rightU, topV);
            writer.Vertex(t + 3, cell.position.x, top, uMin, topV);
            writer.QuadIndices(j, t);
            t += 4;
            j += 6;
            continue;
        }
        // Both counts fit 16 bits once the room check passed.
        const uint32_t rowCount = static_cast<uint32_t>(rows);
        const uint32_t columnCount = static_cast<uint32_t>(columns);
        for (uint32_t r = 0; r < rowCount; ++r)
        {
            // What is left of the count decides how much of the tile shows: 2.5 rows give heights
            // 1, 1 and 0.5. Adaptive counts are whole, so their tiles are full.
            const float remainingY = tiles.count.y - static_cast<float>(r);
            const float fy = remainingY > 1.0f || adaptive ? 1.0f : remainingY;
            const float bottom = cell.position.y + static_cast<float>(r) * tiles.tileSize.y;
            // Multiplied out from the cell's position instead of added to the bottom. A full row's
            // top then comes from the same product as the next row's bottom, and no crack opens
            // between them.
            const float top = cell.position.y + (static_cast<float>(r) + fy) * tiles.tileSize.y;
            // The texture is cut by the same fraction as the quad, so a partial tile is cropped
            // and not squashed.
            const float topV = vMin + (vMax - vMin) * fy;
            for (uint32_t c = 0; c < columnCount; ++c)
            {
                const float remainingX = tiles.count.x - static_cast<float>(c);
                const float fx = remainingX > 1.0f || adaptive ? 1.0f : remainingX;
                const float left = cell.position.x + static_cast<float>(c) * tiles.tileSize.x;
                const float right = cell.position.x + (static_cast<float>(c) + fx) * tiles.tileSize.x;
                const float rightU = uMin + (uMax - uMin) * fx;
                // Tiles do not share vertices: the texture coordinate starts again at uMin in the
                // next tile, so a common edge needs two different values.
                writer.Vertex(t, left, bottom, uMin, vMin);
                writer.Vertex(t + 1, right, bottom, rightU, vMin);
                writer.Vertex(t + 2, right, top, rightU, topV);
                writer.Vertex(t + 3, left, top, uMin, topV);
                writer.QuadIndices(j, t);
                t += 4;
                j += 6;
            }
        }
    }
}

// The scheduled path's end. The mesh is released after the last write to it, and the record is
// freed last because the mesh pointer is read from it.
void FillSlicedSpriteMesh(SlicedSpriteMeshJob* job)
{
    WriteSlicedSpriteMesh(*job);
    job->mesh->Release();
    VELTO_FREE(kMemTempJobAlloc, job);
}

// The wait has to come before the upload, which would otherwise read vertices still being written.
// A scheduled fill marks the data dirty here, on the waiting side; with an empty fence the upload
// depends on the flag as it stands.
void CompleteSlicedSpriteMesh(JobFence& fence, SpriteRenderData& renderData)
{
    if (!fence.IsEmpty())
    {
        SyncFence(fence);
        renderData.gpuDirty = 1;
    }
    renderData.UploadIfDirty();
}

// A side is open when no neighbouring cell lies beyond it in the three by three grid: cell 0 is
// open at left and bottom, cell 3 at left, cell 4 nowhere. An index outside 0 to 8 has no open
// side.
uint32_t GetSpriteCellOpenSides(int cellIndex)
{
    static const uint32_t kOpenSides[9] = {
        kSpriteCellSideLeft | kSpriteCellSideBottom, kSpriteCellSideBottom, kSpriteCellSideBottom | kSpriteCellSideRight,
        kSpriteCellSideLeft,                         0,                     kSpriteCellSideRight,
        kSpriteCellSideLeft | kSpriteCellSideTop,    kSpriteCellSideTop,    kSpriteCellSideRight | kSpriteCellSideTop,
    };
    return cellIndex >= 0 && cellIndex < 9 ? kOpenSides[cellIndex] : 0;
}

namespace
{
// A full tile: inside the source the coordinate scales to the tile; past the
// far edge, or the near edge when that side is open, the excess keeps its
// length.
float PlaceInFullTile(float x, float source, float tile, bool nearOpen)
{
    // The input is measured from the source's near edge, the result from the tile's centre, so the
    // caller adds half a tile.
    const float half = source * 0.5f;
    const float scale = tile / source;
    if (x >= 0.0f && x <= source)
        return scale * (x - half);
    if (x > source || nearOpen)
    {
        // With source 2 and tile 4 the scale is 2. A point at 2.5 lands at 2 + 0.5 = 2.5 from the
        // centre, where plain scaling would give 3. At the edge itself both formulas agree, so the
        // outline does not jump.
        const float length = half * scale + (std::fabs(x - half) - half);
        return x <= 0.0f ? -length : length;
    }
    return scale * (x - half);
}

// One side of the covered rectangle: points beyond it move onto it, and the
// crossing of every segment that passes it is inserted.
void CutPathAtSide(const Polygon2D::Path& in, Polygon2D::Path& out, int axis, float bound, bool keepBelow)
{
    // The output is cleared first, so it must not be the path being read.
    out.clear();
    const size_t n = in.size();
    auto outside = [&](const Vector2f& p) { return keepBelow ? (axis == 0 ? p.x : p.y) > bound : (axis == 0 ? p.x : p.y) < bound; };
    auto clamp = [&](Vector2f p)
    {
        if (outside(p))
            (axis == 0 ? p.x : p.y) = bound;
        return p;
    };
    const Vector2f lineStart = axis == 0 ? Vector2f(bound, 0.0f) : Vector2f(0.0f, bound);
    const Vector2f lineEnd = axis == 0 ? Vector2f(bound, 1.0f) : Vector2f(1.0f, bound);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = in[i];
        // The path is closed: the last point is joined to the first.
        const Vector2f& b = in[(i + 1) % n];
        out.push_back(clamp(a));
        // The crossing goes in between the two points, which keeps the path's order. Cut at x = 2
        // keeping below, the segment (1, 0) to (3, 2) gives (1, 0), (2, 1), and then the outside
        // point as (2, 2). The crossing is clamped as well, since rounding can leave it just past
        // the bound.
        if (outside(a) != outside(b))
        {
            Vector2f crossing;
            if (IntersectLineSegments2D(a, b, lineStart, lineEnd, crossing))
                out.push_back(clamp(crossing));
        }
    }
}

// Compares against all points in the path, not just the last, so the path's points stay more than
// the distance apart. The first point is always taken; at distance 0 exact duplicates are still
// dropped. The cost grows with the square of the point count.
void AppendSpaced(Polygon2D::Path& path, const Vector2f& point, float minDistance)
{
    const float limit = minDistance * minDistance;
    for (const Vector2f& existing : path)
    {
        const float dx = existing.x - point.x, dy = existing.y - point.y;
        if (!(dx * dx + dy * dy > limit))
            return;
    }
    path.push_back(point);
}
} // namespace

// Repeats a cell's outline paths for its tiles, appending to that cell's own output and keeping
// what is there. A cell without an outline or an output is skipped.
void GenerateTiledOutlineCell(TiledOutlineJob& job, int cellNumber)
{
    const SpriteSliceCell& cell = job.cells[cellNumber];
    const Polygon2D* outline = job.outlines[cellNumber];
    dynamic_array<Polygon2D::Path>* output = job.output[cellNumber];
    if (outline == nullptr || output == nullptr)
        return;
    const bool adaptive = job.adaptive != 0;
    // The same tiles as the mesh fill, so that the outlines line up with the quads.
    const SpriteCellTiles tiles = GetSpriteCellTiles(cell, job.drawMode, adaptive, job.adaptiveThreshold);
    const uint64_t columns = WholeTiles(tiles.count.x);
    const uint64_t rows = WholeTiles(tiles.count.y);
    const uint32_t open = GetSpriteCellOpenSides(cell.cellIndex);
    const Vector2f source = cell.sourceSize;
    // Working storage reused from tile to tile; the cut swaps between the two.
    Polygon2D::Path cut(kMemTempAlloc);
    Polygon2D::Path scratch(kMemTempAlloc);

    for (uint64_t r = 0; r < rows; ++r)
    {
        const float remainingY = tiles.count.y - static_cast<float>(r);
        const float fy = remainingY > 1.0f || adaptive ? 1.0f : remainingY;
        for (uint64_t c = 0; c < columns; ++c)
        {
            const float remainingX = tiles.count.x - static_cast<float>(c);
            const float fx = remainingX > 1.0f || adaptive ? 1.0f : remainingX;
            const Vector2f tileOrigin(cell.position.x + static_cast<float>(c) * tiles.tileSize.x,
                                      cell.position.y + static_cast<float>(r) * tiles.tileSize.y);
            // Happens in the last row or column at most, and not with adaptive tiling, where both
            // fractions are 1.
            const bool partial = fx < 1.0f || fy < 1.0f;
            for (size_t p = 0; p < outline->GetPathCount(); ++p)
            {
                const Polygon2D::Path& path = outline->GetPath(p);
                // Made with the output's memory label because it is moved into the output below.
                Polygon2D::Path placed(output->get_memory_label());
                if (!partial)
                {
                    for (const Vector2f& point : path)
                    {
                        const Vector2f local(PlaceInFullTile(point.x, source.x, tiles.tileSize.x, (open & kSpriteCellSideLeft) != 0),
                                             PlaceInFullTile(point.y, source.y, tiles.tileSize.y, (open & kSpriteCellSideBottom) != 0));
                        AppendSpaced(placed, tileOrigin + tiles.tileSize * 0.5f + local, job.minPointDistance);
                    }
                }
                else
                {
                    // A partial tile shows the source's covered part at its own
                    // scale: cut at the closed sides, left, right, bottom, top.
                    cut.assign(path.begin(), path.end());
                    // The bounds are in source coordinates: with a source 2 wide and a quarter of
                    // the tile showing, the right side is cut at 0.5.
                    const struct
                    {
                        uint32_t side;
                        int axis;
                        float bound;
                        bool keepBelow;
                    } sides[4] = {{kSpriteCellSideLeft, 0, 0.0f, false},
                                  {kSpriteCellSideRight, 0, fx * source.x, true},
                                  {kSpriteCellSideBottom, 1, 0.0f, false},
                                  {kSpriteCellSideTop, 1, fy * source.y, true}};
                    for (const auto& side : sides)
                    {
                        // An open side is left uncut, so an outline reaching past the sprite's
                        // outer edge keeps its shape there.
                        if ((open & side.side) != 0 || cut.empty())
                            continue;
                        CutPathAtSide(cut, scratch, side.axis, side.bound, side.keepBelow);
                        // The result becomes the next side's input, and the old path's storage
                        // becomes the next output.
                        std::swap(cut, scratch);
                    }
                    // The cut points are measured from the tile's near corner, so no half tile is
                    // added here. No scaling is needed either: a partial tile occurs where tiles
                    // keep the source size.
                    for (const Vector2f& point : cut)
                        AppendSpaced(placed, tileOrigin + point, job.minPointDistance);
                }
                // Compared as signed numbers, so a negative minimum lets the path through instead
                // of turning into a huge one. Dropping close points can leave a path too short,
                // and it is then discarded.
                if (static_cast<int64_t>(placed.size()) >= job.minPointCount)
                    output->push_back(std::move(placed));
            }
        }
    }
}
