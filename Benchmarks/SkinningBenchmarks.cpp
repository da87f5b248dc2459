/*
 * Times mesh skinning and position transforms, each through portable and SIMD routines, with a
 * plain loop as a further form of the transforms. Two function-local statics hold inputs drawn
 * from fixed seeds; they are built on first use, before a timing loop starts, so the forms being
 * compared read the same numbers. Thin wrappers pick a set of kernels and hand it to a shared
 * body, which looks up one function for the benchmark's argument and calls it over the whole array
 * in each iteration. Results are reported as vertices processed.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinVertices.h"
#include "Runtime/Math/TransformVerticesKernels.h"

// 100,000 vertices each. Skinning: four bones per vertex out of 32, portable
// loops against the SIMD loops. Position transform: the table routine against a
// straightforward loop of Matrix4x4f::MultiplyPoint3 over the same positions.

namespace
{
constexpr size_t kVertexCount = 100000;
constexpr int kBoneCount = 32;

// influences runs parallel to the vertices in source, one entry per vertex, and its bone indices
// must stay below matrices.size().
struct SkinInput
{
    std::vector<Matrix4x4f> matrices;
    std::vector<BoneWeights4> influences;
    std::vector<float> source;
};

// Fills rows 0 to 2 only, so the bottom row keeps the identity's 0, 0, 0, 1 and the matrix stays
// affine: a transformed point needs no division by w.
Matrix4x4f RandomMatrix(std::mt19937& engine)
{
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    Matrix4x4f m = Matrix4x4f::identity;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = value(engine);
    }
    return m;
}

const SkinInput& GetSkinInput()
{
    static const SkinInput input = []
    {
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        SkinInput in;
        for (int i = 0; i < kBoneCount; ++i)
            in.matrices.push_back(RandomMatrix(engine));
        in.influences.resize(kVertexCount);
        for (BoneWeights4& w : in.influences)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // The offset keeps each raw weight at 0.05 or more, so the sum is at least 0.2 and
                // the division below cannot meet zero. Four raw weights of 0.1, for example,
                // become 0.25 each. Bones are drawn independently, so one vertex may name the same
                // bone twice.
                w.weight[k] = 0.05f + std::fabs(value(engine));
                w.boneIndex[k] = static_cast<int32_t>(engine() % kBoneCount);
                sum += w.weight[k];
            }
            for (float& weight : w.weight)
                weight /= sum;
        }
        // Ten floats, or 40 bytes, per vertex: no layout's stride may exceed this, or the range
        // SkinFourBones passes would run past the end. Narrower layouts read only the front of the
        // array.
        in.source.resize(kVertexCount * 10);
        for (float& f : in.source)
            f = value(engine);
        return in;
    }();
    return input;
}

// A null kernels pointer is reported as an error and left before it is used. The input, the output
// buffer and the function lookup are all ready ahead of the loop, so only the skin call is timed.
void SkinFourBones(benchmark::State& state, const SkinVerticesKernels* kernels, SkinVertexLayout layout)
{
    if (kernels == nullptr)
    {
        state.SkipWithError("no SIMD forms in this build");
        return;
    }
    const SkinInput& in = GetSkinInput();
    std::vector<float> output(in.source.size());
    const SkinVerticesFunc skin = kernels->Get(4, layout);
    const size_t bytes = kVertexCount * GetSkinVertexStride(layout);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(in.source.data());
    for (auto _ : state)
    {
        skin(in.matrices.data(), source, source + bytes, in.influences.data(), output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void SkinPortable(benchmark::State& state)
{
    SkinFourBones(state, &GetPortableSkinVerticesKernels(), static_cast<SkinVertexLayout>(state.range(0)));
}

void SkinSIMD(benchmark::State& state)
{
    // This getter returns a pointer that may be null, which is why SkinFourBones checks it; the
    // portable set comes as a reference, whose address never is.
    SkinFourBones(state, GetSIMDSkinVerticesKernels(), static_cast<SkinVertexLayout>(state.range(0)));
}

// A batched vertex as the transform reads it: a position and two extra words
// (colour and packed texture coordinates), and the same layout written out.
struct BatchVertex
{
    Vector3f position;
    uint32_t colour;
    uint32_t uv;
};
// 12 bytes of position plus 2 * 4. This size is the stride handed to the kernels, so padding or
// another member would break the match with the two-word form.
static_assert(sizeof(BatchVertex) == 20, "position and two words");

struct PositionInput
{
    Matrix4x4f matrix;
    std::vector<Vector3f> positions;
    std::vector<BatchVertex> vertices;
};

const PositionInput& GetPositionInput()
{
    static const PositionInput input = []
    {
        std::mt19937 engine(11);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        PositionInput in;
        in.matrix = RandomMatrix(engine);
        in.positions.resize(kVertexCount);
        in.vertices.resize(kVertexCount);
        for (size_t i = 0; i < kVertexCount; ++i)
        {
            // Both arrays hold the same point at index i, so the two arguments differ in memory
            // layout and not in the points transformed.
            in.positions[i] = Vector3f(value(engine), value(engine), value(engine));
            in.vertices[i] = BatchVertex{in.positions[i], static_cast<uint32_t>(engine()), static_cast<uint32_t>(engine())};
        }
        return in;
    }();
    return input;
}

// Argument 0: packed positions (stride 12); 2: positions with two extra words (stride 20).
void TransformPositionsScalarLoop(benchmark::State& state)
{
    const PositionInput& in = GetPositionInput();
    if (state.range(0) == 0)
    {
        std::vector<Vector3f> output(kVertexCount);
        for (auto _ : state)
        {
            for (size_t i = 0; i < kVertexCount; ++i)
                output[i] = in.matrix.MultiplyPoint3(in.positions[i]);
            benchmark::ClobberMemory();
        }
    }
    else
    {
        std::vector<BatchVertex> output(kVertexCount);
        for (auto _ : state)
        {
            for (size_t i = 0; i < kVertexCount; ++i)
            {
                // The two words are copied as well, so the loop writes the complete vertex.
                output[i].position = in.matrix.MultiplyPoint3(in.vertices[i].position);
                output[i].colour = in.vertices[i].colour;
                output[i].uv = in.vertices[i].uv;
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void TransformPositionsKernel(benchmark::State& state, const TransformVerticesKernels* kernels)
{
    if (kernels == nullptr)
    {
        state.SkipWithError("no SIMD forms in this build");
        return;
    }
    const PositionInput& in = GetPositionInput();
    const int words = static_cast<int>(state.range(0));
    // The argument is both the count of extra words and the index into m_Positions, so only 0 and
    // 2 suit the vertex types used here.
    const TransformVerticesFunc transform = kernels->m_Positions[words];
    if (words == 0)
    {
        std::vector<Vector3f> output(kVertexCount);
        const Vector3f* source = in.positions.data();
        for (auto _ : state)
        {
            transform(source, source + kVertexCount, nullptr, in.matrix, output.data(), sizeof(Vector3f), 0);
            benchmark::ClobberMemory();
        }
    }
    else
    {
        std::vector<BatchVertex> output(kVertexCount);
        const BatchVertex* source = in.vertices.data();
        for (auto _ : state)
        {
            // The third pointer starts at the first vertex's extra words; uv follows colour
            // directly, so the two can be read as one run.
            transform(source, source + kVertexCount, &source->colour, in.matrix, output.data(), sizeof(BatchVertex), 0);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void TransformPositionsPortable(benchmark::State& state)
{
    TransformPositionsKernel(state, &GetPortableTransformVerticesKernels());
}

void TransformPositionsSIMD(benchmark::State& state)
{
    TransformPositionsKernel(state, GetSIMDTransformVerticesKernels());
}
} // namespace

// Argument: the vertex layout (0 position and normal, 1 with tangent, 2 position only).
BENCHMARK(SkinPortable)->Name("Skin100kFourBones/portable")->Arg(kSkinPositionNormal)->Arg(kSkinPositionNormalTangent)->Arg(kSkinPosition);
BENCHMARK(SkinSIMD)->Name("Skin100kFourBones/simd")->Arg(kSkinPositionNormal)->Arg(kSkinPositionNormalTangent)->Arg(kSkinPosition);
BENCHMARK(TransformPositionsScalarLoop)->Name("TransformPositions100k/scalar-loop")->Arg(0)->Arg(2);
BENCHMARK(TransformPositionsPortable)->Name("TransformPositions100k/portable")->Arg(0)->Arg(2);
BENCHMARK(TransformPositionsSIMD)->Name("TransformPositions100k/simd")->Arg(0)->Arg(2);
