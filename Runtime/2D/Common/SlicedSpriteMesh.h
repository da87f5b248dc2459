#pragma once

#include <cstdint>

#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;
class Sprite;
class SpriteRenderData;

// Sprite renderer draw modes.
enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

// The 16-bit index limit of a generated mesh.
constexpr uint32_t kSlicedSpriteMaxVertices = 65534;
constexpr uint32_t kSlicedSpriteMaxIndices = 196604;

// One of at most nine regions of a stretched sprite: row x 3 + column, rows
// from the bottom. Offsets and sizes in world units.
struct SpriteSliceCell
{
    int32_t cellIndex;
    Vector2f sourceOffset; // of the cell's part of the sprite, from its lower-left corner
    Vector2f sourceSize;   // that part: one tile
    Vector2f position;     // lower-left corner in the renderer's local space
    Vector2f targetSize;   // what the cell fills
};

// What the generation job reads: all of it copied, nothing shared with the
// main thread but the mesh it holds a reference to.
struct SlicedSpriteMeshJob
{
    SharedMeshData* mesh;
    SpriteSliceCell cells[9];
    Vector4f outerUVs; // uL, vB, uR, vT of the whole sprite
    Vector2f spriteSize;
    float adaptiveThreshold;
    int32_t drawMode;
    int32_t cellCount;
    uint8_t adaptive;
};

// The cells of the area at origin with size (negative sizes mirror to the
// negative side); borders (left, bottom, right, top) and sprite size in world
// units. Returns the count.
int ComputeSliceCells(const Vector4f& border, const Vector2f& origin, const Vector2f& size, const Vector2f& spriteSize,
                      SpriteSliceCell cells[9]);

// Tiles of one cell per axis, as the fill walks them: sliced one tile of the
// target size; tiled targetSize / sourceSize (adaptive: whole tiles, one more
// when the remainder passes sourceSize x threshold, stretched to fill).
struct SpriteCellTiles
{
    Vector2f count; // fractional in non-adaptive tiled mode
    Vector2f tileSize;
};
SpriteCellTiles GetSpriteCellTiles(const SpriteSliceCell& cell, int drawMode, bool adaptive, float threshold);

// Vertices and indices the cells need, in 64 bits: a tile count that is not
// finite or passes 2^24 on an axis counts as that many, so a count past the
// limits never wraps below them.
void CountSlicedSpriteGeometry(float threshold, int drawMode, bool adaptive, const SpriteSliceCell* cells, int cellCount,
                               uint64_t& vertexCount, uint64_t& indexCount);

// Main thread: cells, counts and the outer texture coordinates into the job;
// sizes the mesh (position and first texture coordinate). mesh carries one
// reference given to this call: it moves into the job on true; on false (too
// much geometry: "Cannot generate 9 slice most likely because the size is too
// big. Requires %d vertices and %d indices", counts clamped to the largest
// 32-bit value) the mesh is one quad over the area and the reference is
// dropped.
bool PrepareSlicedSpriteMesh(SharedMeshData* mesh, const Vector2f& rendererSize, int drawMode, bool adaptive, const Sprite& sprite,
                             SlicedSpriteMeshJob& job, float adaptiveThreshold);

// Fills of at most this many vertices cost less on the calling thread than
// handing them to a job costs it (measured with 3 and 12 workers, batches of
// 64 tiled renderers: the calling thread's share of a job is 1.2-1.9 us, a
// fill about 0.95 ns a vertex).
constexpr uint32_t kSlicedSpriteInlineFillVertices = 1024;

// Gives the mesh its one sub-mesh and fills it: a mesh of at most
// kSlicedSpriteInlineFillVertices is filled before the call returns, with the
// fence cleared, unless the job queue's current dependency is still pending;
// any other is copied into a record of its own ("TempJobAlloc") and its fill
// scheduled into fence.
void ScheduleSlicedSpriteMeshJob(JobFence& fence, int drawMode, const SlicedSpriteMeshJob& job);

// Writes the cells' quads into the job's mesh. A mesh too small for the next
// cell's whole tiles logs "Only allocated %d,%d but needs %d, %d for Sprite
// tiling generation" and is left as allocated from there on.
void WriteSlicedSpriteMesh(const SlicedSpriteMeshJob& job);
// The job: the write, then the mesh reference dropped and the record freed.
void FillSlicedSpriteMesh(SlicedSpriteMeshJob* job);

// Before the renderer uploads or draws its mesh: waits for the generation job,
// then uploads the render data.
void CompleteSlicedSpriteMesh(JobFence& fence, SpriteRenderData& renderData);

// Tiled outlines for 2D colliders that follow a tiled renderer, one cell at a
// time: the sprite's physics paths (relative to the lower-left corner of the
// cell's source region) laid over every tile of the cell.
struct TiledOutlineJob
{
    SpriteSliceCell cells[9];
    int32_t cellCount;
    int32_t drawMode;
    uint8_t adaptive;
    float adaptiveThreshold;
    float minPointDistance;
    int32_t minPointCount;
    // Per cell: the input paths and the paths made for it.
    const Polygon2D* outlines[9];
    dynamic_array<Polygon2D::Path>* output[9];
};

// Sides of a cell the outline is never cut at: the outer sides of the grid.
enum SpriteCellSide : uint32_t
{
    kSpriteCellSideLeft = 1,
    kSpriteCellSideBottom = 2,
    kSpriteCellSideRight = 4,
    kSpriteCellSideTop = 8,
};
uint32_t GetSpriteCellOpenSides(int cellIndex);

void GenerateTiledOutlineCell(TiledOutlineJob& job, int cell);
