/*
 * Measures building nine-cell and tiled sprite meshes, on the calling thread and through jobs. One
 * scene is built on first use and shared by the benchmarks; while building it, the engine's mesh
 * for each renderer is compared byte for byte with the plain loop's, and a mismatch makes the
 * benchmarks skip. Each engine path acquires a renderer's writable mesh, prepares a job record
 * from it, and then fills the mesh from that record. The job forms wait on their fences inside the
 * timed loop, so no mesh is prepared again while a worker may still be filling it.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkJobQueues.h"
#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

// Sliced-mesh generation for 10,000 sliced renderers of varied sizes (each
// wider and taller than its borders, so nine cells), preparation and fill run
// inline, beside one plain loop writing the same nine quads' positions,
// texture coordinates and indices per renderer into flat arrays; the
// scheduled-job form is measured beside them (fills this small run on the
// calling thread: the tiled pair at the end measures where a job pays).

namespace
{
constexpr int kSlicedRendererCount = 10000;

// Compared with the engine's vertex data through memcmp, so the order and size of the members must
// match that layout exactly: five floats, 20 bytes, no padding.
struct SlicedBenchVertex
{
    float x, y, z, u, v;
};

struct SlicedSpriteBenchScene
{
    Sprite* sprite = nullptr;
    std::vector<Vector2f> sizes;
    std::vector<SpriteRenderData> renderData;
    // What the plain loop reads: the sprite's borders and size in units, its
    // pivot and the outer texture coordinates.
    Vector4f border;
    Vector2f spriteSize;
    Vector2f pivot;
    Vector4f uv;
    std::vector<SlicedBenchVertex> vertices;
    std::vector<uint16_t> indices;
};

// The nine quads of one renderer, as a plain loop writes them.
void WritePlainNineSlice(const SlicedSpriteBenchScene& scene, const Vector2f& size, SlicedBenchVertex* out, uint16_t* indices)
{
    // The pivot is a fraction of the size, so the mesh is laid out around the local origin: with
    // pivot 0.5 and width 3, the left edge is at -1.5.
    const float originX = -(scene.pivot.x * size.x);
    const float originY = -(scene.pivot.y * size.y);
    // Border x, y, z, w are the left, bottom, right and top widths. Outer cells keep their size
    // and the middle takes the rest: width 3 with borders 0.375 and 0.4375 gives 0.375, 2.1875,
    // 0.4375, so the columns start at -1.5, -1.125 and 1.0625 and end at 1.5.
    const float xs[3] = {scene.border.x, size.x - scene.border.x - scene.border.z, scene.border.z};
    const float ys[3] = {scene.border.y, size.y - scene.border.y - scene.border.w, scene.border.w};
    // The same split of the unstretched sprite, used only for texture coordinates. x and sx
    // therefore advance by different steps in the middle column, which is what stretches it.
    const float sourceX[3] = {scene.border.x, scene.spriteSize.x - scene.border.x - scene.border.z, scene.border.z};
    const float sourceY[3] = {scene.border.y, scene.spriteSize.y - scene.border.y - scene.border.w, scene.border.w};
    const float du = scene.uv.z - scene.uv.x, dv = scene.uv.w - scene.uv.y;
    int quad = 0;
    float y = 0.0f, sy = 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        float x = 0.0f, sx = 0.0f;
        for (int c = 0; c < 3; ++c, ++quad)
        {
            const float left = originX + x, bottom = originY + y;
            const float right = left + xs[c], top = bottom + ys[r];
            const float uMin = scene.uv.x + du * sx / scene.spriteSize.x;
            const float vMin = scene.uv.y + dv * sy / scene.spriteSize.y;
            // The far corner's coordinates interpolated from the near one's.
            const float uMax = uMin + ((scene.uv.x + du * (sx + sourceX[c]) / scene.spriteSize.x) - uMin);
            // In floats a + (b - a) can differ from b in the last bit. The scene is checked by
            // bytes, so simplifying this form could make the comparison fail.
            const float vMax = vMin + ((scene.uv.y + dv * (sy + sourceY[r]) / scene.spriteSize.y) - vMin);
            SlicedBenchVertex* v = out + quad * 4;
            v[0] = {left, bottom, 0, uMin, vMin};
            v[1] = {right, bottom, 0, uMax, vMin};
            v[2] = {right, top, 0, uMax, vMax};
            v[3] = {left, top, 0, uMin, vMax};
            // Indices count from the renderer's own first vertex, so the largest is 35 and 16 bits
            // are ample. The two triangles share the diagonal from near to far corner and both
            // wind clockwise with y up; the last quad gives 32, 34, 33 and 32, 35, 34.
            const uint16_t t = static_cast<uint16_t>(quad * 4);
            uint16_t* i = indices + quad * 6;
            i[0] = t;
            i[1] = static_cast<uint16_t>(t + 2);
            i[2] = static_cast<uint16_t>(t + 1);
            i[3] = t;
            i[4] = static_cast<uint16_t>(t + 3);
            i[5] = static_cast<uint16_t>(t + 2);
            x += xs[c];
            sx += sourceX[c];
        }
        y += ys[r];
        sy += sourceY[r];
    }
}

// The mesh is released only after the write, because the job record refers to it until then. When
// preparation returns false, there is neither a fill nor a release here.
void GenerateInline(SpriteRenderData& data, const Sprite& sprite, const Vector2f& size)
{
    SharedMeshData* mesh = data.AcquireWritableMeshData();
    SlicedSpriteMeshJob job;
    if (PrepareSlicedSpriteMesh(mesh, size, kSpriteDrawModeSliced, false, sprite, job, 0.5f))
    {
        WriteSlicedSpriteMesh(job);
        mesh->Release();
    }
}

SlicedSpriteBenchScene* MakeSlicedSpriteBenchScene()
{
    // Has to come before the texture and sprite are created, as both are engine objects.
    EnsureObjectModelForBenchmarks();
    SlicedSpriteBenchScene* scene = new SlicedSpriteBenchScene();
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1, -1, nullptr, 0);
    scene->sprite = CreateObjectFromCode<Sprite>();
    scene->sprite->Reset();
    scene->sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    // The four borders all differ, so mixing up two sides would show in the byte comparison below.
    scene->sprite->Initialize(*texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(6, 5, 7, 4), false,
                              16.0f, -1, nullptr, nullptr, false);
    scene->sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    const float p = scene->sprite->GetPixelsToUnits();
    const Vector4f& texels = scene->sprite->GetBorder();
    // Borders are stored in texels and the plain loop works in units: at 16 pixels per unit, 6, 5,
    // 7, 4 become 0.375, 0.3125, 0.4375, 0.25, and the 32-texel sprite is 2 units wide.
    scene->border = Vector4f(texels.x / p, texels.y / p, texels.z / p, texels.w / p);
    scene->spriteSize = Vector2f(32 / p, 32 / p);
    scene->pivot = scene->sprite->GetPivot();

    std::mt19937 engine(5);
    std::uniform_real_distribution<float> extra(0.1f, 20.0f);
    for (int i = 0; i < kSlicedRendererCount; ++i)
        scene->sizes.push_back(Vector2f(scene->border.x + scene->border.z + extra(engine), scene->border.y + scene->border.w + extra(engine)));
    scene->renderData.resize(kSlicedRendererCount);
    // Nine quads of 4 vertices and 6 indices make 36 and 54 per renderer; renderer i owns the
    // slice starting at i times that count.
    scene->vertices.resize(static_cast<size_t>(kSlicedRendererCount) * 36);
    scene->indices.resize(static_cast<size_t>(kSlicedRendererCount) * 54);

    // The engine's outer texture coordinates feed the plain loop; then both
    // must give the same values for every renderer.
    SharedMeshData* mesh = scene->renderData[0].AcquireWritableMeshData();
    SlicedSpriteMeshJob job;
    PrepareSlicedSpriteMesh(mesh, scene->sizes[0], kSpriteDrawModeSliced, false, *scene->sprite, job, 0.5f);
    mesh->Release();
    // Must be set before the loop, since WritePlainNineSlice reads it. This first preparation
    // serves only to obtain the coordinates; renderer 0 is generated again below.
    scene->uv = job.outerUVs;
    for (int i = 0; i < kSlicedRendererCount; ++i)
    {
        GenerateInline(scene->renderData[i], *scene->sprite, scene->sizes[i]);
        WritePlainNineSlice(*scene, scene->sizes[i], &scene->vertices[static_cast<size_t>(i) * 36], &scene->indices[static_cast<size_t>(i) * 54]);
        const SharedMeshData& generated = scene->renderData[i].GetMeshData();
        // The index buffer is sized in bytes, hence 54 * 2. Both sizes are tested first, so memcmp
        // never reads beyond a shorter mesh. Comparing bytes is stricter than comparing floats: 0
        // and -0 would count as different.
        if (generated.m_VertexData.GetVertexCount() != 36 || generated.m_IndexBuffer.size() != 54 * 2 ||
            std::memcmp(generated.m_VertexData.GetData(), &scene->vertices[static_cast<size_t>(i) * 36], 36 * sizeof(SlicedBenchVertex)) != 0 ||
            std::memcmp(generated.m_IndexBuffer.data(), &scene->indices[static_cast<size_t>(i) * 54], 54 * 2) != 0)
        {
            delete scene;
            return nullptr;
        }
    }
    return scene;
}

// Null, with the benchmark skipped, when the scene's meshes differ from the
// plain loop's.
SlicedSpriteBenchScene* GetSlicedSpriteBenchScene(benchmark::State& state)
{
    // Built once, and a null result is kept too, so after a mismatch each later caller is skipped
    // without another attempt.
    static SlicedSpriteBenchScene* s_Scene = MakeSlicedSpriteBenchScene();
    if (s_Scene == nullptr)
        state.SkipWithError("the engine's meshes differ from the plain loop's");
    return s_Scene;
}
} // namespace

static void BM_SlicedSprite_PrepareAndFillInline(benchmark::State& state)
{
    SlicedSpriteBenchScene* scene = GetSlicedSpriteBenchScene(state);
    if (scene == nullptr)
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kSlicedRendererCount; ++i)
            GenerateInline(scene->renderData[i], *scene->sprite, scene->sizes[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSlicedRendererCount);
}
BENCHMARK(BM_SlicedSprite_PrepareAndFillInline)->Unit(benchmark::kMicrosecond);

static void BM_SlicedSprite_PlainNineSliceLoopBaseline(benchmark::State& state)
{
    SlicedSpriteBenchScene* scene = GetSlicedSpriteBenchScene(state);
    if (scene == nullptr)
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kSlicedRendererCount; ++i)
            WritePlainNineSlice(*scene, scene->sizes[i], &scene->vertices[static_cast<size_t>(i) * 36],
                                &scene->indices[static_cast<size_t>(i) * 54]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSlicedRendererCount);
}
BENCHMARK(BM_SlicedSprite_PlainNineSliceLoopBaseline)->Unit(benchmark::kMicrosecond);

static void BM_SlicedSprite_PrepareAndScheduleJobs(benchmark::State& state)
{
    SlicedSpriteBenchScene* scene = GetSlicedSpriteBenchScene(state);
    if (scene == nullptr)
        return;
    // Declared before the fences, so it is destroyed after them.
    const BenchmarkJobQueuesScope jobs;
    std::vector<JobFence> fences(kSlicedRendererCount);
    for (auto _ : state)
    {
        // All renderers are scheduled before any is waited for, which lets fills overlap with the
        // preparation of later ones. Unlike GenerateInline, this loop does not release the mesh
        // itself.
        for (int i = 0; i < kSlicedRendererCount; ++i)
        {
            SharedMeshData* mesh = scene->renderData[i].AcquireWritableMeshData();
            SlicedSpriteMeshJob job;
            if (PrepareSlicedSpriteMesh(mesh, scene->sizes[i], kSpriteDrawModeSliced, false, *scene->sprite, job, 0.5f))
                ScheduleSlicedSpriteMeshJob(fences[i], kSpriteDrawModeSliced, job);
        }
        SyncFences(fences.data(), kSlicedRendererCount);
    }
    state.SetItemsProcessed(int64_t{state.iterations()} * kSlicedRendererCount);
}
BENCHMARK(BM_SlicedSprite_PrepareAndScheduleJobs)->Unit(benchmark::kMicrosecond);

// Where a fill pays for a job: 64 tiled renderers of k x k middle tiles
// ((k + 2)^2 tiles, 4 vertices each) filled on the calling thread, beside the
// same fills each handed to a job and waited for. The fill's own cost grows
// with the vertices while a job's hand-over and wake-up stay the same.
namespace
{
constexpr int kTiledBatch = 64;

// All 64 renderers share one size but have their own render data, so their fills can run at the
// same time without writing to the same mesh.
struct TiledBatch
{
    std::vector<SpriteRenderData> renderData = std::vector<SpriteRenderData>(kTiledBatch);
    Vector2f size;
};

// For k = 4 and a middle of 1.1875 units, the span between the borders is 1.1875 * 3.99, about
// 4.74, which needs four tiles with the last one slightly cut. At exactly k, float rounding could
// tip the span over and add a fifth. Four middle tiles per axis make 6 * 6 = 36 tiles and 144
// vertices.
Vector2f TiledSizeFor(const SlicedSpriteBenchScene& scene, int middleTiles)
{
    const Vector2f middle(scene.spriteSize.x - scene.border.x - scene.border.z, scene.spriteSize.y - scene.border.y - scene.border.w);
    // A hair short of the next whole tile, so each axis has exactly k.
    return Vector2f(scene.border.x + scene.border.z + middle.x * (static_cast<float>(middleTiles) - 0.01f),
                    scene.border.y + scene.border.w + middle.y * (static_cast<float>(middleTiles) - 0.01f));
}

// Both tiled benchmarks take their arguments from here, so their results pair up size by size.
void TiledMiddleTiles(benchmark::internal::Benchmark* benchmark)
{
    for (int middleTiles : {1, 4, 8, 10, 12, 14, 16, 20, 24, 32})
        benchmark->Arg(middleTiles);
}

bool PrepareTiled(SpriteRenderData& data, const Sprite& sprite, const Vector2f& size, SlicedSpriteMeshJob& job)
{
    return PrepareSlicedSpriteMesh(data.AcquireWritableMeshData(), size, kSpriteDrawModeTiled, false, sprite, job, 0.5f);
}
} // namespace

static void BM_SlicedSprite_TiledFillOnTheCallingThread(benchmark::State& state)
{
    SlicedSpriteBenchScene* scene = GetSlicedSpriteBenchScene(state);
    if (scene == nullptr)
        return;
    TiledBatch batch;
    batch.size = TiledSizeFor(*scene, static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        for (SpriteRenderData& data : batch.renderData)
        {
            SlicedSpriteMeshJob job;
            if (PrepareTiled(data, *scene->sprite, batch.size, job))
            {
                // WriteSlicedSpriteMesh takes nothing but the record, so the mode has to be stored
                // there before the call.
                job.drawMode = kSpriteDrawModeTiled;
                WriteSlicedSpriteMesh(job);
                job.mesh->Release();
            }
        }
        benchmark::ClobberMemory();
    }
    // Read after the loop, once the mesh has been generated; one renderer stands for the batch, as
    // all have the same size.
    state.counters["vertices"] = static_cast<double>(batch.renderData[0].GetMeshData().m_VertexData.GetVertexCount());
    state.SetItemsProcessed(int64_t{state.iterations()} * kTiledBatch);
}
BENCHMARK(BM_SlicedSprite_TiledFillOnTheCallingThread)->Apply(TiledMiddleTiles)->Unit(benchmark::kMicrosecond);

static void BM_SlicedSprite_TiledFillOnJobs(benchmark::State& state)
{
    SlicedSpriteBenchScene* scene = GetSlicedSpriteBenchScene(state);
    if (scene == nullptr)
        return;
    const BenchmarkJobQueuesScope jobs;
    TiledBatch batch;
    batch.size = TiledSizeFor(*scene, static_cast<int>(state.range(0)));
    JobFence fences[kTiledBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kTiledBatch; ++i)
        {
            SlicedSpriteMeshJob job;
            if (PrepareTiled(batch.renderData[static_cast<size_t>(i)], *scene->sprite, batch.size, job))
            {
                // The local record ends with this loop pass, possibly before a worker starts, so
                // the job gets its own heap copy. The lambda captures nothing and receives the
                // copy through p; it owns it and deletes it last, after releasing the mesh the
                // record points to. The allocation is part of the measured hand-over.
                SlicedSpriteMeshJob* record = new SlicedSpriteMeshJob(job);
                record->drawMode = kSpriteDrawModeTiled;
                ScheduleJob(fences[i], [](void* p) {
                    SlicedSpriteMeshJob* r = static_cast<SlicedSpriteMeshJob*>(p);
                    WriteSlicedSpriteMesh(*r);
                    r->mesh->Release();
                    delete r;
                }, record);
            }
        }
        // Waits for the whole batch before the next iteration acquires the same meshes, and before
        // batch and fences go out of scope.
        SyncFences(fences, kTiledBatch);
    }
    state.counters["vertices"] = static_cast<double>(batch.renderData[0].GetMeshData().m_VertexData.GetVertexCount());
    state.SetItemsProcessed(int64_t{state.iterations()} * kTiledBatch);
}
BENCHMARK(BM_SlicedSprite_TiledFillOnJobs)->Apply(TiledMiddleTiles)->Unit(benchmark::kMicrosecond);
